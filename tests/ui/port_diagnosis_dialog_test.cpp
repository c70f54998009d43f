// The 串口诊断 dialog over real pseudo-terminals, the simulator and a program holding a port:
// each slot's verdict, detail and fix in the table, rows coming slot by slot, a close
// midway, and through the window's 工具 menu the host's own port and scan left as they were.
#include "ui/port_diagnosis_dialog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <string>

#include "support/permissions_bind.h"
#include "support/port_scene.h"
#include "window_fixture.h"

namespace varnodek::testing {
namespace {

using test::PortScene;

// Table rows are not slot numbers, since ports without a device share one row, so the slot goes
// through tableRowOf first. A negative row gives "<no row>", which makes a missing row show up as
// a readable mismatch in EXPECT_EQ. An existing row must have an item in the asked column, as
// item() returns null for an unset cell.
QString cell(const PortDiagnosisDialog& d, int slot, PortDiagnosisColumn column) {
  const int r = d.tableRowOf(slot);
  return r >= 0 ? d.table()->item(r, column)->text() : QStringLiteral("<no row>");
}

QString pidText(const std::unique_ptr<SimProcess>& p) { return QString::number(p->pid()); }

// The dialog on the scene's ports, counting the host's begin and end.
class PortDiagnosisDialogTest : public ::testing::Test {
 protected:
  PortDiagnosisDialogTest() {
    PortDiagnosisSeams seams;
    // Both lambdas work on the fixture through this. The options are read when a run begins, not
    // when the dialog is built, so a change a test makes to them before run() takes effect.
    seams.begin = [this] {
      ++begins;
      return options;
    };
    seams.end = [this] { ++ends; };
    dialog = std::make_unique<PortDiagnosisDialog>(std::move(seams));
    dialog->show();
  }

  // run() returns while the check is still going on, and qWaitFor processes events until running()
  // turns false. The result is false if that takes longer than kSceneWaitMs, so callers assert on
  // it before reading the table.
  bool runToTheEnd() {
    dialog->run();
    return QTest::qWaitFor([&] { return !dialog->running(); }, test::kSceneWaitMs);
  }

