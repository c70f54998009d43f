// The forwarder against a real PostgreSQL 15 on this machine (fsync on): a backlog of live
// readings drained into the server (rows a second), and a download of 1000 records into the
// bench's log with the forwarder running on the same log and without it, side by side.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "log/forward_engine.h"
#include "log/forwarder.h"
#include "log/sqlite_db.h"
#include "log/sqlite_log.h"
#include "tests/support/pg_server.h"

namespace varnodek::bench {
namespace {

constexpr log::TimeMs kNowMs = 1709600523000;
const log::pg::BenchIdentity kBench{"cccccccc-cccc-4ccc-8ccc-cccccccccccc", "bench"};

testing::PgServer* server = nullptr;
std::int64_t backlogReadings = 1000000;

// A fresh database on the server, as a libpq connection string.
std::string freshServer() { return server->conninfo(server->freshDatabase()) + " sslmode=disable"; }

// A log whose one session holds count live readings, written in one transaction (the bench's
// setup, not measured: the store's own appends are log_bench's).
bool fillBacklog(const std::string& path, std::int64_t count) {
  auto opened = log::openSqliteLog(path, kNowMs);
  if (!opened.log) return false;
  if (!opened.log->beginSession({kNowMs, "COM3", "/dev/ttyUSB0"}).ok()) return false;
  opened.log.reset();
  auto db = log::sqlite::Database::open(path);
  if (!db.ok()) return false;
  const std::string fill =
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(count) +
      ") INSERT INTO reading (session_id, host_ms, r, r_kind, v, v_kind, t, t_kind, verdict, raw)"
      " SELECT 1, " + std::to_string(kNowMs) + " + i * 1000, 12.345, 0, 3.701, 0, 25.5, 0, 1,"
      " x'A55A010B3039010E750300FF1234' FROM n;"
      " UPDATE session SET reading_count = " + std::to_string(count) + " WHERE id = 1;";
  return db.value.exec("BEGIN", "fill").ok() && db.value.exec(fill.c_str(), "fill").ok() &&
         db.value.exec("COMMIT", "fill").ok();
}

// After an outage: the whole backlog to an empty server, batch after batch.
void BM_BacklogDrain(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    TempDir folder("forward_bench");
    const std::string path = (folder.path() / "log.sqlite").string();
    if (!fillBacklog(path, backlogReadings)) return state.SkipWithError("the backlog was not made");
    log::forward::ForwardEngine engine(path, freshServer(), kBench);
    state.ResumeTiming();
    const auto drained = engine.drain(kNowMs);
    if (!drained.ok()) return state.SkipWithError(drained.error->message.c_str());
    state.PauseTiming();
    const auto left = engine.pending();
    if (!left.ok() || left.value != 0) return state.SkipWithError("rows left after the drain");
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * (backlogReadings + 1));
}
BENCHMARK(BM_BacklogDrain)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// A bench's log, with or without a forwarder shipping it, taking fast downloads as the
// controller writes them: the download, 1000 records one transaction each, its end.
class DownloadBench {
 public:
  explicit DownloadBench(bool forwarding) : folder_("forward_bench") {
    const std::string path = (folder_.path() / "log.sqlite").string();
    auto opened = log::openSqliteLog(path, kNowMs);
    if (!opened.log) {
      problem_ = opened.detail;
      return;
    }
    log_ = std::move(opened.log);
    session_ = log_->beginSession({kNowMs, "COM3", "/dev/ttyUSB0"}).value;
    if (forwarding) forwarder_ = std::make_unique<log::forward::Forwarder>(path, freshServer(), kBench);
    record_.year = 24;
    record_.month = 3;
    record_.day = 5;
    record_.values.resistanceMilliohm.value = 21.5;
    record_.raw = {0xA5, 0x5A, 0x01, 0x0B, 0x30, 0x39, 0x01, 0x0E, 0x75, 0x03, 0x00, 0xFF, 0x12, 0x34};
  }
  const std::string& problem() const { return problem_; }

  // One download; false (and problem()) when the log refused it.
  bool download() {
    const auto started = log_->beginDownload(session_, {kNowMs, 2, 1000});
    if (!started.ok()) return fail(started.error->message);
    for (int n = 1; n <= 1000; ++n) {
      record_.number = n;
      record_.hostTimeMs = kNowMs + n;
      if (!log_->appendRecord(started.value, record_).ok()) return fail("a record was not logged");
    }
    if (!log_->endDownload(started.value, kNowMs + 1000, log::DownloadEnd::kComplete).ok())
      return fail("the download did not end");
    return true;
  }

