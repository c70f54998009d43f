// The measurement log in SQLite: each append is one short committed transaction, each query
// one statement prepared once, and every outside value (filter texts included) is bound.
#include "log/sqlite_store.h"

#include "log/sqlite_batteries.h"
#include "log/sqlite_rounds.h"
#include "log/sqlite_helpers.h"
#include "log/sqlite_schema.h"

#include <exception>
#include <string_view>
#include <utility>

namespace varnodek::log::sqlite {

namespace {

// --- SQL: constant text only ---

constexpr const char* kInsertSession = R"sql(
INSERT INTO session (started_ms, port, device_path) VALUES (?1, ?2, ?3) RETURNING id
)sql";

// Each quantity takes two neighbouring placeholders, so appendReading binds r at 3, v at 5 and t
// at 7 and bindQuantity fills the kind one place further on. A column added in the middle shifts
// the bind positions after it.
constexpr const char* kInsertReading = R"sql(
INSERT INTO reading (session_id, host_ms, r, r_kind, v, v_kind, t, t_kind, verdict, raw)
VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10) RETURNING id
)sql";

// The count is kept in the session row so that listing sessions needn't count readings. It stays
// true because appendReading runs this in the same transaction as the insert: either both are
// committed or neither is.
constexpr const char* kCountReading = R"sql(
UPDATE session SET reading_count = reading_count + 1 WHERE id = ?1
)sql";

constexpr const char* kInsertDownload = R"sql(
INSERT INTO download (session_id, started_ms, memory, count_asked) VALUES (?1, ?2, ?3, ?4) RETURNING id
)sql";

// A record number already stored for the download returns no row.
constexpr const char* kInsertRecord = R"sql(
INSERT INTO record (download_id, number, host_ms, year, month, day, hour, minute, second,
                    r, r_kind, v, v_kind, t, t_kind, r_fw, r_wp, v_wp, verdict, raw)
VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20)
ON CONFLICT (download_id, number) DO NOTHING RETURNING id
)sql";

// Runs only after kInsertRecord has returned an id. A record sent twice is therefore stored once
// and counted once.
constexpr const char* kCountRecord = R"sql(
UPDATE download SET record_count = record_count + 1 WHERE id = ?1
)sql";

// RETURNING id is how endDownload learns whether the download exists: an UPDATE that matches no
// row returns none, and that reaches the caller as id 0.
constexpr const char* kEndDownload = R"sql(
UPDATE download SET ended_ms = ?2, end_kind = ?3 WHERE id = ?1 RETURNING id
)sql";

// Ended at the last record that arrived, or at the start when none did.
constexpr const char* kMarkInterrupted = R"sql(
UPDATE download
SET end_kind = ?1,
    ended_ms = max(started_ms, coalesce((SELECT max(host_ms) FROM record WHERE record.download_id = download.id),
                                        started_ms))
WHERE end_kind IS NULL
)sql";

// ?1 from (inclusive), ?2 to (exclusive), ?3 the LIKE pattern; NULL where not asked.
constexpr const char* kListSessions = R"sql(
SELECT id, started_ms, port, device_path, reading_count,
       (SELECT count(*) FROM download WHERE download.session_id = session.id)
FROM session
WHERE (?1 IS NULL OR started_ms >= ?1) AND (?2 IS NULL OR started_ms < ?2)
  AND (?3 IS NULL OR port LIKE ?3 ESCAPE '\' OR device_path LIKE ?3 ESCAPE '\')
ORDER BY started_ms DESC, id DESC
)sql";

// As sessions, and ?4 a memory index when the text is one memory letter.
constexpr const char* kListDownloads = R"sql(
SELECT d.id, d.session_id, d.started_ms, d.ended_ms, d.end_kind, d.memory, d.count_asked, d.record_count, s.port
FROM download AS d JOIN session AS s ON s.id = d.session_id
WHERE (?1 IS NULL OR d.started_ms >= ?1) AND (?2 IS NULL OR d.started_ms < ?2)
  AND (CASE WHEN ?4 IS NOT NULL THEN d.memory = ?4
            WHEN ?3 IS NOT NULL THEN s.port LIKE ?3 ESCAPE '\' OR s.device_path LIKE ?3 ESCAPE '\'
            ELSE 1 END)
ORDER BY d.started_ms DESC, d.id DESC
)sql";

// The column list and its order equal those of kListDownloads, because downloadRowAt reads both by
// position. Change the two together.
constexpr const char* kOneDownload = R"sql(
SELECT d.id, d.session_id, d.started_ms, d.ended_ms, d.end_kind, d.memory, d.count_asked, d.record_count, s.port
FROM download AS d JOIN session AS s ON s.id = d.session_id
WHERE d.id = ?1
)sql";

// recordAt reads these columns by position, starting at 0: r and its kind are columns 8 and 9, v
// 10 and 11, t 12 and 13. The order here and the indexes there have to move together.
constexpr const char* kListRecords = R"sql(
SELECT number, host_ms, year, month, day, hour, minute, second, r, r_kind, v, v_kind, t, t_kind,
       r_fw, r_wp, v_wp, verdict, raw
FROM record WHERE download_id = ?1 ORDER BY number
)sql";

// Pages are cut by id instead of by OFFSET, so readings appended between two calls don't shift the
// next page. With ids 3, 5, 9 and 12, afterId 3 and limit 2 give 5 and 9; passing 9 next gives 12.
constexpr const char* kPageReadings = R"sql(
SELECT id, host_ms, r, r_kind, v, v_kind, t, t_kind, verdict, raw
FROM reading WHERE session_id = ?1 AND id > ?2 ORDER BY id LIMIT ?3
)sql";

// The inner query picks the newest rows by walking ids downwards, and the outer one puts them back
// in ascending order. For ids 1 to 5 and a limit of 2 the inner yields 5, 4 and the caller gets 4,
// 5.
constexpr const char* kLastReadings = R"sql(
SELECT * FROM (SELECT id, host_ms, r, r_kind, v, v_kind, t, t_kind, verdict, raw
               FROM reading WHERE session_id = ?1 ORDER BY id DESC LIMIT ?2)
ORDER BY id
)sql";

constexpr const char* kReadingCount = R"sql(
SELECT reading_count FROM session WHERE id = ?1
)sql";

constexpr const char* kInsertSortSession = R"sql(
INSERT INTO sort_session (name, profile_json, started_ms) VALUES (?1, ?2, ?3) RETURNING id
)sql";

// A cell's current capture is one neither taken back nor superseded. Should several rows qualify,
// the highest id wins. appendCapture has to run this before its own insert, or the new row would
// be the one found.
constexpr const char* kCurrentCapture = R"sql(
SELECT id FROM capture
WHERE sort_session_id = ?1 AND cell_id = ?2 AND removed = 0 AND replaced = 0
ORDER BY id DESC LIMIT 1
)sql";

// Only the flag changes; the row and its values stay, so that removeCapture can make the capture
// current again through kMakeCurrent.
constexpr const char* kMarkReplaced = R"sql(
UPDATE capture SET replaced = 1 WHERE id = ?1
)sql";

