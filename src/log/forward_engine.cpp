// What the forwarder ships and how: for each kind of row the bench's SQLite query of what is
// past the server's cursor, and the server's statement that stores it under (bench, local id),
// references found through the parent's (bench, local id). Kinds go parents first, so every
// reference a batch makes is to a row the server has or the same batch brings.
#include "log/forward_engine.h"

#include <algorithm>
#include <array>
#include <set>
#include <utility>
#include <vector>

#include "log/pg_batteries.h"
#include "log/pg_db.h"
#include "log/pg_migrations.h"
#include "log/pg_schema.h"
#include "log/pg_store_helpers.h"
#include "log/sqlite_db.h"

namespace varnodek::log::forward {

namespace {

using pg::Params;
using pg::ServerProblem;
using pg::ServerResult;
using pg::Sql;

constexpr const char* kOpForward = "forward to the server";

// A column as the bench's file has it: 'i' an integer (or NULL), 'r' a real (or NULL), 't' text,
// 'b' bytes.
struct Kind {
  const char* name;       // its forward_cursor row
  int parent;             // index of the kind its rows reference, -1 for none
  int changeKind;         // its forward_change kind, 0 when its rows never change
  const char* select;     // ?1 the cursor, ?2 the limit, ?3 the parent's cursor
  const char* selectOne;  // ?1 the local id
  const char* columns;    // the types of the selected columns, in order
  Sql store;              // $1 the bench, then the columns in order
};

enum KindIndex { kSession = 0, kSortSession, kDownload, kReading, kRecord, kCapture, kKinds };

#define VNK_SESSION_COLUMNS "SELECT id, started_ms, port, device_path FROM session"
#define VNK_SORT_SESSION_COLUMNS "SELECT id, name, profile_json, started_ms, finished_ms FROM sort_session"
#define VNK_DOWNLOAD_COLUMNS \
  "SELECT id, session_id, started_ms, ended_ms, end_kind, memory, count_asked FROM download"
#define VNK_READING_COLUMNS "SELECT id, session_id, host_ms, r, r_kind, v, v_kind, t, t_kind, verdict, raw FROM reading"
#define VNK_RECORD_COLUMNS                                                                                    \
  "SELECT id, download_id, number, host_ms, year, month, day, hour, minute, second, r, r_kind, v, v_kind, t," \
  " t_kind, r_fw, r_wp, v_wp, verdict, raw FROM record"
#define VNK_CAPTURE_COLUMNS                                                                               \
  "SELECT id, sort_session_id, cell_id, captured_ms, r, v, t, instrument_verdict, grade, manual, removed," \
  " replaced, replaces FROM capture"

const std::array<Kind, kKinds> kKindTable = {{
    {"session", -1, 0, VNK_SESSION_COLUMNS " WHERE id > ?1 ORDER BY id LIMIT ?2", VNK_SESSION_COLUMNS " WHERE id = ?1",
     "iitt",
     "INSERT INTO session (bench_id, local_id, started_ms, port, device_path)"
     " VALUES ($1::uuid, $2::bigint, $3::bigint, $4::text, $5::text) ON CONFLICT (bench_id, local_id) DO NOTHING"},
    {"sort_session", -1, 2, VNK_SORT_SESSION_COLUMNS " WHERE id > ?1 ORDER BY id LIMIT ?2",
     VNK_SORT_SESSION_COLUMNS " WHERE id = ?1", "ittii",
     "INSERT INTO sort_session (bench_id, local_id, name, profile_json, started_ms, finished_ms)"
     " VALUES ($1::uuid, $2::bigint, $3::text, $4::text, $5::bigint, $6::bigint)"
     " ON CONFLICT (bench_id, local_id) DO UPDATE"
     " SET profile_json = excluded.profile_json, finished_ms = excluded.finished_ms"},
    {"download", kSession, 1, VNK_DOWNLOAD_COLUMNS " WHERE id > ?1 AND session_id <= ?3 ORDER BY id LIMIT ?2",
     VNK_DOWNLOAD_COLUMNS " WHERE id = ?1", "iiiiiii",
     "INSERT INTO download (bench_id, local_id, session_id, started_ms, ended_ms, end_kind, memory, count_asked)"
     " VALUES ($1::uuid, $2::bigint, (SELECT id FROM session WHERE bench_id = $1::uuid AND local_id = $3::bigint),"
     " $4::bigint, $5::bigint, $6::integer, $7::integer, $8::integer)"
     " ON CONFLICT (bench_id, local_id) DO UPDATE SET ended_ms = excluded.ended_ms, end_kind = excluded.end_kind"},
    // The session's count of readings follows the rows the server really took.
    {"reading", kSession, 0, VNK_READING_COLUMNS " WHERE id > ?1 AND session_id <= ?3 ORDER BY id LIMIT ?2",
     VNK_READING_COLUMNS " WHERE id = ?1", "iiiriririib",
     "WITH taken AS (INSERT INTO reading (bench_id, local_id, session_id, host_ms, r, r_kind, v, v_kind, t, t_kind,"
     " verdict, raw) VALUES ($1::uuid, $2::bigint,"
     " (SELECT id FROM session WHERE bench_id = $1::uuid AND local_id = $3::bigint), $4::bigint, $5::float8,"
     " $6::integer, $7::float8, $8::integer, $9::float8, $10::integer, $11::integer, $12::bytea)"
     " ON CONFLICT DO NOTHING RETURNING session_id)"
     " UPDATE session SET reading_count = reading_count + 1 WHERE id IN (SELECT session_id FROM taken)"},
    {"record", kDownload, 0, VNK_RECORD_COLUMNS " WHERE id > ?1 AND download_id <= ?3 ORDER BY id LIMIT ?2",
     VNK_RECORD_COLUMNS " WHERE id = ?1", "iiiiiiiiiiriririiiiib",
     "WITH taken AS (INSERT INTO record (bench_id, local_id, download_id, number, host_ms, year, month, day, hour,"
     " minute, second, r, r_kind, v, v_kind, t, t_kind, r_fw, r_wp, v_wp, verdict, raw) VALUES ($1::uuid, $2::bigint,"
     " (SELECT id FROM download WHERE bench_id = $1::uuid AND local_id = $3::bigint), $4::integer, $5::bigint,"
     " $6::integer, $7::integer, $8::integer, $9::integer, $10::integer, $11::integer, $12::float8, $13::integer,"
     " $14::float8, $15::integer, $16::float8, $17::integer, $18::integer, $19::integer, $20::integer, $21::integer,"
     " $22::bytea) ON CONFLICT DO NOTHING RETURNING download_id)"
     " UPDATE download SET record_count = record_count + 1 WHERE id IN (SELECT download_id FROM taken)"},
    // One row at a time: each new capture joins its battery's record on the server.
    {"capture", kSortSession, 3, VNK_CAPTURE_COLUMNS " WHERE id > ?1 AND sort_session_id <= ?3 ORDER BY id LIMIT ?2",
     VNK_CAPTURE_COLUMNS " WHERE id = ?1", "iitirrritiiii",
     "INSERT INTO capture (bench_id, local_id, sort_session_id, cell_id, captured_ms, r, v, t, instrument_verdict,"
     " grade, manual, removed, replaced, replaces) VALUES ($1::uuid, $2::bigint,"
     " (SELECT id FROM sort_session WHERE bench_id = $1::uuid AND local_id = $3::bigint), $4::text, $5::bigint,"
     " $6::float8, $7::float8, $8::float8, $9::integer, $10::text, $11::integer <> 0, $12::integer <> 0,"
     " $13::integer <> 0, (SELECT id FROM capture WHERE bench_id = $1::uuid AND local_id = $14::bigint))"
     " ON CONFLICT (bench_id, local_id) DO UPDATE"
     " SET removed = excluded.removed, replaced = excluded.replaced, grade = excluded.grade"
     " RETURNING id, (xmax = 0)"},
}};

#undef VNK_SESSION_COLUMNS
#undef VNK_SORT_SESSION_COLUMNS
#undef VNK_DOWNLOAD_COLUMNS
#undef VNK_READING_COLUMNS
#undef VNK_RECORD_COLUMNS
#undef VNK_CAPTURE_COLUMNS

constexpr const char* kCursors = "SELECT name, last_id FROM forward_cursor";
constexpr const char* kChanges = "SELECT seq, kind, local_id FROM forward_change ORDER BY seq LIMIT ?1";
// Changes of rows the server has: a change of a row not sent yet goes with the row.
constexpr const char* kChangeCount =
    "SELECT count(*) FROM forward_change AS c WHERE c.local_id <= coalesce((SELECT last_id FROM forward_cursor"
    " WHERE name = CASE c.kind WHEN 1 THEN 'download' WHEN 2 THEN 'sort_session' ELSE 'capture' END), 0)";
constexpr const char* kDropUnsentChanges =
    "DELETE FROM forward_change WHERE local_id > coalesce((SELECT last_id FROM forward_cursor"
    " WHERE name = CASE forward_change.kind WHEN 1 THEN 'download' WHEN 2 THEN 'sort_session' ELSE 'capture' END), 0)";
constexpr const char* kSaveCursor =
    "INSERT INTO forward_cursor (name, last_id) VALUES (?1, ?2)"
    " ON CONFLICT (name) DO UPDATE SET last_id = excluded.last_id";
constexpr const char* kDropChanges = "DELETE FROM forward_change WHERE seq <= ?1";

// What a count of the rows past a cursor reads: each kind's table by its id.
constexpr std::array<const char*, kKinds> kCountPast = {
    "SELECT count(*) FROM session WHERE id > ?1",  "SELECT count(*) FROM sort_session WHERE id > ?1",
    "SELECT count(*) FROM download WHERE id > ?1", "SELECT count(*) FROM reading WHERE id > ?1",
    "SELECT count(*) FROM record WHERE id > ?1",   "SELECT count(*) FROM capture WHERE id > ?1",
};

struct Batch {
  std::array<std::vector<Params>, kKinds> rows;
  std::array<std::vector<std::string>, kKinds> cellIds;  // captures only: cell ID, for the battery step
  std::array<std::vector<TimeMs>, kKinds> times;         // captures only: when taken
  std::array<RowId, kKinds> cursorAfter{};
  std::int64_t lastChange = 0;  // the last forward_change seq the batch answers, 0 for none
  std::int64_t size = 0;
};

template <typename T>
ServerResult<T> serverFailure(std::optional<LogError> error, ServerProblem problem = ServerProblem::kOther) {
  ServerResult<T> out;
  out.error = std::move(error);
  out.problem = problem;
  return out;
}

// The row the statement stands on, as the server statement's values after the bench.
void addColumns(const sqlite::Statement& s, const char* columns, Params& p) {
  for (int c = 0; columns[c] != '\0'; ++c) {
    switch (columns[c]) {
      case 'i': p.integer(s.optionalInt64(c)); break;
      case 'r': p.real(s.optionalReal(c)); break;
      case 't': p.text(s.text(c)); break;
      default: {
        const std::vector<std::uint8_t> bytes = s.blob(c);
        p.bytes(bytes);
      }
    }
  }
}

}  // namespace

struct ForwardEngine::Impl {
  std::string logPath;
  std::string conninfo;
  pg::BenchIdentity bench;
  std::optional<sqlite::Database> local;
  std::optional<pg::StoreConnection> server;
  std::unique_ptr<pg::PgBatteries> batteries;
  std::function<void()> beforeCommit;

