// The battery records in SQLite. Events are rows of their own tables (the capture rows are a
// battery's captures); the battery row's summary is read again from them by each write that
// changes them, in the same transaction (an import works it out from its own rows where it
// can, so a record is written once), and the grade is computed by the grader given.
// Every value is bound; the only SQL built at run time joins constant fragments chosen by
// an enum (the list's sort).
#include "log/sqlite_batteries.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <set>
#include <unordered_set>

#include "log/battery_pack_rules.h"
#include "log/pack_id.h"
#include "log/sqlite_helpers.h"

namespace varnodek::log::sqlite {

namespace {

// --- SQL: constant text only ---

#define VARNODEK_BATTERY_COLUMNS                                                                            \
  "id, cell_id, model, nominal_mah, state, location, notes, created_ms, last_capture_id, captured_ms, r, v, " \
  "t, grading_session_id, capacity_mah, energy_wh, dc_ir, capacity_ms, self_discharge, self_discharge_ms, "   \
  "grade, grade_stale, pack_id, pack_group, pack_position, last_measured_ms"

// ?1 ID pattern, ?2 model pattern, ?3 grades as a JSON array ("" for none), ?4 a mask of
// states (bit n for state n), ?5..?6 last measured, ?7..?8 R, ?9..?10 capacity; NULL: not asked.
#define VARNODEK_BATTERY_FILTER                                                          \
  " WHERE (?1 IS NULL OR cell_id LIKE ?1 ESCAPE '\\')"                                  \
  " AND (?2 IS NULL OR model LIKE ?2 ESCAPE '\\')"                                      \
  " AND (?3 IS NULL OR coalesce(grade, '') IN (SELECT value FROM json_each(?3)))"       \
  " AND (?4 IS NULL OR ((?4 >> state) & 1) = 1)"                                        \
  " AND (?5 IS NULL OR last_measured_ms >= ?5) AND (?6 IS NULL OR last_measured_ms < ?6)" \
  " AND (?7 IS NULL OR r >= ?7) AND (?8 IS NULL OR r <= ?8)"                            \
  " AND (?9 IS NULL OR capacity_mah >= ?9) AND (?10 IS NULL OR capacity_mah <= ?10)"

// The filter text is the same one the page statements use, so a count and its pages agree on which
// batteries match. Its ten parameters are the filter's own; the page adds ?11 and ?12 behind them.
constexpr const char* kCount = "SELECT count(*) FROM battery" VARNODEK_BATTERY_FILTER;
// Joined by pageStatement with one entry of kOrders and kPageTail. The entry can't be a bound
// parameter, since SQLite would take a bound ORDER BY term as a constant value and not as a
// column.
constexpr const char* kPageHead = "SELECT " VARNODEK_BATTERY_COLUMNS " FROM battery" VARNODEK_BATTERY_FILTER " ORDER BY ";
constexpr const char* kPageTail = " LIMIT ?11 OFFSET ?12";

// Each column's order, ascending then descending. Ascending puts the batteries without a value
// last through the (x IS NULL) index; descending walks the plain index backwards, where they
// come last by themselves.
constexpr std::array<std::array<const char*, 2>, kBatteryColumnCount> kOrders = {{
    {"cell_id", "cell_id DESC"},
    {"(model = ''), model, id", "model DESC, id DESC"},
    {"(r IS NULL), r, id", "r DESC, id DESC"},
    {"(v IS NULL), v, id", "v DESC, id DESC"},
    {"(t IS NULL), t, id", "t DESC, id DESC"},
    {"(capacity_mah IS NULL), capacity_mah, id", "capacity_mah DESC, id DESC"},
    {"(self_discharge IS NULL), self_discharge, id", "self_discharge DESC, id DESC"},
    {"(grade IS NULL), grade, id", "grade DESC, id DESC"},
    {"state, id", "state DESC, id DESC"},
    {"(location = ''), location, id", "location DESC, id DESC"},
    {"(pack_id IS NULL), pack_id, pack_group, pack_position, id", "pack_id DESC, pack_group DESC, pack_position DESC, id DESC"},
    {"(last_measured_ms IS NULL), last_measured_ms, id", "last_measured_ms DESC, id DESC"},
}};

// The column list and summaryAt go together: summaryAt reads by index, 0 for id up to 25 for
// last_measured_ms. A column added in the middle of the list shifts the indexes after it.
constexpr const char* kById = "SELECT " VARNODEK_BATTERY_COLUMNS " FROM battery WHERE id = ?1";
constexpr const char* kByCellId = "SELECT " VARNODEK_BATTERY_COLUMNS " FROM battery WHERE cell_id = ?1";
// Answered from the cell ID's index alone.
constexpr const char* kIdOfCellId = "SELECT id FROM battery WHERE cell_id = ?1";

// Sets three columns and leaves the others to the table's defaults, which is why captureAdded
// loads the new row again before it works on it.
constexpr const char* kInsertBattery = R"sql(
INSERT INTO battery (cell_id, state, created_ms) VALUES (?1, ?2, ?3)
)sql";

// Writes the summary's columns whole, all but cell_id and created_ms. The caller must therefore
// start from a summary loaded from the row, or the fields it did not fill are overwritten with
// empty ones.
constexpr const char* kWriteSummary = R"sql(
UPDATE battery SET model = ?2, nominal_mah = ?3, state = ?4, location = ?5, notes = ?6,
  last_capture_id = ?7, captured_ms = ?8, r = ?9, v = ?10, t = ?11, grading_session_id = ?12,
  capacity_mah = ?13, energy_wh = ?14, dc_ir = ?15, capacity_ms = ?16, self_discharge = ?17,
  self_discharge_ms = ?18, grade = ?19, grade_stale = ?20, pack_id = ?21, pack_group = ?22,
  pack_position = ?23, last_measured_ms = ?24
WHERE id = ?1
)sql";

// A record made with its summary: the summary's parameters as kWriteSummary's, ?1 the cell ID.
// Without RETURNING, which doubled the cost of this insert (100,000 records: 2.4 s, 1.3 s without).
constexpr const char* kInsertSummary = R"sql(
INSERT INTO battery (cell_id, model, nominal_mah, state, location, notes, last_capture_id, captured_ms, r, v, t,
  grading_session_id, capacity_mah, energy_wh, dc_ir, capacity_ms, self_discharge, self_discharge_ms, grade,
  grade_stale, pack_id, pack_group, pack_position, last_measured_ms, created_ms)
VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, ?21, ?22, ?23, ?24,
  ?25)
)sql";

// What an import changes: only the indexes of these columns are touched.
constexpr const char* kWriteCapacity = R"sql(
UPDATE battery SET capacity_mah = ?2, energy_wh = ?3, dc_ir = ?4, capacity_ms = ?5, grade = ?6, grade_stale = ?7,
  last_measured_ms = ?8
WHERE id = ?1
)sql";

// The field is stored as its enum number and both values as text. Renumbering BatteryField would
// change the meaning of rows already written.
constexpr const char* kInsertChange = R"sql(
INSERT INTO battery_change (battery_id, at_ms, field, old_value, new_value) VALUES (?1, ?2, ?3, ?4, ?5)
)sql";

constexpr const char* kSetCaptureBattery = "UPDATE capture SET battery_id = ?2 WHERE id = ?1";

// Removed captures are passed over, so taking one away lets the capture before it become the
// latest again. Captures of the same time are settled by the higher id. The session of the row
// found becomes the battery's grading session.
constexpr const char* kLatestCapture = R"sql(
SELECT id, captured_ms, r, v, t, sort_session_id FROM capture
WHERE battery_id = ?1 AND removed = 0 ORDER BY captured_ms DESC, id DESC LIMIT 1
)sql";

// Each kind is looked up by itself. With a result at time 100 holding capacity 2500 and resistance
// 20, and one at 200 holding only capacity 2450, this gives 2450, 20 and the time 200. There is no
// outer FROM, so one row comes back even for a battery without results, filled with NULLs.
constexpr const char* kLatestCapacity = R"sql(
SELECT (SELECT capacity_mah FROM capacity_result WHERE battery_id = ?1 AND capacity_mah IS NOT NULL
        ORDER BY at_ms DESC, id DESC LIMIT 1),
       (SELECT energy_wh FROM capacity_result WHERE battery_id = ?1 AND energy_wh IS NOT NULL
        ORDER BY at_ms DESC, id DESC LIMIT 1),
       (SELECT dc_ir FROM capacity_result WHERE battery_id = ?1 AND dc_ir IS NOT NULL
        ORDER BY at_ms DESC, id DESC LIMIT 1),
       (SELECT max(at_ms) FROM capacity_result WHERE battery_id = ?1)
)sql";

constexpr const char* kLatestSelfDischarge = R"sql(
SELECT mv_per_day, measured_ms FROM self_discharge WHERE battery_id = ?1 ORDER BY measured_ms DESC, id DESC LIMIT 1
)sql";

constexpr const char* kProfile = "SELECT profile_json FROM sort_session WHERE id = ?1";
constexpr const char* kBatteryOfCapture = "SELECT battery_id FROM capture WHERE id = ?1";
// Finds the batteries whose grade rests on this session, meaning their latest capture belongs to
// it. A battery with only older captures in the session is graded by another one and not touched.
constexpr const char* kGradedBy = "SELECT id FROM battery WHERE grading_session_id = ?1";

// One row for a step into a pack (joined 1) or out of it (joined 0). The place is kept with both,
// so a pack's history can be read from these rows even after its cells have changed.
constexpr const char* kInsertPackMove = R"sql(
INSERT INTO pack_move (battery_id, pack_id, at_ms, joined, grp, position) VALUES (?1, ?2, ?3, ?4, ?5, ?6)
)sql";

// The session's newest pack before this one.
constexpr const char* kPreviousPack = R"sql(
SELECT q.id FROM pack AS q, pack AS p
WHERE p.id = ?2 AND q.sort_session_id = ?1 AND q.id <> p.id
  AND (q.made_ms < p.made_ms OR (q.made_ms = p.made_ms AND q.id < p.id))
ORDER BY q.made_ms DESC, q.id DESC LIMIT 1
)sql";

// Gives the batteries that ever joined the pack, including those that left it since. The reader
// must compare with the battery's own pack_id before treating one as a present member.
constexpr const char* kPackMembers = R"sql(
SELECT battery_id, grp, position FROM pack_move WHERE pack_id = ?1 AND joined = 1 ORDER BY id
)sql";

// The column order is the field order of CapacityImportRow, which capacityImportByHash fills by
// position.
constexpr const char* kImportByHash = R"sql(
SELECT id, imported_ms, file_name, file_hash, file_bytes, mapping_name, added, created, skipped
FROM capacity_import WHERE file_hash = ?1
)sql";