// The replaces column holds the id of the capture this one superseded, or NULL. These links form a
// chain per cell, from newer to older, which removeCapture follows backwards.
constexpr const char* kInsertCapture = R"sql(
INSERT INTO capture (sort_session_id, cell_id, captured_ms, r, v, t, instrument_verdict, grade, manual, replaces)
VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10) RETURNING id
)sql";

constexpr const char* kCaptureState = R"sql(
SELECT removed, replaced, replaces FROM capture WHERE id = ?1
)sql";

// Removal is a flag and not a DELETE, because later captures may link to this row through replaces
// and the walk in removeCapture has to pass through it to older ones.
constexpr const char* kMarkRemoved = R"sql(
UPDATE capture SET removed = 1 WHERE id = ?1
)sql";

constexpr const char* kMakeCurrent = R"sql(
UPDATE capture SET replaced = 0 WHERE id = ?1
)sql";

constexpr const char* kFinishSortSession = R"sql(
UPDATE sort_session SET finished_ms = ?2 WHERE id = ?1 RETURNING id
)sql";

// The first subquery counts current captures only, while the latest captured_ms also takes in
// removed and replaced ones, as does the search by cell id. The latest time is NULL for a session
// with no capture at all, hence the optional read in sortSessionRowAt.
constexpr const char* kListSortSessions = R"sql(
SELECT id, name, profile_json, started_ms, finished_ms,
       (SELECT count(*) FROM capture AS c
        WHERE c.sort_session_id = sort_session.id AND c.removed = 0 AND c.replaced = 0),
       (SELECT max(captured_ms) FROM capture AS c WHERE c.sort_session_id = sort_session.id),
       (SELECT count(*) FROM pack AS p WHERE p.sort_session_id = sort_session.id)
FROM sort_session
WHERE (?1 IS NULL OR started_ms >= ?1) AND (?2 IS NULL OR started_ms < ?2)
  AND (?3 IS NULL OR name LIKE ?3 ESCAPE '\'
       OR EXISTS (SELECT 1 FROM capture AS c
                  WHERE c.sort_session_id = sort_session.id AND c.cell_id LIKE ?3 ESCAPE '\'))
ORDER BY started_ms DESC, id DESC
)sql";

// A version-2 file (before packs) read as it is: no packs to count.
constexpr const char* kListSortSessionsBeforePacks = R"sql(
SELECT id, name, profile_json, started_ms, finished_ms,
       (SELECT count(*) FROM capture AS c
        WHERE c.sort_session_id = sort_session.id AND c.removed = 0 AND c.replaced = 0),
       (SELECT max(captured_ms) FROM capture AS c WHERE c.sort_session_id = sort_session.id),
       0
FROM sort_session
WHERE (?1 IS NULL OR started_ms >= ?1) AND (?2 IS NULL OR started_ms < ?2)
  AND (?3 IS NULL OR name LIKE ?3 ESCAPE '\'
       OR EXISTS (SELECT 1 FROM capture AS c
                  WHERE c.sort_session_id = sort_session.id AND c.cell_id LIKE ?3 ESCAPE '\'))
ORDER BY started_ms DESC, id DESC
)sql";

// Having no finish time is not enough: the session must also hold at least one current capture.
// One that was begun but never filled, or whose captures were all taken back, is left out.
constexpr const char* kUnfinishedSortSessions = R"sql(
SELECT id, name, profile_json, started_ms, finished_ms,
       (SELECT count(*) FROM capture AS c
        WHERE c.sort_session_id = sort_session.id AND c.removed = 0 AND c.replaced = 0),
       (SELECT max(captured_ms) FROM capture AS c WHERE c.sort_session_id = sort_session.id),
       (SELECT count(*) FROM pack AS p WHERE p.sort_session_id = sort_session.id)
FROM sort_session
WHERE finished_ms IS NULL
  AND EXISTS (SELECT 1 FROM capture AS c
              WHERE c.sort_session_id = sort_session.id AND c.removed = 0 AND c.replaced = 0)
ORDER BY started_ms DESC, id DESC
)sql";

// The constant 0 stands in the place of the pack count, so sortSessionRowAt finds eight columns in
// the same positions whichever form was prepared.
constexpr const char* kUnfinishedSortSessionsBeforePacks = R"sql(
SELECT id, name, profile_json, started_ms, finished_ms,
       (SELECT count(*) FROM capture AS c
        WHERE c.sort_session_id = sort_session.id AND c.removed = 0 AND c.replaced = 0),
       (SELECT max(captured_ms) FROM capture AS c WHERE c.sort_session_id = sort_session.id),
       0
FROM sort_session
WHERE finished_ms IS NULL
  AND EXISTS (SELECT 1 FROM capture AS c
              WHERE c.sort_session_id = sort_session.id AND c.removed = 0 AND c.replaced = 0)
ORDER BY started_ms DESC, id DESC
)sql";

// Removed and replaced captures are listed too, with their flags and links, in the order they were
// stored. A caller that wants just the current ones has to filter on the flags.
constexpr const char* kListCaptures = R"sql(
SELECT id, sort_session_id, cell_id, captured_ms, r, v, t, instrument_verdict, grade, manual,
       removed, replaced, replaces
FROM capture WHERE sort_session_id = ?1 ORDER BY id
)sql";

constexpr const char* kInsertPack = R"sql(
INSERT INTO pack (sort_session_id, made_ms, series, parallel, match_voltage, voltage_limit, spread_mohm, spread_pct)
VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8) RETURNING id
)sql";

// The cell's id, values and grade are written into the row beside capture_id, so a pack can be
// read back without joining capture, even for a cell that has no capture.
constexpr const char* kInsertPackCell = R"sql(
INSERT INTO pack_cell (pack_id, grp, position, capture_id, cell_id, r, v, grade)
VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)
)sql";

constexpr const char* kListPacks = R"sql(
SELECT id, sort_session_id, made_ms, series, parallel, match_voltage, voltage_limit, spread_mohm, spread_pct
FROM pack WHERE sort_session_id = ?1 ORDER BY made_ms DESC, id DESC
)sql";

constexpr const char* kListPackCells = R"sql(
SELECT grp, position, capture_id, cell_id, r, v, grade FROM pack_cell WHERE pack_id = ?1 ORDER BY grp, position
)sql";

// A version-3 file (before the cells' grades were kept) read as it is: each grade empty.
constexpr const char* kListPackCellsWithoutGrades = R"sql(
SELECT grp, position, capture_id, cell_id, r, v, '' FROM pack_cell WHERE pack_id = ?1 ORDER BY grp, position
)sql";

// The old profile is copied from the session row by the insert itself, so this has to run before
// kSetSessionProfile overwrites it. An unknown session selects nothing, inserts nothing and
// returns no id.
constexpr const char* kInsertRegrade = R"sql(
INSERT INTO regrade (sort_session_id, made_ms, old_profile_json, new_profile_json)
SELECT id, ?2, profile_json, ?3 FROM sort_session WHERE id = ?1 RETURNING id
)sql";

// The old grade is read from the capture itself, in the same statement, and a capture of
// another session inserts nothing.
constexpr const char* kInsertRegradeCapture = R"sql(
INSERT INTO regrade_capture (regrade_id, capture_id, old_grade, new_grade)
SELECT ?1, id, grade, ?3 FROM capture WHERE id = ?2 AND sort_session_id = ?4
)sql";

