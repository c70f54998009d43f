// The maintenance rounds in SQLite: sites, strings and their blocks (battery rows of the
// battery records), rounds and their takes, references and the baseline choice.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "log/maintenance_rounds.h"
#include "log/sqlite_db.h"

namespace varnodek::log::sqlite {

// Runs the maintenance rounds as SQL over one shared Database, through statements held as members.
// prepare has to come first, and it needs the log already migrated: the site, string, round and
// take tables exist only from schema 7. Results and failures both come back in LogResult or
// LogStatus.
class SqliteRounds final : public MaintenanceRounds {
 public:
  // Keeps only a reference, so db must outlive this object.
  explicit SqliteRounds(Database& db) : db_(db) {}

  // Prepares the statements; a reader prepares only the queries.
  LogStatus prepare(bool readOnly);

  LogResult<std::vector<SiteRow>> sites() override;
  LogResult<std::optional<SiteRow>> siteByName(const std::string& name) override;
  LogResult<std::vector<StringRow>> strings(RowId site) override;
  LogResult<std::optional<StringRow>> string(RowId id) override;
  // A string's name is unique only within its site, so both names are needed: two sites may each
  // have a string "A".
  LogResult<std::optional<StringRow>> stringByName(const std::string& site, const std::string& name) override;
  LogResult<std::vector<StringBlock>> blocks(RowId string) override;
  LogResult<std::vector<RoundRow>> rounds(RowId string) override;
  LogResult<std::optional<RoundRow>> round(RowId id) override;
  LogResult<std::vector<RoundRow>> unfinishedRounds() override;
  LogResult<std::vector<TakeRow>> takes(RowId round) override;
  LogResult<std::vector<TakeRow>> stringTakes(RowId string) override;
  LogResult<std::vector<TakeRow>> batteryTakes(const std::string& batteryId) override;
  LogResult<std::vector<BlockReference>> references(RowId string) override;

  LogResult<RowId> addSite(const SiteRecord& site) override;
  LogResult<RowId> addString(const StringRecord& string) override;
  // A partial unique index allows one row with removed_ms NULL per string and position, so the old
  // block must be marked removed before the new one goes in. battery_id is unique over the whole
  // table, removed rows included, so a battery once placed cannot get a second row.
  LogResult<std::string> replaceBlock(RowId string, int position, const std::optional<std::string>& newBatteryId,
                                      TimeMs atMs) override;
  LogStatus setBaselineRound(RowId string, std::optional<RowId> round) override;
  LogStatus setStringAlarms(RowId string, const StringAlarms& alarms) override;
  LogStatus setReference(const std::string& batteryId, std::optional<double> resistanceMilliohm, TimeMs atMs) override;
  LogResult<RowId> beginRound(const RoundStart& start) override;
  LogResult<RowId> addTake(RowId round, const BlockTake& take, int nextPosition) override;
  // From schema 8 a trigger adds a forward_change row for each update of a round, even one that
  // changes no value: 24 updates queue 24 rows.
  LogStatus setNextPosition(RowId round, int position) override;
  LogStatus setFigures(RowId round, const RoundFigures& figures) override;
  LogStatus setRoundState(RowId round, RoundState state, TimeMs atMs) override;

 private:
  LogResult<std::optional<StringRow>> oneString(Statement& statement);
  LogResult<std::optional<RoundRow>> loadRound(RowId id);
  LogStatus refuseReadOnly(const char* operation) const;
  LogResult<RowId> newBattery(const std::string& batteryId, const std::string& model, const std::string& location,
                              TimeMs atMs, const char* operation);

  Database& db_;
  // Starts true, so an object not yet prepared counts as a reader.
  bool readOnly_ = true;
  // A prepared statement has one cursor and one set of bindings, so uses of the same member must
  // not overlap or nest.
  Statement sites_, siteByName_, strings_, allStrings_, stringById_, stringByName_, blocks_, rounds_, allRounds_,
      roundById_, unfinished_, takes_, stringTakes_, batteryTakes_, references_, insertSite_, insertString_,
      batteryByCellId_, insertBattery_, insertBlock_, blockAt_, replacementsAt_, removeBlock_, scrapBattery_,
      insertChange_, roundOfString_, setBaseline_, batteryInString_, upsertReference_, deleteReference_, insertRound_,
      blockBattery_, supersede_, insertTake_, setNext_, setFigures_, setState_, setAlarms_;
};

}  // namespace varnodek::log::sqlite
