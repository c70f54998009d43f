// A sorting session's rules that do not depend on who holds it: its current cells replayed
// from the log's captures (for a resume, the log window and varnodek-cli alike), its
// statistics and outlier marks, and whether a built pack still matches its cells.
#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "log/measurement_log.h"
#include "sorting/grading.h"
#include "workbench/workbench_view.h"

namespace varnodek {

// One capture as Ctrl+Z takes it back: its log row, the table row it took or replaced, and
// the reading it replaced (a retest).
struct TakenCapture {
  log::RowId captureId = 0;
  int row = 0;
  std::optional<WorkbenchCell> before;
  std::string cellId;
};

struct ReplayedCells {
  std::vector<WorkbenchCell> cells;  // current: a retest replaces, a take-back is left out
  std::vector<TakenCapture> taken;   // in the order taken, for Ctrl+Z
};

// The captures in the order taken, those taken back left out, as the window would have
// shown them had it never closed.
ReplayedCells replayCaptures(const std::vector<log::CaptureRow>& captures);

WorkbenchCell cellOf(const log::CaptureRow& row);

// A session as the log holds it.
struct StoredSortSession {
  log::SortSessionRow row;
  std::optional<sorting::GradeProfile> profile;  // empty when its stored text no longer parses
  QString profileProblem;                        // why, in the operator's language
  std::vector<log::CaptureRow> captures;         // every one, taken back and replaced included
  ReplayedCells replayed;
  std::vector<log::PackRow> packs;  // newest first
};

// The session with its captures and packs, nothing when the log holds no such session, or
// the log's error.
log::LogResult<std::optional<StoredSortSession>> loadSortSession(log::MeasurementLog& log, log::RowId id);

// The statistics of the current cells and their outlier marks (set in cells); changedRows
// gets the rows whose mark changed.
WorkbenchStatistics sessionStatistics(const sorting::GradeProfile& profile, std::vector<WorkbenchCell>& cells,
                                      std::vector<int>* changedRows = nullptr);

// A pack matches the session while each of its cells is still current with the reading it
// was built from: the same capture (or, for cells the log could not take, the same
// resistance and voltage) and the same grade.
bool packMatches(const log::PackRecord& pack, const std::vector<WorkbenchCell>& cells);

}  // namespace varnodek
