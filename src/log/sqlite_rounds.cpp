// The maintenance rounds in SQLite. Each write is one transaction that checks what it is
// given first (a clear refusal, never a half-made string or round); every value is bound.
#include "log/sqlite_rounds.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>

#include "log/battery_records.h"
#include "log/sqlite_helpers.h"

namespace varnodek::log::sqlite {

namespace {

// --- SQL: constant text only ---

constexpr const char* kSites = R"sql(
SELECT s.id, s.name, s.address, s.notes, s.created_ms,
       (SELECT count(*) FROM battery_string AS b WHERE b.site_id = s.id)
FROM site AS s ORDER BY s.name, s.id
)sql";
// The columns are those of kSites in the same order, so siteAt reads both. addSite also steps this
// query to see whether a name is taken.
constexpr const char* kSiteByName = R"sql(
SELECT s.id, s.name, s.address, s.notes, s.created_ms,
       (SELECT count(*) FROM battery_string AS b WHERE b.site_id = s.id)
FROM site AS s WHERE s.name = ?1
)sql";

// stringAt reads these columns by number, 0 for s.id up to 18 for s.voltage_level. A column put in
// the middle would shift the later ones without a compile error, so add new ones at the end and in
// stringAt. The text ends with a space because the WHERE or ORDER BY literal is joined straight
// onto it.
#define VARNODEK_STRING_SELECT                                                                         \
  "SELECT s.id, s.site_id, s.name, s.block_count, s.block_model, s.nominal_v, s.chemistry, s.install_day, " \
  "s.created_ms, site.name, s.baseline_round_id, (SELECT count(*) FROM round AS r WHERE r.string_id = s.id), " \
  "s.check_pct, s.replace_pct, s.median_pct, s.median_level, s.min_v, s.max_v, s.voltage_level "            \
  "FROM battery_string AS s JOIN site ON site.id = s.site_id "

constexpr const char* kStrings = VARNODEK_STRING_SELECT "WHERE s.site_id = ?1 ORDER BY s.name, s.id";
// site.id comes before s.name so that the strings of one site stay together even if two sites were
// to sort under equal names.
constexpr const char* kAllStrings = VARNODEK_STRING_SELECT "ORDER BY site.name, site.id, s.name, s.id";
constexpr const char* kStringById = VARNODEK_STRING_SELECT "WHERE s.id = ?1";
// A string is named by its site and its own name together, so two sites may each have a string
// "A".
constexpr const char* kStringByName = VARNODEK_STRING_SELECT "WHERE site.name = ?1 AND s.name = ?2";

// Removed blocks are listed too: a position whose block was replaced once gives two rows, and
// removed_ms, NULL for the block still in place, tells them apart.
constexpr const char* kBlocks = R"sql(
SELECT sb.id, sb.position, sb.battery_id, b.cell_id, sb.installed_ms, sb.removed_ms
FROM string_block AS sb JOIN battery AS b ON b.id = sb.battery_id
WHERE sb.string_id = ?1 ORDER BY sb.position, sb.id
)sql";

// roundAt reads these columns by number, 0 to 13. The subquery counts positions rather than takes:
// with current takes at blocks 1 and 2 and a superseded one at block 2, it gives 2. The last
// column is the string's block count, which the writes use to check positions.
#define VARNODEK_ROUND_SELECT                                                                          \
  "SELECT r.id, r.string_id, site.name, s.name, r.started_ms, r.ended_ms, r.state, r.operator, r.float_v, " \
  "r.float_a, r.room_t, r.next_position, "                                                              \
  "(SELECT count(DISTINCT t.position) FROM round_take AS t WHERE t.round_id = r.id AND t.current = 1), "  \
  "s.block_count FROM round AS r JOIN battery_string AS s ON s.id = r.string_id JOIN site ON site.id = s.site_id "

// One string's rounds come oldest first, as a history to follow, while kAllRounds below puts the
// newest first. A caller of rounds() gets a different order depending on its argument.
constexpr const char* kRounds = VARNODEK_ROUND_SELECT "WHERE r.string_id = ?1 ORDER BY r.started_ms, r.id";
constexpr const char* kAllRounds = VARNODEK_ROUND_SELECT "ORDER BY r.started_ms DESC, r.id DESC";
constexpr const char* kRoundById = VARNODEK_ROUND_SELECT "WHERE r.id = ?1";
// 1 and 2 are stored RoundState numbers, written by kInsertRound and by the cast in setRoundState.
// A change to the enum's values has to be made here as well.
constexpr const char* kUnfinished = VARNODEK_ROUND_SELECT "WHERE r.state IN (1, 2) ORDER BY r.started_ms DESC, r.id DESC";

// takeAt reads these columns by number, 0 to 10. The battery is joined from the take itself and
// not from the string's present block, so a reading keeps the ID of the block that was measured
// even after that block has been replaced.
#define VARNODEK_TAKE_SELECT                                                                          \
  "SELECT t.id, t.round_id, t.battery_id, b.cell_id, t.position, t.taken_ms, t.r, t.v, t.t, t.manual, " \
  "t.current FROM round_take AS t JOIN battery AS b ON b.id = t.battery_id "

// There is no filter on current, so a block measured again in the round shows both its superseded
// and its current take, in the order of their row ids.
constexpr const char* kTakes = VARNODEK_TAKE_SELECT "WHERE t.round_id = ?1 ORDER BY t.id";
// Only current takes count here, which leaves at most the standing reading for a block in a round.
// Rounds are not filtered by state, so the readings of an unfinished round are included.
constexpr const char* kStringTakes = VARNODEK_TAKE_SELECT
    "JOIN round AS r ON r.id = t.round_id WHERE r.string_id = ?1 AND t.current = 1 "
    "ORDER BY r.started_ms, r.id, t.position";

// This matches the battery's own ID across rounds and strings, and superseded takes are included;
// the caller can tell them by TakeRow's current flag.
constexpr const char* kBatteryTakes = VARNODEK_TAKE_SELECT "WHERE b.cell_id = ?1 ORDER BY t.taken_ms, t.id";

// A reference belongs to a battery, not to a position, so a replacement block starts without one.
// Removed blocks are not filtered out, and their references are listed beside those of the blocks
// in place.
constexpr const char* kReferences = R"sql(
SELECT b.cell_id, br.r, br.set_ms FROM block_reference AS br
JOIN string_block AS sb ON sb.battery_id = br.battery_id JOIN battery AS b ON b.id = br.battery_id
WHERE sb.string_id = ?1 ORDER BY sb.position, sb.id
)sql";

