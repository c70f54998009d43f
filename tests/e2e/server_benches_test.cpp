// Benches sharing one PostgreSQL server, each the real host program with a home of its own on
// its own simulator: a battery captured at one bench and again at the other shows both events
// from either bench's settings, through a server outage the benches measure on and lose nothing;
// a fast download with the server stopped part way; a host killed while it ships a backlog;
// and a server that refuses the password or does not answer, said in one line while the bench
// measures at its pace.
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <unistd.h>

#include <QAbstractItemModel>
#include <QDateTime>
#include <QSettings>
#include <QTableView>
#include <QTest>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <numeric>
#include <sstream>

#include "e2e/bench_home.h"
#include "e2e/cell_script_files.h"
#include "log/pg_db.h"
#include "log/pg_migrations.h"
#include "log/pg_schema.h"
#include "log/read_store.h"
#include "log/sqlite_log.h"
#include "records/server_settings.h"
#include "support/loopback_socket.h"
#include "support/pg_test.h"
#include "ui/battery_window.h"

namespace varnodek::e2e {
namespace {

using testing::kAdminRole;
using testing::kPasswordRole;

constexpr int kWaitMs = BenchHome::kWaitMs;
constexpr int kDownloadRecords = 300;
constexpr const char* kDownloadDone = "status 下载完成。";
constexpr const char* kSynced = "服务器：已同步";
constexpr const char* kOfflinePrefix = "服务器离线，";

// What must be on the server once for each row of a bench's log: its local ID and the fields
// a later change moves (a download's end and count, a session's readings, a capture's flags).
struct ForwardedTable {
  const char* table;
  const char* localRow;
  const char* serverRow;
};
const ForwardedTable kForwarded[] = {
    {"session", "id || ':' || reading_count", "local_id || ':' || reading_count"},
    {"reading", "id", "local_id"},
    {"download", "id || ':' || coalesce(end_kind, '') || ':' || record_count",
     "local_id || ':' || coalesce(end_kind::text, '') || ':' || record_count"},
    {"record", "id || ':' || number", "local_id || ':' || number"},
    {"sort_session", "id", "local_id"},
    {"capture", "id || ':' || cell_id || ':' || removed || replaced",
     "local_id || ':' || cell_id || ':' || removed::int || replaced::int"},
};

std::string summary(const std::vector<std::string>& rows) {
  if (rows.empty()) return "no rows";
  return std::to_string(rows.size()) + " rows " + rows.front() + " .. " + rows.back();
}

std::vector<std::string> oneToN(int n) {
  std::vector<std::string> out;
  for (int i = 1; i <= n; ++i) out.push_back(std::to_string(i));
  return out;
}

class ServerBenchesTest : public testing::PgServerTest {
 protected:
  void TearDown() override {
    // The next test finds the server running.
    ASSERT_TRUE(server().start()) << server().failure();
  }

  // The bench forwards to the test's database, its settings as the server dialog saves them.
  void useServer(BenchHome& bench, const std::map<QString, QVariant>& more = {}) {
    std::map<QString, QVariant> values = {{"server/host", "127.0.0.1"},
                                          {"server/port", QString::number(server().port())},
                                          {"server/database", QString::fromStdString(database())},
                                          {"server/user", kAdminRole},
                                          {"server/sslmode", "disable"}};
    for (const auto& [key, value] : more) values[key] = value;
    bench.settings(values);
  }

  std::string serverConninfo() const { return conninfo() + " sslmode=disable connect_timeout=5"; }

  // The first column of a query on the server; nothing when it cannot be asked (stopped, or
  // the tables not made yet).
  std::optional<std::vector<std::string>> onServer(const std::string& sql,
                                                   const std::vector<std::string>& params = {}) const {
    PGconn* conn = PQconnectdb(serverConninfo().c_str());
    std::optional<std::vector<std::string>> out;
    if (PQstatus(conn) == CONNECTION_OK) {
      std::vector<const char*> values;
      for (const auto& p : params) values.push_back(p.c_str());
      PGresult* result = PQexecParams(conn, sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(),
                                      nullptr, nullptr, 0);
      if (PQresultStatus(result) == PGRES_TUPLES_OK) {
        out.emplace();
        for (int r = 0; r < PQntuples(result); ++r) out->push_back(PQgetvalue(result, r, 0));
      }
      PQclear(result);
    }
    PQfinish(conn);
    return out;
  }

