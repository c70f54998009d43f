// The maintenance rounds on the server. Each write is one transaction that checks what it is
// given first (a clear refusal, never a half-made string or round); every value is bound; a
// round being taken is locked while a take changes it.
#include "log/pg_rounds.h"

#include <algorithm>
#include <cmath>

#include "log/battery_records.h"

namespace varnodek::log::pg {

namespace {

// --- SQL: constant text only ---

#define VNK_SITE_SELECT \
  "SELECT s.id, s.name, s.address, s.notes, s.created_ms, (SELECT count(*) FROM battery_string AS b WHERE b.site_id = s.id) FROM site AS s "
// The subquery counts a site's strings per row, so a site without strings is still listed, with 0.
// The id breaks ties between equal names and keeps the order stable.
constexpr Sql kSites = VNK_SITE_SELECT "ORDER BY s.name, s.id";
// Two benches may each have a site of the same name, so this picks one. True sorts before false
// under DESC: with id 3 from another bench and id 8 from this one, 8 is returned; with no site of
// this bench, the lowest id is.
constexpr Sql kSiteByName = VNK_SITE_SELECT "WHERE s.name = $1 ORDER BY (s.bench_id = $2::uuid) DESC, s.id LIMIT 1";
// Looks at this bench's sites alone, so the same name at another bench does not block addSite.
constexpr Sql kOwnSite = "SELECT 1 FROM site WHERE name = $1 AND bench_id = $2::uuid";
constexpr Sql kSiteName = "SELECT name FROM site WHERE id = $1";

// stringAt reads these columns by number, 0 to 18. A column put in the middle shifts every index
// after it, so add new ones at the end or renumber there. The text stops after the join so that
// each query can append its own WHERE or ORDER BY.
#define VNK_STRING_SELECT                                                                                        \
  "SELECT s.id, s.site_id, s.name, s.block_count, s.block_model, s.nominal_v, s.chemistry, s.install_day, "    \
  "s.created_ms, site.name, s.baseline_round_id, (SELECT count(*) FROM round AS r WHERE r.string_id = s.id), " \
  "s.check_pct, s.replace_pct, s.median_pct, s.median_level, s.min_v, s.max_v, s.voltage_level "               \
  "FROM battery_string AS s JOIN site ON site.id = s.site_id "
constexpr Sql kStrings = VNK_STRING_SELECT "WHERE s.site_id = $1 ORDER BY s.name, s.id";
constexpr Sql kAllStrings = VNK_STRING_SELECT "ORDER BY site.name, site.id, s.name, s.id";
constexpr Sql kStringById = VNK_STRING_SELECT "WHERE s.id = $1";
// Site and string names together may still match at several benches. This bench's site is
// preferred, then the lowest string id, as in kSiteByName.
constexpr Sql kStringByName = VNK_STRING_SELECT
    "WHERE site.name = $1 AND s.name = $2 ORDER BY (site.bench_id = $3::uuid) DESC, s.id LIMIT 1";
constexpr Sql kStringInSite = "SELECT 1 FROM battery_string WHERE site_id = $1 AND name = $2";

// Removed blocks are included, so one position can give several rows, in id order; the removal
// time tells them apart.
constexpr Sql kBlocks = R"sql(
SELECT sb.id, sb.position, sb.battery_id, b.cell_id, sb.installed_ms, sb.removed_ms
FROM string_block AS sb JOIN battery AS b ON b.id = sb.battery_id
WHERE sb.string_id = $1 ORDER BY sb.position, sb.id
)sql";

// Counts distinct positions with a current take, so measuring a block again does not raise the
// number: 24 blocks with 3 retaken still count 24. The last column, the string's block count,
// serves the range checks of addTake and setNextPosition.
#define VNK_ROUND_SELECT                                                                                   \
  "SELECT r.id, r.string_id, site.name, s.name, r.started_ms, r.ended_ms, r.state, r.operator, r.float_v, " \
  "r.float_a, r.room_t, r.next_position, "                                                                \
  "(SELECT count(DISTINCT t.position) FROM round_take AS t WHERE t.round_id = r.id AND t.current), "      \
  "s.block_count FROM round AS r JOIN battery_string AS s ON s.id = r.string_id JOIN site ON site.id = s.site_id "
constexpr Sql kRounds = VNK_ROUND_SELECT "WHERE r.string_id = $1 ORDER BY r.started_ms, r.id";
constexpr Sql kAllRounds = VNK_ROUND_SELECT "ORDER BY r.started_ms DESC, r.id DESC";
constexpr Sql kRoundById = VNK_ROUND_SELECT "WHERE r.id = $1";
// OF r locks the round's row alone. The joined string and site rows stay unlocked, so work on
// other rounds of the same string is not held up by this lock.
constexpr Sql kRoundForUpdate = VNK_ROUND_SELECT "WHERE r.id = $1 FOR UPDATE OF r";
constexpr Sql kUnfinished = VNK_ROUND_SELECT "WHERE r.state IN (1, 2) ORDER BY r.started_ms DESC, r.id DESC";

// takeAt reads these columns by number, 0 to 10. It must end in the FROM clause, because
// kStringTakes appends another JOIN before its WHERE.
#define VNK_TAKE_SELECT                                                                                 \
  "SELECT t.id, t.round_id, t.battery_id, b.cell_id, t.position, t.taken_ms, t.r, t.v, t.t, t.manual, " \
  "t.current FROM round_take AS t JOIN battery AS b ON b.id = t.battery_id "
// Superseded takes come along too; the current flag in each row separates them from the valid
// ones.
constexpr Sql kTakes = VNK_TAKE_SELECT "WHERE t.round_id = $1 ORDER BY t.id";
// Leaves superseded takes out, unlike kTakes, so a position measured twice in a round appears with
// its later take. Rows of one round stand together, oldest round first.
constexpr Sql kStringTakes = VNK_TAKE_SELECT
    "JOIN round AS r ON r.id = t.round_id WHERE r.string_id = $1 AND t.current "
    "ORDER BY r.started_ms, r.id, t.position";
// A battery's takes at every bench, each with the name of the bench that took it.
constexpr Sql kBatteryTakes = R"sql(
SELECT t.id, t.round_id, t.battery_id, b.cell_id, t.position, t.taken_ms, t.r, t.v, t.t, t.manual, t.current, n.name
FROM round_take AS t JOIN battery AS b ON b.id = t.battery_id JOIN bench AS n ON n.id = t.bench_id
WHERE b.cell_id = $1 ORDER BY t.taken_ms, t.id
)sql";

