// The 电池分选 window on the main window's fake port and a real log: opening it from the
// 工具 menu, the ID field and its keys (a scanner's code, F2, Ctrl+Z), retests, the
// sorted table and its colours, the statistics panel, resuming, the poll interval, the
// profile dialog and a broken profiles.json.
#include "ui/workbench_window.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <fstream>
#include <functional>
#include <map>

#include "log/sqlite_db.h"
#include "log/sqlite_log.h"
#include "support/pdf_tools.h"
#include "support/workbook_readback.h"
#include "ui/label_print_dialog.h"
#include "ui/log_window.h"
#include "ui/pack_dialog.h"
#include "ui/profile_dialog.h"
#include "ui/workbench_cells_model.h"
#include "window_fixture.h"
#include "workbench/profile_store.h"

namespace varnodek::testing {
namespace {

using Column = WorkbenchCellsModel::Column;

// Bins whose order is not the alphabet's, so a sort by grade shows the profile's order.
sorting::GradeProfile metalsProfile() {
  // The fields run name, colour, maximum resistance in mΩ, optional minimum resistance, then the
  // lowest and highest voltage. A reading can fit several bins and the tests expect the first one
  // in the list: 20 mΩ at 4.200 V fits all three and is Gold, 28 mΩ is past Gold's 22 and is
  // Silver, and 60 mΩ is past Bronze's 45 and becomes Reject. Changing a limit here shifts the
  // expected grades in the tests that use this profile.
  return {"Metals",
          {
              {"Gold", "#FFD700", 22, std::nullopt, 4.10, 4.25},
              {"Silver", "#C0C0C0", 30, std::nullopt, 4.00, 4.25},
              {"Bronze", "#8C4A1C", 45, 10.0, 3.60, 4.25},
          }};
}

// Reads in binary mode so that a before-and-after comparison is byte for byte, with no newline
// translation. A file that can't be opened gives an empty string rather than an error, so a
// comparison against known content fails by itself.
std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Drives the workbench the way an operator would. A test normally calls linkUp(), then open(),
// then cell() once per battery, and reads the result back through text(), shown() or label(). A
// profiles file the test depends on has to be written before open(), since the window reads it
// while opening.
class WorkbenchWindowTest : public WindowTest {
 protected:
  // 工具 > 电池分选, as the operator opens it.
  WorkbenchWindow* open() {
    // Triggering the menu's action goes through the same connection as a click on the item. The
    // window is then fetched from the main window, so a second call while it is open hands back
    // the same pointer.
    window->findChild<QAction*>(QStringLiteral("WorkbenchItem"))->trigger();
    WorkbenchWindow* w = window->workbench();
    EXPECT_NE(w, nullptr);
    return w;
  }

  // Closed with the frame's button; its deferred deletion done.
  void close(WorkbenchWindow* w) {
    w->close();
    // Deferred deletions are not run by ordinary event processing at this loop level, so they are
    // asked for by type; the null receiver means those of every object. After this the pointer the
    // caller passed in is dangling and has to be replaced by a new open().
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(window->workbench(), nullptr);
  }

  void useProfiles(const std::vector<sorting::GradeProfile>& profiles) {
    // saveProfiles() reports success as an empty string and a failure as its message, so a failed
    // write shows its reason in the assertion output. The file must be in place before the window
    // is opened.
    ASSERT_EQ(saveProfiles(profilesPath(), profiles), QString());
  }

  // A cell put on the probes and held for four readings: captured once.
  void cell(int microOhm, int millivolt, std::uint8_t verdict = 1) {
    // Taking the probes off first is what makes the next readings a new cell. Without it, a second
    // cell could pass for the first one still being held, which the workbench does not capture
    // again.
    probesOff();
    // The units are the instrument's whole numbers: 27500 µΩ is shown as 27.500 mΩ and 4170 mV as
    // 4.170 V. The readings are identical, so the value settles.
    for (int i = 0; i < 4; ++i) reading(microOhm, millivolt, verdict);
  }

  // Reads the source model, whose rows stay in capture order however the table is sorted. Use
  // shown() when the order on the screen is what matters.
  static QString text(WorkbenchWindow* w, int row, Column column) {
    return w->model().data(w->model().index(row, column)).toString();
  }
  // One column as the table shows it, sorted or not.
  static QStringList shown(WorkbenchWindow* w, Column column) {
    QStringList out;
    // Goes through the sort proxy rather than the model, so row 0 here is the top row of the table
    // and not the first capture.
    const QSortFilterProxyModel& p = w->sorted();
    for (int r = 0; r < p.rowCount(); ++r) out << p.data(p.index(r, column)).toString();
    return out;
  }
  template <typename T>
  static T* part(WorkbenchWindow* w, const char* name) {
    // Finds a widget by its object name, so renaming one in the window breaks the tests that use
    // it. A function that returns a value can't use the ASSERT macros, so the missing name is
    // recorded with EXPECT.
    T* c = w->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
  }
  static QString label(WorkbenchWindow* w, const char* name) { return part<QLabel>(w, name)->text(); }
};

TEST_F(WorkbenchWindowTest, MenuItemComesAfterTheLogItemsAndOpensOneWindowInLiveMode) {
  // The menu is found by position: the second on the menu bar. The size check after it keeps the
  // three index reads below within the list.
  const QList<QAction*> tools = window->menuBar()->actions().at(1)->menu()->actions();
  ASSERT_GE(tools.size(), 3);
  EXPECT_EQ(tools[0]->text(), QStringLiteral("测量记录"));
  EXPECT_EQ(tools[1]->text(), QStringLiteral("记录实时数据"));
  EXPECT_EQ(tools[2]->text(), QStringLiteral("电池分选"));

  linkUp();
  // History mode first: opening the workbench is the 实时测量 command.
  window->Button5Click();
  // Confirms that the poll really stopped; otherwise the later checks for live mode would pass
  // even if opening the workbench did nothing.
  ASSERT_FALSE(window->controller().comunication().isActive());
  WorkbenchWindow* w = open();
  EXPECT_EQ(w->windowTitle(), QStringLiteral("电池分选"));
  EXPECT_TRUE(window->controller().state().RealTimeMode);
  EXPECT_TRUE(window->controller().comunication().isActive());
  EXPECT_FALSE(child<QPushButton>("BitBtn1")->isEnabled());
  EXPECT_TRUE(child<QWidget>("GroupBox1")->isVisible()) << "the live panel is shown";
  EXPECT_EQ(open(), w) << "one window, raised when open";
}

TEST_F(WorkbenchWindowTest, OpenedBeforeTheLinkItDoesNotPollDuringTheScanThenCapturesOnceLinked) {
  WorkbenchWindow* w = open();
  // Polling and the port scan share one line, so the poll has to stay off until the link is up.
  // linkUp() then has to start it with no further action from the operator, because the workbench
  // is already waiting.
  EXPECT_FALSE(window->controller().comunication().isActive()) << "a poll would take the scan's reply";
  linkUp();
  EXPECT_TRUE(window->controller().comunication().isActive());
  cell(20000, 4200);
  EXPECT_EQ(w->model().rowCount(), 1);
}

TEST_F(WorkbenchWindowTest, IdFieldHasTheFocusWhenTheWindowIsActiveAndAfterEachCommand) {
  WorkbenchWindow* w = open();
  // Qt reports a focus widget only for the active window, and activation comes from the window
  // system some time later. Checking the focus without this wait would make the test depend on
  // timing.
  ASSERT_TRUE(QTest::qWaitForWindowActive(w));
  EXPECT_EQ(QApplication::focusWidget(), w->idField());
  // A click on a button leaves the focus where the scanner types.
  QTest::mouseClick(part<QPushButton>(w, "PauseCapture"), Qt::LeftButton);
  EXPECT_EQ(QApplication::focusWidget(), w->idField());
  // The prefix takes the focus while it is edited, and gives it back.
  QLineEdit* prefix = part<QLineEdit>(w, "IdPrefix");
  prefix->setFocus();
  // Return ends the edit of the prefix, and that is the moment the focus has to move back. If it
  // stayed, the scanner's next code would be typed into the prefix.
  QTest::keyClick(prefix, Qt::Key_Return);
  EXPECT_EQ(QApplication::focusWidget(), w->idField());
  // Away to the main window and back.
  window->activateWindow();
  // The main window must really become active before the switch back, or returning to the
  // workbench would not exercise the focus being set again on activation.
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  w->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w));
  EXPECT_EQ(QApplication::focusWidget(), w->idField());
}

TEST_F(WorkbenchWindowTest, ScannedCodeIsTheNextCapturesIdAndTheCounterGoesOn) {
  linkUp();
  WorkbenchWindow* w = open();
  QLineEdit* field = w->idField();
  // The proposed ID is the prefix "B01-" followed by the counter padded to four digits, so a
  // counter of 1 gives B01-0001.
  EXPECT_EQ(field->text(), QStringLiteral("B01-0001"));
  QTest::keyClicks(field, QStringLiteral("CELL-77"));
  EXPECT_EQ(field->text(), QStringLiteral("CELL-77")) << "the code replaces the ID shown";
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_EQ(field->text(), QStringLiteral("CELL-77"));
  cell(20000, 4200);
  EXPECT_EQ(text(w, 0, Column::kId), QStringLiteral("CELL-77"));
  EXPECT_EQ(field->text(), QStringLiteral("B01-0001")) << "a scanned ID does not use up a number";
  cell(21000, 4200);
  EXPECT_EQ(text(w, 1, Column::kId), QStringLiteral("B01-0001"));
  // Two cells were captured but one of them used a scanned code, so the counter has moved a single
  // step, from 1 to 2.
  EXPECT_EQ(part<QSpinBox>(w, "IdCounter")->value(), 2);
}

