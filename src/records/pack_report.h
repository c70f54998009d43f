// The printed report of a kept pack: the title block, its capacity and parallel-R spreads
// against their lower bounds, the placement map, the groups, each cell's figures and the cells
// taken out or put in since. Built from the records; painted by the report layer.
#pragma once

#include <optional>
#include <vector>

#include "log/measurement_log.h"
#include "records/battery_pack.h"
#include "records/session_report.h"
#include "report/placement_map.h"
#include "report/report_document.h"

namespace varnodek::records {

// The map of groups (indexes into batteries) as the dialog and the report draw it: a group's
// capacity sum only when each of its cells has a capacity.
report::PlacementMap placementMapOf(const std::vector<log::BatterySummary>& batteries,
                                    const std::vector<sorting::PackGroup>& groups);

// The pack's report; none when the records have no such pack.
log::LogResult<std::optional<report::ReportDocument>> packReport(log::MeasurementLog& log, log::RowId packId,
                                                                 const ReportFacts& facts);

}  // namespace varnodek::records
