// The battery records on the server: one record per cell ID for every bench, its history the
// events of all of them, and the steps the store's own writes call inside their transaction.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "log/battery_records.h"
#include "log/pg_store_helpers.h"

namespace varnodek::log::pg {

class PgBatteries final : public BatteryRecords {
 public:
  PgBatteries(StoreConnection& connection, std::string benchId) : connection_(connection), bench_(std::move(benchId)) {}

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
  LogStatus captureAdded(RowId captureId, const std::string& cellId, TimeMs capturedMs);
  LogStatus captureChanged(RowId captureId);
  LogStatus packSaved(RowId sortSession, RowId packId, const PackRecord& pack);
  LogStatus sessionRegraded(RowId sortSession);
  // The summary worked out again from the events of every bench, for rows a forwarder brought:
  // each field the value of its latest change by time (a bench's record made with a state, a
  // model or a place counting as set when it was made), the pack of its latest move, the
  // latest capture, capacity and self-discharge values, the grade. Derives no events.
  LogStatus settle(RowId batteryId);

 private:
  struct Parts {
    bool capture = false, capacity = false, selfDischarge = false;
  };
  Connection& db() { return connection_.db(); }
  LogResult<std::optional<BatterySummary>> loadById(RowId id);
  LogResult<std::optional<BatterySummary>> loadByCellId(const std::string& cellId);
  // The record of the cell ID, made (in state) when there is none; a bench making the same
  // one at the same moment finds it.
  LogResult<RowId> create(const std::string& cellId, BatteryState state, TimeMs createdMs);
  LogStatus refresh(BatterySummary& battery, Parts parts);
  void grade(BatterySummary& battery);
  LogStatus write(const BatterySummary& battery);
  // A change of one field kept as an event; the field then holds the value of its latest
  // change by time, whichever bench made it.
  LogStatus change(BatterySummary& battery, TimeMs atMs, BatteryField field, const std::string& oldValue,
                   const std::string& newValue);
  LogStatus setState(BatterySummary& battery, BatteryState state, TimeMs atMs);
  // Why the battery cannot join a pack, or nothing when it can.
  static std::optional<std::string> cannotJoin(const std::optional<BatterySummary>& battery, const std::string& cellId);
  // The move kept as an event, the battery's pack, place and state with it.
  LogStatus movePackCell(BatterySummary& battery, RowId packId, bool joined, int group, int position, TimeMs atMs);
  LogResult<std::optional<std::string>> profileOf(RowId sortSession);
  LogResult<std::optional<RowId>> batteryOfCapture(RowId captureId);

  StoreConnection& connection_;
  std::string bench_;
  std::shared_ptr<BatteryGrader> grader_;
  std::unordered_map<RowId, std::optional<std::string>> profiles_;
};

}  // namespace varnodek::log::pg