  PortScene scene;
  // Initialised from scene, so it has to stay declared after it: members are built in declaration
  // order.
  PortDiagnosisOptions options = scene.options();
  std::unique_ptr<PortDiagnosisDialog> dialog;
  int begins = 0;
  int ends = 0;
};

struct ShownRow {
  int slot;
  const char* verdict;
  QString detailSays;  // a part of each; empty: the cell is empty
  QString fixSays;
};

TEST_F(PortDiagnosisDialogTest, EachSituationIsShownWithItsVerdictDetailAndFix) {
  ASSERT_TRUE(scene.ready()) << scene.problem;
  ASSERT_TRUE(runToTheEnd());
  // COM8..COM16 have no device: one line for them.
  ASSERT_EQ(dialog->table()->rowCount(), PortScene::kOwn + 1);
  // Rows count from 0 and slots from 1. With kOwn at 7, COM1 to COM7 fill rows 0 to 6 and the
  // shared line is row 7, which makes 8 rows in all.
  EXPECT_EQ(dialog->table()->item(PortScene::kOwn, kColumnPort)->text(), QStringLiteral("COM8–COM16"));
  EXPECT_EQ(dialog->table()->item(PortScene::kOwn, kColumnDetail)->text(),
            QStringLiteral("没有 com8–com16 链接，也没有第 8–16 个串口设备"));
  // The shared line exists only in the table; rows() still holds one result for each slot up to
  // kLastSlot.
  EXPECT_EQ(dialog->rows().size(), static_cast<std::size_t>(kLastSlot)) << "every port checked";
  EXPECT_EQ(begins, 1);
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(dialog->statusText(), QStringLiteral("检查完成：在 COM1 找到仪器"));

  // The same name and PID must appear in both the detail and the fix of the busy port, so the text
  // is built once from the live process.
  const QString holder = QStringLiteral("port_holder（PID %1）").arg(pidText(scene.busyHolder));
  const QString missingTarget = QString::fromStdString((scene.home.path() / "unplugged-ttyUSB0").string());
  // Texts are matched as fragments because the cells hold more than is listed here. The kLastSlot
  // entry reaches the shared line through tableRowOf, which shows that a slot inside the merged
  // range still finds its row.
  const ShownRow rows[] = {
      {PortScene::kInstrument, "找到仪器", QStringLiteral("仪器应答了连接请求"), QString()},
      {PortScene::kMissing, "设备不存在", QStringLiteral("链接的目标不存在"),
       missingTarget + QStringLiteral(" 不存在")},
      {PortScene::kBusy, "被占用", holder + QStringLiteral("打开了此端口"), holder + QStringLiteral(" 占用此端口")},
      {PortScene::kNoAnswer, "无应答", QStringLiteral("1500 ms 内无应答"), QStringLiteral("确认仪器已开机")},
      {PortScene::kReadByOther, "无应答", QStringLiteral("PID %1").arg(pidText(scene.reader)),
       QStringLiteral("可能读走了应答")},
      {PortScene::kNotSerial, "无法打开", QStringLiteral("not a serial device"), QStringLiteral("系统拒绝打开此设备")},
      {PortScene::kOwn, "本程序使用中", QStringLiteral("未检查"), QString()},
      {kLastSlot, "无设备", QStringLiteral("com8–com16 链接"), QStringLiteral("ls /dev/ttyUSB*")},
  };
  for (const ShownRow& want : rows) {
    SCOPED_TRACE("COM" + std::to_string(want.slot));
    EXPECT_EQ(cell(*dialog, want.slot, kColumnVerdict), QString::fromUtf8(want.verdict));
    const QString detail = cell(*dialog, want.slot, kColumnDetail);
    EXPECT_TRUE(detail.contains(want.detailSays)) << detail.toStdString();
    const QString fix = cell(*dialog, want.slot, kColumnFix);
    if (want.fixSays.isEmpty()) {
      EXPECT_EQ(fix, QString());
    } else {
      EXPECT_TRUE(fix.contains(want.fixSays)) << fix.toStdString();
    }
  }
  // A linked port shows both ends, the link and its target, even when the target does not exist.
  EXPECT_EQ(cell(*dialog, PortScene::kMissing, kColumnDevice),
            QString::fromStdString(scene.home.linkPath(PortScene::kMissing).string()) + QStringLiteral(" → ") +
                missingTarget);
  EXPECT_EQ(cell(*dialog, kLastSlot, kColumnDevice), QStringLiteral("—"));
  EXPECT_TRUE(scene.own.readAvailable().empty()) << "the port in use was written to";

  // Again: a fresh table, and the host told once more.
  ASSERT_TRUE(runToTheEnd());
  // Rows added to the old ones instead of replacing them would double this count.
  EXPECT_EQ(dialog->table()->rowCount(), PortScene::kOwn + 1);
  EXPECT_EQ(begins, 2);
  EXPECT_EQ(ends, 2);
}

TEST_F(PortDiagnosisDialogTest, UnreadablePseudoTerminalShowsThePermissionFix) {
  // Root ignores file modes, so mode 0 proves nothing unless permission checks apply to this
  // process. The object stays in scope until the run is over.
  const test::PermissionsBind permissions;
  if (!permissions.binds()) GTEST_SKIP() << "cannot make file permissions bind this process";
  test::Pty locked;
  ASSERT_EQ(::chmod(locked.slavePath().c_str(), 0), 0) << std::strerror(errno);
  // The slot is linked anew after the fixture took its options, so the check has to follow the
  // link as it stands when it runs.
  scene.home.link(PortScene::kNotSerial, locked.slavePath());
  ASSERT_TRUE(runToTheEnd());
  EXPECT_EQ(cell(*dialog, PortScene::kNotSerial, kColumnVerdict), QStringLiteral("无权限"));
  // The expected text comes from strerror itself, so the test does not depend on the system's
  // wording for EACCES.
  EXPECT_TRUE(cell(*dialog, PortScene::kNotSerial, kColumnDetail).contains(QString::fromUtf8(std::strerror(EACCES))));
  EXPECT_TRUE(cell(*dialog, PortScene::kNotSerial, kColumnFix).contains(QStringLiteral("dialout")));
}

TEST_F(PortDiagnosisDialogTest, RowsComeSlotBySlotAndClosingMidwayEndsTheRunOnce) {
  ASSERT_TRUE(scene.ready()) << scene.problem;
  dialog->run();
  // The silent port is given its full wait: the rows before it are on screen meanwhile.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return dialog->statusText() == QStringLiteral("正在检查 COM%1…").arg(PortScene::kNoAnswer); },
      test::kSceneWaitMs));
  EXPECT_TRUE(dialog->running());
  // The port being checked has no row until its verdict is in, so the count is one less than its
  // slot number.
  EXPECT_EQ(dialog->table()->rowCount(), PortScene::kNoAnswer - 1);
  EXPECT_FALSE(dialog->findChild<QPushButton*>(QStringLiteral("PortDiagnosisAgain"))->isEnabled());
  EXPECT_EQ(ends, 0);

  // No events are processed between the click and the checks below, so closing must hide the
  // dialog, stop the run and call end before click() returns.
  dialog->findChild<QPushButton*>(QStringLiteral("PortDiagnosisClose"))->click();
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_FALSE(dialog->running());
  EXPECT_EQ(ends, 1);
  // The probe's answer time passes: nothing more comes, and the host is not told twice.
  QTest::qWait(static_cast<int>(test::kSceneAnswerWait.count()) + 200);
  EXPECT_EQ(dialog->table()->rowCount(), PortScene::kNoAnswer - 1);
  EXPECT_EQ(ends, 1);
}

// --- through the window's 工具 menu, the scene's ports taken from the environment ---