// The counts start at 0 because the result rows need this row's id before anything can be counted.
// kFinishImport puts the real counts in within the same transaction.
constexpr const char* kInsertImport = R"sql(
INSERT INTO capacity_import (imported_ms, file_name, file_hash, file_bytes, mapping_name, added, created, skipped)
VALUES (?1, ?2, ?3, ?4, ?5, 0, 0, 0) RETURNING id
)sql";

constexpr const char* kFinishImport = R"sql(
UPDATE capacity_import SET added = ?2, created = ?3, skipped = ?4 WHERE id = ?1
)sql";

// at_ms is the time used for ordering and has a value for each row; tested_ms stays NULL when the
// file gave no test time. Keeping both lets the history tell a real test time from one taken from
// the import.
constexpr const char* kInsertResult = R"sql(
INSERT INTO capacity_result (import_id, battery_id, line, at_ms, tested_ms, capacity_mah, energy_wh, dc_ir, end_v)
VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)
)sql";

constexpr const char* kInsertSelfDischarge = R"sql(
INSERT INTO self_discharge (battery_id, measured_ms, v, r, t, earlier_capture_id, earlier_ms, earlier_v, drop_mv,
                            rest_ms, mv_per_day, limit_mv_per_day, verdict)
VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13) RETURNING id
)sql";

// Unlike kLatestCapture and kVoltages, this keeps removed captures, since a history shows them
// too. Column 13, the session's name, comes after the columns of the capture row itself.
constexpr const char* kHistoryCaptures = R"sql(
SELECT c.id, c.sort_session_id, c.cell_id, c.captured_ms, c.r, c.v, c.t, c.instrument_verdict, c.grade, c.manual,
       c.removed, c.replaced, c.replaces, s.name
FROM capture AS c JOIN sort_session AS s ON s.id = c.sort_session_id
WHERE c.battery_id = ?1 ORDER BY c.captured_ms, c.id
)sql";

constexpr const char* kHistoryCapacity = R"sql(
SELECT r.id, r.import_id, i.imported_ms, i.file_name, r.line, r.capacity_mah, r.energy_wh, r.dc_ir, r.end_v,
       r.tested_ms, r.at_ms
FROM capacity_result AS r JOIN capacity_import AS i ON i.id = r.import_id
WHERE r.battery_id = ?1 ORDER BY r.at_ms, r.id
)sql";

constexpr const char* kHistorySelfDischarge = R"sql(
SELECT id, measured_ms, v, r, t, earlier_capture_id, earlier_ms, earlier_v, drop_mv, rest_ms, mv_per_day,
       limit_mv_per_day, verdict
FROM self_discharge WHERE battery_id = ?1 ORDER BY measured_ms, id
)sql";

constexpr const char* kHistoryPacks = R"sql(
SELECT m.id, m.pack_id, p.sort_session_id, m.at_ms, m.joined, m.grp, m.position, p.series, p.parallel, s.name
FROM pack_move AS m JOIN pack AS p ON p.id = m.pack_id JOIN sort_session AS s ON s.id = p.sort_session_id
WHERE m.battery_id = ?1 ORDER BY m.at_ms, m.id
)sql";

constexpr const char* kHistoryChanges = R"sql(
SELECT id, at_ms, field, old_value, new_value FROM battery_change WHERE battery_id = ?1 ORDER BY at_ms, id
)sql";

constexpr const char* kModels = "SELECT DISTINCT model FROM battery WHERE model <> '' ORDER BY model";
constexpr const char* kGrades = "SELECT DISTINCT grade FROM battery WHERE grade IS NOT NULL ORDER BY grade";

// Oldest first. Only captures that still count are given, and an unknown cell ID simply yields no
// rows.
constexpr const char* kVoltages = R"sql(
SELECT c.id, c.captured_ms, c.v FROM capture AS c JOIN battery AS b ON b.id = c.battery_id
WHERE b.cell_id = ?1 AND c.removed = 0 ORDER BY c.captured_ms, c.id
)sql";

// With ?1 = 0 the first test is true for each row and the whole table is read; with ?1 = 1 only
// stale rows pass. Columns 2 to 7 stand in the order of BatteryValues, as grade() fills it.
constexpr const char* kGradeInputs = R"sql(
SELECT id, grading_session_id, r, v, capacity_mah, nominal_mah, self_discharge, dc_ir, grade, grade_stale
FROM battery WHERE (?1 = 0 OR grade_stale = 1) ORDER BY id
)sql";

// Clears the stale mark together with the grade, so a battery whose grade came out the same must
// still go through this statement to lose the mark.
constexpr const char* kSetGrade = "UPDATE battery SET grade = ?2, grade_stale = 0 WHERE id = ?1";

// --- packs built from the records ---

constexpr const char* kInsertHolder = R"sql(
INSERT INTO sort_session (name, profile_json, started_ms, finished_ms) VALUES (?1, ?2, ?3, ?3) RETURNING id
)sql";

// The pack row needs a sort session to belong to, so saveBatteryPack inserts a holder session
// first and binds its id here.
constexpr const char* kInsertBatteryPack = R"sql(
INSERT INTO pack (sort_session_id, made_ms, series, parallel, match_voltage, voltage_limit, spread_mohm, spread_pct)
VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8) RETURNING id
)sql";

// A pack's place filled from the battery's record as it is now.
constexpr const char* kInsertPackCellOf = R"sql(
INSERT INTO pack_cell (pack_id, grp, position, capture_id, cell_id, r, v, grade)
SELECT ?1, ?2, ?3, last_capture_id, cell_id, r, v, coalesce(grade, '') FROM battery WHERE id = ?4
)sql";

// The place keeps its row and takes the new battery's values by one row-value assignment. ?4 must
// name an existing battery: an empty subquery would set the five columns to NULL.
constexpr const char* kRefillPackCell = R"sql(
UPDATE pack_cell SET (capture_id, cell_id, r, v, grade) =
  (SELECT last_capture_id, cell_id, r, v, coalesce(grade, '') FROM battery WHERE id = ?4)
WHERE pack_id = ?1 AND grp = ?2 AND position = ?3
)sql";

constexpr const char* kDeletePackCell = "DELETE FROM pack_cell WHERE pack_id = ?1 AND grp = ?2 AND position = ?3";

// Looks for the cell in the pack as it is now, through pack_cell. The moves in pack_move would
// also find cells that have left.
constexpr const char* kPackCellPlace = "SELECT grp, position FROM pack_cell WHERE pack_id = ?1 AND cell_id = ?2";

constexpr const char* kPackById = R"sql(
SELECT id, sort_session_id, made_ms, series, parallel, match_voltage, voltage_limit, spread_mohm, spread_pct
FROM pack WHERE id = ?1
)sql";

constexpr const char* kCellsOfPack = R"sql(
SELECT grp, position, capture_id, cell_id, r, v, grade FROM pack_cell WHERE pack_id = ?1 ORDER BY grp, position
)sql";

constexpr const char* kPackHistory = R"sql(
SELECT m.id, m.at_ms, b.cell_id, m.joined, m.grp, m.position
FROM pack_move AS m JOIN battery AS b ON b.id = m.battery_id WHERE m.pack_id = ?1 ORDER BY m.at_ms, m.id
)sql";

// These texts say in an error what was being done. Work started by a method here carries that
// method's own text; statements prepared for writes carry kOpBatteryStep.
constexpr const char* kOpBatteries = "read battery records";
constexpr const char* kOpSavePack = "save a pack of batteries";
constexpr const char* kOpChangePack = "change a pack's cell";
constexpr const char* kOpImport = "import capacity results";
constexpr const char* kOpSelfDischarge = "record self-discharge";
constexpr const char* kOpEdit = "edit battery records";
constexpr const char* kOpRecompute = "recompute grades";
constexpr const char* kOpBatteryStep = "update battery records";

// --- helpers ---

void bindFilter(Statement& s, const BatteryFilter& f, std::string& idPattern, std::string& modelPattern,
                std::string& grades) {
  // A parameter that is not bound is NULL in SQLite, which the filter reads as not asked. This
  // counts on ?1 to ?4 holding nothing from an earlier use of the same prepared statement. The
  // three strings belong to the caller, who declares them before the statement's scope so they
  // outlive it.
  if (!f.idText.empty()) {
    idPattern = likePattern(f.idText);
    s.bind(1, idPattern);
  }
  if (!f.model.empty()) {
    modelPattern = likePattern(f.model);
    s.bind(2, modelPattern);
  }
  if (!f.grades.empty()) {
    // Passed as one JSON text because the number of grades varies and the SQL must not. An empty
    // string in the list picks the batteries without a grade, since the filter compares
    // coalesce(grade, '').
    grades = jsonArray(f.grades);
    s.bind(3, grades);
  }
  if (!f.states.empty()) {
    std::int64_t mask = 0;
    // For the states numbered 1 and 3 the mask is 2 + 8 = 10. A row in state 3 gives (10 >> 3) & 1
    // = 1 and is taken; one in state 2 gives (10 >> 2) & 1 = 0 and is not. The state numbers must
    // stay below 63 for this.
    for (const BatteryState state : f.states) mask |= std::int64_t{1} << static_cast<int>(state);
    s.bind(4, mask);
  }
  // The time range takes its start and leaves out its end, so ranges that follow each other share
  // no battery. The resistance and capacity ranges take both ends. A battery with no value in a
  // column fails a bound set on it, as a comparison with NULL is not true.
  s.bind(5, f.measuredFromMs);
  s.bind(6, f.measuredToMs);
  s.bind(7, f.minResistanceMilliohm);
  s.bind(8, f.maxResistanceMilliohm);
  s.bind(9, f.minCapacityMilliampHour);
  s.bind(10, f.maxCapacityMilliampHour);
}

BatteryState stateAt(const Statement& s, int column) {
  const int value = intAt(s, column);
  // A number that is no known state is read as kTested, so a value outside the enum never reaches
  // the code that compares or shifts by states.
  return isBatteryState(value) ? static_cast<BatteryState>(value) : BatteryState::kTested;
}

