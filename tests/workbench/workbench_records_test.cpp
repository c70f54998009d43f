// The workbench and the battery records, against a real log: a captured ID's earlier record
// shown beside its reading, a row opened in its record, and the 自放电复测 mode (figures
// against plain integer arithmetic on the instrument's units, the minimum rest, unknown IDs
// and batteries without an earlier voltage, results in the battery's history).
#include "log/battery_records.h"
#include "records/profile_grader.h"
#include "workbench_fixture.h"

namespace varnodek::testing {
namespace {

constexpr log::TimeMs kDay = 86'400'000;
constexpr log::TimeMs kHour = 3'600'000;

// Keeps the IDs in the order they were asked for, so a test can check both which battery was
// opened and that refused calls never got here.
class RecordingOpener : public BatteryRecordOpener {
 public:
  std::vector<QString> opened;
  void openBatteryRecord(const QString& cellId) override { opened.push_back(cellId); }
};

class WorkbenchRecordsTest : public WorkbenchTest {
 protected:
  // The base constructor has already opened the log and made the controller. The grader is
  // attached before any capture, so that the records can carry grades. EXPECT is used because a
  // gtest ASSERT cannot return from a constructor.
  WorkbenchRecordsTest() {
    EXPECT_TRUE(records::attachGrader(store()).ok());
    controller->setRecordOpener(&opener);
  }

  log::BatteryRecords& records() { return *store().batteryRecords(); }

  // A capacity file of these cells imported, unknown IDs made into records.
  void importCapacity(const std::vector<std::pair<std::string, double>>& cells) {
    log::CapacityImport file;
    file.importedMs = nowMs;
    file.fileName = "cap.csv";
    // The hash is made from the clock and the number of cells, for example "1767139200000"
    // followed by "1". Two imports of equally many cells at the same clock time would therefore
    // get the same hash; move nowMs between them.
    file.fileHash = std::to_string(nowMs) + std::to_string(cells.size());
    file.createUnknown = true;
    int line = 1;
    for (const auto& [id, mAh] : cells) {
      log::CapacityResult r;
      r.cellId = id;
      r.line = ++line;
      r.capacityMilliampHour = mAh;
      file.rows.push_back(r);
    }
    ASSERT_TRUE(records().importCapacities(file).ok());
  }

  // Scans the ID in the 自放电复测 mode, then holds the battery on the probes.
  void remeasure(const std::string& id, std::uint16_t millivolt) {
    // The order matters: the scan produces a preview and names the battery, and only then does the
    // settled reading produce the real outcome. The resistance is fixed because these tests look
    // at voltage.
    controller->setTypedId(id);
    cell(20000, millivolt);
  }

  // Picks the self-discharge results out of the battery's whole history, where they are mixed with
  // other kinds of event.
  std::vector<log::SelfDischargeRow> storedResults(const std::string& id) {
    std::vector<log::SelfDischargeRow> out;
    for (const auto& e : records().batteryHistory(id).value)
      if (e.kind == log::BatteryEventKind::kSelfDischarge) out.push_back(e.selfDischarge);
    return out;
  }

  // The view collects previews from scans and outcomes from readings in one list, so this searches
  // backwards for the newest one that is not a preview. The reference points into that list: use
  // it before the list is cleared or grows. If nothing was measured, the test fails but still gets
  // an object to read.
  const SelfDischargeOutcome& lastReading() {
    for (auto it = view.selfDischarges.rbegin(); it != view.selfDischarges.rend(); ++it)
      if (!it->preview) return *it;
    static const SelfDischargeOutcome none;
    ADD_FAILURE() << "no reading was measured";
    return none;
  }