class PortDiagnosisWindowTest : public WindowTest {
 protected:
  // ASSERT macros need a function returning void, so a missing item is reported with EXPECT and
  // answered with null, which callers assert on. trigger() runs the connected slots directly, so
  // the dialog can be fetched right after it.
  PortDiagnosisDialog* openFromTheMenu() {
    QAction* item = window->findChild<QAction*>(QStringLiteral("PortDiagnosisItem"));
    EXPECT_NE(item, nullptr);
    if (item == nullptr) return nullptr;
    item->trigger();
    return window->portDiagnosis();
  }

  PortScene scene;
};

TEST_F(WindowTest, ToolsMenuHoldsPortDiagnosisBetweenSeparatorsBeforeTheLanguage) {
  QStringList items;
  // The tools menu is the second on the bar, index 1. Items are compared by object name and in
  // full order, so any item added to or moved within the menu has to be entered in the list below.
  for (QAction* a : window->menuBar()->actions().value(1)->menu()->actions())
    items << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
  EXPECT_EQ(items, (QStringList{QStringLiteral("LogWindowItem"), QStringLiteral("LiveLoggingItem"),
                                QStringLiteral("WorkbenchItem"), QStringLiteral("BatteryWindowItem"),
                                QStringLiteral("PackItem"), QStringLiteral("RoundItem"), QStringLiteral("FastReadItem"),
                                QStringLiteral("ReportsItem"), QStringLiteral("-"), QStringLiteral("PortDiagnosisItem"),
                                QStringLiteral("ServerItem"), QStringLiteral("-"), QStringLiteral("LanguageItem")}));
  EXPECT_EQ(child<QAction>("PortDiagnosisItem")->text(), QStringLiteral("串口诊断"));
}

TEST_F(PortDiagnosisWindowTest, Linked_ThePortInUseIsNotProbedAndPollingGoesOn) {
  ASSERT_TRUE(scene.ready()) << scene.problem;
  // Linked on the scene's own slot, through the pseudo-terminal it names.
  for (int slot = 1; slot < PortScene::kOwn; ++slot) window->controller().ComFindTimer();
  comm.setDevicePath(scene.own.slavePath());
  linkUp();
  ASSERT_EQ(comm.CommName(), "COM7");
  // Finding the link leaves its own records. Dropping them means the loop over comm.events sees
  // only what happened after the dialog was opened.
  comm.clearRecords();

  PortDiagnosisDialog* d = openFromTheMenu();
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !d->running(); }, test::kSceneWaitMs));
  EXPECT_EQ(cell(*d, PortScene::kOwn, kColumnVerdict), QStringLiteral("本程序使用中"));
  EXPECT_EQ(cell(*d, PortScene::kInstrument, kColumnVerdict), QStringLiteral("找到仪器"));
  EXPECT_TRUE(scene.own.readAvailable().empty());
  // Writes are expected, because the host goes on polling while the wait above processes events.
  // An event of another kind would mean the check had disturbed the port.
  for (const auto& e : comm.events) EXPECT_EQ(e.kind, FakeComm::Event::Kind::Write) << "the host's port was reopened";
  EXPECT_TRUE(comm.isOpen());
  EXPECT_TRUE(window->controller().comunication().isActive());

  // The item again raises the same dialog and checks once more.
  EXPECT_EQ(openFromTheMenu(), d);
  EXPECT_TRUE(d->running());
  d->close();
}

TEST_F(PortDiagnosisWindowTest, BeforeTheLink_TheScanWaitsForTheCheckAndGoesOnAfterIt) {
  ASSERT_TRUE(scene.ready()) << scene.problem;
  // One tick opens a port and start() sets the scan's timer going, so there is both an open port
  // and an active timer for the dialog to suspend.
  window->controller().ComFindTimer();
  window->controller().ComFind().start();
  ASSERT_TRUE(comm.isOpen());

  PortDiagnosisDialog* d = openFromTheMenu();
  ASSERT_NE(d, nullptr);
  // Checked before any events are processed: the scan must be stopped and its port released by the
  // time the menu action returns, or the first probe could meet the host on the same port.
  EXPECT_FALSE(window->controller().ComFind().isActive());
  EXPECT_FALSE(comm.isOpen()) << "the scan's port stays open between probes";
  ASSERT_TRUE(QTest::qWaitFor([&] { return !d->running(); }, test::kSceneWaitMs));
  EXPECT_EQ(cell(*d, PortScene::kInstrument, kColumnVerdict), QStringLiteral("找到仪器"));
  EXPECT_TRUE(window->controller().ComFind().isActive());
  // Stopped by hand so that the next run begins with the scan off. If it is active at the end, the
  // closing of the dialog or the way out must have started it.
  window->controller().ComFind().stop();

  // Closed while running, then the way out: the scan is not started again by either.
  openFromTheMenu();
  // Guards the point of this part: had the run already finished, the click below would not test
  // leaving in the middle of one.
  ASSERT_TRUE(window->portDiagnosis()->running());
  window->BitBtn5Click();
  EXPECT_FALSE(window->controller().ComFind().isActive());
}

}  // namespace
}  // namespace varnodek::testing
