// The window and its 测量记录 window when the log fails under them: a read error in the middle
// of an export (a damaged page in a large log) and stored rows that no longer match their raw
// replies publish nothing and say so; a write that fails for good stays in view until seen; a
// log another program holds is not a failure; a log file deleted while the host runs is said
// and a new one at its path takes the rest; a folder this user may not write says what to do.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QTableView>
#include <QTableWidget>

#include "log/sqlite_db.h"
#include "log/sqlite_log.h"
#include "support/damaged_log.h"
#include "support/permissions_bind.h"
#include "ui/log_keeper.h"
#include "ui/log_window.h"
#include "window_fixture.h"

namespace varnodek::testing {
namespace {

namespace fs = std::filesystem;

class LogFaultsTest : public WindowTest {
 protected:
  fs::path exportFolder() const { return fs::path(dir.path().toStdString()) / "Varnodek"; }
  std::size_t exported() const {
    std::error_code ec;
    if (!fs::exists(exportFolder(), ec)) return 0;
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(exportFolder()), fs::directory_iterator()));
  }

  LogWindow* openLogWindow(TForm1& w) {
    w.findChild<QAction*>(QStringLiteral("LogWindowItem"))->trigger();
    return w.logWindow();
  }

  static int rowOf(LogWindow* w, const QString& kind) {
    for (int r = 0; r < w->list()->rowCount(); ++r)
      if (w->list()->item(r, 1)->text() == kind) return r;
    return -1;
  }

  void liveReading(std::uint16_t resistance = 1234) {
    LiveFields l;
    l.resistance = resistance;
    l.voltage = 3700;
    l.verdict = 1;
    window->controller().comunicationTimer();
    comm.push(encodeLiveReply(1, l));
  }

  // Another connection does something to the window's log file.
  void change(const char* sql) {
    auto db = log::sqlite::Database::open(logPath().string());
    ASSERT_TRUE(db.ok());
    ASSERT_TRUE(db.value.exec(sql, "change the log").ok());
  }

  std::vector<QString> boxTexts() const {
    std::vector<QString> texts;
    for (const auto& b : dialogs.boxes) texts.push_back(b.text);
    return texts;
  }
};

TEST_F(LogFaultsTest, AReadErrorInTheMiddleOfAnExportPublishesNothingAndSaysWhatFailed) {
  const fs::path big = fs::path(dir.path().toStdString()) / "big.sqlite";
  makeLogWithDamagedPage(big.string(), 0.25);
  FakeComm line;
  auto w = windowOnLog(big, line);
  LogWindow* logs = openLogWindow(*w);
  ASSERT_NE(logs, nullptr);
  const int session = rowOf(logs, QStringLiteral("实时测量"));
  ASSERT_GE(session, 0) << logs->statusText().toStdString();
  logs->showEntry(session);
  for (const auto& exportIt :
       {std::function<void()>([&] { logs->exportCsv(); }), std::function<void()>([&] { logs->exportWorkbook(); })}) {
    exportIt();
    EXPECT_TRUE(logs->statusText().startsWith(QStringLiteral("读取测量记录失败，未导出: read readings: ")))
        << logs->statusText().toStdString();
    EXPECT_TRUE(logs->statusText().contains(QStringLiteral("malformed"))) << logs->statusText().toStdString();
    EXPECT_EQ(exported(), 0u) << "no file, no scratch file";
    EXPECT_TRUE(opened.empty());
  }
  // The table as shown stops at the damage too, and the status says why once it is met.
  QCoreApplication::processEvents();
  EXPECT_TRUE(logs->statusText().contains(QStringLiteral("malformed"))) << logs->statusText().toStdString();
  EXPECT_EQ(logs->detail()->model()->index(0, 1).data().toString(), QString());
}

TEST_F(LogFaultsTest, StoredRowsThatNoLongerMatchTheirRawReplyAreNamedAndNeitherShownNorExported) {
  std::array<int, 10> counts{};
  counts[2] = 5;
  linkUp(counts);
  for (int i = 0; i < 3; ++i) liveReading(static_cast<std::uint16_t>(2000 + i));
  download(5);
  // A disk's changed byte, as the store reads it back: a value that its reply does not say.
  change("UPDATE record SET r = 175.30 WHERE number = 3");
  change("UPDATE reading SET v = 9.99 WHERE id = (SELECT min(id) + 1 FROM reading)");

  LogWindow* logs = openLogWindow(*window);
  logs->showEntry(rowOf(logs, QStringLiteral("下载")));
  EXPECT_EQ(logs->statusText(),
            QStringLiteral("测量记录已损坏：存储器C 的第 3 条记录与其原始数据不符，未显示，也不能导出。"));
  EXPECT_EQ(logs->detail()->model()->rowCount(), 0);
  logs->exportWorkbook();
  EXPECT_EQ(exported(), 0u);

  logs->showEntry(rowOf(logs, QStringLiteral("实时测量")));
  logs->exportCsv();
  EXPECT_EQ(logs->statusText(), QStringLiteral("测量记录已损坏：第 2 条实时数据与其原始数据不符，未导出。"));
  EXPECT_EQ(exported(), 0u);
  EXPECT_TRUE(opened.empty());
}

