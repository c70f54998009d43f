// The measurement log on the server: the same calls as the bench's SQLite log, each write one
// transaction under this bench's ID, each list every bench's rows with the bench's name.
// Every value is bound.
#include "log/pg_store.h"

#include <unistd.h>

#include <array>
#include <fstream>
#include <utility>

#include "log/pg_batteries.h"
#include "log/pg_rounds.h"
#include "log/pg_schema.h"
#include "log/pg_store_helpers.h"
#include "protocol/reply.h"

namespace varnodek::log::pg {

namespace {

// --- SQL: constant text only ---

// A bench is first recorded with its machine; a row from before machines were recorded takes
// the first machine that comes; the row is locked until the registration's end.
constexpr Sql kAddBench = R"sql(
INSERT INTO bench (id, name, first_seen_ms, last_seen_ms, machine, host) VALUES ($1, $2, $3, $3, $4, $5)
ON CONFLICT (id) DO NOTHING
)sql";
// Run after kAddBench, this finds the row whether that insert made it or met it. With the row
// locked, two registrations of one bench ID go one after the other, and the second compares itself
// with the machine the first one committed.
constexpr Sql kBenchMachine = "SELECT machine, host FROM bench WHERE id = $1 FOR UPDATE";
// Takes the same five parameters in the same order as kAddBench, since registerBench binds them
// once for both. first_seen_ms is left alone, so it keeps the time of the first registration.
constexpr Sql kSeeBench = R"sql(
UPDATE bench SET name = $2, last_seen_ms = $3, machine = $4, host = $5 WHERE id = $1
)sql";

// n.id fills both id and local_id, so a row written straight to the server carries the same number
// in both columns. finishing or counting is left to later statements, which find the session by
// the id returned here.
constexpr Sql kInsertSession =
    "INSERT INTO session (id, bench_id, local_id, started_ms, port, device_path)"
    " SELECT n.id, $1::uuid, n.id, $2::bigint, $3::text, $4::text" VNK_NEW_ROW("session") " RETURNING id";

// Each measured quantity takes a value column and then its kind column, so $4 to $9 are three
// pairs. appendReading must bind them in this order.
constexpr Sql kInsertReading =
    "INSERT INTO reading (id, bench_id, local_id, session_id, host_ms, r, r_kind, v, v_kind, t, t_kind, verdict, raw)"
    " SELECT n.id, $1::uuid, n.id, $2::bigint, $3::bigint, $4::float8, $5::integer, $6::float8, $7::integer,"
    " $8::float8, $9::integer, $10::integer, $11::bytea" VNK_NEW_ROW("reading") " RETURNING id";

// The count is kept on the session so that lists need not count the readings. It holds only if
// this runs in the same transaction as the insert it counts.
constexpr Sql kCountReading = "UPDATE session SET reading_count = reading_count + 1 WHERE id = $1";

// The end columns are not set here: a NULL end_kind is what kMarkInterrupted takes as a download
// still running.
constexpr Sql kInsertDownload =
    "INSERT INTO download (id, bench_id, local_id, session_id, started_ms, memory, count_asked)"
    " SELECT n.id, $1::uuid, n.id, $2::bigint, $3::bigint, $4::integer, $5::integer" VNK_NEW_ROW("download")
    " RETURNING id";

// A record number already stored for the download returns no row.
constexpr Sql kInsertRecord =
    "INSERT INTO record (id, bench_id, local_id, download_id, number, host_ms, year, month, day, hour, minute,"
    " second, r, r_kind, v, v_kind, t, t_kind, r_fw, r_wp, v_wp, verdict, raw)"
    " SELECT n.id, $1::uuid, n.id, $2::bigint, $3::integer, $4::bigint, $5::integer, $6::integer, $7::integer,"
    " $8::integer, $9::integer, $10::integer, $11::float8, $12::integer, $13::float8, $14::integer,"
    " $15::float8, $16::integer, $17::integer, $18::integer, $19::integer, $20::integer, $21::bytea"
    VNK_NEW_ROW("record") " ON CONFLICT (download_id, number) DO NOTHING RETURNING id";

// To be run only when kInsertRecord returned a row; otherwise a record sent twice would be counted
// twice.
constexpr Sql kCountRecord = "UPDATE download SET record_count = record_count + 1 WHERE id = $1";

// RETURNING gives endDownload a way to tell a missing download, which yields no row, from one that
// was updated. There is no test for an earlier end, so a second call overwrites the first.
constexpr Sql kEndDownload = "UPDATE download SET ended_ms = $2, end_kind = $3 WHERE id = $1 RETURNING id";

// This bench's downloads only: another bench may be in the middle of one.
constexpr Sql kMarkInterrupted = R"sql(
UPDATE download
SET end_kind = $2,
    ended_ms = greatest(started_ms, coalesce((SELECT max(host_ms) FROM record WHERE record.download_id = download.id),
                                             started_ms))
WHERE bench_id = $1 AND end_kind IS NULL
)sql";

// $1 from (inclusive), $2 to (exclusive), $3 the LIKE pattern; NULL where not asked.
constexpr Sql kListSessions = R"sql(
SELECT s.id, s.started_ms, s.port, s.device_path, s.reading_count,
       (SELECT count(*) FROM download WHERE download.session_id = s.id), b.name
FROM session AS s JOIN bench AS b ON b.id = s.bench_id
WHERE ($1::bigint IS NULL OR s.started_ms >= $1::bigint) AND ($2::bigint IS NULL OR s.started_ms < $2::bigint)
  AND ($3::text IS NULL OR s.port ILIKE $3::text OR s.device_path ILIKE $3::text)
ORDER BY s.started_ms DESC, s.id DESC
)sql";

// downloadRowAt reads these columns by position, so a change here needs the same change there. The
// aliases d, s and b must be defined by each statement that uses the macro.
#define VNK_DOWNLOAD_COLUMNS \
  "d.id, d.session_id, d.started_ms, d.ended_ms, d.end_kind, d.memory, d.count_asked, d.record_count, s.port, b.name"

// As sessions, and $4 a memory index when the text is one memory letter.
constexpr Sql kListDownloads =
    "SELECT " VNK_DOWNLOAD_COLUMNS
    " FROM download AS d JOIN session AS s ON s.id = d.session_id JOIN bench AS b ON b.id = d.bench_id"
    " WHERE ($1::bigint IS NULL OR d.started_ms >= $1::bigint) AND ($2::bigint IS NULL OR d.started_ms < $2::bigint)"
    "  AND (CASE WHEN $4::integer IS NOT NULL THEN d.memory = $4::integer"
    "            WHEN $3::text IS NOT NULL THEN s.port ILIKE $3::text OR s.device_path ILIKE $3::text"
    "            ELSE true END)"
    " ORDER BY d.started_ms DESC, d.id DESC";

