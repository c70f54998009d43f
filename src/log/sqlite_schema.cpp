// The migrations, oldest first. Sizes matter for readings (about a million a month at one a
// second): no text columns there, sentinels as small integers (0 and 1 take no payload bytes),
// times as integer ms UTC, values as REAL or NULL.
#include "log/sqlite_schema.h"

#include <iterator>

namespace varnodek::log::sqlite {

namespace {

// 0 -> 1: sessions with their live readings, downloads with their records.
// session.reading_count and download.record_count are kept by the appends, in the same
// transaction, so listing does not count a million rows (docs/performance.md, section 7).
constexpr const char* kCreateLog = R"sql(
PRAGMA application_id = 1447971660;

CREATE TABLE session (
  id INTEGER PRIMARY KEY,
  started_ms INTEGER NOT NULL,
  port TEXT NOT NULL,
  device_path TEXT NOT NULL,
  reading_count INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX session_by_start ON session(started_ms);

CREATE TABLE reading (
  id INTEGER PRIMARY KEY,
  session_id INTEGER NOT NULL REFERENCES session(id),
  host_ms INTEGER NOT NULL,
  r REAL,
  r_kind INTEGER NOT NULL,
  v REAL,
  v_kind INTEGER NOT NULL,
  t REAL,
  t_kind INTEGER NOT NULL,
  verdict INTEGER NOT NULL,
  raw BLOB NOT NULL
);
CREATE INDEX reading_by_session ON reading(session_id);

CREATE TABLE download (
  id INTEGER PRIMARY KEY,
  session_id INTEGER NOT NULL REFERENCES session(id),
  started_ms INTEGER NOT NULL,
  ended_ms INTEGER,
  end_kind INTEGER,
  memory INTEGER NOT NULL,
  count_asked INTEGER NOT NULL,
  record_count INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX download_by_session ON download(session_id);
CREATE INDEX download_by_start ON download(started_ms);

CREATE TABLE record (
  id INTEGER PRIMARY KEY,
  download_id INTEGER NOT NULL REFERENCES download(id),
  number INTEGER NOT NULL,
  host_ms INTEGER NOT NULL,
  year INTEGER NOT NULL,
  month INTEGER NOT NULL,
  day INTEGER NOT NULL,
  hour INTEGER NOT NULL,
  minute INTEGER NOT NULL,
  second INTEGER NOT NULL,
  r REAL,
  r_kind INTEGER NOT NULL,
  v REAL,
  v_kind INTEGER NOT NULL,
  t REAL,
  t_kind INTEGER NOT NULL,
  r_fw INTEGER NOT NULL,
  r_wp INTEGER NOT NULL,
  v_wp INTEGER NOT NULL,
  verdict INTEGER NOT NULL,
  raw BLOB NOT NULL,
  UNIQUE (download_id, number)
);

PRAGMA user_version = 1;
)sql";

// 1 -> 2: sorting sessions and their captures. A retest names the capture it replaced.
constexpr const char* kAddSorting = R"sql(
CREATE TABLE sort_session (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  profile_json TEXT NOT NULL,
  started_ms INTEGER NOT NULL,
  finished_ms INTEGER
);
CREATE INDEX sort_session_by_start ON sort_session(started_ms);

CREATE TABLE capture (
  id INTEGER PRIMARY KEY,
  sort_session_id INTEGER NOT NULL REFERENCES sort_session(id),
  cell_id TEXT NOT NULL,
  captured_ms INTEGER NOT NULL,
  r REAL NOT NULL,
  v REAL NOT NULL,
  t REAL,
  instrument_verdict INTEGER NOT NULL,
  grade TEXT NOT NULL,
  manual INTEGER NOT NULL,
  removed INTEGER NOT NULL DEFAULT 0,
  replaced INTEGER NOT NULL DEFAULT 0,
  replaces INTEGER REFERENCES capture(id)
);
CREATE INDEX capture_by_cell ON capture(sort_session_id, cell_id);
CREATE INDEX capture_by_replaced ON capture(replaces);

PRAGMA user_version = 2;
)sql";

// 2 -> 3: packs built from a sorting session's cells, kept with the session.
constexpr const char* kAddPacks = R"sql(
CREATE TABLE pack (
  id INTEGER PRIMARY KEY,
  sort_session_id INTEGER NOT NULL REFERENCES sort_session(id),
  made_ms INTEGER NOT NULL,
  series INTEGER NOT NULL,
  parallel INTEGER NOT NULL,
  match_voltage INTEGER NOT NULL,
  voltage_limit REAL NOT NULL,
  spread_mohm REAL NOT NULL,
  spread_pct REAL NOT NULL
);
CREATE INDEX pack_by_session ON pack(sort_session_id);

CREATE TABLE pack_cell (
  pack_id INTEGER NOT NULL REFERENCES pack(id),
  grp INTEGER NOT NULL,
  position INTEGER NOT NULL,
  capture_id INTEGER REFERENCES capture(id),
  cell_id TEXT NOT NULL,
  r REAL NOT NULL,
  v REAL NOT NULL,
  PRIMARY KEY (pack_id, grp, position)
) WITHOUT ROWID;

PRAGMA user_version = 3;
)sql";

// 3 -> 4: a session graded again by an edited profile keeps the old profile and each
// capture's old grade; a pack keeps its cells' grades, so a regrade shows it out of date.
constexpr const char* kAddRegrades = R"sql(
ALTER TABLE pack_cell ADD COLUMN grade TEXT NOT NULL DEFAULT '';

CREATE TABLE regrade (
  id INTEGER PRIMARY KEY,
  sort_session_id INTEGER NOT NULL REFERENCES sort_session(id),
  made_ms INTEGER NOT NULL,
  old_profile_json TEXT NOT NULL,
  new_profile_json TEXT NOT NULL
);
CREATE INDEX regrade_by_session ON regrade(sort_session_id);

CREATE TABLE regrade_capture (
  regrade_id INTEGER NOT NULL REFERENCES regrade(id),
  capture_id INTEGER NOT NULL REFERENCES capture(id),
  old_grade TEXT NOT NULL,
  new_grade TEXT NOT NULL,
  PRIMARY KEY (regrade_id, capture_id)
) WITHOUT ROWID;

PRAGMA user_version = 4;
)sql";

// kMigrations[n] takes a file from version n to n + 1.
constexpr const char* kMigrations[] = {kCreateLog, kAddSorting, kAddPacks, kAddRegrades};
static_assert(std::size(kMigrations) == kSchemaVersion);

}  // namespace

LogResult<int> schemaVersion(Database& db) {
  LogResult<int> out;
  auto query = Statement::prepare(db, "PRAGMA user_version", "read the schema version");
  if (!query.ok()) return {0, query.error};
  StatementScope scope(query.value);
  const auto row = query.value.step();
  if (!row.ok()) return {0, row.error};
  out.value = row.value ? static_cast<int>(query.value.int64(0)) : 0;
  return out;
}

LogStatus migrate(Database& db, int targetVersion) {
  for (int from = 0; from < targetVersion && from < kSchemaVersion; ++from) {
    Transaction tx(db, "migrate the log");
    if (auto begun = tx.begin(); !begun.ok()) return begun;
    // Read under the write lock: a second program may have migrated since we looked.
    const auto version = schemaVersion(db);
    if (!version.ok()) return LogStatus{version.error};
    if (version.value > from) continue;
    if (auto done = db.exec(kMigrations[from], "migrate the log"); !done.ok()) return done;
    if (auto committed = tx.commit(); !committed.ok()) return committed;
  }
  return {};
}

}  // namespace varnodek::log::sqlite