BatterySummary summaryAt(const Statement& s) {
  BatterySummary b;
  // The indexes are positions in VARNODEK_BATTERY_COLUMNS, and the values are read while the
  // statement still stands on its row.
  b.id = s.int64(0);
  b.cellId = s.text(1);
  b.model = s.text(2);
  b.nominalCapacityMilliampHour = s.optionalReal(3);
  b.state = stateAt(s, 4);
  b.location = s.text(5);
  b.notes = s.text(6);
  b.createdMs = s.int64(7);
  b.lastCaptureId = s.optionalInt64(8);
  b.capturedMs = s.optionalInt64(9);
  b.resistanceMilliohm = s.optionalReal(10);
  b.voltageVolt = s.optionalReal(11);
  b.temperatureCelsius = s.optionalReal(12);
  b.gradingSession = s.optionalInt64(13);
  b.capacityMilliampHour = s.optionalReal(14);
  b.energyWattHour = s.optionalReal(15);
  b.dcResistanceMilliohm = s.optionalReal(16);
  b.capacityMs = s.optionalInt64(17);
  b.selfDischargeMillivoltPerDay = s.optionalReal(18);
  b.selfDischargeMs = s.optionalInt64(19);
  b.grade = s.optionalText(20);
  b.gradeStale = s.int64(21) != 0;
  b.packId = s.optionalInt64(22);
  // Group and position mean something only while packId is set; packSaved puts both back to 0 when
  // a battery leaves its pack.
  b.packGroup = intAt(s, 23);
  b.packPosition = intAt(s, 24);
  b.lastMeasuredMs = s.optionalInt64(25);
  return b;
}

// The newest value of one kind among results, offered in the order of their ids.
struct Latest {
  // Empty until a result carrying this kind of value is offered; atMs has no meaning before that.
  std::optional<double> value;
  TimeMs atMs = 0;
  void offer(const std::optional<double>& v, TimeMs at) {
    // An equal time replaces the value, so of two results of the same time the one offered later
    // wins, as the higher id does in kLatestCapacity. Offered 2500 at 100, then 2450 at 100, then
    // 2600 at 90, it keeps 2450. A result without this value changes nothing.
    if (!v || (value && at < atMs)) return;
    value = v;
    atMs = at;
  }
};

// No grade is stored as NULL and not as an empty text: kGrades leaves NULL out of its list, and
// the ascending sort puts NULL last.
void bindGrade(Statement& s, int position, const std::optional<std::string>& grade) {
  if (grade) {
    s.bind(position, std::string_view(*grade));
  } else {
    s.bindNull(position);
  }
}

// ?2..?24 of kWriteSummary and kInsertSummary.
void bindSummary(Statement& s, const BatterySummary& b) {
  // ?1 is left to the caller because it differs: the row id in kWriteSummary, the cell ID in
  // kInsertSummary. A new column must be given the same number in both statements and here.
  s.bind(2, b.model);
  s.bind(3, b.nominalCapacityMilliampHour);
  s.bind(4, static_cast<int>(b.state));
  s.bind(5, b.location);
  s.bind(6, b.notes);
  s.bind(7, b.lastCaptureId);
  s.bind(8, b.capturedMs);
  s.bind(9, b.resistanceMilliohm);
  s.bind(10, b.voltageVolt);
  s.bind(11, b.temperatureCelsius);
  s.bind(12, b.gradingSession);
  s.bind(13, b.capacityMilliampHour);
  s.bind(14, b.energyWattHour);
  s.bind(15, b.dcResistanceMilliohm);
  s.bind(16, b.capacityMs);
  s.bind(17, b.selfDischargeMillivoltPerDay);
  s.bind(18, b.selfDischargeMs);
  bindGrade(s, 19, b.grade);
  s.bind(20, b.gradeStale ? 1 : 0);
  s.bind(21, b.packId);
  s.bind(22, b.packGroup);
  s.bind(23, b.packPosition);
  s.bind(24, b.lastMeasuredMs);
}

// The kinds' order among events of the same time.
int kindOrder(BatteryEventKind kind) { return static_cast<int>(kind); }

}  // namespace

// Prepares the fixed statements through a table of member pointers and stops at the first that
// fails. With readOnly the writers' statements stay unprepared, so the methods that begin a write
// of their own test readOnly_ before they touch one.
LogStatus SqliteBatteries::prepare(bool readOnly) {
  readOnly_ = readOnly;
  struct Prepared {
    Statement SqliteBatteries::*member;
    const char* sql;
    // Tells whether a read-only log needs the statement, not whether it is a SELECT:
    // latestCapture_, profile_ and gradeInputs_ only read, but serve only the writes and are
    // marked false.
    bool reads;
  };
  const Prepared all[] = {
      {&SqliteBatteries::count_, kCount, true},
      {&SqliteBatteries::byId_, kById, true},
      {&SqliteBatteries::byCellId_, kByCellId, true},
      {&SqliteBatteries::idOfCellId_, kIdOfCellId, true},
      {&SqliteBatteries::historyCaptures_, kHistoryCaptures, true},
      {&SqliteBatteries::historyCapacity_, kHistoryCapacity, true},
      {&SqliteBatteries::historySelfDischarge_, kHistorySelfDischarge, true},
      {&SqliteBatteries::historyPacks_, kHistoryPacks, true},
      {&SqliteBatteries::historyChanges_, kHistoryChanges, true},
      {&SqliteBatteries::models_, kModels, true},
      {&SqliteBatteries::grades_, kGrades, true},
      {&SqliteBatteries::voltages_, kVoltages, true},
      {&SqliteBatteries::importByHash_, kImportByHash, true},
      {&SqliteBatteries::insertBattery_, kInsertBattery, false},
      {&SqliteBatteries::writeSummary_, kWriteSummary, false},
      {&SqliteBatteries::insertSummary_, kInsertSummary, false},
      {&SqliteBatteries::writeCapacity_, kWriteCapacity, false},
      {&SqliteBatteries::insertChange_, kInsertChange, false},
      {&SqliteBatteries::setCaptureBattery_, kSetCaptureBattery, false},
      {&SqliteBatteries::latestCapture_, kLatestCapture, false},
      {&SqliteBatteries::latestCapacity_, kLatestCapacity, false},
      {&SqliteBatteries::latestSelfDischarge_, kLatestSelfDischarge, false},
      {&SqliteBatteries::profile_, kProfile, false},
      {&SqliteBatteries::batteryOfCapture_, kBatteryOfCapture, false},
      {&SqliteBatteries::gradedBy_, kGradedBy, false},
      {&SqliteBatteries::insertPackMove_, kInsertPackMove, false},
      {&SqliteBatteries::previousPack_, kPreviousPack, false},
      {&SqliteBatteries::packMembers_, kPackMembers, false},
      {&SqliteBatteries::insertImport_, kInsertImport, false},
      {&SqliteBatteries::finishImport_, kFinishImport, false},
      {&SqliteBatteries::insertResult_, kInsertResult, false},
      {&SqliteBatteries::insertSelfDischarge_, kInsertSelfDischarge, false},
      {&SqliteBatteries::gradeInputs_, kGradeInputs, false},
      {&SqliteBatteries::setGrade_, kSetGrade, false},
      {&SqliteBatteries::packById_, kPackById, true},
      {&SqliteBatteries::cellsOfPack_, kCellsOfPack, true},
      {&SqliteBatteries::packHistory_, kPackHistory, true},
      {&SqliteBatteries::insertHolder_, kInsertHolder, false},
      {&SqliteBatteries::insertBatteryPack_, kInsertBatteryPack, false},
      {&SqliteBatteries::insertPackCellOf_, kInsertPackCellOf, false},
      {&SqliteBatteries::refillPackCell_, kRefillPackCell, false},
      {&SqliteBatteries::deletePackCell_, kDeletePackCell, false},
      {&SqliteBatteries::packCellPlace_, kPackCellPlace, false},
  };
  for (const Prepared& p : all) {
    if (readOnly && !p.reads) continue;
    auto statement = Statement::prepare(db_, p.sql, p.reads ? kOpBatteries : kOpBatteryStep);
    if (!statement.ok()) return LogStatus{statement.error};
    this->*p.member = std::move(statement.value);
  }
  // Two places for each sort column, ascending and descending. They are only made here;
  // pageStatement prepares a page's SQL when that order is first asked for.
  pages_.resize(static_cast<std::size_t>(kBatteryColumnCount) * 2);
  return {};
}

// Needs prepare() to have sized pages_. A prepared order is kept in its place and used again, so
// the SQL text is joined once for each order in use.
Statement& SqliteBatteries::pageStatement(const BatterySort& sort) {
  // Keeps a sort column outside the enum from indexing past pages_ and kOrders; it falls to the
  // nearest valid column.
  const int column = std::clamp(static_cast<int>(sort.column), 0, kBatteryColumnCount - 1);
  // Column c takes places 2c and 2c + 1: column 2, the resistance, is at 4 ascending and at 5
  // descending.
  Statement& s = pages_[static_cast<std::size_t>(column * 2 + (sort.descending ? 1 : 0))];
  if (!s.prepared()) {
    const std::string sql = std::string(kPageHead) + kOrders[static_cast<std::size_t>(column)][sort.descending ? 1 : 0] +
                            kPageTail;
    auto prepared = Statement::prepare(db_, sql.c_str(), kOpBatteries);
    // On failure the place stays unprepared. The caller sees that through prepared(), and the next
    // call tries again.
    if (prepared.ok()) s = std::move(prepared.value);
  }
  return s;
}

// --- reading ---

LogResult<std::int64_t> SqliteBatteries::batteryCount(const BatteryFilter& filter) {
  return guarded(kOpBatteries, [&]() -> LogResult<std::int64_t> {
    // Declared before the scope, so they are destroyed after it and the bound texts stay valid for
    // as long as the statement is in use.
    std::string id, model, grades;
    StatementScope scope(count_);
    bindFilter(count_, filter, id, model, grades);
    const auto row = count_.step();
    if (!row.ok()) return failed<std::int64_t>(row.error);
    return {row.value ? count_.int64(0) : 0, std::nullopt};
  });
}

// Gives one page of the filtered list in the sort asked for. Nearly all the orders end in the row
// id, and the cell ID's own order has no ties as long as cell IDs are unique, so pages don't
// repeat or skip a battery while the data stays the same.
LogResult<std::vector<BatterySummary>> SqliteBatteries::batteryPage(const BatteryFilter& filter, const BatterySort& sort,
                                                                    std::int64_t offset, int limit) {
  return guarded(kOpBatteries, [&]() -> LogResult<std::vector<BatterySummary>> {
    // SQLite reads a negative LIMIT as no limit and would return the whole table, so a limit of 0
    // or less ends here with an empty page.
    if (limit <= 0) return {};
    Statement& s = pageStatement(sort);
    // pageStatement returns only the statement, so the reason for a failed prepare is taken from
    // the connection, before another call on it can replace the error.
    if (!s.prepared()) return {{}, db_.error(kOpBatteries)};
    std::string id, model, grades;
    StatementScope scope(s);
    bindFilter(s, filter, id, model, grades);
    s.bind(11, limit);
    s.bind(12, std::max<std::int64_t>(offset, 0));
    return collect<BatterySummary>(s, summaryAt);
  });
}