// RETURNING hands back the new row's id as a result row of the INSERT itself, so this statement is
// stepped through returnedId and not just run.
constexpr const char* kInsertSite = R"sql(
INSERT INTO site (name, address, notes, created_ms) VALUES (?1, ?2, ?3, ?4) RETURNING id
)sql";
constexpr const char* kInsertString = R"sql(
INSERT INTO battery_string (site_id, name, block_count, block_model, nominal_v, chemistry, install_day, created_ms)
VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8) RETURNING id
)sql";
// The search covers the whole battery table, not only blocks in strings, so a string's block
// cannot share an ID with any other battery in the log.
constexpr const char* kBatteryByCellId = "SELECT id FROM battery WHERE cell_id = ?1";
// In a string, a block is in a pack of its own kind: 已组包.
constexpr const char* kInsertBattery = R"sql(
INSERT INTO battery (cell_id, model, state, location, created_ms) VALUES (?1, ?2, 4, ?3, ?4) RETURNING id
)sql";
// removed_ms is left out of the column list. A NULL there is what kBlockAt and kBlockBattery take
// to mean that the block is in place.
constexpr const char* kInsertBlock = R"sql(
INSERT INTO string_block (string_id, position, battery_id, installed_ms) VALUES (?1, ?2, ?3, ?4)
)sql";
// Finds the block now in place and what its replacement may take over: the state is needed for the
// change record, and the model and location are passed on to the new battery.
constexpr const char* kBlockAt = R"sql(
SELECT sb.id, sb.battery_id, b.state, b.model, b.location FROM string_block AS sb
JOIN battery AS b ON b.id = sb.battery_id
WHERE sb.string_id = ?1 AND sb.position = ?2 AND sb.removed_ms IS NULL
)sql";
// Removed blocks and the one in place are both counted, so a position that still has its first
// block gives 1. replaceBlock uses that count directly as the number of the next replacement.
constexpr const char* kReplacementsAt = "SELECT count(*) FROM string_block WHERE string_id = ?1 AND position = ?2";
// The row is dated, not deleted, so the position's history remains and kReplacementsAt goes on
// counting it.
constexpr const char* kRemoveBlock = "UPDATE string_block SET removed_ms = ?2 WHERE id = ?1";
// The 5 has to agree with BatteryState::kScrapped, which replaceBlock compares the old state with
// and writes in the change record.
constexpr const char* kScrapBattery = "UPDATE battery SET state = 5 WHERE id = ?1";
constexpr const char* kInsertChange = R"sql(
INSERT INTO battery_change (battery_id, at_ms, field, old_value, new_value) VALUES (?1, ?2, ?3, ?4, ?5)
)sql";
constexpr const char* kRoundOfString = "SELECT string_id FROM round WHERE id = ?1";
// Binding NULL as ?2 takes the baseline away.
constexpr const char* kSetBaseline = "UPDATE battery_string SET baseline_round_id = ?2 WHERE id = ?1";
// Being in a string at some time is enough: removed_ms is not looked at, so a block that was taken
// out can still have its reference set or cleared.
constexpr const char* kBatteryInString = R"sql(
SELECT b.id FROM battery AS b JOIN string_block AS sb ON sb.battery_id = b.id WHERE b.cell_id = ?1
)sql";
// One row for a battery: a second reference overwrites the value and its time. ON CONFLICT
// (battery_id) needs a unique or primary key on that column, or SQLite refuses to prepare the
// statement.
constexpr const char* kUpsertReference = R"sql(
INSERT INTO block_reference (battery_id, r, set_ms) VALUES (?1, ?2, ?3)
ON CONFLICT (battery_id) DO UPDATE SET r = excluded.r, set_ms = excluded.set_ms
)sql";
constexpr const char* kDeleteReference = "DELETE FROM block_reference WHERE battery_id = ?1";
// A new round starts in state 1 with block 1 as the next to measure; both are fixed here, not
// taken from the caller.
constexpr const char* kInsertRound = R"sql(
INSERT INTO round (string_id, started_ms, state, operator, next_position) VALUES (?1, ?2, 1, ?3, 1) RETURNING id
)sql";
constexpr const char* kBlockBattery = R"sql(
SELECT battery_id FROM string_block WHERE string_id = ?1 AND position = ?2 AND removed_ms IS NULL
)sql";
// The earlier reading is kept and only loses its current mark. This has to run before kInsertTake:
// run afterwards, it would match the new take as well and leave the position with no current
// reading.
constexpr const char* kSupersede = R"sql(
UPDATE round_take SET current = 0 WHERE round_id = ?1 AND position = ?2 AND current = 1
)sql";
constexpr const char* kInsertTake = R"sql(
INSERT INTO round_take (round_id, position, battery_id, taken_ms, r, v, t, manual, current)
VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, 1) RETURNING id
)sql";
constexpr const char* kSetNext = "UPDATE round SET next_position = ?2 WHERE id = ?1";
constexpr const char* kSetFigures = "UPDATE round SET float_v = ?2, float_a = ?3, room_t = ?4 WHERE id = ?1";
// The seven limits are written together, so a limit the caller leaves empty is stored as NULL and
// replaces what was there.
constexpr const char* kSetAlarms = R"sql(
UPDATE battery_string SET check_pct = ?2, replace_pct = ?3, median_pct = ?4, median_level = ?5, min_v = ?6,
  max_v = ?7, voltage_level = ?8 WHERE id = ?1
)sql";
// ended_ms is written with each change of state, so whoever runs this must supply NULL for a round
// that has not ended.
constexpr const char* kSetState = "UPDATE round SET state = ?2, ended_ms = ?3 WHERE id = ?1";

// These texts go into LogError as the operation that failed. prepare uses kOpRead for the reading
// statements and kOpStep for the rest, since a statement such as setNext_ serves more than one
// write.
constexpr const char* kOpRead = "read maintenance rounds";
constexpr const char* kOpStep = "maintenance rounds";
constexpr const char* kOpAddSite = "add a site";
constexpr const char* kOpAddString = "add a string";
constexpr const char* kOpReplace = "replace a block";
constexpr const char* kOpBaseline = "set the baseline round";
constexpr const char* kOpReference = "set a reference value";
constexpr const char* kOpBeginRound = "begin a round";
constexpr const char* kOpTake = "take a block's reading";
constexpr const char* kOpNext = "move in a round";
constexpr const char* kOpFigures = "set the string's figures";
constexpr const char* kOpState = "set a round's state";
constexpr const char* kOpAlarms = "set a string's alarm limits";

// Reads the row the statement stands on; the column numbers follow kSites and kSiteByName.
SiteRow siteAt(const Statement& s) {
  SiteRow row;
  row.id = s.int64(0);
  row.site = SiteRecord{s.text(1), s.text(2), s.text(3), s.int64(4)};
  row.stringCount = s.int64(5);
  return row;
}

