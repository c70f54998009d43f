// What the forwarder ships and how: for each kind of row the bench's SQLite query of what is
// past the server's cursor, and the server's statement that stores it under (bench, local id),
// references found through the parent's (bench, local id). Kinds go parents first, and a row
// goes only once every row it references has gone (or goes in the same batch). The battery
// records' summaries are not shipped: the server works each one out again from the events of
// every bench once a batch has brought new ones.
#include "log/forward_engine.h"

#include <sys/socket.h>

#include <libpq-fe.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <map>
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
// A batch the server cut off to end a deadlock with another bench's is sent this many times in all.
constexpr int kConflictAttempts = 3;

enum KindIndex {
  kSession = 0,
  kSortSession,
  kDownload,
  kReading,
  kRecord,
  kBattery,
  kCapture,
  kCapacityImport,
  kCapacityResult,
  kSelfDischarge,
  kPack,
  kPackMove,
  kBatteryChange,
  kRegrade,
  kSite,
  kString,
  kBlock,
  kRound,
  kTake,
  kReference,
  kKinds
};

// A reference a row makes: the expression (over the bench's row) of the parent's local id,
// which the parent kind's cursor must have reached.
struct Parent {
  int kind;
  const char* expression;
};

// A column as the bench's file has it: 'i' an integer (or NULL), 'r' a real (or NULL), 't' text,
// 'b' bytes.
struct Kind {
  const char* name;     // its forward_cursor row; nullptr for a kind shipped only as changes
  const char* table;    // in the bench's file
  const char* columns;  // the selected columns, its id first
  const char* types;    // their types, in order
  std::vector<Parent> parents;
  int changeKind;        // its forward_change kind, 0 when its rows never change
  int batteryColumn;     // the selected column holding the battery's local id, -1 for none
  Sql store;             // $1 the bench, then the columns in order
  std::optional<Sql> gone;  // for a row that is no longer there: $1 the bench, $2 its local id
};

// The value a record was made with: the first edit's old value, or what it holds when the
// field was never edited.
#define VNK_MADE_WITH(field, column)                                                                     \
  "coalesce((SELECT c.old_value FROM battery_change AS c WHERE c.battery_id = battery.id AND c.field = " \
  field " ORDER BY c.id LIMIT 1), " column ")"

