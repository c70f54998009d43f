// varnodek-cli with a server: --server, VARNODEK_SERVER and the window's settings choose it; log
// and cells read every bench's rows from it with a bench column, or the bench's own log with one
// line on stderr while it is stopped; what a command wrote is forwarded before it ends, and
// --verbose says the status bar's line. A real PostgreSQL 15 server.
#include <QSettings>
#include <cstdlib>

#include "cli_fixture.h"
#include "log/battery_records.h"
#include "log/sqlite_log.h"
#include "records/server_settings.h"
#include "support/pg_test.h"
#include "support/two_benches.h"

namespace varnodek::cli_test {
namespace {

using testing::kBenchOne;
using testing::kBenchTwo;
using testing::kSharedCell;
using testing::testServer;

int lineCount(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

class ServerCliTest : public CliTest {
 protected:
  void SetUp() override {
    ::unsetenv(kServerVariable);
    ASSERT_TRUE(testServer().start()) << testServer().failure();
    database_ = testServer().freshDatabase();
    ASSERT_FALSE(database_.empty()) << testServer().failure();
    ASSERT_EQ(testing::writeTwoBenches(conninfo()), "");
    // This bench's own log: a session on COM9 and its own capture of the shared battery.
    std::filesystem::create_directories(std::filesystem::path(logPath()).parent_path());
    auto local = log::openSqliteLog(logPath(), 0).log;
    ASSERT_TRUE(local);
    ASSERT_TRUE(local->beginSession({1'766'000'000'000, "COM9", ""}).ok());
    const auto sorting = local->beginSortSession({"本机分选", "{}", 1'766'000'000'100});
    ASSERT_TRUE(sorting.ok());
    log::Capture c;
    c.cellId = kSharedCell;
    c.capturedMs = 1'766'000'000'200;
    c.resistanceMilliohm = 30;
    c.voltageVolt = 3.5;
    ASSERT_TRUE(local->appendCapture(sorting.value, c).ok());
  }
  void TearDown() override {
    ::unsetenv(kServerVariable);
    ASSERT_TRUE(testServer().start()) << testServer().failure();
  }

  std::string conninfo() const { return testServer().conninfo(database_) + " sslmode=disable"; }
  std::string serverValue(const std::string& sql, const std::vector<std::string>& params = {}) {
    std::string value;
    EXPECT_EQ(testServer().admin(database_, sql, params, &value), "");
    return value;
  }
  // The window's 数据库服务器 settings, in this home.
  void configureInSettings() {
    QSettings settings(QString::fromStdString((home.path() / "varnodek" / "varnodek.conf").string()),
                       QSettings::IniFormat);
    BenchServerSettings values = loadServerSettings(settings);
    values.server.host = "127.0.0.1";
    values.server.port = std::to_string(testServer().port());
    values.server.database = database_;
    values.server.user = testing::kAdminRole;
    values.server.sslmode = "disable";
    saveServerSettings(settings, values);
  }

  std::string database_;
};

TEST_F(ServerCliTest, LogListsEveryBenchsRowsWithItsBenchFromEachWayOfNamingTheServer) {
  const auto expectServerSessions = [&](const Result& r, const char* how) {
    EXPECT_EQ(r.status, cli::kExitOk) << how << ": " << r.err;
    EXPECT_TRUE(r.out.starts_with("id\tstarted\tport\tdevice\treadings\tdownloads\tbench\n")) << how << ": " << r.out;
    EXPECT_EQ(lineCount(r.out), 3) << how << ": " << r.out;
    EXPECT_TRUE(contains(r.out, "\tCOM2\t/dev/ttyUSB0\t3\t1\t" + kBenchTwo.name + "\n")) << how << ": " << r.out;
    EXPECT_TRUE(contains(r.out, "\t" + kBenchOne.name + "\n")) << how;
    EXPECT_FALSE(contains(r.out, "COM9")) << how << ": the bench's own log is not read";
  };
  expectServerSessions(run({"log", "sessions", "--server", conninfo()}), "--server");
  EXPECT_FALSE(std::filesystem::exists(home.path() / "varnodek" / "varnodek.conf"))
      << "a reader makes no bench identity in the settings";
  ::setenv(kServerVariable, conninfo().c_str(), 1);
  expectServerSessions(run({"log", "sessions"}), "VARNODEK_SERVER");
  ::unsetenv(kServerVariable);
  configureInSettings();
  expectServerSessions(run({"log", "sessions"}), "the settings");

  // --server wins over the variable, which wins over the settings.
  ::setenv(kServerVariable, "host=127.0.0.1 port=1 connect_timeout=2", 1);
  expectServerSessions(run({"log", "sessions", "--server", conninfo()}), "--server over VARNODEK_SERVER");

  const Result downloads = run({"log", "downloads", "--server", conninfo()});
  EXPECT_TRUE(downloads.out.starts_with("id\tsession\tstarted\tended\tmemory\tasked\tstored\tend\tport\tbench\n"));
  EXPECT_TRUE(contains(downloads.out, "\tC\t2\t2\tcomplete\tCOM1\t" + kBenchOne.name + "\n")) << downloads.out;
  const Result sorting = run({"log", "sorting", "--server", conninfo()});
  EXPECT_TRUE(sorting.out.starts_with("id\tname\tstarted\tfinished\tcaptures\tprofile\tpacks\tbench\n")) << sorting.out;
  EXPECT_EQ(lineCount(sorting.out), 3);
}

TEST_F(ServerCliTest, CellsReadEveryBenchsRecordsAndABatterysHistoryFromBoth) {
  const Result list = run({"cells", "list", "--server", conninfo()});
  ASSERT_EQ(list.status, cli::kExitOk) << list.err;
  EXPECT_TRUE(contains(list.out, "\t工作台\n")) << list.out;
  EXPECT_EQ(lineCount(list.out), 4) << "OWN-1, OWN-2 and the shared one: " << list.out;
  const Result shown = run({"cells", "show", kSharedCell, "--server", conninfo()});
  ASSERT_EQ(shown.status, cli::kExitOk) << shown.err;
  const std::string history = shown.out.substr(shown.out.find("\n\n") + 2);
  EXPECT_EQ(lineCount(history), 3) << "a header and a capture at each bench: " << history;
  EXPECT_TRUE(contains(history, "\t分选 COM1\t" + kBenchOne.name + "\t")) << "beside the source: " << history;
  EXPECT_TRUE(contains(history, "\t分选 COM2\t" + kBenchTwo.name + "\t")) << history;
}

TEST_F(ServerCliTest, WithTheServerStoppedTheBenchsOwnLogIsReadAfterOneLine) {
  testServer().stop();
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"log", "sessions"}, std::vector<std::string>{"cells", "list"}}) {
    std::vector<std::string> withServer = args;
    withServer.insert(withServer.end(), {"--server", conninfo()});
    const Result r = run(withServer);
    EXPECT_EQ(r.status, cli::kExitOk) << r.err;
    EXPECT_EQ(lineCount(r.err), 1) << r.err;
    EXPECT_TRUE(r.err.starts_with("varnodek-cli: server unavailable (server refused the connection")) << r.err;
    EXPECT_TRUE(contains(r.err, "reading this bench's own log")) << r.err;
    EXPECT_EQ(lineCount(r.out), 2) << "the header and the bench's own row: " << r.out;
    EXPECT_FALSE(contains(r.out, "bench") || contains(r.out, "工作台")) << r.out;
  }
}

