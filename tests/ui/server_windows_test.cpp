// The 测量记录 and 电池档案 windows with a server: every bench's sessions, downloads, sorting
// sessions and batteries with a 工作台 column, a battery's history from both benches (its round
// takes too), edits kept in the bench's own log first, and the bench's own data under a banner
// while the server is stopped; the main window's forwarder grading what it ships by the
// profiles' rules. A real PostgreSQL 15 server, the windows offscreen.
#include <QAction>
#include <QDateTime>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <sstream>

#include "log/battery_records.h"
#include "log/read_store.h"
#include "log/sqlite_log.h"
#include "records/server_settings.h"
#include "support/graded_cells.h"
#include "support/pdf_tools.h"
#include "support/pg_test.h"
#include "support/two_benches.h"
#include "ui/battery_list_model.h"
#include "ui/battery_window.h"
#include "ui/cells_table_model.h"
#include "ui/log_keeper.h"
#include "ui/log_window.h"
#include "window_fixture.h"

namespace varnodek::testing {
namespace {

constexpr int kBenchListColumn = 8;

QString textOf(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Each test on a fresh database of the program's one server, and a bench's own log.
class ServerWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testServer().start()) << testServer().failure();
    database_ = testServer().freshDatabase();
    ASSERT_FALSE(database_.empty()) << testServer().failure();
    ASSERT_EQ(writeTwoBenches(conninfo()), "");
    local_ = log::openSqliteLog(dir_.filePath(QStringLiteral("log.sqlite")).toStdString(), 0).log;
    ASSERT_TRUE(local_);
    // The bench's own: a session, and its own capture of the battery both others measured.
    ASSERT_EQ(writeOwnBenchRows(*local_), "");
    reads_ = std::make_unique<log::ReadStore>(conninfo(), 2000);
  }
  void TearDown() override {
    // The next test finds the server running.
    ASSERT_TRUE(testServer().start()) << testServer().failure();
  }

  std::string conninfo() const { return testServer().conninfo(database_) + " sslmode=disable"; }
  log::ReadChoice choose(log::MeasurementLog* local) { return reads_->choose(local, now_); }

  std::unique_ptr<LogWindow> logWindow() {
    LogWindowSeams seams;
    seams.openLog = [this] { return local_.get(); };
    seams.chooseStore = [this](log::MeasurementLog* local) { return choose(local); };
    seams.exportFolder = dir_.filePath(QStringLiteral("Varnodek")).toStdString();
    auto w = std::make_unique<LogWindow>(std::move(seams));
    w->show();
    return w;
  }
  std::unique_ptr<BatteryWindow> batteryWindow() {
    BatteryWindowSeams seams;
    seams.openLog = [this] { return local_.get(); };
    seams.chooseStore = [this](log::MeasurementLog* local) { return choose(local); };
    seams.localWritten = [this] { ++localWrites_; };
    seams.exportFolder = dir_.filePath(QStringLiteral("Varnodek")).toStdString();
    seams.now = [] { return log::TimeMs{1'768'000'000'000}; };
    auto w = std::make_unique<BatteryWindow>(std::move(seams));
    w->resize(1180, 720);
    w->show();
    return w;
  }

  static QStringList column(const QTableWidget* list, int c) {
    QStringList out;
    for (int r = 0; r < list->rowCount(); ++r) out << list->item(r, c)->text();
    return out;
  }

  QTemporaryDir dir_;
  std::string database_;
  std::unique_ptr<log::MeasurementLog> local_;
  std::unique_ptr<log::ReadStore> reads_;
  log::TimeMs now_ = 1000;
  int localWrites_ = 0;
};

TEST_F(ServerWindowsTest, TheLogWindowListsEveryBenchsRowsWithItsBenchAndTheBenchsOwnWhileTheServerIsAway) {
  auto w = logWindow();
  EXPECT_EQ(w->readSource(), log::ReadSource::kServer);
  EXPECT_FALSE(w->serverBanner()->isVisible());
  // Two benches, each a session, a download and a sorting session; the bench's own are not there.
  ASSERT_EQ(w->list()->rowCount(), 6);
  EXPECT_FALSE(w->list()->isColumnHidden(kBenchListColumn));
  EXPECT_EQ(w->list()->horizontalHeaderItem(kBenchListColumn)->text(), QStringLiteral("工作台"));
  const QStringList benches = column(w->list(), kBenchListColumn);
  EXPECT_EQ(benches.count(textOf(kBenchOne.name)), 3) << benches.join(u',').toStdString();
  EXPECT_EQ(benches.count(textOf(kBenchTwo.name)), 3);
  EXPECT_EQ(benches.front(), textOf(kBenchTwo.name)) << "newest first over both benches";
  EXPECT_FALSE(column(w->list(), 2).contains(QStringLiteral("COM9")));
  // A row of the other bench opens from the server: the download's two records.
  const int download = static_cast<int>(column(w->list(), 1).indexOf(QStringLiteral("下载")));
  ASSERT_GE(download, 0);
  w->list()->setCurrentCell(download, 0);
  EXPECT_EQ(w->detail()->model()->rowCount(), 2) << w->statusText().toStdString();

  testServer().stop();
  w->refresh();
  EXPECT_EQ(w->readSource(), log::ReadSource::kLocalFallback);
  ASSERT_TRUE(w->serverBanner()->isVisible());
  EXPECT_TRUE(w->serverBanner()->text().startsWith(QStringLiteral("服务器不可用，显示的是本机数据")))
      << w->serverBanner()->text().toStdString();
  EXPECT_TRUE(w->serverBanner()->text().contains(QStringLiteral("服务器拒绝连接")));
  EXPECT_TRUE(w->list()->isColumnHidden(kBenchListColumn));
  ASSERT_EQ(w->list()->rowCount(), 2) << "the bench's own session and sorting session";
  EXPECT_TRUE(column(w->list(), 2).contains(QStringLiteral("COM9")));

  // Back after the wait: every bench's rows again, the banner gone.
  ASSERT_TRUE(testServer().start());
  now_ += log::kReadRetryMs;
  w->refresh();
  EXPECT_EQ(w->list()->rowCount(), 6);
  EXPECT_FALSE(w->serverBanner()->isVisible());
}

