// How far the server trails 50 benches: each bench a process of its own with its own log and
// forwarder, a live reading a second and one fast download of 1000 records during the run, all
// to one PostgreSQL 15; the lag from a row's local write to its commit on the server.
//
// Each row's local time is its host_ms (the wall clock just before the log commits it); its
// server time is pg_xact_commit_timestamp of the transaction that stored it, which this
// benchmark's own server tracks (track_commit_timestamp=on). Both clocks are this machine's.
#include <libpq-fe.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "log/forward_engine.h"
#include "log/forwarder.h"
#include "log/sqlite_log.h"
#include "tests/support/pg_server.h"

namespace varnodek::bench {
namespace {

constexpr int kRecordsPerDownload = 1000;

log::TimeMs wallMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::string benchId(int index) {
  char id[40];
  std::snprintf(id, sizeof id, "cccccccc-cccc-4ccc-8ccc-%012d", index);
  return id;
}

// When bench index starts its download: spread over the run, clear of its first and last seconds.
int downloadSecond(int index, int benches, int seconds) {
  const int lead = std::min(5, seconds / 6);
  const int span = std::max(1, seconds - 2 * lead - 10);
  return lead + index * span / std::max(1, benches);
}

// One bench: readings at 1 Hz through the log, its download at downloadSecond, then waits until
// the forwarder has shipped everything. Prints "readings records" and ends 0 when synced.
int runBench(int index, int benches, int seconds, const std::string& server, const std::string& folder) {
  const std::string path = folder + "/bench" + std::to_string(index) + ".sqlite";
  auto opened = log::openSqliteLog(path, wallMs());
  if (!opened.log) {
    std::fprintf(stderr, "bench %d: %s\n", index, opened.detail.c_str());
    return 1;
  }
  log::MeasurementLog& log = *opened.log;
  const auto session = log.beginSession({wallMs(), "COM3", "/dev/ttyUSB0"});
  if (!session.ok()) return 1;
  log::forward::Forwarder forwarder(path, server, {benchId(index), "bench " + std::to_string(index)});

  log::LiveReading reading;
  reading.values.resistanceMilliohm.value = 12.345;
  reading.verdict = 1;
  reading.raw = {0xA5, 0x5A, 0x01, 0x0B, 0x30, 0x39, 0x01, 0x0E, 0x75, 0x03, 0x00, 0xFF, 0x12, 0x34};
  log::StoredRecord record;
  record.year = 24;
  record.month = 3;
  record.day = 5;
  record.values.resistanceMilliohm.value = 21.5;
  record.raw = reading.raw;

  std::int64_t readings = 0;
  std::int64_t records = 0;
  const int downloadAt = downloadSecond(index, benches, seconds);
  const auto start = Clock::now();
  for (int second = 0; second < seconds; ++second) {
    std::this_thread::sleep_until(start + std::chrono::seconds(second));
    reading.hostTimeMs = wallMs();
    if (!log.appendReading(session.value, reading).ok()) return 1;
    ++readings;
    if (second != downloadAt) continue;
    const auto started = log.beginDownload(session.value, {wallMs(), 2, kRecordsPerDownload});
    if (!started.ok()) return 1;
    for (int n = 1; n <= kRecordsPerDownload; ++n) {
      record.number = n;
      record.hostTimeMs = wallMs();
      if (!log.appendRecord(started.value, record).ok()) return 1;
      ++records;
    }
    if (!log.endDownload(started.value, wallMs(), log::DownloadEnd::kComplete).ok()) return 1;
  }
  // The forwarder's status may still be the one from before the last commit: ask the log
  // itself what the server has not acknowledged (an engine of its own reads only the log).
  log::forward::ForwardEngine counter(path, server, {benchId(index), "bench " + std::to_string(index)});
  const auto deadline = Clock::now() + std::chrono::seconds(120);
  auto left = counter.pending();
  while ((!left.ok() || left.value != 0) && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    left = counter.pending();
  }
  std::printf("%lld %lld\n", static_cast<long long>(readings), static_cast<long long>(records));
  std::fflush(stdout);
  if (left.ok() && left.value == 0) return 0;
  std::fprintf(stderr, "bench %d: not synced: %s\n", index, forwarder.status().line.c_str());
  return 2;
}

double percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return NAN;
  std::sort(values.begin(), values.end());
  const auto rank = static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(values.size())));
  return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

// Every forwarded reading's and record's lag in ms, from the server's commit time stamps.
bool serverLags(const std::string& conninfo, const char* table, std::vector<double>& lags) {
  PGconn* conn = PQconnectdb(conninfo.c_str());
  bool ok = PQstatus(conn) == CONNECTION_OK;
  if (ok) {
    const std::string sql = std::string("SELECT extract(epoch FROM pg_xact_commit_timestamp(xmin)) * 1000 - host_ms FROM ") + table;
    PGresult* result = PQexec(conn, sql.c_str());
    ok = PQresultStatus(result) == PGRES_TUPLES_OK;
    if (!ok) std::fprintf(stderr, "forward_lag_bench: %s", PQerrorMessage(conn));
    for (int row = 0; ok && row < PQntuples(result); ++row) lags.push_back(std::atof(PQgetvalue(result, row, 0)));
    PQclear(result);
  } else {
    std::fprintf(stderr, "forward_lag_bench: %s", PQerrorMessage(conn));
  }
  PQfinish(conn);
  return ok;
}

