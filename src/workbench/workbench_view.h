// The narrow view the sorting workbench's controller reaches its window through: the
// session's cells row by row, the statistics, the current cell ID, and the operator's cues.
#pragma once

#include <QString>
#include <vector>

#include "log/measurement_log.h"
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
  // The ID the next capture takes.
  virtual void currentIdChanged(const QString& id) = 0;
  // A short sound and a flash of the row just captured.
  virtual void captured(int row) = 0;
  virtual void sessionChanged(const QString& name, const QString& profileName) = 0;
  // An unfinished session the operator may take up again; a null row hides the offer.
  virtual void resumeOffered(const std::optional<log::SortSessionRow>& session) = 0;
  virtual void setStatusText(const QString& text) = 0;
};

}  // namespace varnodek