// Blocks without a reference give no row, so the list can be shorter than the string. Removed
// blocks are not filtered out and keep theirs in the list.
constexpr Sql kReferences = R"sql(
SELECT b.cell_id, br.r, br.set_ms FROM block_reference AS br
JOIN string_block AS sb ON sb.battery_id = br.battery_id JOIN battery AS b ON b.id = br.battery_id
WHERE sb.string_id = $1 ORDER BY sb.position, sb.id
)sql";

// The row source n comes from VNK_NEW_ROW. Its id fills both id and local_id, so a row made here
// carries the same number in both columns.
constexpr Sql kInsertSite =
    "INSERT INTO site (id, bench_id, local_id, name, address, notes, created_ms)"
    " SELECT n.id, $1::uuid, n.id, $2::text, $3::text, $4::text, $5::bigint" VNK_NEW_ROW("site") " RETURNING id";
// The baseline round and the alarm limits are not set here; setBaselineRound and setStringAlarms
// write them later.
constexpr Sql kInsertString =
    "INSERT INTO battery_string (id, bench_id, local_id, site_id, name, block_count, block_model, nominal_v,"
    " chemistry, install_day, created_ms)"
    " SELECT n.id, $1::uuid, n.id, $2::bigint, $3::text, $4::integer, $5::text, $6::float8, $7::text, $8::bigint,"
    " $9::bigint" VNK_NEW_ROW("battery_string") " RETURNING id";
constexpr Sql kBatteryByCellId = "SELECT id FROM battery WHERE cell_id = $1";
// In a string, a block is in a pack of its own kind: 已组包. A bench making the same ID at the
// same moment finds it taken.
constexpr Sql kInsertBattery = R"sql(
INSERT INTO battery (cell_id, model, state, location, created_ms) VALUES ($1, $2, 4, $3, $4)
ON CONFLICT (cell_id) DO NOTHING RETURNING id
)sql";
// The same parameter fills local_id and battery_id, so this bench knows the battery by its server
// id. An existing mapping is left as it is.
constexpr Sql kMapBattery = R"sql(
INSERT INTO bench_battery (bench_id, local_id, battery_id) VALUES ($1, $2, $2) ON CONFLICT DO NOTHING
)sql";
// removed_ms is left out on purpose of the in-place test: kBlockAt and kBlockBattery take a null
// there to mean that the block still stands at its position.
constexpr Sql kInsertBlock =
    "INSERT INTO string_block (id, bench_id, local_id, string_id, position, battery_id, installed_ms)"
    " SELECT n.id, $1::uuid, n.id, $2::bigint, $3::integer, $4::bigint, $5::bigint" VNK_NEW_ROW("string_block");
// Finds the block in place, the newest row if there were several. The lock on its string_block row
// lasts until the transaction ends, so another replacement cannot retire that row at the same
// time; the battery row is not locked.
constexpr Sql kBlockAt = R"sql(
SELECT sb.id, sb.battery_id, b.state, b.model, b.location FROM string_block AS sb
JOIN battery AS b ON b.id = sb.battery_id
WHERE sb.string_id = $1 AND sb.position = $2 AND sb.removed_ms IS NULL ORDER BY sb.id DESC LIMIT 1 FOR UPDATE OF sb
)sql";
// Counts removed rows and the original block as well, so a position never replaced gives 1.
// replaceBlock builds the next suffix from that.
constexpr Sql kReplacementsAt = "SELECT count(*) FROM string_block WHERE string_id = $1 AND position = $2";
// The row is closed, not deleted, so the history of a position and the takes of its old battery
// can still be shown.
constexpr Sql kRemoveBlock = "UPDATE string_block SET removed_ms = $2 WHERE id = $1";
// The literal has to stay equal to BatteryState::kScrapped, which replaceBlock compares against
// and writes to the change record as the new value.
constexpr Sql kScrapBattery = "UPDATE battery SET state = 5 WHERE id = $1";
// Old and new values are stored as text, so numeric ones such as a state must be turned into
// strings before binding.
constexpr Sql kInsertChange =
    "INSERT INTO battery_change (id, bench_id, local_id, battery_id, at_ms, field, old_value, new_value)"
    " SELECT n.id, $1::uuid, n.id, $2::bigint, $3::bigint, $4::integer, $5::text, $6::text"
    VNK_NEW_ROW("battery_change");
constexpr Sql kRoundOfString = "SELECT string_id FROM round WHERE id = $1";
constexpr Sql kSetBaseline = "UPDATE battery_string SET baseline_round_id = $2 WHERE id = $1";
// Any string_block row counts, also one with a removal time, so a battery taken out of its string
// can still be found. LIMIT 1 is enough because only the battery's id is wanted.
constexpr Sql kBatteryInString = R"sql(
SELECT b.id FROM battery AS b JOIN string_block AS sb ON sb.battery_id = b.id WHERE b.cell_id = $1 LIMIT 1
)sql";
// Keeps one reference per battery. Setting it again overwrites the value, the time and the bench,
// so the row shows who set it last.
constexpr Sql kUpsertReference = R"sql(
INSERT INTO block_reference (battery_id, bench_id, r, set_ms) VALUES ($1, $2::uuid, $3, $4)
ON CONFLICT (battery_id) DO UPDATE SET bench_id = excluded.bench_id, r = excluded.r, set_ms = excluded.set_ms
)sql";
constexpr Sql kDeleteReference = "DELETE FROM block_reference WHERE battery_id = $1";
constexpr Sql kStringExists = "SELECT 1 FROM battery_string WHERE id = $1";
// A new round starts in state 1 at position 1. The string's figures are left out and come through
// setFigures.
constexpr Sql kInsertRound =
    "INSERT INTO round (id, bench_id, local_id, string_id, started_ms, state, operator, next_position)"
    " SELECT n.id, $1::uuid, n.id, $2::bigint, $3::bigint, 1, $4::text, 1" VNK_NEW_ROW("round") " RETURNING id";