// There is no condition on the bench, so a download of another bench is found by its server ID as
// well.
constexpr Sql kOneDownload =
    "SELECT " VNK_DOWNLOAD_COLUMNS
    " FROM download AS d JOIN session AS s ON s.id = d.session_id JOIN bench AS b ON b.id = d.bench_id"
    " WHERE d.id = $1";

// Columns 8 to 13 are three pairs of value and kind, as quantityAt expects; records() reads the
// whole row by position.
constexpr Sql kListRecords = R"sql(
SELECT number, host_ms, year, month, day, hour, minute, second, r, r_kind, v, v_kind, t, t_kind,
       r_fw, r_wp, v_wp, verdict, raw
FROM record WHERE download_id = $1 ORDER BY number
)sql";

// Pages by key: the caller passes the last ID it has seen. With IDs 3, 7 and 9, asking for one row
// after 3 gives 7. Rows appended between two pages do not shift the later pages, as they would
// with an offset.
constexpr Sql kPageReadings = R"sql(
SELECT id, host_ms, r, r_kind, v, v_kind, t, t_kind, verdict, raw
FROM reading WHERE session_id = $1 AND id > $2 ORDER BY id LIMIT $3
)sql";

// The inner query takes the newest rows and the outer one puts them back in rising order. With IDs
// 1 to 5 and a limit of 2, the inner one yields 5 and 4, and the caller gets 4 and 5.
constexpr Sql kLastReadings = R"sql(
SELECT * FROM (SELECT id, host_ms, r, r_kind, v, v_kind, t, t_kind, verdict, raw
               FROM reading WHERE session_id = $1 ORDER BY id DESC LIMIT $2) AS last
ORDER BY id
)sql";

constexpr Sql kReadingCount = "SELECT reading_count FROM session WHERE id = $1";

constexpr Sql kInsertSortSession =
    "INSERT INTO sort_session (id, bench_id, local_id, name, profile_json, started_ms)"
    " SELECT n.id, $1::uuid, n.id, $2::text, $3::text, $4::bigint" VNK_NEW_ROW("sort_session") " RETURNING id";

// Locked: a retest and a take-back of the same cell cannot interleave.
constexpr Sql kCurrentCapture = R"sql(
SELECT id FROM capture
WHERE sort_session_id = $1 AND cell_id = $2 AND NOT removed AND NOT replaced
ORDER BY id DESC LIMIT 1 FOR UPDATE
)sql";

// The row stays in the table and only its flag changes, so removeCapture can make it current again
// later.
constexpr Sql kMarkReplaced = "UPDATE capture SET replaced = true WHERE id = $1";

// replaces points back to the capture this one took over from, NULL when there was none. These
// links form the chain that removeCapture walks.
constexpr Sql kInsertCapture =
    "INSERT INTO capture (id, bench_id, local_id, sort_session_id, cell_id, captured_ms, r, v, t,"
    " instrument_verdict, grade, manual, replaces)"
    " SELECT n.id, $1::uuid, n.id, $2::bigint, $3::text, $4::bigint, $5::float8, $6::float8, $7::float8,"
    " $8::integer, $9::text, $10::boolean, $11::bigint" VNK_NEW_ROW("capture") " RETURNING id";

// The lock matches the one in kCurrentCapture: the flags read here cannot be changed by another
// transaction before this one ends.
constexpr Sql kCaptureState = "SELECT removed, replaced, replaces FROM capture WHERE id = $1 FOR UPDATE";
constexpr Sql kMarkRemoved = "UPDATE capture SET removed = true WHERE id = $1";
constexpr Sql kMakeCurrent = "UPDATE capture SET replaced = false WHERE id = $1";

constexpr Sql kFinishSortSession = "UPDATE sort_session SET finished_ms = $2 WHERE id = $1 RETURNING id";

// The first count covers only current captures, while the latest capture time also takes in
// removed and replaced ones. The macro ends with its FROM clause, so a user adds only conditions
// and order; sortSessionRowAt reads the columns by position.
#define VNK_SORT_SESSION_COLUMNS                                                                  \
  "SELECT s.id, s.name, s.profile_json, s.started_ms, s.finished_ms,"                             \
  " (SELECT count(*) FROM capture AS c WHERE c.sort_session_id = s.id AND NOT c.removed"          \
  "  AND NOT c.replaced),"                                                                        \
  " (SELECT max(captured_ms) FROM capture AS c WHERE c.sort_session_id = s.id),"                  \
  " (SELECT count(*) FROM pack AS p WHERE p.sort_session_id = s.id), b.name"                      \
  " FROM sort_session AS s JOIN bench AS b ON b.id = s.bench_id"

// The text matches the session's name or the cell ID of one of its captures, removed and replaced
// ones included. EXISTS instead of a join keeps a session with many matching captures to a single
// row.
constexpr Sql kListSortSessions =
    VNK_SORT_SESSION_COLUMNS
    " WHERE ($1::bigint IS NULL OR s.started_ms >= $1::bigint) AND ($2::bigint IS NULL OR s.started_ms < $2::bigint)"
    "  AND ($3::text IS NULL OR s.name ILIKE $3::text"
    "       OR EXISTS (SELECT 1 FROM capture AS c WHERE c.sort_session_id = s.id AND c.cell_id ILIKE $3::text))"
    " ORDER BY s.started_ms DESC, s.id DESC";

// A bench takes up its own unfinished sessions, not another bench's.
constexpr Sql kUnfinishedSortSessions =
    VNK_SORT_SESSION_COLUMNS
    " WHERE s.bench_id = $1 AND s.finished_ms IS NULL"
    "  AND EXISTS (SELECT 1 FROM capture AS c WHERE c.sort_session_id = s.id AND NOT c.removed AND NOT c.replaced)"
    " ORDER BY s.started_ms DESC, s.id DESC";

// Removed and replaced captures are listed too, with their flags, so the caller must look at the
// flags to find the current ones.
constexpr Sql kListCaptures = R"sql(
SELECT id, sort_session_id, cell_id, captured_ms, r, v, t, instrument_verdict, grade, manual,
       removed, replaced, replaces
FROM capture WHERE sort_session_id = $1 ORDER BY id
)sql";

constexpr Sql kInsertPack =
    "INSERT INTO pack (id, bench_id, local_id, sort_session_id, made_ms, series, parallel, match_voltage,"
    " voltage_limit, spread_mohm, spread_pct)"
    " SELECT n.id, $1::uuid, n.id, $2::bigint, $3::bigint, $4::integer, $5::integer, $6::boolean, $7::float8,"
    " $8::float8, $9::float8" VNK_NEW_ROW("pack") " RETURNING id";

// The cell's values and grade are copied into the pack. A later regrade through kSetCaptureGrade
// writes to the capture and leaves these copies as they were when the pack was saved.
constexpr Sql kInsertPackCell = R"sql(
INSERT INTO pack_cell (pack_id, grp, position, capture_id, cell_id, r, v, grade)
VALUES ($1, $2, $3, $4, $5, $6, $7, $8)
)sql";

