// Sorting sessions in the log: a retest replaces the cell's current capture, taking one back
// makes the one before current again, the counts follow, and the lists and filters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store_fixture.h"

namespace varnodek::log::testing {

namespace {

// One step of a scenario: a capture of a cell, or the n-th capture (from 0) taken back.
struct Step {
  // Ignored when remove is 0 or more; an empty string here with remove at -1 is still a real
  // capture, taken without a cell id.
  std::string cell;
  // Any negative value means "take a capture", because 0 is already the index of the first one.
  int remove = -1;
};
Step take(const std::string& cell) { return Step{cell, -1}; }
Step takeBack(int n) { return Step{"", n}; }

// What the n-th capture is afterwards; replaces names a capture by its step number.
struct State {
  // removed and replaced are independent: a retest that was itself retested and then taken back
  // carries both.
  bool removed = false;
  bool replaced = false;
  // An index among the captures taken, not counting the take-back steps; -1 stands for "replaces
  // nothing" and is compared as an empty optional.
  int replaces = -1;
};

struct Scenario {
  const char* name;
  std::vector<Step> steps;
  std::vector<State> captures;
  // Counts the captures that are neither removed nor replaced, so it can be smaller than
  // captures.size().
  int current;  // the session's capture count
};

constexpr State kCurrent{};
constexpr State kReplaced{false, true, -1};
constexpr State kRemoved{true, false, -1};

// The parameters run in a different order from State's members: retestOf(0, false, true) is a
// retest of capture 0 that is not replaced but has been taken back.
State retestOf(int n, bool replaced = false, bool removed = false) { return State{removed, replaced, n}; }

}  // namespace

class LogCaptures : public StoreTest {
 protected:
  // Only the cell id and the time vary between calls. The grade "A" matters to the regrade test,
  // which expects it as the old grade.
  Capture capture(const std::string& cell, TimeMs at = 10) {
    Capture c;
    c.cellId = cell;
    c.capturedMs = at;
    c.resistanceMilliohm = 12.5;
    c.voltageVolt = 3.71;
    c.grade = "A";
    return c;
  }
};

TEST_P(LogCaptures, RetestsReplaceAndTakingBackRestores) {
  // The least obvious row is chainSkipsTakenBack. Captures 0, 1 and 2 are all of X1, and 1 is
  // taken back while 2 is current. Taking back 2 then has to pass over 1 and make 0 current, which
  // leaves a count of 1. Capture 1 keeps its replaced flag, since it is removed and does not
  // return.
  const Scenario scenarios[] = {
      {"differentCells", {take("X1"), take("X2")}, {kCurrent, kCurrent}, 2},
      {"retestReplaces", {take("X1"), take("X2"), take("X1")}, {kReplaced, kCurrent, retestOf(0)}, 2},
      {"takeBackRetestRestores", {take("X1"), take("X1"), takeBack(1)}, {kCurrent, retestOf(0, false, true)}, 1},
      {"takeBackOnlyCapture", {take("X1"), takeBack(0)}, {kRemoved}, 0},
      {"chainUnwinds",
       {take("X1"), take("X1"), take("X1"), takeBack(2)},
       {kReplaced, retestOf(0), retestOf(1, false, true)},
       1},
      {"chainSkipsTakenBack",
       {take("X1"), take("X1"), take("X1"), takeBack(1), takeBack(2)},
       {kCurrent, retestOf(0, true, true), retestOf(1, false, true)},
       1},
      {"takeBackTwiceChangesNothing",
       {take("X1"), take("X1"), takeBack(1), take("X1"), takeBack(1)},
       {kReplaced, retestOf(0, false, true), retestOf(0)},
       1},
      {"emptyCellIdReplacesNothing", {take(""), take("")}, {kCurrent, kCurrent}, 2},
      {"cellIdsAreExact", {take("X1"), take("x1"), take("X1 ")}, {kCurrent, kCurrent, kCurrent}, 3},
  };
  for (const Scenario& sc : scenarios) {
    // All scenarios share one store, so each gets its own session, named after the scenario. The
    // name is the search text further down and matches on parts of names, so no scenario name may
    // be contained in another.
    const RowId sort = log_->beginSortSession({sc.name, "{}", 1}).value;
    // Grows only on captures, so ids[n] is the n-th capture however many take-backs lie between.
    std::vector<RowId> ids;
    for (const Step& step : sc.steps) {
      if (step.remove >= 0) {
        // Taking back an already removed capture must also report ok. In
        // takeBackTwiceChangesNothing the second removal of 1 must not revive 0, because capture 2
        // has replaced it by then.
        ASSERT_TRUE(log_->removeCapture(ids.at(static_cast<std::size_t>(step.remove))).ok()) << sc.name;
      } else {
        const auto id = log_->appendCapture(sort, capture(step.cell));
        ASSERT_TRUE(id.ok()) << sc.name;
        ids.push_back(id.value);
      }
    }
    const auto rows = log_->captures(sort);
    ASSERT_TRUE(rows.ok());
    // Removed and replaced captures stay in the list with their flags, so the size is that of
    // everything taken. A mismatch stops the test before rows are indexed.
    ASSERT_EQ(rows.value.size(), sc.captures.size()) << sc.name;
    for (std::size_t i = 0; i < sc.captures.size(); ++i) {
      const State& want = sc.captures[i];
      const CaptureRow& got = rows.value[i];
      EXPECT_EQ(got.id, ids[i]) << sc.name << " in the order taken";
      EXPECT_EQ(got.removed, want.removed) << sc.name << " #" << i;
      EXPECT_EQ(got.replaced, want.replaced) << sc.name << " #" << i;
      // Turns the scenario's index into the row id the store handed out, which is known only at
      // run time.
      const std::optional<RowId> replaces =
          want.replaces < 0 ? std::nullopt : std::optional<RowId>(ids[static_cast<std::size_t>(want.replaces)]);
      EXPECT_EQ(got.replaces, replaces) << sc.name << " #" << i;
    }
    const auto listed = log_->sortSessions({{}, {}, sc.name});
    ASSERT_EQ(listed.value.size(), 1u) << sc.name;
    EXPECT_EQ(listed.value[0].captureCount, sc.current) << sc.name;
  }
}

// The same cell id in two sessions is two separate cells: neither row may point at the other or be
// marked by it.
TEST_P(LogCaptures, RetestsStayWithinTheirSortSession) {
  const RowId first = log_->beginSortSession({"first", "{}", 1}).value;
  const RowId second = log_->beginSortSession({"second", "{}", 2}).value;
  ASSERT_TRUE(log_->appendCapture(first, capture("X1")).ok());
  ASSERT_TRUE(log_->appendCapture(second, capture("X1")).ok());
  EXPECT_FALSE(log_->captures(first).value[0].replaced);
  EXPECT_FALSE(log_->captures(second).value[0].replaces.has_value());
}

TEST_P(LogCaptures, EveryFieldComesBack) {
  // The values are chosen to strain storage: a name outside ASCII, quotes inside the JSON, and
  // millisecond times too large for 32 bits.
  const RowId sort = log_->beginSortSession({"分选 2024-03", R"({"bins":[{"name":"A"}]})", 1709600523000}).value;
  Capture c;
  c.cellId = "BAT-0001";
  c.capturedMs = 1709600524000;
  c.resistanceMilliohm = 0.123;
  c.voltageVolt = -3.712;
  c.temperatureCelsius = 25.5;
  c.instrumentVerdict = 3;
  c.grade = "Reject";
  c.manual = true;
  // The second capture covers the other side of the optional and the flag: no temperature, and
  // manual false. Its different cell id keeps it from counting as a retest of the first.
  Capture without = c;
  without.cellId = "BAT-0002";
  without.temperatureCelsius.reset();
  without.manual = false;
  ASSERT_TRUE(log_->appendCapture(sort, c).ok());
  ASSERT_TRUE(log_->appendCapture(sort, without).ok());
  // Row ids must survive this call, as sort is used again right after it.
  reopen();
  const auto rows = log_->captures(sort);
  ASSERT_EQ(rows.value.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    const Capture& want = i == 0 ? c : without;
    const Capture& got = rows.value[i].capture;
    EXPECT_EQ(rows.value[i].sortSession, sort);
    EXPECT_EQ(got.cellId, want.cellId);
    EXPECT_EQ(got.capturedMs, want.capturedMs);
    // Doubles are compared exactly here, so a store that rounds or formats them with too few
    // digits fails.
    EXPECT_EQ(got.resistanceMilliohm, want.resistanceMilliohm);
    EXPECT_EQ(got.voltageVolt, want.voltageVolt);
    EXPECT_EQ(got.temperatureCelsius, want.temperatureCelsius);
    EXPECT_EQ(got.instrumentVerdict, want.instrumentVerdict);
    EXPECT_EQ(got.grade, want.grade);
    EXPECT_EQ(got.manual, want.manual);
  }
  // An empty filter lists every session, so expecting exactly one also relies on the test starting
  // with an empty store.
  const auto session = log_->sortSessions({});
  ASSERT_EQ(session.value.size(), 1u);
  EXPECT_EQ(session.value[0].name, "分选 2024-03");
  EXPECT_EQ(session.value[0].profileJson, R"({"bins":[{"name":"A"}]})");
  EXPECT_EQ(session.value[0].startedMs, 1709600523000);
}

TEST_P(LogCaptures, SortSessionsNewestFirstFilteredByNameOrCellId) {
  const RowId morning = log_->beginSortSession({"morning lot", "{}", 1000}).value;
  const RowId noon = log_->beginSortSession({"noon 100%", "{}", 2000}).value;
  const RowId evening = log_->beginSortSession({"evening", "{}", 3000}).value;
  ASSERT_TRUE(log_->appendCapture(morning, capture("CELL-7")).ok());
  ASSERT_TRUE(log_->appendCapture(evening, capture("cell_42")).ok());
  ASSERT_TRUE(log_->finishSortSession(evening, 3500).ok());

  // Keeps the order of the list, so comparing the vectors checks the sorting as well as the
  // selection.
  auto ids = [&](const LogFilter& filter) {
    std::vector<RowId> out;
    for (const auto& row : log_->sortSessions(filter).value) out.push_back(row.id);
    return out;
  };
  struct Case {
    const char* name;
    LogFilter filter;
    std::vector<RowId> ids;
  };
  // Matching ignores case and takes % and _ literally. As a wildcard, "L-_" would find the L-7 in
  // CELL-7, and "%" would find all three sessions instead of noon alone. The time range includes
  // its start and excludes its end: 2000 to 3000 keeps noon, which began at 2000, and drops
  // evening, which began at 3000.
  const Case cases[] = {
      {"all", {}, {evening, noon, morning}},
      {"name", {{}, {}, "LOT"}, {morning}},
      {"cellId", {{}, {}, "cell-7"}, {morning}},
      {"cellIdPart", {{}, {}, "cell"}, {evening, morning}},
      {"underscoreIsLiteral", {{}, {}, "l_4"}, {evening}},
      {"underscoreMatchesNoOther", {{}, {}, "L-_"}, {}},
      {"percentIsLiteral", {{}, {}, "%"}, {noon}},
      {"time", {2000, 3000, ""}, {noon}},
  };
  for (const Case& c : cases) EXPECT_EQ(ids(c.filter), c.ids) << c.name;

  const auto all = log_->sortSessions({});
  EXPECT_EQ(all.value[0].finishedMs, 3500);
  EXPECT_FALSE(all.value[1].finishedMs.has_value());
  // Unfinished with cells: morning only (noon holds none, evening is finished).
  const auto open = log_->unfinishedSortSessions();
  ASSERT_TRUE(open.ok());
  ASSERT_EQ(open.value.size(), 1u);
  EXPECT_EQ(open.value[0].id, morning);
  ASSERT_TRUE(log_->finishSortSession(morning, 1500).ok());
  // Noon was never finished either, but without cells it does not count as unfinished work.
  EXPECT_TRUE(log_->unfinishedSortSessions().value.empty());
}

// Every session a crash left with cells is offered, newest first, each with its count, the
// time of its last capture and its packs; one whose cells were all taken back is not.
TEST_P(LogCaptures, UnfinishedSessionsWithCellsAllOfThemNewestFirst) {
  const RowId crashed = log_->beginSortSession({"crashed", "{}", 1000}).value;
  // The ids are all different, so none is a retest and the count stays 40. The times run from 1000
  // to 1039, the last capture time expected below.
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(log_->appendCapture(crashed, capture("C" + std::to_string(i), 1000 + i)).ok());
  const RowId after = log_->beginSortSession({"after the crash", "{}", 5000}).value;
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(log_->appendCapture(after, capture("D" + std::to_string(i), 6000 + i)).ok());
  // Began later than the two sessions that are expected, so it would head the list if removed
  // captures still counted.
  const RowId undone = log_->beginSortSession({"all taken back", "{}", 7000}).value;
  const RowId only = log_->appendCapture(undone, capture("E1", 7001)).value;
  ASSERT_TRUE(log_->removeCapture(only).ok());
  ASSERT_TRUE(log_->beginSortSession({"empty", "{}", 8000}).ok());
  // The cell has capture id 0 although it is called C0, so the grade read back at the end can only
  // come from the pack itself.
  ASSERT_TRUE(log_->savePack(crashed, {1100, 1, 1, false, 0, 0, 0, {{1, 1, 0, "C0", 12.5, 3.71, "A"}}}).ok());

  reopen();
  const auto open = log_->unfinishedSortSessions();
  ASSERT_TRUE(open.ok());
  ASSERT_EQ(open.value.size(), 2u);
  EXPECT_EQ(open.value[0].id, after);
  EXPECT_EQ(open.value[0].captureCount, 4);
  EXPECT_EQ(open.value[0].lastCaptureMs, 6003);
  EXPECT_EQ(open.value[1].id, crashed);
  EXPECT_EQ(open.value[1].captureCount, 40);
  EXPECT_EQ(open.value[1].lastCaptureMs, 1039);
  EXPECT_EQ(open.value[1].packCount, 1);
  EXPECT_EQ(log_->packs(crashed).value.at(0).pack.cells.at(0).grade, "A") << "a pack keeps its cells' grades";
}

// A regrade is one transaction: the session's profile and the grades change together, the
// old profile and grades are kept; a capture of another session undoes all of it.
TEST_P(LogCaptures, RegradeChangesProfileAndGradesTogetherAndKeepsTheOldOnes) {
  const RowId s = log_->beginSortSession({"crate", R"({"name":"old"})", 1}).value;
  const RowId other = log_->beginSortSession({"other", "{}", 2}).value;
  const RowId a = log_->appendCapture(s, capture("A1")).value;
  const RowId b = log_->appendCapture(s, capture("B1")).value;
  const RowId foreign = log_->appendCapture(other, capture("F1")).value;

  // The valid change comes first and the foreign one second, so a store that applies changes one
  // by one has to undo the grade of a.
  Regrade bad{50, R"({"name":"new"})", {{a, "B", ""}, {foreign, "C", ""}}};
  EXPECT_FALSE(log_->regradeSortSession(s, bad).ok());
  EXPECT_EQ(log_->captures(s).value.at(0).capture.grade, "A") << "nothing of a refused regrade stays";
  // The list is newest first, so back() is the session that started at 1.
  EXPECT_EQ(log_->sortSessions({}).value.back().profileJson, R"({"name":"old"})");
  EXPECT_TRUE(log_->regrades(s).value.empty());
  EXPECT_FALSE(log_->regradeSortSession(999, {50, "{}", {}}).ok()) << "no such session";

  // Only b is listed; a has to keep its grade without being mentioned.
  ASSERT_TRUE(log_->regradeSortSession(s, {100, R"({"name":"new"})", {{b, "Reject", ""}}}).ok());
  reopen();
  const auto captures = log_->captures(s).value;
  EXPECT_EQ(captures.at(0).capture.grade, "A");
  EXPECT_EQ(captures.at(1).capture.grade, "Reject");
  EXPECT_EQ(log_->captures(other).value.at(0).capture.grade, "A");
  const auto sessions = log_->sortSessions({}).value;
  EXPECT_EQ(sessions.back().profileJson, R"({"name":"new"})");
  const auto kept = log_->regrades(s);
  ASSERT_TRUE(kept.ok());
  ASSERT_EQ(kept.value.size(), 1u);
  EXPECT_EQ(kept.value[0].madeMs, 100);
  EXPECT_EQ(kept.value[0].oldProfileJson, R"({"name":"old"})");
  EXPECT_EQ(kept.value[0].newProfileJson, R"({"name":"new"})");
  ASSERT_EQ(kept.value[0].changes.size(), 1u);
  EXPECT_EQ(kept.value[0].changes[0].captureId, b);
  // The regrade passed in never mentioned "A", so the store has to read the old grade from the
  // capture before overwriting it.
  EXPECT_EQ(kept.value[0].changes[0].oldGrade, "A");
  EXPECT_EQ(kept.value[0].changes[0].grade, "Reject");
}

}  // namespace varnodek::log::testing