  // The numbers of the bench's records on the server, in the order the server took them.
  std::optional<std::vector<std::string>> recordNumbersOnServer(const BenchHome& bench) const {
    return onServer("SELECT r.number FROM record AS r JOIN download AS d ON d.id = r.download_id "
                    "WHERE d.bench_id = $1::uuid ORDER BY r.id",
                    {bench.benchId()});
  }

  int serverCount(const std::string& sql) const {
    const auto n = onServer(sql);
    return n && !n->empty() ? std::stoi(n->front()) : 0;
  }

  // "" when the server holds every row of the bench's log once, as the log has it; else the
  // first table that differs.
  std::string differences(const BenchHome& bench) const {
    const std::string id = bench.benchId();
    if (id.empty()) return "the bench has no ID yet";
    for (const ForwardedTable& t : kForwarded) {
      const auto mine = bench.local(std::string("SELECT ") + t.localRow + " FROM " + t.table + " ORDER BY id");
      const auto theirs = onServer(std::string("SELECT ") + t.serverRow + " FROM " + t.table +
                                       " WHERE bench_id = $1::uuid ORDER BY local_id",
                                   {id});
      if (!mine) return "the bench's log cannot be read";
      if (!theirs) return "the server cannot be asked";
      if (*mine != *theirs) return std::string(t.table) + ": the log has " + summary(*mine) + ", the server " + summary(*theirs);
    }
    return {};
  }

  ::testing::AssertionResult waitSynced(const BenchHome& bench) const {
    std::string last;
    if (QTest::qWaitFor(
            [&] {
              last = differences(bench);
              return last.empty();
            },
            kWaitMs))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << bench.name() << " is not on the server as in its log: " << last;
  }