// Newest first; the ID settles the order of packs made in the same millisecond.
constexpr Sql kListPacks = R"sql(
SELECT id, sort_session_id, made_ms, series, parallel, match_voltage, voltage_limit, spread_mohm, spread_pct
FROM pack WHERE sort_session_id = $1 ORDER BY made_ms DESC, id DESC
)sql";

constexpr Sql kListPackCells = R"sql(
SELECT grp, position, capture_id, cell_id, r, v, grade FROM pack_cell WHERE pack_id = $1 ORDER BY grp, position
)sql";

// The old profile is copied from the session row by the insert itself, so this must run before
// kSetSessionProfile. When the session does not exist the join gives no row, nothing is inserted
// and no ID is returned.
constexpr Sql kInsertRegrade =
    "INSERT INTO regrade (id, bench_id, local_id, sort_session_id, made_ms, old_profile_json, new_profile_json)"
    " SELECT n.id, $1::uuid, n.id, s.id, $3::bigint, s.profile_json, $4::text"
    " FROM (SELECT nextval(pg_get_serial_sequence('regrade', 'id')) AS id) AS n"
    " JOIN sort_session AS s ON s.id = $2::bigint RETURNING id";

// The old grade is read from the capture itself, in the same statement, and a capture of
// another session inserts nothing.
constexpr Sql kInsertRegradeCapture = R"sql(
INSERT INTO regrade_capture (regrade_id, capture_id, old_grade, new_grade)
SELECT $1::bigint, id, grade, $3::text FROM capture WHERE id = $2::bigint AND sort_session_id = $4::bigint
)sql";

// The session is part of the condition, so a capture ID from another session changes nothing and
// returns no row, which regradeSortSession takes as a failure.
constexpr Sql kSetCaptureGrade = "UPDATE capture SET grade = $2 WHERE id = $1 AND sort_session_id = $3 RETURNING id";
constexpr Sql kSetSessionProfile = "UPDATE sort_session SET profile_json = $2 WHERE id = $1";

constexpr Sql kListRegrades = R"sql(
SELECT id, sort_session_id, made_ms, old_profile_json, new_profile_json
FROM regrade WHERE sort_session_id = $1 ORDER BY id
)sql";

constexpr Sql kListRegradeCaptures = R"sql(
SELECT capture_id, new_grade, old_grade FROM regrade_capture WHERE regrade_id = $1 ORDER BY capture_id
)sql";

// --- operation names, as errors show them ---

constexpr const char* kOpOpen = "open the server store";
constexpr const char* kOpBeginSession = "begin session";
constexpr const char* kOpAppendReading = "append reading";
constexpr const char* kOpBeginDownload = "begin download";
constexpr const char* kOpAppendRecord = "append record";
constexpr const char* kOpEndDownload = "end download";
constexpr const char* kOpSessions = "list sessions";
constexpr const char* kOpDownloads = "list downloads";
constexpr const char* kOpDownload = "read download";
constexpr const char* kOpRecords = "read records";
constexpr const char* kOpReadings = "read readings";
constexpr const char* kOpReadingCount = "count readings";
constexpr const char* kOpBeginSortSession = "begin sort session";
constexpr const char* kOpAppendCapture = "append capture";
constexpr const char* kOpRemoveCapture = "remove capture";
constexpr const char* kOpFinishSortSession = "finish sort session";
constexpr const char* kOpSortSessions = "list sort sessions";
constexpr const char* kOpUnfinished = "find unfinished sort sessions";
constexpr const char* kOpRegrade = "regrade a sort session";
constexpr const char* kOpRegrades = "read regrades";
constexpr const char* kOpCaptures = "read captures";
constexpr const char* kOpSavePack = "save a pack";
constexpr const char* kOpPacks = "read packs";

// --- helpers ---

// A quantity is two columns: the value (or NULL), then its sentinel kind.
Params& quantity(Params& p, const Quantity& q) { return p.real(q.value).integer(static_cast<int>(q.sentinel)); }

// column is that of the value; the kind is read from the next one, the order in which quantity()
// binds them. A NULL value becomes an empty optional, and the kind is narrowed to one byte.
Quantity quantityAt(const Result& s, int i, int column) {
  return Quantity{s.optionalReal(i, column), static_cast<Sentinel>(static_cast<std::uint8_t>(s.int64(i, column + 1)))};
}

// Must be bound first, as the list statements expect the two time limits in $1 and $2. The window
// is half open: from 100 to 200 takes in 100 and 199 but not 200, so adjoining windows never share
// a row.
Params& range(Params& p, const LogFilter& filter) { return p.integer(filter.fromMs).integer(filter.toMs); }

// Empty text still binds a parameter, a NULL, which switches the text condition off. Leaving it
// out would move the parameters after it to the wrong numbers.
Params& pattern(Params& p, const std::string& text) {
  if (text.empty()) return p.null();
  return p.text(likePattern(text));
}

// A download still running has NULL in both end columns: endedMs stays empty and end keeps its
// default value.
DownloadRow downloadRowAt(const Result& s, int i) {
  DownloadRow row;
  row.id = s.int64(i, 0);
  row.sessionId = s.int64(i, 1);
  row.startedMs = s.int64(i, 2);
  row.endedMs = s.optionalInt64(i, 3);
  if (const auto end = s.optionalInt64(i, 4)) row.end = static_cast<DownloadEnd>(static_cast<std::uint8_t>(*end));
  row.memory = intAt(s, i, 5);
  row.countAsked = intAt(s, i, 6);
  row.recordCount = s.int64(i, 7);
  row.port = s.text(i, 8);
  row.bench = s.text(i, 9);
  return row;
}

// Serves kPageReadings and kLastReadings, which must keep the same columns in the same order. The
// values sit at 2, 4 and 6, each followed by its kind.
ReadingRow readingRowAt(const Result& s, int i) {
  ReadingRow row;
  row.id = s.int64(i, 0);
  row.reading.hostTimeMs = s.int64(i, 1);
  row.reading.values = MeasuredValues{quantityAt(s, i, 2), quantityAt(s, i, 4), quantityAt(s, i, 6)};
  row.reading.verdict = intAt(s, i, 8);
  row.reading.raw = s.bytes(i, 9);
  return row;
}

// Filled by position, so the select list and the members of SortSessionRow must stay in step.
// Column 4 is NULL for an unfinished session and column 6 for one without captures.
SortSessionRow sortSessionRowAt(const Result& s, int i) {
  return SortSessionRow{s.int64(i, 0), s.text(i, 1),          s.text(i, 2),  s.int64(i, 3), s.optionalInt64(i, 4),
                        s.int64(i, 5), s.optionalInt64(i, 6), s.int64(i, 7), s.text(i, 8)};
}