TEST_F(ServerWindowsTest, TheBatteryWindowShowsEveryBenchsBatteriesAndAHistoryFromBothAndEditsLocallyFirst) {
  auto w = batteryWindow();
  ASSERT_EQ(w->readSource(), log::ReadSource::kServer);
  BatteryListModel* model = w->listModel();
  ASSERT_EQ(model->rowCount(), 3);  // OWN-1, OWN-2, SHARED-7
  const int bench = log::kBatteryColumnCount;
  ASSERT_EQ(model->columnCount(), bench + 1);
  EXPECT_EQ(model->headerData(bench, Qt::Horizontal).toString(), QStringLiteral("工作台"));
  EXPECT_EQ(model->index(0, bench).data().toString(), textOf(kBenchOne.name));
  EXPECT_EQ(model->index(2, bench).data().toString(), textOf(kBenchTwo.name)) << "its latest capture's";

  ASSERT_TRUE(w->openBattery(QString::fromLatin1(kSharedCell)));
  ASSERT_EQ(w->events().size(), 2u) << "a capture at each bench";
  const CellsTableModel* history = w->historyModel();
  const int benchColumn = 3;  // after 时间, 事件, 来源
  EXPECT_EQ(history->headerData(benchColumn, Qt::Horizontal).toString(), QStringLiteral("工作台"));
  EXPECT_EQ(history->index(0, benchColumn).data().toString(), textOf(kBenchOne.name));
  EXPECT_EQ(history->index(1, benchColumn).data().toString(), textOf(kBenchTwo.name));

  // The edit goes to this bench's log, and the server has it only once it is forwarded.
  auto* location = w->findChild<QLineEdit*>(QStringLiteral("EditLocation"));
  ASSERT_NE(location, nullptr);
  location->setText(QStringLiteral("架3"));
  location->setModified(true);
  w->applyEdit();
  EXPECT_EQ(localWrites_, 1);
  EXPECT_TRUE(w->statusText().contains(QStringLiteral("已存入本机"))) << w->statusText().toStdString();
  const auto mine = local_->batteryRecords()->battery(kSharedCell);
  ASSERT_TRUE(mine.ok() && mine.value);
  EXPECT_EQ(mine.value->location, "架3");
  std::string onServer;
  ASSERT_EQ(testServer().admin(database_, "SELECT location FROM battery WHERE cell_id = $1", {kSharedCell}, &onServer),
            "");
  EXPECT_EQ(onServer, "");

  // Away: the bench's own batteries under the banner, no bench column.
  testServer().stop();
  w->refresh();
  ASSERT_TRUE(w->serverBanner()->isVisible());
  EXPECT_EQ(w->readSource(), log::ReadSource::kLocalFallback);
  ASSERT_EQ(model->rowCount(), 1);
  EXPECT_EQ(model->columnCount(), log::kBatteryColumnCount);
  EXPECT_EQ(model->index(0, static_cast<int>(log::BatteryColumn::kLocation)).data().toString(), QStringLiteral("架3"));
}