// Steps a statement the caller has bound and holds in a scope. There are three outcomes to tell
// apart: an error, no error with an empty value when no row matched, or the summary copied out of
// the row.
LogResult<std::optional<BatterySummary>> SqliteBatteries::load(Statement& statement) {
  const auto row = statement.step();
  if (!row.ok()) return {std::nullopt, row.error};
  if (!row.value) return {};
  return {summaryAt(statement), std::nullopt};
}

LogResult<std::optional<BatterySummary>> SqliteBatteries::loadById(RowId id) {
  StatementScope scope(byId_);
  byId_.bind(1, id);
  return load(byId_);
}

// Has no guard of its own because the writing steps call it in the middle of their transactions;
// battery() is the guarded way in.
LogResult<std::optional<BatterySummary>> SqliteBatteries::loadByCellId(const std::string& cellId) {
  StatementScope scope(byCellId_);
  byCellId_.bind(1, cellId);
  return load(byCellId_);
}

LogResult<std::optional<BatterySummary>> SqliteBatteries::battery(const std::string& cellId) {
  return guarded(kOpBatteries, [&] { return loadByCellId(cellId); });
}

// Reads the battery's five kinds of event into one list and then sorts that list by time. An
// unknown cell ID gives an empty history and no error, the same as a battery without events.
LogResult<std::vector<BatteryEvent>> SqliteBatteries::batteryHistory(const std::string& cellId) {
  return guarded(kOpBatteries, [&]() -> LogResult<std::vector<BatteryEvent>> {
    using Events = LogResult<std::vector<BatteryEvent>>;
    // One state of the file for all five reads.
    Transaction snapshot(db_, kOpBatteries);
    // The transaction only reads, so there is no commit on the way out; it ends with the scope.
    if (auto begun = snapshot.beginRead(); !begun.ok()) return Events{{}, begun.error};
    const auto found = loadByCellId(cellId);
    if (!found.ok()) return Events{{}, found.error};
    if (!found.value) return {};
    const RowId battery = found.value->id;
    Events out;
    // Runs one history statement for the battery and appends what make builds from each row. The
    // row's columns must be read inside make, before the next step moves on.
    const auto read = [&](Statement& s, auto make) -> LogStatus {
      StatementScope scope(s);
      s.bind(1, battery);
      for (;;) {
        const auto row = s.step();
        if (!row.ok()) return LogStatus{row.error};
        if (!row.value) return {};
        out.value.push_back(make(s));
      }
    };
    // The reads run in the order written, and a failed one does not stop those after it. The loop
    // behind the array then returns the first error, and the events gathered so far are dropped.
    const LogStatus steps[] = {
        read(historyCaptures_,
             [](const Statement& s) {
               BatteryEvent e;
               e.kind = BatteryEventKind::kCapture;
               e.capture = captureRowAt(s);
               e.id = e.capture.id;
               e.atMs = e.capture.capture.capturedMs;
               // Column 13 is the joined session's name, behind the thirteen columns of the
               // capture row.
               e.sessionName = s.text(13);
               return e;
             }),
        read(historyCapacity_,
             [](const Statement& s) {
               BatteryEvent e;
               e.kind = BatteryEventKind::kCapacity;
               CapacityResultRow& r = e.capacity;
               r.id = e.id = s.int64(0);
               r.importId = s.int64(1);
               r.importedMs = s.int64(2);
               r.fileName = s.text(3);
               r.result.line = intAt(s, 4);
               r.result.capacityMilliampHour = s.optionalReal(5);
               r.result.energyWattHour = s.optionalReal(6);
               r.result.dcResistanceMilliohm = s.optionalReal(7);
               r.result.endVoltageVolt = s.optionalReal(8);
               r.result.testedMs = s.optionalInt64(9);
               // The event is placed by at_ms, which always has a value; testedMs can be empty
               // when the file named no test time.
               e.atMs = s.int64(10);
               return e;
             }),
        read(historySelfDischarge_,
             [](const Statement& s) {
               BatteryEvent e;
               e.kind = BatteryEventKind::kSelfDischarge;
               SelfDischargeRecord& r = e.selfDischarge.record;
               e.selfDischarge.id = e.id = s.int64(0);
               r.measuredMs = e.atMs = s.int64(1);
               r.voltageVolt = s.real(2);
               r.resistanceMilliohm = s.optionalReal(3);
               r.temperatureCelsius = s.optionalReal(4);
               // A NULL reference becomes 0, the reverse of recordSelfDischarge, which stores 0 as
               // NULL.
               r.earlierCaptureId = s.optionalInt64(5).value_or(0);
               r.earlierMs = s.int64(6);
               r.earlierVoltageVolt = s.real(7);
               r.dropMillivolt = s.real(8);
               r.restMs = s.int64(9);
               r.millivoltPerDay = s.real(10);
               r.limitMillivoltPerDay = s.optionalReal(11);
               const int verdict = intAt(s, 12);
               // Only 0 to 2 are cast to the enum; another number in the row reads as not judged.
               r.verdict = verdict >= 0 && verdict <= 2 ? static_cast<SelfDischargeVerdictCode>(verdict)
                                                        : SelfDischargeVerdictCode::kNotJudged;
               return e;
             }),
        read(historyPacks_,
             [](const Statement& s) {
               BatteryEvent e;
               e.kind = BatteryEventKind::kPack;
               e.id = s.int64(0);
               e.pack.packId = s.int64(1);
               e.pack.sortSession = s.int64(2);
               e.atMs = s.int64(3);
               e.pack.joined = s.int64(4) != 0;
               e.pack.group = intAt(s, 5);
               e.pack.position = intAt(s, 6);
               e.pack.series = intAt(s, 7);
               e.pack.parallel = intAt(s, 8);
               e.sessionName = s.text(9);
               return e;
             }),
        read(historyChanges_,
             [](const Statement& s) {
               BatteryEvent e;
               e.kind = BatteryEventKind::kChange;
               e.id = s.int64(0);
               e.atMs = s.int64(1);
               const int field = intAt(s, 2);
               // Field numbers outside 1 to 5 are shown as a change of the notes, so the cast
               // can't make a value the enum doesn't have.
               e.change.field = field >= 1 && field <= 5 ? static_cast<BatteryField>(field) : BatteryField::kNotes;
               e.change.oldValue = s.text(3);
               e.change.newValue = s.text(4);
               return e;
             }),
    };
    for (const LogStatus& step : steps)
      if (!step.ok()) return Events{{}, step.error};
    // Ids come from a different table for each kind, so they are compared only within one kind.
    // Between kinds at the same time the enum's order decides, which makes the list come out the
    // same on each read.
    std::stable_sort(out.value.begin(), out.value.end(), [](const BatteryEvent& a, const BatteryEvent& b) {
      if (a.atMs != b.atMs) return a.atMs < b.atMs;
      if (a.kind != b.kind) return kindOrder(a.kind) < kindOrder(b.kind);
      return a.id < b.id;
    });
    // The row holds the battery's id and not its cell ID, and the row readers capture nothing, so
    // the cell ID is put in once the list is complete.
    for (BatteryEvent& e : out.value)
      if (e.kind == BatteryEventKind::kSelfDischarge) e.selfDischarge.record.cellId = cellId;
    return out;
  });
}

// Sorts the given IDs into known and unknown, counting a repeated ID once. For A, B, A with only A
// on record it gives known 1 and unknown B. The unknown ones keep the order in which they were
// first named.
LogResult<KnownIds> SqliteBatteries::knownIds(const std::vector<std::string>& cellIds) {
  return guarded(kOpBatteries, [&]() -> LogResult<KnownIds> {
    LogResult<KnownIds> out;
    Transaction snapshot(db_, kOpBatteries);
    if (auto begun = snapshot.beginRead(); !begun.ok()) return {{}, begun.error};
    // The views point into cellIds, which stays unchanged for the whole call.
    std::unordered_set<std::string_view> seen;
    for (const std::string& id : cellIds) {
      if (!seen.insert(id).second) continue;
      StatementScope scope(idOfCellId_);
      idOfCellId_.bind(1, id);
      const auto found = idOfCellId_.step();
      if (!found.ok()) return {{}, found.error};
      if (found.value) {
        ++out.value.known;
      } else {
        out.value.unknown.push_back(id);
      }
    }
    return out;
  });
}

LogResult<std::vector<std::string>> SqliteBatteries::batteryModels() {
  return guarded(kOpBatteries, [&] {
    StatementScope scope(models_);
    return collect<std::string>(models_, [](const Statement& s) { return s.text(0); });
  });
}

LogResult<std::vector<std::string>> SqliteBatteries::batteryGrades() {
  return guarded(kOpBatteries, [&] {
    StatementScope scope(grades_);
    return collect<std::string>(grades_, [](const Statement& s) { return s.text(0); });
  });
}

// Returns the captures a later self-discharge reading can be compared with, oldest first; an ID
// without a record gives an empty list.
LogResult<std::vector<VoltageCapture>> SqliteBatteries::voltageCaptures(const std::string& cellId) {
  return guarded(kOpBatteries, [&] {
    StatementScope scope(voltages_);
    voltages_.bind(1, cellId);
    return collect<VoltageCapture>(voltages_,
                                   [](const Statement& s) { return VoltageCapture{s.int64(0), s.int64(1), s.real(2)}; });
  });
}

// Also called by importCapacities inside its write transaction, so it must not begin one of its
// own. No row means the file was not imported before and gives an empty value without an error.
LogResult<std::optional<CapacityImportRow>> SqliteBatteries::capacityImportByHash(const std::string& fileHash) {
  return guarded(kOpBatteries, [&]() -> LogResult<std::optional<CapacityImportRow>> {
    StatementScope scope(importByHash_);
    importByHash_.bind(1, fileHash);
    const auto row = importByHash_.step();
    if (!row.ok()) return {std::nullopt, row.error};
    if (!row.value) return {};
    const Statement& s = importByHash_;
    // Filled by position from kImportByHash; the SELECT list and the struct's fields must be
    // changed together.
    return {CapacityImportRow{s.int64(0), s.int64(1), s.text(2), s.text(3), s.int64(4), s.text(5), s.int64(6),
                              s.int64(7), s.int64(8)},
            std::nullopt};
  });
}

// --- the summary ---

