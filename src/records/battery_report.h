// The printed report of one battery: the title block, its record (state, place, latest values,
// pack), its resistance and capacity over time, and its whole history as 电池档案 lists it.
// Built from the records; painted by the report layer (Qt Gui, no widgets).
#pragma once

#include <QDateTime>
#include <optional>
#include <string>

#include "log/measurement_log.h"
#include "records/session_report.h"
#include "report/report_document.h"

namespace varnodek::records {

// The battery's report, made at madeAt (the title block's time); none when it has no record.
log::LogResult<std::optional<report::ReportDocument>> batteryReport(log::MeasurementLog& log, const std::string& cellId,
                                                                    const ReportFacts& facts, const QDateTime& madeAt);

}  // namespace varnodek::records