double loadAverage() {
  std::ifstream in("/proc/loadavg");
  double one = NAN;
  in >> one;
  return one;
}

void printLags(const char* what, const std::vector<double>& lags, Figures& figures, const std::string& key) {
  const double p50 = percentile(lags, 0.5);
  const double p99 = percentile(lags, 0.99);
  const double top = lags.empty() ? NAN : maximum(lags);
  std::printf("%-9s %8zu rows  lag median %7.1f ms  p99 %7.1f ms  max %7.1f ms\n", what, lags.size(), p50, p99, top);
  figures.set(key + "_rows", static_cast<double>(lags.size()));
  figures.set(key + "_lag_median_ms", p50);
  figures.set(key + "_lag_p99_ms", p99);
  figures.set(key + "_lag_max_ms", top);
}

// The parent: one server, the benches started together, the load sampled each second, then
// the lags read from the server.
int runAll(int argc, char** argv) {
  const int benches = argInt(argc, argv, "--benches", 50);
  const int seconds = argInt(argc, argv, "--seconds", 300);
  // Two connections a bench at most (the forwarder's, a reconnect's overlap) and the parent's.
  testing::PgServer pg(testing::PgServer::Durability::kDurable,
                       {"max_connections=" + std::to_string(2 * benches + 20), "track_commit_timestamp=on"});
  if (!pg.start()) {
    std::fprintf(stderr, "forward_lag_bench: the server did not start: %s\n", pg.failure().c_str());
    return 1;
  }
  const std::string server = pg.conninfo(pg.freshDatabase()) + " sslmode=disable";
  TempDir folder("forward_lag_bench");

  std::vector<std::unique_ptr<Child>> children;
  for (int index = 0; index < benches; ++index) {
    SpawnOptions options;
    options.argv = {"/proc/self/exe", "--child", std::to_string(index), "--benches", std::to_string(benches),
                    "--seconds", std::to_string(seconds), "--server", server, "--folder", folder.path().string()};
    children.push_back(std::make_unique<Child>(options));
  }
  std::printf("%d benches for %d s, %s\n", benches, seconds, machineText().c_str());
  std::fflush(stdout);
  std::vector<double> loads;
  const auto start = Clock::now();
  for (int second = 1; second <= seconds; ++second) {
    std::this_thread::sleep_until(start + std::chrono::seconds(second));
    loads.push_back(loadAverage());
  }
  std::int64_t readings = 0;
  std::int64_t records = 0;
  int failed = 0;
  for (auto& child : children) {
    const auto line = child->readLine(std::chrono::seconds(180));
    long long r = 0;
    long long d = 0;
    if (!line || std::sscanf(line->c_str(), "%lld %lld", &r, &d) != 2) ++failed;
    readings += r;
    records += d;
    if (child->wait(std::chrono::seconds(60)) != 0) ++failed;
  }
  rusage used{};
  getrusage(RUSAGE_CHILDREN, &used);
  const double benchCpu = static_cast<double>(used.ru_utime.tv_sec + used.ru_stime.tv_sec) +
                          static_cast<double>(used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1e6;

  std::vector<double> readingLags;
  std::vector<double> recordLags;
  if (!serverLags(server, "reading", readingLags) || !serverLags(server, "record", recordLags)) return 1;
  std::vector<double> all = readingLags;
  all.insert(all.end(), recordLags.begin(), recordLags.end());

  Figures figures;
  figures.set("benches", benches);
  figures.set("seconds", seconds);
  figures.set("benches_failed", failed);
  figures.set("readings_written", static_cast<double>(readings));
  figures.set("records_written", static_cast<double>(records));
  std::printf("written: %lld readings, %lld records; benches not synced or failed: %d\n",
              static_cast<long long>(readings), static_cast<long long>(records), failed);
  printLags("readings", readingLags, figures, "reading");
  printLags("records", recordLags, figures, "record");
  printLags("all", all, figures, "all");
  const double loadMean = loads.empty() ? NAN : median(loads);
  const double loadTop = loads.empty() ? NAN : maximum(loads);
  std::printf("load average (1 min) over the run: median %.2f, max %.2f on %u cores; the benches' CPU %.1f s\n",
              loadMean, loadTop, std::thread::hardware_concurrency(), benchCpu);
  figures.set("load_median", loadMean);
  figures.set("load_max", loadTop);
  figures.set("bench_cpu_s", benchCpu);
  figures.set("machine", machineText());
  figures.writeIfAsked(argc, argv);
  const bool complete = failed == 0 && static_cast<std::int64_t>(readingLags.size()) == readings &&
                        static_cast<std::int64_t>(recordLags.size()) == records;
  if (!complete) std::fprintf(stderr, "forward_lag_bench: not every row reached the server\n");
  return complete ? 0 : 1;
}

// --benches N (50), --seconds N (300: the figure; 60 for a quick try), --json PATH.
int run(int argc, char** argv) {
  const int child = argInt(argc, argv, "--child", -1);
  if (child < 0) return runAll(argc, argv);
  return runBench(child, argInt(argc, argv, "--benches", 50), argInt(argc, argv, "--seconds", 300),
                  argValue(argc, argv, "--server", ""), argValue(argc, argv, "--folder", "."));
}

}  // namespace
}  // namespace varnodek::bench

int main(int argc, char** argv) { return varnodek::bench::guardedMain("forward_lag_bench", varnodek::bench::run, argc, argv); }