LogResult<std::optional<std::string>> SqliteBatteries::profileOf(RowId sortSession) {
  // A session's profile is read once and kept, as many batteries share one session. The writing
  // steps and methods here clear the map at their start, so a profile changed since the last write
  // is not used from memory.
  if (const auto known = profiles_.find(sortSession); known != profiles_.end()) return {known->second, std::nullopt};
  StatementScope scope(profile_);
  profile_.bind(1, sortSession);
  const auto row = profile_.step();
  if (!row.ok()) return {std::nullopt, row.error};
  std::optional<std::string> json;
  if (row.value) json = profile_.text(0);
  // A session without a row is remembered too, as an empty value, and not looked up again. Read
  // errors return earlier and are not kept.
  profiles_.emplace(sortSession, json);
  return {json, std::nullopt};
}

// Works the grade out from the values in b and changes only b; the caller must write it. It has to
// run after the values are final, because nothing computes it again on the way to the table.
void SqliteBatteries::grade(BatterySummary& b) {
  b.grade.reset();
  b.gradeStale = false;
  // The grading session comes from the latest capture. A battery without one, such as a record
  // made by an import, has no grade, and that is its final state, not a stale one.
  if (!b.gradingSession) return;
  if (!grader_) {
    // Without grading rules the grade can't be known, so the battery is marked. recomputeGrades
    // with staleOnly finds it by this mark once a grader is there.
    b.gradeStale = true;
    return;
  }
  const auto profile = profileOf(*b.gradingSession);
  if (!profile.ok() || !profile.value) return;
  // The same order as columns 2 to 7 of kGradeInputs. Both places must change with BatteryValues,
  // or the two ways of grading would give different results.
  const BatteryValues values{b.resistanceMilliohm,          b.voltageVolt,   b.capacityMilliampHour,
                             b.nominalCapacityMilliampHour, b.selfDischargeMillivoltPerDay, b.dcResistanceMilliohm};
  b.grade = grader_->grade(*profile.value, values);
}

// Reads the chosen parts of the summary again from the event rows, then the newest time and the
// grade, and writes the result. The parts not chosen keep what b holds, so b must have been loaded
// inside the same transaction.
LogStatus SqliteBatteries::refresh(BatterySummary& b, Parts parts) {
  // Runs one query for this battery and hands read whether a row was found. read runs before the
  // scope ends, while the columns can still be reached.
  const auto one = [&](Statement& s, auto read) -> LogStatus {
    StatementScope scope(s);
    s.bind(1, b.id);
    const auto row = s.step();
    if (!row.ok()) return LogStatus{row.error};
    read(row.value);
    return {};
  };
  if (parts.capture) {
    auto done = one(latestCapture_, [&](bool found) {
      const Statement& s = latestCapture_;
      // With no capture left the whole group is emptied, the grading session with it, so the grade
      // computed below goes away too.
      b.lastCaptureId = found ? std::optional<RowId>(s.int64(0)) : std::nullopt;
      b.capturedMs = found ? std::optional<TimeMs>(s.int64(1)) : std::nullopt;
      b.resistanceMilliohm = found ? s.optionalReal(2) : std::nullopt;
      b.voltageVolt = found ? s.optionalReal(3) : std::nullopt;
      b.temperatureCelsius = found ? s.optionalReal(4) : std::nullopt;
      b.gradingSession = found ? std::optional<RowId>(s.int64(5)) : std::nullopt;
    });
    if (!done.ok()) return done;
  }
  if (parts.capacity) {
    auto done = one(latestCapacity_, [&](bool found) {
      const Statement& s = latestCapacity_;
      b.capacityMilliampHour = found ? s.optionalReal(0) : std::nullopt;
      b.energyWattHour = found ? s.optionalReal(1) : std::nullopt;
      b.dcResistanceMilliohm = found ? s.optionalReal(2) : std::nullopt;
      // The time of the newest result of whatever kind. The capacity itself may come from an older
      // result if the newest one held only a resistance, say.
      b.capacityMs = found ? s.optionalInt64(3) : std::nullopt;
    });
    if (!done.ok()) return done;
  }
  if (parts.selfDischarge) {
    auto done = one(latestSelfDischarge_, [&](bool found) {
      const Statement& s = latestSelfDischarge_;
      b.selfDischargeMillivoltPerDay = found ? s.optionalReal(0) : std::nullopt;
      b.selfDischargeMs = found ? s.optionalInt64(1) : std::nullopt;
    });
    if (!done.ok()) return done;
  }
  // Comes after the parts, as it is drawn from their times, and covers the parts that were not
  // read again as well.
  b.lastMeasuredMs = newest({b.capturedMs, b.capacityMs, b.selfDischargeMs});
  grade(b);
  // Capacity alone changes only the capacity columns: the other indexes are left alone.
  if (!parts.capture && !parts.selfDischarge) return writeCapacity(b);
  // The whole summary is written here, which also stores a state the caller changed in b
  // beforehand, as captureAdded does.
  return write(b);
}

LogStatus SqliteBatteries::write(const BatterySummary& b) {
  Statement& s = writeSummary_;
  StatementScope scope(s);
  s.bind(1, b.id);
  bindSummary(s, b);
  return s.run();
}

// Stores only the capacity results, the grade and the newest time. A change of state, model or
// pack made in b would not reach the table through this call; those need write().
LogStatus SqliteBatteries::writeCapacity(const BatterySummary& b) {
  Statement& s = writeCapacity_;
  StatementScope scope(s);
  s.bind(1, b.id);
  s.bind(2, b.capacityMilliampHour);
  s.bind(3, b.energyWattHour);
  s.bind(4, b.dcResistanceMilliohm);
  s.bind(5, b.capacityMs);
  bindGrade(s, 6, b.grade);
  s.bind(7, b.gradeStale ? 1 : 0);
  s.bind(8, b.lastMeasuredMs);
  return s.run();
}

// Adds a complete new record. b.id is not looked at; the caller puts the returned id into its
// summary.
LogResult<RowId> SqliteBatteries::insert(const BatterySummary& b) {
  Statement& s = insertSummary_;
  StatementScope scope(s);
  s.bind(1, b.cellId);
  bindSummary(s, b);
  s.bind(25, b.createdMs);
  if (auto done = s.run(); !done.ok()) return failed<RowId>(done.error);
  // Has to be read straight after the insert, before another insert on this connection replaces
  // it.
  return {db_.lastInsertedRowId(), std::nullopt};
}

LogResult<RowId> SqliteBatteries::create(const std::string& cellId, BatteryState state, TimeMs createdMs) {
  StatementScope scope(insertBattery_);
  insertBattery_.bind(1, cellId);
  insertBattery_.bind(2, static_cast<int>(state));
  insertBattery_.bind(3, createdMs);
  if (auto done = insertBattery_.run(); !done.ok()) return failed<RowId>(done.error);
  return {db_.lastInsertedRowId(), std::nullopt};
}

// Only notes the change in the battery's history. The battery row itself is altered by the caller,
// through write(), in the same transaction.
LogStatus SqliteBatteries::change(RowId battery, TimeMs atMs, BatteryField field, const std::string& oldValue,
                                  const std::string& newValue) {
  StatementScope scope(insertChange_);
  insertChange_.bind(1, battery);
  insertChange_.bind(2, atMs);
  insertChange_.bind(3, static_cast<int>(field));
  insertChange_.bind(4, oldValue);
  insertChange_.bind(5, newValue);
  return insertChange_.run();
}

// Notes the change of state and sets it in b, but does not store b: the caller must still call
// write(). Asking for the state the battery already has adds nothing to the history. A change is
// noted as numbers, for example from "0" to "1".
LogStatus SqliteBatteries::setState(BatterySummary& b, BatteryState state, TimeMs atMs) {
  if (b.state == state) return {};
  if (auto done = change(b.id, atMs, BatteryField::kState, std::to_string(static_cast<int>(b.state)),
                         std::to_string(static_cast<int>(state)));
      !done.ok())
    return done;
  b.state = state;
  return {};
}

// --- steps inside the store's writes ---

LogStatus SqliteBatteries::captureAdded(RowId captureId, const std::string& cellId, TimeMs capturedMs) {
  // This step and the three after it begin no transaction of their own; they run inside the
  // caller's, so their changes stand or fall with the write that called them. It ties a new
  // capture to its battery, making the record if there is none.
  profiles_.clear();
  // A capture without a cell ID belongs to no battery and keeps its empty battery_id.
  if (cellId.empty()) return {};
  auto found = loadByCellId(cellId);
  if (!found.ok()) return LogStatus{found.error};
  if (!found.value) {
    // The record starts as tested, since a capture has just measured it, and takes the capture's
    // time as its creation. The kIncoming branch below therefore never applies to a record made
    // here.
    const auto made = create(cellId, BatteryState::kTested, capturedMs);
    if (!made.ok()) return LogStatus{made.error};
    found = loadById(made.value);
    if (!found.ok()) return LogStatus{found.error};
    if (!found.value) return LogStatus{LogError{kOpBatteryStep, "the new battery record is missing"}};
  }
  BatterySummary& b = *found.value;
  {
    // Must come before refresh: kLatestCapture finds captures by battery_id, so the new one would
    // not be seen until it is linked.
    StatementScope scope(setCaptureBattery_);
    setCaptureBattery_.bind(1, captureId);
    setCaptureBattery_.bind(2, b.id);
    if (auto done = setCaptureBattery_.run(); !done.ok()) return done;
  }
  // Only an incoming battery moves on. One in another state, in a pack for instance, keeps it when
  // it is measured again.
  if (b.state == BatteryState::kIncoming) {
    if (auto done = setState(b, BatteryState::kTested, capturedMs); !done.ok()) return done;
  }
  return refresh(b, {true, false, false});
}

// Called after a capture's row was altered. The battery's values are read again from its captures,
// because the altered one may have been the latest, or may be the latest now.
LogStatus SqliteBatteries::captureChanged(RowId captureId) {
  profiles_.clear();
  std::optional<RowId> battery;
  {
    StatementScope scope(batteryOfCapture_);
    batteryOfCapture_.bind(1, captureId);
    const auto row = batteryOfCapture_.step();
    if (!row.ok()) return LogStatus{row.error};
    if (row.value) battery = batteryOfCapture_.optionalInt64(0);
  }
  // Empty both when there is no such capture and when it was taken without a cell ID; in neither
  // case is there a summary to bring up to date.
  if (!battery) return {};
  auto found = loadById(*battery);
  if (!found.ok()) return LogStatus{found.error};
  if (!found.value) return {};
  return refresh(*found.value, {true, false, false});
}