// The session id in the WHERE clause keeps a regrade from touching another session's capture. In
// that case no id comes back, and regradeSortSession gives up the whole change.
constexpr const char* kSetCaptureGrade = R"sql(
UPDATE capture SET grade = ?2 WHERE id = ?1 AND sort_session_id = ?3 RETURNING id
)sql";

// No RETURNING is needed here: kInsertRegrade has already proved, earlier in the same transaction,
// that the session exists.
constexpr const char* kSetSessionProfile = R"sql(
UPDATE sort_session SET profile_json = ?2 WHERE id = ?1
)sql";

constexpr const char* kListRegrades = R"sql(
SELECT id, sort_session_id, made_ms, old_profile_json, new_profile_json
FROM regrade WHERE sort_session_id = ?1 ORDER BY id
)sql";

// new_grade comes before old_grade because regrades fills GradeChange by position in this order.
// Swapping the two columns would still compile and would exchange the grades.
constexpr const char* kListRegradeCaptures = R"sql(
SELECT capture_id, new_grade, old_grade FROM regrade_capture WHERE regrade_id = ?1 ORDER BY capture_id
)sql";

// --- operation names, as errors show them ---

constexpr const char* kOpBeginSession = "begin session";
constexpr const char* kOpAppendReading = "append reading";
constexpr const char* kOpBeginDownload = "begin download";
constexpr const char* kOpAppendRecord = "append record";
constexpr const char* kOpEndDownload = "end download";
constexpr const char* kOpMarkInterrupted = "mark interrupted downloads";
constexpr const char* kOpSessions = "list sessions";
constexpr const char* kOpDownloads = "list downloads";
constexpr const char* kOpDownload = "read download";
constexpr const char* kOpRecords = "read records";
// Shared by readings and lastReadings, so a failure in either one carries the same operation name.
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

// A quantity is two columns: the value (REAL or NULL), then its sentinel kind.
void bindQuantity(Statement& statement, int position, const Quantity& quantity) {
  // The position given is that of the value; the kind goes to the next one. A call with position 3
  // fills ?3 and ?4, so consecutive quantities are bound two apart.
  statement.bind(position, quantity.value);
  statement.bind(position + 1, static_cast<int>(quantity.sentinel));
}

// The reverse of bindQuantity. Columns count from 0 while bind positions count from 1: the
// resistance that appendReading binds at 3 and 4 is read by readingRowAt at columns 2 and 3.
Quantity quantityAt(const Statement& statement, int column) {
  return Quantity{statement.optionalReal(column),
                  static_cast<Sentinel>(static_cast<std::uint8_t>(statement.int64(column + 1)))};
}

// The filtered queries share this convention: ?1 is the lower bound and ?2 the upper. A missing
// bound is NULL, which makes its IS NULL test true and switches that half off. From 1000 to 2000
// takes 1000 and 1999 but not 2000.
void bindRange(Statement& statement, const LogFilter& filter) {
  statement.bind(1, filter.fromMs);
  statement.bind(2, filter.toMs);
}

// The fields are filled by position, so this order has to match both the columns of kListSessions
// and the members of SessionRow.
SessionRow sessionRowAt(const Statement& s) {
  // No bench: a bench's own log.
  return SessionRow{s.int64(0), s.int64(1), s.text(2), s.text(3), s.int64(4), s.int64(5), {}};
}

DownloadRow downloadRowAt(const Statement& s) {
  DownloadRow row;
  row.id = s.int64(0);
  row.sessionId = s.int64(1);
  row.startedMs = s.int64(2);
  row.endedMs = s.optionalInt64(3);
  // end_kind is NULL until the download has ended, and row.end then keeps its default. Testing the
  // optional first keeps a missing end from being read as a real end kind.
  if (const auto end = s.optionalInt64(4)) row.end = static_cast<DownloadEnd>(static_cast<std::uint8_t>(*end));
  row.memory = intAt(s, 5);
  row.countAsked = intAt(s, 6);
  row.recordCount = s.int64(7);
  row.port = s.text(8);
  return row;
}

StoredRecord recordAt(const Statement& s) {
  StoredRecord r;
  r.number = intAt(s, 0);
  r.hostTimeMs = s.int64(1);
  r.year = intAt(s, 2);
  r.month = intAt(s, 3);
  r.day = intAt(s, 4);
  r.hour = intAt(s, 5);
  r.minute = intAt(s, 6);
  r.second = intAt(s, 7);
  // Each index names a value column whose kind is in the next column, so the three quantities take
  // up columns 8 to 13 and rFw follows at 14.
  r.values = MeasuredValues{quantityAt(s, 8), quantityAt(s, 10), quantityAt(s, 12)};
  r.rFw = intAt(s, 14);
  r.rWp = intAt(s, 15);
  r.vWp = intAt(s, 16);
  r.verdict = intAt(s, 17);
  r.raw = s.blob(18);
  return r;
}

// Serves both kPageReadings and kLastReadings, which select the same ten columns in the same
// order.
ReadingRow readingRowAt(const Statement& s) {
  ReadingRow row;
  row.id = s.int64(0);
  row.reading.hostTimeMs = s.int64(1);
  row.reading.values = MeasuredValues{quantityAt(s, 2), quantityAt(s, 4), quantityAt(s, 6)};
  row.reading.verdict = intAt(s, 8);
  row.reading.raw = s.blob(9);
  return row;
}

// Reads all four forms of the sort session list. Columns 4 and 6 are optional because an
// unfinished session has no finish time and one without captures has no latest capture time.
SortSessionRow sortSessionRowAt(const Statement& s) {
  return SortSessionRow{s.int64(0), s.text(1),          s.text(2),  s.int64(3), s.optionalInt64(4),
                        s.int64(5), s.optionalInt64(6), s.int64(7), {}};
}

// Owns the connection and the prepared statements that run on it. A write opens a Transaction,
// binds and runs its statements each inside a StatementScope, and commits last; returning earlier
// leaves the work uncommitted. Objects are built through make, which fills in the statements
// before anyone gets to call a method.
class SqliteStore final : public MeasurementLog {
 public:
  static LogResult<std::unique_ptr<MeasurementLog>> make(Database db, StoreMode mode);

  // Null tells the caller that the file has no battery tables, which happens when a file with a
  // schema below 5 is opened read-only. The object returned belongs to the store and lives no
  // longer than it does.
  BatteryRecords* batteryRecords() override { return hasBatteries_ ? &batteries_ : nullptr; }
  // Null when a file with a schema below 7 is opened read-only. As with the batteries, the store
  // keeps ownership.
  MaintenanceRounds* maintenanceRounds() override { return hasRounds_ ? &rounds_ : nullptr; }
  bool gone() override { return db_.hasMoved(); }
  int busyWaitMs() const override { return db_.busyTimeout(); }
  void setBusyWaitMs(int ms) override { db_.setBusyTimeout(ms); }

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
  // Members are initialised in the order they are declared, so db_ holds the connection by the
  // time batteries_ and rounds_ receive it. They have to be given db_ and not the parameter db,
  // which has been moved from by then.
  explicit SqliteStore(Database db) : db_(std::move(db)), batteries_(db_), rounds_(db_) {}
  LogStatus markInterrupted();
  // One statement run as its own committed transaction; its RETURNING id, 0 for no row.
  template <typename Bind>
  LogResult<RowId> writeOne(const char* operation, Statement& statement, Bind bind);

