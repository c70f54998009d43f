// The battery records through the store's interface, on every store (battery_store_fixture.h):
// records made by the first capture or import, the history in order, summaries and grades kept
// in each write, edits over a selection, imports idempotent by hash, the list's filters and
// sorts, older logs upgraded with their captures and packs attached, a reader's opening.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>

#include "battery_store_fixture.h"
#ifdef VARNODEK_SERVER_STORE_TESTS
#include "pg_battery_store_fixture.h"
#endif

namespace varnodek::log::testing {

namespace {

// The rules a layer above would give: the session's profile text names the capacity a battery
// needs for "A" ("{}" asks none); without a capacity where one is asked, pending.
class TestGrader final : public BatteryGrader {
 public:
  // The order of the rules decides the grade. Resistance over 30 rejects before capacity is looked
  // at, so 35 mΩ with 3100 mAh is "Reject". "{}" gives "A" without a capacity. Otherwise a missing
  // capacity is "pending", 3000 or more is "A", and less is "B".
  std::optional<std::string> grade(std::string_view profileJson, const BatteryValues& v) override {
    ++calls;
    if (profileJson == "unreadable") return std::nullopt;
    if (!v.resistanceMilliohm) return std::nullopt;
    if (*v.resistanceMilliohm > 30) return "Reject";
    if (profileJson == "{}") return "A";
    if (!v.capacityMilliampHour) return "pending";
    return *v.capacityMilliampHour >= 3000 ? "A" : "B";
  }
  int calls = 0;
};

// The grader does not parse this text. It only differs from "{}" and so brings in the capacity
// rule, whose 3000 is written in the grader itself. Changing the number here would not move the
// limit.
constexpr const char* kNeedsCapacity = "{\"capacity\":3000}";

// Builds a filter inside an expression, so a table row can hold one. What the callback leaves
// alone keeps its default and filters nothing.
template <typename Set>
BatteryFilter filterOf(Set set) {
  BatteryFilter f;
  set(f);
  return f;
}

// The same for an edit: what the callback does not set is left as it is on the battery.
template <typename Set>
BatteryEdit editOf(Set set) {
  BatteryEdit e;
  set(e);
  return e;
}

std::vector<BatteryEventKind> kindsOf(const std::vector<BatteryEvent>& events) {
  std::vector<BatteryEventKind> out;
  for (const auto& e : events) out.push_back(e.kind);
  return out;
}

// Keeps the order of the rows, which is what the sorting cases compare.
std::vector<std::string> idsOf(const std::vector<BatterySummary>& rows) {
  std::vector<std::string> out;
  for (const auto& b : rows) out.push_back(b.cellId);
  return out;
}

// Without a test date the result counts as measured at the time of its import.
CapacityResult result(const std::string& id, std::optional<double> mah, int line = 2,
                      std::optional<TimeMs> testedMs = std::nullopt) {
  CapacityResult r;
  r.cellId = id;
  r.line = line;
  r.capacityMilliampHour = mah;
  r.testedMs = testedMs;
  return r;
}

// The hash is the file's identity to the store, so a case that wants a second import must pass
// another hash. The file name follows from it: "cap" gives "cap.csv". Without a time the import is
// made at 5000.
CapacityImport importOf(const std::string& hash, std::vector<CapacityResult> rows, bool create, TimeMs at = 5000) {
  CapacityImport f;
  f.importedMs = at;
  f.fileName = hash + ".csv";
  f.fileHash = hash;
  f.fileBytes = 10;
  f.mappingName = "m";
  f.createUnknown = create;
  f.rows = std::move(rows);
  return f;
}

}  // namespace

// The fixture of the record cases. Store has to offer open() giving a log. GoogleTest builds a new
// fixture for each case, so no records carry over. Cases reach the members through this->, because
// the base class depends on the template parameter and plain names would not be found in it.
template <typename Store>
class BatteryStore : public ::testing::Test {
 protected:
  // The asserts come before the grader is set, since a fatal failure here stops the case instead
  // of going on to a null log. The grader has to be in place before the first capture, because the
  // grade is worked out in the same write.
  void SetUp() override {
    log_ = store_.open();
    ASSERT_TRUE(log_);
    ASSERT_TRUE(log_->batteryRecords());
    log_->batteryRecords()->setGrader(grader_);
  }
  // The reference belongs to the open log, so it must be fetched again after log_ is reset or
  // replaced.
  BatteryRecords& records() { return *log_->batteryRecords(); }

  RowId sortSession(const std::string& profile = "{}", const std::string& name = "s", TimeMs at = 1000) {
    const auto id = log_->beginSortSession({name, profile, at});
    EXPECT_TRUE(id.ok());
    return id.value;
  }
  // The grade stored with the capture is a fixed "A" and is not the one in the battery's summary.
  // Under kNeedsCapacity a battery captured here without a capacity shows "pending". The default
  // 25 mΩ stays under the grader's limit of 30.
  RowId capture(RowId session, const std::string& cellId, TimeMs at, double r = 25, double v = 3.6,
                std::optional<double> t = 24.5) {
    Capture c;
    c.cellId = cellId;
    c.capturedMs = at;
    c.resistanceMilliohm = r;
    c.voltageVolt = v;
    c.temperatureCelsius = t;
    c.grade = "A";
    const auto id = log_->appendCapture(session, c);
    EXPECT_TRUE(id.ok()) << (id.error ? id.error->message : "");
    return id.value;
  }
  // A missing record fails the expectation and gives an empty summary, so the case reports its
  // other differences instead of reading an empty optional.
  BatterySummary battery(const std::string& cellId) {
    const auto b = records().battery(cellId);
    EXPECT_TRUE(b.ok());
    EXPECT_TRUE(b.value) << cellId;
    return b.value.value_or(BatterySummary{});
  }
  std::vector<BatteryEvent> history(const std::string& cellId) {
    const auto h = records().batteryHistory(cellId);
    EXPECT_TRUE(h.ok());
    return h.value;
  }
  ImportOutcome imported(const CapacityImport& file) {
    const auto done = records().importCapacities(file);
    EXPECT_TRUE(done.ok()) << (done.error ? done.error->message : "");
    return done.value;
  }
  // Puts the cells in series, one to a group, numbered in the order given: the second pair listed
  // is group 2, position 1. The pair holds the capture the cell is packed from and its ID.
  PackRecord pack(TimeMs at, const std::vector<std::pair<RowId, std::string>>& cells) {
    PackRecord p;
    p.madeMs = at;
    p.series = static_cast<int>(cells.size());
    p.parallel = 1;
    int group = 0;
    for (const auto& [capture, id] : cells) p.cells.push_back({++group, 1, capture, id, 25, 3.6, "A"});
    return p;
  }