// Reads the row the statement stands on, by the column order of VARNODEK_STRING_SELECT. Nullable
// columns go through the optional readers, so a voltage or day that was not given stays empty and
// does not turn into 0.
StringRow stringAt(const Statement& s) {
  StringRow row;
  row.id = s.int64(0);
  row.string.site = s.int64(1);
  row.string.name = s.text(2);
  row.string.blockCount = intAt(s, 3);
  row.string.blockModel = s.text(4);
  row.string.nominalVoltageVolt = s.optionalReal(5);
  row.string.chemistry = s.text(6);
  row.string.installDays = s.optionalInt64(7);
  row.string.createdMs = s.int64(8);
  row.siteName = s.text(9);
  row.baselineRound = s.optionalInt64(10);
  row.roundCount = s.int64(11);
  // Keeps NULL apart from 0: a level that was not set comes back empty, while a stored 0 comes
  // back as 0.
  const auto level = [&](int column) -> std::optional<int> {
    const auto v = s.optionalInt64(column);
    if (!v) return std::nullopt;
    return static_cast<int>(*v);
  };
  // The values are matched to StringAlarms by position, so the order of its fields and the order
  // of columns 12 to 18 must change together.
  row.alarms = StringAlarms{s.optionalReal(12), s.optionalReal(13), s.optionalReal(14), level(15),
                            s.optionalReal(16), s.optionalReal(17), level(18)};
  return row;
}

// A round with its string's block count. RoundRow has no place for the count, but addTake and
// setNextPosition need it to check positions, and one query gives both.
struct LoadedRound {
  RoundRow row;
  int blockCount = 0;
};

// Reads the row the statement stands on, by the column order of VARNODEK_ROUND_SELECT. Lists keep
// only the row part; lockedRound keeps the block count as well.
LoadedRound roundAt(const Statement& s) {
  LoadedRound out;
  RoundRow& row = out.row;
  row.id = s.int64(0);
  row.string = s.int64(1);
  row.siteName = s.text(2);
  row.stringName = s.text(3);
  row.startedMs = s.int64(4);
  row.endedMs = s.optionalInt64(5);
  const int state = intAt(s, 6);
  // A state this program does not know (a damaged row) reads as running: resumable, not lost.
  row.state = isRoundState(state) ? static_cast<RoundState>(state) : RoundState::kRunning;
  row.operatorName = s.text(7);
  row.figures = RoundFigures{s.optionalReal(8), s.optionalReal(9), s.optionalReal(10)};
  row.nextPosition = intAt(s, 11);
  row.takenCount = s.int64(12);
  out.blockCount = intAt(s, 13);
  return out;
}

// Two kinds of battery key are filled in: battery is the table's row id, batteryId the ID text of
// the battery. Temperature alone among the three readings may be empty.
TakeRow takeAt(const Statement& s) {
  TakeRow row;
  row.id = s.int64(0);
  row.round = s.int64(1);
  row.battery = s.int64(2);
  row.batteryId = s.text(3);
  row.take.position = intAt(s, 4);
  row.take.takenMs = s.int64(5);
  row.take.resistanceMilliohm = s.real(6);
  row.take.voltageVolt = s.real(7);
  row.take.temperatureCelsius = s.optionalReal(8);
  row.take.manual = s.int64(9) != 0;
  row.current = s.int64(10) != 0;
  return row;
}

// Builds the error for a request turned down by a rule here, in the same form as an error from
// SQLite, so callers handle one type.
LogError refusal(const char* operation, std::string message) { return LogError{operation, std::move(message)}; }

// An absent value passes; NaN and the infinities do not. SQLite stores a bound NaN as NULL, so
// without this check a bad figure would look like one that was not given.
bool finiteOrNone(const std::optional<double>& v) { return !v || std::isfinite(*v); }

}  // namespace

// Compiles the statements once, before any other method is used, and stops at the first that
// fails. For a log opened for reading, only those marked as reads are compiled and the others stay
// empty, which is why the writing methods call refuseReadOnly first.
LogStatus SqliteRounds::prepare(bool readOnly) {
  readOnly_ = readOnly;
  struct Prepared {
    // A pointer to the member that receives the statement, so one loop can fill them all. A new
    // query needs its member, its text and a line in this table.
    Statement SqliteRounds::*member;
    const char* sql;
    // True when a reading method uses the statement. Lookups made only inside writes, such as
    // blockAt_ and roundOfString_, are false although they are SELECTs.
    bool reads;
  };
  const Prepared all[] = {
      {&SqliteRounds::sites_, kSites, true},
      {&SqliteRounds::siteByName_, kSiteByName, true},
      {&SqliteRounds::strings_, kStrings, true},
      {&SqliteRounds::allStrings_, kAllStrings, true},
      {&SqliteRounds::stringById_, kStringById, true},
      {&SqliteRounds::stringByName_, kStringByName, true},
      {&SqliteRounds::blocks_, kBlocks, true},
      {&SqliteRounds::rounds_, kRounds, true},
      {&SqliteRounds::allRounds_, kAllRounds, true},
      {&SqliteRounds::roundById_, kRoundById, true},
      {&SqliteRounds::unfinished_, kUnfinished, true},
      {&SqliteRounds::takes_, kTakes, true},
      {&SqliteRounds::stringTakes_, kStringTakes, true},
      {&SqliteRounds::batteryTakes_, kBatteryTakes, true},
      {&SqliteRounds::references_, kReferences, true},
      {&SqliteRounds::insertSite_, kInsertSite, false},
      {&SqliteRounds::insertString_, kInsertString, false},
      {&SqliteRounds::batteryByCellId_, kBatteryByCellId, false},
      {&SqliteRounds::insertBattery_, kInsertBattery, false},
      {&SqliteRounds::insertBlock_, kInsertBlock, false},
      {&SqliteRounds::blockAt_, kBlockAt, false},
      {&SqliteRounds::replacementsAt_, kReplacementsAt, false},
      {&SqliteRounds::removeBlock_, kRemoveBlock, false},
      {&SqliteRounds::scrapBattery_, kScrapBattery, false},
      {&SqliteRounds::insertChange_, kInsertChange, false},
      {&SqliteRounds::roundOfString_, kRoundOfString, false},
      {&SqliteRounds::setBaseline_, kSetBaseline, false},
      {&SqliteRounds::batteryInString_, kBatteryInString, false},
      {&SqliteRounds::upsertReference_, kUpsertReference, false},
      {&SqliteRounds::deleteReference_, kDeleteReference, false},
      {&SqliteRounds::insertRound_, kInsertRound, false},
      {&SqliteRounds::blockBattery_, kBlockBattery, false},
      {&SqliteRounds::supersede_, kSupersede, false},
      {&SqliteRounds::insertTake_, kInsertTake, false},
      {&SqliteRounds::setNext_, kSetNext, false},
      {&SqliteRounds::setFigures_, kSetFigures, false},
      {&SqliteRounds::setState_, kSetState, false},
      {&SqliteRounds::setAlarms_, kSetAlarms, false},
  };
  for (const Prepared& p : all) {
    if (readOnly && !p.reads) continue;
    auto statement = Statement::prepare(db_, p.sql, p.reads ? kOpRead : kOpStep);
    if (!statement.ok()) return LogStatus{statement.error};
    this->*p.member = std::move(statement.value);
  }
  return {};
}