// Brings the batteries' records in line with a pack a session has saved. First the pack's cells
// join it, leaving another pack where needed; then the cells of the session's previous pack that
// are not in the new one leave. The pack's own row must exist by now, as kPreviousPack compares
// against it.
LogStatus SqliteBatteries::packSaved(RowId sortSession, RowId packId, const PackRecord& pack) {
  profiles_.clear();
  // Serves twice: a battery named in two cells is moved once, and the second half uses the set to
  // see who stayed.
  std::set<RowId> members;
  for (const PackCellEntry& cell : pack.cells) {
    std::optional<RowId> battery;
    // The capture's link is preferred, as it leads to the battery that was really measured; the
    // cell ID is used only for a cell without a capture.
    if (cell.captureId != 0) {
      StatementScope scope(batteryOfCapture_);
      batteryOfCapture_.bind(1, cell.captureId);
      const auto row = batteryOfCapture_.step();
      if (!row.ok()) return LogStatus{row.error};
      if (row.value) battery = batteryOfCapture_.optionalInt64(0);
    } else if (!cell.cellId.empty()) {
      const auto found = loadByCellId(cell.cellId);
      if (!found.ok()) return LogStatus{found.error};
      if (found.value) battery = found.value->id;
    }
    // Cells that lead to no battery record are passed over, so a pack can hold them without a
    // history of their own.
    if (!battery || !members.insert(*battery).second) continue;
    auto found = loadById(*battery);
    if (!found.ok()) return LogStatus{found.error};
    if (!found.value) continue;
    BatterySummary& b = *found.value;
    // Moves are dated with the time the pack was made, so leaving the old pack and joining the new
    // one carry the same time. The row ids then keep them in order, leaving first.
    const auto move = [&](RowId into, bool joined, int group, int position) {
      StatementScope scope(insertPackMove_);
      insertPackMove_.bind(1, *battery);
      insertPackMove_.bind(2, into);
      insertPackMove_.bind(3, pack.madeMs);
      insertPackMove_.bind(4, joined ? 1 : 0);
      insertPackMove_.bind(5, group);
      insertPackMove_.bind(6, position);
      return insertPackMove_.run();
    };
    // A battery in another pack leaves that one first, so both packs' histories hold the move.
    if (b.packId && *b.packId != packId) {
      if (auto done = move(*b.packId, false, b.packGroup, b.packPosition); !done.ok()) return done;
    }
    if (auto done = move(packId, true, cell.group, cell.position); !done.ok()) return done;
    b.packId = packId;
    b.packGroup = cell.group;
    b.packPosition = cell.position;
    // Relies on the numeric order of the states: those below kInPack move up to it, while kInPack
    // and the ones after it are kept.
    if (b.state < BatteryState::kInPack) {
      if (auto done = setState(b, BatteryState::kInPack, pack.madeMs); !done.ok()) return done;
    }
    if (auto done = write(b); !done.ok()) return done;
  }

  // The session's pack is its newest: the cells of the one before that this one leaves out
  // left it now.
  std::optional<RowId> previous;
  {
    StatementScope scope(previousPack_);
    previousPack_.bind(1, sortSession);
    previousPack_.bind(2, packId);
    const auto row = previousPack_.step();
    // No row means this is the session's first pack, and nobody has to leave an earlier one.
    if (!row.ok()) return LogStatus{row.error};
    if (row.value) previous = previousPack_.int64(0);
  }
  if (!previous) return {};
  struct Member {
    RowId battery;
    int group, position;
  };
  std::vector<Member> before;
  {
    StatementScope scope(packMembers_);
    packMembers_.bind(1, *previous);
    auto rows = collect<Member>(packMembers_, [](const Statement& s) { return Member{s.int64(0), intAt(s, 1), intAt(s, 2)}; });
    if (!rows.ok()) return LogStatus{rows.error};
    // Taken into a vector and the query closed before the loop, which itself writes to pack_move.
    before = std::move(rows.value);
  }
  for (const Member& m : before) {
    if (members.count(m.battery) != 0) continue;
    // One that went elsewhere since has left already.
    auto found = loadById(m.battery);
    if (!found.ok()) return LogStatus{found.error};
    // Compares the battery's present pack with the previous one. A battery that joined a third
    // pack, or is in none, does not match and is left as it is, since these members include all
    // who ever joined.
    if (!found.value || found.value->packId != previous) continue;
    {
      StatementScope scope(insertPackMove_);
      insertPackMove_.bind(1, m.battery);
      insertPackMove_.bind(2, *previous);
      insertPackMove_.bind(3, pack.madeMs);
      insertPackMove_.bind(4, 0);
      insertPackMove_.bind(5, m.group);
      insertPackMove_.bind(6, m.position);
      if (auto done = insertPackMove_.run(); !done.ok()) return done;
    }
    BatterySummary& b = *found.value;
    b.packId.reset();
    b.packGroup = b.packPosition = 0;
    // Only a battery still marked as in a pack goes back to tested. A state set by other means,
    // such as scrapped, is kept.
    if (b.state == BatteryState::kInPack) {
      if (auto done = setState(b, BatteryState::kTested, pack.madeMs); !done.ok()) return done;
    }
    if (auto done = write(b); !done.ok()) return done;
  }
  return {};
}

// Grades the session's batteries again from the values they hold; no capture or result is read.
// Batteries graded by another session are not touched, even if they have older captures in this
// one.
LogStatus SqliteBatteries::sessionRegraded(RowId sortSession) {
  profiles_.clear();
  std::vector<RowId> graded;
  {
    StatementScope scope(gradedBy_);
    gradedBy_.bind(1, sortSession);
    auto rows = collect<RowId>(gradedBy_, [](const Statement& s) { return s.int64(0); });
    if (!rows.ok()) return LogStatus{rows.error};
    // The ids are gathered first and the query closed, so the updates below don't alter the table
    // under a running SELECT.
    graded = std::move(rows.value);
  }
  for (const RowId id : graded) {
    auto found = loadById(id);
    if (!found.ok()) return LogStatus{found.error};
    if (!found.value) continue;
    grade(*found.value);
    if (auto done = write(*found.value); !done.ok()) return done;
  }
  return {};
}

// --- writing ---

LogResult<ImportOutcome> SqliteBatteries::importCapacities(const CapacityImport& file) {
  // Adds a whole file in one transaction, in four steps: match the rows to batteries, insert the
  // new records, insert the result rows, then update the older records. The new records come
  // before the results because a result row needs its battery's id. A return before the commit
  // leaves nothing of the file behind.
  return guarded(kOpImport, [&]() -> LogResult<ImportOutcome> {
    using Result = LogResult<ImportOutcome>;
    if (readOnly_) return Result{{}, LogError{kOpImport, "the log is open for reading only"}};
    Transaction tx(db_, kOpImport);
    if (auto begun = tx.begin(); !begun.ok()) return Result{{}, begun.error};
    profiles_.clear();
    Result out;
    {
      // Looked at under the write lock: two programs importing the same file add it once.
      const auto earlier = capacityImportByHash(file.fileHash);
      if (!earlier.ok()) return Result{{}, earlier.error};
      if (earlier.value) {
        // Returned as a success carrying the earlier import's id and time. Nothing was written
        // yet, so the transaction can end without a commit.
        out.value.alreadyImported = true;
        out.value.earlierImport = earlier.value->id;
        out.value.earlierImportedMs = earlier.value->importedMs;
        return out;
      }
    }
    RowId importId = 0;
    {
      Statement& s = insertImport_;
      StatementScope scope(s);
      s.bind(1, file.importedMs);
      s.bind(2, file.fileName);
      s.bind(3, file.fileHash);
      s.bind(4, file.fileBytes);
      s.bind(5, file.mappingName);
      const auto id = returnedId(s);
      if (!id.ok()) return Result{{}, id.error};
      importId = id.value;
    }
    // Each ID's battery, found or to be made, in the order the file first names it, with the
    // file's newest value of each kind; a result's id grows with its line, so among results of
    // the same time the file's later line is the newer.
    struct Target {
      BatterySummary summary;
      bool isNew = false;
      Latest capacity, energy, dcResistance;
      // The newest time of the battery's rows in this file, whether or not a row holds a value, as
      // max(at_ms) counts them in kLatestCapacity.
      std::optional<TimeMs> newestMs;
    };
    std::vector<Target> targets;
    // Holds an index and not a pointer, as targets may move its elements while it grows. An empty
    // index remembers an ID to be skipped, so it is looked up once. The keys are views into
    // file.rows.
    std::unordered_map<std::string_view, std::optional<std::size_t>> targetOf;
    std::vector<std::optional<std::size_t>> rowTarget(file.rows.size());
    for (std::size_t i = 0; i < file.rows.size(); ++i) {
      const CapacityResult& row = file.rows[i];
      auto known = targetOf.find(row.cellId);
      if (known == targetOf.end()) {
        auto found = loadByCellId(row.cellId);
        if (!found.ok()) return Result{{}, found.error};
        std::optional<std::size_t> at;
        // A row with an empty ID never makes a record, even with createUnknown set.
        if (found.value || (file.createUnknown && !row.cellId.empty())) {
          at = targets.size();
          Target& t = targets.emplace_back();
          if (found.value) {
            t.summary = std::move(*found.value);
          } else {
            t.isNew = true;
            t.summary.cellId = row.cellId;
            // A new record starts as incoming: it has a capacity but no capture yet. The first
            // capture moves it on to tested, in captureAdded.
            t.summary.state = BatteryState::kIncoming;
            t.summary.createdMs = file.importedMs;
          }
        }
        known = targetOf.emplace(row.cellId, at).first;
      }
      rowTarget[i] = known->second;
      if (!known->second) {
        // Counts rows, not IDs: three lines of one unknown battery add 3.
        ++out.value.skipped;
        continue;
      }
      Target& t = targets[*known->second];
      // A row without a test time counts as measured at the import, the same rule that fills at_ms
      // below. The two must agree, or the summary would differ from what refresh reads.
      const TimeMs atMs = row.testedMs.value_or(file.importedMs);
      t.capacity.offer(row.capacityMilliampHour, atMs);
      t.energy.offer(row.energyWattHour, atMs);
      t.dcResistance.offer(row.dcResistanceMilliohm, atMs);
      t.newestMs = newest({t.newestMs, atMs});
    }

    // New records are written once, with their summary (they have only this file's results).
    for (Target& t : targets) {
      if (!t.isNew) continue;
      BatterySummary& b = t.summary;
      b.capacityMilliampHour = t.capacity.value;
      b.energyWattHour = t.energy.value;
      b.dcResistanceMilliohm = t.dcResistance.value;
      b.capacityMs = t.newestMs;
      b.lastMeasuredMs = t.newestMs;
      // A new record has no grading session, so this leaves it without a grade and not stale.
      grade(b);
      const auto made = insert(b);
      if (!made.ok()) return Result{{}, made.error};
      b.id = made.value;
      ++out.value.created;
    }

    // Goes through the rows in file order, so that the ids grow with the lines. The rule for
    // results of the same time rests on that, both in Latest and in the queries.
    for (std::size_t i = 0; i < file.rows.size(); ++i) {
      if (!rowTarget[i]) continue;
      const CapacityResult& row = file.rows[i];
      Statement& s = insertResult_;
      StatementScope scope(s);
      s.bind(1, importId);
      s.bind(2, targets[*rowTarget[i]].summary.id);
      s.bind(3, row.line);
      // The ordering time, with the import's time standing in; the next parameter keeps the file's
      // own test time and stays NULL if it has none.
      s.bind(4, row.testedMs.value_or(file.importedMs));
      s.bind(5, row.testedMs);
      s.bind(6, row.capacityMilliampHour);
      s.bind(7, row.energyWattHour);
      s.bind(8, row.dcResistanceMilliohm);
      s.bind(9, row.endVoltageVolt);
      if (auto done = s.run(); !done.ok()) return Result{{}, done.error};
      ++out.value.added;
    }

    // A record that had results: the file's newest value of a kind is the latest when it is no
    // older than every earlier result; otherwise its results are read again.
    for (Target& t : targets) {
      if (t.isNew) continue;
      BatterySummary& b = t.summary;
      // capacityMs is the newest time of any kind, so the test is strict on purpose of being
      // cheap: with 500 on record, a file value at 500 is taken, since its id is higher, while one
      // at 400 sends the battery to refresh, even if that kind was last measured at 300. A kind
      // the file does not hold never stands in the way.
      const auto newer = [&](const Latest& l) { return !l.value || !b.capacityMs || l.atMs >= *b.capacityMs; };
      if (newer(t.capacity) && newer(t.energy) && newer(t.dcResistance)) {
        // A kind the file has no value for keeps the one on record.
        if (t.capacity.value) b.capacityMilliampHour = t.capacity.value;
        if (t.energy.value) b.energyWattHour = t.energy.value;
        if (t.dcResistance.value) b.dcResistanceMilliohm = t.dcResistance.value;
        b.capacityMs = newest({b.capacityMs, t.newestMs});
        b.lastMeasuredMs = newest({b.capturedMs, b.capacityMs, b.selfDischargeMs});
        grade(b);
        // The narrow write is enough, as only capacity columns, the grade and the newest time were
        // changed in b.
        if (auto done = writeCapacity(b); !done.ok()) return Result{{}, done.error};
      } else if (auto done = refresh(b, {false, true, false}); !done.ok()) {
        return Result{{}, done.error};
      }
    }
    {
      Statement& s = finishImport_;
      StatementScope scope(s);
      s.bind(1, importId);
      s.bind(2, out.value.added);
      s.bind(3, out.value.created);
      s.bind(4, out.value.skipped);
      if (auto done = s.run(); !done.ok()) return Result{{}, done.error};
    }
    if (auto committed = tx.commit(); !committed.ok()) return Result{{}, committed.error};
    // Set only after the commit, so a result that carries an import id refers to an import that is
    // stored.
    out.value.importId = importId;
    return out;
  });
}

