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

// 4 -> 5: battery records. A battery per cell ID; captures name their battery (the capture
// rows are its captures, never copied); capacity results, self-discharge results, pack moves
// and edits are rows of their own, each with its time, in order of their ids (what a
// forwarder ships). The battery row's last part is a summary of its latest values, kept by
// every write in the same transaction and indexed for the list's filters and sorts. Every
// capture of a log made before gets its battery; the latest current one gives the summary,
// and its grade is the combined grade (a profile of before has only R and V limits).
constexpr const char* kAddBatteries = R"sql(
CREATE TABLE battery (
  id INTEGER PRIMARY KEY,
  cell_id TEXT NOT NULL UNIQUE,
  model TEXT NOT NULL DEFAULT '',
  nominal_mah REAL,
  state INTEGER NOT NULL,
  location TEXT NOT NULL DEFAULT '',
  notes TEXT NOT NULL DEFAULT '',
  created_ms INTEGER NOT NULL,
  last_capture_id INTEGER REFERENCES capture(id),
  captured_ms INTEGER,
  r REAL,
  v REAL,
  t REAL,
  grading_session_id INTEGER REFERENCES sort_session(id),
  capacity_mah REAL,
  energy_wh REAL,
  dc_ir REAL,
  capacity_ms INTEGER,
  self_discharge REAL,
  self_discharge_ms INTEGER,
  grade TEXT,
  grade_stale INTEGER NOT NULL DEFAULT 0,
  pack_id INTEGER REFERENCES pack(id),
  pack_group INTEGER NOT NULL DEFAULT 0,
  pack_position INTEGER NOT NULL DEFAULT 0,
  last_measured_ms INTEGER
);
CREATE INDEX battery_by_model ON battery(model);
CREATE INDEX battery_by_r ON battery(r);
CREATE INDEX battery_by_v ON battery(v);
CREATE INDEX battery_by_t ON battery(t);
CREATE INDEX battery_by_capacity ON battery(capacity_mah);
CREATE INDEX battery_by_self_discharge ON battery(self_discharge);
CREATE INDEX battery_by_grade ON battery(grade);
CREATE INDEX battery_by_state ON battery(state);
CREATE INDEX battery_by_location ON battery(location);
CREATE INDEX battery_by_pack ON battery(pack_id, pack_group, pack_position);
CREATE INDEX battery_by_measured ON battery(last_measured_ms);
CREATE INDEX battery_by_grading ON battery(grading_session_id);

ALTER TABLE capture ADD COLUMN battery_id INTEGER REFERENCES battery(id);
CREATE INDEX capture_by_battery ON capture(battery_id, captured_ms);
CREATE INDEX pack_cell_by_capture ON pack_cell(capture_id);

CREATE TABLE capacity_import (
  id INTEGER PRIMARY KEY,
  imported_ms INTEGER NOT NULL,
  file_name TEXT NOT NULL,
  file_hash TEXT NOT NULL UNIQUE,
  file_bytes INTEGER NOT NULL,
  mapping_name TEXT NOT NULL,
  added INTEGER NOT NULL,
  created INTEGER NOT NULL,
  skipped INTEGER NOT NULL
);

CREATE TABLE capacity_result (
  id INTEGER PRIMARY KEY,
  import_id INTEGER NOT NULL REFERENCES capacity_import(id),
  battery_id INTEGER NOT NULL REFERENCES battery(id),
  line INTEGER NOT NULL,
  at_ms INTEGER NOT NULL,
  tested_ms INTEGER,
  capacity_mah REAL,
  energy_wh REAL,
  dc_ir REAL,
  end_v REAL
);
CREATE INDEX capacity_result_by_battery ON capacity_result(battery_id, at_ms);

CREATE TABLE self_discharge (
  id INTEGER PRIMARY KEY,
  battery_id INTEGER NOT NULL REFERENCES battery(id),
  measured_ms INTEGER NOT NULL,
  v REAL NOT NULL,
  r REAL,
  t REAL,
  earlier_capture_id INTEGER REFERENCES capture(id),
  earlier_ms INTEGER NOT NULL,
  earlier_v REAL NOT NULL,
  drop_mv REAL NOT NULL,
  rest_ms INTEGER NOT NULL,
  mv_per_day REAL NOT NULL,
  limit_mv_per_day REAL,
  verdict INTEGER NOT NULL
);
CREATE INDEX self_discharge_by_battery ON self_discharge(battery_id, measured_ms);

CREATE TABLE pack_move (
  id INTEGER PRIMARY KEY,
  battery_id INTEGER NOT NULL REFERENCES battery(id),
  pack_id INTEGER NOT NULL REFERENCES pack(id),
  at_ms INTEGER NOT NULL,
  joined INTEGER NOT NULL,
  grp INTEGER NOT NULL,
  position INTEGER NOT NULL
);
CREATE INDEX pack_move_by_battery ON pack_move(battery_id, at_ms);