// The store works on one connection, shared with its battery records and maintenance rounds. Lists
// go through read(), single writes through writeOne(), and writes of several statements through
// inTransaction(); each of these makes the connection ready first. Statements inside a transaction
// body go straight to db(), so that they stay on the connection where the transaction began.
class PgStore final : public MeasurementLog {
 public:
  // The connection string is kept with the open connection. batteries_ and rounds_ are built from
  // connection_ and bench_, and PgRounds keeps a reference to the connection, so the store must
  // not be moved once made.
  PgStore(std::string conninfo, Connection db, std::string benchId)
      : connection_(std::move(conninfo), std::move(db)),
        bench_(std::move(benchId)),
        batteries_(connection_, bench_),
        rounds_(connection_, bench_) {}

  // Uses the connection without making it ready first, so it belongs right after opening, where
  // openServerStore calls it before handing the store out.
  LogStatus markInterrupted();

  // The pointer is into the store itself: the caller does not own it, and it ends with the store.
  BatteryRecords* batteryRecords() override { return &batteries_; }
  MaintenanceRounds* maintenanceRounds() override { return &rounds_; }
  // A lost connection is not reported here: the next call tries to make it again through ready()
  // and returns the error if that fails.
  bool gone() override { return false; }
  int busyWaitMs() const override { return busyWaitMs_; }
  // The server waits for row locks, not for a file lock; the figure is kept for callers that ask.
  void setBusyWaitMs(int ms) override { busyWaitMs_ = ms; }

  LogResult<RowId> beginSession(const SessionStart& start) override;
  LogResult<RowId> appendReading(RowId session, const LiveReading& reading) override;
  LogResult<RowId> beginDownload(RowId session, const DownloadStart& start) override;
  LogResult<RowId> appendRecord(RowId download, const StoredRecord& record) override;
  LogStatus endDownload(RowId download, TimeMs endedMs, DownloadEnd end) override;

  LogResult<std::vector<SessionRow>> sessions(const LogFilter& filter) override;
  LogResult<std::vector<DownloadRow>> downloads(const LogFilter& filter) override;
  LogResult<std::optional<DownloadRow>> download(RowId id) override;
  LogResult<std::vector<StoredRecord>> records(RowId download) override;
  LogResult<std::vector<ReadingRow>> readings(RowId session, RowId afterId, int limit) override;
  LogResult<std::int64_t> readingCount(RowId session) override;
  LogResult<std::vector<ReadingRow>> lastReadings(RowId session, int limit) override;

  LogResult<RowId> beginSortSession(const SortSessionStart& start) override;
  LogResult<RowId> appendCapture(RowId sortSession, const Capture& capture) override;
  LogStatus removeCapture(RowId capture) override;
  LogStatus finishSortSession(RowId sortSession, TimeMs finishedMs) override;
  LogResult<std::vector<SortSessionRow>> sortSessions(const LogFilter& filter) override;
  LogResult<std::vector<SortSessionRow>> unfinishedSortSessions() override;
  LogResult<std::vector<CaptureRow>> captures(RowId sortSession) override;
  LogResult<RowId> savePack(RowId sortSession, const PackRecord& pack) override;
  LogResult<std::vector<PackRow>> packs(RowId sortSession) override;
  LogResult<RowId> regradeSortSession(RowId sortSession, const Regrade& regrade) override;
  LogResult<std::vector<RegradeRow>> regrades(RowId sortSession) override;

 private:
  // Call ready() before using this for a new operation; the getter itself checks nothing.
  Connection& db() { return connection_.db(); }
  // The connection ready (made again after a loss), or why not.
  std::optional<LogError> ready(const char* operation) { return connection_.ready(operation).error; }
  // Reads: one statement on a ready connection.
  LogResult<Result> read(Sql sql, const Params& params, const char* operation) {
    // Not for use inside a transaction body: ready() may make a new connection, and the statement
    // would then run outside the transaction that was begun on the old one.
    if (auto error = ready(operation)) return {Result(), error};
    return db().run(sql, params, operation);
  }
  // One statement as its own transaction; its RETURNING id, 0 for no row.
  LogResult<RowId> writeOne(Sql sql, const Params& params, const char* operation) {
    // No explicit transaction is needed, since the server commits a lone statement by itself or
    // keeps nothing of it.
    if (auto error = ready(operation)) return failed<RowId>(error);
    return returnedId(db().run(sql, params, operation));
  }
  // Several statements as one transaction: body returns its value, committed when ok.
  template <typename T, typename Body>
  LogResult<T> inTransaction(const char* operation, Body body) {
    // The connection has to be ready before the Transaction is made on it; a reconnect after that
    // point would leave the transaction behind on the old connection.
    if (auto error = ready(operation)) return failed<T>(error);
    Transaction tx(db(), operation);
    if (auto begun = tx.begin(); !begun.ok()) return failed<T>(begun.error);
    LogResult<T> out = body();
    // Leaving here skips the commit, so nothing that body wrote before its failure is kept.
    if (!out.ok()) return out;
    // The value from body is handed out only once the commit has succeeded; otherwise a caller
    // could hold the ID of a row that was never stored.
    if (auto committed = tx.commit(); !committed.ok()) return failed<T>(committed.error);
    return out;
  }

  // Members are built in the order of declaration, so connection_ and bench_ must stay above
  // batteries_ and rounds_, which are built from them. They are also destroyed in reverse, so the
  // two users go before the connection.
  StoreConnection connection_;
  std::string bench_;
  PgBatteries batteries_;
  PgRounds rounds_;
  int busyWaitMs_ = 5000;
};

// The end time becomes that of the last stored record, but not earlier than the start. Started at
// 1000 with a last record at 1500, a download ends at 1500; with no record, or a last one at 900,
// it ends at 1000. Downloads that already have an end are left alone, so running this again
// changes nothing.
LogStatus PgStore::markInterrupted() {
  return LogStatus{
      db().run(kMarkInterrupted, Params().text(bench_).integer(static_cast<int>(DownloadEnd::kInterrupted)), kOpOpen)
          .error};
}

LogResult<RowId> PgStore::beginSession(const SessionStart& start) {
  return guarded(kOpBeginSession, [&] {
    return writeOne(kInsertSession, Params().text(bench_).integer(start.startedMs).text(start.port).text(start.devicePath),
                    kOpBeginSession);
  });
}

LogResult<RowId> PgStore::appendReading(RowId session, const LiveReading& reading) {
  return guarded(kOpAppendReading, [&] {
    // The reading and the session's count change together or not at all, so reading_count stays
    // equal to the readings added through this call.
    return inTransaction<RowId>(kOpAppendReading, [&]() -> LogResult<RowId> {
      Params p;
      // Bound in the order of kInsertReading: bench, session and time as $1 to $3, the three
      // quantities as $4 to $9, then the verdict and the raw bytes.
      p.text(bench_).integer(session).integer(reading.hostTimeMs);
      quantity(p, reading.values.resistanceMilliohm);
      quantity(p, reading.values.voltageVolt);
      quantity(p, reading.values.temperatureCelsius);
      p.integer(reading.verdict).bytes(reading.raw);
      auto id = returnedId(db().run(kInsertReading, p, kOpAppendReading));
      if (!id.ok()) return id;
      if (auto counted = db().run(kCountReading, Params().integer(session), kOpAppendReading); !counted.ok())
        return failed<RowId>(counted.error);
      return id;
    });
  });
}

