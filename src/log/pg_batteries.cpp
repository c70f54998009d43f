// The battery records on the server. As in the bench's log, events are rows of their own and
// each write reads the battery's summary again from them in its transaction; here the events
// come from every bench, the summary row is locked while a write changes it (two benches
// capturing one cell take turns), and a field's value is its latest change by time.
#include "log/pg_batteries.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <set>
#include <unordered_set>

#include "log/battery_pack_rules.h"
#include "log/pack_id.h"

namespace varnodek::log::pg {

namespace {

// --- SQL: constant text only ---

#define VNK_BATTERY_COLUMNS                                                                                 \
  "id, cell_id, model, nominal_mah, state, location, notes, created_ms, last_capture_id, captured_ms, r, v, " \
  "t, grading_session_id, capacity_mah, energy_wh, dc_ir, capacity_ms, self_discharge, self_discharge_ms, "   \
  "grade, grade_stale, pack_id, pack_group, pack_position, last_measured_ms, "                               \
  "(SELECT b.name FROM capture AS c JOIN bench AS b ON b.id = c.bench_id WHERE c.id = battery.last_capture_id)"

// $1 ID pattern, $2 model pattern, $3 grades as a JSON array ("" for none), $4 a mask of
// states (bit n for state n), $5..$6 last measured, $7..$8 R, $9..$10 capacity; NULL: not asked.
#define VNK_BATTERY_FILTER                                                                           \
  " WHERE ($1::text IS NULL OR cell_id ILIKE $1::text)"                                              \
  " AND ($2::text IS NULL OR model ILIKE $2::text)"                                                  \
  " AND ($3::jsonb IS NULL OR coalesce(grade, '') IN (SELECT jsonb_array_elements_text($3::jsonb)))" \
  " AND ($4::bigint IS NULL OR (($4::bigint >> state) & 1) = 1)"                                     \
  " AND ($5::bigint IS NULL OR last_measured_ms >= $5::bigint)"                                      \
  " AND ($6::bigint IS NULL OR last_measured_ms < $6::bigint)"                                       \
  " AND ($7::float8 IS NULL OR r >= $7::float8) AND ($8::float8 IS NULL OR r <= $8::float8)"         \
  " AND ($9::float8 IS NULL OR capacity_mah >= $9::float8)"                                          \
  " AND ($10::float8 IS NULL OR capacity_mah <= $10::float8)"

// Shares the filter text with the pages, so the total and the rows listed answer the same
// question. It takes $1..$10, just what filterParams binds.
constexpr Sql kCount = "SELECT count(*) FROM battery" VNK_BATTERY_FILTER;

// Each column's order, ascending then descending; batteries without a value last either way.
#define VNK_PAGE(order) \
  "SELECT " VNK_BATTERY_COLUMNS " FROM battery" VNK_BATTERY_FILTER " ORDER BY " order " LIMIT $11 OFFSET $12"
// Indexed [column][descending], in the order of the sort column's enum values. ORDER BY cannot
// take a bound parameter, so each order is a statement of its own. The id at the end of an order
// breaks ties: without it, batteries of equal value could show on two pages or on none. cell_id
// needs none, being unique. (model = '') is false before true, which puts empty models last;
// descending, empty text comes last by itself.
constexpr std::array<std::array<Sql, 2>, kBatteryColumnCount> kPages = {{
    {VNK_PAGE("cell_id"), VNK_PAGE("cell_id DESC")},
    {VNK_PAGE("(model = ''), model, id"), VNK_PAGE("model DESC, id DESC")},
    {VNK_PAGE("r NULLS LAST, id"), VNK_PAGE("r DESC NULLS LAST, id DESC")},
    {VNK_PAGE("v NULLS LAST, id"), VNK_PAGE("v DESC NULLS LAST, id DESC")},
    {VNK_PAGE("t NULLS LAST, id"), VNK_PAGE("t DESC NULLS LAST, id DESC")},
    {VNK_PAGE("capacity_mah NULLS LAST, id"), VNK_PAGE("capacity_mah DESC NULLS LAST, id DESC")},
    {VNK_PAGE("self_discharge NULLS LAST, id"), VNK_PAGE("self_discharge DESC NULLS LAST, id DESC")},
    {VNK_PAGE("grade NULLS LAST, id"), VNK_PAGE("grade DESC NULLS LAST, id DESC")},
    {VNK_PAGE("state, id"), VNK_PAGE("state DESC, id DESC")},
    {VNK_PAGE("(location = ''), location, id"), VNK_PAGE("location DESC, id DESC")},
    {VNK_PAGE("pack_id NULLS LAST, pack_group, pack_position, id"),
     VNK_PAGE("pack_id DESC NULLS LAST, pack_group DESC, pack_position DESC, id DESC")},
    {VNK_PAGE("last_measured_ms NULLS LAST, id"), VNK_PAGE("last_measured_ms DESC NULLS LAST, id DESC")},
}};

// For reads that change nothing: no row lock, so looking at a battery does not hold up a bench
// that is writing it.
constexpr Sql kByCellId = "SELECT " VNK_BATTERY_COLUMNS " FROM battery WHERE cell_id = $1";
// Inside a write: the row stays locked until the transaction ends.
constexpr Sql kByCellIdForUpdate = "SELECT " VNK_BATTERY_COLUMNS " FROM battery WHERE cell_id = $1 FOR UPDATE";
// The same columns and lock as the lookup by cell ID, for a step that already knows the row's id.
constexpr Sql kByIdForUpdate = "SELECT " VNK_BATTERY_COLUMNS " FROM battery WHERE id = $1 FOR UPDATE";

// When the cell ID exists, also because another bench inserted it a moment ago, nothing is
// inserted and no row comes back; create() takes that as the sign to look the id up.
constexpr Sql kInsertBattery = R"sql(
INSERT INTO battery (cell_id, state, created_ms) VALUES ($1, $2, $3) ON CONFLICT (cell_id) DO NOTHING RETURNING id
)sql";
constexpr Sql kBatteryId = "SELECT id FROM battery WHERE cell_id = $1";
// $2 serves as both local_id and battery_id: a record made straight on the server is known to the
// bench by the server's own id. A pair already mapped stays as it is.
constexpr Sql kMapBattery = R"sql(
INSERT INTO bench_battery (bench_id, local_id, battery_id) VALUES ($1, $2, $2) ON CONFLICT DO NOTHING
)sql";

// $1..$24 are bound by position in write(); the two lists must change together. cell_id and
// created_ms are left out, so a summary write cannot alter them.
constexpr Sql kWriteSummary = R"sql(
UPDATE battery SET model = $2, nominal_mah = $3, state = $4, location = $5, notes = $6,
  last_capture_id = $7, captured_ms = $8, r = $9, v = $10, t = $11, grading_session_id = $12,
  capacity_mah = $13, energy_wh = $14, dc_ir = $15, capacity_ms = $16, self_discharge = $17,
  self_discharge_ms = $18, grade = $19, grade_stale = $20, pack_id = $21, pack_group = $22,
  pack_position = $23, last_measured_ms = $24
WHERE id = $1
)sql";

// The SELECT uses the new row's id for local_id too. The parameters are cast because a SELECT
// list, unlike VALUES, does not take their types from the target columns.
constexpr Sql kInsertChange =
    "INSERT INTO battery_change (id, bench_id, local_id, battery_id, at_ms, field, old_value, new_value)"
    " SELECT n.id, $1::uuid, n.id, $2::bigint, $3::bigint, $4::integer, $5::text, $6::text" VNK_NEW_ROW(
        "battery_change");

// Latest by the time of the change, not by arrival: an edit made at 100 that is stored after one
// made at 200 does not win. The higher id decides within one millisecond.
constexpr Sql kLatestChange = R"sql(
SELECT new_value FROM battery_change WHERE battery_id = $1 AND field = $2 ORDER BY at_ms DESC, id DESC LIMIT 1
)sql";

constexpr Sql kSetCaptureBattery = "UPDATE capture SET battery_id = $2 WHERE id = $1";

// Captures taken back are passed over, so removing the newest one brings the one before it back
// into the summary. The replaced flag is not looked at: a retest wins by its later time.
constexpr Sql kLatestCapture = R"sql(
SELECT id, captured_ms, r, v, t, sort_session_id FROM capture
WHERE battery_id = $1 AND NOT removed ORDER BY captured_ms DESC, id DESC LIMIT 1
)sql";

// Each figure comes from the newest row that has it: a file of capacity 2500 followed by one with
// just a DC resistance leaves 2500 standing beside the new resistance. The time is the newest of
// all the battery's rows. With no FROM clause outside, this gives exactly one row, of NULLs when
// there are no results.
constexpr Sql kLatestCapacity = R"sql(
SELECT (SELECT capacity_mah FROM capacity_result WHERE battery_id = $1 AND capacity_mah IS NOT NULL
        ORDER BY at_ms DESC, id DESC LIMIT 1),
       (SELECT energy_wh FROM capacity_result WHERE battery_id = $1 AND energy_wh IS NOT NULL
        ORDER BY at_ms DESC, id DESC LIMIT 1),
       (SELECT dc_ir FROM capacity_result WHERE battery_id = $1 AND dc_ir IS NOT NULL
        ORDER BY at_ms DESC, id DESC LIMIT 1),
       (SELECT max(at_ms) FROM capacity_result WHERE battery_id = $1)
)sql";

constexpr Sql kLatestSelfDischarge = R"sql(
SELECT mv_per_day, measured_ms FROM self_discharge WHERE battery_id = $1 ORDER BY measured_ms DESC, id DESC LIMIT 1
)sql";

constexpr Sql kProfile = "SELECT profile_json FROM sort_session WHERE id = $1";
constexpr Sql kBatteryOfCapture = "SELECT battery_id FROM capture WHERE id = $1";
// Ordered by id so that regrades running at the same time lock the batteries in the same order and
// do not wait on each other in a circle.
constexpr Sql kGradedBy = "SELECT id FROM battery WHERE grading_session_id = $1 ORDER BY id";

// Both joining and leaving are rows added here; a move is not edited later. The joined flag
// arrives as 1 or 0, which PostgreSQL reads as a boolean.
constexpr Sql kInsertPackMove =
    "INSERT INTO pack_move (id, bench_id, local_id, battery_id, pack_id, at_ms, joined, grp, position)"
    " SELECT n.id, $1::uuid, n.id, $2::bigint, $3::bigint, $4::bigint, $5::boolean, $6::integer, $7::integer"
    VNK_NEW_ROW("pack_move");