  LogStatus openLocal() {
    if (local) return {};
    auto opened = sqlite::Database::open(logPath);
    if (!opened.ok()) return LogStatus{opened.error};
    opened.value.setBusyTimeout(2000);
    local = std::move(opened.value);
    return {};
  }

  LogResult<std::array<RowId, kKinds>> cursors() {
    std::array<RowId, kKinds> out{};
    auto q = sqlite::Statement::prepare(*local, kCursors, kOpForward);
    if (!q.ok()) return {out, q.error};
    sqlite::StatementScope scope(q.value);
    for (;;) {
      const auto row = q.value.step();
      if (!row.ok()) return {out, row.error};
      if (!row.value) break;
      const std::string name = q.value.text(0);
      for (int k = 0; k < kKinds; ++k)
        if (name == kKindTable[k].name) out[k] = q.value.int64(1);
    }
    return {out, std::nullopt};
  }

  // Everything the batch holds, read in one snapshot of the bench's file.
  LogResult<Batch> read() {
    LogResult<Batch> out;
    Batch& batch = out.value;
    if (auto opened = openLocal(); !opened.ok()) return failed<Batch>(opened.error);
    sqlite::Transaction tx(*local, kOpForward);
    if (auto begun = tx.beginRead(); !begun.ok()) return failed<Batch>(begun.error);
    const auto before = cursors();
    if (!before.ok()) return failed<Batch>(before.error);
    batch.cursorAfter = before.value;

    const auto addRow = [&](int k, const sqlite::Statement& s) {
      Params p;
      p.text(bench.id);
      addColumns(s, kKindTable[k].columns, p);
      batch.rows[k].push_back(std::move(p));
      if (k == kCapture) {
        batch.cellIds[k].push_back(s.text(2));
        batch.times[k].push_back(s.int64(3));
      }
      ++batch.size;
    };

    for (int k = 0; k < kKinds; ++k) {
      const Kind& kind = kKindTable[k];
      auto q = sqlite::Statement::prepare(*local, kind.select, kOpForward);
      if (!q.ok()) return failed<Batch>(q.error);
      sqlite::StatementScope scope(q.value);
      q.value.bind(1, before.value[k]);
      q.value.bind(2, kBatchRows);
      if (kind.parent >= 0) q.value.bind(3, batch.cursorAfter[kind.parent]);
      for (;;) {
        const auto row = q.value.step();
        if (!row.ok()) return failed<Batch>(row.error);
        if (!row.value) break;
        addRow(k, q.value);
        batch.cursorAfter[k] = q.value.int64(0);
      }
    }

    // Rows changed since they were sent go again whole; a row not sent yet goes as new with
    // what it holds now, so its change needs nothing more.
    std::array<std::set<RowId>, kKinds> changed;
    {
      auto q = sqlite::Statement::prepare(*local, kChanges, kOpForward);
      if (!q.ok()) return failed<Batch>(q.error);
      sqlite::StatementScope scope(q.value);
      q.value.bind(1, kBatchRows);
      for (;;) {
        const auto row = q.value.step();
        if (!row.ok()) return failed<Batch>(row.error);
        if (!row.value) break;
        batch.lastChange = q.value.int64(0);
        const int changeKind = static_cast<int>(q.value.int64(1));
        const RowId id = q.value.int64(2);
        for (int k = 0; k < kKinds; ++k)
          if (kKindTable[k].changeKind == changeKind && id <= before.value[k]) changed[k].insert(id);
      }
    }
    if (batch.lastChange > 0 && batch.size == 0) batch.size = 1;  // changes of rows not sent yet: only dropped
    for (int k = 0; k < kKinds; ++k) {
      if (changed[k].empty()) continue;
      auto q = sqlite::Statement::prepare(*local, kKindTable[k].selectOne, kOpForward);
      if (!q.ok()) return failed<Batch>(q.error);
      for (const RowId id : changed[k]) {
        sqlite::StatementScope scope(q.value);
        q.value.bind(1, id);
        const auto row = q.value.step();
        if (!row.ok()) return failed<Batch>(row.error);
        if (row.value) addRow(k, q.value);
      }
    }
    if (auto done = tx.commit(); !done.ok()) return failed<Batch>(done.error);
    return out;
  }