// A writing method calls this before it touches a statement: in a read-only log the write
// statements were not prepared. The caller passes its own operation, so the refusal names what was
// asked for.
LogStatus SqliteRounds::refuseReadOnly(const char* operation) const {
  if (readOnly_) return LogStatus{LogError{operation, "the log is open for reading only"}};
  return {};
}

// --- reading ---

LogResult<std::vector<SiteRow>> SqliteRounds::sites() {
  return guarded(kOpRead, [&] {
    StatementScope scope(sites_);
    return collect<SiteRow>(sites_, siteAt);
  });
}

LogResult<std::optional<SiteRow>> SqliteRounds::siteByName(const std::string& name) {
  return guarded(kOpRead, [&]() -> LogResult<std::optional<SiteRow>> {
    StatementScope scope(siteByName_);
    siteByName_.bind(1, name);
    auto rows = collect<SiteRow>(siteByName_, siteAt);
    if (!rows.ok()) return failed<std::optional<SiteRow>>(rows.error);
    // An unknown name is not an error: the result is ok and its value is empty. The same holds for
    // string, stringByName and round.
    if (rows.value.empty()) return {};
    return {rows.value.front(), std::nullopt};
  });
}

LogResult<std::vector<StringRow>> SqliteRounds::strings(RowId site) {
  return guarded(kOpRead, [&] {
    // Site 0 stands for all sites. allStrings_ has no parameter, so the bind below is skipped for
    // it, and the scope is taken on whichever statement was chosen.
    Statement& s = site == 0 ? allStrings_ : strings_;
    StatementScope scope(s);
    if (site != 0) s.bind(1, site);
    return collect<StringRow>(s, stringAt);
  });
}

// Expects the caller to have opened the scope and bound the parameters, which lets lookups by id
// and by name share it. It returns the first row, or an empty value when there is none.
LogResult<std::optional<StringRow>> SqliteRounds::oneString(Statement& statement) {
  auto rows = collect<StringRow>(statement, stringAt);
  if (!rows.ok()) return failed<std::optional<StringRow>>(rows.error);
  if (rows.value.empty()) return {};
  return {rows.value.front(), std::nullopt};
}

LogResult<std::optional<StringRow>> SqliteRounds::string(RowId id) {
  return guarded(kOpRead, [&] {
    StatementScope scope(stringById_);
    stringById_.bind(1, id);
    return oneString(stringById_);
  });
}

LogResult<std::optional<StringRow>> SqliteRounds::stringByName(const std::string& site, const std::string& name) {
  return guarded(kOpRead, [&] {
    StatementScope scope(stringByName_);
    stringByName_.bind(1, site);
    stringByName_.bind(2, name);
    return oneString(stringByName_);
  });
}

LogResult<std::vector<StringBlock>> SqliteRounds::blocks(RowId string) {
  return guarded(kOpRead, [&] {
    StatementScope scope(blocks_);
    blocks_.bind(1, string);
    return collect<StringBlock>(blocks_, [](const Statement& s) {
      return StringBlock{s.int64(0), intAt(s, 1), s.int64(2), s.text(3), s.int64(4), s.optionalInt64(5)};
    });
  });
}

LogResult<std::vector<RoundRow>> SqliteRounds::rounds(RowId string) {
  return guarded(kOpRead, [&] {
    // String 0 stands for all strings. The order changes with it: newest first for all of them,
    // oldest first for a single one.
    Statement& s = string == 0 ? allRounds_ : rounds_;
    StatementScope scope(s);
    if (string != 0) s.bind(1, string);
    return collect<RoundRow>(s, [](const Statement& st) { return roundAt(st).row; });
  });
}

// Does the work of round() without the guard, which the caller provides.
LogResult<std::optional<RoundRow>> SqliteRounds::loadRound(RowId id) {
  StatementScope scope(roundById_);
  roundById_.bind(1, id);
  auto rows = collect<RoundRow>(roundById_, [](const Statement& st) { return roundAt(st).row; });
  if (!rows.ok()) return failed<std::optional<RoundRow>>(rows.error);
  if (rows.value.empty()) return {};
  return {rows.value.front(), std::nullopt};
}

LogResult<std::optional<RoundRow>> SqliteRounds::round(RowId id) {
  return guarded(kOpRead, [&] { return loadRound(id); });
}

LogResult<std::vector<RoundRow>> SqliteRounds::unfinishedRounds() {
  return guarded(kOpRead, [&] {
    StatementScope scope(unfinished_);
    return collect<RoundRow>(unfinished_, [](const Statement& st) { return roundAt(st).row; });
  });
}

LogResult<std::vector<TakeRow>> SqliteRounds::takes(RowId round) {
  return guarded(kOpRead, [&] {
    StatementScope scope(takes_);
    takes_.bind(1, round);
    return collect<TakeRow>(takes_, takeAt);
  });
}

// The standing readings of the string round by round, then by position, so one block's trend can
// be followed from the first round to the last.
LogResult<std::vector<TakeRow>> SqliteRounds::stringTakes(RowId string) {
  return guarded(kOpRead, [&] {
    StatementScope scope(stringTakes_);
    stringTakes_.bind(1, string);
    return collect<TakeRow>(stringTakes_, takeAt);
  });
}

LogResult<std::vector<TakeRow>> SqliteRounds::batteryTakes(const std::string& batteryId) {
  return guarded(kOpRead, [&] {
    StatementScope scope(batteryTakes_);
    batteryTakes_.bind(1, batteryId);
    return collect<TakeRow>(batteryTakes_, takeAt);
  });
}

LogResult<std::vector<BlockReference>> SqliteRounds::references(RowId string) {
  return guarded(kOpRead, [&] {
    StatementScope scope(references_);
    references_.bind(1, string);
    return collect<BlockReference>(references_, [](const Statement& s) {
      return BlockReference{s.text(0), s.real(1), s.int64(2)};
    });
  });
}

// --- writing ---

