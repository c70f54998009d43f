// The battery records in SQLite: the BatteryRecords queries and writes, and the steps the
// store's own writes (a capture, a take-back, a pack, a regrade) call inside their
// transaction so a battery's summary never lags its events.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "log/battery_records.h"
#include "log/sqlite_db.h"

namespace varnodek::log::sqlite {

class SqliteBatteries final : public BatteryRecords {
 public:
  explicit SqliteBatteries(Database& db) : db_(db) {}

  // Prepares the statements; a reader prepares only the queries.
  LogStatus prepare(bool readOnly);

  void setGrader(std::shared_ptr<BatteryGrader> grader) override { grader_ = std::move(grader); }

  LogResult<std::int64_t> batteryCount(const BatteryFilter& filter) override;
  LogResult<std::vector<BatterySummary>> batteryPage(const BatteryFilter& filter, const BatterySort& sort,
                                                     std::int64_t offset, int limit) override;
  LogResult<std::optional<BatterySummary>> battery(const std::string& cellId) override;
  LogResult<std::vector<BatteryEvent>> batteryHistory(const std::string& cellId) override;
  LogResult<KnownIds> knownIds(const std::vector<std::string>& cellIds) override;
  LogResult<std::vector<std::string>> batteryModels() override;
  LogResult<std::vector<std::string>> batteryGrades() override;
  LogResult<std::vector<VoltageCapture>> voltageCaptures(const std::string& cellId) override;
  LogResult<std::optional<CapacityImportRow>> capacityImportByHash(const std::string& fileHash) override;

  LogResult<ImportOutcome> importCapacities(const CapacityImport& file) override;
  LogResult<RowId> recordSelfDischarge(const SelfDischargeRecord& result) override;
  LogResult<EditOutcome> editBatteries(const std::vector<std::string>& cellIds, const BatteryEdit& edit,
                                       TimeMs atMs) override;
  LogResult<std::int64_t> recomputeGrades(bool staleOnly) override;

  LogResult<RowId> saveBatteryPack(const BatteryPackRequest& pack) override;
  LogResult<std::optional<PackRow>> packById(RowId packId) override;
  LogResult<std::vector<PackHistoryRow>> packHistory(RowId packId) override;
  LogStatus changePackCell(RowId packId, const std::string& cellId, const std::string& spareId, TimeMs atMs) override;

  // --- steps inside the store's open write transaction ---

  // A capture was inserted: its battery made or found, the capture tied to it, the state
  // raised to 已测, the summary and grade refreshed.
  LogStatus captureAdded(RowId captureId, const std::string& cellId, TimeMs capturedMs);
  // A capture was taken back (or made current again): its battery's summary refreshed.
  LogStatus captureChanged(RowId captureId);
  // A pack was saved: its cells went into it, the previous pack's others left that one.
  LogStatus packSaved(RowId sortSession, RowId packId, const PackRecord& pack);
  // The session's profile changed: the batteries it grades are graded again.
  LogStatus sessionRegraded(RowId sortSession);

 private:
  struct Parts {
    bool capture = false, capacity = false, selfDischarge = false;
  };
  LogResult<std::optional<BatterySummary>> load(Statement& statement);
  LogResult<std::optional<BatterySummary>> loadById(RowId id);
  LogResult<std::optional<BatterySummary>> loadByCellId(const std::string& cellId);
  LogResult<RowId> create(const std::string& cellId, BatteryState state, TimeMs createdMs);
  // The parts asked for read again from their events, then the grade, then the row written.
  LogStatus refresh(BatterySummary& battery, Parts parts);
  void grade(BatterySummary& battery);
  LogStatus write(const BatterySummary& battery);
  // Only the columns a capacity import changes.
  LogStatus writeCapacity(const BatterySummary& battery);
  // A new record with its summary; its id.
  LogResult<RowId> insert(const BatterySummary& battery);
  LogStatus change(RowId battery, TimeMs atMs, BatteryField field, const std::string& oldValue,
                   const std::string& newValue);
  LogStatus setState(BatterySummary& battery, BatteryState state, TimeMs atMs);
  LogResult<std::optional<std::string>> profileOf(RowId sortSession);
  static std::optional<std::string> cannotJoin(const std::optional<BatterySummary>& battery, const std::string& cellId);
  // A move into (joined) or out of the pack, and the battery's summary and state with it.
  LogStatus movePackCell(BatterySummary& battery, RowId packId, bool joined, int group, int position, TimeMs atMs);
  Statement& pageStatement(const BatterySort& sort);

  Database& db_;
  bool readOnly_ = true;
  std::shared_ptr<BatteryGrader> grader_;
  // The profiles read in the current write, by session: a write reads each once.
  std::unordered_map<RowId, std::optional<std::string>> profiles_;
  Statement count_, byId_, byCellId_, idOfCellId_, insertBattery_, writeSummary_, insertSummary_, writeCapacity_,
      insertChange_, setCaptureBattery_, latestCapture_, latestCapacity_, latestSelfDischarge_, profile_,
      batteryOfCapture_, gradedBy_, insertPackMove_, previousPack_, packMembers_, importByHash_, insertImport_,
      finishImport_, insertResult_, insertSelfDischarge_, historyCaptures_, historyCapacity_, historySelfDischarge_,
      historyPacks_, historyChanges_, models_, grades_, voltages_, gradeInputs_, setGrade_, packById_, cellsOfPack_,
      packHistory_, insertHolder_, insertBatteryPack_, insertPackCellOf_, refillPackCell_, deletePackCell_,
      packCellPlace_;
  std::vector<Statement> pages_;  // by sort: column * 2 + descending, prepared on first use
};

}  // namespace varnodek::log::sqlite
