// Battery records as their callers see them: a record per cell ID, its history (every capture,
// capacity result, self-discharge result, pack move and edit) and a summary of its latest
// values kept in the same transaction as each event. The same store object that implements
// MeasurementLog implements this; the server store of several benches is a second one.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "log/measurement_log.h"

namespace varnodek::log {

// A battery's life, in order: a state later in the list is "further on".
enum class BatteryState : std::uint8_t {
  kIncoming = 1,  // 待测: known (made by an import) but not measured here yet
  kTested = 2,    // 已测
  kInStock = 3,   // 库存
  kInPack = 4,    // 已组包
  kScrapped = 5,  // 报废
};
inline constexpr int kBatteryStateCount = 5;
inline bool isBatteryState(int value) { return value >= 1 && value <= kBatteryStateCount; }

// What the combined grade is computed from (the latest value of each kind).
struct BatteryValues {
  std::optional<double> resistanceMilliohm;  // the latest capture's
  std::optional<double> voltageVolt;
  std::optional<double> capacityMilliampHour;
  std::optional<double> nominalCapacityMilliampHour;
  std::optional<double> selfDischargeMillivoltPerDay;
  std::optional<double> dcResistanceMilliohm;
};

// The rules that turn a battery's values into its combined grade, given by the layer above
// (the store knows no profile format). Called inside the store's write transactions, on the
// store's thread only.
class BatteryGrader {
 public:
  virtual ~BatteryGrader() = default;
  // The grade by the profile (the stored JSON text of a sorting session), or nothing when
  // the profile cannot be read.
  virtual std::optional<std::string> grade(std::string_view profileJson, const BatteryValues& values) = 0;
};

// One row of the list: the record and its summary.
struct BatterySummary {
  RowId id = 0;
  std::string cellId;
  std::string model;
  std::optional<double> nominalCapacityMilliampHour;
  BatteryState state = BatteryState::kTested;
  std::string location;
  std::string notes;
  TimeMs createdMs = 0;