const std::array<Kind, kKinds>& kinds() {
  static const std::array<Kind, kKinds> table = {{
      {"session", "session", "id, started_ms, port, device_path", "iitt", {}, 0, -1,
       "INSERT INTO session (bench_id, local_id, started_ms, port, device_path)"
       " VALUES ($1::uuid, $2::bigint, $3::bigint, $4::text, $5::text) ON CONFLICT (bench_id, local_id) DO NOTHING",
       std::nullopt},
      {"sort_session", "sort_session", "id, name, profile_json, started_ms, finished_ms", "ittii", {}, 2, -1,
       "INSERT INTO sort_session (bench_id, local_id, name, profile_json, started_ms, finished_ms)"
       " VALUES ($1::uuid, $2::bigint, $3::text, $4::text, $5::bigint, $6::bigint)"
       " ON CONFLICT (bench_id, local_id) DO UPDATE"
       " SET profile_json = excluded.profile_json, finished_ms = excluded.finished_ms",
       std::nullopt},
      {"download", "download", "id, session_id, started_ms, ended_ms, end_kind, memory, count_asked", "iiiiiii",
       {{kSession, "session_id"}}, 1, -1,
       "INSERT INTO download (bench_id, local_id, session_id, started_ms, ended_ms, end_kind, memory, count_asked)"
       " VALUES ($1::uuid, $2::bigint, (SELECT id FROM session WHERE bench_id = $1::uuid AND local_id = $3::bigint),"
       " $4::bigint, $5::bigint, $6::integer, $7::integer, $8::integer)"
       " ON CONFLICT (bench_id, local_id) DO UPDATE SET ended_ms = excluded.ended_ms, end_kind = excluded.end_kind",
       std::nullopt},
      // The session's count of readings follows the rows the server really took (kCounts).
      {"reading", "reading", "id, session_id, host_ms, r, r_kind, v, v_kind, t, t_kind, verdict, raw", "iiiriririib",
       {{kSession, "session_id"}}, 0, -1,
       "INSERT INTO reading (bench_id, local_id, session_id, host_ms, r, r_kind, v, v_kind, t, t_kind,"
       " verdict, raw) VALUES ($1::uuid, $2::bigint,"
       " (SELECT id FROM session WHERE bench_id = $1::uuid AND local_id = $3::bigint), $4::bigint, $5::float8,"
       " $6::integer, $7::float8, $8::integer, $9::float8, $10::integer, $11::integer, $12::bytea)"
       " ON CONFLICT DO NOTHING",
       std::nullopt},
      {"record", "record",
       "id, download_id, number, host_ms, year, month, day, hour, minute, second, r, r_kind, v, v_kind, t,"
       " t_kind, r_fw, r_wp, v_wp, verdict, raw",
       "iiiiiiiiiiriririiiiib", {{kDownload, "download_id"}}, 0, -1,
       "INSERT INTO record (bench_id, local_id, download_id, number, host_ms, year, month, day, hour,"
       " minute, second, r, r_kind, v, v_kind, t, t_kind, r_fw, r_wp, v_wp, verdict, raw) VALUES ($1::uuid, $2::bigint,"
       " (SELECT id FROM download WHERE bench_id = $1::uuid AND local_id = $3::bigint), $4::integer, $5::bigint,"
       " $6::integer, $7::integer, $8::integer, $9::integer, $10::integer, $11::integer, $12::float8, $13::integer,"
       " $14::float8, $15::integer, $16::float8, $17::integer, $18::integer, $19::integer, $20::integer, $21::integer,"
       " $22::bytea) ON CONFLICT DO NOTHING",
       std::nullopt},
      // A cell ID seen first at another bench is the same battery: this bench's record is
      // mapped to it, with the values this bench made it with.
      {"battery", "battery",
       "id, cell_id, created_ms, " VNK_MADE_WITH("3", "state") ", " VNK_MADE_WITH("1", "model") ", " VNK_MADE_WITH(
           "4", "location"),
       "itiitt", {}, 0, 0,
       "WITH made AS (INSERT INTO battery (cell_id, state, created_ms, model, location)"
       " VALUES ($3::text, $5::integer, $4::bigint, $6::text, $7::text) ON CONFLICT (cell_id) DO NOTHING RETURNING id)"
       " INSERT INTO bench_battery (bench_id, local_id, battery_id, created_ms, created_state, created_model,"
       " created_location) SELECT $1::uuid, $2::bigint,"
       " coalesce((SELECT id FROM made), (SELECT id FROM battery WHERE cell_id = $3::text)), $4::bigint, $5::integer,"
       " $6::text, $7::text ON CONFLICT (bench_id, local_id) DO NOTHING",
       std::nullopt},
      {"capture", "capture",
       "id, sort_session_id, cell_id, captured_ms, r, v, t, instrument_verdict, grade, manual, removed, replaced,"
       " replaces, battery_id",
       "iitirrritiiiii", {{kSortSession, "sort_session_id"}, {kBattery, "coalesce(battery_id, 0)"}}, 3, 13,
       "INSERT INTO capture (bench_id, local_id, sort_session_id, cell_id, captured_ms, r, v, t, instrument_verdict,"
       " grade, manual, removed, replaced, replaces, battery_id) VALUES ($1::uuid, $2::bigint,"
       " (SELECT id FROM sort_session WHERE bench_id = $1::uuid AND local_id = $3::bigint), $4::text, $5::bigint,"
       " $6::float8, $7::float8, $8::float8, $9::integer, $10::text, $11::integer <> 0, $12::integer <> 0,"
       " $13::integer <> 0, (SELECT id FROM capture WHERE bench_id = $1::uuid AND local_id = $14::bigint),"
       " (SELECT battery_id FROM bench_battery WHERE bench_id = $1::uuid AND local_id = $15::bigint))"
       " ON CONFLICT (bench_id, local_id) DO UPDATE"
       " SET removed = excluded.removed, replaced = excluded.replaced, grade = excluded.grade",
       std::nullopt},
      // The same file imported at another bench first is that bench's import; this bench's
      // rows of it are not stored twice (capacity_result below finds no import of its own).
      {"capacity_import", "capacity_import",
       "id, imported_ms, file_name, file_hash, file_bytes, mapping_name, added, created, skipped", "iittitiii", {}, 0,
       -1,
       "INSERT INTO capacity_import (bench_id, local_id, imported_ms, file_name, file_hash, file_bytes, mapping_name,"
       " added, created, skipped) VALUES ($1::uuid, $2::bigint, $3::bigint, $4::text, $5::text, $6::bigint, $7::text,"
       " $8::bigint, $9::bigint, $10::bigint) ON CONFLICT DO NOTHING",
       std::nullopt},
      {"capacity_result", "capacity_result",
       "id, import_id, battery_id, line, at_ms, tested_ms, capacity_mah, energy_wh, dc_ir, end_v", "iiiiiirrrr",
       {{kCapacityImport, "import_id"}, {kBattery, "battery_id"}}, 0, 2,
       "INSERT INTO capacity_result (bench_id, local_id, import_id, battery_id, line, at_ms, tested_ms, capacity_mah,"
       " energy_wh, dc_ir, end_v) SELECT $1::uuid, $2::bigint, i.id, bb.battery_id, $5::integer, $6::bigint,"
       " $7::bigint, $8::float8, $9::float8, $10::float8, $11::float8"
       " FROM capacity_import AS i, bench_battery AS bb WHERE i.bench_id = $1::uuid AND i.local_id = $3::bigint"
       " AND bb.bench_id = $1::uuid AND bb.local_id = $4::bigint ON CONFLICT (bench_id, local_id) DO NOTHING",
       std::nullopt},
      {"self_discharge", "self_discharge",
       "id, battery_id, measured_ms, v, r, t, earlier_capture_id, earlier_ms, earlier_v, drop_mv, rest_ms,"
       " mv_per_day, limit_mv_per_day, verdict",
       "iiirrriirrirri", {{kBattery, "battery_id"}, {kCapture, "coalesce(earlier_capture_id, 0)"}}, 0, 1,
       "INSERT INTO self_discharge (bench_id, local_id, battery_id, measured_ms, v, r, t, earlier_capture_id,"
       " earlier_ms, earlier_v, drop_mv, rest_ms, mv_per_day, limit_mv_per_day, verdict)"
       " SELECT $1::uuid, $2::bigint, bb.battery_id, $4::bigint, $5::float8, $6::float8, $7::float8,"
       " (SELECT id FROM capture WHERE bench_id = $1::uuid AND local_id = $8::bigint), $9::bigint, $10::float8,"
       " $11::float8, $12::bigint, $13::float8, $14::float8, $15::integer"
       " FROM bench_battery AS bb WHERE bb.bench_id = $1::uuid AND bb.local_id = $3::bigint"
       " ON CONFLICT (bench_id, local_id) DO NOTHING",
       std::nullopt},
      // Its cells go after it, whole (packCells below).
      {"pack", "pack", "id, sort_session_id, made_ms, series, parallel, match_voltage, voltage_limit, spread_mohm, spread_pct",
       "iiiiiirrr",
       {{kSortSession, "sort_session_id"},
        {kCapture, "(SELECT coalesce(max(capture_id), 0) FROM pack_cell WHERE pack_cell.pack_id = pack.id)"}},
       0, -1,
       "INSERT INTO pack (bench_id, local_id, sort_session_id, made_ms, series, parallel, match_voltage, voltage_limit,"
       " spread_mohm, spread_pct) VALUES ($1::uuid, $2::bigint,"
       " (SELECT id FROM sort_session WHERE bench_id = $1::uuid AND local_id = $3::bigint), $4::bigint, $5::integer,"
       " $6::integer, $7::integer <> 0, $8::float8, $9::float8, $10::float8) ON CONFLICT (bench_id, local_id) DO NOTHING",
       std::nullopt},
      // A cell taken out or a spare put in moves and changes the pack's cells in one
      // transaction: the pack's cells go again with the move.
      {"pack_move", "pack_move", "id, battery_id, pack_id, at_ms, joined, grp, position", "iiiiiii",
       {{kBattery, "battery_id"},
        {kPack, "pack_id"},
        {kCapture, "(SELECT coalesce(max(capture_id), 0) FROM pack_cell WHERE pack_cell.pack_id = pack_move.pack_id)"}},
       0, 1,
       "INSERT INTO pack_move (bench_id, local_id, battery_id, pack_id, at_ms, joined, grp, position)"
       " SELECT $1::uuid, $2::bigint, bb.battery_id, p.id, $5::bigint, $6::integer <> 0, $7::integer, $8::integer"
       " FROM bench_battery AS bb, pack AS p WHERE bb.bench_id = $1::uuid AND bb.local_id = $3::bigint"
       " AND p.bench_id = $1::uuid AND p.local_id = $4::bigint ON CONFLICT (bench_id, local_id) DO NOTHING",
       std::nullopt},
      {"battery_change", "battery_change", "id, battery_id, at_ms, field, old_value, new_value", "iiiitt",
       {{kBattery, "battery_id"}}, 0, 1,
       "INSERT INTO battery_change (bench_id, local_id, battery_id, at_ms, field, old_value, new_value)"
       " SELECT $1::uuid, $2::bigint, bb.battery_id, $4::bigint, $5::integer, $6::text, $7::text"
       " FROM bench_battery AS bb WHERE bb.bench_id = $1::uuid AND bb.local_id = $3::bigint"
       " ON CONFLICT (bench_id, local_id) DO NOTHING",
       std::nullopt},
      // Its captures' old and new grades go after it (regradeCaptures below).
      {"regrade", "regrade", "id, sort_session_id, made_ms, old_profile_json, new_profile_json", "iiitt",
       {{kSortSession, "sort_session_id"},
        {kCapture,
         "(SELECT coalesce(max(capture_id), 0) FROM regrade_capture WHERE regrade_capture.regrade_id = regrade.id)"}},
       0, -1,
       "INSERT INTO regrade (bench_id, local_id, sort_session_id, made_ms, old_profile_json, new_profile_json)"
       " VALUES ($1::uuid, $2::bigint, (SELECT id FROM sort_session WHERE bench_id = $1::uuid AND local_id = $3::bigint),"
       " $4::bigint, $5::text, $6::text) ON CONFLICT (bench_id, local_id) DO NOTHING",
       std::nullopt},
      {"site", "site", "id, name, address, notes, created_ms", "ittti", {}, 5, -1,
       "INSERT INTO site (bench_id, local_id, name, address, notes, created_ms)"
       " VALUES ($1::uuid, $2::bigint, $3::text, $4::text, $5::text, $6::bigint) ON CONFLICT (bench_id, local_id)"
       " DO UPDATE SET name = excluded.name, address = excluded.address, notes = excluded.notes",
       std::nullopt},
      // The baseline round is found once the round is there (stringBaselines below).
      {"battery_string", "battery_string",
       "id, site_id, name, block_count, block_model, nominal_v, chemistry, install_day, created_ms,"
       " baseline_round_id, check_pct, replace_pct, median_pct, median_level, min_v, max_v, voltage_level",
       "iititrtiiirrrirri", {{kSite, "site_id"}}, 6, -1,
       "INSERT INTO battery_string (bench_id, local_id, site_id, name, block_count, block_model, nominal_v, chemistry,"
       " install_day, created_ms, baseline_round_local, check_pct, replace_pct, median_pct, median_level, min_v,"
       " max_v, voltage_level) VALUES ($1::uuid, $2::bigint,"
       " (SELECT id FROM site WHERE bench_id = $1::uuid AND local_id = $3::bigint), $4::text, $5::integer, $6::text,"
       " $7::float8, $8::text, $9::bigint, $10::bigint, $11::bigint, $12::float8, $13::float8, $14::float8,"
       " $15::integer, $16::float8, $17::float8, $18::integer) ON CONFLICT (bench_id, local_id) DO UPDATE"
       " SET name = excluded.name, block_count = excluded.block_count, block_model = excluded.block_model,"
       " nominal_v = excluded.nominal_v, chemistry = excluded.chemistry, install_day = excluded.install_day,"
       " baseline_round_local = excluded.baseline_round_local, check_pct = excluded.check_pct,"
       " replace_pct = excluded.replace_pct, median_pct = excluded.median_pct, median_level = excluded.median_level,"
       " min_v = excluded.min_v, max_v = excluded.max_v, voltage_level = excluded.voltage_level",
       std::nullopt},
      {"string_block", "string_block", "id, string_id, position, battery_id, installed_ms, removed_ms", "iiiiii",
       {{kString, "string_id"}, {kBattery, "battery_id"}}, 7, 3,
       "INSERT INTO string_block (bench_id, local_id, string_id, position, battery_id, installed_ms, removed_ms)"
       " VALUES ($1::uuid, $2::bigint,"
       " (SELECT id FROM battery_string WHERE bench_id = $1::uuid AND local_id = $3::bigint), $4::integer,"
       " (SELECT battery_id FROM bench_battery WHERE bench_id = $1::uuid AND local_id = $5::bigint), $6::bigint,"
       " $7::bigint) ON CONFLICT (bench_id, local_id) DO UPDATE SET removed_ms = excluded.removed_ms",
       std::nullopt},
      {"round", "round",
       "id, string_id, started_ms, ended_ms, state, operator, float_v, float_a, room_t, next_position",
       "iiiiitrrri", {{kString, "string_id"}}, 8, -1,
       "INSERT INTO round (bench_id, local_id, string_id, started_ms, ended_ms, state, operator, float_v, float_a,"
       " room_t, next_position) VALUES ($1::uuid, $2::bigint,"
       " (SELECT id FROM battery_string WHERE bench_id = $1::uuid AND local_id = $3::bigint), $4::bigint, $5::bigint,"
       " $6::integer, $7::text, $8::float8, $9::float8, $10::float8, $11::integer)"
       " ON CONFLICT (bench_id, local_id) DO UPDATE SET ended_ms = excluded.ended_ms, state = excluded.state,"
       " operator = excluded.operator, float_v = excluded.float_v, float_a = excluded.float_a,"
       " room_t = excluded.room_t, next_position = excluded.next_position",
       std::nullopt},
      {"round_take", "round_take", "id, round_id, position, battery_id, taken_ms, r, v, t, manual, current",
       "iiiiirrrii", {{kRound, "round_id"}, {kBattery, "battery_id"}}, 9, 3,
       "INSERT INTO round_take (bench_id, local_id, round_id, position, battery_id, taken_ms, r, v, t, manual, current)"
       " VALUES ($1::uuid, $2::bigint, (SELECT id FROM round WHERE bench_id = $1::uuid AND local_id = $3::bigint),"
       " $4::integer, (SELECT battery_id FROM bench_battery WHERE bench_id = $1::uuid AND local_id = $5::bigint),"
       " $6::bigint, $7::float8, $8::float8, $9::float8, $10::integer <> 0, $11::integer <> 0)"
       " ON CONFLICT (bench_id, local_id) DO UPDATE SET current = excluded.current",
       std::nullopt},
      // Kept per battery, without an id of its own: every set or clear is a change. Of two
      // benches' values the one set last holds; a clear takes away only this bench's.
      {nullptr, "block_reference", "battery_id, r, set_ms", "iri", {{kBattery, "battery_id"}}, 10, 0,
       "INSERT INTO block_reference (battery_id, bench_id, r, set_ms)"
       " SELECT bb.battery_id, $1::uuid, $3::float8, $4::bigint FROM bench_battery AS bb"
       " WHERE bb.bench_id = $1::uuid AND bb.local_id = $2::bigint"
       " ON CONFLICT (battery_id) DO UPDATE SET bench_id = excluded.bench_id, r = excluded.r, set_ms = excluded.set_ms"
       " WHERE excluded.set_ms >= block_reference.set_ms",
       Sql("DELETE FROM block_reference WHERE bench_id = $1::uuid AND battery_id ="
           " (SELECT battery_id FROM bench_battery WHERE bench_id = $1::uuid AND local_id = $2::bigint)")},
  }};
  return table;
}