// The session's newest pack older than $2, by time made and then by id, so two packs of the same
// millisecond still have an order. The session's first pack gets no row.
constexpr Sql kPreviousPack = R"sql(
SELECT q.id FROM pack AS q, pack AS p
WHERE p.id = $2 AND q.sort_session_id = $1 AND q.id <> p.id
  AND (q.made_ms < p.made_ms OR (q.made_ms = p.made_ms AND q.id < p.id))
ORDER BY q.made_ms DESC, q.id DESC LIMIT 1
)sql";

// Who joined the pack at some time, including those that have left since; packSaved checks each
// battery's present pack before it writes a leave.
constexpr Sql kPackMembers = R"sql(
SELECT battery_id, grp, position FROM pack_move WHERE pack_id = $1 AND joined ORDER BY id
)sql";

// The hash alone identifies a file: the same content under another name is found, and an edited
// file of the same name is not.
constexpr Sql kImportByHash = R"sql(
SELECT id, imported_ms, file_name, file_hash, file_bytes, mapping_name, added, created, skipped
FROM capacity_import WHERE file_hash = $1
)sql";

// Two benches importing the same file at once: the second finds the first's row (no row back).
constexpr Sql kInsertImport =
    "INSERT INTO capacity_import (id, bench_id, local_id, imported_ms, file_name, file_hash, file_bytes,"
    " mapping_name, added, created, skipped)"
    " SELECT n.id, $1::uuid, n.id, $2::bigint, $3::text, $4::text, $5::bigint, $6::text, 0, 0, 0"
    VNK_NEW_ROW("capacity_import") " ON CONFLICT (file_hash) DO NOTHING RETURNING id";

// The import row is inserted with three zeros because its id is needed by the result rows before
// they have been counted; this fills the counts in afterwards.
constexpr Sql kFinishImport = "UPDATE capacity_import SET added = $2, created = $3, skipped = $4 WHERE id = $1";

// at_ms is the time results are ordered by and tested_ms the one the file gave; tested_ms stays
// NULL when the file gave none.
constexpr Sql kInsertResult =
    "INSERT INTO capacity_result (id, bench_id, local_id, import_id, battery_id, line, at_ms, tested_ms,"
    " capacity_mah, energy_wh, dc_ir, end_v)"
    " SELECT n.id, $1::uuid, n.id, $2::bigint, $3::bigint, $4::integer, $5::bigint, $6::bigint, $7::float8,"
    " $8::float8, $9::float8, $10::float8" VNK_NEW_ROW("capacity_result");

constexpr Sql kInsertSelfDischarge =
    "INSERT INTO self_discharge (id, bench_id, local_id, battery_id, measured_ms, v, r, t, earlier_capture_id,"
    " earlier_ms, earlier_v, drop_mv, rest_ms, mv_per_day, limit_mv_per_day, verdict)"
    " SELECT n.id, $1::uuid, n.id, $2::bigint, $3::bigint, $4::float8, $5::float8, $6::float8, $7::bigint,"
    " $8::bigint, $9::float8, $10::float8, $11::bigint, $12::float8, $13::float8, $14::integer"
    VNK_NEW_ROW("self_discharge") " RETURNING id";

// Columns 0 to 12 are handed to captureRowAt as they stand; the session's and the bench's names
// follow at 13 and 14. Captures taken back or replaced are listed too, since this is the history
// and not the summary.
constexpr Sql kHistoryCaptures = R"sql(
SELECT c.id, c.sort_session_id, c.cell_id, c.captured_ms, c.r, c.v, c.t, c.instrument_verdict, c.grade, c.manual,
       c.removed, c.replaced, c.replaces, s.name, b.name
FROM capture AS c JOIN sort_session AS s ON s.id = c.sort_session_id JOIN bench AS b ON b.id = c.bench_id
WHERE c.battery_id = $1 ORDER BY c.captured_ms, c.id
)sql";

constexpr Sql kHistoryCapacity = R"sql(
SELECT r.id, r.import_id, i.imported_ms, i.file_name, r.line, r.capacity_mah, r.energy_wh, r.dc_ir, r.end_v,
       r.tested_ms, r.at_ms, b.name
FROM capacity_result AS r JOIN capacity_import AS i ON i.id = r.import_id JOIN bench AS b ON b.id = r.bench_id
WHERE r.battery_id = $1 ORDER BY r.at_ms, r.id
)sql";

constexpr Sql kHistorySelfDischarge = R"sql(
SELECT d.id, d.measured_ms, d.v, d.r, d.t, d.earlier_capture_id, d.earlier_ms, d.earlier_v, d.drop_mv, d.rest_ms,
       d.mv_per_day, d.limit_mv_per_day, d.verdict, b.name
FROM self_discharge AS d JOIN bench AS b ON b.id = d.bench_id WHERE d.battery_id = $1 ORDER BY d.measured_ms, d.id
)sql";

// The bench named is the one that recorded the move (m.bench_id), which may differ from the one
// that made the pack.
constexpr Sql kHistoryPacks = R"sql(
SELECT m.id, m.pack_id, p.sort_session_id, m.at_ms, m.joined, m.grp, m.position, p.series, p.parallel, s.name, b.name
FROM pack_move AS m JOIN pack AS p ON p.id = m.pack_id JOIN sort_session AS s ON s.id = p.sort_session_id
JOIN bench AS b ON b.id = m.bench_id
WHERE m.battery_id = $1 ORDER BY m.at_ms, m.id
)sql";

constexpr Sql kHistoryChanges = R"sql(
SELECT c.id, c.at_ms, c.field, c.old_value, c.new_value, b.name
FROM battery_change AS c JOIN bench AS b ON b.id = c.bench_id WHERE c.battery_id = $1 ORDER BY c.at_ms, c.id
)sql";

constexpr Sql kModels = "SELECT DISTINCT model FROM battery WHERE model <> '' ORDER BY model";
constexpr Sql kGrades = "SELECT DISTINCT grade FROM battery WHERE grade IS NOT NULL ORDER BY grade";

// Leaves out captures taken back but keeps replaced ones: a retest's earlier voltage is still a
// voltage measured at its time.
constexpr Sql kVoltages = R"sql(
SELECT c.id, c.captured_ms, c.v FROM capture AS c JOIN battery AS b ON b.id = c.battery_id
WHERE b.cell_id = $1 AND NOT c.removed ORDER BY c.captured_ms, c.id
)sql";

// With $1 false, NOT $1 is true and every battery is read; with $1 true, just the stale ones. The
// lock keeps a bench from changing a battery between this read and the new grade's write.
constexpr Sql kGradeInputs = R"sql(
SELECT id, grading_session_id, r, v, capacity_mah, nominal_mah, self_discharge, dc_ir, grade, grade_stale
FROM battery WHERE (NOT $1::boolean OR grade_stale) ORDER BY id FOR UPDATE
)sql";

// What settle works a battery's fields out from: the latest change of each field by time, the
// values each bench's record was made with, the latest pack move.
constexpr Sql kLatestChanges = R"sql(
SELECT DISTINCT ON (field) field, new_value, at_ms FROM battery_change WHERE battery_id = $1
ORDER BY field, at_ms DESC, id DESC
)sql";
// kMapBattery sets none of the created columns, so a mapping it made is passed over here. Oldest
// first, with bench_id for equal times, so that settle comes to the same result on each run.
constexpr Sql kMadeWith = R"sql(
SELECT created_ms, created_state, created_model, created_location FROM bench_battery
WHERE battery_id = $1 AND created_ms IS NOT NULL ORDER BY created_ms, bench_id
)sql";
constexpr Sql kLatestMove = R"sql(
SELECT pack_id, joined, grp, position FROM pack_move WHERE battery_id = $1 ORDER BY at_ms DESC, id DESC LIMIT 1
)sql";

// Touches the grade and its flag alone, so recomputing does not write back the other summary
// fields.
constexpr Sql kSetGrade = "UPDATE battery SET grade = $2, grade_stale = false WHERE id = $1";

constexpr const char* kOpBatteries = "read battery records";
constexpr const char* kOpImport = "import capacity results";
constexpr const char* kOpSelfDischarge = "record self-discharge";
constexpr const char* kOpEdit = "edit battery records";
constexpr const char* kOpRecompute = "recompute grades";
// Names the step in errors from work done inside another write's transaction, where the calling
// operation differs from case to case.
constexpr const char* kOpBatteryStep = "update battery records";

// --- helpers ---

Params filterParams(const BatteryFilter& f) {
  // The order must be that of $1..$10 in the filter. A condition not asked for still adds a NULL:
  // leaving it out would shift every later parameter by one.
  Params p;
  if (f.idText.empty()) p.null(); else p.text(likePattern(f.idText));
  if (f.model.empty()) p.null(); else p.text(likePattern(f.model));
  // An empty string in the list picks batteries with no grade, as the SQL compares coalesce(grade,
  // '').
  if (f.grades.empty()) p.null(); else p.text(jsonArray(f.grades));
  if (f.states.empty()) {
    p.null();
  } else {
    // One bit for each state asked for: states 1 and 3 give 2 + 8 = 10. A row in state 3 matches
    // as (10 >> 3) & 1 is 1; in state 2 it gives 0.
    std::int64_t mask = 0;
    for (const BatteryState state : f.states) mask |= std::int64_t{1} << static_cast<int>(state);
    p.integer(mask);
  }
  // From is inclusive and to exclusive, so adjoining ranges share no battery. With either set, a
  // battery that was not measured drops out, since a comparison with NULL is not true. The same
  // holds for the R and capacity limits below.
  p.integer(f.measuredFromMs).integer(f.measuredToMs);
  p.real(f.minResistanceMilliohm).real(f.maxResistanceMilliohm);
  p.real(f.minCapacityMilliampHour).real(f.maxCapacityMilliampHour);
  return p;
}

BatteryState stateFrom(std::int64_t value) {
  // A number that is no known state reads as tested, so the enum does not carry a value the code
  // has no name for.
  return isBatteryState(static_cast<int>(value)) ? static_cast<BatteryState>(value) : BatteryState::kTested;
}