CREATE TABLE battery_change (
  id INTEGER PRIMARY KEY,
  battery_id INTEGER NOT NULL REFERENCES battery(id),
  at_ms INTEGER NOT NULL,
  field INTEGER NOT NULL,
  old_value TEXT NOT NULL,
  new_value TEXT NOT NULL
);
CREATE INDEX battery_change_by_battery ON battery_change(battery_id, at_ms);

INSERT INTO battery (cell_id, state, created_ms)
SELECT cell_id, 2, min(captured_ms) FROM capture WHERE cell_id <> '' GROUP BY cell_id;
UPDATE capture SET battery_id = (SELECT b.id FROM battery AS b WHERE b.cell_id = capture.cell_id)
WHERE cell_id <> '';

UPDATE battery SET last_capture_id = (
  SELECT c.id FROM capture AS c WHERE c.battery_id = battery.id AND c.removed = 0
  ORDER BY c.captured_ms DESC, c.id DESC LIMIT 1);
UPDATE battery SET (captured_ms, r, v, t, grading_session_id, grade, last_measured_ms) = (
  SELECT c.captured_ms, c.r, c.v, c.t, c.sort_session_id, c.grade, c.captured_ms FROM capture AS c
  WHERE c.id = battery.last_capture_id)
WHERE last_capture_id IS NOT NULL;

-- Each pack's cells went into it; those the session's next pack leaves out left it then.
INSERT INTO pack_move (battery_id, pack_id, at_ms, joined, grp, position)
SELECT c.battery_id, pc.pack_id, p.made_ms, 1, pc.grp, pc.position
FROM pack_cell AS pc JOIN pack AS p ON p.id = pc.pack_id JOIN capture AS c ON c.id = pc.capture_id
WHERE c.battery_id IS NOT NULL
ORDER BY p.made_ms, p.id, pc.grp, pc.position;
INSERT INTO pack_move (battery_id, pack_id, at_ms, joined, grp, position)
SELECT m.battery_id, m.pack_id, n.made_ms, 0, m.grp, m.position
FROM pack_move AS m JOIN pack AS p ON p.id = m.pack_id
JOIN pack AS n ON n.id = (SELECT q.id FROM pack AS q WHERE q.sort_session_id = p.sort_session_id
                          AND (q.made_ms > p.made_ms OR (q.made_ms = p.made_ms AND q.id > p.id))
                          ORDER BY q.made_ms, q.id LIMIT 1)
WHERE m.joined = 1
  AND NOT EXISTS (SELECT 1 FROM pack_move AS o WHERE o.pack_id = n.id AND o.battery_id = m.battery_id AND o.joined = 1)
ORDER BY n.made_ms, n.id, m.grp, m.position;
UPDATE battery SET (pack_id, pack_group, pack_position, state) = (
  SELECT m.pack_id, m.grp, m.position, 4 FROM pack_move AS m WHERE m.battery_id = battery.id
  ORDER BY m.at_ms DESC, m.id DESC LIMIT 1)
WHERE (SELECT m.joined FROM pack_move AS m WHERE m.battery_id = battery.id ORDER BY m.at_ms DESC, m.id DESC LIMIT 1) = 1;

PRAGMA user_version = 5;
)sql";

// 5 -> 6: what the server does not have yet, kept in the same transactions as the rows. New
// rows need nothing: each table's forward_cursor is the last id the server took, so the rows
// past it are the outbox. Rows that change after they are written (a download's end, a sorting
// session's finish and profile, a capture taken back, replaced or graded again) are named in
// forward_change by triggers, so no write path can forget them.
constexpr const char* kAddForwarding = R"sql(
CREATE TABLE forward_cursor (
  name TEXT PRIMARY KEY,
  last_id INTEGER NOT NULL
);

CREATE TABLE forward_change (
  seq INTEGER PRIMARY KEY,
  kind INTEGER NOT NULL,  -- 1 download, 2 sorting session, 3 capture (more from schema 8)
  local_id INTEGER NOT NULL
);

CREATE TRIGGER forward_download_end AFTER UPDATE OF ended_ms, end_kind ON download
BEGIN
  INSERT INTO forward_change (kind, local_id) VALUES (1, NEW.id);
END;
CREATE TRIGGER forward_sort_session_change AFTER UPDATE OF finished_ms, profile_json ON sort_session
BEGIN
  INSERT INTO forward_change (kind, local_id) VALUES (2, NEW.id);
END;
CREATE TRIGGER forward_capture_change AFTER UPDATE OF removed, replaced, grade ON capture
BEGIN
  INSERT INTO forward_change (kind, local_id) VALUES (3, NEW.id);
END;

PRAGMA user_version = 6;
)sql";

// 6 -> 7: maintenance rounds. A site holds strings; a string's positions hold blocks, each a
// battery record of its own (a replaced one keeps its record and history, marked removed
// here). A round walks one string: each take is a row, a block measured again leaves its
// earlier take no longer current. The string's baseline round and the maker's reference
// values are what its baselines come from; its alarm limits are its own (NULL: the default).
constexpr const char* kAddRounds = R"sql(
CREATE TABLE site (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL UNIQUE,
  address TEXT NOT NULL DEFAULT '',
  notes TEXT NOT NULL DEFAULT '',
  created_ms INTEGER NOT NULL
);

