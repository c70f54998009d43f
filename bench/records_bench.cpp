// The battery records in the log: the list's page query on 100,000 batteries (the first page,
// a page deep in a sort, a filtered count), capacity files of 10,000 and 100,000 rows imported
// whole (read, planned, one transaction) into records already there, the history of a battery
// with 1,000 events, and the combined grade of every battery computed again. A 100,000-row
// import that makes the records is timed once in a log of its own; the rest runs on a log of
// 100,000 batteries with 1,000,000 captures (an older log upgraded) and 100,000 capacity
// results, graded by a profile that limits R, V and capacity.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <random>
#include <string>

#include "bench/bench_support.h"
#include "log/battery_records.h"
#include "log/sqlite_db.h"
#include "log/sqlite_log.h"
#include "log/sqlite_schema.h"
#include "records/capacity_import.h"
#include "records/profile_grader.h"
#include "sorting/grading.h"
#include "workbench/profile_json.h"

namespace varnodek::bench {
namespace {

constexpr int kBatteries = 100'000;
constexpr int kPage = 50;

// ID and capacity, as a capacity analyser writes them; `seed` changes the values (and the hash).
std::string capacityCsv(int first, int rows, unsigned seed) {
  std::mt19937 gen(seed);
  std::normal_distribution<double> capacity(3000, 40);
  std::string out = "电池编号,容量(mAh)\n";
  char line[64];
  for (int i = first; i < first + rows; ++i) {
    std::snprintf(line, sizeof line, "C%06d,%.1f\n", i, capacity(gen));
    out += line;
  }
  return out;
}

cells::CapacityMapping mapping() {
  cells::CapacityMapping m;
  m.name = "bench";
  m.id.header = "电池编号";
  m.capacity.header = "容量(mAh)";
  return m;
}

// The example profile's bins, each with a least capacity as well.
sorting::GradeProfile benchProfile() {
  sorting::GradeProfile p = sorting::exampleProfiles().front();
  const double minCapacity[] = {3000, 2960, 2900};
  for (std::size_t i = 0; i < p.bins.size() && i < std::size(minCapacity); ++i) p.bins[i].minCapacity = minCapacity[i];
  return p;
}

double cpuMsSince(std::clock_t from) { return 1000.0 * static_cast<double>(std::clock() - from) / CLOCKS_PER_SEC; }

// A log as a workbench leaves it after weeks: ten sorting sessions, each capturing the
// 100,000 batteries once (1,000,000 captures), written as the schema before battery records
// and upgraded by the opening, which makes the records from the captures.
void writeCapturedLog(const std::string& path) {
  using namespace log::sqlite;
  auto db = Database::open(path);
  if (!db.ok() || !migrate(db.value, kSchemaVersion - 1).ok()) std::abort();
  const std::string profile = profileToJson(benchProfile());
  auto session = Statement::prepare(
      db.value, "INSERT INTO sort_session (name, profile_json, started_ms) VALUES (?1, ?2, ?3)", "bench");
  if (!session.ok()) std::abort();
  for (int i = 0; i < 10; ++i) {
    StatementScope scope(session.value);
    const std::string name = "bench " + std::to_string(i + 1);
    session.value.bind(1, name);
    session.value.bind(2, profile);
    session.value.bind(3, std::int64_t{2'000} + i * std::int64_t{kBatteries});
    if (!session.value.run().ok()) std::abort();
  }
  // R 20 to 40 mΩ, spread by a fixed rule.
  const auto filled = db.value.exec(R"sql(
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 999999)
INSERT INTO capture (sort_session_id, cell_id, captured_ms, r, v, t, instrument_verdict, grade, manual)
SELECT 1 + i / 100000, printf('C%06d', i % 100000), 2000 + i, 20 + ((i * 7919) % 2000) / 100.0, 4.15, 25.0, 1, 'A', 0
FROM n
)sql",
                                    "bench");
  if (!filled.ok()) std::abort();
}

struct Records {
  TempDir dir{"varnodek-records-bench"};
  std::unique_ptr<log::MeasurementLog> log;
  log::BatteryRecords* records = nullptr;
  double makeMs = 0;
  unsigned nextSeed = 100;