// The numbers are positions in VNK_BATTERY_COLUMNS. A column added in the middle of that list
// shifts all later ones here, so the two must be changed together.
BatterySummary summaryAt(const Result& s, int i) {
  BatterySummary b;
  b.id = s.int64(i, 0);
  b.cellId = s.text(i, 1);
  b.model = s.text(i, 2);
  b.nominalCapacityMilliampHour = s.optionalReal(i, 3);
  b.state = stateFrom(s.int64(i, 4));
  b.location = s.text(i, 5);
  b.notes = s.text(i, 6);
  b.createdMs = s.int64(i, 7);
  b.lastCaptureId = s.optionalInt64(i, 8);
  b.capturedMs = s.optionalInt64(i, 9);
  b.resistanceMilliohm = s.optionalReal(i, 10);
  b.voltageVolt = s.optionalReal(i, 11);
  b.temperatureCelsius = s.optionalReal(i, 12);
  b.gradingSession = s.optionalInt64(i, 13);
  b.capacityMilliampHour = s.optionalReal(i, 14);
  b.energyWattHour = s.optionalReal(i, 15);
  b.dcResistanceMilliohm = s.optionalReal(i, 16);
  b.capacityMs = s.optionalInt64(i, 17);
  b.selfDischargeMillivoltPerDay = s.optionalReal(i, 18);
  b.selfDischargeMs = s.optionalInt64(i, 19);
  // NULL stays "no grade" rather than becoming an empty name; recomputeGrades compares the two as
  // different values.
  if (!s.isNull(i, 20)) b.grade = s.text(i, 20);
  b.gradeStale = boolAt(s, i, 21);
  b.packId = s.optionalInt64(i, 22);
  b.packGroup = intAt(s, i, 23);
  b.packPosition = intAt(s, i, 24);
  b.lastMeasuredMs = s.optionalInt64(i, 25);
  // From the subquery on the last capture: the bench that took it. It is empty without a capture
  // and is not among the fields write() stores.
  b.bench = s.text(i, 26);
  return b;
}

// Finding nobody is not an error: the result is ok with no value inside. Callers have to test
// both, first ok() and then the value.
LogResult<std::optional<BatterySummary>> firstSummary(LogResult<Result> result) {
  if (!result.ok()) return {std::nullopt, result.error};
  if (result.value.rows() == 0) return {};
  return {summaryAt(result.value, 0), std::nullopt};
}

// Reads with a point as the decimal mark whatever the locale, so a number stored by one bench
// reads the same on another. Empty text gives nothing, which is how a cleared nominal capacity
// comes back.
std::optional<double> numberFrom(const std::string& text) {
  if (text.empty()) return std::nullopt;
  double value = 0;
  const auto done = std::from_chars(text.data(), text.data() + text.size(), value);
  if (done.ec != std::errc()) return std::nullopt;
  return value;
}

}  // namespace

// --- reading ---

LogResult<std::int64_t> PgBatteries::batteryCount(const BatteryFilter& filter) {
  return guarded(kOpBatteries, [&]() -> LogResult<std::int64_t> {
    const auto ready = connection_.ready(kOpBatteries);
    if (!ready.ok()) return failed<std::int64_t>(ready.error);
    auto result = db().run(kCount, filterParams(filter), kOpBatteries);
    if (!result.ok()) return failed<std::int64_t>(result.error);
    // count(*) returns one row even over no batteries, so row 0 can be read without a check.
    return {result.value.int64(0, 0), std::nullopt};
  });
}

LogResult<std::vector<BatterySummary>> PgBatteries::batteryPage(const BatteryFilter& filter, const BatterySort& sort,
                                                                std::int64_t offset, int limit) {
  return guarded(kOpBatteries, [&]() -> LogResult<std::vector<BatterySummary>> {
    // Nothing was asked for, so the server is not contacted; a negative LIMIT would be an error
    // there.
    if (limit <= 0) return {};
    const auto ready = connection_.ready(kOpBatteries);
    if (!ready.ok()) return failed<std::vector<BatterySummary>>(ready.error);
    // Keeps the index inside kPages for any value cast to the enum: one too large sorts by the
    // last column.
    const int column = std::clamp(static_cast<int>(sort.column), 0, kBatteryColumnCount - 1);
    const Sql sql = kPages[static_cast<std::size_t>(column)][sort.descending ? 1 : 0];
    Params params = filterParams(filter);
    // These become $11 and $12, so they have to follow the filter's ten. A negative offset is
    // raised to 0, as PostgreSQL refuses one.
    params.integer(limit).integer(std::max<std::int64_t>(offset, 0));
    return collect<BatterySummary>(db().run(sql, params, kOpBatteries), summaryAt);
  });
}

// Locks the row as well as reading it, so it belongs inside a transaction. What a step computes
// from the summary then stays true until the commit.
LogResult<std::optional<BatterySummary>> PgBatteries::loadById(RowId id) {
  return firstSummary(db().run(kByIdForUpdate, Params().integer(id), kOpBatteryStep));
}

// Takes the same lock as loadById. A cell ID with no record locks nothing, so another bench may
// still create it; create() copes with that.
LogResult<std::optional<BatterySummary>> PgBatteries::loadByCellId(const std::string& cellId) {
  return firstSummary(db().run(kByCellIdForUpdate, Params().text(cellId), kOpBatteryStep));
}

LogResult<std::optional<BatterySummary>> PgBatteries::battery(const std::string& cellId) {
  return guarded(kOpBatteries, [&]() -> LogResult<std::optional<BatterySummary>> {
    const auto ready = connection_.ready(kOpBatteries);
    if (!ready.ok()) return {std::nullopt, ready.error};
    return firstSummary(db().run(kByCellId, Params().text(cellId), kOpBatteries));
  });
}

// Finds the battery, reads its five kinds of event inside one snapshot, and merges them by time. A
// cell ID without a record gives an empty history and no error.
LogResult<std::vector<BatteryEvent>> PgBatteries::batteryHistory(const std::string& cellId) {
  return guarded(kOpBatteries, [&]() -> LogResult<std::vector<BatteryEvent>> {
    using Events = LogResult<std::vector<BatteryEvent>>;
    const auto ready = connection_.ready(kOpBatteries);
    if (!ready.ok()) return Events{{}, ready.error};
    // One snapshot for all five reads, while other benches write.
    Transaction snapshot(db(), kOpBatteries);
    if (auto begun = snapshot.begin(); !begun.ok()) return Events{{}, begun.error};
    // Has to come before the first query of the transaction, as PostgreSQL refuses a change of
    // isolation level after it. At the default level each SELECT would see its own moment, and the
    // lists could disagree.
    if (auto level = db().exec("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ READ ONLY", kOpBatteries);
        !level.ok())
      return Events{{}, level.error};
    const auto found = firstSummary(db().run(kByCellId, Params().text(cellId), kOpBatteries));
    if (!found.ok()) return Events{{}, found.error};
    if (!found.value) return {};
    const Params battery = Params().integer(found.value->id);
    Events out;
    // Appends the rows of one query to out, each turned into an event by make. On an error nothing
    // is added and the status carries it to the check below.
    const auto read = [&](Sql sql, auto make) -> LogStatus {
      auto result = db().run(sql, battery, kOpBatteries);
      if (!result.ok()) return LogStatus{result.error};
      for (int i = 0; i < result.value.rows(); ++i) out.value.push_back(make(result.value, i));
      return {};
    };
    // The entries of a braced list are evaluated in order, so the reads run one after another on
    // the one connection. Each of them runs even if an earlier one failed; the loop afterwards
    // returns the first error.
    const LogStatus steps[] = {
        read(kHistoryCaptures,
             [](const Result& s, int i) {
               BatteryEvent e;
               e.kind = BatteryEventKind::kCapture;
               e.capture = captureRowAt(s, i);
               e.id = e.capture.id;
               e.atMs = e.capture.capture.capturedMs;
               e.sessionName = s.text(i, 13);
               e.bench = s.text(i, 14);
               return e;
             }),
        read(kHistoryCapacity,
             [](const Result& s, int i) {
               BatteryEvent e;
               e.kind = BatteryEventKind::kCapacity;
               CapacityResultRow& r = e.capacity;
               r.id = e.id = s.int64(i, 0);
               r.importId = s.int64(i, 1);
               r.importedMs = s.int64(i, 2);
               r.fileName = s.text(i, 3);
               r.result.line = intAt(s, i, 4);
               r.result.capacityMilliampHour = s.optionalReal(i, 5);
               r.result.energyWattHour = s.optionalReal(i, 6);
               r.result.dcResistanceMilliohm = s.optionalReal(i, 7);
               r.result.endVoltageVolt = s.optionalReal(i, 8);
               r.result.testedMs = s.optionalInt64(i, 9);
               // The stored event time and not testedMs, which may be empty: a result without a
               // test time stands in the history at its import time.
               e.atMs = s.int64(i, 10);
               e.bench = s.text(i, 11);
               return e;
             }),
        read(kHistorySelfDischarge,
             [](const Result& s, int i) {
               BatteryEvent e;
               e.kind = BatteryEventKind::kSelfDischarge;
               SelfDischargeRecord& r = e.selfDischarge.record;
               e.selfDischarge.id = e.id = s.int64(i, 0);
               r.measuredMs = e.atMs = s.int64(i, 1);
               r.voltageVolt = s.real(i, 2);
               r.resistanceMilliohm = s.optionalReal(i, 3);
               r.temperatureCelsius = s.optionalReal(i, 4);
               // NULL comes back as 0, the value recordSelfDischarge turns into NULL when it
               // stores a record without an earlier capture.
               r.earlierCaptureId = s.optionalInt64(i, 5).value_or(0);
               r.earlierMs = s.int64(i, 6);
               r.earlierVoltageVolt = s.real(i, 7);
               r.dropMillivolt = s.real(i, 8);
               r.restMs = s.int64(i, 9);
               r.millivoltPerDay = s.real(i, 10);
               r.limitMillivoltPerDay = s.optionalReal(i, 11);
               const int verdict = intAt(s, i, 12);
               // A code outside 0..2 is shown as not judged, so an unknown number is not taken for
               // a pass or a fail.
               r.verdict = verdict >= 0 && verdict <= 2 ? static_cast<SelfDischargeVerdictCode>(verdict)
                                                        : SelfDischargeVerdictCode::kNotJudged;
               e.bench = s.text(i, 13);
               return e;
             }),
        read(kHistoryPacks,
             [](const Result& s, int i) {
               BatteryEvent e;
               e.kind = BatteryEventKind::kPack;
               e.id = s.int64(i, 0);
               e.pack.packId = s.int64(i, 1);
               e.pack.sortSession = s.int64(i, 2);
               e.atMs = s.int64(i, 3);
               e.pack.joined = boolAt(s, i, 4);
               e.pack.group = intAt(s, i, 5);
               e.pack.position = intAt(s, i, 6);
               e.pack.series = intAt(s, i, 7);
               e.pack.parallel = intAt(s, i, 8);
               e.sessionName = s.text(i, 9);
               e.bench = s.text(i, 10);
               return e;
             }),
        read(kHistoryChanges,
             [](const Result& s, int i) {
               BatteryEvent e;
               e.kind = BatteryEventKind::kChange;
               e.id = s.int64(i, 0);
               e.atMs = s.int64(i, 1);
               const int field = intAt(s, i, 2);
               // The range is checked before the cast; a code outside 1..5 is listed under notes
               // with its texts unchanged.
               e.change.field = field >= 1 && field <= 5 ? static_cast<BatteryField>(field) : BatteryField::kNotes;
               e.change.oldValue = s.text(i, 3);
               e.change.newValue = s.text(i, 4);
               e.bench = s.text(i, 5);
               return e;
             }),
    };
    for (const LogStatus& step : steps)
      if (!step.ok()) return Events{{}, step.error};
    // Each list arrives in time order but they follow one another, so the whole is sorted. Kind is
    // compared before id at equal times because ids of different tables say nothing about order
    // between kinds.
    std::stable_sort(out.value.begin(), out.value.end(), [](const BatteryEvent& a, const BatteryEvent& b) {
      if (a.atMs != b.atMs) return a.atMs < b.atMs;
      if (a.kind != b.kind) return static_cast<int>(a.kind) < static_cast<int>(b.kind);
      return a.id < b.id;
    });
    // The query does not return the cell ID, as it is the same for all the rows; it is filled in
    // here from the argument.
    for (BatteryEvent& e : out.value)
      if (e.kind == BatteryEventKind::kSelfDischarge) e.selfDischarge.record.cellId = cellId;
    if (auto done = snapshot.commit(); !done.ok()) return Events{{}, done.error};
    return out;
  });
}