// A scanned code the ID rule refuses: the field flashes red and shows the ID the next
// capture takes, the status says why, and the next scan starts afresh.
TEST_F(WorkbenchWindowTest, RefusedCodeIsSaidAndTheNextCaptureTakesTheIdShown) {
  linkUp();
  WorkbenchWindow* w = open();
  QLineEdit* field = w->idField();
  const QColor normal = field->palette().color(QPalette::Base);
  QTest::keyClicks(field, QStringLiteral("B01-"));
  // U+202E makes the text after it display from right to left, so "B01-", this character and
  // "1000" would look like B01-0001 on screen while being a different ID. It is inserted directly
  // because keyClicks() sends Latin-1 characters and can't type it.
  field->insert(QString(QChar(0x202E)));
  QTest::keyClicks(field, QStringLiteral("1000"));
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_EQ(w->statusText(), QStringLiteral("编号未采用：含有改变文字方向的字符 U+202E"));
  // The field falls back to the proposed ID instead of keeping the refused text, so what the
  // operator sees is what the next capture will be called.
  EXPECT_EQ(field->text(), QStringLiteral("B01-0001"));
  EXPECT_NE(field->palette().color(QPalette::Base), normal) << "flashed";
  // The timer's handler is called directly instead of waiting for the flash to run out, which
  // keeps the test fast and independent of the clock.
  w->flashTimer();
  EXPECT_EQ(field->palette().color(QPalette::Base), normal);
  QTest::keyClicks(field, QStringLiteral("CELL-8"));
  EXPECT_EQ(field->text(), QStringLiteral("CELL-8")) << "not appended to the refused code";
  QTest::keyClick(field, Qt::Key_Return);
  cell(20000, 4200);
  EXPECT_EQ(text(w, 0, Column::kId), QStringLiteral("CELL-8"));

  // The prefix too: the one in use stays, in the field and in the settings.
  auto* prefix = part<QLineEdit>(w, "IdPrefix");
  // U+200B is a zero-width space: the prefix would look like plain "LOT", yet IDs built with it
  // would not match ones typed by hand.
  prefix->setText(QStringLiteral("LOT") + QChar(0x200B));
  // setText() does not raise editingFinished(), so the signal is emitted by hand to stand for the
  // operator leaving the field.
  emit prefix->editingFinished();
  EXPECT_EQ(w->statusText(), QStringLiteral("前缀未采用：含有看不见的字符 U+200B"));
  EXPECT_EQ(prefix->text(), QStringLiteral("B01-"));
  EXPECT_EQ(field->text(), QStringLiteral("B01-0001"));
}

TEST_F(WorkbenchWindowTest, HalfTypedCodeSurvivesACaptureAndEscapeGivesTheIdBack) {
  linkUp();
  WorkbenchWindow* w = open();
  QLineEdit* field = w->idField();
  QTest::keyClicks(field, QStringLiteral("LOT"));
  cell(20000, 4200);
  // Text that has not been ended with Enter is not yet an ID, so the capture takes the proposed
  // number and the counter moves on beneath the typing. That is why Escape then gives back
  // B01-0002 and not B01-0001.
  EXPECT_EQ(text(w, 0, Column::kId), QStringLiteral("B01-0001"));
  EXPECT_EQ(field->text(), QStringLiteral("LOT")) << "the capture does not wipe the typing";
  QTest::keyClick(field, Qt::Key_Escape);
  EXPECT_EQ(field->text(), QStringLiteral("B01-0002"));
  // Enter on the ID shown changes nothing.
  QTest::keyClick(field, Qt::Key_Return);
  cell(20000, 4200);
  EXPECT_EQ(text(w, 1, Column::kId), QStringLiteral("B01-0002"));
}

TEST_F(WorkbenchWindowTest, CaptureKeyCapturesByHandAndCtrlZTakesBack) {
  linkUp();
  WorkbenchWindow* w = open();
  QLineEdit* field = w->idField();
  // With the probes off there is no value to take, so the key must add no row and say why, instead
  // of storing an empty cell.
  probesOff();
  QTest::keyClick(field, kCaptureKey);
  EXPECT_EQ(w->model().rowCount(), 0);
  EXPECT_TRUE(w->statusText().contains(QStringLiteral("没有可采集的读数"))) << w->statusText().toStdString();

  // One reading, not yet stable: the capture key takes it.
  reading(27500, 4170);
  QTest::keyClick(field, kCaptureKey);
  ASSERT_EQ(w->model().rowCount(), 1);
  EXPECT_EQ(text(w, 0, Column::kResistance), QStringLiteral("27.500"));
  EXPECT_TRUE(w->model().cells()[0].manual);
  // The key press goes to the ID field, so it must be consumed before the field treats it as
  // input; the field shows the next proposed ID and nothing else.
  EXPECT_EQ(field->text(), QStringLiteral("B01-0002")) << "the key typed nothing";
  // The same cell held on: not taken a second time.
  for (int i = 0; i < 4; ++i) reading(27500, 4170);
  EXPECT_EQ(w->model().rowCount(), 1);

  QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(w->model().rowCount(), 0);
  EXPECT_EQ(field->text(), QStringLiteral("B01-0001")) << "the ID taken back is measured again";
  EXPECT_TRUE(w->statusText().contains(QStringLiteral("已撤销 B01-0001"))) << w->statusText().toStdString();
  EXPECT_EQ(label(w, "StatCount"), QStringLiteral("0"));
  // The second undo finds an empty session. It has to report that there is nothing to take back
  // and leave the count at zero.
  QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_TRUE(w->statusText().contains(QStringLiteral("没有可撤销的采集")));

  // Kept in the log as removed.
  const auto opened = log::openSqliteLog(logPath().string(), 0);
  // The log is opened a second time, independently of the window, to see what was really stored.
  // Undo marks the capture as removed and keeps its row, so a reader of the log has to check the
  // flag before counting a cell.
  const auto captures = opened.log->captures(*w->controller().sessionId()).value;
  ASSERT_EQ(captures.size(), 1u);
  EXPECT_TRUE(captures[0].removed);
}

TEST_F(WorkbenchWindowTest, PausedNothingIsTakenByItselfButTheCaptureKeyStillCaptures) {
  linkUp();
  WorkbenchWindow* w = open();
  QTest::mouseClick(part<QPushButton>(w, "PauseCapture"), Qt::LeftButton);
  EXPECT_TRUE(w->controller().paused());
  // Pausing stops automatic capture but not the readings: they still arrive and the last one stays
  // available, which is why the capture key works directly afterwards without new readings.
  cell(20000, 4200);
  EXPECT_EQ(w->model().rowCount(), 0);
  QTest::keyClick(w->idField(), kCaptureKey);
  EXPECT_EQ(w->model().rowCount(), 1);
  QTest::mouseClick(part<QPushButton>(w, "PauseCapture"), Qt::LeftButton);
  EXPECT_FALSE(w->controller().paused());
  // This cell is put on after resuming, so the total of two shows that automatic capture is back
  // and that the first cell was not taken twice.
  cell(21000, 4200);
  EXPECT_EQ(w->model().rowCount(), 2);
}

TEST_F(WorkbenchWindowTest, RetestReplacesTheRowAndShowsTheRetestCount) {
  linkUp();
  WorkbenchWindow* w = open();
  cell(25000, 4180);
  cell(30000, 4180);
  QTest::keyClicks(w->idField(), QStringLiteral("B01-0001"));
  // Key_Enter is the keypad key and differs from Key_Return, which other tests send. Scanners and
  // operators may produce either, so both have to accept the code.
  QTest::keyClick(w->idField(), Qt::Key_Enter);
  cell(22000, 4180);
  ASSERT_EQ(w->model().rowCount(), 2);
  EXPECT_EQ(text(w, 0, Column::kId), QStringLiteral("B01-0001"));
  EXPECT_EQ(text(w, 0, Column::kResistance), QStringLiteral("22.000"));
  EXPECT_EQ(text(w, 0, Column::kRetests), QStringLiteral("1"));
  EXPECT_EQ(text(w, 1, Column::kRetests), QString()) << "never retested: blank";
  EXPECT_EQ(label(w, "StatCount"), QStringLiteral("2"));
  // The mean is (22 + 30) / 2 = 26.000. Had the replaced 25 mΩ still counted, it would be (25 + 30
  // + 22) / 3 = 25.667.
  EXPECT_EQ(label(w, "StatMeanR"), QStringLiteral("26.000")) << "the old reading left the statistics";
  // The retest used an ID that already existed, so it took no number: two numbered cells lead to
  // B01-0003.
  EXPECT_EQ(w->idField()->text(), QStringLiteral("B01-0003"));
  EXPECT_EQ(w->model().flashedRow(), 0) << "the replaced row is the one flashed";
}

// A barcode may hold spaces (Code 39, Code 128, QR): a scan of "LOT 42 A" is one ID, and no
// key of it captures, even with a cell on the probes.
TEST_F(WorkbenchWindowTest, ScannedCodeWithSpacesIsOneIdAndCapturesNothing) {
  linkUp();
  WorkbenchWindow* w = open();
  QLineEdit* field = w->idField();
  probesOff();
  reading(27500, 4170);  // a cell on the probes, not yet settled
  QTest::keyClicks(field, QStringLiteral("LOT 42 A"));
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_EQ(w->model().rowCount(), 0) << "the spaces of the code captured";
  EXPECT_EQ(field->text(), QStringLiteral("LOT 42 A"));
  // Accepted, visibly: the field flashes and the status names the next cell's ID.
  EXPECT_TRUE(w->idFlashing());
  EXPECT_EQ(w->statusText(), QStringLiteral("下一节电池的编号: LOT 42 A"));
  w->flashTimer();
  EXPECT_FALSE(w->idFlashing());
  // Three more readings after the earlier one settle the value. The accepted code has waited since
  // Return and goes to this capture, even though the cell was already on the probes when it was
  // scanned.
  for (int i = 0; i < 3; ++i) reading(27500, 4170);
  ASSERT_EQ(w->model().rowCount(), 1);
  EXPECT_EQ(text(w, 0, Column::kId), QStringLiteral("LOT 42 A"));
  // A space typed onto the ID shown starts typing; it does not capture either.
  probesOff();
  reading(30000, 4170);
  QTest::keyClick(field, Qt::Key_Space);
  EXPECT_EQ(w->model().rowCount(), 1);
  // Escape drops the typed space and brings the proposal back. It is still B01-0001 because the
  // one cell captured so far used a scanned ID.
  QTest::keyClick(field, Qt::Key_Escape);
  EXPECT_EQ(field->text(), QStringLiteral("B01-0001"));
}

