// The narrow view the sorting workbench's controller reaches its window through: the
// session's cells row by row, the statistics, the current cell ID, and the operator's cues.
#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "cells/self_discharge.h"
#include "log/battery_records.h"
#include "log/measurement_log.h"
#include "protocol/live_sample.h"
#include "sorting/statistics.h"

namespace varnodek {

// What the battery records held for a captured ID before the capture: a cell measured,
// imported or graded before (in this session or an earlier one) shows it beside the new
// reading.
struct BatteryOnRecord {
  std::optional<std::string> grade;  // its combined grade then
  std::optional<double> capacityMilliampHour;
  std::optional<log::TimeMs> lastMeasuredMs;
  bool operator==(const BatteryOnRecord&) const = default;
};

// One current cell of the session (retests replace the earlier reading).
struct WorkbenchCell {
  log::RowId captureId = 0;  // its row in the log, 0 when the log could not take it
  std::string cellId;
  log::TimeMs capturedMs = 0;
  double resistanceMilliohm = 0;
  double voltageVolt = 0;
  std::optional<double> temperatureCelsius;
  int instrumentVerdict = 0;
  std::string grade;
  int retests = 0;  // earlier readings of the same cell ID this one replaced
  bool manual = false;
  bool outlier = false;  // further than 3 standard deviations from the mean resistance
  // The record as it was before this capture; none for a new battery (or no record kept).
  std::optional<BatteryOnRecord> onRecord;
};

// What a stable reading does: a capture of the sorting session, or the voltage of a known
// battery taken again for its self-discharge (自放电复测).
enum class WorkbenchMode { kSorting, kSelfDischarge };

// One re-measure of the 自放电复测 mode, as the operator is told it.
struct SelfDischargeOutcome {
  enum Kind {
    kRecorded,          // measured, judged and kept in the battery's history
    kNoId,              // no ID scanned or typed: the reading belongs to no battery
    kUnknownId,         // the ID has no record
    kNoEarlierVoltage,  // the battery has no capture to compare with
    kTooSoon,           // its captures are all younger than the profile's rest: not recorded
    kNoRecords,         // no log with battery records
    kLogFailed,         // the log refused the read or the write: nothing recorded
  };
  Kind kind = kNoId;
  // Said at the scan, before the reading: kRecorded then means the battery can be measured
  // now, and nothing was kept.
  bool preview = false;
  std::string cellId;
  log::TimeMs measuredMs = 0;
  double voltageVolt = 0;
  log::TimeMs minimumRestMs = 0;
  // kRecorded: the figures; kTooSoon: measured.measurableFromMs.
  cells::SelfDischarge measured;
  std::optional<double> limitMillivoltPerDay;
  log::SelfDischargeVerdictCode verdict = log::SelfDischargeVerdictCode::kNotJudged;
  std::optional<std::string> grade;  // kRecorded: the battery's combined grade afterwards
  std::string error;                 // kLogFailed: the log's message
};

// Where a battery's whole record is shown (电池档案); the program provides it.
class BatteryRecordOpener {
 public:
  virtual ~BatteryRecordOpener() = default;
  virtual void openBatteryRecord(const QString& cellId) = 0;
};

struct WorkbenchStatistics {
  sorting::Summary resistance;
  sorting::Summary voltage;
  std::vector<sorting::GradeCount> grades;  // the profile's bins in order, then Reject
};

// Whether the workbench sees the cell on the probes now. Anything but kReadings is shown
// plainly (a banner, the live reading greyed) and nothing is captured by itself meanwhile.
enum class Feed {
  kReadings,   // live readings are coming
  kNotLive,    // the host is not in live mode (历史数据 in the main window)
  kNoReading,  // in live mode, but no reading for kNoReadingAfterMs
};

// The built pack as the session stands now.
enum class PackState {
  kNone,       // no pack built in this session
  kCurrent,    // every cell of it is as it was when it was built
  kOutOfDate,  // a cell of it was taken back, retested or regraded: build it again
};

class WorkbenchView {
 public:
  virtual ~WorkbenchView() = default;

  // The session's table: everything anew, or one row added, replaced or removed.
  virtual void cellsReset(const std::vector<WorkbenchCell>& cells) = 0;
  virtual void cellAdded(int row, const WorkbenchCell& cell) = 0;
  virtual void cellReplaced(int row, const WorkbenchCell& cell) = 0;
  virtual void cellRemoved(int row) = 0;
  // Outlier marks change with every capture: the rows whose mark changed.
  virtual void outliersChanged(const std::vector<int>& rows) = 0;

  virtual void statisticsChanged(const WorkbenchStatistics& statistics) = 0;
  // The ID the next capture takes, and the counter of the next automatic ID when it can be
  // shown as a number (the prefix followed by digits).
  virtual void currentIdChanged(const QString& id, std::optional<long long> counter) = 0;
  // A short sound and a flash of the row just captured.
  virtual void captured(int row) = 0;
  // The 上一节电池 panel: the session's current last capture, or none (after a take-back
  // of the only one, a new session).
  virtual void lastCaptureChanged(const WorkbenchCell* cell) = 0;
  virtual void sessionChanged(const QString& name, const QString& profileName) = 0;
  // The unfinished sessions the operator may take up again, newest first; empty hides the
  // offer.
  virtual void resumeOffered(const std::vector<log::SortSessionRow>& sessions) = 0;
  // Each live reading as it came, at hostMs (the reading on the probes, the trend).
  virtual void liveReading(const LiveSample& sample, log::TimeMs hostMs) = 0;
  virtual void feedChanged(Feed feed) = 0;
  virtual void packChanged(PackState state) = 0;
  virtual void setStatusText(const QString& text) = 0;
  virtual void modeChanged(WorkbenchMode mode) = 0;
  // Each stable reading (or F2) of the 自放电复测 mode, recorded or refused.
  virtual void selfDischargeMeasured(const SelfDischargeOutcome& outcome) = 0;
};

}  // namespace varnodek