// Counts how many of the IDs have a battery and lists those that do not. Repeats count once: "A",
// "A", "B" with just A on the server gives known 1 and unknown "B".
LogResult<KnownIds> PgBatteries::knownIds(const std::vector<std::string>& cellIds) {
  return guarded(kOpBatteries, [&]() -> LogResult<KnownIds> {
    const auto ready = connection_.ready(kOpBatteries);
    if (!ready.ok()) return {{}, ready.error};
    LogResult<KnownIds> out;
    std::vector<std::string> unique;
    // Holds views into cellIds, which outlives the set; copies go into unique in the order of
    // first appearance.
    std::unordered_set<std::string_view> seen;
    for (const std::string& id : cellIds)
      if (seen.insert(id).second) unique.push_back(id);
    std::vector<Params> rows;
    rows.reserve(unique.size());
    for (const std::string& id : unique) rows.push_back(Params().text(id));
    // One round trip for each batch of IDs instead of one an ID.
    auto found = db().runBatch("SELECT 1 FROM battery WHERE cell_id = $1", rows, kOpBatteries);
    if (!found.ok()) return {{}, found.error};
    // found.value[i] is the outcome of the i-th statement, so rows and unique must keep the same
    // order and length.
    for (std::size_t i = 0; i < unique.size(); ++i) {
      if (found.value[i] > 0) {
        ++out.value.known;
      } else {
        out.value.unknown.push_back(unique[i]);
      }
    }
    return out;
  });
}

LogResult<std::vector<std::string>> PgBatteries::batteryModels() {
  return guarded(kOpBatteries, [&]() -> LogResult<std::vector<std::string>> {
    const auto ready = connection_.ready(kOpBatteries);
    if (!ready.ok()) return failed<std::vector<std::string>>(ready.error);
    return collect<std::string>(db().run(kModels, kOpBatteries), [](const Result& s, int i) { return s.text(i, 0); });
  });
}

LogResult<std::vector<std::string>> PgBatteries::batteryGrades() {
  return guarded(kOpBatteries, [&]() -> LogResult<std::vector<std::string>> {
    const auto ready = connection_.ready(kOpBatteries);
    if (!ready.ok()) return failed<std::vector<std::string>>(ready.error);
    return collect<std::string>(db().run(kGrades, kOpBatteries), [](const Result& s, int i) { return s.text(i, 0); });
  });
}

// The battery's voltages over time, oldest first, as a comparison with an earlier voltage needs
// them. An unknown cell ID gives an empty list.
LogResult<std::vector<VoltageCapture>> PgBatteries::voltageCaptures(const std::string& cellId) {
  return guarded(kOpBatteries, [&]() -> LogResult<std::vector<VoltageCapture>> {
    const auto ready = connection_.ready(kOpBatteries);
    if (!ready.ok()) return failed<std::vector<VoltageCapture>>(ready.error);
    return collect<VoltageCapture>(db().run(kVoltages, Params().text(cellId), kOpBatteries), [](const Result& s, int i) {
      return VoltageCapture{s.int64(i, 0), s.int64(i, 1), s.real(i, 2)};
    });
  });
}

// Tells a caller ahead of time that a file's content is stored already. importCapacities looks
// again inside its own transaction, since another bench may import it in the meantime.
LogResult<std::optional<CapacityImportRow>> PgBatteries::capacityImportByHash(const std::string& fileHash) {
  return guarded(kOpBatteries, [&]() -> LogResult<std::optional<CapacityImportRow>> {
    const auto ready = connection_.ready(kOpBatteries);
    if (!ready.ok()) return {std::nullopt, ready.error};
    auto result = db().run(kImportByHash, Params().text(fileHash), kOpBatteries);
    if (!result.ok()) return {std::nullopt, result.error};
    if (result.value.rows() == 0) return {};
    const Result& s = result.value;
    return {CapacityImportRow{s.int64(0, 0), s.int64(0, 1), s.text(0, 2), s.text(0, 3), s.int64(0, 4), s.text(0, 5),
                              s.int64(0, 6), s.int64(0, 7), s.int64(0, 8)},
            std::nullopt};
  });
}

// --- the summary ---

LogResult<std::optional<std::string>> PgBatteries::profileOf(RowId sortSession) {
  // A session's profile is read once per write, however many batteries it grades. A session that
  // has none is remembered too, as an empty value. Failed reads are not kept, so the next call
  // asks again.
  if (const auto known = profiles_.find(sortSession); known != profiles_.end()) return {known->second, std::nullopt};
  auto result = db().run(kProfile, Params().integer(sortSession), kOpBatteryStep);
  if (!result.ok()) return {std::nullopt, result.error};
  std::optional<std::string> json;
  if (result.value.rows() > 0) json = result.value.text(0, 0);
  profiles_.emplace(sortSession, json);
  return {json, std::nullopt};
}

// Works the grade out from the values now in b and changes b alone; the caller writes it. The old
// grade is dropped first, so each early return leaves the battery without one.
void PgBatteries::grade(BatterySummary& b) {
  b.grade.reset();
  b.gradeStale = false;
  // The grading session is that of the latest capture. A battery with capacity results alone has
  // no profile to be graded by: no grade, and nothing stale about it.
  if (!b.gradingSession) return;
  if (!grader_) {
    // Without the rules the grade cannot be known here. The flag marks the battery for a later
    // recomputeGrades(true) by a program that has them.
    b.gradeStale = true;
    return;
  }
  const auto profile = profileOf(*b.gradingSession);
  if (!profile.ok() || !profile.value) return;
  // Filled by position: R, V, capacity, nominal capacity, self-discharge, DC resistance.
  // recomputeGrades fills the same struct in the same order.
  const BatteryValues values{b.resistanceMilliohm,          b.voltageVolt,   b.capacityMilliampHour,
                             b.nominalCapacityMilliampHour, b.selfDischargeMillivoltPerDay, b.dcResistanceMilliohm};
  b.grade = grader_->grade(*profile.value, values);
}

// Reads the parts asked for again from their event rows, leaves the others as loaded, then grades
// and writes the whole summary. Because the whole row is written, b must have been loaded with its
// lock in this transaction; otherwise another bench's change could be overwritten.
LogStatus PgBatteries::refresh(BatterySummary& b, Parts parts) {
  const Params battery = Params().integer(b.id);
  if (parts.capture) {
    auto r = db().run(kLatestCapture, battery, kOpBatteryStep);
    if (!r.ok()) return LogStatus{r.error};
    const bool found = r.value.rows() > 0;
    const Result& s = r.value;
    // Without a capture left all six fields are cleared, the grading session included, so the
    // grade goes with the last capture taken back.
    b.lastCaptureId = found ? std::optional<RowId>(s.int64(0, 0)) : std::nullopt;
    b.capturedMs = found ? std::optional<TimeMs>(s.int64(0, 1)) : std::nullopt;
    b.resistanceMilliohm = found ? s.optionalReal(0, 2) : std::nullopt;
    b.voltageVolt = found ? s.optionalReal(0, 3) : std::nullopt;
    b.temperatureCelsius = found ? s.optionalReal(0, 4) : std::nullopt;
    // Grading follows the capture: once the newest one is taken back, the battery is graded by the
    // profile of the session its previous capture came from.
    b.gradingSession = found ? std::optional<RowId>(s.int64(0, 5)) : std::nullopt;
  }
  if (parts.capacity) {
    auto r = db().run(kLatestCapacity, battery, kOpBatteryStep);
    if (!r.ok()) return LogStatus{r.error};
    // Row 0 is there even for a battery without results, so no row count is tested; its NULLs
    // clear the fields.
    b.capacityMilliampHour = r.value.optionalReal(0, 0);
    b.energyWattHour = r.value.optionalReal(0, 1);
    b.dcResistanceMilliohm = r.value.optionalReal(0, 2);
    b.capacityMs = r.value.optionalInt64(0, 3);
  }
  if (parts.selfDischarge) {
    auto r = db().run(kLatestSelfDischarge, battery, kOpBatteryStep);
    if (!r.ok()) return LogStatus{r.error};
    const bool found = r.value.rows() > 0;
    b.selfDischargeMillivoltPerDay = found ? r.value.optionalReal(0, 0) : std::nullopt;
    b.selfDischargeMs = found ? r.value.optionalInt64(0, 1) : std::nullopt;
  }
  // Worked out from all three times even if one part was read, since taking a capture back can
  // move the newest time backwards.
  b.lastMeasuredMs = newest({b.capturedMs, b.capacityMs, b.selfDischargeMs});
  // Grading comes after all parts are read, as the profile may weigh any of them, and before the
  // write that stores it.
  grade(b);
  return write(b);
}

// Binds $1..$24 of kWriteSummary in its order. Optional fields without a value are stored as NULL,
// replacing what the row held before.
LogStatus PgBatteries::write(const BatterySummary& b) {
  Params p;
  p.integer(b.id).text(b.model).real(b.nominalCapacityMilliampHour).integer(static_cast<int>(b.state));
  p.text(b.location).text(b.notes).integer(b.lastCaptureId).integer(b.capturedMs);
  p.real(b.resistanceMilliohm).real(b.voltageVolt).real(b.temperatureCelsius).integer(b.gradingSession);
  p.real(b.capacityMilliampHour).real(b.energyWattHour).real(b.dcResistanceMilliohm).integer(b.capacityMs);
  p.real(b.selfDischargeMillivoltPerDay).integer(b.selfDischargeMs);
  // No grade is stored as NULL, which sorts last and is left out of the list of grades; empty text
  // would be neither.
  if (b.grade) p.text(*b.grade); else p.null();
  p.integer(b.gradeStale ? 1 : 0).integer(b.packId).integer(b.packGroup).integer(b.packPosition);
  p.integer(b.lastMeasuredMs);
  return LogStatus{db().run(kWriteSummary, p, kOpBatteryStep).error};
}

