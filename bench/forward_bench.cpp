// The forwarder against a real PostgreSQL 15 on this machine (fsync on): a backlog of live
// readings drained into the server (rows a second), and a download of 1000 records into the
// bench's log with the forwarder running on the same log and without it, side by side.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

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

// A fast download as the controller writes it: the download, 1000 records one transaction
// each, its end. With the forwarder, every commit nudges it and it ships as the records come.
void download(benchmark::State& state, bool forwarding) {
  TempDir folder("forward_bench");
  const std::string path = (folder.path() / "log.sqlite").string();
  auto opened = log::openSqliteLog(path, kNowMs);
  if (!opened.log) return state.SkipWithError(opened.detail.c_str());
  log::MeasurementLog& log = *opened.log;
  const log::RowId session = log.beginSession({kNowMs, "COM3", "/dev/ttyUSB0"}).value;
  std::unique_ptr<log::forward::Forwarder> forwarder;
  if (forwarding) forwarder = std::make_unique<log::forward::Forwarder>(path, freshServer(), kBench);
  log::StoredRecord record;
  record.year = 24;
  record.month = 3;
  record.day = 5;
  record.values.resistanceMilliohm.value = 21.5;
  record.raw = {0xA5, 0x5A, 0x01, 0x0B, 0x30, 0x39, 0x01, 0x0E, 0x75, 0x03, 0x00, 0xFF, 0x12, 0x34};
  for (auto _ : state) {
    const auto started = log.beginDownload(session, {kNowMs, 2, 1000});
    if (!started.ok()) return state.SkipWithError(started.error->message.c_str());
    for (int n = 1; n <= 1000; ++n) {
      record.number = n;
      record.hostTimeMs = kNowMs + n;
      if (!log.appendRecord(started.value, record).ok()) return state.SkipWithError("a record was not logged");
    }
    if (!log.endDownload(started.value, kNowMs + 1000, log::DownloadEnd::kComplete).ok())
      return state.SkipWithError("the download did not end");
  }
  if (forwarder) {
    // Everything reached the server while the downloads were timed (or is on its way).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (forwarder->status().state != log::forward::ForwardState::kSynced && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (forwarder->status().state != log::forward::ForwardState::kSynced)
      return state.SkipWithError(("not synced: " + forwarder->status().line).c_str());
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}

void BM_DownloadWithoutForwarder(benchmark::State& state) { download(state, false); }
void BM_DownloadWithForwarder(benchmark::State& state) { download(state, true); }
BENCHMARK(BM_DownloadWithoutForwarder)->MinTime(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DownloadWithForwarder)->MinTime(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DownloadWithoutForwarder)->MinTime(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DownloadWithForwarder)->MinTime(3)->Unit(benchmark::kMillisecond)->UseRealTime();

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