CREATE TABLE battery_string (
  id INTEGER PRIMARY KEY,
  site_id INTEGER NOT NULL REFERENCES site(id),
  name TEXT NOT NULL,
  block_count INTEGER NOT NULL,
  block_model TEXT NOT NULL DEFAULT '',
  nominal_v REAL,
  chemistry TEXT NOT NULL DEFAULT '',
  install_day INTEGER,
  created_ms INTEGER NOT NULL,
  baseline_round_id INTEGER REFERENCES round(id),
  check_pct REAL,
  replace_pct REAL,
  median_pct REAL,
  median_level INTEGER,
  min_v REAL,
  max_v REAL,
  voltage_level INTEGER,
  UNIQUE (site_id, name)
);

CREATE TABLE string_block (
  id INTEGER PRIMARY KEY,
  string_id INTEGER NOT NULL REFERENCES battery_string(id),
  position INTEGER NOT NULL,
  battery_id INTEGER NOT NULL UNIQUE REFERENCES battery(id),
  installed_ms INTEGER NOT NULL,
  removed_ms INTEGER
);
CREATE INDEX string_block_by_position ON string_block(string_id, position, id);
CREATE UNIQUE INDEX string_block_in_place ON string_block(string_id, position) WHERE removed_ms IS NULL;

CREATE TABLE round (
  id INTEGER PRIMARY KEY,
  string_id INTEGER NOT NULL REFERENCES battery_string(id),
  started_ms INTEGER NOT NULL,
  ended_ms INTEGER,
  state INTEGER NOT NULL,
  operator TEXT NOT NULL DEFAULT '',
  float_v REAL,
  float_a REAL,
  room_t REAL,
  next_position INTEGER NOT NULL DEFAULT 1
);
CREATE INDEX round_by_string ON round(string_id, started_ms);
CREATE INDEX round_by_state ON round(state);

CREATE TABLE round_take (
  id INTEGER PRIMARY KEY,
  round_id INTEGER NOT NULL REFERENCES round(id),
  position INTEGER NOT NULL,
  battery_id INTEGER NOT NULL REFERENCES battery(id),
  taken_ms INTEGER NOT NULL,
  r REAL NOT NULL,
  v REAL NOT NULL,
  t REAL,
  manual INTEGER NOT NULL,
  current INTEGER NOT NULL
);
CREATE INDEX round_take_by_round ON round_take(round_id, position);
CREATE INDEX round_take_by_battery ON round_take(battery_id, taken_ms);

CREATE TABLE block_reference (
  battery_id INTEGER PRIMARY KEY REFERENCES battery(id),
  r REAL NOT NULL,
  set_ms INTEGER NOT NULL
);

PRAGMA user_version = 7;
)sql";

// 7 -> 8: the outbox learns of the rounds' rows that change after they are written (a site or
// string edited, its baseline chosen, a block taken out, a round moved on or ended, a take
// measured again) and of the maker's reference values, kept per battery and so without an id
// of their own: every set or clear of one is a change, and the ones set before are named now.
constexpr const char* kForwardRounds = R"sql(
CREATE TRIGGER forward_site_change AFTER UPDATE ON site
BEGIN
  INSERT INTO forward_change (kind, local_id) VALUES (5, NEW.id);
END;
CREATE TRIGGER forward_string_change AFTER UPDATE ON battery_string
BEGIN
  INSERT INTO forward_change (kind, local_id) VALUES (6, NEW.id);
END;
CREATE TRIGGER forward_block_change AFTER UPDATE ON string_block
BEGIN
  INSERT INTO forward_change (kind, local_id) VALUES (7, NEW.id);
END;
CREATE TRIGGER forward_round_change AFTER UPDATE ON round
BEGIN
  INSERT INTO forward_change (kind, local_id) VALUES (8, NEW.id);
END;
CREATE TRIGGER forward_take_change AFTER UPDATE ON round_take
BEGIN
  INSERT INTO forward_change (kind, local_id) VALUES (9, NEW.id);
END;
CREATE TRIGGER forward_reference_set AFTER INSERT ON block_reference
BEGIN
  INSERT INTO forward_change (kind, local_id) VALUES (10, NEW.battery_id);
END;
CREATE TRIGGER forward_reference_change AFTER UPDATE ON block_reference
BEGIN
  INSERT INTO forward_change (kind, local_id) VALUES (10, NEW.battery_id);
END;
CREATE TRIGGER forward_reference_clear AFTER DELETE ON block_reference
BEGIN
  INSERT INTO forward_change (kind, local_id) VALUES (10, OLD.battery_id);
END;
INSERT INTO forward_change (kind, local_id) SELECT 10, battery_id FROM block_reference ORDER BY battery_id;

PRAGMA user_version = 8;
)sql";

// kMigrations[n] takes a file from version n to n + 1.
constexpr const char* kMigrations[] = {kCreateLog,    kAddSorting,    kAddPacks, kAddRegrades,
                                       kAddBatteries, kAddForwarding, kAddRounds, kForwardRounds};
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