  RecordingOpener opener;
};

// Without restDays the minimum rest is the default of seven days; without a limit the drop is
// still measured but not judged.
sorting::GradeProfile selfDischargeProfile(std::optional<double> restDays, std::optional<double> limit) {
  sorting::GradeProfile p = testProfile();
  p.selfDischargeRestDays = restDays;
  p.selfDischargeLimitMillivoltPerDay = limit;
  return p;
}

// --- a captured ID's earlier record ---

TEST_F(WorkbenchRecordsTest, AKnownBatteryShowsItsEarlierGradeAndCapacityANewOneNothing) {
  // onRecord is a picture of the battery taken before the new capture changes its record. That is
  // why a new battery shows none, and an imported one shows its capacity without a grade although
  // this capture grades it B.
  importCapacity({{"OLD-1", 2987.0}});
  controller->newSession(testProfile());
  cell(20000, 4150);  // B01-0001, never seen
  nowMs += 3 * kDay;
  controller->setTypedId("OLD-1");
  cell(25000, 4150);  // graded B now; the record knew only its capacity
  ASSERT_EQ(view.rows.size(), 2u);
  EXPECT_FALSE(view.rows[0].onRecord) << "a new battery has no record before its capture";
  ASSERT_TRUE(view.rows[1].onRecord);
  EXPECT_EQ(view.rows[1].onRecord->capacityMilliampHour, 2987.0);
  EXPECT_FALSE(view.rows[1].onRecord->grade) << "imported only: never graded";
  ASSERT_TRUE(view.last);
  EXPECT_EQ(view.last->onRecord, view.rows[1].onRecord) << "the 上一节电池 panel gets it too";

  // A later session: both are known now, with the grades their captures gave.
  const log::TimeMs firstCapture = view.rows[0].capturedMs;
  controller->newSession(testProfile());
  controller->setTypedId("B01-0001");
  // 29 mΩ grades B now, but the row must show the A from the 20 mΩ capture in the first session.
  // Only the record read at the end has moved on to B.
  cell(29000, 4150);
  controller->setTypedId("OLD-1");
  cell(21000, 4150);
  ASSERT_EQ(view.rows.size(), 2u);
  ASSERT_TRUE(view.rows[0].onRecord);
  EXPECT_EQ(view.rows[0].onRecord->grade, "A");
  EXPECT_EQ(view.rows[0].onRecord->lastMeasuredMs, firstCapture);
  EXPECT_FALSE(view.rows[0].onRecord->capacityMilliampHour);
  ASSERT_TRUE(view.rows[1].onRecord);
  EXPECT_EQ(view.rows[1].onRecord->grade, "B");
  EXPECT_EQ(view.rows[1].onRecord->capacityMilliampHour, 2987.0);
  // The record itself moved on to the new captures.
  EXPECT_EQ(records().battery("B01-0001").value->grade, "B");
}

// The earlier record may come from the same session: the 25 mΩ retest grades B and shows the A of
// the 20 mΩ reading it replaces.
TEST_F(WorkbenchRecordsTest, ARetestInTheSameSessionShowsTheCaptureItReplaces) {
  controller->newSession(testProfile());
  cell(20000, 4150);
  controller->setTypedId("B01-0001");
  cell(25000, 4150);
  ASSERT_EQ(view.rows.size(), 1u);
  ASSERT_TRUE(view.rows[0].onRecord);
  EXPECT_EQ(view.rows[0].onRecord->grade, "A");
  // Ctrl+Z brings back the first reading, which was new then.
  ASSERT_TRUE(undo());
  EXPECT_FALSE(view.rows[0].onRecord);
}

TEST_F(WorkbenchRecordsTest, WithoutALogNoRecordIsLookedUpAndCapturesGoOn) {
  controller->setLog(nullptr);
  controller->newSession(testProfile());
  cell(20000, 4150);
  ASSERT_EQ(view.rows.size(), 1u);
  EXPECT_FALSE(view.rows[0].onRecord);
}

// --- opening a row's record ---

TEST_F(WorkbenchRecordsTest, ARowOpensItsBatteryThroughTheOpener) {
  using Open = WorkbenchController::OpenRecord;
  controller->newSession(testProfile());
  cell(20000, 4150);
  cell(21000, 4150);
  EXPECT_EQ(controller->openRecord(1), Open::kOpened);
  EXPECT_EQ(controller->openRecord(2), Open::kNoRow);
  // Rows count from 0, so with two rows 2 is one past the end. Neither bad index reaches the
  // opener, as the list with its single ID shows.
  EXPECT_EQ(controller->openRecord(-1), Open::kNoRow);
  EXPECT_EQ(opener.opened, (std::vector<QString>{QStringLiteral("B01-0002")}));

  controller->setRecordOpener(nullptr);
  EXPECT_EQ(controller->openRecord(0), Open::kNoOpener);

  // A cell the log never took has no record to open.
  controller->setRecordOpener(&opener);
  // The opener is put back first, otherwise kNoOpener would be the answer here too. The new
  // session then captures without a log, so its row exists but has no record behind it.
  controller->setLog(nullptr);
  controller->newSession(testProfile());
  cell(20000, 4150);
  EXPECT_EQ(controller->openRecord(0), Open::kNotRecorded);
  EXPECT_EQ(opener.opened.size(), 1u);
}

// --- 自放电复测 ---

TEST_F(WorkbenchRecordsTest, ReMeasureAfterTheRestGivesTheDropAndIsKeptInTheHistory) {
  sorting::GradeProfile profile = selfDischargeProfile(std::nullopt, 1.0);
  // Only bin A gets a self-discharge limit of its own. A battery that loses more than 1 mV a day
  // drops out of A, and B, which sets none, takes it.
  profile.bins[0].maxSelfDischargeMillivoltPerDay = 1.0;
  controller->newSession(profile);
  cell(20000, 4150);  // B01-0001
  cell(21000, 4163);  // B01-0002
  const auto captures = logged();
  ASSERT_EQ(captures.size(), 2u);

  // Two weeks, 3 h and 20 min later.
  const log::TimeMs rest = 14 * kDay + 3 * kHour + 20 * 60'000;
  nowMs = captures[0].capture.capturedMs + rest;
  controller->setMode(WorkbenchMode::kSelfDischarge);
  EXPECT_EQ(view.mode, WorkbenchMode::kSelfDischarge);
  EXPECT_EQ(view.currentId, QString()) << "no counter's guess: the battery is scanned";
  // With about 14.14 days of rest, 13 mV gives roughly 0.92 mV a day, within the limit of 1.0, and
  // 33 mV gives roughly 2.33, which is over it. Both new voltages are still above A's minimum of
  // 4.10 V, so only the drop can change the grade.
  const struct {
    const char* id;
    std::uint16_t earlierMv, nowMv;
    log::SelfDischargeVerdictCode verdict;
  } cases[] = {
      {"B01-0001", 4150, 4137, log::SelfDischargeVerdictCode::kWithin},  // 13 mV in 14.14 days
      {"B01-0002", 4163, 4130, log::SelfDischargeVerdictCode::kOver},    // 33 mV
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    // Emptied on each pass, so the size check below counts the preview of this scan alone.
    view.selfDischarges.clear();
    controller->setTypedId(c.id);
    ASSERT_EQ(view.selfDischarges.size(), 1u) << "the scan says what a reading would give";
    EXPECT_TRUE(view.selfDischarges[0].preview);
    // A preview already has the kind a reading would get, but stores nothing: after the reading
    // there is exactly one result in the history.
    EXPECT_EQ(view.selfDischarges[0].kind, SelfDischargeOutcome::kRecorded);
    const log::TimeMs start = nowMs;
    cell(20000, c.nowMv);
    const SelfDischargeOutcome& o = lastReading();
    ASSERT_EQ(o.kind, SelfDischargeOutcome::kRecorded);
    // The reference: whole millivolts over whole milliseconds.
    const log::CaptureRow& earlier = c.earlierMv == 4150 ? captures[0] : captures[1];
    const log::TimeMs restMs = o.measuredMs - earlier.capture.capturedMs;
    EXPECT_GE(o.measuredMs, start);
    const long long dropMv = c.earlierMv - c.nowMv;
    EXPECT_EQ(o.measured.restMs, restMs);
    EXPECT_DOUBLE_EQ(o.measured.dropMillivolt, static_cast<double>(dropMv));
    // Multiplied before dividing, in long double, to keep the reference more exact than the value
    // under test. For 13 mV that is 13 × 86,400,000 / 1,221,600,000, or about 0.919, with a few
    // seconds of measuring added to the rest.
    const long double perDay = static_cast<long double>(dropMv) * kDay / restMs;
    EXPECT_NEAR(o.measured.dropMillivoltPerDay, static_cast<double>(perDay), 1e-12);
    EXPECT_EQ(o.verdict, c.verdict);
    EXPECT_EQ(o.grade, c.verdict == log::SelfDischargeVerdictCode::kWithin ? "A" : "B")
        << "the combined grade follows: bin A allows 1 mV a day";

    const auto stored = storedResults(c.id);
    ASSERT_EQ(stored.size(), 1u);
    const log::SelfDischargeRecord& r = stored[0].record;
    // The stored result names the capture it was compared with and copies its time and voltage,
    // along with the limit applied.
    EXPECT_EQ(r.earlierCaptureId, earlier.id);
    EXPECT_EQ(r.earlierMs, earlier.capture.capturedMs);
    EXPECT_DOUBLE_EQ(r.earlierVoltageVolt, c.earlierMv / 1000.0);
    EXPECT_DOUBLE_EQ(r.voltageVolt, c.nowMv / 1000.0);
    EXPECT_EQ(r.restMs, restMs);
    EXPECT_NEAR(r.millivoltPerDay, static_cast<double>(perDay), 1e-12);
    EXPECT_EQ(r.limitMillivoltPerDay, 1.0);
    EXPECT_EQ(r.verdict, c.verdict);
    EXPECT_TRUE(r.resistanceMilliohm);
    EXPECT_EQ(view.currentId, QString()) << "the next battery is scanned anew";
  }
  EXPECT_EQ(view.rows.size(), 2u) << "re-measures are not the session's cells";
  EXPECT_EQ(logged().size(), 2u);
  // In this mode Ctrl+Z must not reach back to the sorting captures: it answers kOtherMode and the
  // log keeps both rows.
  EXPECT_EQ(controller->undoLast().kind, WorkbenchController::UndoOutcome::kOtherMode);
  EXPECT_EQ(logged().size(), 2u);
}

TEST_F(WorkbenchRecordsTest, TheEarlierVoltageIsTheLastCaptureAtLeastTheRestBefore) {
  // The default rest of seven days applies. On day 14 the retest of day 10 is only four days old,
  // so the comparison goes back to day 0: 4150 − 4136 = 14 mV. Against the retest it would have
  // been 8 mV.
  controller->newSession(selfDischargeProfile(std::nullopt, std::nullopt));
  cell(20000, 4150);
  const log::TimeMs first = logged()[0].capture.capturedMs;
  nowMs = first + 10 * kDay;  // a retest, too young to compare with two weeks on
  controller->setTypedId("B01-0001");
  cell(20000, 4144);
  nowMs = first + 14 * kDay;
  controller->setMode(WorkbenchMode::kSelfDischarge);
  remeasure("B01-0001", 4136);
  const SelfDischargeOutcome& o = lastReading();
  ASSERT_EQ(o.kind, SelfDischargeOutcome::kRecorded);
  EXPECT_EQ(o.measured.earlier.atMs, first);
  EXPECT_DOUBLE_EQ(o.measured.dropMillivolt, 14.0);
  EXPECT_EQ(o.verdict, log::SelfDischargeVerdictCode::kNotJudged) << "the profile sets no limit";
  EXPECT_EQ(storedResults("B01-0001").at(0).record.verdict, log::SelfDischargeVerdictCode::kNotJudged);
}

// Each case checks the outcome twice, at the scan and after the reading, and then that the history
// grew only if the outcome was kRecorded.
TEST_F(WorkbenchRecordsTest, TooSoonUnknownAndNoEarlierVoltageAreToldAndNothingIsRecorded) {
  importCapacity({{"IMPORTED", 3000.0}});
  const struct {
    const char* what;
    std::optional<double> restDays;
    log::TimeMs after;  // since the capture
    const char* id;  // "*": the battery just captured
    SelfDischargeOutcome::Kind kind;
  } cases[] = {
      {"a day short of the default week", std::nullopt, 6 * kDay, "*", SelfDischargeOutcome::kTooSoon},
      {"a profile's shorter rest is honoured", 2.0, 2 * kDay + 5000, "*", SelfDischargeOutcome::kRecorded},
      {"a profile's longer rest is honoured", 21.0, 20 * kDay, "*", SelfDischargeOutcome::kTooSoon},
      {"an ID without a record", std::nullopt, 8 * kDay, "NOBODY", SelfDischargeOutcome::kUnknownId},
      {"a record without a capture", std::nullopt, 8 * kDay, "IMPORTED", SelfDischargeOutcome::kNoEarlierVoltage},
      {"no ID scanned", std::nullopt, 8 * kDay, "", SelfDischargeOutcome::kNoId},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const sorting::GradeProfile profile = selfDischargeProfile(c.restDays, 1.0);
    // Sorting mode has to come back first; in the mode left by the previous case, the cell below
    // would be re-measured instead of captured.
    controller->setMode(WorkbenchMode::kSorting);
    controller->newSession(profile);
    // Each case its own battery, so the earlier cases' captures are not its earlier voltages.
    const std::string capturedId = "S" + std::to_string(++n);
    const std::string id = std::string(c.id) == "*" ? capturedId : c.id;
    controller->setTypedId(capturedId);
    cell(20000, 4150);
    const log::TimeMs captured = view.rows.at(0).capturedMs;
    // Counted before the reading, so the check at the end looks at the growth and not at a total.
    const std::size_t before = storedResults(id).size();
    nowMs = captured + c.after;
    controller->setMode(WorkbenchMode::kSelfDischarge);
    view.selfDischarges.clear();
    // With no ID typed there is no scan and so no preview; the outcome kNoId comes from the
    // reading alone.
    if (!id.empty()) {
      controller->setTypedId(id);
      ASSERT_FALSE(view.selfDischarges.empty());
      EXPECT_EQ(view.selfDischarges.front().kind, c.kind) << "said at the scan already";
    }
    cell(20000, 4140);
    const SelfDischargeOutcome& o = lastReading();
    EXPECT_EQ(o.kind, c.kind);
    // A rest of 2.0 days becomes 172,800,000 ms, and a missing one counts as 7. The outcome must
    // report this minimum for every kind, even when the battery is unknown.
    const log::TimeMs rest = static_cast<log::TimeMs>(c.restDays.value_or(7) * kDay);
    EXPECT_EQ(o.minimumRestMs, rest);
    if (c.kind == SelfDischargeOutcome::kTooSoon) {
      // The operator is told from when a reading would count: rest is added to the time of the
      // capture, so after six of seven days one more is left.
      EXPECT_EQ(o.measured.measurableFromMs, captured + rest);
    }
    if (!id.empty()) {
      EXPECT_EQ(storedResults(id).size(), before + (c.kind == SelfDischargeOutcome::kRecorded ? 1 : 0));
    }
  }
}

// The battery does have an old enough capture, taken while the log was there. With the log gone
// the controller cannot look it up, so the answer is kNoRecords and not an unknown ID.
TEST_F(WorkbenchRecordsTest, ReMeasuringNeedsARecordKeepingLog) {
  controller->newSession(testProfile());
  cell(20000, 4150);
  controller->setLog(nullptr);
  nowMs += 8 * kDay;
  controller->setMode(WorkbenchMode::kSelfDischarge);
  remeasure("B01-0001", 4140);
  EXPECT_EQ(lastReading().kind, SelfDischargeOutcome::kNoRecords);
}

// The scanned ID is still waiting when the mode changes. If it carried over, the next cell would
// become a retest of B01-0001 and there would be one row, not two.
TEST_F(WorkbenchRecordsTest, BackInSortingTheCounterGoesOnAndAScannedIdDoesNotCarryOver) {
  controller->newSession(testProfile());
  cell(20000, 4150);
  controller->setMode(WorkbenchMode::kSelfDischarge);
  controller->setTypedId("B01-0001");
  controller->setMode(WorkbenchMode::kSorting);
  EXPECT_EQ(view.currentId, QStringLiteral("B01-0002"));
  cell(21000, 4150);
  ASSERT_EQ(view.rows.size(), 2u);
  EXPECT_EQ(view.rows[1].cellId, "B01-0002");
  EXPECT_EQ(view.rows[1].retests, 0);
}

}  // namespace
}  // namespace varnodek::testing