  // Declared first, so it is closed after every statement is finalized.
  Database db_;
  SqliteBatteries batteries_;
  // Set by make only once batteries_ has prepared its statements, so batteryRecords doesn't hand
  // out an object that cannot run them. hasRounds_ works the same way for rounds_.
  bool hasBatteries_ = false;
  SqliteRounds rounds_;
  bool hasRounds_ = false;
  // These are empty until make moves prepared statements into them. On a read-only open the
  // writing ones stay empty, and so do the readers whose tables are newer than the file.
  Statement insertSession_, insertReading_, countReading_, insertDownload_, insertRecord_, countRecord_, endDownload_,
      markInterrupted_, listSessions_, listDownloads_, oneDownload_, listRecords_, pageReadings_, readingCount_, lastReadings_,
      insertSortSession_, currentCapture_, markReplaced_, insertCapture_, captureState_, markRemoved_, makeCurrent_,
      finishSortSession_, listSortSessions_, unfinished_, listCaptures_, insertPack_, insertPackCell_, listPacks_,
      listPackCells_, insertRegrade_, insertRegradeCapture_, setCaptureGrade_, setSessionProfile_, listRegrades_,
      listRegradeCaptures_;
};

// Takes over the connection, prepares the statements that fit the mode and the file, and on a
// writable file closes off downloads left without an end. The first failure returns its error with
// a null store, and the half-built one is destroyed together with the connection it took.
LogResult<std::unique_ptr<MeasurementLog>> SqliteStore::make(Database db, StoreMode mode) {
  using Result = LogResult<std::unique_ptr<MeasurementLog>>;
  // The constructor is private, so std::make_unique could not call it. The pointer takes ownership
  // at once, and each early return below frees the store.
  std::unique_ptr<SqliteStore> store(new SqliteStore(std::move(db)));
  // Each statement with the schema version that made its tables, and whether it only reads.
  struct Prepared {
    // A pointer to member lets one loop put each prepared statement into its own field. A new
    // statement needs a field, its SQL and a row in the table below.
    Statement SqliteStore::*member;
    const char* sql;
    const char* operation;
    // Looked at only when reading: a writable file is taken to have all the tables.
    int since;
    bool reads;
    // A reader of a file older than olderUntil prepares olderSql instead: the same rows from
    // the tables that file has.
    const char* olderSql = nullptr;
    // The bound is exclusive. With 4, a version-3 file gets olderSql and a version-4 file gets
    // sql. It has no effect while olderSql is null.
    int olderUntil = 0;
  };
  // A version-2 file opened for reading shows how the numbers work: listSortSessions_ has since 2
  // and olderUntil 3, so its form without packs is prepared, while listPacks_ has since 3 and is
  // skipped. On a version-3 file listPacks_ is prepared, and listPackCells_ takes the form without
  // grades.
  const Prepared all[] = {
      {&SqliteStore::insertSession_, kInsertSession, kOpBeginSession, 1, false},
      {&SqliteStore::insertReading_, kInsertReading, kOpAppendReading, 1, false},
      {&SqliteStore::countReading_, kCountReading, kOpAppendReading, 1, false},
      {&SqliteStore::insertDownload_, kInsertDownload, kOpBeginDownload, 1, false},
      {&SqliteStore::insertRecord_, kInsertRecord, kOpAppendRecord, 1, false},
      {&SqliteStore::countRecord_, kCountRecord, kOpAppendRecord, 1, false},
      {&SqliteStore::endDownload_, kEndDownload, kOpEndDownload, 1, false},
      {&SqliteStore::markInterrupted_, kMarkInterrupted, kOpMarkInterrupted, 1, false},
      {&SqliteStore::listSessions_, kListSessions, kOpSessions, 1, true},
      {&SqliteStore::listDownloads_, kListDownloads, kOpDownloads, 1, true},
      {&SqliteStore::oneDownload_, kOneDownload, kOpDownload, 1, true},
      {&SqliteStore::listRecords_, kListRecords, kOpRecords, 1, true},
      {&SqliteStore::pageReadings_, kPageReadings, kOpReadings, 1, true},
      {&SqliteStore::readingCount_, kReadingCount, kOpReadingCount, 1, true},
      {&SqliteStore::lastReadings_, kLastReadings, kOpReadings, 1, true},
      {&SqliteStore::insertSortSession_, kInsertSortSession, kOpBeginSortSession, 2, false},
      {&SqliteStore::currentCapture_, kCurrentCapture, kOpAppendCapture, 2, false},
      {&SqliteStore::markReplaced_, kMarkReplaced, kOpAppendCapture, 2, false},
      {&SqliteStore::insertCapture_, kInsertCapture, kOpAppendCapture, 2, false},
      {&SqliteStore::captureState_, kCaptureState, kOpRemoveCapture, 2, false},
      {&SqliteStore::markRemoved_, kMarkRemoved, kOpRemoveCapture, 2, false},
      {&SqliteStore::makeCurrent_, kMakeCurrent, kOpRemoveCapture, 2, false},
      {&SqliteStore::finishSortSession_, kFinishSortSession, kOpFinishSortSession, 2, false},
      {&SqliteStore::listSortSessions_, kListSortSessions, kOpSortSessions, 2, true, kListSortSessionsBeforePacks, 3},
      {&SqliteStore::unfinished_, kUnfinishedSortSessions, kOpUnfinished, 2, true, kUnfinishedSortSessionsBeforePacks, 3},
      {&SqliteStore::listCaptures_, kListCaptures, kOpCaptures, 2, true},
      {&SqliteStore::insertPack_, kInsertPack, kOpSavePack, 3, false},
      {&SqliteStore::insertPackCell_, kInsertPackCell, kOpSavePack, 3, false},
      {&SqliteStore::listPacks_, kListPacks, kOpPacks, 3, true},
      {&SqliteStore::listPackCells_, kListPackCells, kOpPacks, 3, true, kListPackCellsWithoutGrades, 4},
      {&SqliteStore::insertRegrade_, kInsertRegrade, kOpRegrade, 4, false},
      {&SqliteStore::insertRegradeCapture_, kInsertRegradeCapture, kOpRegrade, 4, false},
      {&SqliteStore::setCaptureGrade_, kSetCaptureGrade, kOpRegrade, 4, false},
      {&SqliteStore::setSessionProfile_, kSetSessionProfile, kOpRegrade, 4, false},
      {&SqliteStore::listRegrades_, kListRegrades, kOpRegrades, 4, true},
      {&SqliteStore::listRegradeCaptures_, kListRegradeCaptures, kOpRegrades, 4, true},
  };
  // Nothing here migrates the file, so a writable one has to be at the current schema before it
  // reaches make. A read-only file stays as it is, and its own version decides below what can be
  // prepared.
  int version = kSchemaVersion;
  if (mode == StoreMode::kReadOnly) {
    const auto read = schemaVersion(store->db_);
    if (!read.ok()) return Result{nullptr, read.error};
    version = read.value;
  }
  for (const Prepared& p : all) {
    // A reader prepares no writes: every write then fails at its BEGIN on the read-only file.
    if (mode == StoreMode::kReadOnly && (!p.reads || p.since > version)) continue;
    // The older form is for readers alone. A writable file has the current tables, so it gets the
    // current SQL whatever olderUntil says.
    const bool older = mode == StoreMode::kReadOnly && p.olderSql != nullptr && version < p.olderUntil;
    // SQLite checks table and column names while preparing, so a statement for a table the file
    // lacks would fail here and stop the whole open. That is why the filter above comes first.
    auto statement = Statement::prepare(store->db_, older ? p.olderSql : p.sql, p.operation);
    if (!statement.ok()) return Result{nullptr, statement.error};
    (*store).*p.member = std::move(statement.value);
  }
  // The battery tables are expected from schema 5 on. A version-4 file opened read-only skips this
  // and still opens, with batteryRecords returning null.
  if (mode == StoreMode::kReadWrite || version >= 5) {
    if (auto prepared = store->batteries_.prepare(mode == StoreMode::kReadOnly); !prepared.ok())
      return Result{nullptr, prepared.error};
    store->hasBatteries_ = true;
  }
  // The same rule for the maintenance rounds, from schema 7 on. A version-6 file read-only
  // therefore has batteries but no rounds.
  if (mode == StoreMode::kReadWrite || version >= 7) {
    if (auto prepared = store->rounds_.prepare(mode == StoreMode::kReadOnly); !prepared.ok())
      return Result{nullptr, prepared.error};
    store->hasRounds_ = true;
  }
  // Done after preparing, because it runs one of the statements prepared above, and before the
  // store is handed out, so a download begun through this store is not among those marked. A
  // read-only open can't write and leaves such downloads without an end.
  if (mode == StoreMode::kReadWrite) {
    if (auto marked = store->markInterrupted(); !marked.ok()) return Result{nullptr, marked.error};
  }
  return Result{std::move(store), std::nullopt};
}