// Makes the record or finds the one that is there, and returns its id in both cases. State and
// time apply to a new row alone: an existing battery keeps its own. The returned row is not
// loaded; callers do that through loadById.
LogResult<RowId> PgBatteries::create(const std::string& cellId, BatteryState state, TimeMs createdMs) {
  auto id = returnedId(
      db().run(kInsertBattery, Params().text(cellId).integer(static_cast<int>(state)).integer(createdMs), kOpBatteryStep));
  if (!id.ok()) return id;
  // No row back means the cell ID exists. If another bench was just inserting it, the INSERT
  // waited for that commit, so the lookup that follows can find the row.
  if (id.value == 0) {
    id = returnedId(db().run(kBatteryId, Params().text(cellId), kOpBatteryStep));
    if (!id.ok()) return id;
  }
  // Done in both cases: a battery first made by another bench needs its mapping for this one as
  // well.
  if (auto mapped = db().run(kMapBattery, Params().text(bench_).integer(id.value), kOpBatteryStep); !mapped.ok())
    return failed<RowId>(mapped.error);
  return id;
}

// Adds the change to the history, then sets b's field from the latest change by time, which may be
// another one. If a change at 200 is stored and this one is from 100, it enters the history but b
// takes the value of 200. The row itself is not updated here; the caller must call write().
LogStatus PgBatteries::change(BatterySummary& b, TimeMs atMs, BatteryField field, const std::string& oldValue,
                              const std::string& newValue) {
  const int code = static_cast<int>(field);
  Params p;
  p.text(bench_).integer(b.id).integer(atMs).integer(code).text(oldValue).text(newValue);
  if (auto done = db().run(kInsertChange, p, kOpBatteryStep); !done.ok()) return LogStatus{done.error};
  auto latest = db().run(kLatestChange, Params().integer(b.id).integer(code), kOpBatteryStep);
  if (!latest.ok()) return LogStatus{latest.error};
  const std::string value = latest.value.rows() > 0 ? latest.value.text(0, 0) : newValue;
  switch (field) {
    case BatteryField::kModel: b.model = value; break;
    // Empty text is a cleared capacity and becomes no value.
    case BatteryField::kNominalCapacity: b.nominalCapacityMilliampHour = numberFrom(value); break;
    case BatteryField::kState:
      // States are stored as their number in text. If the text does not parse, b keeps the state
      // it has.
      if (const auto n = numberFrom(value)) b.state = stateFrom(static_cast<std::int64_t>(*n));
      break;
    case BatteryField::kLocation: b.location = value; break;
    case BatteryField::kNotes: b.notes = value; break;
  }
  return {};
}

LogStatus PgBatteries::setState(BatterySummary& b, BatteryState state, TimeMs atMs) {
  // Asking for the state it already has adds no row, so the history shows real changes alone.
  if (b.state == state) return {};
  return change(b, atMs, BatteryField::kState, std::to_string(static_cast<int>(b.state)),
                std::to_string(static_cast<int>(state)));
}

LogResult<std::optional<RowId>> PgBatteries::batteryOfCapture(RowId captureId) {
  auto r = db().run(kBatteryOfCapture, Params().integer(captureId), kOpBatteryStep);
  if (!r.ok()) return {std::nullopt, r.error};
  // No such capture, and a capture linked to no battery, come back the same way: ok with no value.
  // Callers then have nothing to update.
  if (r.value.rows() == 0) return {};
  return {r.value.optionalInt64(0, 0), std::nullopt};
}

// --- steps inside the store's writes ---

LogStatus PgBatteries::captureAdded(RowId captureId, const std::string& cellId, TimeMs capturedMs) {
  // Another bench may have regraded a session since the last write, so profiles remembered from it
  // are dropped before anything is graded.
  profiles_.clear();
  // A cell without an ID cannot be found again, so it gets no battery record and its capture stays
  // unlinked.
  if (cellId.empty()) return {};
  auto found = loadByCellId(cellId);
  if (!found.ok()) return LogStatus{found.error};
  if (!found.value) {
    const auto made = create(cellId, BatteryState::kTested, capturedMs);
    if (!made.ok()) return LogStatus{made.error};
    // Loaded again by id, which also takes the lock and picks up the row as it really is if
    // another bench had made it first.
    found = loadById(made.value);
    if (!found.ok()) return LogStatus{found.error};
    if (!found.value) return LogStatus{LogError{kOpBatteryStep, "the new battery record is missing"}};
  }
  BatterySummary& b = *found.value;
  // Has to precede refresh(): kLatestCapture finds captures by battery_id, so without the link the
  // new capture would not be seen.
  if (auto done = db().run(kSetCaptureBattery, Params().integer(captureId).integer(b.id), kOpBatteryStep); !done.ok())
    return LogStatus{done.error};
  // A first measurement moves an incoming battery on to tested. Batteries in any other state keep
  // it when they are measured again.
  if (b.state == BatteryState::kIncoming) {
    if (auto done = setState(b, BatteryState::kTested, capturedMs); !done.ok()) return done;
  }
  // The flags stand for capture, capacity and self-discharge. A capture leaves the event rows of
  // the other two as they were, so their fields stay as loaded.
  return refresh(b, {true, false, false});
}

// Follows a capture that changed after it was stored, such as one taken back: the battery's
// summary is read again from the captures that count now.
LogStatus PgBatteries::captureChanged(RowId captureId) {
  profiles_.clear();
  const auto battery = batteryOfCapture(captureId);
  if (!battery.ok()) return LogStatus{battery.error};
  if (!battery.value) return {};
  auto found = loadById(*battery.value);
  if (!found.ok()) return LogStatus{found.error};
  if (!found.value) return {};
  return refresh(*found.value, {true, false, false});
}

// Moves the pack's batteries into it and then the left-out ones out of the session's previous
// pack. Say pack 5 held A, B and C and pack 6 is saved with A, B and D: A and B leave 5 and join
// 6, D joins 6, and C leaves 5 and is tested again. The pack row must exist already, as the
// previous pack is found by comparing with it.
LogStatus PgBatteries::packSaved(RowId sortSession, RowId packId, const PackRecord& pack) {
  profiles_.clear();
  // Writes the history row alone. The battery's own pack fields and state are changed next to each
  // call.
  const auto move = [&](RowId battery, RowId pack, TimeMs atMs, bool joined, int group, int position) {
    Params p;
    p.text(bench_).integer(battery).integer(pack).integer(atMs).integer(joined ? 1 : 0).integer(group).integer(position);
    return LogStatus{db().run(kInsertPackMove, p, kOpBatteryStep).error};
  };
  // Batteries placed in this pack. It drops a battery named twice, and later tells who of the
  // previous pack has stayed.
  std::set<RowId> members;
  for (const PackCellEntry& cell : pack.cells) {
    std::optional<RowId> battery;
    // The capture is the surer link, as it names one battery row; the cell ID serves entries
    // without a capture.
    if (cell.captureId != 0) {
      const auto of = batteryOfCapture(cell.captureId);
      if (!of.ok()) return LogStatus{of.error};
      battery = of.value;
    } else if (!cell.cellId.empty()) {
      const auto found = loadByCellId(cell.cellId);
      if (!found.ok()) return LogStatus{found.error};
      if (found.value) battery = found.value->id;
    }
    // A cell without a battery record stays in the pack but has no history to write. If two
    // entries lead to one battery, the first entry's place counts.
    if (!battery || !members.insert(*battery).second) continue;
    auto found = loadById(*battery);
    if (!found.ok()) return LogStatus{found.error};
    if (!found.value) continue;
    BatterySummary& b = *found.value;
    // A battery in another pack leaves that one first, so both packs' histories hold the move.
    if (b.packId && *b.packId != packId) {
      // The leave carries the old pack's group and position, so it must be written before those
      // fields are overwritten below. It has the time of the new pack.
      if (auto done = move(*battery, *b.packId, pack.madeMs, false, b.packGroup, b.packPosition); !done.ok())
        return done;
    }
    if (auto done = move(*battery, packId, pack.madeMs, true, cell.group, cell.position); !done.ok()) return done;
    b.packId = packId;
    b.packGroup = cell.group;
    b.packPosition = cell.position;
    // Compares by the enum's order: states before kInPack move up to it, and states after it stay
    // as they are.
    if (b.state < BatteryState::kInPack) {
      if (auto done = setState(b, BatteryState::kInPack, pack.madeMs); !done.ok()) return done;
    }
    // Written directly and not through refresh(): joining a pack changes no measurement, so the
    // grade stays as it was.
    if (auto done = write(b); !done.ok()) return done;
  }

  // The session's pack is its newest: the cells of the one before that this one leaves out
  // left it now.
  auto previousRow = db().run(kPreviousPack, Params().integer(sortSession).integer(packId), kOpBatteryStep);
  if (!previousRow.ok()) return LogStatus{previousRow.error};
  if (previousRow.value.rows() == 0) return {};
  const RowId previous = previousRow.value.int64(0, 0);
  struct Member {
    RowId battery;
    int group, position;
  };
  auto before = collect<Member>(db().run(kPackMembers, Params().integer(previous), kOpBatteryStep),
                                [](const Result& s, int i) {
                                  return Member{s.int64(i, 0), intAt(s, i, 1), intAt(s, i, 2)};
                                });
  if (!before.ok()) return LogStatus{before.error};
  for (const Member& m : before.value) {
    // Still in the new pack; the loop above has written its leave and its join.
    if (members.count(m.battery) != 0) continue;
    // One that went elsewhere since has left already.
    auto found = loadById(m.battery);
    if (!found.ok()) return LogStatus{found.error};
    // An empty packId also differs from previous, so a battery in no pack is passed over here just
    // like one in another pack.
    if (!found.value || found.value->packId != previous) continue;
    if (auto done = move(m.battery, previous, pack.madeMs, false, m.group, m.position); !done.ok()) return done;
    BatterySummary& b = *found.value;
    b.packId.reset();
    b.packGroup = b.packPosition = 0;
    // A battery that is merely in a pack goes back to tested. One given another state meanwhile,
    // such as scrapped, keeps it.
    if (b.state == BatteryState::kInPack) {
      if (auto done = setState(b, BatteryState::kTested, pack.madeMs); !done.ok()) return done;
    }
    if (auto done = write(b); !done.ok()) return done;
  }
  return {};
}

