// The narrow view the sorting workbench's controller reaches its window through: the
// session's cells row by row, the statistics, the current cell ID, and the operator's cues.
#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "log/measurement_log.h"
#include "protocol/live_sample.h"
#include "sorting/statistics.h"

namespace varnodek {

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
};

}  // namespace varnodek