  // The batch as one server transaction.
  ServerResult<bool> ship(const Batch& batch) {
    pg::Connection& db = server->db();
    pg::Transaction tx(db, kOpForward);
    if (auto begun = tx.begin(); !begun.ok()) return serverFailure<bool>(begun.error);
    for (int k = 0; k < kKinds; ++k) {
      const auto& rows = batch.rows[k];
      if (rows.empty()) continue;
      if (k != kCapture) {
        const auto stored = db.runBatch(kKindTable[k].store, rows, kOpForward);
        if (!stored.ok()) return serverFailure<bool>(stored.error);
        continue;
      }
      for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto stored = db.run(kKindTable[k].store, rows[i], kOpForward);
        if (!stored.ok()) return serverFailure<bool>(stored.error);
        const RowId id = stored.value.int64(0, 0);
        const bool inserted = pg::boolAt(stored.value, 0, 1);
        const LogStatus joined = inserted && i < batch.cellIds[k].size()
                                     ? batteries->captureAdded(id, batch.cellIds[k][i], batch.times[k][i])
                                     : batteries->captureChanged(id);
        if (!joined.ok()) return serverFailure<bool>(joined.error);
      }
    }
    if (beforeCommit) beforeCommit();
    if (auto done = tx.commit(); !done.ok()) return serverFailure<bool>(done.error);
    return {true, std::nullopt, ServerProblem::kNone};
  }