  // With a forwarder: everything written has reached the server (or it says why not).
  bool waitSynced() {
    if (!forwarder_) return true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (forwarder_->status().state != log::forward::ForwardState::kSynced && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (forwarder_->status().state == log::forward::ForwardState::kSynced) return true;
    return fail("not synced: " + forwarder_->status().line);
  }

 private:
  bool fail(std::string why) {
    problem_ = std::move(why);
    return false;
  }

  TempDir folder_;
  std::unique_ptr<log::MeasurementLog> log_;
  log::RowId session_ = 0;
  std::unique_ptr<log::forward::Forwarder> forwarder_;
  log::StoredRecord record_;
  std::string problem_;
};

// With the forwarder, every commit nudges it and it ships as the records come.
void download(benchmark::State& state, bool forwarding) {
  DownloadBench bench(forwarding);
  if (!bench.problem().empty()) return state.SkipWithError(bench.problem().c_str());
  for (auto _ : state)
    if (!bench.download()) return state.SkipWithError(bench.problem().c_str());
  // Everything reached the server while the downloads were timed (or is on its way).
  if (!bench.waitSynced()) return state.SkipWithError(bench.problem().c_str());
  state.SetItemsProcessed(state.iterations() * 1000);
}

void BM_DownloadWithoutForwarder(benchmark::State& state) { download(state, false); }
void BM_DownloadWithForwarder(benchmark::State& state) { download(state, true); }
BENCHMARK(BM_DownloadWithoutForwarder)->MinTime(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DownloadWithForwarder)->MinTime(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// Side by side: two logs, one shipped by a forwarder, taking downloads in turn (the order
// swapped each pair), so the disk's and the machine's drift falls on both alike. The counters
// are each side's median and the median of the pairs' ratios.
void BM_DownloadSideBySide(benchmark::State& state) {
  const int pairs = static_cast<int>(state.range(0));
  DownloadBench without(false);
  DownloadBench with(true);
  for (const DownloadBench* b : {&without, &with})
    if (!b->problem().empty()) return state.SkipWithError(b->problem().c_str());
  std::vector<double> withoutMs;
  std::vector<double> withMs;
  std::vector<double> ratios;
  const auto timed = [](DownloadBench& b, std::vector<double>& into) {
    const auto started = std::chrono::steady_clock::now();
    if (!b.download()) return false;
    into.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
    return true;
  };
  for (auto _ : state) {
    for (int i = 0; i < pairs; ++i) {
      const bool withFirst = i % 2 == 1;
      if (!timed(withFirst ? with : without, withFirst ? withMs : withoutMs) ||
          !timed(withFirst ? without : with, withFirst ? withoutMs : withMs))
        return state.SkipWithError((with.problem() + without.problem()).c_str());
      ratios.push_back(withMs.back() / withoutMs.back());
    }
  }
  if (!with.waitSynced()) return state.SkipWithError(with.problem().c_str());
  const auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
  };
  state.counters["without_ms"] = median(withoutMs);
  state.counters["with_ms"] = median(withMs);
  state.counters["slower_pct"] = (median(ratios) - 1.0) * 100.0;
  // The mean of the pairs' ratios and the half-width of its 95 % interval, so a figure
  // smaller than the noise is read as such.
  double sum = 0;
  for (double r : ratios) sum += r;
  const double mean = sum / static_cast<double>(ratios.size());
  double squares = 0;
  for (double r : ratios) squares += (r - mean) * (r - mean);
  const double spread = std::sqrt(squares / static_cast<double>(ratios.size() - 1));
  state.counters["mean_slower_pct"] = (mean - 1.0) * 100.0;
  state.counters["ci95_pct"] = 1.96 * spread / std::sqrt(static_cast<double>(ratios.size())) * 100.0;
}
BENCHMARK(BM_DownloadSideBySide)->Arg(400)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// --readings N (default a million) sets the backlog; the rest is Google Benchmark's.
int run(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--readings") != 0) continue;
    backlogReadings = std::max<std::int64_t>(1, std::atoll(argv[i + 1]));
    for (int j = i; j + 2 <= argc; ++j) argv[j] = argv[j + 2];
    argc -= 2;
    break;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  testing::PgServer pg(testing::PgServer::Durability::kDurable);
  if (!pg.start()) {
    std::fprintf(stderr, "forward_bench: the server did not start: %s\n", pg.failure().c_str());
    return 1;
  }
  server = &pg;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace
}  // namespace varnodek::bench

int main(int argc, char** argv) { return varnodek::bench::guardedMain("forward_bench", varnodek::bench::run, argc, argv); }
