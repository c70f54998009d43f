// Everything a bench logs besides its measurements reaches the server: the battery records
// with their edits, imports, results, packs and regrades, and the maintenance rounds, with the
// changes of rows already sent; a batch cut off before its commit sent again without doubles;
// one battery for a cell ID seen at two benches, its edits resolved by time; packs of two
// benches kept apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "forward_fixture.h"
#include "log/battery_records.h"
#include "log/maintenance_rounds.h"

namespace varnodek::log::testing {

namespace {

Capture cell(const std::string& id, TimeMs at, double r = 22, double v = 3.6) {
  Capture c;
  c.cellId = id;
  c.capturedMs = at;
  c.resistanceMilliohm = r;
  c.voltageVolt = v;
  c.temperatureCelsius = 24.5;
  c.grade = "A";
  return c;
}

CapacityImport capacities(const std::string& hash, const std::vector<std::pair<std::string, double>>& rows,
                          TimeMs at) {
  CapacityImport f;
  f.importedMs = at;
  f.fileName = hash + ".csv";
  f.fileHash = hash;
  f.fileBytes = 100;
  f.mappingName = "m";
  f.createUnknown = true;
  int line = 1;
  for (const auto& [id, mah] : rows) {
    CapacityResult r;
    r.cellId = id;
    r.line = ++line;
    r.capacityMilliampHour = mah;
    f.rows.push_back(r);
  }
  return f;
}

BatteryEdit locationEdit(const std::string& where) {
  BatteryEdit e;
  e.location = where;
  return e;
}

// Tables of the bench's log, each with the rows a bench's own count of it must equal on the
// server: those with (bench, local id) counted for the bench, the others whole.
struct Table {
  const char* name;
  bool benchKeyed;
};
constexpr Table kForwardedTables[] = {
    {"session", true},          {"sort_session", true},   {"download", true},     {"reading", true},
    {"record", true},           {"capture", true},        {"capacity_import", true}, {"capacity_result", true},
    {"self_discharge", true},   {"pack", true},           {"pack_move", true},    {"battery_change", true},
    {"regrade", true},          {"site", true},           {"battery_string", true}, {"string_block", true},
    {"round", true},            {"round_take", true},     {"pack_cell", false},   {"regrade_capture", false},
    {"block_reference", false}, {"battery", false},
};

class ForwardKindsTest : public ForwardTest {
 protected:
  static std::string localValue(const std::string& path, const std::string& sql) {
    auto db = sqlite::Database::open(path);
    if (!db.ok()) return "cannot open";
    auto q = sqlite::Statement::prepare(db.value, sql.c_str(), "read");
    if (!q.ok()) return q.error->message;
    std::string out;
    for (;;) {
      const auto row = q.value.step();
      if (!row.ok() || !row.value) break;
      out += (out.empty() ? "" : ",") + q.value.text(0);
    }
    return out;
  }
  // Every table of the bench's log holds as many rows on the server as on the bench.
  void expectEveryTableArrived(Bench& bench, const pg::BenchIdentity& identity) {
    for (const Table& t : kForwardedTables) {
      const std::string where = t.benchKeyed ? " WHERE bench_id = '" + identity.id + "'" : "";
      EXPECT_EQ(value(std::string("SELECT count(*) FROM ") + t.name + where),
                localValue(bench.path(), std::string("SELECT count(*) FROM ") + t.name))
          << t.name;
    }
  }
  // The bench's own records of every kind, as the program writes them.
  struct Logged {
    RowId sort = 0, string = 0, round = 0, recordsPack = 0;
  };
  Logged logEveryKind(Bench& bench) {
    Logged out;
    MeasurementLog& log = bench.log();
    BatteryRecords& records = *log.batteryRecords();
    bench.measure(5, 3);
    out.sort = log.beginSortSession({"s", "{}", kNowMs}).value;
    std::vector<RowId> captures;
    for (int i = 1; i <= 5; ++i) captures.push_back(log.appendCapture(out.sort, cell("C" + std::to_string(i), kNowMs + i)).value);
    EXPECT_TRUE(records.importCapacities(capacities("h1", {{"C1", 3100}, {"C2", 2900}, {"N1", 3000}}, kNowMs + 10)).ok());
    SelfDischargeRecord sd;
    sd.cellId = "C1";
    sd.measuredMs = kNowMs + 20;
    sd.voltageVolt = 3.58;
    sd.earlierCaptureId = captures[0];
    sd.earlierMs = kNowMs + 1;
    sd.earlierVoltageVolt = 3.6;
    sd.dropMillivolt = 20;
    sd.restMs = 86400000;
    sd.millivoltPerDay = 20;
    EXPECT_TRUE(records.recordSelfDischarge(sd).ok());
    EXPECT_TRUE(records.editBatteries({"C1", "C2"}, locationEdit("架1"), kNowMs + 30).ok());
    PackRecord pack;
    pack.madeMs = kNowMs + 40;
    pack.series = 2;
    pack.parallel = 1;
    pack.cells = {{1, 1, captures[0], "C1", 22, 3.6, "A"}, {2, 1, captures[1], "C2", 22, 3.6, "A"}};
    EXPECT_TRUE(log.savePack(out.sort, pack).ok());
    Regrade regrade;
    regrade.madeMs = kNowMs + 50;
    regrade.profileJson = "{\"edited\":1}";
    regrade.changes = {{captures[1], "B", ""}};
    EXPECT_TRUE(log.regradeSortSession(out.sort, regrade).ok());
    BatteryPackRequest fromRecords;
    fromRecords.madeMs = kNowMs + 60;
    fromRecords.holderName = "records pack";
    fromRecords.holderProfileJson = "{}";
    fromRecords.series = 2;
    fromRecords.parallel = 1;
    fromRecords.cells = {{1, 1, "C3"}, {2, 1, "C4"}};
    const auto saved = records.saveBatteryPack(fromRecords);
    EXPECT_TRUE(saved.ok()) << (saved.error ? saved.error->message : "");
    out.recordsPack = saved.value;

    MaintenanceRounds& rounds = *log.maintenanceRounds();
    const RowId site = rounds.addSite({"站1", "路1", "", kNowMs}).value;
    StringRecord s;
    s.site = site;
    s.name = "组1";
    s.blockCount = 3;
    s.blockModel = "GFM-100";
    s.createdMs = kNowMs;
    out.string = rounds.addString(s).value;
    EXPECT_TRUE(rounds.setReference("站1-组1-001", 3.5, kNowMs + 70).ok());
    out.round = rounds.beginRound({out.string, kNowMs + 80, "Li"}).value;
    for (int position = 1; position <= 3; ++position)
      EXPECT_TRUE(rounds.addTake(out.round, {position, kNowMs + 80 + position, 3.0 + position, 2.2, 25.0, false},
                                 std::min(position + 1, 3))
                      .ok());
    return out;
  }
};

TEST_F(ForwardKindsTest, EveryKindArrivesWithItsChangesAndACutBatchIsSentAgainWithoutDoubles) {
  Bench bench(conninfo(), kBenchA);
  const Logged logged = logEveryKind(bench);
  // The first try is cut off before its commit: the server keeps nothing of it.
  bool ended = false;
  bench.engine().setBeforeCommit([&] {
    if (!ended) ended = server().terminateBackend(bench.engine().backendPid());
  });
  ASSERT_FALSE(bench.engine().step(kNowMs).ok());
  ASSERT_TRUE(ended);
  EXPECT_EQ(value("SELECT count(*) FROM battery"), "0");
  drained(bench);
  expectEveryTableArrived(bench, kBenchA);

  // The summaries the server worked out are the bench's.
  // Numbers as integers: the two databases spell a real as text differently.
  const std::string summary =
      "SELECT cell_id || ':' || CAST(state AS TEXT) || ':' || location || ':'"
      " || coalesce(CAST(CAST(capacity_mah AS INTEGER) AS TEXT), '-') || ':'"
      " || coalesce(CAST(CAST(self_discharge AS INTEGER) AS TEXT), '-') || ':' || CAST(pack_group AS TEXT)"
      " FROM battery ORDER BY cell_id";
  EXPECT_EQ(value(summary), localValue(bench.path(), summary));
  EXPECT_EQ(value("SELECT grade FROM capture WHERE cell_id = 'C2'"), "B");
  EXPECT_EQ(value("SELECT old_grade || '>' || new_grade FROM regrade_capture"), "A>B");
  EXPECT_EQ(value("SELECT b.cell_id FROM battery AS b JOIN pack AS p ON p.id = b.pack_id"
                  " WHERE p.local_id = " + std::to_string(logged.recordsPack) + " ORDER BY b.cell_id"),
            "C3,C4");

  // Then rows already sent change: a cell of the records' pack replaced by a spare, a block
  // replaced, a block measured again, the round finished and made the baseline, a reference
  // cleared, an edit.
  MaintenanceRounds& rounds = *bench.log().maintenanceRounds();
  ASSERT_TRUE(bench.log().batteryRecords()->changePackCell(logged.recordsPack, "C4", "C5", kNowMs + 100).ok());
  ASSERT_TRUE(rounds.addTake(logged.round, {2, kNowMs + 101, 3.9, 2.2, 25.0, true}, 3).ok());
  ASSERT_TRUE(rounds.setFigures(logged.round, {54.0, 1.5, 24.0}).ok());
  ASSERT_TRUE(rounds.setRoundState(logged.round, RoundState::kFinished, kNowMs + 102).ok());
  ASSERT_TRUE(rounds.setBaselineRound(logged.string, logged.round).ok());
  ASSERT_TRUE(rounds.replaceBlock(logged.string, 3, std::nullopt, kNowMs + 103).ok());
  ASSERT_TRUE(rounds.setReference("站1-组1-001", std::nullopt, kNowMs + 104).ok());
  ASSERT_TRUE(bench.log().batteryRecords()->editBatteries({"C1"}, locationEdit("架2"), kNowMs + 105).ok());
  EXPECT_GT(bench.pending(), 0);
  drained(bench);
  expectEveryTableArrived(bench, kBenchA);
  EXPECT_EQ(value(summary), localValue(bench.path(), summary));
  EXPECT_EQ(value("SELECT b.cell_id FROM pack_cell AS c JOIN capture AS k ON k.id = c.capture_id"
                  " JOIN battery AS b ON b.id = k.battery_id JOIN pack AS p ON p.id = c.pack_id"
                  " WHERE p.local_id = " + std::to_string(logged.recordsPack) + " ORDER BY c.grp"),
            "C3,C5");
  EXPECT_EQ(value("SELECT position || ':' || current FROM round_take ORDER BY local_id"),
            "1:true,2:false,3:true,2:true");
  EXPECT_EQ(value("SELECT state || ':' || float_v || ':' || (ended_ms IS NOT NULL) FROM round"), "3:54:true");
  EXPECT_EQ(value("SELECT count(*) FROM battery_string AS s JOIN round AS r ON r.id = s.baseline_round_id"), "1");
  EXPECT_EQ(value("SELECT position || ':' || (removed_ms IS NOT NULL) FROM string_block ORDER BY local_id"),
            "1:false,2:false,3:true,3:false");
  EXPECT_EQ(value("SELECT state FROM battery WHERE cell_id = '站1-组1-003'"),
            std::to_string(static_cast<int>(BatteryState::kScrapped)));
  EXPECT_EQ(value("SELECT count(*) FROM block_reference"), "0");
}

// Two benches whose batches take the same batteries deadlock on the server, which cuts one
// of them off. Here the other side is a session of the test's that locks the batteries the
// other way round (its own deadlock check an hour away, so the bench's is the batch cut off);
// the bench's batch goes again at once and is stored once.
TEST_F(ForwardKindsTest, ABatchCutOffToEndADeadlockIsSentAgainAtOnce) {
  Bench other(conninfo(), kBenchB);
  Bench bench(conninfo(), kBenchA);
  for (Bench* b : {&other, &bench}) {
    const RowId sort = b->log().beginSortSession({"s", "{}", kNowMs}).value;
    for (const char* id : {"X1", "Y1"}) ASSERT_TRUE(b->log().appendCapture(sort, cell(id, kNowMs + 1)).ok());
  }
  drained(other);
  // Time enough for the test's second lock to come while the bench's batch waits on the first.
  ASSERT_EQ(server().admin(database(), "ALTER DATABASE " + database() + " SET deadlock_timeout = '3s'"), "");

  pg::Connection holder = connect();
  ASSERT_TRUE(holder.exec("SET deadlock_timeout = '1h'", "hold").ok());
  pg::Transaction hold(holder, "hold the batteries");
  ASSERT_TRUE(hold.begin().ok());
  ASSERT_TRUE(holder.exec("SELECT 1 FROM battery WHERE cell_id = 'Y1' FOR UPDATE", "hold").ok());
  auto stepped = std::async(std::launch::async, [&] { return bench.engine().step(kNowMs); });
  std::string waiting;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (waiting.empty() && std::chrono::steady_clock::now() < deadline) {
    server().admin(database(),
                   "SELECT a.pid FROM pg_stat_activity AS a WHERE a.datname = current_database()"
                   " AND a.wait_event_type = 'Lock'",
                   {}, &waiting);
    if (waiting.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_FALSE(waiting.empty()) << "the bench's batch never waited on Y1";
  // X1, which the bench's batch holds by now: the server ends the deadlock on the bench's side.
  const auto locked = holder.exec("SELECT 1 FROM battery WHERE cell_id = 'X1' FOR UPDATE", "hold");
  ASSERT_TRUE(locked.ok()) << locked.error->message;
  ASSERT_TRUE(hold.commit().ok());

  const auto done = stepped.get();
  ASSERT_TRUE(done.ok()) << done.error->message;
  drained(bench);
  EXPECT_EQ(value("SELECT count(*) FROM capture"), "4");
  EXPECT_EQ(value("SELECT count(*) FROM battery"), "2");
}

TEST_F(ForwardKindsTest, ACellIdAtTwoBenchesIsOneBatteryWhoseEditsResolveByTime) {
  Bench a(conninfo(), kBenchA);
  Bench b(conninfo(), kBenchB);
  // A knows N1 from an import (待测); B measures it later: one battery, 已测 by B's capture.
  ASSERT_TRUE(a.log().batteryRecords()->importCapacities(capacities("fa", {{"N1", 3200}}, kNowMs + 1)).ok());
  const RowId sortB = b.log().beginSortSession({"b", "{}", kNowMs}).value;
  ASSERT_TRUE(b.log().appendCapture(sortB, cell("N1", kNowMs + 5, 19.5)).ok());
  // B's edit of the place is made earlier than A's but reaches the server last.
  ASSERT_TRUE(a.log().batteryRecords()->editBatteries({"N1"}, locationEdit("A架"), kNowMs + 30).ok());
  ASSERT_TRUE(b.log().batteryRecords()->editBatteries({"N1"}, locationEdit("B架"), kNowMs + 20).ok());
  // The same capacity file imported at both: one import, its results once.
  ASSERT_TRUE(a.log().batteryRecords()->importCapacities(capacities("same", {{"N1", 3300}}, kNowMs + 40)).ok());
  ASSERT_TRUE(b.log().batteryRecords()->importCapacities(capacities("same", {{"N1", 3300}}, kNowMs + 41)).ok());
  drained(a);
  drained(b);

  EXPECT_EQ(value("SELECT count(*) FROM battery"), "1");
  EXPECT_EQ(value("SELECT state || ':' || location || ':' || r || ':' || capacity_mah FROM battery"),
            std::to_string(static_cast<int>(BatteryState::kTested)) + ":A架:19.5:3300");
  EXPECT_EQ(value("SELECT count(*) FROM capacity_import WHERE file_hash = 'same'"), "1");
  EXPECT_EQ(value("SELECT count(*) FROM capacity_result WHERE line = 2"), "2");
  // Both edits stay in the history, each with its bench.
  EXPECT_EQ(value("SELECT b.name || '=' || c.new_value FROM battery_change AS c JOIN bench AS b ON b.id = c.bench_id"
                  " WHERE c.field = 4 ORDER BY c.at_ms"),
            "工位B=B架,工位A=A架");

  // A later edit at B wins, whichever bench sends first.
  ASSERT_TRUE(b.log().batteryRecords()->editBatteries({"N1"}, locationEdit("B架2"), kNowMs + 50).ok());
  drained(b);
  drained(a);
  EXPECT_EQ(value("SELECT location FROM battery"), "B架2");
}

TEST_F(ForwardKindsTest, PacksOfTwoBenchesWithTheSameNumberStayApart) {
  Bench a(conninfo(), kBenchA);
  Bench b(conninfo(), kBenchB);
  for (Bench* bench : {&a, &b}) {
    const std::string prefix = bench == &a ? "A" : "B";
    const RowId sort = bench->log().beginSortSession({prefix, "{}", kNowMs}).value;
    PackRecord pack;
    pack.madeMs = kNowMs + 1;
    pack.series = 1;
    pack.parallel = 1;
    const RowId c = bench->log().appendCapture(sort, cell(prefix + "1", kNowMs)).value;
    pack.cells = {{1, 1, c, prefix + "1", 22, 3.6, "A"}};
    ASSERT_EQ(bench->log().savePack(sort, pack).value, 1) << "P-0001 at each bench";
    drained(*bench);
  }
  EXPECT_EQ(value("SELECT count(DISTINCT id) FROM pack WHERE local_id = 1"), "2");
  EXPECT_EQ(value("SELECT n.name || ':' || b.cell_id FROM battery AS b JOIN pack AS p ON p.id = b.pack_id"
                  " JOIN bench AS n ON n.id = p.bench_id ORDER BY b.cell_id"),
            "工位A:A1,工位B:B1");
}

}  // namespace

}  // namespace varnodek::log::testing