  // The server took the batch: the bench's file says so. Lost before it is written, the same
  // rows go again and are found there.
  LogStatus acknowledge(const Batch& batch) {
    sqlite::Transaction tx(*local, kOpForward);
    if (auto begun = tx.begin(); !begun.ok()) return begun;
    auto save = sqlite::Statement::prepare(*local, kSaveCursor, kOpForward);
    if (!save.ok()) return LogStatus{save.error};
    for (int k = 0; k < kKinds; ++k) {
      sqlite::StatementScope scope(save.value);
      save.value.bind(1, std::string_view(kKindTable[k].name));
      save.value.bind(2, batch.cursorAfter[k]);
      if (auto done = save.value.run(); !done.ok()) return done;
    }
    if (batch.lastChange > 0) {
      auto drop = sqlite::Statement::prepare(*local, kDropChanges, kOpForward);
      if (!drop.ok()) return LogStatus{drop.error};
      sqlite::StatementScope scope(drop.value);
      drop.value.bind(1, batch.lastChange);
      if (auto done = drop.value.run(); !done.ok()) return done;
    }
    return tx.commit();
  }

  ServerResult<bool> connect(TimeMs nowMs) {
    if (server && !server->db().broken()) return {true, std::nullopt, ServerProblem::kNone};
    batteries.reset();
    server.reset();
    auto opened = pg::Connection::open(conninfo);
    if (!opened.ok()) return serverFailure<bool>(opened.error, opened.problem);
    const ServerResult<int> migrated = pg::migrateServer(opened.value, pg::serverMigrations());
    if (!migrated.ok()) return serverFailure<bool>(migrated.error, migrated.problem);
    if (auto registered = pg::registerBench(opened.value, bench, nowMs); !registered.ok())
      return serverFailure<bool>(registered.error);
    server.emplace(conninfo, std::move(opened.value));
    batteries = std::make_unique<pg::PgBatteries>(*server, bench.id);
    return {true, std::nullopt, ServerProblem::kNone};
  }
};