LogResult<RowId> PgStore::beginDownload(RowId session, const DownloadStart& start) {
  return guarded(kOpBeginDownload, [&] {
    Params p;
    p.text(bench_).integer(session).integer(start.startedMs).integer(start.memory).integer(start.countAsked);
    return writeOne(kInsertDownload, p, kOpBeginDownload);
  });
}

LogResult<RowId> PgStore::appendRecord(RowId download, const StoredRecord& record) {
  return guarded(kOpAppendRecord, [&] {
    // The insert and the count form one transaction, so a failure between them cannot leave a
    // record that record_count misses.
    return inTransaction<RowId>(kOpAppendRecord, [&]() -> LogResult<RowId> {
      // The order is that of kInsertRecord: $1 to $4 say which record it is, $5 to $10 the clock
      // fields, $11 to $16 the three quantities, and $17 to $21 the firmware and window figures,
      // verdict and raw bytes.
      Params p;
      p.text(bench_).integer(download).integer(record.number).integer(record.hostTimeMs);
      p.integer(record.year).integer(record.month).integer(record.day);
      p.integer(record.hour).integer(record.minute).integer(record.second);
      quantity(p, record.values.resistanceMilliohm);
      quantity(p, record.values.voltageVolt);
      quantity(p, record.values.temperatureCelsius);
      p.integer(record.rFw).integer(record.rWp).integer(record.vWp).integer(record.verdict).bytes(record.raw);
      auto id = returnedId(db().run(kInsertRecord, p, kOpAppendRecord));
      // A number stored before: nothing was written, and the count stays.
      if (!id.ok() || id.value == 0) return id;
      // Sending the numbers 1, 2 and 2 again therefore leaves a count of 2, and the caller sees ID
      // 0 for the repeat.
      if (auto counted = db().run(kCountRecord, Params().integer(download), kOpAppendRecord); !counted.ok())
        return failed<RowId>(counted.error);
      return id;
    });
  });
}

LogStatus PgStore::endDownload(RowId download, TimeMs endedMs, DownloadEnd end) {
  return guarded(kOpEndDownload, [&]() -> LogStatus {
    const auto id =
        writeOne(kEndDownload, Params().integer(download).integer(endedMs).integer(static_cast<int>(end)), kOpEndDownload);
    if (!id.ok()) return LogStatus{id.error};
    // No row came back, so no download has this ID; without this check the call would look like a
    // success.
    if (id.value == 0) return LogStatus{notFound(kOpEndDownload, "download", download).error};
    return {};
  });
}

LogResult<std::vector<SessionRow>> PgStore::sessions(const LogFilter& filter) {
  return guarded(kOpSessions, [&] {
    Params p;
    // range() is the argument of pattern(), so it runs first: the time limits become $1 and $2,
    // and the text $3.
    pattern(range(p, filter), filter.text);
    return collect<SessionRow>(read(kListSessions, p, kOpSessions), [](const Result& s, int i) {
      return SessionRow{s.int64(i, 0), s.int64(i, 1), s.text(i, 2), s.text(i, 3),
                        s.int64(i, 4), s.int64(i, 5), s.text(i, 6)};
    });
  });
}

LogResult<std::vector<DownloadRow>> PgStore::downloads(const LogFilter& filter) {
  return guarded(kOpDownloads, [&] {
    Params p;
    pattern(range(p, filter), filter.text);
    // When the whole text is one memory letter, the CASE in kListDownloads compares the memory and
    // ignores the text pattern. For other text $4 is NULL and the pattern is matched against the
    // port and device path.
    const auto memory = memoryLetter(filter.text, static_cast<int>(layout::counts::kMemories));
    p.integer(memory ? std::optional<std::int64_t>(*memory) : std::nullopt);
    return collect<DownloadRow>(read(kListDownloads, p, kOpDownloads), downloadRowAt);
  });
}

LogResult<std::optional<DownloadRow>> PgStore::download(RowId id) {
  return guarded(kOpDownload, [&]() -> LogResult<std::optional<DownloadRow>> {
    auto rows = collect<DownloadRow>(read(kOneDownload, Params().integer(id), kOpDownload), downloadRowAt);
    if (!rows.ok()) return {std::nullopt, rows.error};
    // An unknown ID is no error here: the call succeeds with an empty optional, and it is for the
    // caller to tell the two apart.
    if (rows.value.empty()) return {};
    return {std::move(rows.value.front()), std::nullopt};
  });
}

LogResult<std::vector<StoredRecord>> PgStore::records(RowId download) {
  return guarded(kOpRecords, [&] {
    return collect<StoredRecord>(read(kListRecords, Params().integer(download), kOpRecords), [](const Result& s, int i) {
      StoredRecord r;
      r.number = intAt(s, i, 0);
      r.hostTimeMs = s.int64(i, 1);
      r.year = intAt(s, i, 2);
      r.month = intAt(s, i, 3);
      r.day = intAt(s, i, 4);
      r.hour = intAt(s, i, 5);
      r.minute = intAt(s, i, 6);
      r.second = intAt(s, i, 7);
      // Columns 8, 10 and 12 hold the values; 9, 11 and 13 are their kinds, which quantityAt reads
      // along with them.
      r.values = MeasuredValues{quantityAt(s, i, 8), quantityAt(s, i, 10), quantityAt(s, i, 12)};
      r.rFw = intAt(s, i, 14);
      r.rWp = intAt(s, i, 15);
      r.vWp = intAt(s, i, 16);
      r.verdict = intAt(s, i, 17);
      r.raw = s.bytes(i, 18);
      return r;
    });
  });
}

LogResult<std::vector<ReadingRow>> PgStore::readings(RowId session, RowId afterId, int limit) {
  return guarded(kOpReadings, [&]() -> LogResult<std::vector<ReadingRow>> {
    // PostgreSQL refuses a negative LIMIT, so zero and below give an empty page without asking the
    // server.
    if (limit <= 0) return {};
    return collect<ReadingRow>(read(kPageReadings, Params().integer(session).integer(afterId).integer(limit), kOpReadings),
                               readingRowAt);
  });
}

LogResult<std::int64_t> PgStore::readingCount(RowId session) {
  return guarded(kOpReadingCount, [&]() -> LogResult<std::int64_t> {
    auto r = read(kReadingCount, Params().integer(session), kOpReadingCount);
    if (!r.ok()) return failed<std::int64_t>(r.error);
    // An unknown session counts as 0 readings, the same answer as for a session that has none.
    return {r.value.rows() > 0 ? r.value.int64(0, 0) : 0, std::nullopt};
  });
}