// Grades again the batteries whose latest capture belongs to the session. The session's new
// profile must be stored before this is called, since that is what grade() reads.
LogStatus PgBatteries::sessionRegraded(RowId sortSession) {
  profiles_.clear();
  auto graded = collect<RowId>(db().run(kGradedBy, Params().integer(sortSession), kOpBatteryStep),
                               [](const Result& s, int i) { return s.int64(i, 0); });
  if (!graded.ok()) return LogStatus{graded.error};
  for (const RowId id : graded.value) {
    // The list was read without locks, so each battery is loaded again. If its grading session has
    // changed in between, grade() uses the one it has now.
    auto found = loadById(id);
    if (!found.ok()) return LogStatus{found.error};
    if (!found.value) continue;
    grade(*found.value);
    if (auto done = write(*found.value); !done.ok()) return done;
  }
  return {};
}

// Works the whole summary out afresh from the events of all benches, whatever order they arrived
// in: typed fields by latest time, the pack from the latest move, measurements through refresh().
// Running it twice on the same events gives the same row.
LogStatus PgBatteries::settle(RowId batteryId) {
  profiles_.clear();
  auto found = loadById(batteryId);
  if (!found.ok()) return LogStatus{found.error};
  if (!found.value) return {};
  BatterySummary& b = *found.value;
  // Per field, the newest value and its time; a change wins over a record made at the same ms.
  struct Latest {
    // Empty while no bench has said anything about the field.
    std::optional<TimeMs> atMs;
    std::string value;
    bool change = false;
  };
  // Indexed by the field's number, 1 to 5; slot 0 stays unused.
  std::array<Latest, 6> latest;
  const auto offer = [&](int field, TimeMs atMs, const std::string& value, bool change) {
    Latest& l = latest[static_cast<std::size_t>(field)];
    // A newer value is not replaced by an older one. With a record made at 100, a change at 100
    // replaces it and a change at 90 does not; a record made at 150 replaces a change at 100. Of
    // two records made at the same time the one offered last counts.
    if (l.atMs && (*l.atMs > atMs || (*l.atMs == atMs && l.change && !change))) return;
    l = Latest{atMs, value, change};
  };
  auto made = db().run(kMadeWith, Params().integer(batteryId), kOpBatteryStep);
  if (!made.ok()) return LogStatus{made.error};
  for (int i = 0; i < made.value.rows(); ++i) {
    const TimeMs at = made.value.int64(i, 0);
    if (!made.value.isNull(i, 1)) offer(static_cast<int>(BatteryField::kState), at, made.value.text(i, 1), false);
    // An empty model or location says nothing: a bench that made its record without one does not
    // blank the value another bench gave.
    if (!made.value.text(i, 2).empty()) offer(static_cast<int>(BatteryField::kModel), at, made.value.text(i, 2), false);
    if (!made.value.text(i, 3).empty())
      offer(static_cast<int>(BatteryField::kLocation), at, made.value.text(i, 3), false);
  }
  auto changes = db().run(kLatestChanges, Params().integer(batteryId), kOpBatteryStep);
  if (!changes.ok()) return LogStatus{changes.error};
  for (int i = 0; i < changes.value.rows(); ++i) {
    const int field = intAt(changes.value, i, 0);
    // The number is used as an index into latest, so anything outside 1..5 has to be dropped here.
    if (field >= 1 && field <= 5) offer(field, changes.value.int64(i, 2), changes.value.text(i, 1), true);
  }
  for (int field = 1; field <= 5; ++field) {
    const Latest& l = latest[static_cast<std::size_t>(field)];
    // No record and no change tells of this field, so what the row holds is kept.
    if (!l.atMs) continue;
    switch (static_cast<BatteryField>(field)) {
      case BatteryField::kModel: b.model = l.value; break;
      case BatteryField::kNominalCapacity: b.nominalCapacityMilliampHour = numberFrom(l.value); break;
      case BatteryField::kState:
        if (const auto n = numberFrom(l.value)) b.state = stateFrom(static_cast<std::int64_t>(*n));
        break;
      case BatteryField::kLocation: b.location = l.value; break;
      case BatteryField::kNotes: b.notes = l.value; break;
    }
  }
  auto move = db().run(kLatestMove, Params().integer(batteryId), kOpBatteryStep);
  if (!move.ok()) return LogStatus{move.error};
  // Without a move the pack fields stay as loaded. With one, just the latest counts: a join sets
  // pack and place, a leave clears all three.
  if (move.value.rows() > 0) {
    const bool in = boolAt(move.value, 0, 1);
    b.packId = in ? std::optional<RowId>(move.value.int64(0, 0)) : std::nullopt;
    b.packGroup = in ? intAt(move.value, 0, 2) : 0;
    b.packPosition = in ? intAt(move.value, 0, 3) : 0;
  }
  // All three measured parts are read, as events of any kind may have arrived; this also grades
  // and writes the fields set above.
  return refresh(b, {true, true, true});
}

// --- writing ---

LogResult<ImportOutcome> PgBatteries::importCapacities(const CapacityImport& file) {
  // Stores a file's results in one transaction: the import row, batteries for unknown IDs if
  // asked, the result rows, then the summaries. For rows A, A and X, with X unknown and not to be
  // created, it reports added 2, created 0, skipped 1. Any error returns before the commit, so a
  // file is not stored in part.
  return guarded(kOpImport, [&]() -> LogResult<ImportOutcome> {
    using Result = LogResult<ImportOutcome>;
    const auto ready = connection_.ready(kOpImport);
    if (!ready.ok()) return Result{{}, ready.error};
    Transaction tx(db(), kOpImport);
    if (auto begun = tx.begin(); !begun.ok()) return Result{{}, begun.error};
    profiles_.clear();
    Result out;
    // Used both before and after the insert. It fills in the earlier import's id and time if the
    // hash is there; otherwise alreadyImported stays false.
    const auto alreadyThere = [&]() -> Result {
      auto earlier = db().run(kImportByHash, Params().text(file.fileHash), kOpImport);
      if (!earlier.ok()) return Result{{}, earlier.error};
      Result there;
      if (earlier.value.rows() > 0) {
        there.value.alreadyImported = true;
        there.value.earlierImport = earlier.value.int64(0, 0);
        there.value.earlierImportedMs = earlier.value.int64(0, 1);
      }
      return there;
    };
    // Importing the same content again is an ok result that points to the first import; nothing is
    // written.
    if (Result earlier = alreadyThere(); !earlier.ok() || earlier.value.alreadyImported) return earlier;
    Params head;
    head.text(bench_).integer(file.importedMs).text(file.fileName).text(file.fileHash).integer(file.fileBytes);
    head.text(file.mappingName);
    // If another bench is inserting the same hash, this waits until that transaction ends. After
    // its commit no row comes back, which shows as 0.
    const auto made = returnedId(db().run(kInsertImport, head, kOpImport));
    if (!made.ok()) return Result{{}, made.error};
    // Another bench imported the same file between our look and our insert: it is theirs.
    if (made.value == 0) return alreadyThere();
    const RowId importId = made.value;
    // Remembers each cell ID looked up, with an empty value for one that has no battery, so
    // repeated rows in a file cost no further queries.
    std::unordered_map<std::string, std::optional<RowId>> batteries;
    std::vector<RowId> touched;
    std::vector<Params> results;
    for (const CapacityResult& row : file.rows) {
      auto known = batteries.find(row.cellId);
      if (known == batteries.end()) {
        // Also locks the battery until the commit, so its summary can be refreshed at the end
        // without another bench's write in between.
        const auto found = loadByCellId(row.cellId);
        if (!found.ok()) return Result{{}, found.error};
        std::optional<RowId> id;
        if (found.value) {
          id = found.value->id;
        } else if (file.createUnknown && !row.cellId.empty()) {
          // Incoming and not tested: the battery is known from a file and has not been captured
          // yet. captureAdded moves it on at its first capture.
          const auto created = create(row.cellId, BatteryState::kIncoming, file.importedMs);
          if (!created.ok()) return Result{{}, created.error};
          id = created.value;
          ++out.value.created;
        }
        // Reached at the first sight of a cell ID alone, so a battery with many rows is listed
        // once.
        if (id) touched.push_back(*id);
        known = batteries.emplace(row.cellId, id).first;
      }
      if (!known->second) {
        // Counts rows and not batteries: an unknown ID on three lines adds 3.
        ++out.value.skipped;
        continue;
      }
      Params p;
      p.text(bench_).integer(importId).integer(*known->second).integer(row.line);
      // The first value is the event's time, with the import time standing in for a missing test
      // time; the second keeps it missing.
      p.integer(row.testedMs.value_or(file.importedMs)).integer(row.testedMs);
      p.real(row.capacityMilliampHour).real(row.energyWattHour).real(row.dcResistanceMilliohm).real(row.endVoltageVolt);
      results.push_back(std::move(p));
      ++out.value.added;
    }
    // The rows must be stored before the loop below, because refresh() reads the latest results
    // back from the table.
    if (auto stored = db().runBatch(kInsertResult, results, kOpImport); !stored.ok()) return Result{{}, stored.error};
    for (const RowId id : touched) {
      auto found = loadById(id);
      if (!found.ok()) return Result{{}, found.error};
      if (!found.value) continue;
      // Once per battery after all its rows, so one summary write covers the whole file.
      if (auto done = refresh(*found.value, {false, true, false}); !done.ok()) return Result{{}, done.error};
    }
    Params counts;
    counts.integer(importId).integer(out.value.added).integer(out.value.created).integer(out.value.skipped);
    if (auto done = db().run(kFinishImport, counts, kOpImport); !done.ok()) return Result{{}, done.error};
    if (auto committed = tx.commit(); !committed.ok()) return Result{{}, committed.error};
    // Set after the commit, so an import id is handed out for a stored import alone.
    out.value.importId = importId;
    return out;
  });
}

