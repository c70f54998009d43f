// What a battery's label shows, from its record: the ID, combined grade, latest figures, the
// day it was measured and its place in a pack. Shared by the windows and the command line.
#pragma once

#include <filesystem>
#include <vector>

#include "labels/label_data.h"
#include "log/battery_records.h"
#include "log/measurement_log.h"
#include "records/battery_pack.h"
#include "workbench/workbench_view.h"

namespace varnodek::records {

// The label of one battery; a figure it has not got is left off the label.
labels::LabelData labelDataOf(const log::BatterySummary& battery);
std::vector<labels::LabelData> labelDataOf(const std::vector<log::BatterySummary>& batteries);
// A kept pack's labels, by group then position: each with the pack's ID and the place the
// pack holds it at (also for a cell of an older pack that has no record).
std::vector<labels::LabelData> labelDataOf(const KeptPack& pack);
// A sorting session's label of one capture: the figures and grade it was captured with, the
// capacity and pack from the battery's record when there is one.
labels::LabelData labelDataOf(const log::CaptureRow& capture, const std::optional<log::BatterySummary>& battery);
// The labels of a sorting session's current cells (neither taken back nor replaced by a
// retest), in capture order; empty when the log has no such session or it has no cells.
log::LogResult<std::vector<labels::LabelData>> sessionLabelData(log::MeasurementLog& log, log::RowId session);

// The workbench's current cells, in capture order, each with the figures and grade it was
// captured with and the capacity its record had; a cell without an ID gets no label.
std::vector<labels::LabelData> labelDataOf(const std::vector<WorkbenchCell>& cells);

// The label templates file, kept beside the grade profiles file.
std::filesystem::path labelTemplatesPathBeside(const std::filesystem::path& profilesPath);

}  // namespace varnodek::records