LogResult<std::vector<ReadingRow>> PgStore::lastReadings(RowId session, int limit) {
  return guarded(kOpReadings, [&]() -> LogResult<std::vector<ReadingRow>> {
    if (limit <= 0) return {};
    return collect<ReadingRow>(read(kLastReadings, Params().integer(session).integer(limit), kOpReadings), readingRowAt);
  });
}

LogResult<RowId> PgStore::beginSortSession(const SortSessionStart& start) {
  return guarded(kOpBeginSortSession, [&] {
    return writeOne(kInsertSortSession,
                    Params().text(bench_).text(start.name).text(start.profileJson).integer(start.startedMs),
                    kOpBeginSortSession);
  });
}

LogResult<RowId> PgStore::appendCapture(RowId sortSession, const Capture& capture) {
  return guarded(kOpAppendCapture, [&] {
    return inTransaction<RowId>(kOpAppendCapture, [&]() -> LogResult<RowId> {
      std::optional<std::int64_t> replaces;
      // A capture without a cell ID has nothing to be matched by. It replaces no other capture, so
      // several of them can be current in one session.
      if (!capture.cellId.empty()) {
        auto current = db().run(kCurrentCapture, Params().integer(sortSession).text(capture.cellId), kOpAppendCapture);
        if (!current.ok()) return failed<RowId>(current.error);
        if (current.value.rows() > 0) replaces = current.value.int64(0, 0);
      }
      // Suppose capture 5 is current for a cell and a retest is stored as 9: 5 is marked replaced
      // and 9 is written with replaces = 5. Both happen in one transaction, so the cell is not
      // left with two current captures or none.
      if (replaces) {
        if (auto marked = db().run(kMarkReplaced, Params().integer(*replaces), kOpAppendCapture); !marked.ok())
          return failed<RowId>(marked.error);
      }
      Params p;
      p.text(bench_).integer(sortSession).text(capture.cellId).integer(capture.capturedMs);
      p.real(capture.resistanceMilliohm).real(capture.voltageVolt).real(capture.temperatureCelsius);
      // The flag goes out as 1 or 0 and is cast to boolean in the statement. An empty replaces is
      // bound as NULL, meaning that this is the first current capture of the cell or one without a
      // cell ID.
      p.integer(capture.instrumentVerdict).text(capture.grade).integer(capture.manual ? 1 : 0).integer(replaces);
      auto id = returnedId(db().run(kInsertCapture, p, kOpAppendCapture));
      if (!id.ok()) return id;
      // Done before the commit, so that when the battery records cannot take the capture, the
      // capture is not stored either.
      if (auto recorded = batteries_.captureAdded(id.value, capture.cellId, capture.capturedMs); !recorded.ok())
        return failed<RowId>(recorded.error);
      return id;
    });
  });
}

LogStatus PgStore::removeCapture(RowId capture) {
  return guarded(kOpRemoveCapture, [&]() -> LogStatus {
    struct State {
      bool removed = false, replaced = false;
      std::optional<RowId> replaces;
    };
    // Three outcomes: an error when the query failed, an empty optional when there is no such
    // capture, otherwise its flags and its link to the capture before. The row stays locked until
    // the transaction ends.
    auto stateOf = [&](RowId id) -> LogResult<std::optional<State>> {
      auto r = db().run(kCaptureState, Params().integer(id), kOpRemoveCapture);
      if (!r.ok()) return {std::nullopt, r.error};
      if (r.value.rows() == 0) return {};
      return {State{boolAt(r.value, 0, 0), boolAt(r.value, 0, 1), r.value.optionalInt64(0, 2)}, std::nullopt};
    };
    auto runOn = [&](Sql sql, RowId id) { return LogStatus{db().run(sql, Params().integer(id), kOpRemoveCapture).error}; };
    const auto done = inTransaction<bool>(kOpRemoveCapture, [&]() -> LogResult<bool> {
      const auto state = stateOf(capture);
      if (!state.ok()) return failed<bool>(state.error);
      if (!state.value) return failed<bool>(notFound(kOpRemoveCapture, "capture", capture).error);
      // Taking back a capture twice succeeds and changes nothing the second time. Going on would
      // make an earlier capture current once more.
      if (state.value->removed) return {};
      if (auto removed = runOn(kMarkRemoved, capture); !removed.ok()) return failed<bool>(removed.error);
      // Only the removal of the current capture leaves the cell without one. If a newer capture
      // has replaced this one, that newer one stays current and nothing is restored.
      if (!state.value->replaced) {
        // The nearest earlier capture of the cell not itself taken back is current again.
        std::optional<RowId> earlier = state.value->replaces;
        // Take the chain 9, 5, 2 with 5 already removed. Removing 9 looks at 5, skips it, moves on
        // to 2 and makes that current. Each step must lead to a smaller ID, so the walk ends even
        // if the stored links were to form a circle.
        RowId from = capture;
        while (earlier && *earlier < from) {
          const auto previous = stateOf(*earlier);
          if (!previous.ok()) return failed<bool>(previous.error);
          // The chain leads to a row that does not exist, so the search stops and the cell is left
          // with no current capture.
          if (!previous.value) break;
          if (!previous.value->removed) {
            if (auto restored = runOn(kMakeCurrent, *earlier); !restored.ok()) return failed<bool>(restored.error);
            break;
          }
          from = *earlier;
          earlier = previous.value->replaces;
        }
      }
      // Comes after the flags are settled and before the commit: the battery records work from the
      // new state, and a failure there undoes the removal as well.
      if (auto recorded = batteries_.captureChanged(capture); !recorded.ok()) return failed<bool>(recorded.error);
      return {true, std::nullopt};
    });
    // The bool only gives inTransaction a value type; the caller learns success or the error, not
    // whether the capture had been removed before.
    return LogStatus{done.error};
  });
}

LogStatus PgStore::finishSortSession(RowId sortSession, TimeMs finishedMs) {
  return guarded(kOpFinishSortSession, [&]() -> LogStatus {
    // A session finished earlier is updated again, so the last call's time is the one kept.
    const auto id = writeOne(kFinishSortSession, Params().integer(sortSession).integer(finishedMs), kOpFinishSortSession);
    if (!id.ok()) return LogStatus{id.error};
    if (id.value == 0) return LogStatus{notFound(kOpFinishSortSession, "sort session", sortSession).error};
    return {};
  });
}

LogResult<std::vector<SortSessionRow>> PgStore::sortSessions(const LogFilter& filter) {
  return guarded(kOpSortSessions, [&] {
    Params p;
    pattern(range(p, filter), filter.text);
    return collect<SortSessionRow>(read(kListSortSessions, p, kOpSortSessions), sortSessionRowAt);
  });
}

LogResult<std::vector<SortSessionRow>> PgStore::unfinishedSortSessions() {
  return guarded(kOpUnfinished, [&] {
    // Only this bench's ID is bound. A session whose captures have all been taken back is not
    // offered, as the statement asks for at least one current capture.
    return collect<SortSessionRow>(read(kUnfinishedSortSessions, Params().text(bench_), kOpUnfinished), sortSessionRowAt);
  });
}