LogResult<RowId> SqliteRounds::addSite(const SiteRecord& site) {
  return guarded(kOpAddSite, [&]() -> LogResult<RowId> {
    // The read-only refusal comes before anything else, as in the other writes, because the
    // statements used below exist only in a log open for writing.
    if (auto ro = refuseReadOnly(kOpAddSite); !ro.ok()) return failed<RowId>(ro.error);
    if (site.name.empty()) return {0, refusal(kOpAddSite, "a site needs a name")};
    // The name check and the INSERT share one transaction, so no other connection can add the same
    // name between them.
    Transaction tx(db_, kOpAddSite);
    if (auto begun = tx.begin(); !begun.ok()) return failed<RowId>(begun.error);
    {
      StatementScope scope(siteByName_);
      siteByName_.bind(1, site.name);
      const auto row = siteByName_.step();
      if (!row.ok()) return failed<RowId>(row.error);
      if (row.value) return {0, refusal(kOpAddSite, "there is a site " + site.name + " already")};
    }
    // Declared outside the block so that the scope on insertSite_ has ended before the commit.
    // SQLite refuses a COMMIT while a writing statement is still in progress.
    LogResult<RowId> id;
    {
      StatementScope scope(insertSite_);
      insertSite_.bind(1, site.name);
      insertSite_.bind(2, site.address);
      insertSite_.bind(3, site.notes);
      insertSite_.bind(4, site.createdMs);
      id = returnedId(insertSite_);
    }
    if (!id.ok()) return id;
    // The id is handed out only once the commit has succeeded; if it fails, the caller gets the
    // error and no id that points to nothing.
    if (auto committed = tx.commit(); !committed.ok()) return failed<RowId>(committed.error);
    return id;
  });
}

// Adds one battery inside the transaction the caller has begun; it neither begins nor commits one
// itself. A taken ID is refused under the caller's operation, so addString and replaceBlock report
// it as their own. The result is the table's row id, which string_block needs, not the ID text.
LogResult<RowId> SqliteRounds::newBattery(const std::string& batteryId, const std::string& model,
                                          const std::string& location, TimeMs atMs, const char* operation) {
  {
    StatementScope scope(batteryByCellId_);
    batteryByCellId_.bind(1, batteryId);
    const auto row = batteryByCellId_.step();
    if (!row.ok()) return failed<RowId>(row.error);
    if (row.value) return {0, refusal(operation, "there is a battery " + batteryId + " already")};
  }
  StatementScope scope(insertBattery_);
  insertBattery_.bind(1, batteryId);
  insertBattery_.bind(2, model);
  insertBattery_.bind(3, location);
  insertBattery_.bind(4, atMs);
  return returnedId(insertBattery_);
}

// Writes the string and its blocks as a whole: a string of 24 blocks makes 1 battery_string row,
// 24 battery rows and 24 string_block rows in one transaction. A failure on the way returns before
// the commit, so no string is stored with only some of its blocks.
LogResult<RowId> SqliteRounds::addString(const StringRecord& string) {
  return guarded(kOpAddString, [&]() -> LogResult<RowId> {
    if (auto ro = refuseReadOnly(kOpAddString); !ro.ok()) return failed<RowId>(ro.error);
    if (string.name.empty()) return {0, refusal(kOpAddString, "a string needs a name")};
    // This bounds the loop below, which adds two rows for a block, and ensures that position 1
    // exists, where a new round begins.
    if (string.blockCount < 1 || string.blockCount > kMaxStringBlocks)
      return {0, refusal(kOpAddString, "a string holds 1 to " + std::to_string(kMaxStringBlocks) + " blocks, not " +
                                           std::to_string(string.blockCount))};
    // An absent voltage is accepted; 0, negatives, infinities and NaN are refused. NaN needs the
    // finite check, because NaN <= 0 is false.
    if (!finiteOrNone(string.nominalVoltageVolt) || (string.nominalVoltageVolt && *string.nominalVoltageVolt <= 0))
      return {0, refusal(kOpAddString, "the nominal voltage must be a positive number")};
    Transaction tx(db_, kOpAddString);
    if (auto begun = tx.begin(); !begun.ok()) return failed<RowId>(begun.error);
    std::string siteName;
    {
      // The site's name, through the site list's own query.
      StatementScope scope(sites_);
      auto all = collect<SiteRow>(sites_, siteAt);
      if (!all.ok()) return failed<RowId>(all.error);
      // siteName stays empty when no site has the id. An empty name can stand for "not found"
      // because addSite refuses to store one.
      for (const auto& s : all.value)
        if (s.id == string.site) siteName = s.site.name;
      if (siteName.empty()) return {0, refusal(kOpAddString, "no site " + std::to_string(string.site))};
    }
    {
      // Only the pair of site and string name must be new. The refusal here names the string;
      // without it a clash would show up only later, as an error about something else.
      StatementScope scope(stringByName_);
      stringByName_.bind(1, siteName);
      stringByName_.bind(2, string.name);
      const auto row = stringByName_.step();
      if (!row.ok()) return failed<RowId>(row.error);
      if (row.value) return {0, refusal(kOpAddString, "site " + siteName + " has a string " + string.name + " already")};
    }
    LogResult<RowId> id;
    {
      Statement& s = insertString_;
      StatementScope scope(s);
      s.bind(1, string.site);
      s.bind(2, string.name);
      s.bind(3, string.blockCount);
      s.bind(4, string.blockModel);
      s.bind(5, string.nominalVoltageVolt);
      s.bind(6, string.chemistry);
      s.bind(7, string.installDays);
      s.bind(8, string.createdMs);
      id = returnedId(s);
    }
    if (!id.ok()) return id;
    // Positions count from 1, as the range checks in replaceBlock, addTake and setNextPosition
    // expect.
    for (int position = 1; position <= string.blockCount; ++position) {
      const std::string batteryId = blockBatteryId(siteName, string.name, position, string.blockCount);
      const auto battery = newBattery(batteryId, string.blockModel, blockLocation(siteName, string.name, position),
                                      string.createdMs, kOpAddString);
      // If block 7 meets an ID already in the log, the whole addition ends here with that refusal;
      // the string and the six blocks before it were not committed.
      if (!battery.ok()) return battery;
      // The scope ends with each turn of the loop, so insertBlock_ is bound afresh for the next
      // position.
      StatementScope scope(insertBlock_);
      insertBlock_.bind(1, id.value);
      insertBlock_.bind(2, position);
      insertBlock_.bind(3, battery.value);
      insertBlock_.bind(4, string.createdMs);
      if (auto done = insertBlock_.run(); !done.ok()) return failed<RowId>(done.error);
    }
    if (auto committed = tx.commit(); !committed.ok()) return failed<RowId>(committed.error);
    return id;
  });
}

