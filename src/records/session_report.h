// The printed report of a sorting session: the title block, the summary statistics of R and
// V, the grade table, the resistance histogram by grade and the list of its current cells.
// Built from the log; painted by the report layer (Qt Gui, no widgets).
#pragma once

#include <QString>
#include <optional>

#include "log/measurement_log.h"
#include "report/report_charts.h"
#include "report/report_document.h"
#include "sorting/histogram.h"

namespace varnodek::records {

struct ReportFacts {
  QString bench;  // empty: the bench the log names for the session
  QString operatorName;
  report::PaperSize paper = report::PaperSize::kA4;
};

// The histogram's bars added to chart (one series a grade, given) on a true axis: the far
// bins at the ends, an empty bar in each gap between them and the bulk.
void addHistogramBars(report::BarChart& chart, const sorting::Histogram& h);

// The session's report; none when the log has no such session.
log::LogResult<std::optional<report::ReportDocument>> sessionReport(log::MeasurementLog& log, log::RowId session,
                                                                    const ReportFacts& facts);

}  // namespace varnodek::records
