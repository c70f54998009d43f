// The workbench's capture flow against a real log: hands-free captures with IDs and grades,
// each committed before it is shown; typed IDs and retests; Ctrl+Z; pause; resume after the
// program went away; statistics; a log that fails mid-session.
#include "sorting/cell_id.h"
#include "workbench/profile_json.h"
#include "workbench_fixture.h"

namespace varnodek::testing {
namespace {

// Each cell() call sends one open-probe reply and then four equal readings, so every pass must
// give exactly one capture. The open() after the loop lifts the last cell off and must not add a
// row.
TEST_F(WorkbenchTest, TenCellsWithGapsGiveTenCapturesInOrderWithIdsAndGrades) {
  controller->newSession(testProfile());
  EXPECT_FALSE(controller->sessionId()) << "a session enters the log with its first capture";
  EXPECT_EQ(view.currentId, QStringLiteral("B01-0001"));
  // Every row the window is shown is already in the log.
  view.onShown = [&](const WorkbenchCell& c) {
    // The fixture calls onShown before it stores the row, so the log is queried at the very moment
    // the row is shown. ASSERT_NE leaves only the lambda; the test itself goes on.
    ASSERT_NE(c.captureId, 0);
    bool found = false;
    for (const auto& row : logged()) found |= row.id == c.captureId && row.capture.cellId == c.cellId;
    EXPECT_TRUE(found) << c.cellId << " shown before it was committed";
  };
  // Range 0 (µΩ counts) holds up to 32.767 mΩ.
  const std::uint16_t r[10] = {20000, 21000, 25000, 29000, 32000, 18000, 22000, 30000, 30001, 15000};
  for (std::uint16_t x : r) cell(x, 4150);
  open();

  ASSERT_EQ(view.rows.size(), 10u);
  // Upper limits are inclusive: 22000 µΩ is exactly 22 mΩ and still A, 30000 is B, and 30001, one
  // count more, is Reject. At 4.150 V both bins' voltage windows are met, so resistance alone
  // decides.
  const char* grades[10] = {"A", "A", "B", "B", "Reject", "A", "A", "B", "Reject", "A"};
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    const WorkbenchCell& c = view.rows[static_cast<std::size_t>(i)];
    EXPECT_EQ(c.cellId, sorting::formatCellId("B01-", i + 1));
    EXPECT_NEAR(c.resistanceMilliohm, r[i] / 1000.0, 1e-9);
    EXPECT_DOUBLE_EQ(c.voltageVolt, 4.150);
    EXPECT_EQ(c.grade, grades[i]);
    EXPECT_EQ(c.retests, 0);
    EXPECT_FALSE(c.manual);
  }
  EXPECT_EQ(view.capturedRows, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(view.currentId, QStringLiteral("B01-0011"));
  EXPECT_EQ(logged().size(), 10u);
}

// The scanned text arrives with leading blanks and a carriage return, and both must be stripped
// before it becomes the ID. It serves one capture and uses up no number: B01-0001 came first, so
// the third cell is B01-0002 and not B01-0003.
TEST_F(WorkbenchTest, TypedIdIsTheNextCaptureThenTheCounterGoesOn) {
  controller->newSession(testProfile());
  cell(20000, 4150);
  controller->setTypedId("  8801234567890\r");
  EXPECT_EQ(view.currentId, QStringLiteral("8801234567890"));
  cell(21000, 4150);
  cell(22000, 4150);
  ASSERT_EQ(view.rows.size(), 3u);
  EXPECT_EQ(view.rows[1].cellId, "8801234567890");
  EXPECT_EQ(view.rows[2].cellId, "B01-0002");
}

// Typing an ID the session already holds turns the next capture into a retest. The row changes in
// place, so the view gets "replace 0" and still has two rows, while the log grows to three.
TEST_F(WorkbenchTest, RetestReplacesOnScreenAndInStatisticsTheOldStaysInTheLog) {
  controller->newSession(testProfile());
  cell(20000, 4150);
  cell(25000, 4150);
  ASSERT_EQ(view.statistics.resistance.count, 2u);
  controller->setTypedId("B01-0001");
  cell(21000, 4160);
  ASSERT_EQ(view.rows.size(), 2u);
  EXPECT_EQ(view.events.back(), "replace 0");
  EXPECT_EQ(view.rows[0].retests, 1);
  EXPECT_NEAR(view.rows[0].resistanceMilliohm, 21.0, 1e-9);
  EXPECT_EQ(view.statistics.resistance.count, 2u);
  // (21.0 + 25.0) / 2 = 23.0; had the replaced 20.0 mΩ still counted, the mean would be 22.0.
  EXPECT_NEAR(view.statistics.resistance.mean, 23.0, 1e-9);
  // The counter did not step onto a held ID.
  EXPECT_EQ(view.currentId, QStringLiteral("B01-0003"));
  const auto rows = logged();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_TRUE(rows[0].replaced);
  // The link runs from the new row to the old one, and the old row is flagged as well; undoing the
  // retest has to clear that flag again.
  EXPECT_EQ(rows[2].replaces, rows[0].id);
}

// Undo works on the newest capture whatever kind it was: a plain one loses its row and frees its
// ID, a retest gives its row back to the reading before it.
TEST_F(WorkbenchTest, UndoTakesBackTheLastCaptureAndOffersItsIdAgain) {
  controller->newSession(testProfile());
  cell(20000, 4150);
  cell(25000, 4150);
  ASSERT_TRUE(undo());
  EXPECT_EQ(view.rows.size(), 1u);
  EXPECT_EQ(view.events.back(), "remove 1");
  EXPECT_EQ(view.currentId, QStringLiteral("B01-0002"));
  // The log row is flagged, not deleted, so logged() still returns it at index 1.
  EXPECT_TRUE(logged().at(1).removed);
  EXPECT_EQ(view.statistics.resistance.count, 1u);
  // The retake gets the same ID.
  cell(24000, 4150);
  EXPECT_EQ(view.rows.at(1).cellId, "B01-0002");

  // Undoing a retest brings the replaced reading back.
  controller->setTypedId("B01-0001");
  cell(23000, 4150);
  ASSERT_EQ(view.rows[0].retests, 1);
  ASSERT_TRUE(undo());
  EXPECT_EQ(view.rows[0].retests, 0);
  EXPECT_NEAR(view.rows[0].resistanceMilliohm, 20.0, 1e-9);
  EXPECT_FALSE(store().captures(*controller->sessionId()).value.at(0).replaced);
  // Nothing left to take back beyond the session's captures.
  while (undo()) {
  }
  // undo() turns false on any outcome but kUndone, which ends the loop; by then both remaining
  // captures have been taken back.
  EXPECT_TRUE(view.rows.empty());
}

// Resuming must not capture a cell that was already lying on the probes. Only after the probes
// have been seen open again does the next settled cell count.
TEST_F(WorkbenchTest, PausedTakesNothingAndResumingMidCellTakesThatCellNot) {
  controller->newSession(testProfile());
  controller->setPaused(true);
  cell(20000, 4150);
  EXPECT_TRUE(view.rows.empty());
  open();
  hold(21000, 4150, 4);
  controller->setPaused(false);
  // These four readings would be enough for a capture after an open probe. Here no open reply came
  // since the pause, so they must give none.
  hold(21000, 4150, 4);
  EXPECT_TRUE(view.rows.empty()) << "the cell settled while paused";
  cell(22000, 4150);
  ASSERT_EQ(view.rows.size(), 1u);
  EXPECT_NEAR(view.rows[0].resistanceMilliohm, 22.0, 1e-9);
}

// A manual capture needs no settled reading: a single reply after the open probe is enough. The
// five equal readings that follow would normally trigger the hands-free capture, but the cell has
// been taken already, so there is still one row.
TEST_F(WorkbenchTest, SpaceTakesTheReadingOnTheProbesOnce) {
  controller->newSession(testProfile());
  open();
  EXPECT_EQ(controller->captureNow(), WorkbenchController::ManualCapture::kNothingOnProbes) << "nothing on the probes";
  reply(31000, 3900);
  ASSERT_EQ(controller->captureNow(), WorkbenchController::ManualCapture::kTaken);
  hold(31000, 3900, 5);
  ASSERT_EQ(view.rows.size(), 1u);
  EXPECT_TRUE(view.rows[0].manual);
  EXPECT_TRUE(logged().at(0).capture.manual);
}

TEST_F(WorkbenchTest, UnfinishedSessionIsOfferedAndResumedWithItsCells) {
  controller->newSession(testProfile());
  cell(20000, 4150);
  cell(25000, 4150);
  controller->setTypedId("B01-0001");
  cell(21000, 4150);
  // The ID has to be copied before the reset, since it is read from the controller that is about
  // to be destroyed.
  const log::RowId id = *controller->sessionId();
  controller.reset();  // the program went away without finishing

  RecordingWorkbenchView second;
  WorkbenchController again(second);
  again.setLog(opened.log.get());
  again.offerResume();
  ASSERT_EQ(second.offered.size(), 1u);
  EXPECT_EQ(second.offered[0].id, id);
  ASSERT_TRUE(resumed(again, id));
  ASSERT_EQ(second.rows.size(), 2u);
  EXPECT_EQ(second.rows[0].cellId, "B01-0001");
  EXPECT_EQ(second.rows[0].retests, 1);
  EXPECT_NEAR(second.rows[0].resistanceMilliohm, 21.0, 1e-9);
  EXPECT_EQ(second.profileName, QStringLiteral("Test"));
  // Three captures are in the log but only two took a number from the counter, so the resumed
  // session goes on at 3.
  EXPECT_EQ(second.currentId, QStringLiteral("B01-0003"));
  EXPECT_EQ(second.statistics.resistance.count, 2u);
  // Ctrl+Z reaches across the restart.
  ASSERT_EQ(again.undoLast().kind, WorkbenchController::UndoOutcome::kUndone);
  EXPECT_EQ(second.rows[0].retests, 0);

  // Finishing marks the session in the log, so a third controller on the same log finds nothing to
  // offer.
  again.finishSession();
  RecordingWorkbenchView third;
  WorkbenchController later(third);
  later.setLog(opened.log.get());
  later.offerResume();
  EXPECT_TRUE(third.offered.empty()) << "a finished session is not offered";
}

// Twelve cells alternate between 20.0 and 20.1 mΩ, giving a mean of 20.05 and a very narrow
// spread. The thirteenth at 29 mΩ is far outside it and becomes an outlier, yet it is within B's
// limit of 30: outlier and grade are judged separately.
TEST_F(WorkbenchTest, StatisticsAndOutliersFollowEachCapture) {
  controller->newSession(testProfile());
  for (int i = 0; i < 12; ++i) cell(static_cast<std::uint16_t>(20000 + (i % 2) * 100), 4150);
  EXPECT_EQ(view.statistics.resistance.count, 12u);
  EXPECT_NEAR(view.statistics.resistance.mean, 20.05, 1e-9);
  for (const auto& c : view.rows) EXPECT_FALSE(c.outlier);
  cell(29000, 4150);
  ASSERT_EQ(view.rows.size(), 13u);
  EXPECT_TRUE(view.rows.back().outlier);
  EXPECT_EQ(view.statistics.grades.at(0).grade, "A");
  EXPECT_EQ(view.statistics.grades.at(0).count, 12u);
  EXPECT_EQ(view.statistics.grades.at(1).count, 1u);
  // The grade counts follow the order of the profile's bins, and Reject comes last, after them.
  EXPECT_EQ(view.statistics.grades.back().grade, "Reject");
}

// The log is taken away before the session starts. Capturing must not depend on it: the row still
// appears, and its captureId of 0 marks a reading that was never committed.
TEST_F(WorkbenchTest, WithoutALogCapturesGoOnAndTheOperatorIsTold) {
  controller->setLog(nullptr);
  controller->newSession(testProfile());
  EXPECT_TRUE(view.status.contains(QStringLiteral("测量记录不可用")));
  cell(20000, 4150);
  ASSERT_EQ(view.rows.size(), 1u);
  EXPECT_EQ(view.rows[0].captureId, 0);
}

}  // namespace
}  // namespace varnodek::testing

namespace varnodek::testing {
namespace {

// The controller writes a session only with its first capture, so an empty one has to be put into
// the store directly. It is the newer of the two, and an offer that looked at the latest session
// alone would miss the one with a cell.
TEST_F(WorkbenchTest, AnEmptyUnfinishedSessionNeverHidesAnEarlierOneWithCells) {
  controller->newSession(testProfile());
  cell(20000, 4150);
  const log::RowId withCells = *controller->sessionId();
  controller.reset();
  // A second program started a session and was killed before its first capture.
  ASSERT_TRUE(store().beginSortSession({"empty", profileToJson(testProfile()), nowMs}).ok());

  RecordingWorkbenchView second;
  WorkbenchController again(second);
  again.setLog(opened.log.get());
  again.offerResume();
  ASSERT_EQ(second.offered.size(), 1u);
  EXPECT_EQ(second.offered[0].id, withCells);
}

}  // namespace
}  // namespace varnodek::testing
