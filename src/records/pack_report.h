// The printed report of a pack kept in the records: the title block, its spreads of capacity
// and parallel resistance against their lower bounds, the placement map, the groups, each
// cell's figures and the pack's moves. Built from the records; painted by the report layer.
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