LogStatus SqliteStore::markInterrupted() {
  Transaction tx(db_, kOpMarkInterrupted);
  if (auto begun = tx.begin(); !begun.ok()) return begun;
  {
    // The inner block closes the statement's scope before the commit below. The other writes in
    // this class follow the same pattern.
    StatementScope scope(markInterrupted_);
    markInterrupted_.bind(1, static_cast<int>(DownloadEnd::kInterrupted));
    if (auto done = markInterrupted_.run(); !done.ok()) return done;
  }
  return tx.commit();
}

// Serves writes that need a single statement. The caller's bind function runs inside the
// statement's scope, after the transaction has begun. Writes that must keep several rows in step
// open their own Transaction instead, since each call here commits by itself.
template <typename Bind>
LogResult<RowId> SqliteStore::writeOne(const char* operation, Statement& statement, Bind bind) {
  Transaction tx(db_, operation);
  if (auto begun = tx.begin(); !begun.ok()) return failed<RowId>(begun.error);
  LogResult<RowId> id;
  {
    // The scope has to end before tx.commit(). A statement that has stepped to its RETURNING row
    // is still in progress, and SQLite refuses to commit while a writing statement is.
    StatementScope scope(statement);
    bind(statement);
    id = returnedId(statement);
  }
  // Returning here skips the commit. An id of 0 is not an error and goes on to be committed; the
  // caller decides what a missing row means.
  if (!id.ok()) return id;
  if (auto committed = tx.commit(); !committed.ok()) return failed<RowId>(committed.error);
  return id;
}

LogResult<RowId> SqliteStore::beginSession(const SessionStart& start) {
  return guarded(kOpBeginSession, [&] {
    return writeOne(kOpBeginSession, insertSession_, [&](Statement& s) {
      s.bind(1, start.startedMs);
      s.bind(2, start.port);
      s.bind(3, start.devicePath);
    });
  });
}

// Stores the reading and raises the session's count in one transaction. That takes two statements,
// so writeOne doesn't fit: a failure between two separate commits would leave reading_count one
// behind the rows.
LogResult<RowId> SqliteStore::appendReading(RowId session, const LiveReading& reading) {
  return guarded(kOpAppendReading, [&]() -> LogResult<RowId> {
    Transaction tx(db_, kOpAppendReading);
    if (auto begun = tx.begin(); !begun.ok()) return failed<RowId>(begun.error);
    LogResult<RowId> id;
    {
      StatementScope scope(insertReading_);
      insertReading_.bind(1, session);
      insertReading_.bind(2, reading.hostTimeMs);
      bindQuantity(insertReading_, 3, reading.values.resistanceMilliohm);
      bindQuantity(insertReading_, 5, reading.values.voltageVolt);
      bindQuantity(insertReading_, 7, reading.values.temperatureCelsius);
      insertReading_.bind(9, reading.verdict);
      insertReading_.bindBlob(10, reading.raw);
      id = returnedId(insertReading_);
    }
    // Checked before counting, so a reading that could not be stored does not raise the count.
    if (!id.ok()) return id;
    {
      StatementScope scope(countReading_);
      countReading_.bind(1, session);
      if (auto counted = countReading_.run(); !counted.ok()) return failed<RowId>(counted.error);
    }
    if (auto committed = tx.commit(); !committed.ok()) return failed<RowId>(committed.error);
    return id;
  });
}

LogResult<RowId> SqliteStore::beginDownload(RowId session, const DownloadStart& start) {
  return guarded(kOpBeginDownload, [&] {
    return writeOne(kOpBeginDownload, insertDownload_, [&](Statement& s) {
      s.bind(1, session);
      s.bind(2, start.startedMs);
      s.bind(3, start.memory);
      s.bind(4, start.countAsked);
    });
  });
}

// Works like appendReading, with one more outcome: an id of 0 and no error means the download
// already has this record number. Sending a record again is therefore harmless, and the row stored
// first keeps its values.
LogResult<RowId> SqliteStore::appendRecord(RowId download, const StoredRecord& record) {
  return guarded(kOpAppendRecord, [&]() -> LogResult<RowId> {
    Transaction tx(db_, kOpAppendRecord);
    if (auto begun = tx.begin(); !begun.ok()) return failed<RowId>(begun.error);
    LogResult<RowId> id;
    {
      Statement& s = insertRecord_;
      StatementScope scope(s);
      s.bind(1, download);
      s.bind(2, record.number);
      s.bind(3, record.hostTimeMs);
      s.bind(4, record.year);
      s.bind(5, record.month);
      s.bind(6, record.day);
      s.bind(7, record.hour);
      s.bind(8, record.minute);
      s.bind(9, record.second);
      // The three quantities fill 10 to 15, two places each, which is why rFw is bound at 16.
      bindQuantity(s, 10, record.values.resistanceMilliohm);
      bindQuantity(s, 12, record.values.voltageVolt);
      bindQuantity(s, 14, record.values.temperatureCelsius);
      s.bind(16, record.rFw);
      s.bind(17, record.rWp);
      s.bind(18, record.vWp);
      s.bind(19, record.verdict);
      s.bindBlob(20, record.raw);
      id = returnedId(s);
    }
    if (!id.ok()) return id;
    // A number stored before: nothing was written, and the count stays.
    if (id.value == 0) return id;
    {
      StatementScope scope(countRecord_);
      countRecord_.bind(1, download);
      if (auto counted = countRecord_.run(); !counted.ok()) return failed<RowId>(counted.error);
    }
    if (auto committed = tx.commit(); !committed.ok()) return failed<RowId>(committed.error);
    return id;
  });
}