namespace varnodek::log::testing {

TEST_P(LogCaptures, PacksAreKeptWithTheirSessionWholeAndNewestFirst) {
  const RowId s = log_->beginSortSession({"crate", "{}", 1}).value;
  const RowId other = log_->beginSortSession({"other", "{}", 2}).value;
  std::vector<RowId> ids;
  for (int i = 0; i < 4; ++i) ids.push_back(log_->appendCapture(s, capture("C" + std::to_string(i))).value);
  PackRecord first;
  first.madeMs = 100;
  first.series = 2;
  first.parallel = 2;
  first.matchVoltage = true;
  first.voltageLimitVolt = 0.02;
  first.spreadMilliohm = 0.125;
  first.spreadPercent = 1.5;
  // Listed by group and then by place within it, not by capture order: C3 is second, which lets
  // the checks below notice cells returned in the order they were captured.
  first.cells = {{1, 1, ids[0], "C0", 10.0, 3.6, "A"}, {1, 2, ids[3], "C3", 40.0, 3.61, "A"},
                 {2, 1, ids[1], "C1", 20.0, 3.62, "A"}, {2, 2, ids[2], "C2", 30.0, 3.63, "A"}};
  ASSERT_TRUE(log_->savePack(s, first).ok());
  PackRecord second = first;
  second.madeMs = 200;
  second.series = 1;
  second.parallel = 4;
  // One cell in a pack of 1 by 4 is accepted, so savePack does not hold the number of cells to
  // series times parallel. The id 0 marks a cell that has no capture behind it.
  second.cells = {{1, 1, 0, "typed", 1.0, 3.0, ""}};
  ASSERT_TRUE(log_->savePack(s, second).ok());

  reopen();
  const auto packs = log_->packs(s);
  ASSERT_TRUE(packs.ok());
  ASSERT_EQ(packs.value.size(), 2u);
  EXPECT_EQ(packs.value[0].pack.madeMs, 200);
  EXPECT_EQ(packs.value[0].pack.cells.at(0).captureId, 0) << "a cell without a capture row";
  // The first pack comes second, since the one made at 200 is newer than this one made at 100.
  const PackRecord& back = packs.value[1].pack;
  EXPECT_EQ(back.series, 2);
  EXPECT_TRUE(back.matchVoltage);
  EXPECT_DOUBLE_EQ(back.voltageLimitVolt, 0.02);
  EXPECT_DOUBLE_EQ(back.spreadPercent, 1.5);
  ASSERT_EQ(back.cells.size(), 4u);
  EXPECT_EQ(back.cells[1].cellId, "C3");
  EXPECT_EQ(back.cells[1].captureId, ids[3]);
  EXPECT_EQ(back.cells[2].group, 2);
  EXPECT_DOUBLE_EQ(back.cells[3].resistanceMilliohm, 30.0);
  EXPECT_TRUE(log_->packs(other).value.empty());
  // Two cells in one place is refused as a whole: nothing of the pack is kept.
  PackRecord clash = first;
  // Repeats group 1, place 1 as a fifth cell. The four before it are valid, so the unchanged count
  // of 2 shows that no partial pack was left behind.
  clash.cells.push_back(clash.cells.front());
  EXPECT_FALSE(log_->savePack(s, clash).ok());
  EXPECT_EQ(log_->packs(s).value.size(), 2u);
}

// TEST_P only defines test patterns; GoogleTest runs them once the suite is instantiated with
// parameters, so a new parameterized suite needs its own instantiation.
VARNODEK_STORE_SUITE(LogCaptures);

}  // namespace varnodek::log::testing