// Gives the battery that stands at the position now, which is what ties a take to a battery and
// not just to a place in the string.
constexpr Sql kBlockBattery = R"sql(
SELECT battery_id FROM string_block WHERE string_id = $1 AND position = $2 AND removed_ms IS NULL
ORDER BY id DESC LIMIT 1
)sql";
// The last condition restricts the update to the take still valid, so older superseded rows are
// not rewritten.
constexpr Sql kSupersede = "UPDATE round_take SET current = false WHERE round_id = $1 AND position = $2 AND current";
// The new take is inserted as current, so kSupersede has to run first for the same round and
// position. Otherwise kStringTakes would return both takes for that block.
constexpr Sql kInsertTake =
    "INSERT INTO round_take (id, bench_id, local_id, round_id, position, battery_id, taken_ms, r, v, t, manual,"
    " current) SELECT n.id, $1::uuid, n.id, $2::bigint, $3::integer, $4::bigint, $5::bigint, $6::float8,"
    " $7::float8, $8::float8, $9::boolean, true" VNK_NEW_ROW("round_take") " RETURNING id";
constexpr Sql kSetNext = "UPDATE round SET next_position = $2 WHERE id = $1";
constexpr Sql kSetFigures = "UPDATE round SET float_v = $2, float_a = $3, room_t = $4 WHERE id = $1";
// Writes all seven limits at once; a null parameter clears its limit and does not mean "leave
// unchanged".
constexpr Sql kSetAlarms = R"sql(
UPDATE battery_string SET check_pct = $2, replace_pct = $3, median_pct = $4, median_level = $5, min_v = $6,
  max_v = $7, voltage_level = $8 WHERE id = $1
)sql";
// State and end time change together, so a state other than finished also sets the end time to
// null.
constexpr Sql kSetState = "UPDATE round SET state = $2, ended_ms = $3 WHERE id = $1";

// These phrases become the operation part of a LogError, both for refusals made here and for
// failed statements. All the reading methods share this one.
constexpr const char* kOpRead = "read maintenance rounds";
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

// The indexes follow the column order of VNK_SITE_SELECT and must change with it.
SiteRow siteAt(const Result& s, int i) {
  SiteRow row;
  row.id = s.int64(i, 0);
  row.site = SiteRecord{s.text(i, 1), s.text(i, 2), s.text(i, 3), s.int64(i, 4)};
  row.stringCount = s.int64(i, 5);
  return row;
}

// Serves each query built on VNK_STRING_SELECT, so one change to the columns is matched in one
// place. Optional columns keep null apart from 0.
StringRow stringAt(const Result& s, int i) {
  StringRow row;
  row.id = s.int64(i, 0);
  row.string.site = s.int64(i, 1);
  row.string.name = s.text(i, 2);
  row.string.blockCount = intAt(s, i, 3);
  row.string.blockModel = s.text(i, 4);
  row.string.nominalVoltageVolt = s.optionalReal(i, 5);
  row.string.chemistry = s.text(i, 6);
  row.string.installDays = s.optionalInt64(i, 7);
  row.string.createdMs = s.int64(i, 8);
  row.siteName = s.text(i, 9);
  row.baselineRound = s.optionalInt64(i, 10);
  row.roundCount = s.int64(i, 11);
  // Narrows a nullable integer to int and keeps null as "no level set", which would be lost if it
  // became 0.
  const auto level = [&](int column) -> std::optional<int> {
    const auto v = s.optionalInt64(i, column);
    if (!v) return std::nullopt;
    return static_cast<int>(*v);
  };
  // Values go in by place, not by name. The two levels stand among limits of another type, at
  // columns 15 and 18, so check the order against the SELECT when adding one.
  row.alarms = StringAlarms{s.optionalReal(i, 12), s.optionalReal(i, 13), s.optionalReal(i, 14), level(15),
                            s.optionalReal(i, 16), s.optionalReal(i, 17), level(18)};
  return row;
}

// A round together with its string's block count, which RoundRow does not carry but the position
// checks need. Fetching both in one query saves a second read while the round is locked.
struct LoadedRound {
  RoundRow row;
  int blockCount = 0;
};

// The indexes follow VNK_ROUND_SELECT. Column 13 belongs to the string, so it goes beside the row
// and not into it.
LoadedRound roundAt(const Result& s, int i) {
  LoadedRound out;
  RoundRow& row = out.row;
  row.id = s.int64(i, 0);
  row.string = s.int64(i, 1);
  row.siteName = s.text(i, 2);
  row.stringName = s.text(i, 3);
  row.startedMs = s.int64(i, 4);
  row.endedMs = s.optionalInt64(i, 5);
  const int state = intAt(s, i, 6);
  // A state this program does not know (a damaged row) reads as running: resumable, not lost.
  row.state = isRoundState(state) ? static_cast<RoundState>(state) : RoundState::kRunning;
  row.operatorName = s.text(i, 7);
  row.figures = RoundFigures{s.optionalReal(i, 8), s.optionalReal(i, 9), s.optionalReal(i, 10)};
  row.nextPosition = intAt(s, i, 11);
  row.takenCount = s.int64(i, 12);
  out.blockCount = intAt(s, i, 13);
  return out;
}

// Drops the block count, in the form collect needs, for the readers that hand out plain rounds.
RoundRow roundRowAt(const Result& s, int i) { return roundAt(s, i).row; }

// The temperature may be null, the resistance and voltage are read as plain numbers. The bench
// name is not set here, because only kBatteryTakes selects it.
TakeRow takeAt(const Result& s, int i) {
  TakeRow row;
  row.id = s.int64(i, 0);
  row.round = s.int64(i, 1);
  row.battery = s.int64(i, 2);
  row.batteryId = s.text(i, 3);
  row.take.position = intAt(s, i, 4);
  row.take.takenMs = s.int64(i, 5);
  row.take.resistanceMilliohm = s.real(i, 6);
  row.take.voltageVolt = s.real(i, 7);
  row.take.temperatureCelsius = s.optionalReal(i, 8);
  row.take.manual = boolAt(s, i, 9);
  row.current = boolAt(s, i, 10);
  return row;
}

// An error decided here and not by the server. Returned from a body given to write, it also keeps
// the transaction from being committed.
LogError refusal(const char* operation, std::string message) { return LogError{operation, std::move(message)}; }