// Stores the record and brings the battery's self-discharge figures and grade up to date with it.
// The summary follows the latest measurement by time, so a record older than one already stored
// changes the history and not the figure.
LogResult<RowId> PgBatteries::recordSelfDischarge(const SelfDischargeRecord& r) {
  return guarded(kOpSelfDischarge, [&]() -> LogResult<RowId> {
    const auto ready = connection_.ready(kOpSelfDischarge);
    if (!ready.ok()) return failed<RowId>(ready.error);
    Transaction tx(db(), kOpSelfDischarge);
    if (auto begun = tx.begin(); !begun.ok()) return failed<RowId>(begun.error);
    profiles_.clear();
    auto found = loadByCellId(r.cellId);
    if (!found.ok()) return failed<RowId>(found.error);
    // No battery is made here, unlike in a capture or an import: the record compares with an
    // earlier voltage, which an unknown ID does not have.
    if (!found.value) return {0, LogError{kOpSelfDischarge, "no battery " + r.cellId}};
    Params p;
    p.text(bench_).integer(found.value->id).integer(r.measuredMs).real(r.voltageVolt).real(r.resistanceMilliohm);
    p.real(r.temperatureCelsius);
    // 0 means no earlier capture and is stored as NULL; batteryHistory turns it back into 0.
    p.integer(r.earlierCaptureId != 0 ? std::optional<std::int64_t>(r.earlierCaptureId) : std::nullopt);
    p.integer(r.earlierMs).real(r.earlierVoltageVolt).real(r.dropMillivolt).integer(r.restMs).real(r.millivoltPerDay);
    p.real(r.limitMillivoltPerDay).integer(static_cast<int>(r.verdict));
    const auto id = returnedId(db().run(kInsertSelfDischarge, p, kOpSelfDischarge));
    if (!id.ok()) return id;
    if (auto done = refresh(*found.value, {false, false, true}); !done.ok()) return failed<RowId>(done.error);
    if (auto committed = tx.commit(); !committed.ok()) return failed<RowId>(committed.error);
    return id;
  });
}

// Loads and locks all the batteries first, and changes them only if each ID was found. Setting a
// location on two batteries and a model on one of them reports 2 batteries and 3 changes.
LogResult<EditOutcome> PgBatteries::editBatteries(const std::vector<std::string>& cellIds, const BatteryEdit& edit,
                                                  TimeMs atMs) {
  return guarded(kOpEdit, [&]() -> LogResult<EditOutcome> {
    using Result = LogResult<EditOutcome>;
    const auto ready = connection_.ready(kOpEdit);
    if (!ready.ok()) return Result{{}, ready.error};
    Transaction tx(db(), kOpEdit);
    if (auto begun = tx.begin(); !begun.ok()) return Result{{}, begun.error};
    profiles_.clear();
    Result out;
    std::vector<BatterySummary> batteries;
    std::unordered_set<std::string_view> seen;
    for (const std::string& id : cellIds) {
      // An ID given twice is edited once; a second copy in the list would be working from a
      // summary loaded before the first edit.
      if (!seen.insert(id).second) continue;
      auto found = loadByCellId(id);
      if (!found.ok()) return Result{{}, found.error};
      if (!found.value) {
        out.value.unknown.push_back(id);
      } else {
        batteries.push_back(std::move(*found.value));
      }
    }
    // Nothing changes while one of them is not known: the rollback ends the scope.
    if (!out.value.unknown.empty()) return out;
    for (BatterySummary& b : batteries) {
      std::int64_t changes = 0;
      bool regrade = false;
      // One text field: no row if it was not asked for or already has that text, otherwise a
      // change row and one more on the count.
      const auto text = [&](BatteryField field, const std::string& current,
                            const std::optional<std::string>& wanted) -> LogStatus {
        if (!wanted || *wanted == current) return {};
        // current refers to b's own field, which change() overwrites; the copy keeps the old text
        // apart from that.
        const std::string was = current;
        if (auto done = change(b, atMs, field, was, *wanted); !done.ok()) return done;
        ++changes;
        return {};
      };
      if (auto done = text(BatteryField::kModel, b.model, edit.model); !done.ok()) return Result{{}, done.error};
      // Two levels of optional: the outer one empty leaves the capacity alone, the inner one empty
      // clears it.
      if (edit.nominalCapacityMilliampHour && *edit.nominalCapacityMilliampHour != b.nominalCapacityMilliampHour) {
        if (auto done = change(b, atMs, BatteryField::kNominalCapacity, optionalText(b.nominalCapacityMilliampHour),
                               optionalText(*edit.nominalCapacityMilliampHour));
            !done.ok())
          return Result{{}, done.error};
        ++changes;
        // Nominal capacity is the one field edited here that goes into the grade; model, state,
        // location and notes do not.
        regrade = true;
      }
      if (edit.state && *edit.state != b.state) {
        if (auto done = setState(b, *edit.state, atMs); !done.ok()) return Result{{}, done.error};
        ++changes;
      }
      if (auto done = text(BatteryField::kLocation, b.location, edit.location); !done.ok()) return Result{{}, done.error};
      if (auto done = text(BatteryField::kNotes, b.notes, edit.notes); !done.ok()) return Result{{}, done.error};
      // All the wanted values were there already: the row is not written and the battery is not
      // counted.
      if (changes == 0) continue;
      // The measured values in b were loaded under the lock and are still right, so grading alone
      // is enough and no event rows are read.
      if (regrade) grade(b);
      if (auto done = write(b); !done.ok()) return Result{{}, done.error};
      ++out.value.batteries;
      out.value.changes += changes;
    }
    if (auto committed = tx.commit(); !committed.ok()) return Result{{}, committed.error};
    return out;
  });
}

// --- packs built from the records ---

namespace {

constexpr const char* kOpSavePack = "save a pack of batteries";
constexpr const char* kOpChangePack = "change a pack's cell";

// The pack's holder: a sorting session of this bench, finished when made.
constexpr Sql kInsertHolder =
    "INSERT INTO sort_session (id, bench_id, local_id, name, profile_json, started_ms, finished_ms)"
    " SELECT n.id, $1::uuid, n.id, $2::text, $3::text, $4::bigint, $4::bigint" VNK_NEW_ROW("sort_session")
    " RETURNING id";

constexpr Sql kInsertBatteryPack =
    "INSERT INTO pack (id, bench_id, local_id, sort_session_id, made_ms, series, parallel, match_voltage,"
    " voltage_limit, spread_mohm, spread_pct)"
    " SELECT n.id, $1::uuid, n.id, $2::bigint, $3::bigint, $4::integer, $5::integer, $6::boolean, $7::float8,"
    " $8::float8, $9::float8" VNK_NEW_ROW("pack") " RETURNING id";

// A pack's place filled from the battery's record as it is now.
constexpr Sql kInsertPackCellOf = R"sql(
INSERT INTO pack_cell (pack_id, grp, position, capture_id, cell_id, r, v, grade)
SELECT $1, $2, $3, last_capture_id, cell_id, r, v, coalesce(grade, '') FROM battery WHERE id = $4
)sql";

// Overwrites the place in one statement with the spare's present values, so group and position
// stay and the pack has no gap in between.
constexpr Sql kRefillPackCell = R"sql(
UPDATE pack_cell SET (capture_id, cell_id, r, v, grade) =
  (SELECT last_capture_id, cell_id, r, v, coalesce(grade, '') FROM battery WHERE id = $4)
WHERE pack_id = $1 AND grp = $2 AND position = $3
)sql";

constexpr Sql kDeletePackCell = "DELETE FROM pack_cell WHERE pack_id = $1 AND grp = $2 AND position = $3";

// Locked: two benches changing the same place take turns.
constexpr Sql kPackCellPlace = "SELECT grp, position FROM pack_cell WHERE pack_id = $1 AND cell_id = $2 FOR UPDATE";

constexpr Sql kPackById = R"sql(
SELECT id, sort_session_id, made_ms, series, parallel, match_voltage, voltage_limit, spread_mohm, spread_pct
FROM pack WHERE id = $1
)sql";

constexpr Sql kCellsOfPack = R"sql(
SELECT grp, position, capture_id, cell_id, r, v, grade FROM pack_cell WHERE pack_id = $1 ORDER BY grp, position
)sql";

// Includes batteries that have left the pack, which pack_cell no longer shows.
constexpr Sql kPackHistory = R"sql(
SELECT m.id, m.at_ms, b.cell_id, m.joined, m.grp, m.position
FROM pack_move AS m JOIN battery AS b ON b.id = m.battery_id WHERE m.pack_id = $1 ORDER BY m.at_ms, m.id
)sql";

}  // namespace

// The reason a battery may not go into a pack, or nothing if it may. The record is tested first
// because the later tests read it. R and V are required as pack_cell takes its copy of them from
// the record. Callers pass a summary loaded with its lock, so the answer holds until they commit.
std::optional<std::string> PgBatteries::cannotJoin(const std::optional<BatterySummary>& b, const std::string& cellId) {
  if (!b) return "battery " + cellId + " has no record";
  if (!b->resistanceMilliohm || !b->voltageVolt) return "battery " + cellId + " has no R and V measured";
  if (b->state == BatteryState::kScrapped) return "battery " + cellId + " is scrapped";
  if (b->packId) return "battery " + cellId + " is in pack " + packIdText(*b->packId) + " already";
  return std::nullopt;
}

// One battery joins or leaves: the move row, the pack fields in b, a state change if the rules ask
// for one, then the summary. The write comes last because it is what stores the fields and state
// set in b before it.
LogStatus PgBatteries::movePackCell(BatterySummary& b, RowId packId, bool joined, int group, int position,
                                    TimeMs atMs) {
  Params p;
  p.text(bench_).integer(b.id).integer(packId).integer(atMs).integer(joined ? 1 : 0).integer(group).integer(position);
  if (auto done = db().run(kInsertPackMove, p, kOpBatteryStep); !done.ok()) return LogStatus{done.error};
  if (const auto state = applyPackMove(b, packId, joined, group, position)) {
    if (auto done = setState(b, *state, atMs); !done.ok()) return done;
  }
  return write(b);
}

// Makes a pack straight from battery records, without a sorting session's captures. Because each
// pack needs a session, a holder is inserted first, then the pack, then each cell with its move.
// One battery that cannot join refuses the whole pack.
LogResult<RowId> PgBatteries::saveBatteryPack(const BatteryPackRequest& pack) {
  return guarded(kOpSavePack, [&]() -> LogResult<RowId> {
    const auto refused = [](std::string why) { return LogResult<RowId>{0, LogError{kOpSavePack, std::move(why)}}; };
    // Checked before the server is contacted, as these rules need nothing but the request.
    if (const auto problem = packRequestProblem(pack)) return refused(*problem);
    const auto ready = connection_.ready(kOpSavePack);
    if (!ready.ok()) return failed<RowId>(ready.error);
    Transaction tx(db(), kOpSavePack);
    if (auto begun = tx.begin(); !begun.ok()) return failed<RowId>(begun.error);
    profiles_.clear();
    std::vector<BatterySummary> batteries;
    // All cells are locked and checked before the first insert. batteries[i] belongs to
    // pack.cells[i], which the second loop relies on.
    for (const BatteryPackCell& c : pack.cells) {
      auto found = loadByCellId(c.cellId);
      if (!found.ok()) return failed<RowId>(found.error);
      if (auto why = cannotJoin(found.value, c.cellId)) return refused(*why);
      batteries.push_back(std::move(*found.value));
    }
    // madeMs is both its start and its finish, so the holder does not count as an open sorting
    // session.
    const auto holder = returnedId(db().run(
        kInsertHolder, Params().text(bench_).text(pack.holderName).text(pack.holderProfileJson).integer(pack.madeMs),
        kOpSavePack));
    if (!holder.ok()) return holder;
    Params head;
    head.text(bench_).integer(holder.value).integer(pack.madeMs).integer(pack.series).integer(pack.parallel);
    head.text(pack.matchVoltage ? "true" : "false").real(pack.voltageLimitVolt).real(pack.spreadMilliohm);
    head.real(pack.spreadPercent);
    const auto id = returnedId(db().run(kInsertBatteryPack, head, kOpSavePack));
    if (!id.ok()) return id;
    for (std::size_t i = 0; i < pack.cells.size(); ++i) {
      const BatteryPackCell& c = pack.cells[i];
      Params cell;
      // The fourth value picks the battery row; R, V, grade and last capture are copied from the
      // table and not from the request, so the pack records what the server holds.
      cell.integer(id.value).integer(c.group).integer(c.position).integer(batteries[i].id);
      if (auto done = db().run(kInsertPackCellOf, cell, kOpSavePack); !done.ok()) return failed<RowId>(done.error);
      if (auto moved = movePackCell(batteries[i], id.value, true, c.group, c.position, pack.madeMs); !moved.ok())
        return failed<RowId>(moved.error);
    }
    if (auto committed = tx.commit(); !committed.ok()) return failed<RowId>(committed.error);
    return id;
  });
}

