// varnodek-cli with a server: --server, VARNODEK_SERVER and the window's settings choose it; log
// and cells read every bench's rows from it with a bench column (a battery's round takes at
// every bench too), report cell and labels cells the shared battery records, or the bench's own
// log with one line on stderr while it is stopped; what a command wrote is forwarded before it
// ends, its batteries graded by their profiles' rules, and --verbose says the status bar's line.
// A real PostgreSQL 15 server.
#include <QSettings>
#include <cstdlib>
#include <fstream>

#include "cli_fixture.h"
#include "log/battery_records.h"
#include "log/sqlite_log.h"
#include "records/server_settings.h"
#include "support/graded_cells.h"
#include "support/pdf_tools.h"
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
    ASSERT_EQ(testing::writeOwnBenchRows(*local), "");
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

TEST_F(ServerCliTest, BatteriesACommandWroteReachTheServerGradedByTheirProfilesRules) {
  {
    auto local = log::openSqliteLog(logPath(), 0).log;
    ASSERT_TRUE(local);
    ASSERT_EQ(testing::captureGradedCells(*local, 1'766'000'001'000), "");
  }
  std::ofstream csv(file("cap.csv"));
  csv << "ID,Cap\n";
  for (const auto& [cell, mah] : testing::kGradedCapacities) csv << cell << "," << mah << "\n";
  csv.close();
  // Each command that writes battery records forwards them, the server grading them by the
  // session's profile: the capacity decides between A and B.
  const std::vector<std::string> commands[] = {
      {"cells", "import", file("cap.csv").string(), "--id", "ID", "--capacity", "Cap", "--unit", "mAh", "--server",
       conninfo()},
      {"cells", "set", "G-1", "G-2", "--location", "架2", "--server", conninfo()},
  };
  for (const std::vector<std::string>& args : commands) {
    const Result r = run(args);
    ASSERT_EQ(r.status, cli::kExitOk) << args[1] << ": " << r.err;
    EXPECT_EQ(serverValue(testing::kGradesOnServer), testing::kGradedByTheRules) << args[1];
  }
  // A reader of the server finds them graded.
  const Result shown = run({"cells", "show", "G-2", "--server", conninfo()});
  ASSERT_EQ(shown.status, cli::kExitOk) << shown.err;
  const std::string row = shown.out.substr(shown.out.find('\n') + 1);
  EXPECT_TRUE(contains(row.substr(0, row.find('\n')), "\tB\t")) << shown.out;
}

TEST_F(ServerCliTest, ABatterysHistoryHoldsItsRoundTakesFromWhereTheRestOfItIsRead) {
  // Bench two took the block on the server; this bench has a round of its own on a string of
  // the same names, not forwarded.
  ASSERT_EQ(testing::writeBenchTwoRound(conninfo()), "");
  {
    auto local = log::openSqliteLog(logPath(), 0).log;
    ASSERT_TRUE(local);
    ASSERT_EQ(testing::writeRound(*local, 1'766'000'002'000, 4.1), "");
  }
  const auto historyOf = [&](const Result& shown) {
    EXPECT_EQ(shown.status, cli::kExitOk) << shown.err;
    return shown.out.substr(shown.out.find("\n\n") + 2);
  };
  const std::string everyBench = historyOf(run({"cells", "show", testing::kRoundBlock, "--server", conninfo()}));
  EXPECT_TRUE(contains(everyBench, "\t巡检\t站1/组1 巡检 ")) << everyBench;
  EXPECT_TRUE(contains(everyBench, " 第 1 节\t" + kBenchTwo.name + "\t3.300\t")) << "with its bench: " << everyBench;
  EXPECT_FALSE(contains(everyBench, "4.100")) << everyBench;

  testServer().stop();
  const std::string own = historyOf(run({"cells", "show", testing::kRoundBlock, "--server", conninfo()}));
  EXPECT_TRUE(contains(own, " 第 1 节\t4.100\t")) << "the bench's own take: " << own;
  EXPECT_FALSE(contains(own, "3.300")) << own;
}

TEST_F(ServerCliTest, ABatterysReportAndLabelsReadItsSharedRecordFromTheServer) {
  const std::string report = file("cell.pdf").string();
  const Result made = run({"report", "cell", kSharedCell, "--output", report, "--server", conninfo()});
  ASSERT_EQ(made.status, cli::kExitOk) << made.err;
  EXPECT_FALSE(contains(made.err, "varnodek-cli:")) << made.err;
  const std::string text = testing::pdfText(report);
  // A capture at each bench, each with its bench; not the bench's own capture.
  for (const std::string& expected :
       {std::string("分选 COM1"), std::string("分选 COM2"), kBenchOne.name, kBenchTwo.name})
    EXPECT_TRUE(contains(text, expected)) << expected << " in " << text;
  EXPECT_FALSE(contains(text, "本机分选")) << text;
  // A battery only another bench knows: its labels from the server.
  const Result labelled =
      run({"labels", "cells", "OWN-2", "--output", file("own.pdf").string(), "--server", conninfo()});
  EXPECT_EQ(labelled.status, cli::kExitOk) << labelled.err;
  EXPECT_TRUE(labelled.out.starts_with("1 labels")) << labelled.out;

  // Stopped: the bench's own record after the one line; OWN-2 is not the bench's.
  testServer().stop();
  const Result away =
      run({"report", "cell", kSharedCell, "--output", file("away.pdf").string(), "--server", conninfo()});
  EXPECT_EQ(away.status, cli::kExitOk) << away.err;
  // The one line (Qt may say something of its own about the offscreen painting).
  const auto said = away.err.find("varnodek-cli: ");
  ASSERT_NE(said, std::string::npos) << away.err;
  EXPECT_TRUE(away.err.substr(said).starts_with("varnodek-cli: server unavailable (server refused the connection"))
      << away.err;
  EXPECT_EQ(lineCount(away.err.substr(said)), 1) << away.err;
  const std::string own = testing::pdfText(file("away.pdf").string());
  EXPECT_TRUE(contains(own, "本机分选")) << own;
  EXPECT_FALSE(contains(own, "分选 COM1")) << own;
  const Result unknown =
      run({"labels", "cells", "OWN-2", "--output", file("none.pdf").string(), "--server", conninfo()});
  EXPECT_EQ(unknown.status, cli::kExitFile) << unknown.err;
  EXPECT_TRUE(contains(unknown.err, "server unavailable")) << unknown.err;
  EXPECT_TRUE(contains(unknown.err, "no battery record of OWN-2")) << unknown.err;
  // A pack's report is the bench's own whatever the server: --server does not apply to it.
  EXPECT_EQ(run({"report", "pack", "P-0001", "--output", file("pack.pdf").string(), "--server", conninfo()}).status,
            cli::kExitUsage);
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