// No value is acceptable, but NaN and infinity are not. Postgres float8 columns can store both, so
// the server would not necessarily stop them.
bool finiteOrNone(const std::optional<double>& v) { return !v || std::isfinite(*v); }

// Widens the level to the integer type that is bound and carries "none" through, so that it is
// written as null.
std::optional<std::int64_t> levelOf(const std::optional<int>& level) {
  return level ? std::optional<std::int64_t>(*level) : std::nullopt;
}

// Turns a list into its first row. No rows is a success without a value, so callers can tell "not
// found" from a failed query, which comes back as an error.
template <typename T>
LogResult<std::optional<T>> firstOf(LogResult<std::vector<T>> rows) {
  if (!rows.ok()) return failed<std::optional<T>>(rows.error);
  if (rows.value.empty()) return {};
  return {std::move(rows.value.front()), std::nullopt};
}

}  // namespace

// Runs body inside one transaction. The body reports trouble by returning an error and must stop
// at the first failed statement, since Postgres refuses further ones in an aborted transaction.
// Connection, begin and commit failures come back in the same result type as the body's own
// errors.
template <typename T, typename Body>
LogResult<T> PgRounds::write(const char* operation, Body&& body) {
  return guarded(operation, [&]() -> LogResult<T> {
    const auto ready = connection_.ready(operation);
    if (!ready.ok()) return failed<T>(ready.error);
    Transaction tx(db(), operation);
    if (auto begun = tx.begin(); !begun.ok()) return failed<T>(begun.error);
    LogResult<T> out = body();
    // Leaves before the commit, so rows the body had already inserted or changed are not kept.
    if (!out.ok()) return out;
    // The body's value is handed out after the commit succeeds. If the commit fails, the error
    // replaces it, so a caller never gets the id of a row that was not stored.
    if (auto committed = tx.commit(); !committed.ok()) return failed<T>(committed.error);
    return out;
  });
}

// --- reading ---

LogResult<std::vector<SiteRow>> PgRounds::sites() {
  // The readers below follow this pattern: make the connection ready, run one statement, turn its
  // rows into structs. One statement sees one consistent snapshot, so no explicit transaction is
  // opened.
  return guarded(kOpRead, [&]() -> LogResult<std::vector<SiteRow>> {
    const auto ready = connection_.ready(kOpRead);
    if (!ready.ok()) return failed<std::vector<SiteRow>>(ready.error);
    return collect<SiteRow>(db().run(kSites, kOpRead), siteAt);
  });
}

// Returns at most one site, this bench's own if it has one of that name. An unknown name is an
// empty value, not an error.
LogResult<std::optional<SiteRow>> PgRounds::siteByName(const std::string& name) {
  return guarded(kOpRead, [&]() -> LogResult<std::optional<SiteRow>> {
    const auto ready = connection_.ready(kOpRead);
    if (!ready.ok()) return failed<std::optional<SiteRow>>(ready.error);
    return firstOf(collect<SiteRow>(db().run(kSiteByName, Params().text(name).text(bench_), kOpRead), siteAt));
  });
}

LogResult<std::vector<StringRow>> PgRounds::strings(RowId site) {
  return guarded(kOpRead, [&]() -> LogResult<std::vector<StringRow>> {
    const auto ready = connection_.ready(kOpRead);
    if (!ready.ok()) return failed<std::vector<StringRow>>(ready.error);
    // Site 0 stands for all sites; the rows are then ordered by site name first, so the strings of
    // one site stay together.
    if (site == 0) return collect<StringRow>(db().run(kAllStrings, kOpRead), stringAt);
    return collect<StringRow>(db().run(kStrings, Params().integer(site), kOpRead), stringAt);
  });
}

// Takes the result of a query and not an id, so replaceBlock can use it inside its own transaction
// as well as the two readers below.
LogResult<std::optional<StringRow>> PgRounds::oneString(LogResult<Result> result) {
  return firstOf(collect<StringRow>(std::move(result), stringAt));
}

LogResult<std::optional<StringRow>> PgRounds::string(RowId id) {
  return guarded(kOpRead, [&]() -> LogResult<std::optional<StringRow>> {
    const auto ready = connection_.ready(kOpRead);
    if (!ready.ok()) return failed<std::optional<StringRow>>(ready.error);
    return oneString(db().run(kStringById, Params().integer(id), kOpRead));
  });
}

LogResult<std::optional<StringRow>> PgRounds::stringByName(const std::string& site, const std::string& name) {
  return guarded(kOpRead, [&]() -> LogResult<std::optional<StringRow>> {
    const auto ready = connection_.ready(kOpRead);
    if (!ready.ok()) return failed<std::optional<StringRow>>(ready.error);
    return oneString(db().run(kStringByName, Params().text(site).text(name).text(bench_), kOpRead));
  });
}

// Gives present and past blocks; those with an empty removal time are in place.
LogResult<std::vector<StringBlock>> PgRounds::blocks(RowId string) {
  return guarded(kOpRead, [&]() -> LogResult<std::vector<StringBlock>> {
    const auto ready = connection_.ready(kOpRead);
    if (!ready.ok()) return failed<std::vector<StringBlock>>(ready.error);
    return collect<StringBlock>(db().run(kBlocks, Params().integer(string), kOpRead), [](const Result& s, int i) {
      return StringBlock{s.int64(i, 0), intAt(s, i, 1), s.int64(i, 2), s.text(i, 3), s.int64(i, 4),
                         s.optionalInt64(i, 5)};
    });
  });
}

LogResult<std::vector<RoundRow>> PgRounds::rounds(RowId string) {
  return guarded(kOpRead, [&]() -> LogResult<std::vector<RoundRow>> {
    const auto ready = connection_.ready(kOpRead);
    if (!ready.ok()) return failed<std::vector<RoundRow>>(ready.error);
    // String 0 asks for the rounds of all strings. That list runs newest first, while the rounds
    // of a single string run oldest first.
    if (string == 0) return collect<RoundRow>(db().run(kAllRounds, kOpRead), roundRowAt);
    return collect<RoundRow>(db().run(kRounds, Params().integer(string), kOpRead), roundRowAt);
  });
}