LogStatus dropChangesOfUnsentRows(const std::string& logPath) {
  auto opened = sqlite::Database::open(logPath);
  if (!opened.ok()) return LogStatus{opened.error};
  opened.value.setBusyTimeout(2000);
  return opened.value.exec(kDropUnsentChanges, "drop the outbox's changes of unsent rows");
}

ForwardEngine::ForwardEngine(std::string logPath, std::string conninfo, pg::BenchIdentity bench)
    : impl_(std::make_unique<Impl>()) {
  impl_->logPath = std::move(logPath);
  impl_->conninfo = std::move(conninfo);
  impl_->bench = std::move(bench);
}

ForwardEngine::~ForwardEngine() = default;

pg::ServerResult<std::int64_t> ForwardEngine::step(TimeMs nowMs) {
  try {
    const auto connected = impl_->connect(nowMs);
    if (!connected.ok()) return serverFailure<std::int64_t>(connected.error, connected.problem);
    const auto batch = impl_->read();
    if (!batch.ok()) return serverFailure<std::int64_t>(batch.error);
    if (batch.value.size == 0) return {0, std::nullopt, ServerProblem::kNone};
    const auto shipped = impl_->ship(batch.value);
    if (!shipped.ok()) {
      const bool lost = impl_->server->db().broken();
      if (lost) disconnect();
      return serverFailure<std::int64_t>(shipped.error, lost ? ServerProblem::kNoAnswer : shipped.problem);
    }
    if (auto acknowledged = impl_->acknowledge(batch.value); !acknowledged.ok())
      return serverFailure<std::int64_t>(acknowledged.error);
    return {batch.value.size, std::nullopt, ServerProblem::kNone};
  } catch (const std::exception& e) {
    disconnect();
    return serverFailure<std::int64_t>(LogError{kOpForward, e.what()});
  }
}