// Swaps the block at a position in one transaction: the new battery is added, the old block dated
// as removed and its battery scrapped with a change record, then the new block put in place.
// Returns the new battery's ID text, which the caller may not know when it was made here. Earlier
// takes are not touched and stay with the old battery.
LogResult<std::string> SqliteRounds::replaceBlock(RowId string, int position,
                                                  const std::optional<std::string>& newBatteryId, TimeMs atMs) {
  return guarded(kOpReplace, [&]() -> LogResult<std::string> {
    using Result = LogResult<std::string>;
    if (auto ro = refuseReadOnly(kOpReplace); !ro.ok()) return Result{{}, ro.error};
    // No ID asks for one to be made; an ID that is given but empty is refused and does not count
    // as "none given".
    if (newBatteryId && newBatteryId->empty()) return Result{{}, refusal(kOpReplace, "the new block needs an ID")};
    Transaction tx(db_, kOpReplace);
    if (auto begun = tx.begin(); !begun.ok()) return Result{{}, begun.error};
    std::optional<StringRow> row;
    {
      StatementScope scope(stringById_);
      stringById_.bind(1, string);
      auto found = oneString(stringById_);
      if (!found.ok()) return Result{{}, found.error};
      row = found.value;
    }
    if (!row) return Result{{}, refusal(kOpReplace, "no string " + std::to_string(string))};
    if (position < 1 || position > row->string.blockCount)
      return Result{{}, refusal(kOpReplace, "string " + row->string.name + " has no block " + std::to_string(position))};
    // 0 means that no block is in place at the position. Then nothing is removed or scrapped, and
    // the new block is simply installed.
    RowId oldBlock = 0, oldBattery = 0;
    int oldState = 0;
    std::string model, location;
    {
      StatementScope scope(blockAt_);
      blockAt_.bind(1, string);
      blockAt_.bind(2, position);
      const auto found = blockAt_.step();
      if (!found.ok()) return Result{{}, found.error};
      if (found.value) {
        oldBlock = blockAt_.int64(0);
        oldBattery = blockAt_.int64(1);
        oldState = intAt(blockAt_, 2);
        model = blockAt_.text(3);
        location = blockAt_.text(4);
      }
    }
    // The battery's own model wins over the string's, so a position that was given a different
    // kind keeps it. The string's model and the standard location are used only when the old
    // battery has none or there is no old battery.
    if (model.empty()) model = row->string.blockModel;
    if (location.empty()) location = blockLocation(row->siteName, row->string.name, position);
    std::string id;
    if (newBatteryId) {
      id = *newBatteryId;
    } else {
      std::int64_t earlier = 0;
      {
        StatementScope scope(replacementsAt_);
        replacementsAt_.bind(1, string);
        replacementsAt_.bind(2, position);
        const auto counted = replacementsAt_.step();
        if (!counted.ok()) return Result{{}, counted.error};
        earlier = counted.value ? replacementsAt_.int64(0) : 0;
      }
      const std::string base = blockBatteryId(row->siteName, row->string.name, position, row->string.blockCount);
      // The k-th replacement is -Rk; an ID someone took meanwhile is passed over.
      for (int tries = 0; tries < kMaxReplacementTries && id.empty(); ++tries) {
        // With only the first block on record earlier is 1, so the first try is -R1. After one
        // replacement there are 2 rows and it starts at -R2; if that ID is taken, the next try is
        // -R3. The max gives -R1 for a position with no rows.
        const std::string candidate = base + "-R" + std::to_string(std::max<std::int64_t>(earlier, 1) + tries);
        StatementScope scope(batteryByCellId_);
        batteryByCellId_.bind(1, candidate);
        const auto taken = batteryByCellId_.step();
        if (!taken.ok()) return Result{{}, taken.error};
        if (!taken.value) id = candidate;
      }
      // The search is bounded by kMaxReplacementTries, so a long run of taken IDs ends in a
      // refusal and not in an endless loop.
      if (id.empty()) return Result{{}, refusal(kOpReplace, "no free ID for a new block at " + base)};
    }
    // This also checks an ID the caller gave, which has not been looked up before this point.
    const auto battery = newBattery(id, model, location, atMs, kOpReplace);
    if (!battery.ok()) return Result{{}, battery.error};
    if (oldBlock != 0) {
      {
        StatementScope scope(removeBlock_);
        removeBlock_.bind(1, oldBlock);
        // The old block's removal and the new block's installation carry the same time, so the
        // position's history has neither a gap nor an overlap.
        removeBlock_.bind(2, atMs);
        if (auto done = removeBlock_.run(); !done.ok()) return Result{{}, done.error};
      }
      // A battery that was scrapped already gets no second change record, which would show a
      // change from scrapped to scrapped. Its block is still marked as removed above.
      if (oldState != static_cast<int>(BatteryState::kScrapped)) {
        {
          StatementScope scope(scrapBattery_);
          scrapBattery_.bind(1, oldBattery);
          if (auto done = scrapBattery_.run(); !done.ok()) return Result{{}, done.error};
        }
        // The change record keeps old and new values as text, so the state numbers are converted
        // first.
        const std::string oldText = std::to_string(oldState);
        const std::string newText = std::to_string(static_cast<int>(BatteryState::kScrapped));
        StatementScope scope(insertChange_);
        insertChange_.bind(1, oldBattery);
        insertChange_.bind(2, atMs);
        insertChange_.bind(3, static_cast<int>(BatteryField::kState));
        insertChange_.bind(4, oldText);
        insertChange_.bind(5, newText);
        if (auto done = insertChange_.run(); !done.ok()) return Result{{}, done.error};
      }
    }
    {
      // Together with the removal above this keeps one block in place at the position, which
      // blockAt_ and blockBattery_ rely on, as they read a single row.
      StatementScope scope(insertBlock_);
      insertBlock_.bind(1, string);
      insertBlock_.bind(2, position);
      insertBlock_.bind(3, battery.value);
      insertBlock_.bind(4, atMs);
      if (auto done = insertBlock_.run(); !done.ok()) return Result{{}, done.error};
    }
    if (auto committed = tx.commit(); !committed.ok()) return Result{{}, committed.error};
    return Result{id, std::nullopt};
  });
}

// Sets the round that the string's later rounds are held against, or takes it away when round is
// empty. The round must belong to the string, but its state is not checked.
LogStatus SqliteRounds::setBaselineRound(RowId string, std::optional<RowId> round) {
  return guarded(kOpBaseline, [&]() -> LogStatus {
    if (auto ro = refuseReadOnly(kOpBaseline); !ro.ok()) return ro;
    Transaction tx(db_, kOpBaseline);
    if (auto begun = tx.begin(); !begun.ok()) return begun;
    if (round) {
      StatementScope scope(roundOfString_);
      roundOfString_.bind(1, *round);
      const auto found = roundOfString_.step();
      if (!found.ok()) return LogStatus{found.error};
      // The column is read only when there is a row, thanks to the order of the test. An unknown
      // round and one of another string get the same refusal.
      if (!found.value || roundOfString_.int64(0) != string)
        return LogStatus{refusal(kOpBaseline, "round " + std::to_string(*round) + " is not one of the string's")};
    }
    {
      StatementScope scope(setBaseline_);
      setBaseline_.bind(1, string);
      setBaseline_.bind(2, round);
      if (auto done = setBaseline_.run(); !done.ok()) return done;
      // An UPDATE that matches no row is not an error in SQLite, so the count is what reveals an
      // unknown string. Rows matched are counted even if the value stays the same, so setting the
      // same baseline again succeeds. The count belongs to the last write, so read it before
      // another one runs.
      if (sqlite3_changes(db_.handle()) == 0) return LogStatus{refusal(kOpBaseline, "no string " + std::to_string(string))};
    }
    return tx.commit();
  });
}