LogResult<std::optional<RoundRow>> PgRounds::round(RowId id) {
  return guarded(kOpRead, [&]() -> LogResult<std::optional<RoundRow>> {
    const auto ready = connection_.ready(kOpRead);
    if (!ready.ok()) return failed<std::optional<RoundRow>>(ready.error);
    return firstOf(collect<RoundRow>(db().run(kRoundById, Params().integer(id), kOpRead), roundRowAt));
  });
}

// Covers the rounds of all strings and benches, newest first; there is no filter on this bench.
LogResult<std::vector<RoundRow>> PgRounds::unfinishedRounds() {
  return guarded(kOpRead, [&]() -> LogResult<std::vector<RoundRow>> {
    const auto ready = connection_.ready(kOpRead);
    if (!ready.ok()) return failed<std::vector<RoundRow>>(ready.error);
    return collect<RoundRow>(db().run(kUnfinished, kOpRead), roundRowAt);
  });
}

// A retaken block appears more than once here, in id order. Use stringTakes for the valid readings
// alone.
LogResult<std::vector<TakeRow>> PgRounds::takes(RowId round) {
  return guarded(kOpRead, [&]() -> LogResult<std::vector<TakeRow>> {
    const auto ready = connection_.ready(kOpRead);
    if (!ready.ok()) return failed<std::vector<TakeRow>>(ready.error);
    return collect<TakeRow>(db().run(kTakes, Params().integer(round), kOpRead), takeAt);
  });
}

LogResult<std::vector<TakeRow>> PgRounds::stringTakes(RowId string) {
  return guarded(kOpRead, [&]() -> LogResult<std::vector<TakeRow>> {
    const auto ready = connection_.ready(kOpRead);
    if (!ready.ok()) return failed<std::vector<TakeRow>>(ready.error);
    return collect<TakeRow>(db().run(kStringTakes, Params().integer(string), kOpRead), takeAt);
  });
}

// Follows a battery by its ID across rounds and strings, superseded takes included. An ID nobody
// has gives an empty list.
LogResult<std::vector<TakeRow>> PgRounds::batteryTakes(const std::string& batteryId) {
  return guarded(kOpRead, [&]() -> LogResult<std::vector<TakeRow>> {
    const auto ready = connection_.ready(kOpRead);
    if (!ready.ok()) return failed<std::vector<TakeRow>>(ready.error);
    return collect<TakeRow>(db().run(kBatteryTakes, Params().text(batteryId), kOpRead), [](const Result& s, int i) {
      // kBatteryTakes repeats the first eleven columns of VNK_TAKE_SELECT, so takeAt can read
      // them, and adds the bench name as column 11.
      TakeRow row = takeAt(s, i);
      row.bench = s.text(i, 11);
      return row;
    });
  });
}

// Each entry carries the battery's ID and not its position, so the caller matches it to a block
// through blocks.
LogResult<std::vector<BlockReference>> PgRounds::references(RowId string) {
  return guarded(kOpRead, [&]() -> LogResult<std::vector<BlockReference>> {
    const auto ready = connection_.ready(kOpRead);
    if (!ready.ok()) return failed<std::vector<BlockReference>>(ready.error);
    return collect<BlockReference>(db().run(kReferences, Params().integer(string), kOpRead),
                                   [](const Result& s, int i) {
                                     return BlockReference{s.text(i, 0), s.real(i, 1), s.int64(i, 2)};
                                   });
  });
}

// --- writing ---

LogResult<RowId> PgRounds::addSite(const SiteRecord& site) {
  // Checked before the connection is touched, so this mistake is reported even when the server
  // cannot be reached.
  if (site.name.empty()) return {0, refusal(kOpAddSite, "a site needs a name")};
  return write<RowId>(kOpAddSite, [&]() -> LogResult<RowId> {
    // Asks first, so that the operator gets a plain sentence naming the site.
    auto own = db().run(kOwnSite, Params().text(site.name).text(bench_), kOpAddSite);
    if (!own.ok()) return failed<RowId>(own.error);
    if (own.value.rows() > 0) return {0, refusal(kOpAddSite, "there is a site " + site.name + " already")};
    Params p;
    p.text(bench_).text(site.name).text(site.address).text(site.notes).integer(site.createdMs);
    return returnedId(db().run(kInsertSite, p, kOpAddSite));
  });
}

// Adds a battery and its mapping for this bench. It opens no transaction and must be called from a
// body given to write, so that the battery is stored together with the block that uses it.
LogResult<RowId> PgRounds::newBattery(const std::string& batteryId, const std::string& model,
                                      const std::string& location, TimeMs atMs, const char* operation) {
  auto made = returnedId(db().run(kInsertBattery, Params().text(batteryId).text(model).text(location).integer(atMs),
                                  operation));
  if (!made.ok()) return made;
  // ON CONFLICT DO NOTHING returns no row when the ID exists, and the id is then 0. Handled this
  // way, a duplicate is an ordinary refusal; a unique violation would abort the transaction with
  // the server's own message.
  if (made.value == 0) return {0, refusal(operation, "there is a battery " + batteryId + " already")};
  if (auto mapped = db().run(kMapBattery, Params().text(bench_).integer(made.value), operation); !mapped.ok())
    return failed<RowId>(mapped.error);
  return made;
}