TEST_F(ServerCliTest, WhatACommandWroteIsForwardedBeforeItEndsAndVerboseSaysTheStatusLine) {
  startSim();
  const std::string sessions =
      "SELECT count(*) FROM session WHERE bench_id NOT IN ('" + kBenchOne.id + "', '" + kBenchTwo.id + "')";
  const Result counts = run({"counts", "--port", "COM1", "--server", conninfo(), "--verbose"});
  ASSERT_EQ(counts.status, cli::kExitOk) << counts.err;
  EXPECT_TRUE(contains(counts.err, "服务器：已同步\n")) << counts.err;
  // The bench's log went whole: its earlier session and the one this command began.
  EXPECT_EQ(serverValue(sessions), "2");
  EXPECT_EQ(serverValue("SELECT count(*) FROM session WHERE port = 'COM1' AND bench_id NOT IN ('" + kBenchOne.id +
                        "', '" + kBenchTwo.id + "')"),
            "1");

  // Stopped: the command's work is done and kept; what waits is said, and the status line.
  testServer().stop();
  const Result away = run({"counts", "--port", "COM1", "--server", conninfo(), "--verbose"});
  EXPECT_EQ(away.status, cli::kExitOk) << away.err;
  EXPECT_TRUE(contains(away.err, "varnodek-cli: server: 1 row not forwarded yet (server refused the connection"))
      << away.err;
  EXPECT_TRUE(contains(away.err, "服务器离线，1 条待上传\n")) << away.err;

  // Back: the next command that writes takes the waiting session along; synced, it says nothing.
  ASSERT_TRUE(testServer().start());
  const Result later = run({"cells", "set", kSharedCell, "--location", "架3", "--server", conninfo()});
  EXPECT_EQ(later.status, cli::kExitOk) << later.err;
  EXPECT_EQ(later.err, "");
  EXPECT_EQ(serverValue(sessions), "3");

  // A command that only reads forwards nothing: with --verbose it says where it read from.
  const Result read = run({"cells", "list", "--server", conninfo(), "--verbose"});
  EXPECT_EQ(read.err, "varnodek-cli: reading every bench's data from the server (--server)\n");
  // --no-log writes nothing, so there is nothing to forward or to say.
  const Result unlogged = run({"counts", "--port", "COM1", "--no-log", "--server", conninfo(), "--verbose"});
  EXPECT_EQ(unlogged.status, cli::kExitOk) << unlogged.err;
  EXPECT_FALSE(contains(unlogged.err, "服务器")) << unlogged.err;
}

TEST_F(ServerCliTest, AServerThatCannotBeUsedAsGivenIsRefusedInOneLine) {
  const Result password = run({"log", "sessions", "--server", conninfo() + " password=secret"});
  EXPECT_EQ(password.status, cli::kExitOk) << "the bench's own log is read";
  EXPECT_TRUE(contains(password.err, "server (--server): it holds a password")) << password.err;
  EXPECT_FALSE(contains(password.out, "bench"));
  ::setenv(kServerVariable, "host='unclosed", 1);
  const Result unreadable = run({"log", "sessions"});
  EXPECT_TRUE(unreadable.err.starts_with("varnodek-cli: server (VARNODEK_SERVER): ")) << unreadable.err;
  ::unsetenv(kServerVariable);
  const Result empty = run({"log", "sessions", "--server", ""});
  EXPECT_EQ(empty.status, cli::kExitUsage);
  const Result notHere = run({"ports", "--server", conninfo()});
  EXPECT_EQ(notHere.status, cli::kExitUsage);
  EXPECT_TRUE(contains(notHere.err, "--server does not apply")) << notHere.err;
}

}  // namespace
}  // namespace varnodek::cli_test