// Replaces the whole set of limits. To change one, the caller passes the other six as they are,
// since an empty one is cleared.
LogStatus SqliteRounds::setStringAlarms(RowId string, const StringAlarms& a) {
  return guarded(kOpAlarms, [&]() -> LogStatus {
    if (auto ro = refuseReadOnly(kOpAlarms); !ro.ok()) return ro;
    // The two levels are whole numbers and cannot be NaN or infinite, so only the five real values
    // are tested.
    for (const auto& v : {a.checkPercent, a.replacePercent, a.medianDeviationPercent, a.minVoltageVolt, a.maxVoltageVolt})
      if (!finiteOrNone(v)) return LogStatus{refusal(kOpAlarms, "alarm limits must be numbers")};
    Transaction tx(db_, kOpAlarms);
    if (auto begun = tx.begin(); !begun.ok()) return begun;
    {
      Statement& s = setAlarms_;
      StatementScope scope(s);
      s.bind(1, string);
      s.bind(2, a.checkPercent);
      s.bind(3, a.replacePercent);
      s.bind(4, a.medianDeviationPercent);
      // Widens the level to the 64-bit type that is bound, while an empty level stays empty and is
      // stored as NULL.
      s.bind(5, a.medianDeviationLevel ? std::optional<std::int64_t>(*a.medianDeviationLevel) : std::nullopt);
      s.bind(6, a.minVoltageVolt);
      s.bind(7, a.maxVoltageVolt);
      s.bind(8, a.voltageLevel ? std::optional<std::int64_t>(*a.voltageLevel) : std::nullopt);
      if (auto done = s.run(); !done.ok()) return done;
      if (sqlite3_changes(db_.handle()) == 0) return LogStatus{refusal(kOpAlarms, "no string " + std::to_string(string))};
    }
    return tx.commit();
  });
}

// Sets a battery's reference resistance, or removes it when no value is given. The battery must be
// or have been a block in a string.
LogStatus SqliteRounds::setReference(const std::string& batteryId, std::optional<double> resistanceMilliohm,
                                     TimeMs atMs) {
  return guarded(kOpReference, [&]() -> LogStatus {
    if (auto ro = refuseReadOnly(kOpReference); !ro.ok()) return ro;
    // Written as "not (finite and positive)", so NaN, infinity, 0 and negatives all fail. An empty
    // value skips the test, as it means removal.
    if (resistanceMilliohm && !(std::isfinite(*resistanceMilliohm) && *resistanceMilliohm > 0))
      return LogStatus{refusal(kOpReference, "a reference is a positive resistance")};
    Transaction tx(db_, kOpReference);
    if (auto begun = tx.begin(); !begun.ok()) return begun;
    RowId battery = 0;
    {
      StatementScope scope(batteryInString_);
      batteryInString_.bind(1, batteryId);
      const auto found = batteryInString_.step();
      if (!found.ok()) return LogStatus{found.error};
      if (!found.value) return LogStatus{refusal(kOpReference, "no block " + batteryId + " in any string")};
      battery = batteryInString_.int64(0);
    }
    if (resistanceMilliohm) {
      StatementScope scope(upsertReference_);
      upsertReference_.bind(1, battery);
      upsertReference_.bind(2, *resistanceMilliohm);
      upsertReference_.bind(3, atMs);
      if (auto done = upsertReference_.run(); !done.ok()) return done;
    } else {
      // Removing a reference that was not there succeeds: the number of rows deleted is not
      // checked, because the result the caller wants holds either way.
      StatementScope scope(deleteReference_);
      deleteReference_.bind(1, battery);
      if (auto done = deleteReference_.run(); !done.ok()) return done;
    }
    return tx.commit();
  });
}

LogResult<RowId> SqliteRounds::beginRound(const RoundStart& start) {
  return guarded(kOpBeginRound, [&]() -> LogResult<RowId> {
    if (auto ro = refuseReadOnly(kOpBeginRound); !ro.ok()) return failed<RowId>(ro.error);
    Transaction tx(db_, kOpBeginRound);
    if (auto begun = tx.begin(); !begun.ok()) return failed<RowId>(begun.error);
    {
      // Only whether the string exists matters here, so the statement is stepped once and its
      // columns are not read.
      StatementScope scope(stringById_);
      stringById_.bind(1, start.string);
      const auto found = stringById_.step();
      if (!found.ok()) return failed<RowId>(found.error);
      if (!found.value) return {0, refusal(kOpBeginRound, "no string " + std::to_string(start.string))};
    }
    LogResult<RowId> id;
    {
      StatementScope scope(insertRound_);
      insertRound_.bind(1, start.string);
      insertRound_.bind(2, start.startedMs);
      insertRound_.bind(3, start.operatorName);
      id = returnedId(insertRound_);
    }
    if (!id.ok()) return id;
    if (auto committed = tx.commit(); !committed.ok()) return failed<RowId>(committed.error);
    return id;
  });
}

namespace {
// The round's row read under the write lock, with its string's block count.
LogResult<std::optional<LoadedRound>> lockedRound(Statement& roundById, RowId id) {
  // Differs from loadRound in keeping the block count. Callers use it after tx.begin(), so the
  // state and count they check cannot be changed by another connection before they write.
  StatementScope scope(roundById);
  roundById.bind(1, id);
  const auto row = roundById.step();
  if (!row.ok()) return {std::nullopt, row.error};
  if (!row.value) return {};
  return {roundAt(roundById), std::nullopt};
}
}  // namespace

