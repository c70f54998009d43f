// Measurement log costs: a reading and a record appended through the real methods (medians
// of single calls), and on a log of a million readings: open, list sessions and downloads,
// read a 65535-record download, and the file's size per reading.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "log/sqlite_db.h"
#include "log/sqlite_log.h"
#include "protocol/measured_values.h"
#include "protocol/reply.h"
#include "util/splitmix64.h"

namespace varnodek::bench {
namespace {

using log::DownloadEnd;
using log::LiveReading;
using log::MeasurementLog;
using log::RowId;
using log::StoredRecord;
using log::TimeMs;

// Builds one large log in a temporary folder through the log's own append methods, timing each
// reading as it goes in, then runs the benchmarks against that file. run() takes out its own
// options, builds the fixture and publishes it through a global pointer, which the benchmark
// functions read. The append benchmarks are registered first and add rows to the same file, so the
// listing benchmarks after them see those rows too. BM_LogSize reports numbers saved during the
// build, which later appends do not change.
constexpr std::int64_t kDefaultReadings = 1'000'000;
constexpr int kSessions = 10;
constexpr int kDownloads = 100;  // spread evenly over the sessions
// With the large download the fixture holds 100 * 650 + 65535 = 130535 records.
constexpr int kRecordsPerDownload = 650;
// Also the largest record number that fits the 16-bit field in Samples::record.
constexpr int kLargestDownload = 65535;  // one more, in the last session
constexpr TimeMs kFirstMs = 1709600523000;
constexpr TimeMs kPollMs = 1000;
// Records advance the same clock as readings: the large download alone takes 65535 * 123 ms, about
// 2.2 hours of log time.
constexpr TimeMs kRecordMs = 123;
constexpr std::int64_t kProgressEvery = 100'000;

using Micro = std::chrono::duration<double, std::micro>;

// Readings and records as the instrument sends them: real replies, decoded as the host does.
class Samples {
 public:
  // Random fields are encoded into a reply, and the values are then decoded from those bytes, so
  // raw and values agree. Voltage runs from 3000 to 4199 with three decimals, that is 3.000 to
  // 4.199.
  LiveReading reading(TimeMs at) {
    LiveFields f;
    f.resistance = static_cast<std::uint16_t>(1000 + rng_.next() % 30000);
    f.rangeCode = static_cast<std::uint8_t>(rng_.next() % 3);
    f.voltage = static_cast<std::uint16_t>(3000 + rng_.next() % 1200);
    f.voltageDecimals = 3;
    f.temperature = static_cast<std::uint16_t>(200 + rng_.next() % 150);
    f.verdict = static_cast<std::uint8_t>(1 + rng_.next() % 3);
    LiveReading out;
    out.hostTimeMs = at;
    out.raw = encodeLiveReply(1, f);
    takeIn(buf_, out.raw.data(), out.raw.size());
    out.values = liveValues(buf_);
    out.verdict = f.verdict;
    return out;
  }

  // The date and hour are fixed, and minute and second come from the number: 3725 gives 09:02:05.
  // Times therefore repeat every 3600 records, and the number is what tells such records apart. It
  // must stay within 16 bits.
  StoredRecord record(int number, TimeMs at) {
    RecordFields f;
    f.number = static_cast<std::uint16_t>(number);
    f.year = 24, f.month = 3, f.day = 5, f.hour = 9, f.minute = static_cast<std::uint8_t>(number / 60 % 60);
    f.second = static_cast<std::uint8_t>(number % 60);
    f.resistance = static_cast<std::uint16_t>(1000 + rng_.next() % 30000);
    f.rangeCode = 1;
    f.voltage = static_cast<std::uint16_t>(3000 + rng_.next() % 1200);
    f.temperature = static_cast<std::uint16_t>(200 + rng_.next() % 150);
    f.rFw = 1000, f.rWp = 1500, f.vWp = 3000;
    f.verdict = static_cast<std::uint8_t>(1 + rng_.next() % 3);
    StoredRecord out;
    out.hostTimeMs = at;
    out.raw = encodeRecordReply(1, f);
    takeIn(buf_, out.raw.data(), out.raw.size());
    out.values = recordValues(buf_);
    out.number = f.number;
    out.year = f.year, out.month = f.month, out.day = f.day;
    out.hour = f.hour, out.minute = f.minute, out.second = f.second;
    out.rFw = f.rFw, out.rWp = f.rWp, out.vWp = f.vWp;
    out.verdict = f.verdict;
    return out;
  }