// Makes the string and a battery for each of its positions in one transaction, so either the whole
// string exists afterwards or none of it.
LogResult<RowId> PgRounds::addString(const StringRecord& string) {
  if (string.name.empty()) return {0, refusal(kOpAddString, "a string needs a name")};
  if (string.blockCount < 1 || string.blockCount > kMaxStringBlocks)
    return {0, refusal(kOpAddString, "a string holds 1 to " + std::to_string(kMaxStringBlocks) + " blocks, not " +
                                         std::to_string(string.blockCount))};
  // The finite test is needed beside the comparison: NaN <= 0 is false, so NaN would pass as a
  // positive voltage. Leaving the voltage out is allowed.
  if (!finiteOrNone(string.nominalVoltageVolt) || (string.nominalVoltageVolt && *string.nominalVoltageVolt <= 0))
    return {0, refusal(kOpAddString, "the nominal voltage must be a positive number")};
  return write<RowId>(kOpAddString, [&]() -> LogResult<RowId> {
    // Besides proving that the site exists, this fetches its name, from which the battery IDs and
    // locations are built.
    auto site = db().run(kSiteName, Params().integer(string.site), kOpAddString);
    if (!site.ok()) return failed<RowId>(site.error);
    if (site.value.rows() == 0) return {0, refusal(kOpAddString, "no site " + std::to_string(string.site))};
    const std::string siteName = site.value.text(0, 0);
    // The name has to be unique within the site, whichever bench added the other string. Strings
    // at different sites may share a name.
    auto taken = db().run(kStringInSite, Params().integer(string.site).text(string.name), kOpAddString);
    if (!taken.ok()) return failed<RowId>(taken.error);
    if (taken.value.rows() > 0)
      return {0, refusal(kOpAddString, "site " + siteName + " has a string " + string.name + " already")};
    // The order of the calls is the order of $1 to $9 in kInsertString. A missing voltage or
    // install day is bound as null.
    Params p;
    p.text(bench_).integer(string.site).text(string.name).integer(string.blockCount).text(string.blockModel);
    p.real(string.nominalVoltageVolt).text(string.chemistry).integer(string.installDays).integer(string.createdMs);
    const auto id = returnedId(db().run(kInsertString, p, kOpAddString));
    if (!id.ok()) return id;
    // Positions start at 1. Each one takes three statements: battery, mapping and block, so a
    // string of 24 blocks runs 72 of them here.
    for (int position = 1; position <= string.blockCount; ++position) {
      const std::string batteryId = blockBatteryId(siteName, string.name, position, string.blockCount);
      const auto battery = newBattery(batteryId, string.blockModel, blockLocation(siteName, string.name, position),
                                      string.createdMs, kOpAddString);
      // One ID already in use refuses the whole string: if position 17 clashes, the 16 batteries
      // and blocks made before it are not committed either.
      if (!battery.ok()) return battery;
      Params block;
      block.text(bench_).integer(id.value).integer(position).integer(battery.value).integer(string.createdMs);
      if (auto done = db().run(kInsertBlock, block, kOpAddString); !done.ok()) return failed<RowId>(done.error);
    }
    return id;
  });
}

// Retires the block at a position and installs a new battery there, then returns the new battery's
// ID. Without a given ID, one is derived from the string's naming. The removal, the scrapping, its
// change record and the new block share one transaction and the time atMs.
LogResult<std::string> PgRounds::replaceBlock(RowId string, int position, const std::optional<std::string>& newBatteryId,
                                              TimeMs atMs) {
  using Out = LogResult<std::string>;
  // No ID asks for a generated one; an empty ID is a mistake and is refused, not treated as
  // missing.
  if (newBatteryId && newBatteryId->empty()) return Out{{}, refusal(kOpReplace, "the new block needs an ID")};
  return write<std::string>(kOpReplace, [&]() -> Out {
    const auto found = oneString(db().run(kStringById, Params().integer(string), kOpReplace));
    if (!found.ok()) return Out{{}, found.error};
    if (!found.value) return Out{{}, refusal(kOpReplace, "no string " + std::to_string(string))};
    const StringRow& row = *found.value;
    // The range comes from the string's block count, not from the blocks found, so a position
    // inside it that has no block in place can still be filled.
    if (position < 1 || position > row.string.blockCount)
      return Out{{}, refusal(kOpReplace, "string " + row.string.name + " has no block " + std::to_string(position))};
    auto at = db().run(kBlockAt, Params().integer(string).integer(position), kOpReplace);
    if (!at.ok()) return Out{{}, at.error};
    // Zero marks "no block in place". It then skips the removal and scrapping below and lets the
    // model and location fall back to the string's.
    RowId oldBlock = 0, oldBattery = 0;
    int oldState = 0;
    std::string model, location;
    if (at.value.rows() > 0) {
      oldBlock = at.value.int64(0, 0);
      oldBattery = at.value.int64(0, 1);
      oldState = intAt(at.value, 0, 2);
      model = at.value.text(0, 3);
      location = at.value.text(0, 4);
    }
    // The new battery takes over the model and location of the one it replaces; the string's own
    // values fill in whatever is empty.
    if (model.empty()) model = row.string.blockModel;
    if (location.empty()) location = blockLocation(row.siteName, row.string.name, position);
    std::string id;
    if (newBatteryId) {
      id = *newBatteryId;
    } else {
      auto counted = db().run(kReplacementsAt, Params().integer(string).integer(position), kOpReplace);
      if (!counted.ok()) return Out{{}, counted.error};
      const std::int64_t earlier = counted.value.int64(0, 0);
      const std::string base = blockBatteryId(row.siteName, row.string.name, position, row.string.blockCount);
      // The k-th replacement is -Rk; an ID someone took meanwhile is passed over.
      for (int tries = 0; tries < kMaxReplacementTries && id.empty(); ++tries) {
        // Example: the original block alone counts 1, so the first replacement is tried as -R1;
        // the next finds 2 rows and tries -R2, then -R3 if -R2 is taken. The max lets a position
        // without any rows start at -R1 as well.
        const std::string candidate = base + "-R" + std::to_string(std::max<std::int64_t>(earlier, 1) + tries);
        auto taken = db().run(kBatteryByCellId, Params().text(candidate), kOpReplace);
        if (!taken.ok()) return Out{{}, taken.error};
        if (taken.value.rows() == 0) id = candidate;
      }
      // The search is bounded by kMaxReplacementTries, so a long run of used IDs ends in a refusal
      // and not in endless queries.
      if (id.empty()) return Out{{}, refusal(kOpReplace, "no free ID for a new block at " + base)};
    }
    // The lookup above does not reserve the ID. If another bench takes it in between, the insert
    // finds the conflict and refuses; an ID given by the caller is checked for duplicates here
    // alone.
    const auto battery = newBattery(id, model, location, atMs, kOpReplace);
    if (!battery.ok()) return Out{{}, battery.error};
    // The old row is closed before the new one is inserted, because the block in place is
    // recognised by its missing removal time.
    if (oldBlock != 0) {
      if (auto done = db().run(kRemoveBlock, Params().integer(oldBlock).integer(atMs), kOpReplace); !done.ok())
        return Out{{}, done.error};
      // A battery scrapped earlier is left alone, so the log gets no change from scrapped to
      // scrapped.
      if (oldState != static_cast<int>(BatteryState::kScrapped)) {
        if (auto done = db().run(kScrapBattery, Params().integer(oldBattery), kOpReplace); !done.ok())
          return Out{{}, done.error};
        Params change;
        change.text(bench_).integer(oldBattery).integer(atMs).integer(static_cast<int>(BatteryField::kState));
        change.text(std::to_string(oldState)).text(std::to_string(static_cast<int>(BatteryState::kScrapped)));
        if (auto done = db().run(kInsertChange, change, kOpReplace); !done.ok()) return Out{{}, done.error};
      }
    }
    Params block;
    block.text(bench_).integer(string).integer(position).integer(battery.value).integer(atMs);
    if (auto done = db().run(kInsertBlock, block, kOpReplace); !done.ok()) return Out{{}, done.error};
    // Hands back the ID because the caller cannot know a generated one, nor which suffix was free.
    return Out{id, std::nullopt};
  });
}

