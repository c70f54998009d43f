// The maintenance rounds on the server: every bench's sites, strings, rounds and takes listed
// together, each write one transaction under this bench's ID; a string's blocks are the shared
// battery records.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "log/maintenance_rounds.h"
#include "log/pg_store_helpers.h"

namespace varnodek::log::pg {

class PgRounds final : public MaintenanceRounds {
 public:
  PgRounds(StoreConnection& connection, std::string benchId) : connection_(connection), bench_(std::move(benchId)) {}

  // A name is looked up among this bench's sites first, then every bench's (oldest first).
  LogResult<std::vector<SiteRow>> sites() override;
  LogResult<std::optional<SiteRow>> siteByName(const std::string& name) override;
  LogResult<std::vector<StringRow>> strings(RowId site) override;
  LogResult<std::optional<StringRow>> string(RowId id) override;
  LogResult<std::optional<StringRow>> stringByName(const std::string& site, const std::string& name) override;
  LogResult<std::vector<StringBlock>> blocks(RowId string) override;
  LogResult<std::vector<RoundRow>> rounds(RowId string) override;
  LogResult<std::optional<RoundRow>> round(RowId id) override;
  LogResult<std::vector<RoundRow>> unfinishedRounds() override;
  LogResult<std::vector<TakeRow>> takes(RowId round) override;
  LogResult<std::vector<TakeRow>> stringTakes(RowId string) override;
  // Every bench's takes of the battery, each with its bench's name.
  LogResult<std::vector<TakeRow>> batteryTakes(const std::string& batteryId) override;
  LogResult<std::vector<BlockReference>> references(RowId string) override;

  // Names are unique among this bench's own sites, and among a site's strings.
  LogResult<RowId> addSite(const SiteRecord& site) override;
  LogResult<RowId> addString(const StringRecord& string) override;
  LogResult<std::string> replaceBlock(RowId string, int position, const std::optional<std::string>& newBatteryId,
                                      TimeMs atMs) override;
  LogStatus setBaselineRound(RowId string, std::optional<RowId> round) override;
  LogStatus setStringAlarms(RowId string, const StringAlarms& alarms) override;
  LogStatus setReference(const std::string& batteryId, std::optional<double> resistanceMilliohm, TimeMs atMs) override;
  LogResult<RowId> beginRound(const RoundStart& start) override;
  LogResult<RowId> addTake(RowId round, const BlockTake& take, int nextPosition) override;
  LogStatus setNextPosition(RowId round, int position) override;
  LogStatus setFigures(RowId round, const RoundFigures& figures) override;
  LogStatus setRoundState(RowId round, RoundState state, TimeMs atMs) override;

 private:
  Connection& db() { return connection_.db(); }
  // Runs body in one transaction on a ready connection; its value, or the first failure.
  template <typename T, typename Body>
  LogResult<T> write(const char* operation, Body&& body);
  LogResult<std::optional<StringRow>> oneString(LogResult<Result> result);
  LogResult<RowId> newBattery(const std::string& batteryId, const std::string& model, const std::string& location,
                              TimeMs atMs, const char* operation);

  StoreConnection& connection_;
  std::string bench_;
};

}  // namespace varnodek::log::pg
