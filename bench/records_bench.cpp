// The battery records in the log: the list's page query on 100,000 batteries (the first page,
// a page deep in a sort, a filtered count), a 10,000-row capacity file imported whole (read,
// planned, one transaction), the history of a battery with 1,000 events. The log is made once
// by a 100,000-row import that makes the records, itself timed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <string>

#include "bench/bench_support.h"
#include "log/battery_records.h"
#include "log/sqlite_log.h"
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

struct Records {
  TempDir dir{"varnodek-records-bench"};
  std::unique_ptr<log::MeasurementLog> log;
  log::BatteryRecords* records = nullptr;
  double makeMs = 0;
  unsigned nextSeed = 100;

  Records() {
    auto opened = log::openSqliteLog((dir.path() / "log.sqlite").string(), 0);
    log = std::move(opened.log);
    records = log->batteryRecords();
    (void)records::attachGrader(*log);
    const std::string all = capacityCsv(0, kBatteries, 1);
    const auto start = std::chrono::steady_clock::now();
    const auto plan = records::planCapacityImport(*records, all, "all.csv", mapping());
    (void)records::runCapacityImport(*records, plan.value, true, 1'000);
    makeMs = msBetween(start, std::chrono::steady_clock::now());
    std::fprintf(stderr, "100,000-row import making the records: %.0f ms\n", makeMs);
    // One battery with 1,000 events: 1,000 captures in a sorting session graded by a profile.
    const auto session =
        log->beginSortSession({"bench", profileToJson(sorting::exampleProfiles().front()), 2'000}).value;
    for (int i = 0; i < 1'000; ++i) {
      log::Capture c;
      c.cellId = "C000007";
      c.capturedMs = 3'000 + i;
      c.resistanceMilliohm = 25 + (i % 7) * 0.1;
      c.voltageVolt = 3.6;
      c.grade = "A";
      (void)log->appendCapture(session, c);
    }
  }
};

Records& shared() {
  static Records r;
  return r;
}

void BM_MakeRecordsBy100kRowImport(benchmark::State& state) {
  Records& r = shared();
  // The figure is the one import made before (printed on stderr); this only reports it.
  for (auto _ : state) benchmark::DoNotOptimize(r.makeMs);
  state.counters["batteries"] = static_cast<double>(r.records->batteryCount({}).value);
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
void BM_Import10kRows(benchmark::State& state) {
  Records& r = shared();
  for (auto _ : state) {
    state.PauseTiming();
    const std::string file = capacityCsv(20'000, 10'000, ++r.nextSeed);
    state.ResumeTiming();
    const auto plan = records::planCapacityImport(*r.records, file, "f.csv", mapping());
    const auto run = records::runCapacityImport(*r.records, plan.value, false, 10'000);
    benchmark::DoNotOptimize(run.value.outcome.added);
  }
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
BENCHMARK(BM_Import10kRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HistoryOf1000Events)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace varnodek::bench