  // Until the host's server panel has said a line starting with prefix.
  static ::testing::AssertionResult waitServerLine(BenchHome& bench, const std::string& prefix) {
    const auto said = [&] {
      const auto shown = bench.serverLines();
      return std::any_of(shown.begin(), shown.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    };
    if (QTest::qWaitFor(said, kWaitMs)) return ::testing::AssertionSuccess();
    std::string shown;
    for (const auto& l : bench.serverLines()) shown += "\n  " + l;
    return ::testing::AssertionFailure() << bench.name() << " never said \"" << prefix << "\"; it said:" << shown;
  }

  // varnodek-cli cells show ID run from the bench's home: the history's lines, header first.
  static std::vector<std::string> cliHistory(BenchHome& bench, const std::string& cell,
                                             const std::vector<std::string>& more = {}) {
    std::vector<std::string> args = {"cells", "show", cell};
    args.insert(args.end(), more.begin(), more.end());
    auto cli = bench.run(VARNODEK_CLI_BINARY, args);
    std::vector<std::string> out;
    bool history = false;
    while (const auto line = cli->readLine(kWaitMs)) {
      if (history) out.push_back(*line);
      history = history || line->empty();
    }
    EXPECT_EQ(cli->waitExit(kWaitMs), 0) << cli->log();
    return out;
  }
};

std::string writeCrate(const BenchHome& bench, std::span<const ScriptCell> cells, double hold = kHoldSeconds) {
  const std::string path = (bench.root() / "crate.cells").string();
  std::ofstream(path) << cellScript(cells, hold);
  return path;
}

// Grades are the example profile's; these tests look at where rows go, not at grades.
const ScriptCell kCrateOne[] = {{21.0, 4.18, "A"}, {30.0, 4.15, "B"}};
// The second bench's first cell is the first bench's first again (its counter starts at the
// same ID); the server is stopped after it and started again before the last.
const ScriptCell kCrateTwo[] = {{21.5, 4.17, "A"}, {23.0, 4.16, "A"}, {28.0, 4.12, "B"}, {24.0, 4.15, "A"}};

TEST_F(ServerBenchesTest, TwoBenchesForwardThroughAnOutageAndABatteryMeasuredAtBothShowsBothEventsFromEither) {
  BenchHome one("一号台"), two("二号台");
  useServer(one);
  useServer(two);
  one.startSim({"--cells", writeCrate(one, kCrateOne)});
  one.startHost(VARNODEK_WORKBENCH_DRIVER, {});
  ASSERT_TRUE(one.readUntil("captured " + idOf(2))) << one.host->log();

  // The second bench measures the first cell again while the first goes on logging readings.
  two.startSim({"--cells", writeCrate(two, kCrateTwo)});
  two.startHost(VARNODEK_WORKBENCH_DRIVER, {});
  ASSERT_TRUE(two.readUntil("captured " + idOf(1))) << two.host->log();
  ASSERT_TRUE(QTest::qWaitFor([&] { return serverCount("SELECT count(*) FROM capture") == 3; }, kWaitMs));

  // The server away: both benches measure on, the second captures two cells meanwhile.
  server().stop();
  ASSERT_TRUE(two.readUntil("captured " + idOf(3))) << two.host->log();
  for (BenchHome* bench : {&one, &two}) ASSERT_TRUE(waitServerLine(*bench, kOfflinePrefix));
  const int readingsAway = one.localCount("reading");
  ASSERT_TRUE(server().start()) << server().failure();
  ASSERT_TRUE(two.readUntil("captured " + idOf(4))) << two.host->log();
  one.stopSim();
  two.stopSim();
  for (BenchHome* bench : {&one, &two}) {
    ASSERT_TRUE(waitSynced(*bench));
    EXPECT_TRUE(waitServerLine(*bench, kSynced));
  }
  EXPECT_GT(one.localCount("reading"), readingsAway) << "the first bench logged nothing after the outage";
  EXPECT_EQ(two.localCount("capture"), 4);
  EXPECT_FALSE(one.benchId().empty());
  EXPECT_NE(one.benchId(), two.benchId()) << "each home its own bench";
  EXPECT_EQ(onServer("SELECT b.name FROM capture AS c JOIN bench AS b ON b.id = c.bench_id WHERE c.cell_id = $1 "
                     "ORDER BY c.captured_ms",
                     {idOf(1)}),
            (std::vector<std::string>{one.name(), two.name()}));

  // 电池档案 through each bench's settings: the battery's history from the server, each
  // event naming its bench.
  for (BenchHome* bench : {&one, &two}) {
    SCOPED_TRACE(bench->name());
    QSettings file(QString::fromStdString(bench->settingsPath().string()), QSettings::IniFormat);
    log::ReadStore reads(log::pg::composeConninfo(loadServerFields(file)), 5000);
    auto local = log::openSqliteLog(bench->logPath().string(), 0).log;
    ASSERT_NE(local, nullptr);
    BatteryWindowSeams seams;
    seams.openLog = [&local] { return local.get(); };
    seams.chooseStore = [&reads](log::MeasurementLog* mine) {
      return reads.choose(mine, QDateTime::currentMSecsSinceEpoch());
    };
    seams.exportFolder = bench->root() / "export";
    BatteryWindow records(std::move(seams));
    records.show();
    ASSERT_TRUE(records.openBattery(QString::fromStdString(idOf(1))));
    EXPECT_EQ(records.readSource(), log::ReadSource::kServer);
    std::vector<std::string> benches;
    for (const log::BatteryEvent& e : records.events()) {
      EXPECT_EQ(e.kind, log::BatteryEventKind::kCapture);
      benches.push_back(e.bench);
    }
    EXPECT_EQ(benches, (std::vector<std::string>{one.name(), two.name()}));
    const QAbstractItemModel& history = *records.history()->model();
    ASSERT_EQ(history.rowCount(), 2);
    constexpr int kBenchColumn = 3;  // after 时间, 事件, 来源
    EXPECT_EQ(history.headerData(kBenchColumn, Qt::Horizontal).toString(), QStringLiteral("工作台"));
    for (int r = 0; r < 2; ++r)
      EXPECT_EQ(history.index(r, kBenchColumn).data().toString().toStdString(), benches[static_cast<std::size_t>(r)]);

    // The command line from the bench's home, by its settings' server and by --server.
    for (const std::vector<std::string>& more : {std::vector<std::string>{}, {"--server", serverConninfo()}}) {
      const std::vector<std::string> lines = cliHistory(*bench, idOf(1), more);
      ASSERT_EQ(lines.size(), 3u) << "a header and a capture at each bench";
      EXPECT_NE(lines[1].find("\t" + one.name() + "\t"), std::string::npos) << lines[1];
      EXPECT_NE(lines[2].find("\t" + two.name() + "\t"), std::string::npos) << lines[2];
    }
  }
  for (BenchHome* bench : {&one, &two}) EXPECT_TRUE(bench->host->stop(kWaitMs));
}

TEST_F(ServerBenchesTest, AFastDownloadWithTheServerStoppedPartWayReachesItWholeAndInOrder) {
  BenchHome bench("三号台");
  useServer(bench, {{"download/fast", true}});
  // At the real line's pace: the download lasts long enough for the server to go part way.
  bench.startSim({"--wire", "--records", "C=" + std::to_string(kDownloadRecords)});
  bench.startHost(VARNODEK_HOST_DRIVER, {"C"});
  int partWay = 0;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        partWay = serverCount("SELECT count(*) FROM record");
        return partWay > 0;
      },
      kWaitMs));
  ASSERT_LT(partWay, kDownloadRecords) << "the whole download was on the server before it could be stopped";
  RecordProperty("records_on_the_server_when_stopped", partWay);
  server().stop();