// Stores one self-discharge measurement and brings the battery's summary up to date in the same
// transaction. The battery must have a record already; unlike a capture, this never makes one.
LogResult<RowId> SqliteBatteries::recordSelfDischarge(const SelfDischargeRecord& r) {
  return guarded(kOpSelfDischarge, [&]() -> LogResult<RowId> {
    if (readOnly_) return {0, LogError{kOpSelfDischarge, "the log is open for reading only"}};
    Transaction tx(db_, kOpSelfDischarge);
    if (auto begun = tx.begin(); !begun.ok()) return failed<RowId>(begun.error);
    profiles_.clear();
    auto found = loadByCellId(r.cellId);
    if (!found.ok()) return failed<RowId>(found.error);
    if (!found.value) return {0, LogError{kOpSelfDischarge, "no battery " + r.cellId}};
    LogResult<RowId> id;
    {
      Statement& s = insertSelfDischarge_;
      StatementScope scope(s);
      s.bind(1, found.value->id);
      s.bind(2, r.measuredMs);
      s.bind(3, r.voltageVolt);
      s.bind(4, r.resistanceMilliohm);
      s.bind(5, r.temperatureCelsius);
      // 0 stands for no earlier capture and is stored as NULL, so the column holds either a real
      // capture id or nothing.
      s.bind(6, r.earlierCaptureId != 0 ? std::optional<RowId>(r.earlierCaptureId) : std::nullopt);
      s.bind(7, r.earlierMs);
      s.bind(8, r.earlierVoltageVolt);
      s.bind(9, r.dropMillivolt);
      s.bind(10, r.restMs);
      s.bind(11, r.millivoltPerDay);
      s.bind(12, r.limitMillivoltPerDay);
      s.bind(13, static_cast<int>(r.verdict));
      id = returnedId(s);
    }
    if (!id.ok()) return id;
    // The latest measurement is read again and not taken from r, since r may be dated before one
    // already stored.
    if (auto done = refresh(*found.value, {false, false, true}); !done.ok()) return failed<RowId>(done.error);
    if (auto committed = tx.commit(); !committed.ok()) return failed<RowId>(committed.error);
    return id;
  });
}

// Applies one edit to several batteries, or to none of them if an ID is unknown; the unknown IDs
// then come back in the outcome without an error. Fields the edit leaves unset are not touched.
LogResult<EditOutcome> SqliteBatteries::editBatteries(const std::vector<std::string>& cellIds, const BatteryEdit& edit,
                                                      TimeMs atMs) {
  return guarded(kOpEdit, [&]() -> LogResult<EditOutcome> {
    using Result = LogResult<EditOutcome>;
    if (readOnly_) return Result{{}, LogError{kOpEdit, "the log is open for reading only"}};
    Transaction tx(db_, kOpEdit);
    if (auto begun = tx.begin(); !begun.ok()) return Result{{}, begun.error};
    profiles_.clear();
    Result out;
    std::vector<BatterySummary> batteries;
    std::unordered_set<std::string_view> seen;
    for (const std::string& id : cellIds) {
      // A battery named twice is edited once. A second copy, loaded before the first was changed,
      // would note the same changes again.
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
      // Handles the three text fields alike. An unset value or one equal to the present text is no
      // change; an empty text is a value and clears the field. The change is noted first, while
      // current still holds the old text.
      const auto text = [&](BatteryField field, std::string& current, const std::optional<std::string>& wanted) -> LogStatus {
        if (!wanted || *wanted == current) return {};
        if (auto done = change(b.id, atMs, field, current, *wanted); !done.ok()) return done;
        current = *wanted;
        ++changes;
        return {};
      };
      if (auto done = text(BatteryField::kModel, b.model, edit.model); !done.ok()) return Result{{}, done.error};
      if (edit.nominalCapacityMilliampHour && *edit.nominalCapacityMilliampHour != b.nominalCapacityMilliampHour) {
        if (auto done = change(b.id, atMs, BatteryField::kNominalCapacity, optionalText(b.nominalCapacityMilliampHour),
                               optionalText(*edit.nominalCapacityMilliampHour));
            !done.ok())
          return Result{{}, done.error};
        b.nominalCapacityMilliampHour = *edit.nominalCapacityMilliampHour;
        ++changes;
        // The nominal capacity is the only field edited here that goes into BatteryValues, so the
        // grade is worked out again for it alone.
        regrade = true;
      }
      if (edit.state && *edit.state != b.state) {
        if (auto done = setState(b, *edit.state, atMs); !done.ok()) return Result{{}, done.error};
        ++changes;
      }
      if (auto done = text(BatteryField::kLocation, b.location, edit.location); !done.ok()) return Result{{}, done.error};
      if (auto done = text(BatteryField::kNotes, b.notes, edit.notes); !done.ok()) return Result{{}, done.error};
      // A battery that already had the wanted values is neither written nor counted.
      if (changes == 0) continue;
      if (regrade) grade(b);
      if (auto done = write(b); !done.ok()) return Result{{}, done.error};
      // Counts batteries, while changes counts fields: a new location for two batteries and new
      // notes for one of them give 2 and 3.
      ++out.value.batteries;
      out.value.changes += changes;
    }
    if (auto committed = tx.commit(); !committed.ok()) return Result{{}, committed.error};
    return out;
  });
}

// Works out the grades again for the stale batteries or for the whole table, and returns how many
// grades came out different. It reads its own short list of columns and sets only the grade,
// without loading full summaries.
LogResult<std::int64_t> SqliteBatteries::recomputeGrades(bool staleOnly) {
  return guarded(kOpRecompute, [&]() -> LogResult<std::int64_t> {
    if (readOnly_) return {0, LogError{kOpRecompute, "the log is open for reading only"}};
    // Without a grader each grade would be wiped and its stale mark cleared, so the call is
    // refused before it begins.
    if (!grader_) return {0, LogError{kOpRecompute, "no grading rules given"}};
    Transaction tx(db_, kOpRecompute);
    if (auto begun = tx.begin(); !begun.ok()) return failed<std::int64_t>(begun.error);
    profiles_.clear();
    struct Input {
      RowId id;
      std::optional<RowId> session;
      BatteryValues values;
      std::optional<std::string> grade;
      bool stale;
    };
    std::vector<Input> inputs;
    {
      StatementScope scope(gradeInputs_);
      gradeInputs_.bind(1, staleOnly ? 1 : 0);
      auto rows = collect<Input>(gradeInputs_, [](const Statement& s) {
        Input in;
        in.id = s.int64(0);
        in.session = s.optionalInt64(1);
        in.values = {s.optionalReal(2), s.optionalReal(3), s.optionalReal(4),
                     s.optionalReal(5), s.optionalReal(6), s.optionalReal(7)};
        in.grade = s.optionalText(8);
        in.stale = s.int64(9) != 0;
        return in;
      });
      if (!rows.ok()) return failed<std::int64_t>(rows.error);
      // All inputs are held in memory and the query is finished before the first update, since the
      // updates change grade_stale, the column the query selects by.
      inputs = std::move(rows.value);
    }
    std::int64_t changed = 0;
    for (const Input& in : inputs) {
      std::optional<std::string> grade;
      // A battery without a grading session, or whose session has no profile, ends up with no
      // grade, the same as in grade().
      if (in.session) {
        const auto profile = profileOf(*in.session);
        if (!profile.ok()) return failed<std::int64_t>(profile.error);
        if (profile.value) grade = grader_->grade(*profile.value, in.values);
      }
      // Rows that would not change are not written. A stale one is written even if its grade is
      // the same, to clear the mark; it is then not counted, because only a different grade adds
      // to changed.
      if (grade == in.grade && !in.stale) continue;
      StatementScope scope(setGrade_);
      setGrade_.bind(1, in.id);
      bindGrade(setGrade_, 2, grade);
      if (auto done = setGrade_.run(); !done.ok()) return failed<std::int64_t>(done.error);
      if (grade != in.grade) ++changed;
    }
    if (auto committed = tx.commit(); !committed.ok()) return failed<std::int64_t>(committed.error);
    return {changed, std::nullopt};
  });
}