#undef VNK_MADE_WITH

// The parents' counts of the rows the server really took, one update a parent a batch (one a
// row would rewrite the parent's row once for each of thousands of rows): the kind counted,
// and the statement ($1 the bench, $2 the parent's local id, $3 the rows taken).
struct Count {
  int kind;
  Sql update;
};
constexpr Count kCounts[] = {
    {kReading, "UPDATE session SET reading_count = reading_count + $3::bigint"
               " WHERE bench_id = $1::uuid AND local_id = $2::bigint"},
    {kRecord, "UPDATE download SET record_count = record_count + $3::bigint"
              " WHERE bench_id = $1::uuid AND local_id = $2::bigint"},
};

constexpr const char* kCursors = "SELECT name, last_id FROM forward_cursor";
constexpr const char* kChanges = "SELECT seq, kind, local_id FROM forward_change ORDER BY seq LIMIT ?1";
constexpr const char* kSaveCursor =
    "INSERT INTO forward_cursor (name, last_id) VALUES (?1, ?2)"
    " ON CONFLICT (name) DO UPDATE SET last_id = excluded.last_id";
constexpr const char* kDropChanges = "DELETE FROM forward_change WHERE seq <= ?1";

constexpr const char* kPackCells =
    "SELECT grp, position, capture_id, cell_id, r, v, grade FROM pack_cell WHERE pack_id = ?1 ORDER BY grp, position";
