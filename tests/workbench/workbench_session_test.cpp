// The workbench's session rules against a real log: the last-capture panel after take-backs,
// take-backs after 结束分选 and when the log refuses, packs that no longer match their cells,
// a pack the log could not keep, sessions left by a crash, readings that stop, profile edits
// and regrades, and a stored profile that no longer parses.
#include "log/sqlite_db.h"
#include "support/workbook_readback.h"
#include "workbench/profile_json.h"
#include "workbench_fixture.h"

namespace varnodek::testing {
namespace {

using Undo = WorkbenchController::UndoOutcome;

class WorkbenchSessionTest : public WorkbenchTest {
 protected:
  // SQL run on the log file by a second connection, as another program (or a damaged
  // file) would: the workbench's own connection sees it at its next statement.
  void onTheFile(const char* sql) {
    auto db = log::sqlite::Database::open(path);
    ASSERT_TRUE(db.ok()) << db.error->message;
    const auto done = db.value.exec(sql, "test");
    ASSERT_TRUE(done.ok()) << done.error->message;
  }
  // From now on the log refuses this kind of write, with SQLite's own error.
  void refuse(const char* table, const char* what) {
    const std::string sql = std::string("CREATE TRIGGER refuse_") + table + "_" + what + " BEFORE " + what + " ON " +
                            table + " BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END;";
    onTheFile(sql.c_str());
  }
  std::string lastShown() const { return view.last ? view.last->cellId + " " + view.last->grade : "none"; }
};

// After any take-back the panel shows the capture that is now the last one, or nothing:
// never the grade just taken back.
TEST_F(WorkbenchSessionTest, PanelShowsTheCurrentLastCaptureAfterEveryTakeBack) {
  controller->newSession(testProfile());
  cell(20000, 4150);  // B01-0001 A
  EXPECT_EQ(lastShown(), "B01-0001 A");
  // Retested with another grade, then taken back: the restored grade shows.
  controller->setTypedId("B01-0001");
  cell(32000, 4150);  // Reject
  EXPECT_EQ(lastShown(), "B01-0001 Reject");
  ASSERT_TRUE(undo());
  EXPECT_EQ(view.rows.at(0).grade, "A");
  EXPECT_EQ(lastShown(), "B01-0001 A");

  controller->setTypedId("B01-0002");  // not the ID offered again after the take-back
  cell(25000, 4150);                   // B01-0002 B
  controller->setTypedId("B01-0001");
  cell(29000, 4150);  // B01-0001 retested B
  ASSERT_TRUE(undo());
  EXPECT_EQ(lastShown(), "B01-0002 B") << "the newest capture still standing";
  ASSERT_TRUE(undo());
  EXPECT_EQ(lastShown(), "B01-0001 A");
  ASSERT_TRUE(undo());
  EXPECT_EQ(lastShown(), "none");
}

TEST_F(WorkbenchSessionTest, TakeBackAfterTheSessionIsFinishedIsRefusedAndAllThreeAgree) {
  controller->newSession(testProfile());
  cell(20000, 4150);
  cell(25000, 4150);
  const log::RowId session = *controller->sessionId();
  controller->finishSession();
  EXPECT_EQ(controller->undoLast().kind, Undo::kFinished);
  EXPECT_EQ(view.rows.size(), 2u);
  EXPECT_EQ(controller->cells().size(), 2u);
  const auto captures = store().captures(session).value;
  ASSERT_EQ(captures.size(), 2u);
  EXPECT_FALSE(captures[1].removed) << "the log kept it, so the window and the export do too";
  const auto book = readBack(controller->exportWorkbook(std::filesystem::path(dir.path().toStdString())).path.string());
  EXPECT_EQ(book.cellsBySheet.at("电池").count("A3"), 1u);
}

TEST_F(WorkbenchSessionTest, TakeBackTheLogRefusesChangesNothingOnScreen) {
  controller->newSession(testProfile());
  cell(20000, 4150);
  cell(25000, 4150);
  refuse("capture", "UPDATE");
  const Undo refused = controller->undoLast();
  EXPECT_EQ(refused.kind, Undo::kLogFailed);
  EXPECT_NE(refused.error.indexOf(QStringLiteral("disk I/O error")), -1) << refused.error.toStdString();
  EXPECT_EQ(view.rows.size(), 2u);
  EXPECT_EQ(view.currentId, QStringLiteral("B01-0003"));
  onTheFile("DROP TRIGGER refuse_capture_UPDATE");
  EXPECT_TRUE(undo()) << "the same take-back once the log takes it";
  EXPECT_TRUE(logged().at(1).removed);
}

// A pack holding a cell that changed is out of date: shown so, left out of the workbook and
// refused as PackN.csv until it is built again; the log keeps the pack as it was made.
TEST_F(WorkbenchSessionTest, PackWithAChangedCellIsOutOfDateAndLeftOutOfTheExports) {
  using Change = std::function<void()>;
  const struct {
    const char* what;
    Change change;
    PackState after;
  } cases[] = {
      {"a cell of it retested",
       [this] {
         controller->setTypedId("B01-0002");
         cell(21500, 4150);
       },
       PackState::kOutOfDate},
      {"a cell of it taken back", [this] { ASSERT_TRUE(undo()); }, PackState::kOutOfDate},
      {"a cell of it retested, the retest taken back",
       [this] {
         controller->setTypedId("B01-0002");
         cell(21500, 4150);
         ASSERT_TRUE(undo());
       },
       PackState::kCurrent},
      {"another cell captured", [this] { cell(31000, 4150); }, PackState::kCurrent},
      {"regraded so that a cell of it changes grade",
       [this] {
         sorting::GradeProfile tighter = testProfile();
         tighter.bins[0].maxResistanceMilliohm = 19.0;
         ASSERT_TRUE(controller->regrade(tighter).ok);
       },
       PackState::kOutOfDate},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    controller->newSession(testProfile());
    for (std::uint16_t r : {18000, 20000, 21000, 22000}) cell(r, 4150);  // all A
    const auto built = controller->buildPack({"A"}, {2, 2});
    ASSERT_TRUE(built.result.ok());
    ASSERT_EQ(view.pack, PackState::kCurrent);
    c.change();
    EXPECT_EQ(controller->packState(), c.after);
    EXPECT_EQ(view.pack, c.after) << "the window is told";
    const std::filesystem::path folder = std::filesystem::path(dir.path().toStdString()) / c.what;
    const Readback book = readBack(controller->exportWorkbook(folder).path.string());
    ASSERT_EQ(book.status, 0) << book.raw;
    const bool current = c.after == PackState::kCurrent;
    EXPECT_EQ(book.sheets.size(), current ? 3u : 2u);
    EXPECT_EQ(controller->exportPackCsv(folder).ok, current);
    // Kept in the log as made.
    const auto packs = store().packs(*controller->sessionId()).value;
    ASSERT_EQ(packs.size(), 1u);
    EXPECT_EQ(packs[0].pack.cells.size(), 4u);
  }
}

TEST_F(WorkbenchSessionTest, PackOutOfDateBeforeTheProgramEndedIsOutOfDateAfterTheResume) {
  controller->newSession(testProfile());
  for (std::uint16_t r : {18000, 20000, 21000, 22000}) cell(r, 4150);
  ASSERT_TRUE(controller->buildPack({"A"}, {2, 2}).result.ok());
  controller->setTypedId("B01-0003");
  cell(21200, 4150);
  const log::RowId id = *controller->sessionId();
  RecordingWorkbenchView again;
  const auto next = restart(again);
  ASSERT_TRUE(resumed(*next, id));
  EXPECT_EQ(next->packState(), PackState::kOutOfDate);
  EXPECT_EQ(again.pack, PackState::kOutOfDate);
}

TEST_F(WorkbenchSessionTest, PackTheLogCouldNotKeepIsSaidSo) {
  controller->newSession(testProfile());
  for (std::uint16_t r : {18000, 20000, 21000, 22000}) cell(r, 4150);
  refuse("pack", "INSERT");
  const auto built = controller->buildPack({"A"}, {2, 2});
  ASSERT_TRUE(built.result.ok());
  EXPECT_EQ(built.saved, WorkbenchController::PackOutcome::Saved::kFailed);
  EXPECT_NE(built.saveError.indexOf(QStringLiteral("disk I/O error")), -1) << built.saveError.toStdString();
  EXPECT_TRUE(store().packs(*controller->sessionId()).value.empty());
  onTheFile("DROP TRIGGER refuse_pack_INSERT");
  EXPECT_EQ(controller->buildPack({"A"}, {2, 2}).saved, WorkbenchController::PackOutcome::Saved::kSaved);
  controller->setLog(nullptr);
  controller->newSession(testProfile());
  for (std::uint16_t r : {18000, 20000, 21000, 22000}) cell(r, 4150);
  EXPECT_EQ(controller->buildPack({"A"}, {2, 2}).saved, WorkbenchController::PackOutcome::Saved::kNotLogged);
}

// Two programs killed, one after 40 cells, a later one after 4: both are offered, newest
// first, and the 40 come back whole. Opening, choosing a profile and resuming write no row.
TEST_F(WorkbenchSessionTest, EveryCrashedSessionWithCellsIsOfferedAndNothingEmptyIsWritten) {
  controller->newSession(testProfile());
  for (int i = 0; i < 40; ++i) cell(static_cast<std::uint16_t>(18000 + 100 * i), 4150);
  const log::RowId crashed = *controller->sessionId();
  // The program is killed; a later one measures four cells and is killed too.
  controller = std::make_unique<WorkbenchController>(view);
  controller->setClock([this] { return nowMs; });
  controller->setLog(opened.log.get());
  controller->newSession(testProfile());
  EXPECT_EQ(controller->chooseProfile(sorting::exampleProfiles()[1]), WorkbenchController::ProfileChoice::kApplied);
  EXPECT_EQ(controller->chooseProfile(testProfile()), WorkbenchController::ProfileChoice::kApplied);
  for (int i = 0; i < 4; ++i) cell(static_cast<std::uint16_t>(20000 + i), 4150);
  const log::RowId after = *controller->sessionId();
  controller.reset();
  EXPECT_EQ(store().sortSessions({}).value.size(), 2u) << "no row for the sessions nobody measured in";

  RecordingWorkbenchView third;
  WorkbenchController again(third);
  again.setLog(opened.log.get());
  again.newSession(testProfile());
  again.offerResume();
  ASSERT_EQ(third.offered.size(), 2u);
  EXPECT_EQ(third.offered[0].id, after);
  EXPECT_EQ(third.offered[0].captureCount, 4);
  EXPECT_EQ(third.offered[1].id, crashed);
  EXPECT_EQ(third.offered[1].captureCount, 40);
  ASSERT_TRUE(resumed(again, crashed));
  EXPECT_EQ(third.rows.size(), 40u);
  EXPECT_EQ(store().sortSessions({}).value.size(), 2u) << "resuming from an empty session writes nothing";
  ASSERT_EQ(third.offered.size(), 1u) << "the other one is still offered";
  EXPECT_EQ(third.offered[0].id, after);
}

// Taken-back captures stay taken back across a restart: not shown, not counted, and the next
// Ctrl+Z takes back the capture before them.
TEST_F(WorkbenchSessionTest, ResumeLeavesOutTakenBackCaptures) {
  controller->newSession(testProfile());
  cell(20000, 4150);  // 0001
  cell(25000, 4150);  // 0002
  controller->setTypedId("B01-0001");
  cell(21000, 4150);  // 0001 retest
  cell(29000, 4150);  // 0003
  ASSERT_TRUE(undo());  // 0003 back
  ASSERT_TRUE(undo());  // the retest back
  const log::RowId id = *controller->sessionId();
  RecordingWorkbenchView again;
  const auto later = restart(again);
  ASSERT_TRUE(resumed(*later, id));
  ASSERT_EQ(again.rows.size(), 2u);
  EXPECT_EQ(again.rows[0].cellId, "B01-0001");
  EXPECT_NEAR(again.rows[0].resistanceMilliohm, 20.0, 1e-9) << "the reading before the retest taken back";
  EXPECT_EQ(again.rows[0].retests, 0);
  EXPECT_EQ(again.rows[1].cellId, "B01-0002");
  EXPECT_EQ(again.statistics.resistance.count, 2u);
  EXPECT_EQ(again.currentId, QStringLiteral("B01-0003"));
  EXPECT_EQ(again.last->cellId, "B01-0002");
  ASSERT_EQ(later->undoLast().kind, Undo::kUndone);
  EXPECT_EQ(again.rows.size(), 1u) << "the next take-back is B01-0002";
}

// History mode in the main window, or readings that stop: said plainly, nothing captured
// meanwhile, and nothing captured afterwards from readings older than the poll.
TEST_F(WorkbenchSessionTest, NoReadingsAreSaidAndNothingStaleIsCaptured) {
  controller->newSession(testProfile());
  open();
  hold(20000, 4150, 2);  // two settled readings, one short of a capture
  controller->setLiveMode(false);
  EXPECT_EQ(controller->feed(), Feed::kNotLive);
  ASSERT_FALSE(view.feeds.empty());
  EXPECT_EQ(view.feeds.back(), Feed::kNotLive);
  reply(20000, 4150);  // a late reply after the switch
  EXPECT_TRUE(view.rows.empty()) << "captured while not in live mode";
  EXPECT_EQ(controller->captureNow(), WorkbenchController::ManualCapture::kNoFreshReading);

  nowMs += 10000;
  controller->setLiveMode(true);
  EXPECT_EQ(controller->feed(), Feed::kNoReading) << "no reading since ten seconds";
  reply(20000, 4150);
  EXPECT_EQ(controller->feed(), Feed::kReadings);
  EXPECT_TRUE(view.rows.empty()) << "captured from readings ten seconds old";
  hold(20000, 4150, 2);
  ASSERT_EQ(view.rows.size(), 1u) << "three fresh readings";

  // Readings stop without a mode change: the watch says so.
  nowMs += 4000;
  controller->readingWatchTimer();
  EXPECT_EQ(controller->feed(), Feed::kNoReading);
  EXPECT_EQ(view.feeds.back(), Feed::kNoReading);
  EXPECT_EQ(controller->captureNow(), WorkbenchController::ManualCapture::kNoFreshReading);
  EXPECT_EQ(view.rows.size(), 1u);
  open();
  EXPECT_EQ(controller->feed(), Feed::kReadings);
}

TEST_F(WorkbenchSessionTest, TheCaptureKeyTakesNoReadingOlderThanThePoll) {
  controller->newSession(testProfile());
  controller->setPollInterval(500);
  reply(20000, 4150);
  nowMs += 1000;  // 2 s since the reading: four polls without a reply
  EXPECT_EQ(controller->captureNow(), WorkbenchController::ManualCapture::kNoFreshReading);
  EXPECT_TRUE(view.rows.empty());
}

// An edited profile does not regrade the session behind the operator's back; asked to, the
// log changes the session's profile and its grades in one transaction, keeping the old.
TEST_F(WorkbenchSessionTest, EditedProfileIsOfferedForARegradeKeptInTheLogWithTheOldGrades) {
  controller->newSession(testProfile());
  cell(20000, 4150);  // A
  cell(25000, 4150);  // B
  controller->setTypedId("B01-0001");
  cell(21000, 4150);  // retest A; the old reading stays in the log
  sorting::GradeProfile edited = testProfile();
  edited.bins[0].maxResistanceMilliohm = 20.5;  // 21 is B now, 20 stays A

  const auto edit = controller->profilesEdited({edited});
  ASSERT_EQ(edit.kind, WorkbenchController::ProfileEdit::kRegradeOffered);
  EXPECT_EQ(view.rows.at(0).grade, "A") << "nothing changes until the operator says so";
  EXPECT_EQ(controller->profilesEdited({testProfile()}).kind, WorkbenchController::ProfileEdit::kNotThisSession);
  sorting::GradeProfile renamed = edited;
  renamed.name = "Other";
  EXPECT_EQ(controller->profilesEdited({renamed}).kind, WorkbenchController::ProfileEdit::kProfileGone);

  const auto done = controller->regrade(edit.edited);
  ASSERT_TRUE(done.ok) << done.error.toStdString();
  EXPECT_EQ(done.changed, 1);
  EXPECT_EQ(view.rows.at(0).grade, "B");
  EXPECT_EQ(view.statistics.grades.at(1).count, 2u);
  const auto session = store().sortSessions({}).value.at(0);
  EXPECT_EQ(*profileFromJson(session.profileJson), edited);
  const auto captures = logged();
  EXPECT_EQ(captures.at(0).capture.grade, "A") << "20 mΩ, the replaced reading: still A";
  EXPECT_EQ(captures.at(2).capture.grade, "B");
  const auto regrades = store().regrades(*controller->sessionId()).value;
  ASSERT_EQ(regrades.size(), 1u);
  EXPECT_EQ(*profileFromJson(regrades[0].oldProfileJson), testProfile());
  ASSERT_EQ(regrades[0].changes.size(), 1u);
  EXPECT_EQ(regrades[0].changes[0].oldGrade, "A");
  // Ctrl+Z brings the replaced 20 mΩ reading back graded the new way (A).
  ASSERT_TRUE(undo());
  EXPECT_EQ(view.rows.at(0).grade, "A");

  // A session without a cell just takes the edit.
  controller->newSession(testProfile());
  EXPECT_EQ(controller->profilesEdited({edited}).kind, WorkbenchController::ProfileEdit::kApplied);
  EXPECT_EQ(controller->profile(), edited);
}

TEST_F(WorkbenchSessionTest, RegradeTheLogRefusesLeavesEveryGradeAsItWas) {
  controller->newSession(testProfile());
  cell(21000, 4150);
  refuse("regrade", "INSERT");
  sorting::GradeProfile edited = testProfile();
  edited.bins[0].maxResistanceMilliohm = 20.5;
  const auto done = controller->regrade(edited);
  EXPECT_FALSE(done.ok);
  EXPECT_EQ(view.rows.at(0).grade, "A");
  EXPECT_EQ(controller->profile(), testProfile());
  EXPECT_EQ(logged().at(0).capture.grade, "A");
}

TEST_F(WorkbenchSessionTest, StoredProfileThatNoLongerParsesIsSaidAsSuchNotAsALogFailure) {
  controller->newSession(testProfile());
  cell(21000, 4150);
  const log::RowId id = *controller->sessionId();
  RecordingWorkbenchView again;
  const auto later = restart(again);
  onTheFile("UPDATE sort_session SET profile_json = '{\"name\": \"Test\", \"bins\": [' ");
  const auto outcome = later->resume(id);
  EXPECT_EQ(outcome.kind, WorkbenchController::ResumeOutcome::kProfileUnreadable);
  EXPECT_TRUE(outcome.detail.contains(QStringLiteral("不是有效的JSON"))) << outcome.detail.toStdString();
  EXPECT_FALSE(later->hasSession());
  EXPECT_EQ(store().captures(id).value.size(), 1u) << "its cells stay in the log";
}

TEST_F(WorkbenchSessionTest, CounterOfTheNextAutomaticIdIsToldWithIt) {
  controller->newSession(testProfile());
  cell(20000, 4150);
  EXPECT_EQ(view.counter, 2);
  controller->setTypedId("LOT 42 A");
  EXPECT_EQ(view.currentId, QStringLiteral("LOT 42 A")) << "spaces inside a code stay";
  EXPECT_EQ(view.counter, 2) << "a typed ID is not the counter";
  controller->setIdCounter("X-", 7, 3);
  EXPECT_EQ(view.currentId, QStringLiteral("X-007"));
  EXPECT_EQ(view.counter, 7);
}

}  // namespace
}  // namespace varnodek::testing