 private:
  // The fixed seed makes the same sequence of calls give the same samples in every run. Adding or
  // reordering a draw changes all values after it.
  SplitMix64 rng_{7};
  RxBuffer buf_{};
};

double medianOf(std::vector<double> v) { return median(std::move(v)); }

// Takes the sample at the rank rounded down, without interpolation: for 2000 samples and p = 0.99,
// 0.99 * 1999 = 1979.01 picks index 1979. The vector is a copy, so sorting leaves the caller's
// order alone. No samples give 0.
double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
}

// Throws instead of returning null, so callers use the log without checking it.
std::unique_ptr<MeasurementLog> openOrDie(const std::string& path) {
  auto opened = log::openSqliteLog(path, kFirstMs);
  if (!opened.log) throw std::runtime_error("open " + path + ": " + opened.detail);
  return std::move(opened.log);
}

// Turns a failed result into an exception naming the operation, and moves the value out so that
// large lists are not copied.
template <typename T>
T valueOrDie(log::LogResult<T> result) {
  if (!result.ok()) throw std::runtime_error(result.error->operation + ": " + result.error->message);
  return std::move(result.value);
}

// The large log, built once a run with the real append methods (one transaction a row).
struct Fixture {
  // Owns the folder that path points into, so the fixture has to live until the last benchmark has
  // closed the log.
  std::unique_ptr<TempDir> dir;
  std::string path;
  std::int64_t readings = 0;
  std::int64_t records = 0;
  RowId lastSession = 0;
  RowId largestDownload = 0;
  double buildSeconds = 0;
  std::vector<double> buildAppendUs;                 // every reading appended while building
  std::uintmax_t fileBytes = 0;                      // log + WAL after the checkpoint at close
  std::map<std::string, std::int64_t> bytesByTable;  // tables and their indexes, from dbstat
};

// Not owning: run() holds the fixture and sets this only while benchmarks may run. They take no
// argument of their own, so this is how they reach it.
Fixture* fixture = nullptr;

// Moves at forward through the reference, so the next reading of the session is later than the
// last record here.
void appendDownload(MeasurementLog& log, Samples& samples, RowId session, int memory, int count, TimeMs& at,
                    Fixture& f) {
  const RowId d = valueOrDie(log.beginDownload(session, {at, memory, count}));
  for (int n = 1; n <= count; ++n) {
    at += kRecordMs;
    valueOrDie(log.appendRecord(d, samples.record(n, at)));
  }
  if (auto end = log.endDownload(d, at, DownloadEnd::kComplete); !end.ok()) throw std::runtime_error("end download");
  f.records += count;
  // The count alone identifies the large download, so kRecordsPerDownload must stay different from
  // kLargestDownload.
  if (count == kLargestDownload) f.largestDownload = d;
}

std::unique_ptr<Fixture> buildFixture(std::int64_t readings) {
  auto f = std::make_unique<Fixture>();
  f->dir = std::make_unique<TempDir>("varnodek-log-bench");
  f->path = (f->dir->path() / "log.sqlite").string();
  f->readings = readings;
  f->buildAppendUs.reserve(static_cast<std::size_t>(readings));
  Samples samples;
  const auto started = Clock::now();
  {
    auto log = openOrDie(f->path);
    TimeMs at = kFirstMs;
    const std::int64_t perSession = readings / kSessions;
    const int downloadsPerSession = kDownloads / kSessions;
    // By default 1000000 / 10 = 100000 readings a session and 100000 / 10 = 10000 readings between
    // downloads. The lower limit in takeReadingsArg keeps this at 10 or more, so the remainder
    // below never divides by zero.
    const std::int64_t downloadEvery = perSession / downloadsPerSession;
    for (int s = 0; s < kSessions; ++s) {
      const RowId session = valueOrDie(log->beginSession({at, "COM" + std::to_string(s % 4 + 1), "/dev/ttyUSB0"}));
      f->lastSession = session;
      for (std::int64_t i = 0; i < perSession; ++i) {
        at += kPollMs;
        const LiveReading reading = samples.reading(at);
        // The sample is made before the clock starts, so only the append itself is timed.
        const auto t0 = Clock::now();
        valueOrDie(log->appendReading(session, reading));
        f->buildAppendUs.push_back(Micro(Clock::now() - t0).count());
        if ((i + 1) % downloadEvery == 0)
          appendDownload(*log, samples, session, static_cast<int>((s + i) % 10), kRecordsPerDownload, at, *f);
        // Counts across sessions: s = 1 and i = 99999 give 200000 by default, which prints a
        // progress line over the previous one.
        const std::int64_t done = s * perSession + i + 1;
        if (done % kProgressEvery == 0) {
          std::fprintf(stderr, "\rbuilding the log: %lld of %lld readings", static_cast<long long>(done),
                       static_cast<long long>(readings));
        }
      }
    }
    appendDownload(*log, samples, f->lastSession, 9, kLargestDownload, at, *f);
  }  // the last connection closes: the WAL is checkpointed into the file and removed
  // Taken after the block, so it includes closing the log as well as making the samples.
  f->buildSeconds = std::chrono::duration<double>(Clock::now() - started).count();
  std::fprintf(stderr, "\rbuilt the log: %lld readings, %lld records in %.1f s\n", static_cast<long long>(readings),
               static_cast<long long>(f->records), f->buildSeconds);

  std::error_code ec;
  f->fileBytes = std::filesystem::file_size(f->path);
  // A missing WAL is the normal case, so its error goes into ec; a missing log file throws on the
  // line before.
  const auto wal = std::filesystem::file_size(f->path + "-wal", ec);
  if (!ec) f->fileBytes += wal;

  // Where the bytes are: each table with its indexes, read from SQLite's page statistics.
  auto db = log::sqlite::Database::open(f->path);
  // The breakdown by table is optional. If the file cannot be opened here, or SQLite was built
  // without dbstat, the map stays empty and BM_LogSize shows 0 for the shares.
  if (!db.ok()) return f;
  // An index has its table's name in tbl_name, so its pages are added to that table. The schema
  // table has no row about itself, and coalesce falls back to its own name.
  auto stat = log::sqlite::Statement::prepare(db.value, R"sql(
SELECT coalesce(s.tbl_name, d.name), sum(d.pgsize)
FROM dbstat AS d LEFT JOIN sqlite_schema AS s ON s.name = d.name GROUP BY 1
)sql",
                                              "page statistics");
  if (stat.ok()) {
    log::sqlite::StatementScope scope(stat.value);
    for (auto row = stat.value.step(); row.ok() && row.value; row = stat.value.step())
      f->bytesByTable[stat.value.text(0)] += stat.value.int64(1);
  }
  return f;
}