// 历史数据 in the main window stops the readings: the workbench says so at once, greys its
// live reading and captures nothing; 实时测量 (from the banner too) brings it back.
TEST_F(WorkbenchWindowTest, HistoryModeShowsTheBannerAndCaptureHoldsUntilReadingsReturn) {
  linkUp();
  WorkbenchWindow* w = open();
  cell(20000, 4200);
  ASSERT_EQ(w->model().rowCount(), 1);
  EXPECT_TRUE(w->feedText().isEmpty());
  // Button5Click() puts the main window in history mode. The workbench must react to the change
  // itself, since no further reading will arrive to prompt it.
  window->Button5Click();
  EXPECT_TRUE(w->feedText().contains(QStringLiteral("历史数据"))) << w->feedText().toStdString();
  EXPECT_TRUE(w->liveGreyed());
  EXPECT_EQ(part<QLabel>(w, "LiveReading")->palette().color(QPalette::WindowText), QColor(0x9E, 0x9E, 0x9E));
  // The last reading is still on display but stale. Capturing from it could record the previous
  // battery's values for whatever is on the probes now, so the key is refused and the status says
  // why.
  QTest::keyClick(w->idField(), kCaptureKey);
  EXPECT_EQ(w->model().rowCount(), 1) << "nothing is taken from the old reading";
  EXPECT_TRUE(w->statusText().contains(QStringLiteral("没有新的读数"))) << w->statusText().toStdString();
  auto* live = part<QPushButton>(w, "FeedLiveButton");
  ASSERT_FALSE(live->isHidden());
  // The banner's button goes through the main window, so its live mode flag changes as well. The
  // banner itself goes once readings arrive again, which is why it is checked after the next cell.
  QTest::mouseClick(live, Qt::LeftButton);
  EXPECT_TRUE(window->controller().state().RealTimeMode);
  cell(21000, 4200);
  EXPECT_TRUE(w->feedText().isEmpty());
  EXPECT_FALSE(w->liveGreyed());
  EXPECT_EQ(w->model().rowCount(), 2);
  // Readings that stop in live mode: the watch's tick says so.
  w->controller().readingWatchTimer();
  EXPECT_TRUE(w->feedText().contains(QStringLiteral("未收到读数"))) << w->feedText().toStdString();
  EXPECT_TRUE(part<QPushButton>(w, "FeedLiveButton")->isHidden());
}