pg::ServerResult<std::int64_t> ForwardEngine::drain(TimeMs nowMs) {
  pg::ServerResult<std::int64_t> total;
  for (;;) {
    const auto one = step(nowMs);
    if (!one.ok()) return serverFailure<std::int64_t>(one.error, one.problem);
    if (one.value == 0) return total;
    total.value += one.value;
  }
}

LogResult<std::int64_t> ForwardEngine::pending() {
  return guarded(kOpForward, [&]() -> LogResult<std::int64_t> {
    if (auto opened = impl_->openLocal(); !opened.ok()) return failed<std::int64_t>(opened.error);
    sqlite::Transaction tx(*impl_->local, kOpForward);
    if (auto begun = tx.beginRead(); !begun.ok()) return failed<std::int64_t>(begun.error);
    const auto cursors = impl_->cursors();
    if (!cursors.ok()) return failed<std::int64_t>(cursors.error);
    LogResult<std::int64_t> out;
    const auto count = [&](const char* sql, std::optional<RowId> after) -> std::optional<LogError> {
      auto q = sqlite::Statement::prepare(*impl_->local, sql, kOpForward);
      if (!q.ok()) return q.error;
      sqlite::StatementScope scope(q.value);
      if (after) q.value.bind(1, *after);
      const auto row = q.value.step();
      if (!row.ok()) return row.error;
      out.value += q.value.int64(0);
      return std::nullopt;
    };
    for (int k = 0; k < kKinds; ++k)
      if (auto error = count(kCountPast[k], cursors.value[k])) return failed<std::int64_t>(error);
    if (auto error = count(kChangeCount, std::nullopt)) return failed<std::int64_t>(error);
    return out;
  });
}

bool ForwardEngine::connected() const { return impl_->server && !impl_->server->db().broken(); }

void ForwardEngine::disconnect() {
  impl_->batteries.reset();
  impl_->server.reset();
}

int ForwardEngine::backendPid() const { return connected() ? impl_->server->db().backendPid() : 0; }

void ForwardEngine::setBeforeCommit(std::function<void()> hook) { impl_->beforeCommit = std::move(hook); }

}  // namespace varnodek::log::forward