// Without a round the baseline is cleared. A given round must belong to the string.
LogStatus PgRounds::setBaselineRound(RowId string, std::optional<RowId> round) {
  // Only success or failure matters here, so the bool is a placeholder and just the error is
  // passed on. The other status methods do the same.
  return LogStatus{write<bool>(kOpBaseline, [&]() -> LogResult<bool> {
                     if (round) {
                       auto of = db().run(kRoundOfString, Params().integer(*round), kOpBaseline);
                       if (!of.ok()) return failed<bool>(of.error);
                       // A round that does not exist and a round of another string get the same
                       // refusal. Without this, a string could be compared with readings of other
                       // blocks.
                       if (of.value.rows() == 0 || of.value.int64(0, 0) != string)
                         return {false, refusal(kOpBaseline, "round " + std::to_string(*round) +
                                                                 " is not one of the string's")};
                     }
                     auto set = db().run(kSetBaseline, Params().integer(string).integer(round), kOpBaseline);
                     if (!set.ok()) return failed<bool>(set.error);
                     // An UPDATE that matches no row is a success for the server, so the row count
                     // is what shows that the string does not exist.
                     if (set.value.affectedRows() == 0)
                       return {false, refusal(kOpBaseline, "no string " + std::to_string(string))};
                     return {true, std::nullopt};
                   }).error};
}

// Replaces the whole set of limits. To change one, pass the others with their present values,
// since a limit left empty is cleared.
LogStatus PgRounds::setStringAlarms(RowId string, const StringAlarms& a) {
  for (const auto& v : {a.checkPercent, a.replacePercent, a.medianDeviationPercent, a.minVoltageVolt, a.maxVoltageVolt})
    if (!finiteOrNone(v)) return LogStatus{refusal(kOpAlarms, "alarm limits must be numbers")};
  return LogStatus{write<bool>(kOpAlarms, [&]() -> LogResult<bool> {
                     Params p;
                     // The level for the median limit is bound between the percentages and the
                     // voltages, following $2 to $8 in kSetAlarms.
                     p.integer(string).real(a.checkPercent).real(a.replacePercent).real(a.medianDeviationPercent);
                     p.integer(levelOf(a.medianDeviationLevel)).real(a.minVoltageVolt).real(a.maxVoltageVolt);
                     p.integer(levelOf(a.voltageLevel));
                     auto set = db().run(kSetAlarms, p, kOpAlarms);
                     if (!set.ok()) return failed<bool>(set.error);
                     if (set.value.affectedRows() == 0)
                       return {false, refusal(kOpAlarms, "no string " + std::to_string(string))};
                     return {true, std::nullopt};
                   }).error};
}

// Sets a battery's reference resistance, or removes it when no value is given.
LogStatus PgRounds::setReference(const std::string& batteryId, std::optional<double> resistanceMilliohm, TimeMs atMs) {
  // Written as a negated "finite and positive", so NaN, infinity, 0 and negative values are all
  // refused while a missing value passes.
  if (resistanceMilliohm && !(std::isfinite(*resistanceMilliohm) && *resistanceMilliohm > 0))
    return LogStatus{refusal(kOpReference, "a reference is a positive resistance")};
  return LogStatus{write<bool>(kOpReference, [&]() -> LogResult<bool> {
                     // The battery must be or have been a block of some string; a battery known to
                     // the server but never installed is refused.
                     auto found = db().run(kBatteryInString, Params().text(batteryId), kOpReference);
                     if (!found.ok()) return failed<bool>(found.error);
                     if (found.value.rows() == 0)
                       return {false, refusal(kOpReference, "no block " + batteryId + " in any string")};
                     const RowId battery = found.value.int64(0, 0);
                     // Both statements count as done once they run: removing a reference that was
                     // not set succeeds too, so clearing twice does no harm.
                     const auto done =
                         resistanceMilliohm
                             ? db().run(kUpsertReference,
                                        Params().integer(battery).text(bench_).real(*resistanceMilliohm).integer(atMs),
                                        kOpReference)
                             : db().run(kDeleteReference, Params().integer(battery), kOpReference);
                     if (!done.ok()) return failed<bool>(done.error);
                     return {true, std::nullopt};
                   }).error};
}

// Opens a round in the running state at position 1 and returns its id. Other unfinished rounds of
// the string are neither looked for nor changed.
LogResult<RowId> PgRounds::beginRound(const RoundStart& start) {
  return write<RowId>(kOpBeginRound, [&]() -> LogResult<RowId> {
    auto found = db().run(kStringExists, Params().integer(start.string), kOpBeginRound);
    if (!found.ok()) return failed<RowId>(found.error);
    if (found.value.rows() == 0) return {0, refusal(kOpBeginRound, "no string " + std::to_string(start.string))};
    return returnedId(db().run(
        kInsertRound, Params().text(bench_).integer(start.string).integer(start.startedMs).text(start.operatorName),
        kOpBeginRound));
  });
}

namespace {
// The round's row locked until the transaction ends, with its string's block count.
LogResult<std::optional<LoadedRound>> lockedRound(Connection& db, RowId id, const char* operation) {
  // Call this inside a transaction: outside one, the lock would end with the statement and protect
  // nothing. A second bench asking for the same round waits here and then sees the committed
  // state.
  auto result = db.run(kRoundForUpdate, Params().integer(id), operation);
  if (!result.ok()) return {std::nullopt, result.error};
  if (result.value.rows() == 0) return {};
  return {roundAt(result.value, 0), std::nullopt};
}
}  // namespace