  // The latest current capture (taken back ones do not count): its values, and the
  // sorting session it was taken in, whose profile grades the battery.
  std::optional<RowId> lastCaptureId;
  std::optional<TimeMs> capturedMs;
  std::optional<double> resistanceMilliohm;
  std::optional<double> voltageVolt;
  std::optional<double> temperatureCelsius;
  std::optional<RowId> gradingSession;
  // The latest capacity result holding each value.
  std::optional<double> capacityMilliampHour;
  std::optional<double> energyWattHour;
  std::optional<double> dcResistanceMilliohm;
  std::optional<TimeMs> capacityMs;
  // The latest self-discharge result.
  std::optional<double> selfDischargeMillivoltPerDay;
  std::optional<TimeMs> selfDischargeMs;
  // The combined grade; none without a grading session (never captured) or when its profile
  // cannot be read. gradeStale: a value changed while no grader was set (recomputeGrades).
  std::optional<std::string> grade;
  bool gradeStale = false;
  // The pack it is in now, if any.
  std::optional<RowId> packId;
  int packGroup = 0;
  int packPosition = 0;
  // The newest of the capture, capacity and self-discharge times.
  std::optional<TimeMs> lastMeasuredMs;
  // The bench its latest current capture was taken at, in a store of several benches; empty in a
  // bench's own log.
  std::string bench{};
};

// --- the events of a battery's history ---

// A capacity tester's result, as imported.
struct CapacityResult {
  std::string cellId;
  int line = 0;  // in the file
  std::optional<double> capacityMilliampHour;
  std::optional<double> energyWattHour;
  std::optional<double> dcResistanceMilliohm;
  std::optional<double> endVoltageVolt;
  std::optional<TimeMs> testedMs;  // the file's test date, if it has one
};

// A file of capacity results imported in one transaction.
struct CapacityImport {
  TimeMs importedMs = 0;
  std::string fileName;  // for the record
  std::string fileHash;  // hex SHA-256 of the file's bytes: the same file twice adds nothing
  std::int64_t fileBytes = 0;
  std::string mappingName;
  // IDs without a record: made into records (state 待测), or their rows left out.
  bool createUnknown = false;
  std::vector<CapacityResult> rows;
};

struct ImportOutcome {
  RowId importId = 0;         // 0 when nothing was imported
  bool alreadyImported = false;  // a file of the same hash was imported before: nothing added
  RowId earlierImport = 0;
  TimeMs earlierImportedMs = 0;
  std::int64_t added = 0;    // results stored
  std::int64_t created = 0;  // records made
  std::int64_t skipped = 0;  // rows left out: their ID has no record
};

struct CapacityImportRow {
  RowId id = 0;
  TimeMs importedMs = 0;
  std::string fileName;
  std::string fileHash;
  std::int64_t fileBytes = 0;
  std::string mappingName;
  std::int64_t added = 0, created = 0, skipped = 0;
};

struct CapacityResultRow {
  RowId id = 0;
  RowId importId = 0;
  TimeMs importedMs = 0;
  std::string fileName;
  CapacityResult result;
};

enum class SelfDischargeVerdictCode : std::uint8_t { kNotJudged = 0, kWithin = 1, kOver = 2 };

// A voltage measured again after a rest, against an earlier capture of the same battery.
struct SelfDischargeRecord {
  std::string cellId;
  TimeMs measuredMs = 0;
  double voltageVolt = 0;
  std::optional<double> resistanceMilliohm;
  std::optional<double> temperatureCelsius;
  RowId earlierCaptureId = 0;
  TimeMs earlierMs = 0;
  double earlierVoltageVolt = 0;
  double dropMillivolt = 0;
  TimeMs restMs = 0;
  double millivoltPerDay = 0;
  std::optional<double> limitMillivoltPerDay;
  SelfDischargeVerdictCode verdict = SelfDischargeVerdictCode::kNotJudged;
};

struct SelfDischargeRow {
  RowId id = 0;
  SelfDischargeRecord record;
};

// An earlier voltage of a battery: a current or replaced capture (taken back ones left out).
struct VoltageCapture {
  RowId captureId = 0;
  TimeMs capturedMs = 0;
  double voltageVolt = 0;
};

struct PackMove {
  RowId packId = 0;
  RowId sortSession = 0;
  bool joined = true;  // went into the pack; false: left it (a newer pack of the session has it not)
  int group = 0, position = 0;  // in the pack it went into
  int series = 0, parallel = 0;
};

enum class BatteryField : std::uint8_t { kModel = 1, kNominalCapacity = 2, kState = 3, kLocation = 4, kNotes = 5 };

// A change of one field; values as text (a state as its number, a capacity in mAh, "" for none).
struct BatteryChange {
  BatteryField field = BatteryField::kState;
  std::string oldValue;
  std::string newValue;
};

enum class BatteryEventKind : std::uint8_t {
  kCapture = 1,
  kCapacity = 2,
  kSelfDischarge = 3,
  kPack = 4,
  kChange = 5,
  kRoundTake = 6,  // a take of the battery as a block of a string, in a maintenance round
};

// A battery's take in a maintenance round.
struct RoundTakeEvent {
  RowId round = 0;
  std::string siteName;
  std::string stringName;
  int position = 0;
  double resistanceMilliohm = 0;
  double voltageVolt = 0;
  std::optional<double> temperatureCelsius;
  bool manual = false;
  bool current = true;  // false: measured again later in the same round
  // Its level in its round as the rounds' rules judge it (0 OK, 1 注意, 2 更换), set by the
  // layer above the store; none for a take measured again or a round that cannot be judged.
  std::optional<int> level;
};

// One event; the member of its kind is filled.
struct BatteryEvent {
  BatteryEventKind kind = BatteryEventKind::kCapture;
  TimeMs atMs = 0;
  RowId id = 0;  // the row in its own table (the capture, the result ...)
  CaptureRow capture;
  std::string sessionName;  // kCapture, kPack: the sorting session's name
  CapacityResultRow capacity;
  SelfDischargeRow selfDischarge;
  PackMove pack;
  BatteryChange change;
  RoundTakeEvent roundTake;
  std::string bench{};  // where it happened, in a store of several benches; empty in a bench's own log
};

// --- edits ---

// The fields to set; unset ones stay. nominalCapacity holding an empty optional clears it.
struct BatteryEdit {
  std::optional<std::string> model{};
  std::optional<std::optional<double>> nominalCapacityMilliampHour{};
  std::optional<BatteryState> state{};
  std::optional<std::string> location{};
  std::optional<std::string> notes{};
  bool empty() const { return !model && !nominalCapacityMilliampHour && !state && !location && !notes; }
};

struct EditOutcome {
  std::int64_t batteries = 0;  // records edited
  std::int64_t changes = 0;    // fields that changed (each an event)
  std::vector<std::string> unknown;  // IDs without a record: then nothing was changed
};

// --- the list ---

// Every part narrows; an empty part does not. Texts match as substrings, ASCII case ignored.
struct BatteryFilter {
  std::string idText;
  std::string model;
  std::vector<std::string> grades;  // any of these; "" stands for no grade
  std::vector<BatteryState> states;  // any of these
  std::optional<TimeMs> measuredFromMs;  // last measured, inclusive
  std::optional<TimeMs> measuredToMs;    // exclusive
  std::optional<double> minResistanceMilliohm, maxResistanceMilliohm;
  std::optional<double> minCapacityMilliampHour, maxCapacityMilliampHour;
};

enum class BatteryColumn : std::uint8_t {
  kCellId = 0,
  kModel,
  kResistance,
  kVoltage,
  kTemperature,
  kCapacity,
  kSelfDischarge,
  kGrade,
  kState,
  kLocation,
  kPack,
  kLastMeasured,
};
inline constexpr int kBatteryColumnCount = 12;

// Batteries without a value in the column (an empty model or location included) come last
// either way; ties in the order the records were made, the other way round when descending.
struct BatterySort {
  BatteryColumn column = BatteryColumn::kCellId;
  bool descending = false;
};

// How many of each a list of IDs holds: with records, without.
struct KnownIds {
  std::int64_t known = 0;
  std::vector<std::string> unknown;  // each once, in the order first given
};

// --- packs built from the records ---

// A pack of batteries chosen from the records, by cell ID. The store reads each cell's R, V,
// grade and last capture from its record; the log keeps every pack under a sorting session,
// so one is made for it (named and profiled as given, finished at once).
struct BatteryPackCell {
  int group = 0;     // 1..S
  int position = 0;  // 1..P within the group
  std::string cellId;
};

struct BatteryPackRequest {
  TimeMs madeMs = 0;
  std::string holderName;
  std::string holderProfileJson;
  int series = 0;
  int parallel = 0;
  bool matchVoltage = false;
  double voltageLimitVolt = 0;
  double spreadMilliohm = 0;
  double spreadPercent = 0;
  std::vector<BatteryPackCell> cells;
};

// One move of a pack's history: a cell went in or left, at its group and position.
struct PackHistoryRow {
  RowId id = 0;
  TimeMs atMs = 0;
  std::string cellId;
  bool joined = true;
  int group = 0, position = 0;
};

class BatteryRecords {
 public:
  virtual ~BatteryRecords() = default;