LogResult<std::vector<CaptureRow>> PgStore::captures(RowId sortSession) {
  return guarded(kOpCaptures, [&] {
    return collect<CaptureRow>(read(kListCaptures, Params().integer(sortSession), kOpCaptures),
                               [](const Result& s, int i) { return captureRowAt(s, i); });
  });
}

LogResult<RowId> PgStore::savePack(RowId sortSession, const PackRecord& pack) {
  return guarded(kOpSavePack, [&] {
    return inTransaction<RowId>(kOpSavePack, [&]() -> LogResult<RowId> {
      Params head;
      head.text(bench_).integer(sortSession).integer(pack.madeMs).integer(pack.series).integer(pack.parallel);
      head.integer(pack.matchVoltage ? 1 : 0).real(pack.voltageLimitVolt).real(pack.spreadMilliohm).real(pack.spreadPercent);
      // The pack comes first because each cell row needs its ID.
      auto id = returnedId(db().run(kInsertPack, head, kOpSavePack));
      if (!id.ok()) return id;
      std::vector<Params> cells;
      cells.reserve(pack.cells.size());
      for (const PackCellEntry& c : pack.cells) {
        Params p;
        p.integer(id.value).integer(c.group).integer(c.position);
        // A capture ID of 0 means the cell has no stored capture. It is written as NULL, and
        // packs() turns the NULL back into 0.
        p.integer(c.captureId != 0 ? std::optional<std::int64_t>(c.captureId) : std::nullopt);
        p.text(c.cellId).real(c.resistanceMilliohm).real(c.voltageVolt).text(c.grade);
        cells.push_back(std::move(p));
      }
      // The cells go out as one batch inside the open transaction, so a cell that cannot be stored
      // takes the pack and the other cells with it.
      if (auto stored = db().runBatch(kInsertPackCell, cells, kOpSavePack); !stored.ok())
        return failed<RowId>(stored.error);
      // Still before the commit: if the battery records fail, the pack is not kept, and the two
      // cannot disagree about which packs exist.
      if (auto recorded = batteries_.packSaved(sortSession, id.value, pack); !recorded.ok())
        return failed<RowId>(recorded.error);
      return id;
    });
  });
}

LogResult<std::vector<PackRow>> PgStore::packs(RowId sortSession) {
  return guarded(kOpPacks, [&]() -> LogResult<std::vector<PackRow>> {
    auto out = collect<PackRow>(read(kListPacks, Params().integer(sortSession), kOpPacks), [](const Result& s, int i) {
      PackRow row;
      row.id = s.int64(i, 0);
      row.sortSession = s.int64(i, 1);
      row.pack.madeMs = s.int64(i, 2);
      row.pack.series = intAt(s, i, 3);
      row.pack.parallel = intAt(s, i, 4);
      row.pack.matchVoltage = boolAt(s, i, 5);
      row.pack.voltageLimitVolt = s.real(i, 6);
      row.pack.spreadMilliohm = s.real(i, 7);
      row.pack.spreadPercent = s.real(i, 8);
      return row;
    });
    if (!out.ok()) return out;
    // The cells are fetched with one more statement for each pack, after the pack list has been
    // read in full. read() has made the connection ready by then, so db() is used directly.
    for (PackRow& row : out.value) {
      auto cells = collect<PackCellEntry>(db().run(kListPackCells, Params().integer(row.id), kOpPacks),
                                          [](const Result& s, int i) {
                                            PackCellEntry c;
                                            c.group = intAt(s, i, 0);
                                            c.position = intAt(s, i, 1);
                                            c.captureId = s.optionalInt64(i, 2).value_or(0);
                                            c.cellId = s.text(i, 3);
                                            c.resistanceMilliohm = s.real(i, 4);
                                            c.voltageVolt = s.real(i, 5);
                                            c.grade = s.text(i, 6);
                                            return c;
                                          });
      // A failure part way gives an empty list with the error, so that no pack is shown without
      // its cells.
      if (!cells.ok()) return {{}, cells.error};
      row.pack.cells = std::move(cells.value);
    }
    return out;
  });
}

LogResult<RowId> PgStore::regradeSortSession(RowId sortSession, const Regrade& regrade) {
  return guarded(kOpRegrade, [&] {
    return inTransaction<RowId>(kOpRegrade, [&]() -> LogResult<RowId> {
      // The steps depend on their order. This insert copies the session's old profile, so it must
      // come before the profile is overwritten further down.
      auto id = returnedId(db().run(
          kInsertRegrade, Params().text(bench_).integer(sortSession).integer(regrade.madeMs).text(regrade.profileJson),
          kOpRegrade));
      if (!id.ok()) return id;
      if (id.value == 0) return notFound(kOpRegrade, "sort session", sortSession);
      for (const GradeChange& c : regrade.changes) {
        // For the same reason the old grade is recorded before kSetCaptureGrade replaces it; the
        // other way round, old and new would be equal.
        if (auto done = db().run(kInsertRegradeCapture,
                                 Params().integer(id.value).integer(c.captureId).text(c.grade).integer(sortSession),
                                 kOpRegrade);
            !done.ok())
          return failed<RowId>(done.error);
        const auto set = returnedId(
            db().run(kSetCaptureGrade, Params().integer(c.captureId).text(c.grade).integer(sortSession), kOpRegrade));
        if (!set.ok()) return set;
        // Rolled back whole: a capture that is not the session's is a caller's mistake.
        if (set.value == 0) return notFound(kOpRegrade, "capture", c.captureId);
      }
      // The profile changes only after each grade in the list was accepted, and in the same
      // transaction, so readers do not see new grades beside the old profile.
      if (auto done = db().run(kSetSessionProfile, Params().integer(sortSession).text(regrade.profileJson), kOpRegrade);
          !done.ok())
        return failed<RowId>(done.error);
      // Runs last so that the battery records see the new grades and profile; its failure undoes
      // the whole regrade.
      if (auto recorded = batteries_.sessionRegraded(sortSession); !recorded.ok()) return failed<RowId>(recorded.error);
      return id;
    });
  });
}

LogResult<std::vector<RegradeRow>> PgStore::regrades(RowId sortSession) {
  return guarded(kOpRegrades, [&]() -> LogResult<std::vector<RegradeRow>> {
    auto out = collect<RegradeRow>(read(kListRegrades, Params().integer(sortSession), kOpRegrades),
                                   [](const Result& s, int i) {
                                     // The changes start empty and are filled in below, with a
                                     // second query for each regrade.
                                     return RegradeRow{s.int64(i, 0), s.int64(i, 1), s.int64(i, 2),
                                                       s.text(i, 3),  s.text(i, 4),  {}};
                                   });
    if (!out.ok()) return out;
    for (RegradeRow& row : out.value) {
      auto changes = collect<GradeChange>(db().run(kListRegradeCaptures, Params().integer(row.id), kOpRegrades),
                                          [](const Result& s, int i) {
                                            // The select list gives the new grade before the old
                                            // one, to suit the order of GradeChange's members.
                                            // Swapping either side would exchange the two without
                                            // an error, as both are text.
                                            return GradeChange{s.int64(i, 0), s.text(i, 1), s.text(i, 2)};
                                          });
      if (!changes.ok()) return {{}, changes.error};
      row.changes = std::move(changes.value);
    }
    return out;
  });
}

}  // namespace