// --- appends: each call timed alone, the median reported ---

void reportCalls(benchmark::State& state, const std::vector<double>& us) {
  state.counters["median_us"] = medianOf(us);
  state.counters["p90_us"] = percentile(us, 0.90);
  state.counters["p99_us"] = percentile(us, 0.99);
}

// The timings of interest are the counters from its own clock; the loop time also includes making
// the sample.
void BM_AppendReading(benchmark::State& state) {
  auto log = openOrDie(fixture->path);
  Samples samples;
  std::vector<double> us;
  TimeMs at = kFirstMs + 400'000'000;
  for (auto _ : state) {
    const LiveReading reading = samples.reading(at += kPollMs);
    const auto t0 = Clock::now();
    const auto id = log->appendReading(fixture->lastSession, reading);
    us.push_back(Micro(Clock::now() - t0).count());
    if (!id.ok()) state.SkipWithError(id.error->message.c_str());
  }
  reportCalls(state, us);
}
// A fixed count bounds how much the shared log grows and leaves 20 samples above the p99 value.
BENCHMARK(BM_AppendReading)->Iterations(2000)->Unit(benchmark::kMicrosecond);

void BM_AppendRecord(benchmark::State& state) {
  auto log = openOrDie(fixture->path);
  Samples samples;
  // A download of its own leaves the fixture's large one at exactly 65535 records, which
  // BM_ReadRecords65535 checks.
  const RowId d = valueOrDie(log->beginDownload(fixture->lastSession, {kFirstMs, 0, kLargestDownload}));
  std::vector<double> us;
  int number = 0;
  for (auto _ : state) {
    ++number;
    const StoredRecord record = samples.record(number, kFirstMs + number);
    const auto t0 = Clock::now();
    const auto id = log->appendRecord(d, record);
    us.push_back(Micro(Clock::now() - t0).count());
    if (!id.ok()) state.SkipWithError(id.error->message.c_str());
  }
  reportCalls(state, us);
}
BENCHMARK(BM_AppendRecord)->Iterations(2000)->Unit(benchmark::kMicrosecond);