  // The rules for combined grades; without them, a battery whose values change keeps no
  // grade and is marked stale until recomputeGrades runs with a grader.
  virtual void setGrader(std::shared_ptr<BatteryGrader> grader) = 0;

  // --- reading ---
  virtual LogResult<std::int64_t> batteryCount(const BatteryFilter& filter) = 0;
  // A page of the list: rows offset.. (at most limit) in the sort's order.
  virtual LogResult<std::vector<BatterySummary>> batteryPage(const BatteryFilter& filter, const BatterySort& sort,
                                                             std::int64_t offset, int limit) = 0;
  virtual LogResult<std::optional<BatterySummary>> battery(const std::string& cellId) = 0;
  // Every event of the battery in time order (ties: captures, capacity, self-discharge,
  // packs, changes, each by row); empty for an unknown ID.
  virtual LogResult<std::vector<BatteryEvent>> batteryHistory(const std::string& cellId) = 0;
  virtual LogResult<KnownIds> knownIds(const std::vector<std::string>& cellIds) = 0;
  // The models and grades in use, sorted: what a filter can choose from.
  virtual LogResult<std::vector<std::string>> batteryModels() = 0;
  virtual LogResult<std::vector<std::string>> batteryGrades() = 0;
  // The battery's earlier voltages, oldest first.
  virtual LogResult<std::vector<VoltageCapture>> voltageCaptures(const std::string& cellId) = 0;
  // The import of a file with this hash, if one was made.
  virtual LogResult<std::optional<CapacityImportRow>> capacityImportByHash(const std::string& fileHash) = 0;

  // --- writing: each call one transaction, all of it or nothing ---

  // Every row with an ID that has (or is given) a record, the file's hash kept: a hash seen
  // before adds nothing (alreadyImported). The summaries and grades follow in the same
  // transaction.
  virtual LogResult<ImportOutcome> importCapacities(const CapacityImport& file) = 0;
  // Stored in the battery's history; refused when the ID has no record.
  virtual LogResult<RowId> recordSelfDischarge(const SelfDischargeRecord& result) = 0;
  // The fields set on every named battery, each field that changes an event at atMs. An
  // ID without a record refuses the whole edit (outcome.unknown names them).
  virtual LogResult<EditOutcome> editBatteries(const std::vector<std::string>& cellIds, const BatteryEdit& edit,
                                               TimeMs atMs) = 0;
  // Every battery's grade computed again (a grader is needed); the count that changed.
  virtual LogResult<std::int64_t> recomputeGrades(bool staleOnly = false) = 0;

  // --- packs ---

  // The pack saved whole: each cell's battery goes into it (已组包, the pack's ID, its group
  // and position). Refused, nothing written, when a cell has no record or no R and V, is
  // scrapped, is in a pack already, is named twice, or two cells share a place.
  virtual LogResult<RowId> saveBatteryPack(const BatteryPackRequest& pack) = 0;
  // A pack by its ID (any pack, a sorting session's too), with its cells now; none when unknown.
  virtual LogResult<std::optional<PackRow>> packById(RowId packId) = 0;
  // Every move of the pack's cells, in time order.
  virtual LogResult<std::vector<PackHistoryRow>> packHistory(RowId packId) = 0;
  // The cell taken out of the pack (spareId empty), or the spare put in its place: the cell
  // leaves (已测 again), the spare joins at the same group and position; each move an event
  // of the pack and of the battery. Refused when the cell is not in the pack or the spare
  // cannot join (as saveBatteryPack refuses a cell).
  virtual LogStatus changePackCell(RowId packId, const std::string& cellId, const std::string& spareId,
                                   TimeMs atMs) = 0;
};

}  // namespace varnodek::log