  ASSERT_TRUE(bench.readUntil(kDownloadDone)) << "the download did not finish";
  EXPECT_EQ(bench.localCount("record"), kDownloadRecords);
  ASSERT_TRUE(waitServerLine(bench, kOfflinePrefix));
  ASSERT_TRUE(server().start()) << server().failure();
  bench.stopSim();
  ASSERT_TRUE(waitSynced(bench));
  EXPECT_TRUE(waitServerLine(bench, kSynced));
  // Under its download, in the order they came: the server's row order is the numbers'.
  EXPECT_EQ(recordNumbersOnServer(bench),
            oneToN(kDownloadRecords));
  EXPECT_EQ(onServer("SELECT end_kind || ':' || record_count FROM download"),
            std::vector<std::string>{std::to_string(static_cast<int>(log::DownloadEnd::kComplete)) + ":" +
                                     std::to_string(kDownloadRecords)});
  EXPECT_TRUE(bench.host->stop(kWaitMs));
}

// The pause between tries grows while the server is away, and the bench logs on meanwhile: the
// panel counts what waits as it grows, not what waited at the last try.
TEST_F(ServerBenchesTest, WhileTheServerIsAwayThePanelCountsWhatWaitsAsItGrows) {
  BenchHome bench("七号台");
  useServer(bench);
  server().stop();
  // One cell on the probes: a reading logged every 250 ms.
  const ScriptCell held[] = {{21.0, 4.18, "A"}};
  bench.startSim({"--cells", writeCrate(bench, held, 60.0)});
  bench.startHost(VARNODEK_WORKBENCH_DRIVER, {});
  ASSERT_TRUE(waitServerLine(bench, kOfflinePrefix));
  // Tries come 1, 2, 4 and 8 s apart: counted only at the tries, 15 s show five counts at most.
  const auto counts = [&] {
    std::vector<int> out;
    for (const std::string& l : bench.serverLines())
      if (l.rfind(kOfflinePrefix, 0) == 0) out.push_back(std::stoi(l.substr(std::strlen(kOfflinePrefix))));
    return out;
  };
  constexpr std::size_t kCountsShown = 8;
  EXPECT_TRUE(QTest::qWaitFor([&] { return counts().size() >= kCountsShown; }, 15000))
      << "the panel's count stood still between tries: " << counts().size() << " counts shown";
  const std::vector<int> shown = counts();
  EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end())) << "the count went down while nothing was shipped";

  // Back: everything once, and the panel says so.
  ASSERT_TRUE(server().start()) << server().failure();
  bench.stopSim();
  ASSERT_TRUE(waitSynced(bench));
  EXPECT_TRUE(waitServerLine(bench, kSynced));
  EXPECT_TRUE(bench.host->stop(kWaitMs));
}

// Where the host is killed while it ships its backlog.
struct KillPoint {
  const char* name;
  // true: in the middle of the batch (the server's record table held by the test, so the
  // batch waits there); false: after the server committed the batch and before the bench
  // noted it (its log held by the test, so the note cannot be written).
  bool midBatch;
};

class KilledWhileForwarding : public ServerBenchesTest, public ::testing::WithParamInterface<KillPoint> {};