TEST_F(WorkbenchWindowTest, TakeBackAfterTheSessionIsFinishedIsRefusedAndSaidSo) {
  linkUp();
  WorkbenchWindow* w = open();
  cell(20000, 4200);
  // Finishing closes the session to further changes, undo included. The row must stay in the
  // table, because removing it there would leave the window and the log in disagreement.
  QTest::mouseClick(part<QPushButton>(w, "FinishSession"), Qt::LeftButton);
  QTest::keyClick(w->idField(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(w->model().rowCount(), 1);
  EXPECT_TRUE(w->statusText().contains(QStringLiteral("已结束，不能再撤销"))) << w->statusText().toStdString();
}

// Every unfinished session with cells is offered, newest first; 继续 takes up the one chosen.
TEST_F(WorkbenchWindowTest, SeveralUnfinishedSessionsAreOfferedAndTheChosenOneResumed) {
  linkUp();
  WorkbenchWindow* w = open();
  const QString first = w->controller().sessionName();
  // The two sessions get different sizes, three cells and one, so the chooser's entries can be
  // told apart by their counts alone.
  for (int i = 0; i < 3; ++i) cell(20000 + 1000 * i, 4200);
  close(w);
  w = open();
  // Declining starts afresh without finishing the older session, so after this session closes
  // there are two unfinished ones to offer.
  QTest::mouseClick(part<QPushButton>(w, "DeclineResume"), Qt::LeftButton);
  cell(30000, 4100);
  close(w);
  w = open();
  EXPECT_EQ(label(w, "ResumeText"), QStringLiteral("2 个分选会话未结束（最新的在前）："));
  auto* chooser = part<QComboBox>(w, "ResumeChooser");
  ASSERT_FALSE(chooser->isHidden());
  ASSERT_EQ(chooser->count(), 2);
  EXPECT_TRUE(chooser->itemText(0).contains(QStringLiteral("（1 节电池"))) << chooser->itemText(0).toStdString();
  EXPECT_TRUE(chooser->itemText(1).startsWith(first + QStringLiteral("（3 节电池"))) << chooser->itemText(1).toStdString();
  // The newest session comes first, so index 1 is the three-cell one. Choosing the entry that is
  // not preselected shows that the resume follows the choice and does not simply take the latest.
  chooser->setCurrentIndex(1);
  QTest::mouseClick(part<QPushButton>(w, "ResumeButton"), Qt::LeftButton);
  EXPECT_EQ(w->controller().sessionName(), first);
  EXPECT_EQ(w->model().rowCount(), 3);
  EXPECT_FALSE(part<QWidget>(w, "ResumeBar")->isHidden()) << "the other one is still offered";
  EXPECT_TRUE(label(w, "ResumeText").contains(QStringLiteral("（1 节电池"))) << label(w, "ResumeText").toStdString();
}

TEST_F(WorkbenchWindowTest, EditOfTheSessionsProfileOffersARegradeAndSaysWhereItApplies) {
  useProfiles({metalsProfile()});
  linkUp();
  WorkbenchWindow* w = open();
  cell(21000, 4200);  // Gold
  cell(25000, 4200);  // Silver
  sorting::GradeProfile edited = metalsProfile();
  // The limit drops from 22 to 20, so the 21 mΩ cell no longer fits Gold and falls to Silver,
  // whose limit is 30. The 25 mΩ cell was Silver already, so a regrade covers two cells and
  // changes one.
  edited.bins[0].maxResistanceMilliohm = 20.0;  // 21 mΩ is Silver now
  w->profilesSaved({edited});
  auto* bar = part<QWidget>(w, "RegradeBar");
  ASSERT_FALSE(bar->isHidden());
  EXPECT_TRUE(label(w, "RegradeText").contains(QStringLiteral("2 节电池仍按修改前的方案分级")));
  EXPECT_TRUE(w->statusText().contains(QStringLiteral("下一个分选会话使用修改后的方案"))) << w->statusText().toStdString();
  // Saving an edited profile must not alter grades already given. The cell stays Gold until the
  // operator asks for the regrade.
  EXPECT_EQ(text(w, 0, Column::kGrade), QStringLiteral("Gold"));
  QTest::mouseClick(part<QPushButton>(w, "RegradeButton"), Qt::LeftButton);
  EXPECT_TRUE(bar->isHidden());
  EXPECT_EQ(text(w, 0, Column::kGrade), QStringLiteral("Silver"));
  EXPECT_TRUE(w->statusText().contains(QStringLiteral("1 节电池的等级改变"))) << w->statusText().toStdString();
  const auto log = log::openSqliteLog(logPath().string(), 0);
  // The new grade has to reach the log as well as the table, together with a record that a regrade
  // took place; otherwise a resumed session would show the old grades again.
  EXPECT_EQ(log.log->captures(*w->controller().sessionId()).value.at(0).capture.grade, "Silver");
  EXPECT_EQ(log.log->regrades(*w->controller().sessionId()).value.size(), 1u);
}

TEST_F(WorkbenchWindowTest, SessionWhoseStoredProfileNoLongerParsesIsNotCalledALogFailure) {
  linkUp();
  WorkbenchWindow* w = open();
  cell(20000, 4200);
  close(w);
  {
    // The enclosing braces close this second connection before the window is reopened, so the
    // workbench reads the changed row and does not meet a connection still held open by the test.
    auto db = log::sqlite::Database::open(logPath().string());
    ASSERT_TRUE(db.ok());
    // An empty array is valid JSON but holds no profile. The log is read without error and the
    // failure comes later, when the profile is interpreted, so the two messages have to be kept
    // apart.
    ASSERT_TRUE(db.value.exec("UPDATE sort_session SET profile_json = '[]'", "test").ok());
  }
  w = open();
  QTest::mouseClick(part<QPushButton>(w, "ResumeButton"), Qt::LeftButton);
  EXPECT_TRUE(w->statusText().contains(QStringLiteral("分选方案无法读取"))) << w->statusText().toStdString();
  EXPECT_FALSE(w->statusText().contains(QStringLiteral("测量记录读取失败")));
}

// A click on a histogram bar selects its cells and brings the first of them, as the table
// is sorted, to the top of the view.
TEST_F(WorkbenchWindowTest, ClickOnAHistogramBarScrollsTheTableToItsFirstCell) {
  linkUp();
  WorkbenchWindow* w = open();
  w->resize(1180, 720);
  // The resistances run from 20.0 to 21.9 mΩ in steps of 0.1 and then repeat, so each value occurs
  // twice, twenty captures apart. Cells in one bar are therefore not neighbours in the table.
  for (int i = 0; i < 40; ++i) cell(20000 + 100 * (i % 20), 4150 + i % 7);
  ASSERT_EQ(w->model().rowCount(), 40);
  // Descending IDs turn the capture order upside down, so code that mistook a model row for a
  // table row would scroll to the wrong place. The two cells at 20.0 mΩ, model rows 0 and 20, are
  // table rows 39 and 19.
  w->table()->sortByColumn(Column::kId, Qt::DescendingOrder);
  const auto& bins = w->histogram()->resistance().bins;
  ASSERT_FALSE(bins.empty());
  w->histogram()->clickBar(0, 0);
  const auto& members = bins.front().members;
  ASSERT_FALSE(members.empty());
  // Starts one past the last row, so any member lowers it. Bar members are model rows and have to
  // be mapped through the proxy before their positions on screen can be compared.
  int top = w->sorted().rowCount();
  for (std::size_t m : members) top = std::min(top, w->sorted().mapFromSource(w->model().index(static_cast<int>(m), 0)).row());
  EXPECT_EQ(w->table()->rowAt(0), top) << "the first selected row is at the top";
  EXPECT_EQ(w->table()->selectionModel()->selectedRows().size(), static_cast<int>(members.size()));
}

// The pack builder: the spare cells listed, where 导出CSV put the file, the log's real
// outcome, and a pack that went out of date shown so and not exported.
TEST_F(WorkbenchWindowTest, PackDialogListsSparesSaysWhereTheCsvWentAndTheLogsRealOutcome) {
  linkUp();
  WorkbenchWindow* w = open();
  // Six cells for a 2S2P pack, which needs 2 × 2 = 4, leave two spares. The first five share grade
  // A, which keeps enough cells of a single grade available.
  for (int r : {21000, 22000, 23000, 24000, 25000, 26000}) cell(r, 4180);  // A, A, A, A, A, B
  {
    PackDialog dialog(w->controller(), std::filesystem::path(dir.path().toStdString()) / "Varnodek",
                      [this](const QString& path) { return opened.push_back(path), true; });
    dialog.setChoice(2, 2, false, 20);
    dialog.build();
    EXPECT_TRUE(dialog.summaryText().contains(QStringLiteral("已保存到测量记录"))) << dialog.summaryText().toStdString();
    ASSERT_EQ(dialog.sparesTable()->rowCount(), 2);
    QStringList spares;
    for (int r = 0; r < 2; ++r) spares << dialog.sparesTable()->item(r, 0)->text();
    EXPECT_EQ(dialog.groupsTable()->rowCount(), 2);
    dialog.exportCsv();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(opened[0].endsWith(QStringLiteral("/Pack1.csv")));
    EXPECT_EQ(dialog.statusText(), QStringLiteral("已保存 ") + opened[0]);
  }
  EXPECT_EQ(label(w, "PackState"), QStringLiteral("组包 2S2P"));

  // A cell of the pack retested: out of date in the window, the dialog and the exports.
  const std::string member = w->controller().pack()->cells.front().cellId;
  QTest::keyClicks(w->idField(), QString::fromStdString(member));
  QTest::keyClick(w->idField(), Qt::Key_Return);
  // 27 mΩ differs from every value measured so far, so the pack now rests on a figure its member
  // no longer has. The retest replaces the cell and that makes the pack out of date.
  cell(27000, 4180);
  EXPECT_EQ(label(w, "PackState"), QStringLiteral("组包已过期"));
  {
    PackDialog dialog(w->controller(), std::filesystem::path(dir.path().toStdString()) / "Varnodek", {});
    EXPECT_TRUE(dialog.summaryText().contains(QStringLiteral("已过期"))) << dialog.summaryText().toStdString();
    EXPECT_FALSE(dialog.csvButton()->isEnabled());
    dialog.exportCsv();
    EXPECT_TRUE(dialog.statusText().contains(QStringLiteral("已过期")));
  }
  w->exportWorkbookClicked();
  // One file from the earlier CSV and one from the workbook: the refused CSV export opened
  // nothing. The workbook is still written, but without the sheet for the groups.
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_TRUE(w->statusText().contains(QStringLiteral("组包已过期，未导出分组"))) << w->statusText().toStdString();
  const Readback book = readBack(opened[1].toStdString());
  EXPECT_EQ(book.sheets, (std::vector<std::string>{"电池", "统计"}));

  // The log refuses the next pack: the dialog says so, not that it was kept.
  {
    auto db = log::sqlite::Database::open(logPath().string());
    ASSERT_TRUE(db.ok());
    ASSERT_TRUE(db.value
                    .exec("CREATE TRIGGER refuse_pack BEFORE INSERT ON pack BEGIN SELECT RAISE(ABORT, 'disk full'); END;",
                          "test")
                    .ok());
  }
  PackDialog dialog(w->controller(), std::filesystem::path(dir.path().toStdString()) / "Varnodek", {});
  dialog.setChoice(2, 2, false, 20);
  dialog.build();
  EXPECT_FALSE(dialog.summaryText().contains(QStringLiteral("已保存到测量记录"))) << dialog.summaryText().toStdString();
  EXPECT_TRUE(dialog.summaryText().contains(QStringLiteral("保存到测量记录失败（disk full）")))
      << dialog.summaryText().toStdString();
}

// The 测量记录 window lists sorting sessions beside downloads and live sessions, with every
// capture (retests and take-backs marked) and the packs; a cell ID finds every capture of
// that cell in every session; its export is the workbench's own.
TEST_F(WorkbenchWindowTest, LogWindowListsSortingSessionsWithTheirCapturesAndPacks) {
  linkUp();
  WorkbenchWindow* w = open();
  cell(20000, 4200);  // B01-0001
  cell(21000, 4200);  // B01-0002
  QTest::keyClicks(w->idField(), QStringLiteral("B01-0001"));
  QTest::keyClick(w->idField(), Qt::Key_Return);
  cell(22000, 4200);  // B01-0001 again: a retest
  cell(23000, 4200);  // B01-0003
  QTest::keyClick(w->idField(), Qt::Key_Z, Qt::ControlModifier);
  // Two cells are current at this point, B01-0001 and B01-0002, just enough for a pack of 1 × 2.
  // The pack has to exist before the export so that the workbook contains the groups sheet.
  ASSERT_TRUE(w->controller().buildPack({"A"}, {1, 2}).result.ok());
  const QString first = w->controller().sessionName();
  // Exported into a folder of its own, while the session is still the open one, to be compared
  // with the log window's export of the same session further down.
  const ExportResult fromWorkbench = w->controller().exportWorkbook(std::filesystem::path(dir.path().toStdString()) / "wb");
  ASSERT_TRUE(fromWorkbench.ok);
  // Starting a new session ends the current one, which is why the list shows it as finished.
  // Numbering starts again too, so B01-0001 exists in both sessions and the later search has
  // something to find twice.
  QTest::mouseClick(part<QPushButton>(w, "NewSession"), Qt::LeftButton);
  cell(24000, 4200);  // B01-0001 of the second session
  close(w);

  window->openLogWindow();
  LogWindow* log = window->logWindow();
  ASSERT_NE(log, nullptr);
  std::vector<int> sorting;
  for (int r = 0; r < log->list()->rowCount(); ++r)
    if (log->list()->item(r, 1)->text() == QStringLiteral("电池分选")) sorting.push_back(r);
  ASSERT_EQ(sorting.size(), 2u);
  // The newest session is listed first, so the second sorting entry is the one with the retest,
  // the undo and the pack.
  const int older = sorting[1];
  EXPECT_EQ(log->list()->item(older, 2)->text(), first);
  EXPECT_EQ(log->list()->item(older, 3)->text(), QString::fromStdString(sorting::exampleProfiles()[0].name));
  EXPECT_EQ(log->list()->item(older, 4)->text(), QStringLiteral("2")) << "current cells";
  EXPECT_EQ(log->list()->item(older, 5)->text(), QStringLiteral("已结束"));
  EXPECT_FALSE(log->list()->item(older, 6)->text().isEmpty()) << "its end";
  EXPECT_EQ(log->list()->item(older, 7)->text(), QStringLiteral("1")) << "one pack";
  EXPECT_EQ(log->list()->item(sorting[0], 5)->text(), QStringLiteral("未结束"));

  log->list()->setCurrentCell(older, 0);
  // The model pointer is taken once and read again after later selections and the filter. This
  // relies on the log window refilling the same model rather than installing another.
  const QAbstractItemModel* detail = log->detail()->model();
  // Four captures stand behind two current cells: 20 mΩ was replaced by the retest at 22 mΩ, and
  // 23 mΩ was taken back.
  ASSERT_EQ(detail->rowCount(), 4) << "every capture, taken back ones included";
  const auto at = [&](int row, int column) { return detail->index(row, column).data().toString(); };
  EXPECT_EQ(at(0, 0), QStringLiteral("B01-0001"));
  EXPECT_EQ(at(0, 9), QStringLiteral("已被复测"));
  EXPECT_EQ(at(2, 9), QStringLiteral("复测"));
  EXPECT_EQ(at(3, 9), QStringLiteral("已撤销"));
  EXPECT_EQ(at(1, 9), QString());
  EXPECT_TRUE(log->packs()->isVisible());
  EXPECT_EQ(log->packs()->model()->rowCount(), 2);
  EXPECT_FALSE(log->trend()->isVisible());

  // The log window's export of the session is the workbench's, sheet for sheet.
  log->exportWorkbook();
  ASSERT_FALSE(opened.empty());
  const Readback a = readBack(fromWorkbench.path.string());
  const Readback b = readBack(opened.back().toStdString());
  ASSERT_EQ(a.status, 0) << a.raw;
  EXPECT_EQ(b.sheets, a.sheets);
  for (const std::string& sheet : {std::string("电池"), std::string("分组")}) {
    ASSERT_TRUE(b.cellsBySheet.count(sheet)) << sheet;
    // Equal counts together with the lookup of each reference below prove that neither sheet has a
    // cell the other lacks; comparing values alone would overlook extra cells in the second file.
    EXPECT_EQ(b.cellsBySheet.at(sheet).size(), a.cellsBySheet.at(sheet).size()) << sheet;
    for (const auto& [ref, c] : a.cellsBySheet.at(sheet)) EXPECT_EQ(b.cellsBySheet.at(sheet).at(ref).value, c.value) << ref;
  }
  // Its printed report: the session's current cells, not the capture a retest replaced nor
  // the one taken back.
  QPushButton* report = log->findChild<QPushButton*>(QStringLiteral("SessionReport"));
  ASSERT_NE(report, nullptr);
  report->click();
  ASSERT_TRUE(opened.back().endsWith(QStringLiteral(".pdf"))) << log->statusText().toStdString();
  const std::string reportText = pdfText(opened.back().toStdString());
  for (const QString& s : {first, QStringLiteral("B01-0001"), QStringLiteral("B01-0002"), QStringLiteral("22.000"),
                           QStringLiteral("21.000")})
    EXPECT_NE(reportText.find(s.toStdString()), std::string::npos) << s.toStdString() << "\n" << reportText;
  // 20.000 belongs to the replaced reading and B01-0003 to the capture taken back. Finding either
  // in the text would mean the report was built from all captures instead of the current cells.
  for (const char* s : {"B01-0003", "20.000"}) EXPECT_EQ(reportText.find(s), std::string::npos) << s;
  // Its labels: one a current cell, with the figures it was captured with.
  bool labelled = false;
  // The callback receives the dialog in place of the operator. Its checks would be skipped
  // silently if the dialog never appeared, so the flag is tested afterwards.
  log->setLabelsShown([&](LabelPrintDialog& labels) {
    labelled = true;
    const labels::LabelJob job = labels.job();
    ASSERT_EQ(job.labels.size(), 2U);
    // The labels follow the captures still in force: B01-0002 was the second capture and the valid
    // one for B01-0001 the third, so the retested cell comes last here although its row in the
    // workbench stays first.
    EXPECT_EQ(job.labels[0].id, "B01-0002");
    EXPECT_DOUBLE_EQ(job.labels[0].resistanceMilliohm, 21.0);
    EXPECT_EQ(job.labels[1].id, "B01-0001");
    EXPECT_DOUBLE_EQ(job.labels[1].resistanceMilliohm, 22.0);
  });
  QPushButton* labelsButton = log->findChild<QPushButton*>(QStringLiteral("SessionLabels"));
  ASSERT_NE(labelsButton, nullptr);
  labelsButton->click();
  EXPECT_TRUE(labelled);

  // A cell ID finds every capture of that cell in every session, nothing else.
  log->setFilterText(QStringLiteral("b01-0001"));
  ASSERT_EQ(log->list()->rowCount(), 2);
  for (int r = 0; r < 2; ++r) EXPECT_EQ(log->list()->item(r, 1)->text(), QStringLiteral("电池分选"));
  log->list()->setCurrentCell(1, 0);
  ASSERT_EQ(detail->rowCount(), 2) << "the two captures of B01-0001 in the first session";
  EXPECT_EQ(at(0, 3), QStringLiteral("20.000"));
  EXPECT_EQ(at(1, 3), QStringLiteral("22.000"));
  // The first session holds four captures in all, while the filter leaves two of them in the
  // table.
  EXPECT_TRUE(log->statusText().contains(QStringLiteral("共 4 次"))) << log->statusText().toStdString();
  log->list()->setCurrentCell(0, 0);
  ASSERT_EQ(detail->rowCount(), 1);
  EXPECT_EQ(at(0, 3), QStringLiteral("24.000"));
  // The selection goes: nothing of the session stays.
  log->list()->setCurrentCell(-1, -1);
  EXPECT_FALSE(log->packs()->isVisible());
  EXPECT_EQ(detail->rowCount(), 0);
}

// Four cells of the metals profile: B01-0001 Bronze, 0002 Gold, 0003 Reject, 0004 Silver.
class MetalsTest : public WorkbenchWindowTest {
 protected:
  void SetUp() override {
    // Written before open(), because a session takes its profile from the file as the window
    // opens; afterwards these cells would be graded by the examples.
    useProfiles({metalsProfile()});
    linkUp();
    w = open();
    cell(40000, 4150, 2);
    cell(20000, 4200, 1);
    cell(60000, 4120, 3);
    cell(28000, 4180, 1);
    ASSERT_EQ(w->model().rowCount(), 4);
  }
  WorkbenchWindow* w = nullptr;
};

TEST_F(MetalsTest, TableSortsByEveryColumnAndKeepsTheCaptureNumbers) {
  const struct {
    Column column;
    Qt::SortOrder order;
    QStringList ids;
  } cases[] = {
      // First, from capture order: cells captured within one millisecond tie on time.
      {Column::kTime, Qt::AscendingOrder, {"B01-0001", "B01-0002", "B01-0003", "B01-0004"}},
      {Column::kResistance, Qt::AscendingOrder, {"B01-0002", "B01-0004", "B01-0001", "B01-0003"}},
      {Column::kResistance, Qt::DescendingOrder, {"B01-0003", "B01-0001", "B01-0004", "B01-0002"}},
      {Column::kVoltage, Qt::AscendingOrder, {"B01-0003", "B01-0001", "B01-0004", "B01-0002"}},
      {Column::kGrade, Qt::AscendingOrder, {"B01-0002", "B01-0004", "B01-0001", "B01-0003"}},
      {Column::kVerdict, Qt::AscendingOrder, {"B01-0002", "B01-0004", "B01-0001", "B01-0003"}},
      {Column::kId, Qt::DescendingOrder, {"B01-0004", "B01-0003", "B01-0002", "B01-0001"}},
  };
  // The cases run in sequence on one table. Sorting by grade gives Gold, Silver, Bronze, Reject,
  // where the alphabet would put Bronze first. B01-0002 and B01-0004 share verdict 1, and the tie
  // leaves them in the order expected here.
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.column));
    w->table()->sortByColumn(c.column, c.order);
    EXPECT_EQ(shown(w, Column::kId), c.ids);
  }
  // The row numbers are the capture order, whatever the sort.
  w->table()->sortByColumn(Column::kResistance, Qt::AscendingOrder);
  QStringList numbers;
  // The vertical header is asked through the proxy yet must give capture numbers. By resistance
  // the cells are 20, 28, 40 and 60 mΩ, which were captured second, fourth, first and third.
  for (int r = 0; r < 4; ++r) numbers << w->sorted().headerData(r, Qt::Vertical).toString();
  EXPECT_EQ(numbers, (QStringList{"2", "4", "1", "3"}));
  // A capture lands in its sorted place.
  cell(25000, 4180);
  EXPECT_EQ(shown(w, Column::kId).at(1), QStringLiteral("B01-0005"));
}