LogStatus SqliteStore::endDownload(RowId download, TimeMs endedMs, DownloadEnd end) {
  return guarded(kOpEndDownload, [&]() -> LogStatus {
    const auto id = writeOne(kOpEndDownload, endDownload_, [&](Statement& s) {
      s.bind(1, download);
      s.bind(2, endedMs);
      s.bind(3, static_cast<int>(end));
    });
    if (!id.ok()) return LogStatus{id.error};
    // writeOne has committed by this point, but an UPDATE that matched no row changed nothing. The
    // 0 is turned into an error so that the caller hears of a wrong id.
    if (id.value == 0) return LogStatus{notFound(kOpEndDownload, "download", download).error};
    return {};
  });
}

LogResult<std::vector<SessionRow>> SqliteStore::sessions(const LogFilter& filter) {
  return guarded(kOpSessions, [&] {
    // Declared before the scope, so it is destroyed after it and the bound text exists for as long
    // as the statement is in use. The queries name the backslash as LIKE's escape character, so
    // likePattern has to escape with the same one.
    const std::string pattern = likePattern(filter.text);
    StatementScope scope(listSessions_);
    bindRange(listSessions_, filter);
    // With an empty text ?3 stays unbound, which SQLite treats as NULL, and the text condition
    // drops out. This relies on no pattern being left bound from an earlier call of the same
    // statement.
    if (!filter.text.empty()) listSessions_.bind(3, pattern);
    return collect<SessionRow>(listSessions_, sessionRowAt);
  });
}

LogResult<std::vector<DownloadRow>> SqliteStore::downloads(const LogFilter& filter) {
  return guarded(kOpDownloads, [&] {
    const std::string pattern = likePattern(filter.text);
    StatementScope scope(listDownloads_);
    bindRange(listDownloads_, filter);
    if (!filter.text.empty()) listDownloads_.bind(3, pattern);
    // When the text is a memory letter, both ?3 and ?4 are bound, and the CASE in the query looks
    // at ?4 first. If the letter gives index 0, the downloads of memory 0 are listed and the port
    // and device path are not searched.
    if (const auto memory = memoryLetter(filter.text, static_cast<int>(layout::counts::kMemories))) listDownloads_.bind(4, *memory);
    return collect<DownloadRow>(listDownloads_, downloadRowAt);
  });
}

// There are three outcomes: an error, success with no value when the id is unknown, and success
// with the row. An unknown id is not a failure here, unlike in endDownload.
LogResult<std::optional<DownloadRow>> SqliteStore::download(RowId id) {
  return guarded(kOpDownload, [&]() -> LogResult<std::optional<DownloadRow>> {
    StatementScope scope(oneDownload_);
    oneDownload_.bind(1, id);
    auto rows = collect<DownloadRow>(oneDownload_, downloadRowAt);
    if (!rows.ok()) return {std::nullopt, rows.error};
    if (rows.value.empty()) return {};
    return {std::move(rows.value.front()), std::nullopt};
  });
}

LogResult<std::vector<StoredRecord>> SqliteStore::records(RowId download) {
  return guarded(kOpRecords, [&] {
    StatementScope scope(listRecords_);
    listRecords_.bind(1, download);
    return collect<StoredRecord>(listRecords_, recordAt);
  });
}

LogResult<std::vector<ReadingRow>> SqliteStore::lastReadings(RowId session, int limit) {
  return guarded(kOpReadings, [&]() -> LogResult<std::vector<ReadingRow>> {
    // The same guard as in readings: a limit of zero or less gives an empty list without an error
    // and without running the query.
    if (limit <= 0) return {};
    StatementScope scope(lastReadings_);
    lastReadings_.bind(1, session);
    lastReadings_.bind(2, limit);
    return collect<ReadingRow>(lastReadings_, readingRowAt);
  });
}

LogResult<std::vector<ReadingRow>> SqliteStore::readings(RowId session, RowId afterId, int limit) {
  return guarded(kOpReadings, [&]() -> LogResult<std::vector<ReadingRow>> {
    // SQLite reads a negative LIMIT as no limit at all.
    if (limit <= 0) return {};
    StatementScope scope(pageReadings_);
    pageReadings_.bind(1, session);
    // The id is exclusive, so a caller pages on by passing the last id it received.
    pageReadings_.bind(2, afterId);
    pageReadings_.bind(3, limit);
    auto out = collect<ReadingRow>(pageReadings_, readingRowAt);
    return out;
  });
}

LogResult<std::int64_t> SqliteStore::readingCount(RowId session) {
  return guarded(kOpReadingCount, [&]() -> LogResult<std::int64_t> {
    StatementScope scope(readingCount_);
    readingCount_.bind(1, session);
    const auto row = readingCount_.step();
    if (!row.ok()) return failed<std::int64_t>(row.error);
    // An unknown session gives no row and counts as 0, not as an error. The column may be read
    // only when step reported a row, and while the scope is still open.
    return {row.value ? readingCount_.int64(0) : 0, std::nullopt};
  });
}

LogResult<RowId> SqliteStore::beginSortSession(const SortSessionStart& start) {
  return guarded(kOpBeginSortSession, [&] {
    return writeOne(kOpBeginSortSession, insertSortSession_, [&](Statement& s) {
      s.bind(1, start.name);
      s.bind(2, start.profileJson);
      s.bind(3, start.startedMs);
    });
  });
}

// Looks up the cell's current capture, marks it replaced, inserts the new one with a link back to
// it, and tells the battery records, all in one transaction. If cell A1 was captured as id 4 and
// is captured again as id 9, row 4 becomes replaced and row 9 has replaces = 4.
LogResult<RowId> SqliteStore::appendCapture(RowId sortSession, const Capture& capture) {
  return guarded(kOpAppendCapture, [&]() -> LogResult<RowId> {
    Transaction tx(db_, kOpAppendCapture);
    if (auto begun = tx.begin(); !begun.ok()) return failed<RowId>(begun.error);
    std::optional<RowId> replaces;
    // Captures without a cell id can't be matched to one another. Looking them up would make each
    // one replace the last, as though they were the same cell, so they are stored with no link and
    // all stay current.
    if (!capture.cellId.empty()) {
      StatementScope scope(currentCapture_);
      currentCapture_.bind(1, sortSession);
      currentCapture_.bind(2, capture.cellId);
      const auto row = currentCapture_.step();
      if (!row.ok()) return failed<RowId>(row.error);
      if (row.value) replaces = currentCapture_.int64(0);
    }
    if (replaces) {
      StatementScope scope(markReplaced_);
      markReplaced_.bind(1, *replaces);
      if (auto marked = markReplaced_.run(); !marked.ok()) return failed<RowId>(marked.error);
    }
    LogResult<RowId> id;
    {
      Statement& s = insertCapture_;
      StatementScope scope(s);
      s.bind(1, sortSession);
      s.bind(2, capture.cellId);
      s.bind(3, capture.capturedMs);
      s.bind(4, capture.resistanceMilliohm);
      s.bind(5, capture.voltageVolt);
      s.bind(6, capture.temperatureCelsius);
      s.bind(7, capture.instrumentVerdict);
      s.bind(8, capture.grade);
      s.bind(9, capture.manual ? 1 : 0);
      // Without an earlier capture this stores NULL, which is where the walk in removeCapture
      // stops.
      s.bind(10, replaces);
      id = returnedId(s);
    }
    if (!id.ok()) return id;
    // Runs before the commit and inside the same transaction. If the battery side fails, the
    // capture and the mark on the earlier one are dropped with it.
    if (auto recorded = batteries_.captureAdded(id.value, capture.cellId, capture.capturedMs); !recorded.ok())
      return failed<RowId>(recorded.error);
    if (auto committed = tx.commit(); !committed.ok()) return failed<RowId>(committed.error);
    return id;
  });
}