constexpr const char* kPackCellTypes = "iiitrrt";
constexpr Sql kClearPackCells = "DELETE FROM pack_cell WHERE pack_id = (SELECT id FROM pack WHERE bench_id = $1::uuid AND local_id = $2::bigint)";
constexpr Sql kStorePackCell =
    "INSERT INTO pack_cell (pack_id, grp, position, capture_id, cell_id, r, v, grade)"
    " SELECT p.id, $3::integer, $4::integer, (SELECT id FROM capture WHERE bench_id = $1::uuid AND local_id = $5::bigint),"
    " $6::text, $7::float8, $8::float8, $9::text FROM pack AS p WHERE p.bench_id = $1::uuid AND p.local_id = $2::bigint";

constexpr const char* kRegradeCaptures =
    "SELECT capture_id, old_grade, new_grade FROM regrade_capture WHERE regrade_id = ?1 ORDER BY capture_id";
constexpr const char* kRegradeCaptureTypes = "itt";
constexpr Sql kStoreRegradeCapture =
    "INSERT INTO regrade_capture (regrade_id, capture_id, old_grade, new_grade)"
    " SELECT g.id, c.id, $4::text, $5::text FROM regrade AS g, capture AS c"
    " WHERE g.bench_id = $1::uuid AND g.local_id = $2::bigint AND c.bench_id = $1::uuid AND c.local_id = $3::bigint"
    " ON CONFLICT DO NOTHING";