// --- the large log ---

void BM_OpenAndListSessions(benchmark::State& state) {
  for (auto _ : state) {
    auto log = openOrDie(fixture->path);
    const auto sessions = valueOrDie(log->sessions({}));
    benchmark::DoNotOptimize(sessions.data());
    state.PauseTiming();
    log.reset();  // closing (a checkpoint of nothing) is not the operator's wait
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenAndListSessions)->Unit(benchmark::kMillisecond);

// The same loop as BM_OpenAndListSessions without the listing, so the difference between the two
// is what listing adds right after opening.
void BM_Open(benchmark::State& state) {
  for (auto _ : state) {
    auto log = openOrDie(fixture->path);
    state.PauseTiming();
    log.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond);

// The part of opening that reads the whole file: the check for damage.
void BM_QuickCheck(benchmark::State& state) {
  auto db = log::sqlite::Database::open(fixture->path);
  if (!db.ok()) {
    state.SkipWithError(db.error->message.c_str());
    return;
  }
  // Prepared once outside the loop, so only running the check is timed.
  auto check = log::sqlite::Statement::prepare(db.value, "PRAGMA quick_check", "check the file");
  if (!check.ok()) {
    state.SkipWithError(check.error->message.c_str());
    return;
  }
  for (auto _ : state) {
    log::sqlite::StatementScope scope(check.value);
    const auto row = check.value.step();
    if (!row.ok() || !row.value || check.value.text(0) != "ok") state.SkipWithError("quick_check failed");
  }
}
BENCHMARK(BM_QuickCheck)->Unit(benchmark::kMillisecond);

void BM_ListSessions(benchmark::State& state) {
  auto log = openOrDie(fixture->path);
  for (auto _ : state) {
    const auto sessions = valueOrDie(log->sessions({}));
    benchmark::DoNotOptimize(sessions.data());
  }
}
BENCHMARK(BM_ListSessions)->Unit(benchmark::kMillisecond);

// The other way to count: the index on reading(session_id) walked for each session.
void BM_ListSessionsCountingByIndex(benchmark::State& state) {
  auto db = log::sqlite::Database::open(fixture->path);
  if (!db.ok()) {
    state.SkipWithError(db.error->message.c_str());
    return;
  }
  // The inner count runs once for each session row, so the cost grows with the number of readings.
  auto query = log::sqlite::Statement::prepare(db.value, R"sql(
SELECT id, started_ms, port, device_path, (SELECT count(*) FROM reading WHERE reading.session_id = session.id)
FROM session ORDER BY started_ms DESC, id DESC
)sql",
                                               "list sessions by index");
  if (!query.ok()) {
    state.SkipWithError(query.error->message.c_str());
    return;
  }
  for (auto _ : state) {
    log::sqlite::StatementScope scope(query.value);
    std::int64_t total = 0;
    // SQLite computes rows as they are stepped, so all must be fetched to pay for every count;
    // column 4 is the count.
    for (auto row = query.value.step(); row.ok() && row.value; row = query.value.step()) total += query.value.int64(4);
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BM_ListSessionsCountingByIndex)->Unit(benchmark::kMillisecond);

void BM_ListDownloads(benchmark::State& state) {
  auto log = openOrDie(fixture->path);
  for (auto _ : state) {
    const auto downloads = valueOrDie(log->downloads({}));
    benchmark::DoNotOptimize(downloads.data());
  }
}
BENCHMARK(BM_ListDownloads)->Unit(benchmark::kMillisecond);

void BM_ReadRecords65535(benchmark::State& state) {
  auto log = openOrDie(fixture->path);
  for (auto _ : state) {
    const auto records = valueOrDie(log->records(fixture->largestDownload));
    // A short result would make the timing look better than it is, so the size is checked in every
    // pass.
    if (records.size() != static_cast<std::size_t>(kLargestDownload)) state.SkipWithError("records missing");
    benchmark::DoNotOptimize(records.data());
  }
}
BENCHMARK(BM_ReadRecords65535)->Unit(benchmark::kMillisecond);

// The figures of the build, as counters of a benchmark that measures nothing itself.
void BM_LogSize(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(fixture->fileBytes);
  const auto share = [](const char* table) {
    const auto it = fixture->bytesByTable.find(table);
    return it == fixture->bytesByTable.end() ? 0.0 : static_cast<double>(it->second);
  };
  const double readings = static_cast<double>(fixture->readings);
  state.counters["readings"] = readings;
  state.counters["records"] = static_cast<double>(fixture->records);
  state.counters["file_bytes"] = static_cast<double>(fixture->fileBytes);
  // Spreads the whole file, records included, over the readings; the next counter takes the
  // reading table and its indexes alone.
  state.counters["bytes_per_reading"] = static_cast<double>(fixture->fileBytes) / readings;
  state.counters["reading_table_bytes_per_reading"] = share("reading") / readings;
  state.counters["record_table_bytes_per_record"] = share("record") / static_cast<double>(fixture->records);
  state.counters["build_s"] = fixture->buildSeconds;
  // Measured while the log grew from empty, whereas BM_AppendReading times appends to the finished
  // log.
  state.counters["build_append_median_us"] = medianOf(fixture->buildAppendUs);
  state.counters["build_append_p99_us"] = percentile(fixture->buildAppendUs, 0.99);
}
BENCHMARK(BM_LogSize)->Iterations(1);

// --readings N (default a million) sets the size of the large log; the rest is Google
// Benchmark's.
std::int64_t takeReadingsArg(int& argc, char** argv) {
  std::int64_t readings = kDefaultReadings;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--readings") != 0) continue;
    // Raises small values to 10 * 100 = 1000, and text that is not a number, which atoll reads as
    // 0, ends up there too.
    readings = std::max<std::int64_t>(std::int64_t{kSessions} * kDownloads, std::atoll(argv[i + 1]));
    // Closes the gap of two, moving the null at argv[argc] along: with argc = 4 and the option at
    // 1, argv[3] goes to 1 and the null to 2.
    for (int j = i; j + 2 <= argc; ++j) argv[j] = argv[j + 2];
    argc -= 2;
    break;
  }
  return readings;
}

// --keep PATH copies the built log there, for the log window's benchmark.
std::string takeKeepArg(int& argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--keep") != 0) continue;
    std::string path = argv[i + 1];
    for (int j = i; j + 2 <= argc; ++j) argv[j] = argv[j + 2];
    argc -= 2;
    return path;
  }
  return {};
}

// Both own options must be gone before Google Benchmark checks the arguments, and that check comes
// before the long build, so a mistyped option fails at once.
int run(int argc, char** argv) {
  const std::int64_t readings = takeReadingsArg(argc, argv);
  const std::string keep = takeKeepArg(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const auto built = buildFixture(readings);
  fixture = built.get();
  // Copied after the build has closed the log and before any benchmark appends to it, so the
  // single file holds exactly the built data. A failed copy is reported and the benchmarks still
  // run.
  if (!keep.empty()) {
    std::error_code ec;
    std::filesystem::copy_file(built->path, keep, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) std::fprintf(stderr, "log_bench: cannot keep the log at %s: %s\n", keep.c_str(), ec.message().c_str());
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Cleared before built is destroyed on return, so the pointer never refers to a freed fixture.
  fixture = nullptr;
  return 0;
}

}  // namespace
}  // namespace varnodek::bench

int main(int argc, char** argv) { return varnodek::bench::guardedMain("log_bench", varnodek::bench::run, argc, argv); }