// Stores one reading and moves the round on, in one transaction: the round is checked, the
// position's present battery found, the earlier take there superseded, the new one inserted and
// the next position saved. Measuring a block again therefore adds a take and keeps the old one.
LogResult<RowId> SqliteRounds::addTake(RowId round, const BlockTake& take, int nextPosition) {
  return guarded(kOpTake, [&]() -> LogResult<RowId> {
    if (auto ro = refuseReadOnly(kOpTake); !ro.ok()) return failed<RowId>(ro.error);
    // Checked before the transaction begins, so a bad reading is turned down without taking the
    // lock. Temperature may be missing; resistance and voltage may not.
    if (!std::isfinite(take.resistanceMilliohm) || !std::isfinite(take.voltageVolt) ||
        !finiteOrNone(take.temperatureCelsius))
      return {0, refusal(kOpTake, "a reading's values must be numbers")};
    Transaction tx(db_, kOpTake);
    if (auto begun = tx.begin(); !begun.ok()) return failed<RowId>(begun.error);
    const auto loaded = lockedRound(roundById_, round);
    if (!loaded.ok()) return failed<RowId>(loaded.error);
    if (!loaded.value) return {0, refusal(kOpTake, "no round " + std::to_string(round))};
    const LoadedRound& r = *loaded.value;
    // A round must be running to take readings; one that is paused has to be set running through
    // setRoundState first.
    if (r.row.state != RoundState::kRunning)
      return {0, refusal(kOpTake, "round " + std::to_string(round) + " is not running")};
    // The next position has the same range as the take. In a string of 24 blocks, the caller
    // cannot pass 25 after the last block; it must name a block from 1 to 24.
    if (take.position < 1 || take.position > r.blockCount || nextPosition < 1 || nextPosition > r.blockCount)
      return {0, refusal(kOpTake, "the string has blocks 1 to " + std::to_string(r.blockCount))};
    RowId battery = 0;
    {
      // The battery is looked up here and not passed in, so the reading goes to the block in place
      // now. It stays with that battery if the block is replaced later.
      StatementScope scope(blockBattery_);
      blockBattery_.bind(1, r.row.string);
      blockBattery_.bind(2, take.position);
      const auto found = blockBattery_.step();
      if (!found.ok()) return failed<RowId>(found.error);
      if (!found.value) return {0, refusal(kOpTake, "no block at " + std::to_string(take.position))};
      battery = blockBattery_.int64(0);
    }
    {
      // On a block's first reading this matches no row, which is normal, so the number of rows
      // changed is not checked.
      StatementScope scope(supersede_);
      supersede_.bind(1, round);
      supersede_.bind(2, take.position);
      if (auto done = supersede_.run(); !done.ok()) return failed<RowId>(done.error);
    }
    LogResult<RowId> id;
    {
      Statement& s = insertTake_;
      StatementScope scope(s);
      s.bind(1, round);
      s.bind(2, take.position);
      s.bind(3, battery);
      s.bind(4, take.takenMs);
      s.bind(5, take.resistanceMilliohm);
      s.bind(6, take.voltageVolt);
      s.bind(7, take.temperatureCelsius);
      s.bind(8, take.manual ? 1 : 0);
      id = returnedId(s);
    }
    if (!id.ok()) return id;
    {
      // Saved together with the take, so a program that stops at any moment finds the round either
      // before the reading or after it, not with a reading stored and the old position still next.
      StatementScope scope(setNext_);
      setNext_.bind(1, round);
      setNext_.bind(2, nextPosition);
      if (auto done = setNext_.run(); !done.ok()) return failed<RowId>(done.error);
    }
    if (auto committed = tx.commit(); !committed.ok()) return failed<RowId>(committed.error);
    return id;
  });
}

// Moves the round to another block without a reading, to skip or go back. Unlike addTake, it does
// not look at the round's state.
LogStatus SqliteRounds::setNextPosition(RowId round, int position) {
  return guarded(kOpNext, [&]() -> LogStatus {
    if (auto ro = refuseReadOnly(kOpNext); !ro.ok()) return ro;
    Transaction tx(db_, kOpNext);
    if (auto begun = tx.begin(); !begun.ok()) return begun;
    const auto loaded = lockedRound(roundById_, round);
    if (!loaded.ok()) return LogStatus{loaded.error};
    if (!loaded.value) return LogStatus{refusal(kOpNext, "no round " + std::to_string(round))};
    if (position < 1 || position > loaded.value->blockCount)
      return LogStatus{refusal(kOpNext, "the string has blocks 1 to " + std::to_string(loaded.value->blockCount))};
    {
      StatementScope scope(setNext_);
      setNext_.bind(1, round);
      setNext_.bind(2, position);
      if (auto done = setNext_.run(); !done.ok()) return done;
    }
    return tx.commit();
  });
}

// Replaces the three figures together; an empty one clears what was stored. The round's state is
// not checked, so the figures can also be entered after the round is finished.
LogStatus SqliteRounds::setFigures(RowId round, const RoundFigures& figures) {
  return guarded(kOpFigures, [&]() -> LogStatus {
    if (auto ro = refuseReadOnly(kOpFigures); !ro.ok()) return ro;
    if (!finiteOrNone(figures.floatVoltageVolt) || !finiteOrNone(figures.floatCurrentAmpere) ||
        !finiteOrNone(figures.roomTemperatureCelsius))
      return LogStatus{refusal(kOpFigures, "the string's figures must be numbers")};
    Transaction tx(db_, kOpFigures);
    if (auto begun = tx.begin(); !begun.ok()) return begun;
    {
      StatementScope scope(setFigures_);
      setFigures_.bind(1, round);
      setFigures_.bind(2, figures.floatVoltageVolt);
      setFigures_.bind(3, figures.floatCurrentAmpere);
      setFigures_.bind(4, figures.roomTemperatureCelsius);
      if (auto done = setFigures_.run(); !done.ok()) return done;
      // The round is not read beforehand, so an UPDATE that matched nothing is the only sign that
      // it does not exist.
      if (sqlite3_changes(db_.handle()) == 0) return LogStatus{refusal(kOpFigures, "no round " + std::to_string(round))};
    }
    return tx.commit();
  });
}

// Moves a round between its states, with finished as the end: a finished round cannot be set
// running or paused again.
LogStatus SqliteRounds::setRoundState(RowId round, RoundState state, TimeMs atMs) {
  return guarded(kOpState, [&]() -> LogStatus {
    if (auto ro = refuseReadOnly(kOpState); !ro.ok()) return ro;
    Transaction tx(db_, kOpState);
    if (auto begun = tx.begin(); !begun.ok()) return begun;
    const auto loaded = lockedRound(roundById_, round);
    if (!loaded.ok()) return LogStatus{loaded.error};
    if (!loaded.value) return LogStatus{refusal(kOpState, "no round " + std::to_string(round))};
    if (loaded.value->row.state == RoundState::kFinished) {
      // Finishing twice succeeds without a write, so the first end time stands: a round ended at
      // 1000 and finished again at 2000 keeps 1000.
      if (state == RoundState::kFinished) return {};
      return LogStatus{refusal(kOpState, "round " + std::to_string(round) + " is finished")};
    }
    {
      StatementScope scope(setState_);
      setState_.bind(1, round);
      setState_.bind(2, static_cast<int>(state));
      // Only a finished round gets an end time. For any other state NULL is stored and atMs is not
      // used.
      setState_.bind(3, state == RoundState::kFinished ? std::optional<std::int64_t>(atMs) : std::nullopt);
      if (auto done = setState_.run(); !done.ok()) return done;
    }
    return tx.commit();
  });
}

}  // namespace varnodek::log::sqlite