// A string's baseline round, once that round is on the server.
constexpr Sql kStringBaselines =
    "UPDATE battery_string AS s SET baseline_round_id = r.id FROM round AS r"
    " WHERE s.bench_id = $1::uuid AND r.bench_id = $1::uuid AND r.local_id = s.baseline_round_local"
    " AND s.baseline_round_id IS DISTINCT FROM r.id";
constexpr Sql kClearedBaselines =
    "UPDATE battery_string SET baseline_round_id = NULL WHERE bench_id = $1::uuid AND baseline_round_local IS NULL"
    " AND baseline_round_id IS NOT NULL";

// This bench's records of batteries as the server's, for the summaries a batch touched: $2 a
// JSON array of local ids.
constexpr Sql kServerBatteries =
    "SELECT DISTINCT battery_id FROM bench_battery WHERE bench_id = $1::uuid"
    " AND local_id IN (SELECT jsonb_array_elements_text($2::jsonb)::bigint) ORDER BY battery_id";
constexpr Sql kServerSortSession = "SELECT id FROM sort_session WHERE bench_id = $1::uuid AND local_id = $2::bigint";

// Statements made once from the kinds: the rows past a cursor (?1 the cursor, ?2 the limit,
// ?3.. each parent's cursor), one row by its id (its parents' ids after the columns), and how
// many rows wait.
struct KindSql {
  std::string select;
  std::string selectOne;
  std::string countPast;
};

std::string parentColumns(const Kind& kind) {
  std::string out;
  for (const Parent& p : kind.parents) out += std::string(", (") + p.expression + ")";
  return out;
}

const std::array<KindSql, kKinds>& kindSql() {
  static const std::array<KindSql, kKinds> made = [] {
    std::array<KindSql, kKinds> out;
    for (int k = 0; k < kKinds; ++k) {
      const Kind& kind = kinds()[k];
      const std::string id = kind.name == nullptr ? "battery_id" : "id";
      std::string where = " WHERE " + id + " > ?1";
      for (std::size_t p = 0; p < kind.parents.size(); ++p)
        where += std::string(" AND (") + kind.parents[p].expression + ") <= ?" + std::to_string(p + 3);
      const std::string head = std::string("SELECT ") + kind.columns + parentColumns(kind) + " FROM " + kind.table;
      out[k].select = head + where + " ORDER BY " + id + " LIMIT ?2";
      out[k].selectOne = head + " WHERE " + id + " = ?1";
      out[k].countPast = std::string("SELECT count(*) FROM ") + kind.table + " WHERE id > ?1";
    }
    return out;
  }();
  return made;
}

// Changes of rows the server has (a change of a row not sent yet goes with the row), and of
// rows that go only as changes.
std::string changesOfSentRows() {
  std::string cases = "CASE c.kind";
  std::string always = "0";
  for (const Kind& kind : kinds()) {
    if (kind.changeKind == 0) continue;
    if (kind.name == nullptr) {
      always += ", " + std::to_string(kind.changeKind);
    } else {
      cases += " WHEN " + std::to_string(kind.changeKind) + " THEN '" + kind.name + "'";
    }
  }
  cases += " END";
  return "(c.kind IN (" + always + ") OR c.local_id <= coalesce((SELECT last_id FROM forward_cursor WHERE name = " +
         cases + "), 0))";
}

const std::string& changeCountSql() {
  static const std::string sql = "SELECT count(*) FROM forward_change AS c WHERE " + changesOfSentRows();
  return sql;
}

const std::string& dropUnsentChangesSql() {
  static const std::string sql =
      "DELETE FROM forward_change WHERE seq IN (SELECT c.seq FROM forward_change AS c WHERE NOT " +
      changesOfSentRows() + ")";
  return sql;
}

int kindOfChange(int changeKind) {
  for (int k = 0; k < kKinds; ++k)
    if (kinds()[k].changeKind == changeKind) return k;
  return -1;
}