TEST_F(LogFaultsTest, AWriteThatFailsForGoodStaysInViewUntilTheOperatorHasSeenIt) {
  linkUp();
  liveReading();
  change("PRAGMA foreign_keys = OFF; DROP TABLE reading;");
  liveReading();
  // Other texts take the status bar at once: the download's progress, the next reading.
  window->setStatusText(QStringLiteral("1/40 下载中...请勿关闭。"));
  EXPECT_TRUE(dialogs.boxes.empty()) << "never a box inside the line's receive handler";
  QCoreApplication::processEvents();
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_TRUE(dialogs.boxes[0].text.startsWith(QStringLiteral("写入测量记录失败: ")))
      << dialogs.boxes[0].text.toStdString();
  EXPECT_TRUE(dialogs.boxes[0].text.endsWith(QStringLiteral("测量照常进行，但不写入测量记录。")));
  EXPECT_EQ(window->findChild<QAction*>(QStringLiteral("LogWindowItem"))->toolTip(), dialogs.boxes[0].text);
  liveReading();
  QCoreApplication::processEvents();
  EXPECT_EQ(dialogs.boxes.size(), 1u) << "said once";
}

TEST_F(LogFaultsTest, ALogAnotherProgramHoldsIsNotAFailure_TheReadingsGoInWhenItIsFree) {
  log::TimeMs now = 1'700'000'000'000;
  window->controller().recorder().setClock([&] { return now; });
  window->logKeeper().current()->setBusyWaitMs(20);
  linkUp();
  liveReading(1000);
  auto holder = log::sqlite::Database::open(logPath().string());
  ASSERT_TRUE(holder.value.exec("BEGIN IMMEDIATE", "hold the lock").ok());
  for (int i = 1; i <= 4; ++i) {
    now += 1000;
    liveReading(static_cast<std::uint16_t>(1000 + i));
  }
  QCoreApplication::processEvents();
  EXPECT_TRUE(dialogs.boxes.empty());
  EXPECT_EQ(window->findChild<QAction*>(QStringLiteral("LogWindowItem"))->toolTip(), QStringLiteral("测量记录"));
  EXPECT_EQ(window->controller().recorder().waiting(), 4u);
  holder.value = log::sqlite::Database();
  now += 1000;
  liveReading(1005);
  const auto reader = log::openSqliteLogForReading(logPath().string());
  ASSERT_TRUE(reader.log) << reader.detail;
  const auto sessions = reader.log->sessions({}).value;
  ASSERT_EQ(sessions.size(), 1u);
  const auto rows = reader.log->readings(sessions[0].id, 0, 100).value;
  ASSERT_EQ(rows.size(), 6u) << "not one reading lost";
  for (std::size_t i = 0; i < rows.size(); ++i)
    EXPECT_DOUBLE_EQ(*rows[i].reading.values.resistanceMilliohm.value, (1000 + static_cast<int>(i)) / 1000.0);
}

TEST_F(LogFaultsTest, ALogFileDeletedWhileTheHostRunsIsSaidAndANewLogAtItsPathTakesTheRest) {
  linkUp();
  liveReading();
  LogWindow* logs = openLogWindow(*window);
  ASSERT_EQ(logs->list()->rowCount(), 1);
  ASSERT_TRUE(fs::remove(logPath()));
  liveReading(4321);
  QCoreApplication::processEvents();
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].text,
            QStringLiteral("测量记录文件 %1 已被删除或替换：已在原处新建测量记录，此后的数据写入新文件。")
                .arg(QString::fromStdString(logPath().string())));
  ASSERT_TRUE(fs::exists(logPath()));
  liveReading(4322);
  const auto reader = log::openSqliteLogForReading(logPath().string());
  ASSERT_TRUE(reader.log) << reader.detail;
  const auto sessions = reader.log->sessions({}).value;
  ASSERT_EQ(sessions.size(), 1u);
  EXPECT_EQ(sessions[0].readingCount, 2) << "the reading that found the file gone, and the next";
  // The 测量记录 window let go of the session that is on no disk, and lists the new log.
  EXPECT_EQ(logs->list()->rowCount(), 0);
  logs->refresh();
  ASSERT_EQ(logs->list()->rowCount(), 1);
  EXPECT_EQ(logs->list()->item(0, 4)->text(), QStringLiteral("2"));
}

TEST_F(LogFaultsTest, TheLogWindowNoticesAFileGoneBeforeAnyWrite) {
  linkUp();
  liveReading();
  ASSERT_TRUE(fs::remove(logPath()));
  LogWindow* logs = openLogWindow(*window);
  EXPECT_EQ(logs->list()->rowCount(), 0) << "no readings that are on no disk";
  QCoreApplication::processEvents();
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_TRUE(dialogs.boxes[0].text.contains(QStringLiteral("已被删除或替换")));
  liveReading();
  logs->refresh();
  ASSERT_EQ(logs->list()->rowCount(), 1);
  EXPECT_EQ(logs->list()->item(0, 4)->text(), QStringLiteral("1"));
}

TEST_F(LogFaultsTest, AFolderThisUserMayNotWriteSaysWhatToDo) {
  const fs::path place = fs::path(dir.path().toStdString()) / "locked";
  fs::create_directories(place);
  ASSERT_EQ(::chmod(place.c_str(), 0555), 0);
  FakeComm line;
  std::unique_ptr<TForm1> w;
  {
    const test::PermissionsBind bind;
    if (!bind.binds()) {
      ::chmod(place.c_str(), 0755);
      GTEST_SKIP() << "file permissions do not bind this process";
    }
    w = windowOnLog(place / "log.sqlite", line);
  }
  ::chmod(place.c_str(), 0755);
  EXPECT_TRUE(w->statusText().contains(
      QStringLiteral("请让当前用户可以写入文件夹 %1（例如 chmod u+w）").arg(QString::fromStdString(place.string()))))
      << w->statusText().toStdString();
  EXPECT_EQ(w->controller().recorder().logInUse(), nullptr);
}

}  // namespace
}  // namespace varnodek::testing
