// The server layer's cost of storing readings, as a forwarder would send them, on a real
// PostgreSQL 15 on this machine with fsync on: one transaction a row, one transaction of
// single statements, pipelined batches, and a batch sent again whole (every row already there).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "log/pg_db.h"
#include "tests/support/pg_server.h"

namespace varnodek::bench {
namespace {

using log::pg::Connection;
using log::pg::Params;
using log::pg::Sql;
using log::pg::Transaction;

// The placeholders are filled by position, so their order must match the calls in reading(). A row
// whose key is already in the table is skipped without an error, which lets a batch be sent twice.
constexpr Sql kInsert =
    "INSERT INTO reading (bench, local_id, host_ms, resistance, voltage, temperature, verdict, raw)"
    " VALUES ($1, $2, $3, $4, $5, $6, $7, $8) ON CONFLICT DO NOTHING";
constexpr std::int64_t kFirstMs = 1709600523000;

// Borrowed, not owned: benchmark functions receive only their State, so run() sets this before
// they start and clears it afterwards.
Connection* db = nullptr;
// Shared by all the benchmarks and never reset. The library may call a benchmark function several
// times to settle its iteration count, and a counter starting afresh would then produce rows that
// are skipped as duplicates instead of stored.
std::int64_t nextLocalId = 1;

// A live reading as the forwarder would send it: the bench, its local row ID, the values and
// the 14-byte reply.
Params reading(std::int64_t localId) {
  static const std::vector<std::uint8_t> raw = {0xA5, 0x5A, 0x01, 0x0B, 0x30, 0x39, 0x01,
                                                0x0E, 0x75, 0x03, 0x00, 0xFF, 0x12, 0x34};
  // One call for each placeholder, $1 to $8 in order. The time moves on by a second with each ID:
  // ID 1 gives kFirstMs + 1000.
  return Params()
      .text("bench-01")
      .integer(localId)
      .integer(kFirstMs + localId * 1000)
      .real(12.345)
      .real(3.701)
      .real(25.5)
      .integer(1)
      .bytes(raw);
}

// Uses up count IDs: with the counter at 1, a count of 1000 gives rows 1 to 1000 and leaves it at
// 1001.
std::vector<Params> newRows(std::int64_t count) {
  std::vector<Params> rows;
  rows.reserve(static_cast<std::size_t>(count));
  for (std::int64_t i = 0; i < count; ++i) rows.push_back(reading(nextLocalId++));
  return rows;
}

// Rows a second, and seconds a row (shown with its SI prefix: "25u" is 25 µs).
void report(benchmark::State& state, std::int64_t rowsPerIteration) {
  const auto rows = static_cast<double>(state.iterations() * rowsPerIteration);
  state.SetItemsProcessed(state.iterations() * rowsPerIteration);
  // The rate flag divides the rows by the elapsed time and the invert flag turns the result over:
  // 10,000 rows in 0.25 s are 40,000 rows a second, shown as 25u.
  state.counters["s_per_row"] = benchmark::Counter(rows, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Marks the run as failed, but does not leave the benchmark's loop; callers must return at once,
// hence "return fail(...)".
void fail(benchmark::State& state, const std::optional<log::LogError>& error) {
  state.SkipWithError(error ? error->message.c_str() : "failed");
}

// With no explicit transaction around it, PostgreSQL commits each INSERT by itself, so every row
// bears the cost of a commit.
void BM_OneTransactionARow(benchmark::State& state) {
  for (auto _ : state) {
    // Building the parameters is kept off the clock, leaving the database work to be measured.
    state.PauseTiming();
    const std::vector<Params> rows = newRows(state.range(0));
    state.ResumeTiming();
    for (const Params& row : rows) {
      auto stored = db->run(kInsert, row, "store reading");
      if (!stored.ok()) return fail(state, stored.error);
    }
  }
  report(state, state.range(0));
}
// Wall time is needed because the work is done in the server process; this process's CPU time
// would miss it and the waiting.
BENCHMARK(BM_OneTransactionARow)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OneTransactionRowByRow(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    const std::vector<Params> rows = newRows(state.range(0));
    state.ResumeTiming();
    // Begin and commit are inside the timed part, so their cost is shared among all the rows of
    // the iteration.
    Transaction tx(*db, "store readings");
    if (auto begun = tx.begin(); !begun.ok()) return fail(state, begun.error);
    for (const Params& row : rows) {
      auto stored = db->run(kInsert, row, "store reading");
      if (!stored.ok()) return fail(state, stored.error);
    }
    if (auto committed = tx.commit(); !committed.ok()) return fail(state, committed.error);
  }
  report(state, state.range(0));
}
BENCHMARK(BM_OneTransactionRowByRow)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Batch(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    const std::vector<Params> rows = newRows(state.range(0));
    state.ResumeTiming();
    auto stored = db->runBatch(kInsert, rows, "store readings");
    if (!stored.ok()) return fail(state, stored.error);
  }
  report(state, state.range(0));
}
BENCHMARK(BM_Batch)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// After a lost acknowledgement: the same rows again, each one skipped by its key.
void BM_BatchResent(benchmark::State& state) {
  // Made once, outside the loop, so that each pass sends the same IDs. The untimed first batch
  // stores them, and the timed ones then meet only existing keys.
  const std::vector<Params> rows = newRows(state.range(0));
  if (auto first = db->runBatch(kInsert, rows, "store readings"); !first.ok()) return fail(state, first.error);
  for (auto _ : state) {
    auto stored = db->runBatch(kInsert, rows, "store readings again");
    if (!stored.ok()) return fail(state, stored.error);
  }
  report(state, state.range(0));
}
BENCHMARK(BM_BatchResent)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

int run(int argc, char** argv) {
  // Initialize takes the library's own flags out of argv; whatever remains is rejected before a
  // server is started.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  testing::PgServer server(testing::PgServer::Durability::kDurable);
  if (!server.start()) {
    std::fprintf(stderr, "pg_batch_bench: the server did not start: %s\n", server.failure().c_str());
    return 1;
  }
  const std::string database = server.freshDatabase();
  auto opened = Connection::open(server.conninfo(database) + " sslmode=disable");
  // An empty database name counts as a failure even if a connection was opened; the message then
  // comes from the server object, otherwise from the connection's error.
  if (database.empty() || !opened.ok()) {
    std::fprintf(stderr, "pg_batch_bench: %s\n",
                 opened.ok() ? server.failure().c_str() : opened.error->message.c_str());
    return 1;
  }
  // The primary key is what ON CONFLICT in kInsert acts on; without it, a batch sent again would
  // be stored twice.
  const auto made = opened.value.exec(
      "CREATE TABLE reading (bench text NOT NULL, local_id bigint NOT NULL, host_ms bigint NOT NULL,"
      " resistance double precision, voltage double precision, temperature double precision,"
      " verdict integer NOT NULL, raw bytea NOT NULL, PRIMARY KEY (bench, local_id))",
      "make the table");
  if (!made.ok()) {
    std::fprintf(stderr, "pg_batch_bench: %s\n", made.error->message.c_str());
    return 1;
  }
  // Must be set before the benchmarks run. The connection is declared after the server, so it is
  // destroyed first, while the server object still exists.
  db = &opened.value;
  benchmark::AddCustomContext("machine", machineText());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  db = nullptr;
  return 0;
}

}  // namespace
}  // namespace varnodek::bench

int main(int argc, char** argv) {
  return varnodek::bench::guardedMain("pg_batch_bench", varnodek::bench::run, argc, argv);
}