struct Batch {
  std::array<std::vector<Params>, kKinds> rows;     // new rows
  std::array<std::vector<RowId>, kKinds> parentOf;  // counted kinds: each new row's parent, local id
  std::array<std::vector<Params>, kKinds> changed;  // rows sent before, again whole
  std::array<std::vector<Params>, kKinds> gone;     // rows no longer there: bench, local id
  std::array<RowId, kKinds> cursorAfter{};
  std::vector<RowId> packs;                  // packs whose cells go again, local ids
  std::vector<Params> packCells;             // their cells: bench, pack, then the cell
  std::vector<Params> regradeCaptures;       // bench, regrade, then the capture's grades
  std::set<RowId> batteries;                 // local ids of batteries whose summary may change
  std::vector<RowId> regradedSessions;       // sorting sessions whose profile changed, local ids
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

std::string jsonIds(const std::set<RowId>& ids) {
  std::string out = "[";
  for (const RowId id : ids) out += (out.size() > 1 ? "," : "") + std::to_string(id);
  return out + "]";
}

}  // namespace

struct ForwardEngine::Impl {
  std::string logPath;
  std::string conninfo;
  pg::BenchIdentity bench;
  std::optional<sqlite::Database> local;
  std::optional<pg::StoreConnection> server;
  std::unique_ptr<pg::PgBatteries> batteries;
  std::shared_ptr<BatteryGrader> grader;
  std::function<void()> beforeCommit;
  std::atomic<bool> stop{false};
  std::mutex connectionMutex;  // held while the connection is made or dropped, and by requestStop