// Marks the capture as taken back and, if it was the cell's current one, makes the nearest earlier
// capture still standing current again. The flags, the restored capture and the battery records
// are committed together.
LogStatus SqliteStore::removeCapture(RowId capture) {
  return guarded(kOpRemoveCapture, [&]() -> LogStatus {
    struct State {
      bool removed = false, replaced = false;
      std::optional<RowId> replaces;
    };
    // Copies the three columns out before its scope closes, so the same statement can be run again
    // for the next link of the walk. No row is a success without a value, which keeps a missing
    // capture apart from a failed read.
    auto stateOf = [&](RowId id) -> LogResult<std::optional<State>> {
      StatementScope scope(captureState_);
      captureState_.bind(1, id);
      const auto row = captureState_.step();
      if (!row.ok()) return {std::nullopt, row.error};
      if (!row.value) return {};
      return {State{captureState_.int64(0) != 0, captureState_.int64(1) != 0, captureState_.optionalInt64(2)},
              std::nullopt};
    };
    auto runOn = [](Statement& statement, RowId id) {
      StatementScope scope(statement);
      statement.bind(1, id);
      return statement.run();
    };

    Transaction tx(db_, kOpRemoveCapture);
    if (auto begun = tx.begin(); !begun.ok()) return begun;
    const auto state = stateOf(capture);
    if (!state.ok()) return LogStatus{state.error};
    if (!state.value) return LogStatus{notFound(kOpRemoveCapture, "capture", capture).error};
    // Removing twice succeeds and changes nothing. Without this check: 9 replaced 4 and is
    // removed, so 4 is current; then 12 replaces 4. Removing 9 again would find it not replaced,
    // walk to 4 and make it current beside 12.
    if (state.value->removed) return {};
    if (auto removed = runOn(markRemoved_, capture); !removed.ok()) return removed;
    // A capture that was already replaced was not the current one, so taking it back leaves the
    // newer one in place and nothing is restored.
    if (!state.value->replaced) {
      // The nearest earlier capture of the cell not itself taken back is current again. Each
      // link points to an earlier id, so the walk ends even on a damaged file.
      std::optional<RowId> earlier = state.value->replaces;
      RowId from = capture;
      // Say 12 replaced 9, which replaced 4, and 9 was taken back earlier. Removing 12 looks at 9,
      // finds it removed, moves on to its link and makes 4 current. If 4 had been removed too, its
      // empty link would end the loop and the cell would have no current capture.
      while (earlier && *earlier < from) {
        const auto previous = stateOf(*earlier);
        if (!previous.ok()) return LogStatus{previous.error};
        // A link to a row that doesn't exist ends the walk with nothing restored. The removal
        // itself still goes through.
        if (!previous.value) break;
        if (!previous.value->removed) {
          if (auto restored = runOn(makeCurrent_, *earlier); !restored.ok()) return restored;
          break;
        }
        from = *earlier;
        earlier = previous.value->replaces;
      }
    }
    // Called once the flags have settled, so the battery side can read the new state within this
    // transaction. It also runs when the removed capture was not the current one.
    if (auto recorded = batteries_.captureChanged(capture); !recorded.ok()) return recorded;
    return tx.commit();
  });
}

LogStatus SqliteStore::finishSortSession(RowId sortSession, TimeMs finishedMs) {
  return guarded(kOpFinishSortSession, [&]() -> LogStatus {
    const auto id = writeOne(kOpFinishSortSession, finishSortSession_, [&](Statement& s) {
      s.bind(1, sortSession);
      s.bind(2, finishedMs);
    });
    if (!id.ok()) return LogStatus{id.error};
    if (id.value == 0) return LogStatus{notFound(kOpFinishSortSession, "sort session", sortSession).error};
    return {};
  });
}

LogResult<std::vector<SortSessionRow>> SqliteStore::sortSessions(const LogFilter& filter) {
  return guarded(kOpSortSessions, [&] {
    const std::string pattern = likePattern(filter.text);
    StatementScope scope(listSortSessions_);
    bindRange(listSortSessions_, filter);
    // The pattern is matched against the session's name and the cell ids of its captures, so a
    // search for a cell finds the sessions it was measured in.
    if (!filter.text.empty()) listSortSessions_.bind(3, pattern);
    return collect<SortSessionRow>(listSortSessions_, sortSessionRowAt);
  });
}

LogResult<std::vector<SortSessionRow>> SqliteStore::unfinishedSortSessions() {
  return guarded(kOpUnfinished, [&] {
    StatementScope scope(unfinished_);
    return collect<SortSessionRow>(unfinished_, sortSessionRowAt);
  });
}

LogResult<std::vector<CaptureRow>> SqliteStore::captures(RowId sortSession) {
  return guarded(kOpCaptures, [&] {
    StatementScope scope(listCaptures_);
    listCaptures_.bind(1, sortSession);
    return collect<CaptureRow>(listCaptures_, [](const Statement& row) { return captureRowAt(row); });
  });
}

// Writes the pack row, then one row per cell, then informs the battery records, and commits once.
// A failure at any cell leaves no pack behind, not even its first cells.
LogResult<RowId> SqliteStore::savePack(RowId sortSession, const PackRecord& pack) {
  return guarded(kOpSavePack, [&]() -> LogResult<RowId> {
    Transaction tx(db_, kOpSavePack);
    if (auto begun = tx.begin(); !begun.ok()) return failed<RowId>(begun.error);
    LogResult<RowId> id;
    {
      Statement& s = insertPack_;
      StatementScope scope(s);
      s.bind(1, sortSession);
      s.bind(2, pack.madeMs);
      s.bind(3, pack.series);
      s.bind(4, pack.parallel);
      s.bind(5, pack.matchVoltage ? 1 : 0);
      s.bind(6, pack.voltageLimitVolt);
      s.bind(7, pack.spreadMilliohm);
      s.bind(8, pack.spreadPercent);
      id = returnedId(s);
    }
    if (!id.ok()) return id;
    for (const PackCellEntry& c : pack.cells) {
      // The scope is opened anew for each cell because one prepared statement serves the whole
      // loop and has to be ready to run again each time.
      Statement& s = insertPackCell_;
      StatementScope scope(s);
      s.bind(1, id.value);
      s.bind(2, c.group);
      s.bind(3, c.position);
      // A captureId of 0 means the cell has no capture. It is stored as NULL, so no row points to
      // a capture 0, and packs turns the NULL back into 0.
      s.bind(4, c.captureId != 0 ? std::optional<RowId>(c.captureId) : std::nullopt);
      s.bind(5, c.cellId);
      s.bind(6, c.resistanceMilliohm);
      s.bind(7, c.voltageVolt);
      s.bind(8, c.grade);
      if (auto done = s.run(); !done.ok()) return failed<RowId>(done.error);
    }
    // Needs the pack's id, so it follows the insert, and it has to succeed before the commit, or
    // the pack is not kept.
    if (auto recorded = batteries_.packSaved(sortSession, id.value, pack); !recorded.ok())
      return failed<RowId>(recorded.error);
    if (auto committed = tx.commit(); !committed.ok()) return failed<RowId>(committed.error);
    return id;
  });
}