TEST_F(ServerWindowsTest, ABatterysHistoryHoldsItsRoundTakesFromWhereTheRestOfItIsRead) {
  // Bench two took the block on the server; this bench has a round of its own on a string of
  // the same names, not forwarded.
  ASSERT_EQ(writeBenchTwoRound(conninfo()), "");
  ASSERT_EQ(writeRound(*local_, 1'766'000'002'000, 4.1), "");
  auto w = batteryWindow();
  // Each take shown: position, R and bench.
  const auto takesShown = [&] {
    std::ostringstream out;
    for (const log::BatteryEvent& e : w->events())
      if (e.kind == log::BatteryEventKind::kRoundTake)
        out << e.roundTake.position << ":" << e.roundTake.resistanceMilliohm << ":" << e.bench << ";";
    return out.str();
  };
  ASSERT_EQ(w->readSource(), log::ReadSource::kServer);
  ASSERT_TRUE(w->openBattery(QString::fromUtf8(kRoundBlock)));
  EXPECT_EQ(takesShown(), "1:3.3:" + kBenchTwo.name + ";");
  const CellsTableModel* history = w->historyModel();
  const int eventColumn = 1;
  const int benchColumn = 3;  // after 时间, 事件, 来源
  int taken = -1;
  for (int row = 0; row < history->rowCount(); ++row)
    if (history->index(row, eventColumn).data().toString() == QStringLiteral("巡检")) taken = row;
  ASSERT_GE(taken, 0);
  EXPECT_EQ(history->index(taken, benchColumn).data().toString(), textOf(kBenchTwo.name));

  testServer().stop();
  w->refresh();
  ASSERT_EQ(w->readSource(), log::ReadSource::kLocalFallback);
  ASSERT_TRUE(w->openBattery(QString::fromUtf8(kRoundBlock)));
  EXPECT_EQ(takesShown(), "1:4.1:;") << "the bench's own take";
}

// The main window hands its server settings to the tool windows: 工具 → 测量记录 reads the server.
class ServerMainWindowTest : public WindowTest {
 protected:
  // The window's 数据库服务器 settings name the test server's database.
  void configureServer(const std::string& database) {
    QSettings settings(dir.filePath(QStringLiteral("varnodek.conf")), QSettings::IniFormat);
    BenchServerSettings values = loadServerSettings(settings);
    values.server.host = "127.0.0.1";
    values.server.port = std::to_string(testServer().port());
    values.server.database = database;
    values.server.user = kAdminRole;
    values.server.sslmode = "disable";
    values.benchName = QStringLiteral("本机");
    saveServerSettings(settings, values);
  }
};

TEST_F(ServerMainWindowTest, TheForwarderGradesTheBatteriesItShipsByTheirProfilesRules) {
  ASSERT_TRUE(testServer().start()) << testServer().failure();
  const std::string database = testServer().freshDatabase();
  log::MeasurementLog* local = window->logKeeper().open();
  ASSERT_NE(local, nullptr);
  ASSERT_EQ(captureGradedCells(*local, 1'766'000'001'000), "");
  log::CapacityImport file;
  file.importedMs = 1'766'000'002'000;
  file.fileName = "cap.csv";
  file.fileHash = "cafe";
  file.fileBytes = 30;
  int line = 1;
  for (const auto& [cell, mah] : kGradedCapacities) {
    log::CapacityResult r;
    r.cellId = cell;
    r.line = ++line;
    r.capacityMilliampHour = mah;
    file.rows.push_back(r);
  }
  ASSERT_TRUE(local->batteryRecords()->importCapacities(file).ok());
  configureServer(database);
  window->startForwarder();
  ASSERT_TRUE(window->forwarding());
  // The forwarder's own thread ships the log; the panel says when the server has all of it.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        window->serverStatusTick();
        return window->serverPanel()->text() == QStringLiteral("服务器：已同步");
      },
      60000))
      << window->serverPanel()->text().toStdString();
  std::string grades;
  ASSERT_EQ(testServer().admin(database, kGradesOnServer, {}, &grades), "");
  EXPECT_EQ(grades, kGradedByTheRules);
}

TEST_F(ServerMainWindowTest, WithAServerConfiguredTheToolWindowsReadIt) {
  ASSERT_TRUE(testServer().start()) << testServer().failure();
  const std::string database = testServer().freshDatabase();
  ASSERT_EQ(writeTwoBenches(testServer().conninfo(database)), "");
  configureServer(database);
  window->startForwarder();
  window->findChild<QAction*>(QStringLiteral("LogWindowItem"))->trigger();
  LogWindow* w = window->logWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->readSource(), log::ReadSource::kServer);
  QStringList benches;
  for (int r = 0; r < w->list()->rowCount(); ++r) benches << w->list()->item(r, kBenchListColumn)->text();
  EXPECT_TRUE(benches.contains(textOf(kBenchOne.name))) << benches.join(u',').toStdString();
  EXPECT_TRUE(benches.contains(textOf(kBenchTwo.name)));
  window->findChild<QAction*>(QStringLiteral("BatteryWindowItem"))->trigger();
  ASSERT_NE(window->batteryWindow(), nullptr);
  EXPECT_EQ(window->batteryWindow()->readSource(), log::ReadSource::kServer);

  // 工具 → 报告 → 电池: the shared record and both benches' captures, each with its bench.
  const report::PdfResult made = window->makeReport(ReportKind::kBattery, QString::fromLatin1(kSharedCell));
  ASSERT_TRUE(made.ok) << made.problem.toStdString();
  const std::string text = pdfText(made.path.string());
  for (const std::string& expected :
       {std::string("分选 COM1"), std::string("分选 COM2"), kBenchOne.name, kBenchTwo.name})
    EXPECT_TRUE(text.find(expected) != std::string::npos) << expected << " in " << text;
}

}  // namespace
}  // namespace varnodek::testing