TEST_P(KilledWhileForwarding, StartedAgainTheServerHoldsEveryRowOnce) {
  // The server's tables are made before the outage, so the test can hold one of them.
  {
    auto opened = log::pg::Connection::open(serverConninfo());
    ASSERT_TRUE(opened.ok()) << opened.error->message;
    const auto migrated = log::pg::migrateServer(opened.value, log::pg::serverMigrations());
    ASSERT_TRUE(migrated.ok()) << migrated.error->message;
  }
  BenchHome bench("四号台");
  useServer(bench, {{"download/fast", true}});
  server().stop();
  // A backlog: a download logged while the server is away.
  bench.startSim({"--records", "C=" + std::to_string(kDownloadRecords)});
  bench.startHost(VARNODEK_HOST_DRIVER, {"C"});
  ASSERT_TRUE(bench.readUntil(kDownloadDone)) << "the download did not finish";
  bench.stopSim();
  ASSERT_EQ(bench.localCount("record"), kDownloadRecords);

  ASSERT_TRUE(server().start()) << server().failure();
  PGconn* holder = PQconnectdb(serverConninfo().c_str());
  ASSERT_EQ(PQstatus(holder), CONNECTION_OK) << PQerrorMessage(holder);
  std::optional<log::sqlite::Database> heldLog;
  const auto exec = [holder](const char* sql) {
    PGresult* r = PQexec(holder, sql);
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    PQclear(r);
    return ok;
  };
  if (GetParam().midBatch) {
    ASSERT_TRUE(exec("BEGIN"));
    ASSERT_TRUE(exec("LOCK TABLE record IN SHARE MODE"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          return serverCount("SELECT count(*) FROM pg_locks WHERE NOT granted AND relation = 'record'::regclass") > 0;
        },
        kWaitMs))
        << "the forwarder never reached the records";
  } else {
    auto opened = log::sqlite::Database::open(bench.logPath().string());
    ASSERT_TRUE(opened.ok());
    heldLog = std::move(opened.value);
    ASSERT_TRUE(heldLog->exec("BEGIN IMMEDIATE", "hold the log").ok());
    ASSERT_TRUE(QTest::qWaitFor([&] { return serverCount("SELECT count(*) FROM record") == kDownloadRecords; },
                                kWaitMs))
        << "the batch never reached the server";
  }
  ASSERT_TRUE(bench.host->kill());
  ASSERT_EQ(bench.host->waitExit(kWaitMs), 128 + SIGKILL);
  if (heldLog) {
    ASSERT_TRUE(heldLog->exec("ROLLBACK", "let the log go").ok());
    heldLog.reset();
    EXPECT_EQ(bench.local("SELECT last_id FROM forward_cursor WHERE name = 'record'"), std::vector<std::string>{})
        << "the bench noted the batch after all";
  }
  if (GetParam().midBatch) {
    ASSERT_TRUE(exec("ROLLBACK"));
  }
  PQfinish(holder);
  EXPECT_EQ(serverCount("SELECT count(*) FROM record"), GetParam().midBatch ? 0 : kDownloadRecords)
      << "a cut-off batch keeps nothing, a committed one everything";

  // Started again with the same home and no instrument: it ships what the server lacks.
  bench.startHost(VARNODEK_HOST_DRIVER, {"-"});
  ASSERT_TRUE(waitSynced(bench));
  EXPECT_TRUE(waitServerLine(bench, kSynced));
  EXPECT_EQ(recordNumbersOnServer(bench),
            oneToN(kDownloadRecords));
  EXPECT_TRUE(bench.host->stop(kWaitMs));
}