  Records() {
    makeByImport();
    const std::string path = (dir.path() / "captured.sqlite").string();
    auto start = std::chrono::steady_clock::now();
    writeCapturedLog(path);
    std::fprintf(stderr, "older log with 1,000,000 captures written: %.0f ms\n",
                 msBetween(start, std::chrono::steady_clock::now()));
    start = std::chrono::steady_clock::now();
    auto opened = log::openSqliteLog(path, 0);
    log = std::move(opened.log);
    records = log->batteryRecords();
    std::fprintf(stderr, "upgraded to battery records: %.0f ms\n", msBetween(start, std::chrono::steady_clock::now()));
    (void)records::attachGrader(*log);
    // A capacity result for each battery.
    const auto plan = records::planCapacityImport(*records, capacityCsv(0, kBatteries, 1), "all.csv", mapping());
    (void)records::runCapacityImport(*records, plan.value, false, 1'100'000);
    // One battery with 1,000 events more: 1,000 captures in a session of its own.
    const auto session = log->beginSortSession({"history", profileToJson(benchProfile()), 1'200'000}).value;
    for (int i = 0; i < 1'000; ++i) {
      log::Capture c;
      c.cellId = "C000007";
      c.capturedMs = 1'200'000 + i;
      c.resistanceMilliohm = 25 + (i % 7) * 0.1;
      c.voltageVolt = 4.15;
      c.grade = "A";
      (void)log->appendCapture(session, c);
    }
  }