LogResult<std::optional<PackRow>> PgBatteries::packById(RowId packId) {
  return guarded(kOpBatteries, [&]() -> LogResult<std::optional<PackRow>> {
    const auto ready = connection_.ready(kOpBatteries);
    if (!ready.ok()) return {std::nullopt, ready.error};
    // One snapshot for the pack and its cells, while other benches write.
    Transaction snapshot(db(), kOpBatteries);
    if (auto begun = snapshot.begin(); !begun.ok()) return {std::nullopt, begun.error};
    if (auto level = db().exec("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ READ ONLY", kOpBatteries); !level.ok())
      return {std::nullopt, level.error};
    auto head = db().run(kPackById, Params().integer(packId), kOpBatteries);
    if (!head.ok()) return {std::nullopt, head.error};
    // An unknown pack is ok with no value, so a scanned ID that leads nowhere is not reported as a
    // failed read.
    if (head.value.rows() == 0) return {};
    const Result& s = head.value;
    PackRow p;
    p.id = s.int64(0, 0);
    p.sortSession = s.int64(0, 1);
    p.pack.madeMs = s.int64(0, 2);
    p.pack.series = intAt(s, 0, 3);
    p.pack.parallel = intAt(s, 0, 4);
    p.pack.matchVoltage = boolAt(s, 0, 5);
    p.pack.voltageLimitVolt = s.real(0, 6);
    p.pack.spreadMilliohm = s.real(0, 7);
    p.pack.spreadPercent = s.real(0, 8);
    auto cells = collect<PackCellEntry>(db().run(kCellsOfPack, Params().integer(packId), kOpBatteries),
                                        [](const Result& r, int i) {
                                          PackCellEntry c;
                                          c.group = intAt(r, i, 0);
                                          c.position = intAt(r, i, 1);
                                          // A place filled from a record without a capture has
                                          // NULL here and reads as 0, the value packSaved also
                                          // takes for no capture.
                                          c.captureId = r.optionalInt64(i, 2).value_or(0);
                                          c.cellId = r.text(i, 3);
                                          c.resistanceMilliohm = r.real(i, 4);
                                          c.voltageVolt = r.real(i, 5);
                                          c.grade = r.text(i, 6);
                                          return c;
                                        });
    if (!cells.ok()) return {std::nullopt, cells.error};
    p.pack.cells = std::move(cells.value);
    if (auto done = snapshot.commit(); !done.ok()) return {std::nullopt, done.error};
    return {std::move(p), std::nullopt};
  });
}

LogResult<std::vector<PackHistoryRow>> PgBatteries::packHistory(RowId packId) {
  return guarded(kOpBatteries, [&]() -> LogResult<std::vector<PackHistoryRow>> {
    const auto ready = connection_.ready(kOpBatteries);
    if (!ready.ok()) return failed<std::vector<PackHistoryRow>>(ready.error);
    // A single statement sees one moment by itself, so there is no transaction here as there is in
    // packById.
    return collect<PackHistoryRow>(db().run(kPackHistory, Params().integer(packId), kOpBatteries),
                                   [](const Result& s, int i) {
                                     return PackHistoryRow{s.int64(i, 0), s.int64(i, 1), s.text(i, 2), boolAt(s, i, 3),
                                                           intAt(s, i, 4),  intAt(s, i, 5)};
                                   });
  });
}

// Takes a cell out of a pack and, if spareId is not empty, puts that battery in the same place;
// with no spare the place is deleted. The order is check, leave, change the place, join, in one
// transaction, so the pack and both histories agree or nothing changes.
LogStatus PgBatteries::changePackCell(RowId packId, const std::string& cellId, const std::string& spareId,
                                      TimeMs atMs) {
  const auto result = guarded(kOpChangePack, [&]() -> LogResult<RowId> {
    const auto refused = [](std::string why) { return LogResult<RowId>{0, LogError{kOpChangePack, std::move(why)}}; };
    const auto ready = connection_.ready(kOpChangePack);
    if (!ready.ok()) return failed<RowId>(ready.error);
    Transaction tx(db(), kOpChangePack);
    if (auto begun = tx.begin(); !begun.ok()) return failed<RowId>(begun.error);
    profiles_.clear();
    // Looked up first because it locks the place: a second bench changing the same cell waits
    // here, and then finds the cell gone and is refused.
    auto place = db().run(kPackCellPlace, Params().integer(packId).text(cellId), kOpChangePack);
    if (!place.ok()) return failed<RowId>(place.error);
    if (place.value.rows() == 0) return refused("battery " + cellId + " is not in pack " + packIdText(packId));
    const int group = intAt(place.value, 0, 0);
    const int position = intAt(place.value, 0, 1);
    auto leaving = loadByCellId(cellId);
    if (!leaving.ok()) return failed<RowId>(leaving.error);
    std::optional<BatterySummary> joining;
    if (!spareId.empty()) {
      auto found = loadByCellId(spareId);
      if (!found.ok()) return failed<RowId>(found.error);
      // Checked before the leaving cell is moved, while its record still names this pack; giving
      // the leaving cell as its own spare is therefore refused.
      if (auto why = cannotJoin(found.value, spareId)) return refused(*why);
      joining = std::move(found.value);
    }
    // A pack may hold a cell that has no battery record. Its place can still be changed; there is
    // just no history to add to.
    if (leaving.value) {
      if (auto moved = movePackCell(*leaving.value, packId, false, group, position, atMs); !moved.ok())
        return failed<RowId>(moved.error);
    }
    Params at;
    at.integer(packId).integer(group).integer(position);
    // The fourth parameter is for the refill alone; the delete takes three, and PostgreSQL refuses
    // a statement bound with one too many.
    if (joining) at.integer(joining->id);
    if (auto done = db().run(joining ? kRefillPackCell : kDeletePackCell, at, kOpChangePack); !done.ok())
      return failed<RowId>(done.error);
    if (joining) {
      if (auto moved = movePackCell(*joining, packId, true, group, position, atMs); !moved.ok())
        return failed<RowId>(moved.error);
    }
    if (auto committed = tx.commit(); !committed.ok()) return failed<RowId>(committed.error);
    return LogResult<RowId>{packId, std::nullopt};
  });
  // The pack's id serves as the value inside guarded() alone; the caller gets the status.
  return LogStatus{result.error};
}

// Grades all batteries, or just the stale ones, by their sessions' profiles, and returns how many
// grades differ from before. All of them are read and locked in one go, so on a large store
// benches wait with their writes until this commits.
LogResult<std::int64_t> PgBatteries::recomputeGrades(bool staleOnly) {
  return guarded(kOpRecompute, [&]() -> LogResult<std::int64_t> {
    // Refused outright: without rules the result would be no grades at all in place of those
    // stored.
    if (!grader_) return {0, LogError{kOpRecompute, "no grading rules given"}};
    const auto ready = connection_.ready(kOpRecompute);
    if (!ready.ok()) return failed<std::int64_t>(ready.error);
    Transaction tx(db(), kOpRecompute);
    if (auto begun = tx.begin(); !begun.ok()) return failed<std::int64_t>(begun.error);
    profiles_.clear();
    struct Input {
      RowId id;
      std::optional<RowId> session;
      BatteryValues values;
      std::optional<std::string> grade;
      bool stale;
    };
    auto inputs = collect<Input>(db().run(kGradeInputs, Params().integer(staleOnly ? 1 : 0), kOpRecompute),
                                 [](const Result& s, int i) {
                                   Input in;
                                   in.id = s.int64(i, 0);
                                   in.session = s.optionalInt64(i, 1);
                                   // The same order of values as in grade(), matched by the column
                                   // order in kGradeInputs.
                                   in.values = {s.optionalReal(i, 2), s.optionalReal(i, 3), s.optionalReal(i, 4),
                                                s.optionalReal(i, 5), s.optionalReal(i, 6), s.optionalReal(i, 7)};
                                   if (!s.isNull(i, 8)) in.grade = s.text(i, 8);
                                   in.stale = boolAt(s, i, 9);
                                   return in;
                                 });
    if (!inputs.ok()) return failed<std::int64_t>(inputs.error);
    std::int64_t changed = 0;
    std::vector<Params> updates;
    for (const Input& in : inputs.value) {
      std::optional<std::string> grade;
      // Without a grading session, or with a session that has no profile, the new grade is none,
      // and a grade still stored is cleared.
      if (in.session) {
        const auto profile = profileOf(*in.session);
        if (!profile.ok()) return failed<std::int64_t>(profile.error);
        if (profile.value) grade = grader_->grade(*profile.value, in.values);
      }
      // A stale row is written even if its grade comes out the same, as the update is what clears
      // the flag.
      if (grade == in.grade && !in.stale) continue;
      Params p;
      p.integer(in.id);
      if (grade) p.text(*grade); else p.null();
      updates.push_back(std::move(p));
      // Counts changed grades and not rows written: a stale "A" that is "A" again is updated but
      // adds nothing here, while "A" to "B" adds 1.
      if (grade != in.grade) ++changed;
    }
    if (auto done = db().runBatch(kSetGrade, updates, kOpRecompute); !done.ok()) return failed<std::int64_t>(done.error);
    if (auto committed = tx.commit(); !committed.ok()) return failed<std::int64_t>(committed.error);
    return {changed, std::nullopt};
  });
}

}  // namespace varnodek::log::pg