// Stores a reading and moves the round on in one transaction. A block measured before keeps its
// earlier take as superseded, and the new one becomes current.
LogResult<RowId> PgRounds::addTake(RowId round, const BlockTake& take, int nextPosition) {
  if (!std::isfinite(take.resistanceMilliohm) || !std::isfinite(take.voltageVolt) ||
      !finiteOrNone(take.temperatureCelsius))
    return {0, refusal(kOpTake, "a reading's values must be numbers")};
  return write<RowId>(kOpTake, [&]() -> LogResult<RowId> {
    // The lock comes before the checks, so the state cannot change between test and insert, and
    // two takes of one position cannot both miss each other and end up current.
    const auto loaded = lockedRound(db(), round, kOpTake);
    if (!loaded.ok()) return failed<RowId>(loaded.error);
    if (!loaded.value) return {0, refusal(kOpTake, "no round " + std::to_string(round))};
    const LoadedRound& r = *loaded.value;
    // A round that is unfinished but not running has to be set running through setRoundState
    // before it accepts a take.
    if (r.row.state != RoundState::kRunning)
      return {0, refusal(kOpTake, "round " + std::to_string(round) + " is not running")};
    // The next position is held to the same range as the take. For 24 blocks, 24 is accepted and
    // 25 refused, so after the last block the caller still names an existing position.
    if (take.position < 1 || take.position > r.blockCount || nextPosition < 1 || nextPosition > r.blockCount)
      return {0, refusal(kOpTake, "the string has blocks 1 to " + std::to_string(r.blockCount))};
    // The take is tied to the battery in place at this moment. After a replacement, earlier takes
    // stay with the old battery and new ones go to its successor.
    auto block = db().run(kBlockBattery, Params().integer(r.row.string).integer(take.position), kOpTake);
    if (!block.ok()) return failed<RowId>(block.error);
    if (block.value.rows() == 0) return {0, refusal(kOpTake, "no block at " + std::to_string(take.position))};
    const RowId battery = block.value.int64(0, 0);
    if (auto done = db().run(kSupersede, Params().integer(round).integer(take.position), kOpTake); !done.ok())
      return failed<RowId>(done.error);
    Params p;
    p.text(bench_).integer(round).integer(take.position).integer(battery).integer(take.takenMs);
    p.real(take.resistanceMilliohm).real(take.voltageVolt).real(take.temperatureCelsius);
    // The flag is bound as text; the cast to boolean in kInsertTake turns it back.
    p.text(take.manual ? "true" : "false");
    const auto id = returnedId(db().run(kInsertTake, p, kOpTake));
    if (!id.ok()) return id;
    // Saved together with the take, so a round resumed after an interruption continues from the
    // position that belongs to its last stored reading.
    if (auto done = db().run(kSetNext, Params().integer(round).integer(nextPosition), kOpTake); !done.ok())
      return failed<RowId>(done.error);
    return id;
  });
}

// Moves to another block without a reading, for example to skip one or to go back. It takes the
// round's lock, so it cannot interleave with a take that also sets the position.
LogStatus PgRounds::setNextPosition(RowId round, int position) {
  return LogStatus{write<bool>(kOpNext, [&]() -> LogResult<bool> {
                     const auto loaded = lockedRound(db(), round, kOpNext);
                     if (!loaded.ok()) return failed<bool>(loaded.error);
                     if (!loaded.value) return {false, refusal(kOpNext, "no round " + std::to_string(round))};
                     if (position < 1 || position > loaded.value->blockCount)
                       return {false, refusal(kOpNext, "the string has blocks 1 to " +
                                                           std::to_string(loaded.value->blockCount))};
                     if (auto done = db().run(kSetNext, Params().integer(round).integer(position), kOpNext); !done.ok())
                       return failed<bool>(done.error);
                     return {true, std::nullopt};
                   }).error};
}

// Writes the three figures together; one left empty is stored as null and replaces an earlier
// value. The round's state is not checked, so figures can also be entered after it has finished.
LogStatus PgRounds::setFigures(RowId round, const RoundFigures& figures) {
  if (!finiteOrNone(figures.floatVoltageVolt) || !finiteOrNone(figures.floatCurrentAmpere) ||
      !finiteOrNone(figures.roomTemperatureCelsius))
    return LogStatus{refusal(kOpFigures, "the string's figures must be numbers")};
  return LogStatus{write<bool>(kOpFigures, [&]() -> LogResult<bool> {
                     Params p;
                     p.integer(round).real(figures.floatVoltageVolt).real(figures.floatCurrentAmpere);
                     p.real(figures.roomTemperatureCelsius);
                     auto set = db().run(kSetFigures, p, kOpFigures);
                     if (!set.ok()) return failed<bool>(set.error);
                     // As no round is loaded first, a count of 0 is the sign that the id is
                     // unknown.
                     if (set.value.affectedRows() == 0)
                       return {false, refusal(kOpFigures, "no round " + std::to_string(round))};
                     return {true, std::nullopt};
                   }).error};
}

// Moves a round between its states, with finished as the end: a finished round cannot be reopened.
LogStatus PgRounds::setRoundState(RowId round, RoundState state, TimeMs atMs) {
  return LogStatus{write<bool>(kOpState, [&]() -> LogResult<bool> {
                     const auto loaded = lockedRound(db(), round, kOpState);
                     if (!loaded.ok()) return failed<bool>(loaded.error);
                     if (!loaded.value) return {false, refusal(kOpState, "no round " + std::to_string(round))};
                     if (loaded.value->row.state == RoundState::kFinished) {
                       // Finishing twice succeeds without a write, so a repeated request is
                       // harmless and the first end time stays.
                       if (state == RoundState::kFinished) return {true, std::nullopt};
                       return {false, refusal(kOpState, "round " + std::to_string(round) + " is finished")};
                     }
                     Params p;
                     p.integer(round).integer(static_cast<int>(state));
                     // atMs is used for finishing alone; with the other states the end time is
                     // written as null.
                     p.integer(state == RoundState::kFinished ? std::optional<std::int64_t>(atMs) : std::nullopt);
                     if (auto done = db().run(kSetState, p, kOpState); !done.ok()) return failed<bool>(done.error);
                     return {true, std::nullopt};
                   }).error};
}

}  // namespace varnodek::log::pg