// Reads the pack rows first and then runs the cell query once for each, so three packs take four
// runs. The packs come newest first, the cells by group and position.
LogResult<std::vector<PackRow>> SqliteStore::packs(RowId sortSession) {
  return guarded(kOpPacks, [&]() -> LogResult<std::vector<PackRow>> {
    LogResult<std::vector<PackRow>> out;
    {
      StatementScope scope(listPacks_);
      listPacks_.bind(1, sortSession);
      auto rows = collect<PackRow>(listPacks_, [](const Statement& s) {
        PackRow row;
        row.id = s.int64(0);
        row.sortSession = s.int64(1);
        row.pack.madeMs = s.int64(2);
        row.pack.series = static_cast<int>(s.int64(3));
        row.pack.parallel = static_cast<int>(s.int64(4));
        row.pack.matchVoltage = s.int64(5) != 0;
        row.pack.voltageLimitVolt = s.real(6);
        row.pack.spreadMilliohm = s.real(7);
        row.pack.spreadPercent = s.real(8);
        return row;
      });
      if (!rows.ok()) return rows;
      out.value = std::move(rows.value);
    }
    for (PackRow& row : out.value) {
      StatementScope scope(listPackCells_);
      listPackCells_.bind(1, row.id);
      auto cells = collect<PackCellEntry>(listPackCells_, [](const Statement& s) {
        PackCellEntry c;
        c.group = static_cast<int>(s.int64(0));
        c.position = static_cast<int>(s.int64(1));
        c.captureId = s.optionalInt64(2).value_or(0);
        c.cellId = s.text(3);
        c.resistanceMilliohm = s.real(4);
        c.voltageVolt = s.real(5);
        c.grade = s.text(6);
        return c;
      });
      // One failed cell query makes the whole call fail with an empty list, so the caller isn't
      // given packs with cells missing.
      if (!cells.ok()) return {{}, cells.error};
      row.pack.cells = std::move(cells.value);
    }
    return out;
  });
}

// Records the regrade, then for each change notes the old grade and sets the new one, then
// replaces the session's profile. The history rows copy what is stored at that moment, so each has
// to be written before the update that overwrites its source.
LogResult<RowId> SqliteStore::regradeSortSession(RowId sortSession, const Regrade& regrade) {
  return guarded(kOpRegrade, [&]() -> LogResult<RowId> {
    Transaction tx(db_, kOpRegrade);
    if (auto begun = tx.begin(); !begun.ok()) return failed<RowId>(begun.error);
    LogResult<RowId> id;
    {
      StatementScope scope(insertRegrade_);
      insertRegrade_.bind(1, sortSession);
      insertRegrade_.bind(2, regrade.madeMs);
      insertRegrade_.bind(3, regrade.profileJson);
      id = returnedId(insertRegrade_);
    }
    if (!id.ok()) return id;
    if (id.value == 0) return notFound(kOpRegrade, "sort session", sortSession);
    // With no changes the loop does nothing, but the regrade is still recorded and the session
    // still gets its new profile.
    for (const GradeChange& c : regrade.changes) {
      {
        // Must come before the update below. For a capture going from B to A this stores old B and
        // new A; after the update it would read A as the old grade too.
        StatementScope scope(insertRegradeCapture_);
        insertRegradeCapture_.bind(1, id.value);
        insertRegradeCapture_.bind(2, c.captureId);
        insertRegradeCapture_.bind(3, c.grade);
        insertRegradeCapture_.bind(4, sortSession);
        // A capture of another session inserts no row here and that is no error. The update below
        // catches it, because it returns no id for the same capture.
        if (auto done = insertRegradeCapture_.run(); !done.ok()) return failed<RowId>(done.error);
      }
      StatementScope scope(setCaptureGrade_);
      setCaptureGrade_.bind(1, c.captureId);
      setCaptureGrade_.bind(2, c.grade);
      setCaptureGrade_.bind(3, sortSession);
      const auto set = returnedId(setCaptureGrade_);
      if (!set.ok()) return set;
      // Rolled back whole: a capture that is not the session's is a caller's mistake.
      if (set.value == 0) return notFound(kOpRegrade, "capture", c.captureId);
    }
    {
      // Comes after kInsertRegrade has saved the old profile in the regrade row; in the reverse
      // order the old and new profiles would be the same.
      StatementScope scope(setSessionProfile_);
      setSessionProfile_.bind(1, sortSession);
      setSessionProfile_.bind(2, regrade.profileJson);
      if (auto done = setSessionProfile_.run(); !done.ok()) return failed<RowId>(done.error);
    }
    // Called after all the grades and the profile are in place, but still before the commit, so a
    // failure here undoes the regrade as a whole.
    if (auto recorded = batteries_.sessionRegraded(sortSession); !recorded.ok()) return failed<RowId>(recorded.error);
    if (auto committed = tx.commit(); !committed.ok()) return failed<RowId>(committed.error);
    return id;
  });
}

// Follows the pattern of packs: the regrades oldest first, then one query for the changes of each.
// A failure in any of them returns the error with an empty list.
LogResult<std::vector<RegradeRow>> SqliteStore::regrades(RowId sortSession) {
  return guarded(kOpRegrades, [&]() -> LogResult<std::vector<RegradeRow>> {
    LogResult<std::vector<RegradeRow>> out;
    {
      StatementScope scope(listRegrades_);
      listRegrades_.bind(1, sortSession);
      auto rows = collect<RegradeRow>(listRegrades_, [](const Statement& s) {
        return RegradeRow{s.int64(0), s.int64(1), s.int64(2), s.text(3), s.text(4), {}};
      });
      if (!rows.ok()) return rows;
      out.value = std::move(rows.value);
    }
    for (RegradeRow& row : out.value) {
      StatementScope scope(listRegradeCaptures_);
      listRegradeCaptures_.bind(1, row.id);
      auto changes = collect<GradeChange>(listRegradeCaptures_, [](const Statement& s) {
        return GradeChange{s.int64(0), s.text(1), s.text(2)};
      });
      if (!changes.ok()) return {{}, changes.error};
      row.changes = std::move(changes.value);
    }
    return out;
  });
}

}  // namespace

// SqliteStore sits in the unnamed namespace, so this function is how other code gets one, seen
// only as a MeasurementLog. The connection is moved in and belongs to the store from then on.
LogResult<std::unique_ptr<MeasurementLog>> makeSqliteStore(Database db, StoreMode mode) {
  return SqliteStore::make(std::move(db), mode);
}

}  // namespace varnodek::log::sqlite