  void drop() {
    std::lock_guard lock(connectionMutex);
    batteries.reset();
    server.reset();
  }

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
        if (kinds()[k].name != nullptr && name == kinds()[k].name) out[k] = q.value.int64(1);
    }
    return {out, std::nullopt};
  }

  // Whether every row the statement's row references has gone or goes in this batch.
  static bool parentsThere(const Kind& kind, const sqlite::Statement& s, const std::array<RowId, kKinds>& cursor) {
    const int first = static_cast<int>(std::char_traits<char>::length(kind.types));
    for (std::size_t p = 0; p < kind.parents.size(); ++p)
      if (s.int64(first + static_cast<int>(p)) > cursor[kind.parents[p].kind]) return false;
    return true;
  }

  // The rows of a statement with ?1 the given local id, each as bench, owner, then its columns.
  LogStatus readOwned(const char* sql, const char* types, RowId owner, std::vector<Params>& into) {
    auto q = sqlite::Statement::prepare(*local, sql, kOpForward);
    if (!q.ok()) return LogStatus{q.error};
    sqlite::StatementScope scope(q.value);
    q.value.bind(1, owner);
    for (;;) {
      const auto row = q.value.step();
      if (!row.ok()) return LogStatus{row.error};
      if (!row.value) return {};
      Params p;
      p.text(bench.id).integer(owner);
      addColumns(q.value, types, p);
      into.push_back(std::move(p));
    }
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

    std::set<RowId> packs;
    const auto addRow = [&](int k, const sqlite::Statement& s, std::vector<Params>& into) {
      const Kind& kind = kinds()[k];
      Params p;
      p.text(bench.id);
      addColumns(s, kind.types, p);
      if (&into == &batch.rows[k] && (k == kReading || k == kRecord)) batch.parentOf[k].push_back(s.int64(1));
      into.push_back(std::move(p));
      if (kind.batteryColumn >= 0) {
        if (const auto battery = s.optionalInt64(kind.batteryColumn)) batch.batteries.insert(*battery);
      }
      if (k == kPack) packs.insert(s.int64(0));
      if (k == kPackMove) packs.insert(s.int64(2));
      ++batch.size;
    };

    for (int k = 0; k < kKinds; ++k) {
      const Kind& kind = kinds()[k];
      if (kind.name == nullptr) continue;
      auto q = sqlite::Statement::prepare(*local, kindSql()[k].select.c_str(), kOpForward);
      if (!q.ok()) return failed<Batch>(q.error);
      sqlite::StatementScope scope(q.value);
      q.value.bind(1, before.value[k]);
      q.value.bind(2, kBatchRows);
      for (std::size_t p = 0; p < kind.parents.size(); ++p)
        q.value.bind(static_cast<int>(p) + 3, batch.cursorAfter[kind.parents[p].kind]);
      for (;;) {
        const auto row = q.value.step();
        if (!row.ok()) return failed<Batch>(row.error);
        if (!row.value) break;
        addRow(k, q.value, batch.rows[k]);
        batch.cursorAfter[k] = q.value.int64(0);
        if (k == kRegrade) {
          if (auto done = readOwned(kRegradeCaptures, kRegradeCaptureTypes, q.value.int64(0), batch.regradeCaptures);
              !done.ok())
            return failed<Batch>(done.error);
        }
      }
    }

    // Rows changed since they were sent go again whole; a row not sent yet goes as new with
    // what it holds now, so its change needs nothing more. A change whose row references one
    // that has not gone yet waits, and the changes after it with it.
    {
      std::array<std::set<RowId>, kKinds> seen;
      std::array<std::optional<sqlite::Statement>, kKinds> oneOf;  // each kind's prepared once
      auto q = sqlite::Statement::prepare(*local, kChanges, kOpForward);
      if (!q.ok()) return failed<Batch>(q.error);
      sqlite::StatementScope scope(q.value);
      q.value.bind(1, kBatchRows);
      for (;;) {
        const auto row = q.value.step();
        if (!row.ok()) return failed<Batch>(row.error);
        if (!row.value) break;
        const std::int64_t seq = q.value.int64(0);
        const int k = kindOfChange(static_cast<int>(q.value.int64(1)));
        const RowId id = q.value.int64(2);
        if (k >= 0 && (kinds()[k].name == nullptr || id <= before.value[k]) && seen[k].count(id) == 0) {
          const auto ready = readChanged(k, id, batch, addRow, oneOf[k]);
          if (!ready.ok()) return failed<Batch>(ready.error);
          if (!ready.value) break;
          seen[k].insert(id);
        }
        batch.lastChange = seq;
      }
    }
    if (batch.lastChange > 0 && batch.size == 0) batch.size = 1;  // changes of rows not sent yet: only dropped
    for (const RowId pack : packs) {
      batch.packs.push_back(pack);
      if (auto done = readOwned(kPackCells, kPackCellTypes, pack, batch.packCells); !done.ok())
        return failed<Batch>(done.error);
    }
    if (auto done = tx.commit(); !done.ok()) return failed<Batch>(done.error);
    return out;
  }

  // One changed row into the batch: false when it must wait for a row it references.
  template <typename AddRow>
  LogResult<bool> readChanged(int k, RowId id, Batch& batch, AddRow& addRow, std::optional<sqlite::Statement>& one) {
    const Kind& kind = kinds()[k];
    if (!one) {
      auto prepared = sqlite::Statement::prepare(*local, kindSql()[k].selectOne.c_str(), kOpForward);
      if (!prepared.ok()) return {false, prepared.error};
      one = std::move(prepared.value);
    }
    sqlite::StatementScope scope(*one);
    one->bind(1, id);
    const auto row = one->step();
    if (!row.ok()) return {false, row.error};
    if (!row.value) {
      if (kind.gone) {
        batch.gone[k].push_back(Params().text(bench.id).integer(id));
        ++batch.size;
      }
      return {true, std::nullopt};
    }
    if (!parentsThere(kind, *one, batch.cursorAfter)) return {false, std::nullopt};
    addRow(k, *one, batch.changed[k]);
    if (k == kSortSession) batch.regradedSessions.push_back(id);
    return {true, std::nullopt};
  }

  // The batch as one server transaction: new rows, rows again, the rows that belong to them,
  // then the summaries of the batteries it touched.
  // Two benches' batches that touch the same batteries can deadlock on the server (each has
  // referenced a battery the other's summary step wants to lock); the server cuts one of them
  // off and the other goes through, so the one cut off is sent again at once.
  ServerResult<bool> ship(const Batch& batch) {
    for (int attempt = 1;; ++attempt) {
      pg::Connection& db = server->db();
      std::string state;
      ServerResult<bool> shipped;
      {
        pg::Transaction tx(db, kOpForward);
        if (auto begun = tx.begin(); !begun.ok()) return serverFailure<bool>(begun.error);
        shipped = shipIn(tx, batch);
        if (!shipped.ok()) state = db.lastSqlState();
      }
      const bool conflict = state == "40P01" || state == "40001";  // deadlock, serialization failure
      if (shipped.ok() || !conflict || attempt >= kConflictAttempts || db.broken()) return shipped;
    }
  }

  ServerResult<bool> shipIn(pg::Transaction& tx, const Batch& batch) {
    pg::Connection& db = server->db();
    const auto run = [&](Sql sql, const std::vector<Params>& rows) -> std::optional<LogError> {
      if (rows.empty()) return std::nullopt;
      return db.runBatch(sql, rows, kOpForward).error;
    };
    for (int k = 0; k < kKinds; ++k) {
      const Count* counted = nullptr;
      for (const Count& c : kCounts)
        if (c.kind == k) counted = &c;
      if (counted == nullptr) {
        if (auto error = run(kinds()[k].store, batch.rows[k])) return serverFailure<bool>(error);
        continue;
      }
      if (batch.rows[k].empty()) continue;
      const auto taken = db.runBatch(kinds()[k].store, batch.rows[k], kOpForward);
      if (!taken.ok()) return serverFailure<bool>(taken.error);
      std::map<RowId, std::int64_t> perParent;
      for (std::size_t i = 0; i < taken.value.size(); ++i) perParent[batch.parentOf[k][i]] += taken.value[i];
      std::vector<Params> counts;
      for (const auto& [parent, n] : perParent)
        if (n > 0) counts.push_back(Params().text(bench.id).integer(parent).integer(n));
      if (auto error = run(counted->update, counts)) return serverFailure<bool>(error);
    }
    for (int k = 0; k < kKinds; ++k) {
      if (auto error = run(kinds()[k].store, batch.changed[k])) return serverFailure<bool>(error);
      if (kinds()[k].gone)
        if (auto error = run(*kinds()[k].gone, batch.gone[k])) return serverFailure<bool>(error);
    }
    std::vector<Params> clears;
    for (const RowId pack : batch.packs) clears.push_back(Params().text(bench.id).integer(pack));
    if (auto error = run(kClearPackCells, clears)) return serverFailure<bool>(error);
    if (auto error = run(kStorePackCell, batch.packCells)) return serverFailure<bool>(error);
    if (auto error = run(kStoreRegradeCapture, batch.regradeCaptures)) return serverFailure<bool>(error);
    if (!batch.rows[kString].empty() || !batch.changed[kString].empty() || !batch.rows[kRound].empty()) {
      for (const Sql sql : {kStringBaselines, kClearedBaselines})
        if (auto done = db.run(sql, Params().text(bench.id), kOpForward); !done.ok())
          return serverFailure<bool>(done.error);
    }
    if (auto settled = settle(batch); !settled.ok()) return serverFailure<bool>(settled.error);
    if (beforeCommit) beforeCommit();
    if (auto done = tx.commit(); !done.ok()) return serverFailure<bool>(done.error);
    return {true, std::nullopt, ServerProblem::kNone};
  }

  // Each touched battery's summary from the events of every bench, and the grades of the
  // batteries a sorting session whose profile changed grades.
  LogStatus settle(const Batch& batch) {
    pg::Connection& db = server->db();
    for (const RowId session : batch.regradedSessions) {
      auto found = db.run(kServerSortSession, Params().text(bench.id).integer(session), kOpForward);
      if (!found.ok()) return LogStatus{found.error};
      if (found.value.rows() == 0) continue;
      if (auto done = batteries->sessionRegraded(found.value.int64(0, 0)); !done.ok()) return done;
    }
    if (batch.batteries.empty()) return {};
    auto ids = db.run(kServerBatteries, Params().text(bench.id).text(jsonIds(batch.batteries)), kOpForward);
    if (!ids.ok()) return LogStatus{ids.error};
    for (int i = 0; i < ids.value.rows(); ++i)
      if (auto done = batteries->settle(ids.value.int64(i, 0)); !done.ok()) return done;
    return {};
  }

  // The server took the batch: the bench's file says so. Lost before it is written, the same
  // rows go again and are found there.
  LogStatus acknowledge(const Batch& batch) {
    sqlite::Transaction tx(*local, kOpForward);
    if (auto begun = tx.begin(); !begun.ok()) return begun;
    auto save = sqlite::Statement::prepare(*local, kSaveCursor, kOpForward);
    if (!save.ok()) return LogStatus{save.error};
    for (int k = 0; k < kKinds; ++k) {
      if (kinds()[k].name == nullptr) continue;
      sqlite::StatementScope scope(save.value);
      save.value.bind(1, std::string_view(kinds()[k].name));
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
    drop();
    auto opened = pg::Connection::open(conninfo, pg::kConnectTimeoutMs, &stop);
    if (!opened.ok()) return serverFailure<bool>(opened.error, opened.problem);
    const ServerResult<int> migrated = pg::migrateServer(opened.value, pg::serverMigrations());
    if (!migrated.ok()) return serverFailure<bool>(migrated.error, migrated.problem);
    if (auto registered = pg::registerBench(opened.value, bench, nowMs); !registered.ok())
      return serverFailure<bool>(registered.error, registered.problem);
    std::lock_guard lock(connectionMutex);
    if (stop) return serverFailure<bool>(LogError{kOpForward, "stopping"});
    server.emplace(conninfo, std::move(opened.value));
    batteries = std::make_unique<pg::PgBatteries>(*server, bench.id);
    if (grader) batteries->setGrader(grader);
    return {true, std::nullopt, ServerProblem::kNone};
  }
};