INSTANTIATE_TEST_SUITE_P(At, KilledWhileForwarding,
                         ::testing::Values(KillPoint{"InTheMiddleOfABatch", true},
                                           KillPoint{"BeforeTheBenchNotedTheServersCommit", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A TCP port that takes connections and never says a word.

struct Unusable {
  const char* name;
  bool wrongPassword;  // else the server's address is a port that never answers
  const char* line;    // the panel's line starts so
  const char* tip;     // and its tooltip, the reason
};

class UnusableServer : public ServerBenchesTest, public ::testing::WithParamInterface<Unusable> {};

TEST_P(UnusableServer, SaidInOneLineWhileTheBenchMeasuresAndCapturesAtItsPace) {
  const Unusable& u = GetParam();
  BenchHome bench("五号台");
  const testing::LoopbackSocket silent(true);
  if (u.wrongPassword) {
    const std::filesystem::path passfile = bench.root() / "pgpass";
    std::ofstream(passfile) << "127.0.0.1:" << server().port() << ":*:" << kPasswordRole << ":not the password\n";
    std::filesystem::permissions(passfile, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    useServer(bench, {{"server/user", kPasswordRole}, {"server/passfile", QString::fromStdString(passfile.string())}});
  } else {
    ASSERT_GT(silent.port(), 0);
    useServer(bench, {{"server/port", QString::number(silent.port())}});
  }
  const ScriptCell crate[] = {{21.0, 4.18, "A"}, {30.0, 4.15, "B"}, {23.0, 4.16, "A"}};
  bench.startSim({"--cells", writeCrate(bench, crate)});
  bench.startHost(VARNODEK_WORKBENCH_DRIVER, {});
  ASSERT_TRUE(bench.readUntil("captured " + idOf(3))) << bench.host->log();
  ASSERT_TRUE(waitServerLine(bench, u.line));
  bench.stopSim();

  // One line: once said, it stays (an offline line counts up what waits).
  const std::vector<std::string> said = bench.serverLines();
  const auto first = std::find_if(said.begin(), said.end(), [&](const std::string& l) { return l.rfind(u.line, 0) == 0; });
  ASSERT_NE(first, said.end());
  RecordProperty("server_line", *first);
  for (auto l = first; l != said.end(); ++l) {
    if (u.wrongPassword)
      EXPECT_EQ(*l, *first) << "the line changed";
    else
      EXPECT_EQ(l->rfind(kOfflinePrefix, 0), 0u) << *l;
  }
  std::string tip;
  for (const std::string& l : bench.lines)
    if (l.rfind("server-tip ", 0) == 0) tip = l.substr(11);
  EXPECT_EQ(tip.rfind(u.tip, 0), 0u) << tip;

  // Measured at the workbench's pace meanwhile: no reading waited on the server.
  EXPECT_EQ(bench.localCount("capture"), 3);
  const auto times = bench.local("SELECT host_ms FROM reading ORDER BY id");
  ASSERT_TRUE(times);
  ASSERT_GT(times->size(), 10u);
  long long longest = 0;
  for (std::size_t i = 1; i < times->size(); ++i)
    longest = std::max(longest, std::stoll((*times)[i]) - std::stoll((*times)[i - 1]));
  // A connect waits up to five seconds on a silent server; a reading is due every 250 ms.
  EXPECT_LT(longest, 2000) << "readings stalled while the forwarder waited on the server";
  EXPECT_TRUE(bench.host->stop(kWaitMs));
}

// A connect to a silent server takes seconds: meanwhile the panel counts the backlog that
// waits, as it does once the try has failed, not nothing.
TEST_F(ServerBenchesTest, ABacklogWaitingForASilentServerIsCountedFromTheFirstLine) {
  BenchHome bench("六号台");
  const testing::LoopbackSocket silent(true);
  ASSERT_GT(silent.port(), 0);
  useServer(bench, {{"server/port", QString::number(silent.port())}});
  // Memory E's 17 records logged while the server does not answer.
  bench.startSim({"--records", "E=17"});
  bench.startHost(VARNODEK_HOST_DRIVER, {"E"});
  ASSERT_TRUE(bench.readUntil(kDownloadDone)) << "the download did not finish";
  bench.stopSim();
  ASSERT_TRUE(bench.host->stop(kWaitMs));

  // Started again with nothing more to log: every line says the same count.
  bench.startHost(VARNODEK_HOST_DRIVER, {"-"});
  // The tooltip says why once the first try has failed.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        bench.drain();
        return std::any_of(bench.lines.begin(), bench.lines.end(),
                           [](const std::string& l) { return l.rfind("server-tip 服务器无应答", 0) == 0; });
      },
      kWaitMs))
      << "the first try never ended";
  const std::vector<std::string> said = bench.serverLines();
  ASSERT_GE(said.size(), 1u);
  EXPECT_EQ(said.front().rfind(kOfflinePrefix, 0), 0u) << said.front();
  EXPECT_EQ(said.front().find("，0 条"), std::string::npos) << "the backlog not counted: " << said.front();
  for (const std::string& l : said) EXPECT_EQ(l, said.front());
  EXPECT_TRUE(bench.host->stop(kWaitMs));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, UnusableServer,
    ::testing::Values(Unusable{"WrongPassword", true, "服务器：身份验证失败", "身份验证失败"},
                      Unusable{"NoAnswer", false, "服务器离线，", "服务器无应答"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace varnodek::e2e