// --- packs ---

// Why the battery cannot join a pack, or nothing when it can.
std::optional<std::string> SqliteBatteries::cannotJoin(const std::optional<BatterySummary>& b, const std::string& cellId) {
  // Must be tested first, as the checks below look into the record. The first reason found is
  // returned as the text shown to the user, and an empty result means the battery can join.
  if (!b) return "battery " + cellId + " has no record";
  // The pack's place is filled from the record's resistance and voltage, so both must be there
  // before the battery joins.
  if (!b->resistanceMilliohm || !b->voltageVolt) return "battery " + cellId + " has no R and V measured";
  if (b->state == BatteryState::kScrapped) return "battery " + cellId + " is scrapped";
  if (b->packId) return "battery " + cellId + " is in pack " + packIdText(*b->packId) + " already";
  return std::nullopt;
}

// Adds the move to the history, puts it into b and stores b. It does not touch the pack's places
// in pack_cell; the callers do that themselves.
LogStatus SqliteBatteries::movePackCell(BatterySummary& b, RowId packId, bool joined, int group, int position,
                                        TimeMs atMs) {
  {
    StatementScope scope(insertPackMove_);
    insertPackMove_.bind(1, b.id);
    insertPackMove_.bind(2, packId);
    insertPackMove_.bind(3, atMs);
    insertPackMove_.bind(4, joined ? 1 : 0);
    insertPackMove_.bind(5, group);
    insertPackMove_.bind(6, position);
    if (auto done = insertPackMove_.run(); !done.ok()) return done;
  }
  // applyPackMove hands back the state to change to, if there is one. It must leave b.state as it
  // was, because setState compares with it and notes it as the old value.
  if (const auto state = applyPackMove(b, packId, joined, group, position)) {
    if (auto done = setState(b, *state, atMs); !done.ok()) return done;
  }
  return write(b);
}

// Saves a pack put together from battery records. The request is checked by itself first, then the
// batteries under the transaction, and only then is something written, so a refusal leaves no
// half-made pack.
LogResult<RowId> SqliteBatteries::saveBatteryPack(const BatteryPackRequest& pack) {
  return guarded(kOpSavePack, [&]() -> LogResult<RowId> {
    const auto refused = [](std::string why) { return LogResult<RowId>{0, LogError{kOpSavePack, std::move(why)}}; };
    if (readOnly_) return refused("the log is open for reading only");
    if (const auto problem = packRequestProblem(pack)) return refused(*problem);
    Transaction tx(db_, kOpSavePack);
    if (auto begun = tx.begin(); !begun.ok()) return failed<RowId>(begun.error);
    profiles_.clear();
    std::vector<BatterySummary> batteries;
    for (const BatteryPackCell& c : pack.cells) {
      auto found = loadByCellId(c.cellId);
      if (!found.ok()) return failed<RowId>(found.error);
      if (auto why = cannotJoin(found.value, c.cellId)) return refused(*why);
      // Kept in the order of pack.cells, so batteries[i] is the battery of cell i in the loop
      // below.
      batteries.push_back(std::move(*found.value));
    }
    LogResult<RowId> holder;
    {
      // A pack belongs to a sort session, so one is made to hold it. Its start and finish are both
      // the time the pack was made, as ?3 fills the two columns.
      StatementScope scope(insertHolder_);
      insertHolder_.bind(1, pack.holderName);
      insertHolder_.bind(2, pack.holderProfileJson);
      insertHolder_.bind(3, pack.madeMs);
      holder = returnedId(insertHolder_);
    }
    if (!holder.ok()) return holder;
    LogResult<RowId> id;
    {
      Statement& s = insertBatteryPack_;
      StatementScope scope(s);
      s.bind(1, holder.value);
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
    for (std::size_t i = 0; i < pack.cells.size(); ++i) {
      const BatteryPackCell& c = pack.cells[i];
      {
        // The place copies resistance, voltage and grade out of the battery's row as they are now.
        // Later measurements change the battery and not this copy.
        StatementScope scope(insertPackCellOf_);
        insertPackCellOf_.bind(1, id.value);
        insertPackCellOf_.bind(2, c.group);
        insertPackCellOf_.bind(3, c.position);
        insertPackCellOf_.bind(4, batteries[i].id);
        if (auto done = insertPackCellOf_.run(); !done.ok()) return failed<RowId>(done.error);
      }
      if (auto moved = movePackCell(batteries[i], id.value, true, c.group, c.position, pack.madeMs); !moved.ok())
        return failed<RowId>(moved.error);
    }
    if (auto committed = tx.commit(); !committed.ok()) return failed<RowId>(committed.error);
    return id;
  });
}

// Returns the pack with its cells in the order of group and position, or an empty value when there
// is no such pack. The cells are those in place now, after any exchanges.
LogResult<std::optional<PackRow>> SqliteBatteries::packById(RowId packId) {
  return guarded(kOpBatteries, [&]() -> LogResult<std::optional<PackRow>> {
    LogResult<std::optional<PackRow>> out;
    {
      StatementScope scope(packById_);
      packById_.bind(1, packId);
      const auto row = packById_.step();
      if (!row.ok()) return {{}, row.error};
      if (!row.value) return out;
      const Statement& s = packById_;
      PackRow p;
      p.id = s.int64(0);
      p.sortSession = s.int64(1);
      p.pack.madeMs = s.int64(2);
      p.pack.series = intAt(s, 3);
      p.pack.parallel = intAt(s, 4);
      p.pack.matchVoltage = s.int64(5) != 0;
      p.pack.voltageLimitVolt = s.real(6);
      p.pack.spreadMilliohm = s.real(7);
      p.pack.spreadPercent = s.real(8);
      out.value = std::move(p);
    }
    StatementScope scope(cellsOfPack_);
    cellsOfPack_.bind(1, packId);
    auto cells = collect<PackCellEntry>(cellsOfPack_, [](const Statement& s) {
      PackCellEntry c;
      c.group = intAt(s, 0);
      c.position = intAt(s, 1);
      // A battery that never had a capture leaves NULL here; 0 stands for that in PackCellEntry,
      // as packSaved expects.
      c.captureId = s.optionalInt64(2).value_or(0);
      c.cellId = s.text(3);
      c.resistanceMilliohm = s.real(4);
      c.voltageVolt = s.real(5);
      c.grade = s.text(6);
      return c;
    });
    if (!cells.ok()) return {{}, cells.error};
    out.value->pack.cells = std::move(cells.value);
    return out;
  });
}

// Lists the moves into and out of the pack, oldest first, including cells that are no longer in
// it.
LogResult<std::vector<PackHistoryRow>> SqliteBatteries::packHistory(RowId packId) {
  return guarded(kOpBatteries, [&] {
    StatementScope scope(packHistory_);
    packHistory_.bind(1, packId);
    return collect<PackHistoryRow>(packHistory_, [](const Statement& s) {
      return PackHistoryRow{s.int64(0), s.int64(1), s.text(2), s.int64(3) != 0, intAt(s, 4), intAt(s, 5)};
    });
  });
}

// Takes a cell out of a pack and puts a spare in its place, or leaves the place out if spareId is
// empty. The steps run in one transaction, so the place, both batteries and the history change
// together.
LogStatus SqliteBatteries::changePackCell(RowId packId, const std::string& cellId, const std::string& spareId,
                                          TimeMs atMs) {
  const auto result = guarded(kOpChangePack, [&]() -> LogResult<RowId> {
    const auto refused = [](std::string why) { return LogResult<RowId>{0, LogError{kOpChangePack, std::move(why)}}; };
    if (readOnly_) return refused("the log is open for reading only");
    Transaction tx(db_, kOpChangePack);
    if (auto begun = tx.begin(); !begun.ok()) return failed<RowId>(begun.error);
    profiles_.clear();
    int group = 0, position = 0;
    {
      StatementScope scope(packCellPlace_);
      packCellPlace_.bind(1, packId);
      packCellPlace_.bind(2, cellId);
      const auto row = packCellPlace_.step();
      if (!row.ok()) return failed<RowId>(row.error);
      // The place is looked up inside the transaction, so it can't be changed by another program
      // before this one acts on it.
      if (!row.value) return refused("battery " + cellId + " is not in pack " + packIdText(packId));
      group = intAt(packCellPlace_, 0);
      position = intAt(packCellPlace_, 1);
    }
    auto leaving = loadByCellId(cellId);
    if (!leaving.ok()) return failed<RowId>(leaving.error);
    std::optional<BatterySummary> joining;
    if (!spareId.empty()) {
      auto found = loadByCellId(spareId);
      if (!found.ok()) return failed<RowId>(found.error);
      // Checked before the leaving cell is moved. A battery given as its own spare is therefore
      // refused, since its record still names the pack.
      if (auto why = cannotJoin(found.value, spareId)) return refused(*why);
      joining = std::move(found.value);
    }
    // The cell may have no battery record. Its place is then still changed, but there is no record
    // to update and no leaving move to note.
    if (leaving.value) {
      if (auto moved = movePackCell(*leaving.value, packId, false, group, position, atMs); !moved.ok())
        return failed<RowId>(moved.error);
    }
    // With a spare the place's row is filled again; without one it is deleted, and the pack keeps
    // its series and parallel numbers with one cell fewer.
    Statement& place = joining ? refillPackCell_ : deletePackCell_;
    {
      StatementScope scope(place);
      place.bind(1, packId);
      place.bind(2, group);
      place.bind(3, position);
      // Only the refill has a fourth parameter; the delete ends at ?3.
      if (joining) place.bind(4, joining->id);
      if (auto done = place.run(); !done.ok()) return failed<RowId>(done.error);
    }
    if (joining) {
      // Comes after the leaving move, so at the same time stamp the history shows the old cell
      // going out before the spare comes in.
      if (auto moved = movePackCell(*joining, packId, true, group, position, atMs); !moved.ok())
        return failed<RowId>(moved.error);
    }
    if (auto committed = tx.commit(); !committed.ok()) return failed<RowId>(committed.error);
    return LogResult<RowId>{packId, std::nullopt};
  });
  // The pack's id only gives the guarded call a value to return; the caller needs just the error,
  // if there is one.
  return LogStatus{result.error};
}

}  // namespace varnodek::log::sqlite