TEST_F(MetalsTest, GradesAreDrawnInTheirBinsColoursEverywhere) {
  const struct {
    int row;
    const char* grade;
    const char* colour;
    Qt::GlobalColor text;
  } cases[] = {
      {0, "Bronze", "#8c4a1c", Qt::white},
      {1, "Gold", "#ffd700", Qt::black},
      {2, "Reject", "#c62828", Qt::white},
      {3, "Silver", "#c0c0c0", Qt::black},
  };
  // QColor::name() gives lower-case hex, so the expected colours are lower case although the
  // profile writes them in capitals. Reject is not a bin of the profile and has a colour of its
  // own. The text is black on the light colours and white on the dark ones, so it stays readable.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.grade);
    const QModelIndex i = w->model().index(c.row, Column::kGrade);
    EXPECT_EQ(i.data().toString(), QString::fromLatin1(c.grade));
    EXPECT_EQ(i.data(Qt::BackgroundRole).value<QBrush>().color().name(), QString::fromLatin1(c.colour));
    EXPECT_EQ(i.data(Qt::ForegroundRole).value<QBrush>().color(), QColor(c.text));
  }
  // The panel's grade list in the profile's order, each in its colour.
  auto* grades = part<QTableWidget>(w, "GradeCounts");
  ASSERT_EQ(grades->rowCount(), 4);
  const char* order[] = {"Gold", "Silver", "Bronze", "Reject"};
  const char* colours[] = {"#ffd700", "#c0c0c0", "#8c4a1c", "#c62828"};
  for (int r = 0; r < 4; ++r) {
    EXPECT_EQ(grades->item(r, 0)->text(), QString::fromLatin1(order[r]));
    EXPECT_EQ(grades->item(r, 0)->background().color().name(), QString::fromLatin1(colours[r]));
  }
  // The last capture, large, in its bin's colour.
  EXPECT_EQ(w->lastGradeText(), QStringLiteral("Silver"));
  // The colour is set through the label's palette, so the test reads the Window role; a change to
  // a style sheet would need another check here.
  EXPECT_EQ(part<QLabel>(w, "LastGrade")->palette().color(QPalette::Window).name(), QStringLiteral("#c0c0c0"));
  EXPECT_TRUE(label(w, "LastCell").contains(QStringLiteral("B01-0004")));
}

