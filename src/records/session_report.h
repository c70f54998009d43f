// The printed report of a sorting session: the title block, the summary statistics of R and
// V, the grade table, the resistance histogram by grade and the list of its current cells.
// Built from the log; painted by the report layer (Qt Gui, no widgets).
#pragma once

#include <QString>
#include <optional>

#include "log/measurement_log.h"
#include "report/report_document.h"

namespace varnodek::records {

struct ReportFacts {
  QString bench;  // empty: the bench the log names for the session
  QString operatorName;
  report::PaperSize paper = report::PaperSize::kA4;
};

// The session's report; none when the log has no such session.
log::LogResult<std::optional<report::ReportDocument>> sessionReport(log::MeasurementLog& log, log::RowId session,
                                                                    const ReportFacts& facts);

}  // namespace varnodek::records