  // 100,000 records made by a 100,000-row file, in a log of its own.
  void makeByImport() {
    auto opened = log::openSqliteLog((dir.path() / "made.sqlite").string(), 0);
    log::BatteryRecords& made = *opened.log->batteryRecords();
    (void)records::attachGrader(*opened.log);
    const std::string all = capacityCsv(0, kBatteries, 1);
    const auto start = std::chrono::steady_clock::now();
    const std::clock_t startCpu = std::clock();
    const auto plan = records::planCapacityImport(made, all, "all.csv", mapping());
    const auto planned = std::chrono::steady_clock::now();
    (void)records::runCapacityImport(made, plan.value, true, 1'000);
    const auto done = std::chrono::steady_clock::now();
    makeMs = msBetween(start, done);
    std::fprintf(stderr,
                 "100,000-row import making the records: %.0f ms (plan %.0f ms, transaction %.0f ms), CPU %.0f ms, "
                 "%lld records\n",
                 makeMs, msBetween(start, planned), msBetween(planned, done), cpuMsSince(startCpu),
                 static_cast<long long>(made.batteryCount({}).value));
  }
};

Records& shared() {
  static Records r;
  return r;
}

void BM_MakeRecordsBy100kRowImport(benchmark::State& state) {
  Records& r = shared();
  // The figure is the one import made before (also printed on stderr); this only reports it.
  // (Not through DoNotOptimize: with this compiler it can garble a double it is given.)
  const double ms = r.makeMs;
  for (auto _ : state) benchmark::ClobberMemory();
  state.counters["import_ms"] = ms;
}

void BM_FirstPage(benchmark::State& state) {
  Records& r = shared();
  const auto column = static_cast<log::BatteryColumn>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(r.records->batteryPage({}, {column, false}, 0, kPage).value.size());
}

void BM_DeepPage(benchmark::State& state) {
  Records& r = shared();
  const auto column = static_cast<log::BatteryColumn>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(r.records->batteryPage({}, {column, true}, 90'000, kPage).value.size());
}

void BM_FilteredCount(benchmark::State& state) {
  Records& r = shared();
  log::BatteryFilter f;
  f.idText = "C01";
  f.minCapacityMilliampHour = 2990;
  f.maxCapacityMilliampHour = 3010;
  std::int64_t n = 0;
  for (auto _ : state) benchmark::DoNotOptimize(n = r.records->batteryCount(f).value);
  state.counters["matched"] = static_cast<double>(n);
}

void BM_FilteredFirstPage(benchmark::State& state) {
  Records& r = shared();
  log::BatteryFilter f;
  f.minCapacityMilliampHour = 3050;
  for (auto _ : state)
    benchmark::DoNotOptimize(r.records->batteryPage(f, {log::BatteryColumn::kCapacity, true}, 0, kPage).value.size());
}

// A new file each time (other values, so another hash): read, planned against the records,
// imported in one transaction, the summaries and grades of 10,000 batteries with it.
// range(0) 0: its results are the newest; 1: older than those stored (a file imported late),
// so each battery's results are read again.
void BM_Import10kRows(benchmark::State& state) {
  Records& r = shared();
  for (auto _ : state) {
    state.PauseTiming();
    const std::string file = capacityCsv(20'000, 10'000, ++r.nextSeed);
    const log::TimeMs nowMs = state.range(0) == 0 ? 1'250'000 + r.nextSeed : 10'000;
    state.ResumeTiming();
    const auto plan = records::planCapacityImport(*r.records, file, "f.csv", mapping());
    const auto run = records::runCapacityImport(*r.records, plan.value, false, nowMs);
    benchmark::DoNotOptimize(run.value.outcome.added);
  }
}

// A 100,000-row file over the 100,000 records: every summary and grade follows in the same
// transaction. Run once (each run adds 100,000 results).
void BM_Import100kRowsIntoRecords(benchmark::State& state) {
  Records& r = shared();
  std::int64_t added = 0;
  double cpuMs = 0, planMs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string file = capacityCsv(0, kBatteries, ++r.nextSeed);
    state.ResumeTiming();
    const std::clock_t cpu = std::clock();
    const auto start = std::chrono::steady_clock::now();
    const auto plan = records::planCapacityImport(*r.records, file, "f.csv", mapping());
    planMs = msBetween(start, std::chrono::steady_clock::now());
    const auto run = records::runCapacityImport(*r.records, plan.value, false, 1'300'000);
    added = run.value.outcome.added;
    cpuMs = cpuMsSince(cpu);
  }
  state.counters["added"] = static_cast<double>(added);
  state.counters["plan_ms"] = planMs;
  state.counters["cpu_ms"] = cpuMs;
}

// Grades the real rules' way, with a mark on every grade on every other run: each of those
// runs changes every battery's grade, and writes it.
class MarkingGrader final : public log::BatteryGrader {
 public:
  std::optional<std::string> grade(std::string_view profileJson, const log::BatteryValues& values) override {
    auto g = rules_.grade(profileJson, values);
    if (g && marked) *g += '*';
    return g;
  }
  bool marked = false;

 private:
  records::ProfileGrader rules_;
};

// Every battery's combined grade computed again: range(0) 0, none changes (each compared);
// 1, every one changes (each written).
void BM_RecomputeEveryGrade(benchmark::State& state) {
  Records& r = shared();
  const bool change = state.range(0) == 1;
  auto grader = std::make_shared<MarkingGrader>();
  r.records->setGrader(grader);
  (void)r.records->recomputeGrades(false);
  std::int64_t changed = 0;
  for (auto _ : state) {
    if (change) grader->marked = !grader->marked;
    benchmark::DoNotOptimize(changed = r.records->recomputeGrades(false).value);
  }
  state.counters["changed"] = static_cast<double>(changed);
  grader->marked = false;
  (void)r.records->recomputeGrades(false);
  r.records->setGrader(std::make_shared<records::ProfileGrader>());
}

void BM_HistoryOf1000Events(benchmark::State& state) {
  Records& r = shared();
  std::size_t n = 0;
  for (auto _ : state) benchmark::DoNotOptimize(n = r.records->batteryHistory("C000007").value.size());
  state.counters["events"] = static_cast<double>(n);
}

BENCHMARK(BM_MakeRecordsBy100kRowImport)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstPage)
    ->Arg(static_cast<int>(log::BatteryColumn::kCellId))
    ->Arg(static_cast<int>(log::BatteryColumn::kCapacity))
    ->Arg(static_cast<int>(log::BatteryColumn::kResistance))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeepPage)
    ->Arg(static_cast<int>(log::BatteryColumn::kCellId))
    ->Arg(static_cast<int>(log::BatteryColumn::kCapacity))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilteredCount)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilteredFirstPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Import10kRows)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HistoryOf1000Events)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecomputeEveryGrade)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Import100kRowsIntoRecords)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace varnodek::bench