LogStatus dropChangesOfUnsentRows(const std::string& logPath) {
  auto opened = sqlite::Database::open(logPath);
  if (!opened.ok()) return LogStatus{opened.error};
  opened.value.setBusyTimeout(2000);
  return opened.value.exec(dropUnsentChangesSql().c_str(), "drop the outbox's changes of unsent rows");
}

ForwardEngine::ForwardEngine(std::string logPath, std::string conninfo, pg::BenchIdentity bench)
    : impl_(std::make_unique<Impl>()) {
  impl_->logPath = std::move(logPath);
  impl_->conninfo = std::move(conninfo);
  impl_->bench = std::move(bench);
}

ForwardEngine::~ForwardEngine() = default;

void ForwardEngine::setGrader(std::shared_ptr<BatteryGrader> grader) {
  impl_->grader = std::move(grader);
  if (impl_->batteries && impl_->grader) impl_->batteries->setGrader(impl_->grader);
}

pg::ServerResult<std::int64_t> ForwardEngine::step(TimeMs nowMs) {
  if (impl_->stop) return serverFailure<std::int64_t>(LogError{kOpForward, "stopping"});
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
    for (int k = 0; k < kKinds; ++k) {
      if (kinds()[k].name == nullptr) continue;
      if (auto error = count(kindSql()[k].countPast.c_str(), cursors.value[k])) return failed<std::int64_t>(error);
    }
    if (auto error = count(changeCountSql().c_str(), std::nullopt)) return failed<std::int64_t>(error);
    return out;
  });
}

bool ForwardEngine::connected() const { return impl_->server && !impl_->server->db().broken(); }

void ForwardEngine::disconnect() { impl_->drop(); }

void ForwardEngine::requestStop() {
  impl_->stop = true;
  std::lock_guard lock(impl_->connectionMutex);
  // The socket stays open (the engine's thread closes it); shut down, a read waiting on it ends.
  if (impl_->server && impl_->server->db().isOpen()) ::shutdown(PQsocket(impl_->server->db().handle()), SHUT_RDWR);
}

int ForwardEngine::backendPid() const { return connected() ? impl_->server->db().backendPid() : 0; }

void ForwardEngine::setBeforeCommit(std::function<void()> hook) { impl_->beforeCommit = std::move(hook); }

}  // namespace varnodek::log::forward