  // Declared before log_ because members are destroyed in reverse order: the log closes first, and
  // only then does the store holding its path go.
  Store store_;
  std::unique_ptr<MeasurementLog> log_;
  // Kept here as well as in the log, so a case can take the rules away with setGrader(nullptr) and
  // give the same ones back later.
  std::shared_ptr<TestGrader> grader_ = std::make_shared<TestGrader>();
};

// Each test program runs the cases on the stores it holds: log_tests the bench's file, pg_tests
// the server.
#ifdef VARNODEK_SERVER_STORE_TESTS
using Stores = ::testing::Types<ServerBatteryStore>;
#else
using Stores = ::testing::Types<SqliteBatteryStore>;
#endif
TYPED_TEST_SUITE(BatteryStore, Stores);

TYPED_TEST(BatteryStore, TheFirstCaptureOrImportMakesTheRecord) {
  const RowId s = this->sortSession();
  // Asking for a battery that was never seen gives an empty value and makes no record.
  EXPECT_FALSE(this->records().battery("C1").value);
  const RowId c = this->capture(s, "C1", 2000, 21.5, 3.65, 24.0);
  BatterySummary b = this->battery("C1");
  EXPECT_EQ(b.state, BatteryState::kTested);
  EXPECT_EQ(b.createdMs, 2000);
  // Expected values are wrapped in an optional, so a missing value shows as a difference instead
  // of being dereferenced.
  EXPECT_EQ(b.lastCaptureId, std::optional<RowId>(c));
  EXPECT_EQ(b.resistanceMilliohm, std::optional<double>(21.5));
  EXPECT_EQ(b.voltageVolt, std::optional<double>(3.65));
  EXPECT_EQ(b.temperatureCelsius, std::optional<double>(24.0));
  EXPECT_EQ(b.gradingSession, std::optional<RowId>(s));
  EXPECT_EQ(b.lastMeasuredMs, std::optional<TimeMs>(2000));
  EXPECT_EQ(b.grade, std::optional<std::string>("A"));

  // A cell without an ID makes no record; IDs are exact.
  this->capture(s, "", 2100);
  // "c1" and "C1" are two batteries, and the capture with the blank ID adds none, which makes the
  // count 2.
  this->capture(s, "c1", 2200);
  EXPECT_EQ(this->records().batteryCount({}).value, 2);

  // An import makes 待测 records; their first capture makes them 已测, with the change kept.
  this->imported(importOf("h1", {result("N1", 3100)}, true));
  EXPECT_EQ(this->battery("N1").state, BatteryState::kIncoming);
  EXPECT_FALSE(this->battery("N1").grade);  // never captured: no session grades it
  this->capture(s, "N1", 6000);
  b = this->battery("N1");
  EXPECT_EQ(b.state, BatteryState::kTested);
  const auto h = this->history("N1");
  // At one time, the capture comes before the change it made.
  ASSERT_EQ(kindsOf(h),
            (std::vector{BatteryEventKind::kCapacity, BatteryEventKind::kCapture, BatteryEventKind::kChange}));
  EXPECT_EQ(h[2].change.field, BatteryField::kState);
  // A state change is kept as the text of the state's number, so these values tie kIncoming to 1
  // and kTested to 2. Renumbering the states would change the meaning of histories already stored.
  EXPECT_EQ(h[2].change.oldValue, "1");
  EXPECT_EQ(h[2].change.newValue, "2");
  EXPECT_EQ(h[2].atMs, 6000);
}

// The writes are deliberately not made in the order of their event times. The import made at 9000
// comes before the second session's captures at 2100, yet its result is dated 1500 and must be
// listed between the captures at 1200 and 2100.
TYPED_TEST(BatteryStore, HistoryAcrossSessionsHoldsEachEventOnceInOrder) {
  const RowId first = this->sortSession("{}", "first", 1000);
  const RowId a = this->capture(first, "H1", 1100, 24);
  // A second capture of the same ID in one session is a retest: it points back to the capture it
  // replaces, which is checked in the history below.
  const RowId retest = this->capture(first, "H1", 1200, 23);
  this->capture(first, "X", 1250);
  ASSERT_TRUE(this->log_->removeCapture(retest).ok());  // taken back: the first is current again
  EXPECT_EQ(this->battery("H1").lastCaptureId, std::optional<RowId>(a));
  EXPECT_EQ(this->battery("H1").resistanceMilliohm, std::optional<double>(24));

  // H1 already has a record, so the import need not be allowed to make one.
  this->imported(importOf("cap", {result("H1", 3050, 2, 1500)}, false, 9000));
  const RowId second = this->sortSession("{}", "second", 2000);
  const RowId later = this->capture(second, "H1", 2100, 22);
  const RowId x = this->capture(second, "X", 2150);
  ASSERT_TRUE(this->log_->savePack(second, this->pack(2200, {{later, "H1"}, {x, "X"}})).ok());
  ASSERT_TRUE(this->records().editBatteries({"H1"}, editOf([](BatteryEdit& e) { e.location = "箱3"; }), 2300).ok());

  const auto h = this->history("H1");
  // By time: captures at 1100 and 1200, the capacity at 1500, a capture at 2100, the pack and its
  // state change at 2200, and the location at 2300. The captures of X are not among them.
  ASSERT_EQ(kindsOf(h), (std::vector{BatteryEventKind::kCapture, BatteryEventKind::kCapture,
                                     BatteryEventKind::kCapacity, BatteryEventKind::kCapture, BatteryEventKind::kPack,
                                     BatteryEventKind::kChange, BatteryEventKind::kChange}));
  EXPECT_EQ(h[0].id, a);
  EXPECT_EQ(h[0].sessionName, "first");
  EXPECT_EQ(h[1].id, retest);
  // Taking a capture back marks it and does not delete it, so the history still shows that the
  // retest took place.
  EXPECT_TRUE(h[1].capture.removed);
  EXPECT_EQ(h[1].capture.replaces, std::optional<RowId>(a));
  EXPECT_EQ(h[2].atMs, 1500);  // the file's test date, not the import's time
  EXPECT_EQ(h[2].capacity.fileName, "cap.csv");
  EXPECT_EQ(h[3].id, later);
  EXPECT_EQ(h[3].sessionName, "second");
  EXPECT_TRUE(h[4].pack.joined);
  EXPECT_EQ(h[4].pack.group, 1);
  EXPECT_EQ(h[4].sessionName, "second");
  EXPECT_EQ(h[5].change.field, BatteryField::kState);  // into the pack: 已组包
  EXPECT_EQ(h[5].change.newValue, std::to_string(static_cast<int>(BatteryState::kInPack)));
  EXPECT_EQ(h[6].change.newValue, "箱3");
  // Equal times are allowed, because joining the pack and the state change it causes both happen
  // at 2200.
  for (std::size_t i = 1; i < h.size(); ++i) EXPECT_LE(h[i - 1].atMs, h[i].atMs) << i;

  // A newer pack of the session without H1: it left the first one.
  ASSERT_TRUE(this->log_->savePack(second, this->pack(2400, {{x, "X"}})).ok());
  const BatterySummary b = this->battery("H1");
  EXPECT_FALSE(b.packId);
  // Out of the pack, the battery goes back from kInPack to kTested and can be packed again.
  EXPECT_EQ(b.state, BatteryState::kTested);
  const auto after = this->history("H1");
  // Searched for by its content and not by position, because leaving the pack may add a state
  // change beside the move.
  const auto left = std::find_if(after.begin(), after.end(), [](const BatteryEvent& e) {
    return e.kind == BatteryEventKind::kPack && !e.pack.joined;
  });
  ASSERT_NE(left, after.end());
  EXPECT_EQ(left->atMs, 2400);
  // An unknown ID is not an error: the query succeeds with no events.
  EXPECT_TRUE(this->history("nobody").empty());
}

// A battery a second session's pack takes leaves the first pack then, once, in its history
// (the move names the pack it left), and the first session's next pack does not move it again.
TYPED_TEST(BatteryStore, ABatteryTakenIntoAnotherPackLeavesTheOneItWasInOnce) {
  // M1 is packed by the first session at 2000 and by the second at 3000. The first session then
  // saves a pack without M1 at 4000, when M1 is no longer its to release.
  const RowId first = this->sortSession("{}", "first", 1000);
  const RowId m1 = this->capture(first, "M1", 1100);
  const RowId m2 = this->capture(first, "M2", 1200);
  const auto one = this->log_->savePack(first, this->pack(2000, {{m1, "M1"}, {m2, "M2"}}));
  ASSERT_TRUE(one.ok());
  const RowId second = this->sortSession("{}", "second", 2500);
  const RowId again = this->capture(second, "M1", 2600);
  const RowId m3 = this->capture(second, "M3", 2700);
  // M1 is listed second here, so its new place is group 2. That tells the join apart from the old
  // place in group 1.
  const auto two = this->log_->savePack(second, this->pack(3000, {{m3, "M3"}, {again, "M1"}}));
  ASSERT_TRUE(two.ok());
  // Compared with the first session's earlier pack, M1 is missing from this one. If that alone
  // counted as leaving, the history would show M1 leaving twice and its summary would lose the
  // second pack.
  ASSERT_TRUE(this->log_->savePack(first, this->pack(4000, {{m2, "M2"}})).ok());

  struct Move {
    RowId pack;
    bool joined;
    TimeMs at;
    int group;
    // GoogleTest compares the vectors of moves with ==, which needs this for the elements.
    bool operator==(const Move&) const = default;
  };
  std::vector<Move> moves;
  for (const BatteryEvent& e : this->history("M1"))
    if (e.kind == BatteryEventKind::kPack) moves.push_back({e.pack.packId, e.pack.joined, e.atMs, e.pack.group});
  // At 3000 the leaving comes before the joining. The leaving carries the old pack and its group
  // 1, the joining the new pack and group 2, and nothing is added at 4000.
  EXPECT_EQ(moves,
            (std::vector<Move>{{one.value, true, 2000, 1}, {one.value, false, 3000, 1}, {two.value, true, 3000, 2}}));
  const BatterySummary b = this->battery("M1");
  EXPECT_EQ(b.packId, std::optional<RowId>(two.value));
  EXPECT_EQ(b.packGroup, 2);
  EXPECT_EQ(b.state, BatteryState::kInPack);
}

// Follows one battery through a series of writes. The cases build on each other: each expects the
// capacity and captures the earlier ones left, so moving a step changes the grades expected after
// it.
TYPED_TEST(BatteryStore, SummariesAndGradesFollowEachWrite) {
  const RowId s = this->sortSession(kNeedsCapacity);
  const RowId c = this->capture(s, "G1", 1000, 20);
  // 20 mΩ is within the limit, but this profile asks for a capacity and none is known yet.
  EXPECT_EQ(this->battery("G1").grade, std::optional<std::string>("pending"));
  this->imported(importOf("h", {result("G1", 2900)}, false));
  EXPECT_EQ(this->battery("G1").grade, std::optional<std::string>("B"));
  // The row has no test date, so the time measured is the import's default of 5000, later than the
  // capture at 1000.
  EXPECT_EQ(this->battery("G1").lastMeasuredMs, std::optional<TimeMs>(5000));
  this->imported(importOf("h2", {result("G1", 3100)}, false, 6000));
  EXPECT_EQ(this->battery("G1").grade, std::optional<std::string>("A"));

  // A capacity row without a capacity keeps the latest one that had it.
  this->imported(importOf("h3", {result("G1", std::nullopt)}, false, 7000));
  EXPECT_EQ(this->battery("G1").capacityMilliampHour, std::optional<double>(3100));

  // A retest over the limit, then taken back: the grade goes with the capture.
  const RowId bad = this->capture(s, "G1", 8000, 35);
  // The capacity is still 3100, but 35 mΩ is over the limit of 30 and resistance is judged first.
  EXPECT_EQ(this->battery("G1").grade, std::optional<std::string>("Reject"));
  ASSERT_TRUE(this->log_->removeCapture(bad).ok());
  EXPECT_EQ(this->battery("G1").grade, std::optional<std::string>("A"));
  EXPECT_EQ(this->battery("G1").lastCaptureId, std::optional<RowId>(c));

  // Self-discharge joins the summary.
  SelfDischargeRecord sd;
  sd.cellId = "G1";
  sd.measuredMs = 9000;
  sd.voltageVolt = 3.59;
  sd.millivoltPerDay = 0.8;
  ASSERT_TRUE(this->records().recordSelfDischarge(sd).ok());
  EXPECT_EQ(this->battery("G1").selfDischargeMillivoltPerDay, std::optional<double>(0.8));
  // Self-discharge counts as a measurement too. At 9000 it is later than the last import, at 7000.
  EXPECT_EQ(this->battery("G1").lastMeasuredMs, std::optional<TimeMs>(9000));
  // A reading for an unknown battery is refused: unlike a capture, it does not make the record.
  sd.cellId = "none";
  EXPECT_FALSE(this->records().recordSelfDischarge(sd).ok());

  // The session's profile regraded: its batteries follow in the same write.
  ASSERT_TRUE(this->log_->regradeSortSession(s, {9500, "{}", {}}).ok());
  EXPECT_EQ(this->battery("G1").grade, std::optional<std::string>("A"));

  // Without rules, a changed battery is stale until graded again.
  this->records().setGrader(nullptr);
  this->imported(importOf("h4", {result("G1", 2000)}, false, 9600));
  this->log_->regradeSortSession(s, {9700, kNeedsCapacity, {}});
  EXPECT_TRUE(this->battery("G1").gradeStale);
  EXPECT_FALSE(this->battery("G1").grade);
  EXPECT_FALSE(this->records().recomputeGrades(true).ok());  // no rules given
  this->records().setGrader(this->grader_);
  const auto changed = this->records().recomputeGrades(true);
  ASSERT_TRUE(changed.ok());
  // G1 is the only battery, and 2000 mAh under the profile that asks for 3000 makes it "B".
  EXPECT_EQ(changed.value, 1);
  EXPECT_EQ(this->battery("G1").grade, std::optional<std::string>("B"));
  EXPECT_FALSE(this->battery("G1").gradeStale);
  // The grades were brought up to date just before, so a second pass finds nothing to change.
  EXPECT_EQ(this->records().recomputeGrades(false).value, 0);
}

// The summary an import leaves is what the battery's capacity results say, read another way:
// of each kind, the value of the newest result that has one (by time, then the later row).
// Imports of random rows over a few IDs: repeated IDs, rows missing a kind, test dates older
// and newer than the results before, ties in time, records made and records already there.
TYPED_TEST(BatteryStore, AnImportsSummaryIsTheNewestResultOfEachKind) {
  // I1 and I2 have a capture and so a session that grades them. I3 to I5 can come into being only
  // through an import and must stay ungraded.
  const RowId s = this->sortSession(kNeedsCapacity);
  this->capture(s, "I1", 4000, 22);
  // Later than any import time or test date below, which end at 22'000 and 20'000, so I2 was last
  // measured when it was captured. I1, captured at 4000, is older than all of the results.
  this->capture(s, "I2", 30'000, 23);
  // The fixed seed repeats the same rows on each run. The distributions are not fixed by the C++
  // standard, so another standard library may draw other rows, and the expectations are therefore
  // worked out from the history, not written down.
  std::mt19937 gen(23);
  const auto chance = [&](int percent) { return std::uniform_int_distribution<int>(0, 99)(gen) < percent; };
  // Leaves the value out about three times in ten, otherwise adds 0 to 400 to the low end. For
  // capacity that gives 2800 to 3200, on both sides of the grader's 3000, so "A" and "B" can both
  // turn up.
  const auto some = [&](double low) -> std::optional<double> {
    if (!chance(70)) return std::nullopt;
    return low + std::uniform_int_distribution<int>(0, 400)(gen);
  };
  const std::vector<std::string> ids = {"I1", "I2", "I3", "I4", "I5"};
  TimeMs importedMs = 10'000;
  for (int file = 0; file < 12; ++file) {
    // Moved on before each file, so undated rows of a later file are newer than undated rows of
    // the files before it.
    importedMs += 1'000;
    std::vector<CapacityResult> rows;
    const int count = std::uniform_int_distribution<int>(1, 8)(gen);
    for (int line = 2; line < 2 + count; ++line) {
      CapacityResult r;
      // Drawing up to eight rows from five IDs makes repeats within one file common.
      r.cellId = ids[std::uniform_int_distribution<std::size_t>(0, ids.size() - 1)(gen)];
      r.line = line;
      r.capacityMilliampHour = some(2'800);
      r.energyWattHour = some(10);
      r.dcResistanceMilliohm = some(20);
      // No date (the import's time), or one of a few, older or newer than the files before.
      if (chance(60)) r.testedMs = 8'000 + 2'000 * std::uniform_int_distribution<int>(0, 6)(gen);
      rows.push_back(r);
    }
    // About three files in ten may not make records, so their rows for unknown IDs are skipped.
    // The hash differs for each file, so none is taken as already imported.
    this->imported(importOf("f" + std::to_string(file), rows, chance(70), importedMs));

    for (const std::string& id : ids) {
      const auto found = this->records().battery(id);
      ASSERT_TRUE(found.ok());
      // No file so far has been allowed to make this ID, so there is no summary to compare.
      if (!found.value) continue;
      const BatterySummary& b = *found.value;
      std::vector<BatteryEvent> results;
      std::optional<TimeMs> capturedMs;
      for (const BatteryEvent& e : this->history(id)) {
        if (e.kind == BatteryEventKind::kCapacity) results.push_back(e);
        if (e.kind == BatteryEventKind::kCapture) capturedMs = e.atMs;
      }
      // Sorted by time, then by row ID, so the later row comes last in a tie. If two results are
      // dated 10'000, the one with the higher ID is read last below and its values stand.
      std::stable_sort(results.begin(), results.end(), [](const BatteryEvent& x, const BatteryEvent& y) {
        return x.atMs != y.atMs ? x.atMs < y.atMs : x.id < y.id;
      });
      // Reading from old to new and overwriting only where a value is present leaves the newest
      // value of each kind. The three may come from three different results.
      std::optional<double> capacity, energy, dcResistance;
      std::optional<TimeMs> newestMs;
      for (const BatteryEvent& e : results) {
        const CapacityResult& r = e.capacity.result;
        if (r.capacityMilliampHour) capacity = r.capacityMilliampHour;
        if (r.energyWattHour) energy = r.energyWattHour;
        if (r.dcResistanceMilliohm) dcResistance = r.dcResistanceMilliohm;
        // Set even for a result with none of the three values: its time still counts as the
        // newest, although it changes no value.
        newestMs = e.atMs;
      }
      const std::string where = "file " + std::to_string(file) + ", " + id;
      EXPECT_EQ(b.capacityMilliampHour, capacity) << where;
      EXPECT_EQ(b.energyWattHour, energy) << where;
      EXPECT_EQ(b.dcResistanceMilliohm, dcResistance) << where;
      EXPECT_EQ(b.capacityMs, newestMs) << where;
      // The later of capture and newest result, whichever of them exists. For I1 with a result
      // dated 8000 that is 8000, not its capture at 4000.
      EXPECT_EQ(b.lastMeasuredMs, capturedMs && (!newestMs || *capturedMs > *newestMs) ? capturedMs : newestMs)
          << where;
      if (capturedMs) {
        // Repeats the grader's rule for these captures. Their 22 and 23 mΩ are under the limit, so
        // only the capacity decides.
        EXPECT_EQ(b.grade, std::optional<std::string>(!capacity ? "pending" : *capacity >= 3000 ? "A" : "B")) << where;
      } else {
        EXPECT_EQ(b.state, BatteryState::kIncoming) << where;
        EXPECT_FALSE(b.grade) << where;
      }
    }
  }
}

// An edit naming any unknown battery is refused whole, and that still counts as a successful call:
// the unknown IDs come back in the outcome, so checking ok() alone would miss it.
TYPED_TEST(BatteryStore, EditsApplyToASelectionOrNotAtAll) {
  const RowId s = this->sortSession();
  for (const char* id : {"E1", "E2", "E3"}) this->capture(s, id, 1000);
  BatteryEdit move;
  move.state = BatteryState::kInStock;
  move.location = "箱3";
  const auto refused = this->records().editBatteries({"E1", "E9", "E2", "E8", "E9"}, move, 2000);
  ASSERT_TRUE(refused.ok());
  // Reported once each, in the order first named, although E9 was given twice.
  EXPECT_EQ(refused.value.unknown, (std::vector<std::string>{"E9", "E8"}));
  EXPECT_EQ(refused.value.batteries, 0);
  EXPECT_EQ(this->battery("E1").state, BatteryState::kTested);
  EXPECT_EQ(this->history("E1").size(), 1U);

  const auto done = this->records().editBatteries({"E1", "E2", "E1"}, move, 2000);
  ASSERT_TRUE(done.ok());
  EXPECT_TRUE(done.value.unknown.empty());
  // E1 is named twice but edited once. Two batteries with a new state and a new location make 4
  // changes.
  EXPECT_EQ(done.value.batteries, 2);
  EXPECT_EQ(done.value.changes, 4);
  EXPECT_EQ(this->battery("E2").location, "箱3");
  EXPECT_EQ(this->battery("E2").state, BatteryState::kInStock);
  EXPECT_EQ(this->battery("E3").location, "");
  // Its capture and one event for each of the two values changed.
  EXPECT_EQ(this->history("E1").size(), 3U);

  // Setting what is already there changes nothing and adds no event.
  const auto same = this->records().editBatteries({"E1", "E2", "E3"}, move, 3000);
  EXPECT_EQ(same.value.batteries, 1);  // E3 only
  // E1 and E2 already have this state and location, so only the two changes of E3 are counted.
  EXPECT_EQ(same.value.changes, 2);
  EXPECT_EQ(this->history("E1").size(), 3U);

  // Model, nominal capacity and notes; an empty optional clears the capacity.
  BatteryEdit details;
  details.model = "18650 3000 mAh";
  details.nominalCapacityMilliampHour = 3000.0;
  details.notes = "from crate 7";
  ASSERT_TRUE(this->records().editBatteries({"E1"}, details, 4000).ok());
  BatterySummary b = this->battery("E1");
  EXPECT_EQ(b.model, "18650 3000 mAh");
  EXPECT_EQ(b.nominalCapacityMilliampHour, std::optional<double>(3000));
  EXPECT_EQ(b.notes, "from crate 7");
  BatteryEdit clear;
  // The field is set, to an empty value, which means clear. A field that was never set means leave
  // as it is, so simply omitting it would keep the 3000.
  clear.nominalCapacityMilliampHour = std::optional<double>();
  ASSERT_TRUE(this->records().editBatteries({"E1"}, clear, 5000).ok());
  EXPECT_FALSE(this->battery("E1").nominalCapacityMilliampHour);
  const auto last = this->history("E1").back();
  EXPECT_EQ(last.change.field, BatteryField::kNominalCapacity);
  // Old and new values are kept as text: 3000.0 is written without decimals, and a cleared value
  // is empty.
  EXPECT_EQ(last.change.oldValue, "3000");
  EXPECT_EQ(last.change.newValue, "");
  // Each model in use is listed once. E2 and E3 have none, and the blank is not listed.
  EXPECT_EQ(this->records().batteryModels().value, (std::vector<std::string>{"18650 3000 mAh"}));
}

TYPED_TEST(BatteryStore, ImportsAreIdempotentByHashAndCountWhatTheyDid) {
  const RowId s = this->sortSession();
  this->capture(s, "K1", 1000);
  // Only K1 has a record and the import may not make others, so 1 row is added and 3 are skipped.
  // The counts are of rows, not batteries: U1 accounts for two of the three.
  const CapacityImport file = importOf(
      "abc", {result("K1", 3000, 2), result("U1", 3100, 3), result("U1", 3120, 4), result("U2", 2900, 5)}, false);
  const ImportOutcome skipped = this->imported(file);
  EXPECT_FALSE(skipped.alreadyImported);
  EXPECT_EQ(skipped.added, 1);
  EXPECT_EQ(skipped.created, 0);
  EXPECT_EQ(skipped.skipped, 3);
  EXPECT_FALSE(this->records().battery("U1").value);

  // The same file again, now asking to make records: nothing added, the first import named.
  CapacityImport again = file;
  // Whether a file was imported is decided by its hash alone. Asking for records to be made does
  // not turn it into a new import, so U1 still has none afterwards.
  again.createUnknown = true;
  again.importedMs = 7000;
  const ImportOutcome second = this->imported(again);
  EXPECT_TRUE(second.alreadyImported);
  EXPECT_EQ(second.earlierImport, skipped.importId);
  EXPECT_EQ(second.earlierImportedMs, 5000);
  EXPECT_EQ(second.added, 0);
  // No import was stored this time, so there is no ID for one, and the first import is named in
  // earlierImport.
  EXPECT_EQ(second.importId, 0);
  EXPECT_FALSE(this->records().battery("U1").value);
  const auto row = this->records().capacityImportByHash("abc");
  ASSERT_TRUE(row.value);
  // The stored row keeps the counts of the first import and is not touched by the second attempt.
  EXPECT_EQ(row.value->added, 1);
  EXPECT_EQ(row.value->skipped, 3);
  EXPECT_EQ(row.value->fileName, "abc.csv");

  // The same rows under another hash are a new import. All 4 rows are added, K1's again, while the
  // records made are the 2 batteries U1 and U2.
  const ImportOutcome made = this->imported(importOf("def", file.rows, true));
  EXPECT_EQ(made.added, 4);
  EXPECT_EQ(made.created, 2);
  EXPECT_EQ(made.skipped, 0);
  EXPECT_EQ(this->battery("U1").capacityMilliampHour, std::optional<double>(3120));  // the later row
  const auto known = this->records().knownIds({"K1", "U1", "Z", "K1", "Z", "Y"});
  // K1 counts once although it is named twice. The unknown IDs are likewise listed once, in the
  // order first named.
  EXPECT_EQ(known.value.known, 2);
  EXPECT_EQ(known.value.unknown, (std::vector<std::string>{"Z", "Y"}));
}

TYPED_TEST(BatteryStore, ThePageQueryFiltersAndSortsWithMissingValuesLast) {
  const RowId s = this->sortSession(kNeedsCapacity);
  // id, R, capacity (none: not imported), captured at
  this->capture(s, "L-03", 1000, 25.0);
  this->capture(s, "L-01", 1100, 20.0);
  this->capture(s, "L-02", 1200, 35.0);
  this->capture(s, "M-01", 1300, 22.0);
  // After this L-01 (20 mΩ, 3100 mAh) is "A" and L-02 (35 mΩ) is "Reject". L-03 and M-01 have no
  // capacity and are "pending", and N-01 has no capture and so no grade. The three batteries named
  // were last measured at 2000, the others when captured.
  this->imported(importOf("h", {result("L-01", 3100), result("L-02", 2900), result("N-01", 3300)}, true, 2000));
  BatteryEdit model;
  model.model = "18650 3000";
  ASSERT_TRUE(this->records().editBatteries({"L-01", "M-01"}, model, 3000).ok());
  BatteryEdit scrap;
  scrap.state = BatteryState::kScrapped;
  scrap.location = "废品箱";
  ASSERT_TRUE(this->records().editBatteries({"L-02"}, scrap, 3000).ok());

  // Runs one page query and also checks it against batteryCount with the same filter, since both
  // must apply the same conditions.
  const auto page = [&](const BatteryFilter& f, BatteryColumn column, bool descending, std::int64_t offset = 0,
                        int limit = 100) {
    const auto rows = this->records().batteryPage(f, {column, descending}, offset, limit);
    EXPECT_TRUE(rows.ok());
    const auto count = this->records().batteryCount(f);
    // The row count is compared only when the page must hold everything, from offset 0 with a
    // limit that covers the count. For a part page the count is compared with itself, which always
    // passes.
    EXPECT_EQ(offset == 0 && limit >= count.value ? static_cast<std::int64_t>(rows.value.size()) : count.value,
              count.value);
    return idsOf(rows.value);
  };
  using V = std::vector<std::string>;
  const BatteryFilter all;
  EXPECT_EQ(page(all, BatteryColumn::kCellId, false), (V{"L-01", "L-02", "L-03", "M-01", "N-01"}));
  EXPECT_EQ(page(all, BatteryColumn::kCellId, true), (V{"N-01", "M-01", "L-03", "L-02", "L-01"}));
  // N-01 has no R: last both ways.
  EXPECT_EQ(page(all, BatteryColumn::kResistance, false), (V{"L-01", "M-01", "L-03", "L-02", "N-01"}));
  EXPECT_EQ(page(all, BatteryColumn::kResistance, true), (V{"L-02", "L-03", "M-01", "L-01", "N-01"}));
  // L-03 and M-01 both lack a capacity. They come last either way, but between themselves they
  // follow the order of making, which turns round with the descending sort below.
  EXPECT_EQ(page(all, BatteryColumn::kCapacity, false), (V{"L-02", "L-01", "N-01", "L-03", "M-01"}));
  EXPECT_EQ(page(all, BatteryColumn::kCapacity, true), (V{"N-01", "L-01", "L-02", "M-01", "L-03"}));
  // Models: "" is missing, last either way. Ties in the order the records were made (L-03,
  // L-01, L-02, M-01, N-01), the other way round descending.
  EXPECT_EQ(page(all, BatteryColumn::kModel, false), (V{"L-01", "M-01", "L-03", "L-02", "N-01"}));
  EXPECT_EQ(page(all, BatteryColumn::kModel, true), (V{"M-01", "L-01", "N-01", "L-02", "L-03"}));
  // N-01, L-02 and L-01 tie at 2000, so they come in reverse order of making. M-01 at 1300 and
  // L-03 at 1000 follow.
  EXPECT_EQ(page(all, BatteryColumn::kLastMeasured, true), (V{"N-01", "L-02", "L-01", "M-01", "L-03"}));
  // Sorted by the state's number, not by a name: the untested N-01 first, the three tested ones as
  // they were made, the scrapped L-02 last.
  EXPECT_EQ(page(all, BatteryColumn::kState, false), (V{"N-01", "L-03", "L-01", "M-01", "L-02"}));
  // Grades sort as plain text with capitals first: "A", "Reject", then the two "pending". The
  // battery without a grade is last.
  EXPECT_EQ(page(all, BatteryColumn::kGrade, false), (V{"L-01", "L-02", "L-03", "M-01", "N-01"}));
  // Pages of the same order.
  EXPECT_EQ(page(all, BatteryColumn::kResistance, false, 1, 2), (V{"M-01", "L-03"}));
  // Only one row is left after skipping four, so the page is shorter than its limit. An offset
  // past the end gives no rows and no error.
  EXPECT_EQ(page(all, BatteryColumn::kResistance, false, 4, 2), (V{"N-01"}));
  EXPECT_TRUE(page(all, BatteryColumn::kResistance, false, 9, 2).empty());
  EXPECT_TRUE(page(all, BatteryColumn::kResistance, false, 0, 0).empty());

  // Filters with the IDs they must find, sorted by ID. The text in idText ignores case, and "_"
  // and "%" stand for themselves: as SQL LIKE wildcards, "L_0" would find the L batteries and "%"
  // everything. The times are of the last measurement, so measuredTo 1200 finds only L-03, because
  // the import moved L-02 from 1200 to 2000.
  const struct {
    const char* name;
    BatteryFilter filter;
    V ids;
  } filters[] = {
      {"idText", filterOf([](BatteryFilter& f) { f.idText = "l-0"; }), {"L-01", "L-02", "L-03"}},
      {"idTextIsNotAPattern", filterOf([](BatteryFilter& f) { f.idText = "L_0"; }), {}},
      {"idTextPercent", filterOf([](BatteryFilter& f) { f.idText = "%"; }), {}},
      {"model", filterOf([](BatteryFilter& f) { f.model = "18650"; }), {"L-01", "M-01"}},
      {"grades",
       filterOf([](BatteryFilter& f) {
         // Several grades widen the filter: a battery needs to have one of them.
         f.grades = {"A", "Reject"};
       }),
       {"L-01", "L-02"}},
      {"noGrade", filterOf([](BatteryFilter& f) { f.grades = {""}; }), {"N-01"}},
      {"states",
       filterOf([](BatteryFilter& f) {
         f.states = {BatteryState::kIncoming, BatteryState::kScrapped};
       }),
       {"L-02", "N-01"}},
      {"measuredFrom", filterOf([](BatteryFilter& f) { f.measuredFromMs = 1300; }), {"L-01", "L-02", "M-01", "N-01"}},
      {"measuredTo", filterOf([](BatteryFilter& f) { f.measuredToMs = 1200; }), {"L-03"}},
      {"resistanceRange",
       filterOf([](BatteryFilter& f) {
         // Both ends belong to the range: M-01 has exactly 22 and L-03 exactly 25.
         f.minResistanceMilliohm = 22;
         f.maxResistanceMilliohm = 25;
       }),
       {"L-03", "M-01"}},
      {"capacityRange", filterOf([](BatteryFilter& f) { f.minCapacityMilliampHour = 3000; }), {"L-01", "N-01"}},
      {"together",
       filterOf([](BatteryFilter& f) {
         // Conditions of different kinds must all hold. The text and the lower resistance leave
         // L-02 and L-03, and L-03 falls out because a missing capacity does not meet a capacity
         // limit.
         f.idText = "L";
         f.minResistanceMilliohm = 21;
         f.maxCapacityMilliampHour = 3000;
       }),
       {"L-02"}},
  };
  for (const auto& f : filters) {
    EXPECT_EQ(page(f.filter, BatteryColumn::kCellId, false), f.ids) << f.name;
    EXPECT_EQ(this->records().batteryCount(f.filter).value, static_cast<std::int64_t>(f.ids.size())) << f.name;
  }
  EXPECT_EQ(this->records().batteryGrades().value, (V{"A", "Reject", "pending"}));
}

// What only the bench's own file has: an older schema upgraded, a reader's opening.
#ifndef VARNODEK_SERVER_STORE_TESTS
template <typename Store>
class BatteryLogFile : public BatteryStore<Store> {};
// A suite of its own, so these cases run only on the file store, whose extra openers they call.
TYPED_TEST_SUITE(BatteryLogFile, ::testing::Types<SqliteBatteryStore>);

TYPED_TEST(BatteryLogFile, OlderLogsAreUpgradedWithEveryCaptureAttached) {
  for (const int version : {3, 4}) {
    // openOlder deletes the store's file and copies another in its place, so the log must be
    // closed first.
    this->log_.reset();
    this->log_ = this->store_.openOlder(version);
    ASSERT_TRUE(this->log_) << version;
    BatteryRecords* records = this->log_->batteryRecords();
    ASSERT_TRUE(records) << version;
    const auto sessions = this->log_->sortSessions({});
    ASSERT_TRUE(sessions.ok());
    ASSERT_EQ(sessions.value.size(), 2U) << version;
    std::set<std::string> ids;
    std::size_t withId = 0;
    for (const auto& session : sessions.value) {
      for (const CaptureRow& c : this->log_->captures(session.id).value) {
        // Captures without an ID have no battery to belong to, so they are left out of the counts
        // compared below.
        if (c.capture.cellId.empty()) continue;
        ++withId;
        ids.insert(c.capture.cellId);
        const auto h = records->batteryHistory(c.capture.cellId).value;
        // Exactly one event for this capture: 0 would mean the upgrade lost it, 2 that it was
        // attached twice.
        const auto n = std::count_if(h.begin(), h.end(), [&](const BatteryEvent& e) {
          return e.kind == BatteryEventKind::kCapture && e.id == c.id;
        });
        EXPECT_EQ(n, 1) << version << " " << c.capture.cellId;
      }
    }
    // Guards against a log without any usable captures, with which the loops here would pass
    // without checking anything.
    EXPECT_GT(withId, 0U);
    EXPECT_EQ(records->batteryCount({}).value, static_cast<std::int64_t>(ids.size())) << version;
    // The summary is the latest current capture's, its grade the one the older program gave.
    for (const std::string& id : ids) {
      const auto b = records->battery(id).value;
      ASSERT_TRUE(b);
      EXPECT_EQ(b->state, BatteryState::kTested);
      const auto h = records->batteryHistory(id).value;
      ASSERT_FALSE(h.empty());
      // This relies on the older logs used here ending each battery's history with its current
      // capture. A later pack, capacity or taken back capture in them would make back() the wrong
      // event to compare.
      EXPECT_EQ(b->lastCaptureId, std::optional<RowId>(h.back().id)) << id;
      EXPECT_EQ(b->grade, std::optional<std::string>(h.back().capture.capture.grade)) << id;
    }
    this->log_.reset();
  }
}

TYPED_TEST(BatteryLogFile, AnOlderLogsPacksAreMovesOfItsBatteries) {
  this->log_.reset();
  this->log_ = this->store_.openOlderWithPacks();
  ASSERT_TRUE(this->log_ && this->log_->batteryRecords());
  BatteryRecords& records = *this->log_->batteryRecords();
  // The log has four captures, but one has a blank ID and so makes no battery.
  EXPECT_EQ(records.batteryCount({}).value, 3);
  const auto p2 = records.batteryHistory("P2").value;
  // The upgrade turns the stored packs into moves only. Unlike a pack saved today, it adds no
  // state change events beside them.
  ASSERT_EQ(kindsOf(p2), (std::vector{BatteryEventKind::kCapture, BatteryEventKind::kPack, BatteryEventKind::kPack}));
  EXPECT_TRUE(p2[1].pack.joined);
  EXPECT_EQ(p2[1].pack.packId, 1);
  EXPECT_EQ(p2[1].pack.group, 2);
  EXPECT_FALSE(p2[2].pack.joined);
  // P2 is missing from the second pack, so it left when that pack was made, at 300.
  EXPECT_EQ(p2[2].atMs, 300);
  EXPECT_FALSE(records.battery("P2").value->packId);
  const auto p3 = records.battery("P3").value;
  EXPECT_EQ(p3->packId, std::optional<RowId>(2));
  // The second pack leaves P2 out, so P3 moves up from group 3 to group 2. The summary follows the
  // newer pack.
  EXPECT_EQ(p3->packGroup, 2);
  EXPECT_EQ(p3->state, BatteryState::kInPack);
  EXPECT_EQ(kindsOf(records.batteryHistory("P1").value),
            (std::vector{BatteryEventKind::kCapture, BatteryEventKind::kPack, BatteryEventKind::kPack}));
}

TYPED_TEST(BatteryLogFile, AReaderSeesTheRecordsAndCannotWrite) {
  const RowId s = this->sortSession();
  this->capture(s, "R1", 1000);
  this->imported(importOf("h", {result("R1", 3000)}, false));
  // The writing log is closed before the same file is opened for reading.
  this->log_.reset();
  auto reader = this->store_.openForReading();
  ASSERT_TRUE(reader && reader->batteryRecords());
  BatteryRecords& records = *reader->batteryRecords();
  EXPECT_EQ(records.batteryCount({}).value, 1);
  EXPECT_EQ(records.batteryPage({}, {}, 0, 10).value.size(), 1U);
  EXPECT_EQ(records.batteryHistory("R1").value.size(), 2U);
  EXPECT_TRUE(records.capacityImportByHash("h").value);
  EXPECT_EQ(records.voltageCaptures("R1").value.size(), 1U);
  // A new hash, a known battery and leave to make records: nothing but the reading-only opening
  // can refuse this import.
  EXPECT_FALSE(records.importCapacities(importOf("other", {result("R1", 1)}, true)).ok());
  EXPECT_FALSE(records.editBatteries({"R1"}, editOf([](BatteryEdit& e) { e.notes = "x"; }), 2000).ok());
  SelfDischargeRecord sd;
  // A battery that exists, since an unknown ID would be refused on any log.
  sd.cellId = "R1";
  EXPECT_FALSE(records.recordSelfDischarge(sd).ok());
  // Without rules recomputeGrades fails even on a log that can be written, so they are given here
  // to leave the opening as the cause.
  records.setGrader(this->grader_);
  EXPECT_FALSE(records.recomputeGrades(false).ok());
  reader.reset();
  // Opened again for writing and put in log_, because the helpers read through it. What the
  // refused calls were meant to write must not be in the file.
  this->log_ = this->store_.open();
  EXPECT_EQ(this->battery("R1").notes, "");
  EXPECT_EQ(this->history("R1").size(), 2U);
}

#endif

// Packs of batteries from the records.
namespace {

// Fills group after group in the order of the IDs. With 2 in series and 2 in parallel, the third
// ID has index 2, so group 2 / 2 + 1 = 2 and position 2 % 2 + 1 = 1. With IDs given, parallel must
// not be 0, as it is the divisor. The number of IDs is not checked here, so a case can ask for a
// pack that is too small.
BatteryPackRequest batteryPack(TimeMs at, int series, int parallel, const std::vector<std::string>& ids) {
  BatteryPackRequest p;
  p.madeMs = at;
  p.holderName = "records pack";
  p.holderProfileJson = "{}";
  p.series = series;
  p.parallel = parallel;
  p.spreadMilliohm = 0.5;
  p.spreadPercent = 2.5;
  for (std::size_t i = 0; i < ids.size(); ++i)
    p.cells.push_back({static_cast<int>(i) / parallel + 1, static_cast<int>(i) % parallel + 1, ids[i]});
  return p;
}

// The cells in the order stored, which the cases below expect to run by group and position.
std::vector<std::string> packIdsOf(const PackRow& pack) {
  std::vector<std::string> out;
  for (const auto& c : pack.pack.cells) out.push_back(c.cellId);
  return out;
}

}  // namespace

// Unlike savePack, the request names batteries and not captures, so the store has to look up each
// cell's capture, values and grade itself and provide the session the pack hangs on.
TYPED_TEST(BatteryStore, APackOfBatteriesFromTheRecordsIsKeptWithItsCellsInIt) {
  const RowId s = this->sortSession();
  this->capture(s, "B1", 1100, 20.0, 3.61);
  this->capture(s, "B2", 1200, 21.0, 3.62);
  this->capture(s, "B3", 1300, 22.0, 3.63);
  this->capture(s, "B4", 1400, 23.0, 3.64);
  const auto saved = this->records().saveBatteryPack(batteryPack(5000, 2, 2, {"B1", "B2", "B3", "B4"}));
  ASSERT_TRUE(saved.ok()) << saved.error->message;
  const RowId pack = saved.value;

  const BatterySummary b3 = this->battery("B3");
  EXPECT_EQ(b3.state, BatteryState::kInPack);
  EXPECT_EQ(b3.packId, std::optional<RowId>(pack));
  // B3 is third of four in a pack of 2 by 2, hence group 2, position 1.
  EXPECT_EQ(b3.packGroup, 2);
  EXPECT_EQ(b3.packPosition, 1);
  const auto h = this->history("B3");
  ASSERT_EQ(kindsOf(h), (std::vector{BatteryEventKind::kCapture, BatteryEventKind::kPack, BatteryEventKind::kChange}));
  EXPECT_TRUE(h[1].pack.joined);
  EXPECT_EQ(h[1].pack.packId, pack);
  EXPECT_EQ(h[1].pack.series, 2);
  EXPECT_EQ(h[1].sessionName, "records pack");

  // The cells' values as the records held them; the pack under a finished session of its own.
  const auto row = this->records().packById(pack);
  ASSERT_TRUE(row.ok() && row.value);
  EXPECT_EQ(packIdsOf(*row.value), (std::vector<std::string>{"B1", "B2", "B3", "B4"}));
  // Cell 3 is B4. The request gave only its ID, so 23.0 and 3.64 can only have come from its
  // record.
  EXPECT_EQ(row.value->pack.cells[3].resistanceMilliohm, 23.0);
  EXPECT_EQ(row.value->pack.cells[3].voltageVolt, 3.64);
  EXPECT_EQ(row.value->pack.cells[3].grade, "A");
  EXPECT_EQ(row.value->pack.cells[3].captureId, *this->battery("B4").lastCaptureId);
  EXPECT_EQ(row.value->pack.spreadPercent, 2.5);
  // The pack is not put under the session that measured the cells, which would make it look like
  // that session's own pack.
  EXPECT_NE(row.value->sortSession, s);
  const auto sessions = this->log_->sortSessions({});
  ASSERT_EQ(sessions.value.size(), 2U);
  EXPECT_EQ(sessions.value.front().name, "records pack");
  EXPECT_TRUE(sessions.value.front().finishedMs);
  EXPECT_EQ(sessions.value.front().packCount, 1);
  // An ID that no pack has gives an empty value.
  EXPECT_FALSE(this->records().packById(pack + 1).value);

  const auto moves = this->records().packHistory(pack);
  ASSERT_EQ(moves.value.size(), 4U);
  EXPECT_TRUE(moves.value[0].joined);
  EXPECT_EQ(moves.value[0].cellId, "B1");
  EXPECT_EQ(moves.value[0].atMs, 5000);

  // The list's filter on state finds them.
  EXPECT_EQ(this->records().batteryCount(filterOf([](BatteryFilter& f) { f.states = {BatteryState::kInPack}; })).value,
            4);
}

// The faulty requests name C1, which is fit to pack, beside one fault, except the one with no
// size. C1 staying untouched shows that a refusal found at a later cell leaves nothing behind from
// an earlier one.
TYPED_TEST(BatteryStore, APackThatCannotBeKeptWritesNothing) {
  const RowId s = this->sortSession();
  for (const char* id : {"C1", "C2", "C3", "Scrap", "InPack"}) this->capture(s, id, 1100);
  this->imported(importOf("h", {result("Untested", 3000)}, true));  // a record without R or V
  ASSERT_TRUE(this->records().editBatteries({"Scrap"}, editOf([](BatteryEdit& e) { e.state = BatteryState::kScrapped; }), 1500).ok());
  // A pack of one cell, which makes InPack unavailable to the requests below and leaves one
  // holding session to count at the end.
  ASSERT_TRUE(this->records().saveBatteryPack(batteryPack(1600, 1, 1, {"InPack"})).ok());

  struct Case {
    const char* what;
    BatteryPackRequest request;
  };
  BatteryPackRequest twice = batteryPack(2000, 2, 1, {"C1", "C2"});
  // batteryPack gave the cells groups 1 and 2, both at position 1. Moving the second into group 1
  // puts both in the same place.
  twice.cells[1].group = 1;
  const Case cases[] = {
      {"no record", batteryPack(2000, 2, 1, {"C1", "Nobody"})},
      {"no R or V", batteryPack(2000, 2, 1, {"C1", "Untested"})},
      {"scrapped", batteryPack(2000, 2, 1, {"C1", "Scrap"})},
      {"in a pack", batteryPack(2000, 2, 1, {"C1", "InPack"})},
      {"named twice", batteryPack(2000, 2, 1, {"C1", "C1"})},
      {"one place twice", twice},
      {"too few cells", batteryPack(2000, 2, 2, {"C1", "C2", "C3"})},
      {"no size", batteryPack(2000, 0, 1, {})},
  };
  for (const Case& c : cases) {
    const auto saved = this->records().saveBatteryPack(c.request);
    EXPECT_FALSE(saved.ok()) << c.what;
    EXPECT_EQ(this->battery("C1").state, BatteryState::kTested) << c.what;
    EXPECT_FALSE(this->battery("C1").packId) << c.what;
    // Only the capture: a refused pack leaves neither a move nor a state change.
    EXPECT_EQ(this->history("C1").size(), 1U) << c.what;
  }
  // The session of the captures and the one holding the pack of InPack. A refused request that had
  // already made its holder would raise this.
  EXPECT_EQ(this->log_->sortSessions({}).value.size(), 2U);  // no holder left behind
  EXPECT_EQ(this->battery("InPack").packGroup, 1);
}

TYPED_TEST(BatteryStore, ReplacingOrTakingOutACellIsAMoveOfThePackAndOfBothBatteries) {
  const RowId s = this->sortSession();
  for (const char* id : {"K1", "K2", "K3", "Spare", "Other"}) this->capture(s, id, 1100, 24.0);
  const RowId pack = this->records().saveBatteryPack(batteryPack(2000, 3, 1, {"K1", "K2", "K3"})).value;
  // A failed save would leave 0 here, and the calls below would then be refused for the wrong
  // reason.
  ASSERT_NE(pack, 0);
  const RowId other = this->records().saveBatteryPack(batteryPack(2100, 1, 1, {"Other"})).value;
  ASSERT_NE(other, 0);

  // Refused, nothing changes: a cell not in this pack, a spare in another pack, an unknown spare.
  EXPECT_FALSE(this->records().changePackCell(pack, "Other", "Spare", 2500).ok());
  EXPECT_FALSE(this->records().changePackCell(pack, "K2", "Other", 2500).ok());
  EXPECT_FALSE(this->records().changePackCell(pack, "K2", "Nobody", 2500).ok());
  EXPECT_EQ(this->battery("K2").packId, std::optional<RowId>(pack));
  // Still the three joins from saving the pack, so the refused changes added no moves.
  EXPECT_EQ(this->records().packHistory(pack).value.size(), 3U);

  ASSERT_TRUE(this->records().changePackCell(pack, "K2", "Spare", 3000).ok());
  // The spare takes over the place of the cell it replaces, between K1 and K3, and is not added at
  // the end.
  EXPECT_EQ(packIdsOf(*this->records().packById(pack).value), (std::vector<std::string>{"K1", "Spare", "K3"}));
  const BatterySummary k2 = this->battery("K2");
  EXPECT_EQ(k2.state, BatteryState::kTested);
  EXPECT_FALSE(k2.packId);
  const BatterySummary spare = this->battery("Spare");
  EXPECT_EQ(spare.state, BatteryState::kInPack);
  EXPECT_EQ(spare.packId, std::optional<RowId>(pack));
  EXPECT_EQ(spare.packGroup, 2);
  const auto left = this->history("K2");
  // The capture, then the join and its state change at 2000, then the leaving and its state change
  // at 3000.
  ASSERT_EQ(kindsOf(left), (std::vector{BatteryEventKind::kCapture, BatteryEventKind::kPack, BatteryEventKind::kChange,
                                        BatteryEventKind::kPack, BatteryEventKind::kChange}));
  EXPECT_FALSE(left[3].pack.joined);
  EXPECT_EQ(left[3].atMs, 3000);
  // The move keeps the group the battery was in, although its summary no longer names a pack.
  EXPECT_EQ(left[3].pack.group, 2);

  // Taken out without a spare: the place is empty.
  ASSERT_TRUE(this->records().changePackCell(pack, "K3", "", 4000).ok());
  EXPECT_EQ(packIdsOf(*this->records().packById(pack).value), (std::vector<std::string>{"K1", "Spare"}));
  EXPECT_EQ(this->battery("K3").state, BatteryState::kTested);
  EXPECT_FALSE(this->records().changePackCell(pack, "K3", "", 4100).ok());  // not in it any more

  const auto moves = this->records().packHistory(pack).value;
  // Three joins from saving, two moves for the replacement and one for taking K3 out. In the
  // replacement the old cell leaves before the spare joins, though both happen at 3000.
  ASSERT_EQ(moves.size(), 6U);
  const std::vector<std::pair<std::string, bool>> expected = {{"K1", true},    {"K2", true},   {"K3", true},
                                                              {"K2", false},   {"Spare", true}, {"K3", false}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(moves[i].cellId, expected[i].first) << i;
    EXPECT_EQ(moves[i].joined, expected[i].second) << i;
  }
  // The freed cell can go into another pack.
  EXPECT_TRUE(this->records().saveBatteryPack(batteryPack(5000, 1, 1, {"K2"})).ok());
}

}  // namespace varnodek::log::testing
