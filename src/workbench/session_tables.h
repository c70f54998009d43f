// The sorting session as tables for the export: its cells, and a summary of the statistics
// and the profile. Column 0 is the row number; the sheets hold columns 1 on.
#pragma once

#include <QString>
#include <vector>

#include "sorting/grading.h"
#include "table/text_table.h"
#include "workbench/workbench_view.h"

namespace varnodek {

TextTable sessionCellsTable(const std::vector<WorkbenchCell>& cells);
TextTable sessionSummaryTable(const QString& name, const sorting::GradeProfile& profile,
                              const WorkbenchStatistics& statistics);
// A pack's cells: group, position, cell ID, R, V.
TextTable packGroupsTable(const log::PackRecord& pack);

}  // namespace varnodek