TEST_F(MetalsTest, StatisticsPanelFollowsEachCaptureAndUndo) {
  // 40, 20, 60, 28 mΩ; 4.150, 4.200, 4.120, 4.180 V (figures from Python's statistics).
  const std::pair<const char*, const char*> expected[] = {
      {"StatCount", "4"},     {"StatMeanR", "37.000"},  {"StatSdR", "17.397"},   {"StatMinR", "20.000"},
      {"StatMaxR", "60.000"}, {"StatRangeR", "40.000"}, {"StatMeanV", "4.1625"}, {"StatSdV", "0.0350"},
      {"StatMinV", "4.120"},  {"StatMaxV", "4.200"},    {"StatRangeV", "0.080"}, {"StatOutliers", "0"},
  };
  // The mean is 148 / 4 = 37.000. The deviations 3, -17, 23 and -9 have squares that add up to
  // 908, and 908 / 3 gives a standard deviation of 17.397. The division is by one less than the
  // number of cells; dividing by 4 would give 15.067.
  for (const auto& [name, value] : expected) EXPECT_EQ(label(w, name), QString::fromLatin1(value)) << name;
  auto* grades = part<QTableWidget>(w, "GradeCounts");
  for (int r = 0; r < 4; ++r) {
    EXPECT_EQ(grades->item(r, 1)->text(), QStringLiteral("1"));
    EXPECT_EQ(grades->item(r, 2)->text(), QStringLiteral("25.0%"));
  }

  QTest::keyClick(w->idField(), Qt::Key_Z, Qt::ControlModifier);
  // 40, 20, 60 mΩ left.
  EXPECT_EQ(label(w, "StatCount"), QStringLiteral("3"));
  // Without the 28 mΩ cell the mean is 120 / 3 = 40, and the deviations 0, -20 and 20 give the
  // square root of 800 / 2, which is 20.000.
  EXPECT_EQ(label(w, "StatMeanR"), QStringLiteral("40.000"));
  EXPECT_EQ(label(w, "StatSdR"), QStringLiteral("20.000"));
  // The rows follow the profile, not the cells present, so Silver keeps row 1 with a count of 0.
  // Gold's share becomes one in three.
  EXPECT_EQ(grades->item(1, 1)->text(), QStringLiteral("0")) << "the Silver cell was taken back";
  EXPECT_EQ(grades->item(0, 2)->text(), QStringLiteral("33.3%"));
  // The panel shows the capture that is now the last one: B01-0003.
  EXPECT_EQ(w->lastGradeText(), QStringLiteral("Reject"));
  EXPECT_TRUE(label(w, "LastCell").contains(QStringLiteral("B01-0003")));
  // Three more undos empty the session. The panel must then clear its last grade instead of
  // keeping the one just taken back.
  for (int i = 0; i < 3; ++i) QTest::keyClick(w->idField(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(w->lastGradeText(), QStringLiteral("—")) << "nothing left to show";
}

TEST_F(WorkbenchWindowTest, StatisticsOfAnEmptySessionAndOfOneCellShowNoSpread) {
  linkUp();
  WorkbenchWindow* w = open();
  EXPECT_EQ(label(w, "StatCount"), QStringLiteral("0"));
  for (const char* name : {"StatMeanR", "StatSdR", "StatRangeV"})
    EXPECT_EQ(label(w, name), QStringLiteral("—")) << name;
  cell(25000, 4180);
  EXPECT_EQ(label(w, "StatMeanR"), QStringLiteral("25.000"));
  // With one cell the divisor would be 1 - 1 = 0, so a dash is shown instead of a number. The
  // range is still defined: highest minus lowest is 0.000.
  EXPECT_EQ(label(w, "StatSdR"), QStringLiteral("—")) << "a standard deviation needs two cells";
  EXPECT_EQ(label(w, "StatRangeR"), QStringLiteral("0.000"));
}

TEST_F(WorkbenchWindowTest, ACellFarFromTheRestIsMarkedAnOutlierAndCounted) {
  linkUp();
  WorkbenchWindow* w = open();
  // Eleven alike and one at more than 3 standard deviations: the fewest that can show one.
  for (int i = 0; i < 11; ++i) cell(25000, 4180);
  // The mean becomes 335 / 12 = 27.917 and the standard deviation 10.104, so 60 mΩ lies 32.083 /
  // 10.104 = 3.18 deviations out. The odd cell also widens the spread it is judged by, which is
  // why so many equal cells are needed.
  cell(60000, 4180);
  ASSERT_EQ(w->model().rowCount(), 12);
  EXPECT_EQ(label(w, "StatOutliers"), QStringLiteral("1"));
  const QModelIndex r = w->model().index(11, Column::kResistance);
  EXPECT_TRUE(r.data(Qt::FontRole).value<QFont>().bold());
  EXPECT_EQ(r.data(Qt::ForegroundRole).value<QBrush>().color(), QColor(QStringLiteral("#C62828")));
  EXPECT_FALSE(w->model().index(0, Column::kResistance).data(Qt::FontRole).value<QFont>().bold());
  // Undoing the odd cell must recompute the count for those that remain: eleven equal values have
  // no spread and no outlier.
  QTest::keyClick(w->idField(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(label(w, "StatOutliers"), QStringLiteral("0"));
}

TEST_F(WorkbenchWindowTest, NewCaptureFlashesUntilItsTimerEnds) {
  linkUp();
  WorkbenchWindow* w = open();
  cell(25000, 4180);
  EXPECT_EQ(w->model().flashedRow(), 0);
  EXPECT_TRUE(w->flash().isActive());
  EXPECT_TRUE(w->model().index(0, Column::kId).data(Qt::BackgroundRole).value<QBrush>().color().isValid());
  // Ends the flash at once by calling the handler. Row -1 stands for no flashed row, and the
  // background role goes back to an empty value so that the table draws its normal background.
  w->flashTimer();
  EXPECT_EQ(w->model().flashedRow(), -1);
  EXPECT_EQ(w->model().index(0, Column::kId).data(Qt::BackgroundRole), QVariant());
}

TEST_F(WorkbenchWindowTest, ReopenedTheBarOffersTheUnfinishedSessionAndContinueBringsItsCellsBack) {
  linkUp();
  WorkbenchWindow* w = open();
  const QString first = w->controller().sessionName();
  cell(20000, 4200);
  cell(28000, 4180);
  close(w);
  // The workbench changes the poll of the main window's own timer, so closing has to leave that
  // timer at its normal interval.
  EXPECT_EQ(window->controller().comunication().interval(), kPollInterval);

  w = open();
  auto* bar = part<QWidget>(w, "ResumeBar");
  ASSERT_FALSE(bar->isHidden());
  EXPECT_TRUE(label(w, "ResumeText").startsWith(QStringLiteral("上次的分选会话 %1（2 节电池，最后采集 ").arg(first)))
      << label(w, "ResumeText").toStdString();
  EXPECT_TRUE(label(w, "ResumeText").endsWith(QStringLiteral("）未结束")));
  // The offer alone loads nothing: the table stays empty until the operator presses the button.
  EXPECT_EQ(w->model().rowCount(), 0);
  QTest::mouseClick(part<QPushButton>(w, "ResumeButton"), Qt::LeftButton);
  EXPECT_TRUE(bar->isHidden());
  ASSERT_EQ(w->model().rowCount(), 2);
  EXPECT_EQ(text(w, 0, Column::kId), QStringLiteral("B01-0001"));
  EXPECT_EQ(text(w, 1, Column::kResistance), QStringLiteral("28.000"));
  EXPECT_EQ(label(w, "StatCount"), QStringLiteral("2"));
  EXPECT_EQ(w->controller().sessionName(), first);
  // The counter goes on from the cells brought back. Starting at 1 again would turn the next
  // capture into a retest of B01-0001.
  EXPECT_EQ(w->idField()->text(), QStringLiteral("B01-0003"));
  cell(25000, 4180);
  EXPECT_EQ(text(w, 2, Column::kId), QStringLiteral("B01-0003"));
}

TEST_F(WorkbenchWindowTest, OfferLeftUnansweredIsMadeAgainNotHiddenByTheEmptySessionBegunMeanwhile) {
  linkUp();
  WorkbenchWindow* w = open();
  const QString first = w->controller().sessionName();
  cell(20000, 4200);
  cell(21000, 4200);
  close(w);
  // Opened, nothing measured, closed again without an answer; twice.
  for (int i = 0; i < 2; ++i) {
    w = open();
    ASSERT_FALSE(part<QWidget>(w, "ResumeBar")->isHidden()) << i;
    EXPECT_TRUE(label(w, "ResumeText").contains(QStringLiteral("%1（2 节电池").arg(first))) << i;
    // A profile chosen meanwhile writes nothing either.
    emit part<QComboBox>(w, "ProfileChooser")->activated(1);
    close(w);
  }
  const auto opened = log::openSqliteLog(logPath().string(), 0);
  const auto sessions = opened.log->sortSessions({}).value;
  // One row shows that a session enters the log with its first capture and not when the window
  // opens.
  ASSERT_EQ(sessions.size(), 1u) << "a window opened and closed without a capture leaves no session row";
  EXPECT_FALSE(sessions[0].finishedMs);
}

TEST_F(WorkbenchWindowTest, CaptureGoesOnWhileTheBarShowsAndNewKeepsThoseCells) {
  linkUp();
  WorkbenchWindow* w = open();
  cell(20000, 4200);
  close(w);
  w = open();
  auto* bar = part<QWidget>(w, "ResumeBar");
  ASSERT_FALSE(bar->isHidden());
  // An unanswered offer must not hold up the work. The capture goes into the new session, and the
  // bar stays because the earlier session is still waiting for an answer.
  cell(21000, 4200);
  ASSERT_EQ(w->model().rowCount(), 1) << "captured without an answer to the bar";
  EXPECT_FALSE(bar->isHidden());
  QTest::mouseClick(part<QPushButton>(w, "DeclineResume"), Qt::LeftButton);
  EXPECT_TRUE(bar->isHidden());
  EXPECT_EQ(w->model().rowCount(), 1) << "新建 keeps the session just begun";
  EXPECT_EQ(text(w, 0, Column::kResistance), QStringLiteral("21.000"));
}

// varnodek --sort captures into a new session at once, and still offers what a crash left.
TEST_F(WorkbenchWindowTest, SortStartOffersTheUnfinishedSessionWithoutBlockingCapture) {
  linkUp();
  WorkbenchWindow* w = open();
  cell(20000, 4200);
  close(w);
  // Goes in through the main window's method instead of the menu item; the offer and the capture
  // must work the same on this path.
  window->openWorkbench();
  w = window->workbench();
  EXPECT_FALSE(part<QWidget>(w, "ResumeBar")->isHidden()) << "the earlier session is offered";
  EXPECT_EQ(w->model().rowCount(), 0);
  cell(21000, 4200);
  // The new session counts from 1 although the waiting one already has a B01-0001, because IDs are
  // numbered within a session.
  EXPECT_EQ(text(w, 0, Column::kId), QStringLiteral("B01-0001"));
}

TEST_F(WorkbenchWindowTest, PollIntervalIsSetInStepsWhileOpenAndRestoredOnClose) {
  linkUp();
  WorkbenchWindow* w = open();
  QTimer& poll = window->controller().comunication();
  EXPECT_EQ(poll.interval(), 1000);
  auto* spin = part<QSpinBox>(w, "PollInterval");
  EXPECT_EQ(spin->minimum(), 250);
  EXPECT_EQ(spin->maximum(), 2000);
  EXPECT_EQ(spin->singleStep(), 250);
  const struct {
    int typed;
    int used;
  } cases[] = {{250, 250}, {2000, 2000}, {600, 500}, {1130, 1250}, {1000, 1000}, {100, 250}};
  // Values go to the nearest step of 250: 600 / 250 = 2.4 becomes 500, and 1130 / 250 = 4.52
  // becomes 1250. 100 is below the minimum and is raised to 250. The field has to show the value
  // in use, not the one typed.
  for (const auto& c : cases) {
    spin->setValue(c.typed);
    EXPECT_EQ(poll.interval(), c.used) << c.typed;
    EXPECT_EQ(spin->value(), c.used) << c.typed;
  }
  // Set away from 1000 before closing, since restoring the interval could not be seen if it were
  // already at its normal value.
  spin->setValue(250);
  EXPECT_TRUE(poll.isActive());
  close(w);
  EXPECT_EQ(poll.interval(), 1000);
  EXPECT_TRUE(window->controller().state().RealTimeMode) << "the main window measures on";
  // No listener is left: readings after the close reach no workbench.
  cell(20000, 4200);
  const auto opened = log::openSqliteLog(logPath().string(), 0);
  EXPECT_TRUE(opened.log->sortSessions({}).value.empty()) << "nothing was captured, nothing is in the log";
}

TEST_F(WorkbenchWindowTest, ExitFromTheMainWindowClosesTheWorkbenchToo) {
  linkUp();
  WorkbenchWindow* w = open();
  cell(20000, 4200);
  // A QPointer turns null when its object is destroyed. The plain pointer is still valid for the
  // next check, because closing hides the window at once but deletes it only when the deferred
  // event runs.
  QPointer<WorkbenchWindow> alive(w);
  window->BitBtn5Click();
  EXPECT_FALSE(w->isVisible()) << "no window is left to keep the program running";
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(alive.isNull());
  const auto opened = log::openSqliteLog(logPath().string(), 0);
  const auto sessions = opened.log->sortSessions({}).value;
  ASSERT_EQ(sessions.size(), 1u);
  // Leaving the program is not the same as finishing the session: no end time is written, so the
  // next start can offer it again.
  EXPECT_FALSE(sessions[0].finishedMs) << "left open, to be resumed";
  EXPECT_EQ(sessions[0].captureCount, 1);
}

TEST_F(WorkbenchWindowTest, ChosenProfileAndIdPrefixAreRememberedAndUsed) {
  linkUp();
  WorkbenchWindow* w = open();
  auto* chooser = part<QComboBox>(w, "ProfileChooser");
  ASSERT_EQ(chooser->count(), 2);
  EXPECT_EQ(w->controller().profile().name, sorting::exampleProfiles()[0].name);
  // Changing the index in code does not raise activated(), so both steps are needed to imitate a
  // user's choice.
  chooser->setCurrentIndex(1);
  emit chooser->activated(1);
  EXPECT_EQ(w->controller().profile().name, sorting::exampleProfiles()[1].name) << "the empty session takes it";
  auto* prefix = part<QLineEdit>(w, "IdPrefix");
  prefix->setText(QStringLiteral("LOT7-"));
  emit prefix->editingFinished();
  EXPECT_EQ(w->idField()->text(), QStringLiteral("LOT7-0001"));
  // A cell of 14 mΩ at 3.300 V must be graded A by the second example. This shows that the changed
  // profile grades the cells and is not merely shown in the chooser.
  cell(14000, 3300);
  EXPECT_EQ(text(w, 0, Column::kGrade), QStringLiteral("A")) << "graded as LiFePO4";

  // With a cell in the session the choice waits for the next session.
  chooser->setCurrentIndex(0);
  emit chooser->activated(0);
  // The profile in use must not change under cells already graded by it, so the controller still
  // reports the second example although the chooser shows the first.
  EXPECT_EQ(w->controller().profile().name, sorting::exampleProfiles()[1].name);
  EXPECT_TRUE(w->statusText().contains(QStringLiteral("下一个分选会话"))) << w->statusText().toStdString();
  // Chosen again before the close so that the remembered profile is the second one; the default
  // first entry would prove nothing after reopening.
  chooser->setCurrentIndex(1);
  emit chooser->activated(1);
  close(w);

  window->openWorkbench();
  w = window->workbench();
  EXPECT_EQ(part<QComboBox>(w, "ProfileChooser")->currentIndex(), 1);
  EXPECT_EQ(w->controller().profile().name, sorting::exampleProfiles()[1].name);
  EXPECT_EQ(part<QLineEdit>(w, "IdPrefix")->text(), QStringLiteral("LOT7-"));
  // The prefix is remembered but the number is not: the reopened window has a new session, which
  // starts at 1.
  EXPECT_EQ(w->idField()->text(), QStringLiteral("LOT7-0001"));
}

TEST_F(WorkbenchWindowTest, ExportsNumberedFilesOfTheSessionAndSayNothingToExportWhenEmpty) {
  linkUp();
  WorkbenchWindow* w = open();
  w->exportWorkbookClicked();
  // An empty session must write no file and open none, so a number in the file names is not used
  // up either; the first real export below is still Sort1.
  EXPECT_TRUE(opened.empty());
  EXPECT_TRUE(w->statusText().contains(QStringLiteral("没有电池")));
  cell(25000, 4180);
  QTest::mouseClick(part<QPushButton>(w, "ExportWorkbook"), Qt::LeftButton);
  QTest::mouseClick(part<QPushButton>(w, "ExportCsv"), Qt::LeftButton);
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_TRUE(opened[0].endsWith(QStringLiteral("/Varnodek/Sort1.xlsx"))) << opened[0].toStdString();
  // The CSV is also number 1, so the workbook written just before it does not take up the number
  // for the other extension.
  EXPECT_TRUE(opened[1].endsWith(QStringLiteral("/Varnodek/Sort1.csv"))) << opened[1].toStdString();
  EXPECT_TRUE(std::filesystem::exists(opened[0].toStdString()));
  EXPECT_EQ(w->statusText(), QStringLiteral("已保存 ") + opened[1]);
}

TEST_F(WorkbenchWindowTest, LabelsOfTheSessionAreItsCurrentCellsWithTheirFigures) {
  linkUp();
  WorkbenchWindow* w = open();
  int shown = 0;
  std::vector<labels::LabelData> printed;
  w->setLabelsShown([&](LabelPrintDialog& labels) {
    ++shown;
    // The labels are copied out because the dialog belongs to the callback; the checks run after
    // it has gone.
    printed = labels.job().labels;
    const report::PdfResult pdf = labels.savePdf();
    EXPECT_TRUE(pdf.ok) << pdf.problem.toStdString();
  });
  QTest::mouseClick(part<QPushButton>(w, "WorkbenchLabels"), Qt::LeftButton);
  EXPECT_EQ(shown, 0) << "nothing to label yet";
  EXPECT_TRUE(w->statusText().contains(QStringLiteral("还没有"))) << w->statusText().toStdString();
  cell(25000, 4180);
  cell(30000, 4170);
  cell(35000, 4160);
  QTest::keyClick(w->idField(), Qt::Key_Z, Qt::ControlModifier);  // B01-0003 taken back
  QTest::keyClicks(w->idField(), QStringLiteral("B01-0001"));
  QTest::keyClick(w->idField(), Qt::Key_Enter);
  cell(22000, 4190);  // B01-0001 retested
  QTest::mouseClick(part<QPushButton>(w, "WorkbenchLabels"), Qt::LeftButton);
  ASSERT_EQ(shown, 1);
  ASSERT_EQ(printed.size(), 2u);
  // Looked up by ID, so the test does not depend on the order of the labels, which a retest
  // changes.
  std::map<std::string, double> byId;
  for (const labels::LabelData& l : printed) byId[l.id] = l.resistanceMilliohm;
  EXPECT_DOUBLE_EQ(byId.at("B01-0001"), 22.0) << "the retest, not the reading it replaced";
  EXPECT_DOUBLE_EQ(byId.at("B01-0002"), 30.0);
  // One file was opened, the PDF saved inside the callback; the first click, with no cells,
  // produced nothing.
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_TRUE(opened[0].endsWith(QStringLiteral(".pdf"))) << opened[0].toStdString();
  EXPECT_EQ(w->statusText(), QStringLiteral("已保存 ") + opened[0]);
}

TEST_F(WorkbenchWindowTest, FinishedSessionTakesNothingMoreUntilANewOneStarts) {
  linkUp();
  WorkbenchWindow* w = open();
  cell(25000, 4180);
  QTest::mouseClick(part<QPushButton>(w, "FinishSession"), Qt::LeftButton);
  EXPECT_TRUE(w->statusText().contains(QStringLiteral("已结束"))) << w->statusText().toStdString();
  // Readings still arrive after the finish, but a closed session must not grow. The row count
  // stays at one, so an export made now matches what was finished.
  cell(26000, 4180);
  EXPECT_EQ(w->model().rowCount(), 1) << "the finished session's table stays for export";
  QTest::mouseClick(part<QPushButton>(w, "NewSession"), Qt::LeftButton);
  EXPECT_EQ(w->model().rowCount(), 0);
  cell(27000, 4180);
  // The new session starts at B01-0001, and the cell measured in between (26 mΩ) belongs to
  // neither session.
  EXPECT_EQ(text(w, 0, Column::kId), QStringLiteral("B01-0001"));
  close(w);
  // The finished session is not offered; the one running at the close is.
  w = open();
  EXPECT_TRUE(label(w, "ResumeText").contains(QStringLiteral("（1 节电池，"))) << label(w, "ResumeText").toStdString();
}

TEST_F(WorkbenchWindowTest, BrokenProfilesFileIsReportedKeptAsideAndTheExamplesAreUsed) {
  // JSON cut off in the middle of a bin, like a file whose writing was interrupted. It can't be
  // parsed at all, which is a different case from valid JSON with bad values.
  const std::string broken = "{\"profiles\": [ {\"name\": \"mine\", \"bins\": [ ";
  { std::ofstream(profilesPath()) << broken; }
  linkUp();
  WorkbenchWindow* w = open();
  EXPECT_TRUE(w->statusText().contains(QStringLiteral("分选方案文件"))) << w->statusText().toStdString();
  EXPECT_TRUE(w->statusText().contains(QStringLiteral("暂用示例方案")));
  auto* chooser = part<QComboBox>(w, "ProfileChooser");
  ASSERT_EQ(chooser->count(), 2);
  EXPECT_EQ(chooser->itemText(0).toStdString(), sorting::exampleProfiles()[0].name);
  int aside = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path().toStdString())) {
    // A position of 0 means the name starts with this prefix. What follows it varies, so the
    // folder is searched instead of looking for one fixed name.
    if (e.path().filename().string().rfind("profiles.json.broken-", 0) != 0) continue;
    ++aside;
    EXPECT_EQ(fileText(e.path()), broken) << "kept as it was";
  }
  // Exactly one copy: the broken text must neither be lost nor be set aside repeatedly during a
  // single opening.
  EXPECT_EQ(aside, 1);
  cell(20000, 4200);
  EXPECT_EQ(text(w, 0, Column::kGrade), QStringLiteral("A")) << "graded by the example";
}

TEST_F(WorkbenchWindowTest, WithoutALogCellsAreStillCapturedAndTheStatusSaysToExport) {
  // A plain file is created under the name the log's folder should have, so the database below it
  // can't be created on any platform. Removing access rights would not stop a test that runs as
  // administrator.
  const std::filesystem::path blocked = std::filesystem::path(dir.path().toStdString()) / "blocked";
  { std::ofstream(blocked) << "x"; }
  // Declared before the form so that it is destroyed after it; the form keeps a pointer to this
  // line for as long as it lives.
  FakeComm line;
  WindowSeams seams;
  seams.comm = &line;
  seams.openFile = [](const QString&) { return true; };
  seams.exportFolder = blocked.parent_path() / "Varnodek";
  seams.logPath = blocked / "log.sqlite";
  seams.settingsFile = dir.filePath(QStringLiteral("nolog.conf"));
  seams.profilesPath = profilesPath();
  TForm1 form(std::move(seams));
  // The search for the port is run by hand: its timer is stopped, pauses are made to do nothing,
  // and one tick is called. The replies queued next are what complete the link, with no real
  // waiting.
  form.controller().ComFind().stop();
  form.controller().setPause([](int) {});
  form.controller().ComFindTimer();
  line.push(encodeLinkReply(1));
  line.push(encodeCountsReply(1, std::array<int, 10>{}));
  form.openWorkbench();
  WorkbenchWindow* w = form.workbench();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->statusText().contains(QStringLiteral("请及时导出"))) << w->statusText().toStdString();
  LiveFields l;
  // An overload in both fields is how the instrument reports open probes. It is sent first so that
  // the values after it count as a newly connected cell.
  l.resistance = kRawOverload;
  l.voltage = kRawVoltageOverload;
  form.controller().comunicationTimer();
  line.push(encodeLiveReply(1, l));
  l.resistance = 25000;
  l.voltage = 4180;
  l.verdict = 1;
  for (int i = 0; i < 3; ++i) {
    // The order matters: the tick sends the poll and the reply is then pushed as its answer. Each
    // pass is one finished reading.
    form.controller().comunicationTimer();
    line.push(encodeLiveReply(1, l));
  }
  EXPECT_EQ(w->model().rowCount(), 1);
  EXPECT_TRUE(w->liveText().contains(QStringLiteral("25.000"))) << w->liveText().toStdString();
}

// --- the profile dialog ---

class ProfileDialogTest : public ::testing::Test {
 protected:
  // The path is built in the constructor body, when the temporary folder already exists. The
  // folder is removed with the fixture, so each test starts without a profiles file.
  ProfileDialogTest() { path = std::filesystem::path(dir.path().toStdString()) / "profiles.json"; }

  // Saved examples, so a refused dialog can be seen to leave the file alone.
  void saveExamples() { ASSERT_EQ(saveProfiles(path, sorting::exampleProfiles()), QString()); }

  // Writes into the table item directly, which counts as an edit by the user to the dialog. A
  // missing row or column fails the check here instead of quietly editing nothing.
  static void setCell(ProfileDialog& d, int row, int column, const QString& text) {
    QTableWidgetItem* item = d.binTable()->item(row, column);
    ASSERT_NE(item, nullptr);
    item->setText(text);
  }
  static void rename(ProfileDialog& d, const QString& name) {
    // Cleared and then typed key by key, so the dialog sees the same changes as from a keyboard.
    // An empty name amounts to the clearing alone.
    d.nameEdit()->clear();
    QTest::keyClicks(d.nameEdit(), name);
  }

  QTemporaryDir dir;
  std::filesystem::path path;
};

TEST_F(ProfileDialogTest, BrokenProfileIsRefusedWithItsProblemAndNothingIsSaved) {
  saveExamples();
  const std::string before = fileText(path);
  using Edit = std::function<void(ProfileDialog&)>;
  // Each case makes one edit to the valid examples, so the message can come from that edit alone.
  // The last number is the profile expected on show after the refusal, with -1 when none is left.
  const struct {
    const char* what;
    Edit edit;
    const char* words;
    int shownProfile;
  } cases[] = {
      {"no name", [](ProfileDialog& d) { rename(d, QString()); }, "没有名称", 0},
      {"colour", [](ProfileDialog& d) { setCell(d, 0, ProfileDialog::kBinColour, QStringLiteral("green")); }, "#RRGGBB",
       0},
      {"not a number", [](ProfileDialog& d) { setCell(d, 1, ProfileDialog::kBinMaxR, QStringLiteral("3O")); },
       "第 2 个等级：内阻上限(mΩ) 不是数字", 0},
      {"voltage limits swapped",
       [](ProfileDialog& d) { setCell(d, 0, ProfileDialog::kBinMinV, QStringLiteral("4.3")); }, "电压下限高于上限", 0},
      {"min R above max R", [](ProfileDialog& d) { setCell(d, 0, ProfileDialog::kBinMinR, QStringLiteral("26")); },
       "内阻下限高于上限", 0},
      {"bin named Reject", [](ProfileDialog& d) { setCell(d, 2, ProfileDialog::kBinName, QStringLiteral("Reject")); },
       "Reject", 0},
      {"bin names twice", [](ProfileDialog& d) { setCell(d, 1, ProfileDialog::kBinName, QStringLiteral("A")); },
       "名称重复", 0},
      {"no bins",
       [](ProfileDialog& d) {
         // Row 0 is removed three times because the rows below move up. Counting the index upwards
         // would skip every second bin.
         for (int i = 0; i < 3; ++i) {
           d.binTable()->setCurrentCell(0, 0);
           d.removeBin();
         }
       },
       "没有等级", 0},
      {"the second profile broken",
       [](ProfileDialog& d) {
         d.selectProfile(1);
         setCell(d, 0, ProfileDialog::kBinMaxV, QString());
         // Going back to the first profile before accepting puts the faulty one out of sight. The
         // edit must survive the switch, and the refusal must bring the second profile back into
         // view.
         d.selectProfile(0);
       },
       "电压上限(V) 不是数字", 1},
      {"two profiles of one name",
       [](ProfileDialog& d) {
         d.selectProfile(1);
         rename(d, QString::fromStdString(sorting::exampleProfiles()[0].name));
       },
       "重复", 1},
      {"no profile left",
       [](ProfileDialog& d) {
         d.removeProfile();
         d.removeProfile();
       },
       "至少需要一个分选方案", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new dialog for each case, so an edit can't carry over into the next one.
    ProfileDialog d(sorting::exampleProfiles(), path);
    c.edit(d);
    d.accept();
    EXPECT_NE(d.result(), QDialog::Accepted);
    EXPECT_TRUE(d.problemText().contains(QString::fromUtf8(c.words))) << d.problemText().toStdString();
    EXPECT_EQ(d.currentProfile(), c.shownProfile) << "the profile at fault is shown";
    // The bytes on disk must be unchanged after a refusal: all profiles are checked before
    // anything is written.
    EXPECT_EQ(fileText(path), before);
  }
}

TEST_F(ProfileDialogTest, GoodEditsAreSavedInOrderAndReadBackTheSame) {
  ProfileDialog d(sorting::exampleProfiles(), path);
  rename(d, QStringLiteral("My 18650"));
  EXPECT_EQ(d.profileList()->item(0)->text(), QStringLiteral("My 18650")) << "the list follows the name";
  // Spaces around the number are accepted and dropped, as pasted text often carries them; the
  // value read back is 33.5.
  setCell(d, 1, ProfileDialog::kBinMaxR, QStringLiteral(" 33.5 "));
  d.addBin();
  const int last = d.binTable()->rowCount() - 1;
  // Name, colour and both resistance limits are filled in, but not the voltages. The profile is
  // accepted later, so a new bin must arrive with usable voltage limits already in it.
  setCell(d, last, ProfileDialog::kBinName, QStringLiteral("D"));
  setCell(d, last, ProfileDialog::kBinColour, QStringLiteral("#123456"));
  setCell(d, last, ProfileDialog::kBinMaxR, QStringLiteral("80"));
  setCell(d, last, ProfileDialog::kBinMinR, QStringLiteral("50"));
  d.binTable()->setCurrentCell(last, 0);
  // Moves D one place up, above C, so the order becomes A, B, D, C. The order decides which bin is
  // tried first and therefore has to survive the save.
  d.moveBin(-1);
  d.selectProfile(1);
  // The second example moves to the front and the renamed one becomes second. The new profile is
  // added after both, which gives the order checked below.
  d.moveProfile(-1);
  d.addProfile();
  rename(d, QStringLiteral("UPS 12V"));
  for (int r = 0; r < d.binTable()->rowCount(); ++r) {
    // Voltages of a 12 V battery, well above a single lithium cell, show that the limits are not
    // tied to the range of the examples.
    setCell(d, r, ProfileDialog::kBinMinV, QStringLiteral("12.6"));
    setCell(d, r, ProfileDialog::kBinMaxV, QStringLiteral("13.8"));
  }
  d.accept();
  ASSERT_EQ(d.result(), QDialog::Accepted) << d.problemText().toStdString();

  const ProfilesLoaded loaded = loadProfiles(path);
  ASSERT_TRUE(loaded.problem.isEmpty()) << loaded.problem.toStdString();
  // Compares what the file gives back with what the dialog reports as saved, so a field lost in
  // writing or reading is caught even if it is not among the checks below.
  EXPECT_EQ(loaded.profiles, d.saved());
  ASSERT_EQ(loaded.profiles.size(), 3u);
  EXPECT_EQ(loaded.profiles[0].name, sorting::exampleProfiles()[1].name);
  EXPECT_EQ(loaded.profiles[1].name, "My 18650");
  EXPECT_EQ(loaded.profiles[2].name, "UPS 12V");
  const auto& mine = loaded.profiles[1].bins;
  ASSERT_EQ(mine.size(), 4u);
  EXPECT_EQ(mine[1].maxResistanceMilliohm, 33.5);
  EXPECT_EQ(mine[2].name, "D");
  EXPECT_EQ(mine[2].minResistanceMilliohm, 50.0);
  EXPECT_EQ(mine[3].name, "C");
  EXPECT_FALSE(mine[3].minResistanceMilliohm) << "an empty minimum is none";
}

TEST_F(ProfileDialogTest, SaveFailureIsShownAndTheDialogStaysOpen) {
  // A plain file where the profiles' folder should be.
  const std::filesystem::path blocked = std::filesystem::path(dir.path().toStdString()) / "blocked";
  { std::ofstream(blocked) << "x"; }
  // The profiles are valid, so the one thing that can fail is the writing. The dialog must stay
  // open with the edits in it, or the operator's work would be lost.
  ProfileDialog d(sorting::exampleProfiles(), blocked / "profiles.json");
  d.accept();
  EXPECT_NE(d.result(), QDialog::Accepted);
  EXPECT_TRUE(d.problemText().contains(QStringLiteral("无法保存分选方案"))) << d.problemText().toStdString();
}

TEST_F(WorkbenchWindowTest, ProfilesSavedByTheDialogAreOfferedByTheChooser) {
  WorkbenchWindow* w = open();
  std::vector<sorting::GradeProfile> edited = sorting::exampleProfiles();
  // The extra profile goes last, so the entries before it keep their indexes and the chooser's
  // current choice can be compared.
  edited.push_back(metalsProfile());
  ProfileDialog d(edited, profilesPath());
  d.accept();
  ASSERT_EQ(d.result(), QDialog::Accepted);
  // Hands the saved list to the open window, which must refill its chooser without changing the
  // selected entry.
  w->setProfiles(d.saved());
  auto* chooser = part<QComboBox>(w, "ProfileChooser");
  ASSERT_EQ(chooser->count(), 3);
  EXPECT_EQ(chooser->itemText(2), QStringLiteral("Metals"));
  EXPECT_EQ(chooser->currentIndex(), 0) << "the choice stays";
  close(w);
  // The second opening gets nothing from the dialog directly, so three entries here mean that the
  // file itself holds the new profile.
  w = open();
  EXPECT_EQ(part<QComboBox>(w, "ProfileChooser")->count(), 3) << "read from the file again";
}

}  // namespace
}  // namespace varnodek::testing