// Names the machine by the first of the two files that has a non-empty first line. Without one it
// falls back on the host name, whose prefix keeps it apart from a machine ID; on that path,
// renaming the host makes it count as another machine.
std::string thisMachine() {
  for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
    std::ifstream file(path);
    std::string id;
    if (file && std::getline(file, id)) {
      while (!id.empty() && (id.back() == ' ' || id.back() == '\r')) id.pop_back();
      // A file that is empty or holds only blanks is passed over, and the next path is tried.
      if (!id.empty()) return id;
    }
  }
  return "host:" + thisHost();
}

std::string thisHost() {
  // The array starts as zeros and gethostname is given one byte less than its size, so the text
  // ends in a NUL even if a long name was cut off.
  std::array<char, 256> name{};
  if (::gethostname(name.data(), name.size() - 1) != 0) return {};
  return std::string(name.data());
}

// Ties a bench ID to one machine. Inside one transaction it adds the bench if it is new, locks and
// reads its row, compares the machine and then updates the row. An early return leaves before the
// commit, so a refused or failed registration keeps nothing, not even the new bench row.
ServerResult<bool> registerBench(Connection& db, const BenchIdentity& bench, TimeMs nowMs) {
  ServerResult<bool> out;
  const std::string machine = bench.machine.empty() ? thisMachine() : bench.machine;
  // The local host name is used only when the caller gave neither machine nor host. A machine
  // given without a host keeps the host empty, so this computer's name is not recorded for a
  // machine named by the caller.
  const std::string host = bench.machine.empty() && bench.host.empty() ? thisHost() : bench.host;
  Transaction tx(db, kOpOpen);
  if (auto begun = tx.begin(); !begun.ok()) {
    out.error = begun.error;
    return out;
  }
  const Params values = Params().text(bench.id).text(bench.name).integer(nowMs).text(machine).text(host);
  if (auto added = db.run(kAddBench, values, kOpOpen); !added.ok()) {
    out.error = added.error;
    return out;
  }
  auto known = db.run(kBenchMachine, Params().text(bench.id), kOpOpen);
  if (!known.ok()) {
    out.error = known.error;
    return out;
  }
  // If no row is found, the bench's own machine stands in and the comparison below passes.
  const std::string recorded = known.value.rows() > 0 ? known.value.text(0, 0) : machine;
  // An empty recorded machine is accepted, and kSeeBench then fills it in. From that point on,
  // only the same machine can register this bench.
  if (!recorded.empty() && recorded != machine) {
    // A row surely exists here: without one, recorded would equal machine and this branch would
    // not be taken.
    const std::string other = known.value.text(0, 1);
    out.error = LogError{kOpOpen, std::string(problemSummary(ServerProblem::kBenchElsewhere)) + ": bench " + bench.id +
                                      " already forwards from " + (other.empty() ? "another machine" : "host " + other) +
                                      "; a copied settings folder? give this bench an ID of its own"};
    out.problem = ServerProblem::kBenchElsewhere;
    return out;
  }
  // For a bench already known this renews the name, host and last-seen time; for one just added it
  // writes the same values again.
  if (auto seen = db.run(kSeeBench, values, kOpOpen); !seen.ok()) {
    out.error = seen.error;
    return out;
  }
  if (auto done = tx.commit(); !done.ok()) {
    out.error = done.error;
    return out;
  }
  out.value = true;
  return out;
}

ServerResult<std::unique_ptr<MeasurementLog>> openServerStore(const std::string& conninfo, const BenchIdentity& bench,
                                                              TimeMs nowMs) {
  using Out = ServerResult<std::unique_ptr<MeasurementLog>>;
  const auto fail = [](std::optional<LogError> error, ServerProblem problem) {
    Out out;
    out.error = std::move(error);
    out.problem = problem;
    return out;
  };
  try {
    auto opened = Connection::open(conninfo);
    if (!opened.ok()) return fail(opened.error, opened.problem);
    // The tables have to be up to date before a bench can be registered in them.
    const ServerResult<int> migrated = migrateServer(opened.value, serverMigrations());
    if (!migrated.ok()) return fail(migrated.error, migrated.problem);
    // Registration must come before markInterrupted. A second machine using the same bench ID is
    // turned away here, before it could mark the downloads running on the first machine as
    // interrupted.
    const auto registered = registerBench(opened.value, bench, nowMs);
    if (!registered.ok()) return fail(registered.error, registered.problem);
    // The open connection moves into the store, so opened.value must not be used after this line.
    // The connection string goes along with it, for connecting again after a loss.
    auto store = std::make_unique<PgStore>(conninfo, std::move(opened.value), bench.id);
    // On failure the store is dropped together with its connection, and the caller gets only the
    // error.
    if (auto marked = store->markInterrupted(); !marked.ok()) return fail(marked.error, ServerProblem::kOther);
    Out out;
    out.value = std::move(store);
    return out;
  } catch (const std::exception& e) {
    // An exception from one of the steps above is turned into the same kind of result as the other
    // failures, so callers have one way to check.
    return fail(LogError{kOpOpen, e.what()}, ServerProblem::kOther);
  }
}

// --- reading every bench's rows ---

ServerResult<std::unique_ptr<MeasurementLog>> openServerReader(const std::string& conninfo, int timeoutMs) {
  using Out = ServerResult<std::unique_ptr<MeasurementLog>>;
  const auto fail = [](std::optional<LogError> error, ServerProblem problem) {
    Out out;
    out.error = std::move(error);
    out.problem = problem;
    return out;
  };
  try {
    auto opened = Connection::open(conninfo, timeoutMs);
    if (!opened.ok()) return fail(opened.error, opened.problem);
    // Reading also brings the schema up to date first, so that the list statements find their
    // tables and columns. Opening a reader can therefore change the server's schema, although it
    // registers no bench and marks no download.
    const ServerResult<int> migrated = migrateServer(opened.value, serverMigrations());
    if (!migrated.ok()) return fail(migrated.error, migrated.problem);
    // No bench ID: a write through this store is refused by the server (an empty uuid).
    Out out;
    out.value = std::make_unique<PgStore>(conninfo, std::move(opened.value), std::string());
    return out;
  } catch (const std::exception& e) {
    return fail(LogError{kOpOpen, e.what()}, ServerProblem::kOther);
  }
}

}  // namespace varnodek::log::pg
