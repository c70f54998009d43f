// Replaying captures, the statistics of the current cells, and a pack's match with them.
#include "workbench/sort_session.h"

#include <algorithm>

#include "sorting/statistics.h"
#include "workbench/profile_json.h"

namespace varnodek {

// Copies only what the capture itself holds. The retest count is filled in by replayCaptures and
// the outlier mark by sessionStatistics, as both depend on the other cells.
WorkbenchCell cellOf(const log::CaptureRow& c) {
  WorkbenchCell cell;
  cell.captureId = c.id;
  cell.cellId = c.capture.cellId;
  cell.capturedMs = c.capture.capturedMs;
  cell.resistanceMilliohm = c.capture.resistanceMilliohm;
  cell.voltageVolt = c.capture.voltageVolt;
  cell.temperatureCelsius = c.capture.temperatureCelsius;
  cell.instrumentVerdict = c.capture.instrumentVerdict;
  cell.grade = c.capture.grade;
  cell.manual = c.capture.manual;
  return cell;
}

// Rebuilds the current cells by applying the captures in the order given. A retest replaces the
// cell in its original row, so rows do not move. Captures A, B, A give two cells, A with the later
// reading and one retest, then B; taken holds rows 0, 1, 0, and its last entry keeps the first
// reading of A in before.
ReplayedCells replayCaptures(const std::vector<log::CaptureRow>& captures) {
  ReplayedCells out;
  for (const log::CaptureRow& c : captures) {
    // A removed capture leaves no trace: an earlier reading of that cell stays current, and no
    // retest is counted.
    if (c.removed) continue;
    WorkbenchCell cell = cellOf(c);
    TakenCapture taken{c.id, 0, std::nullopt, cell.cellId};
    const auto held = std::find_if(out.cells.begin(), out.cells.end(),
                                   [&](const WorkbenchCell& x) { return x.cellId == cell.cellId; });
    // Captures without an ID all compare equal, so the second test keeps them from overwriting
    // each other; each gets a row of its own.
    if (held != out.cells.end() && !cell.cellId.empty()) {
      // The count and the copy in before must both be taken from the held cell before it is
      // overwritten.
      cell.retests = held->retests + 1;
      taken.before = *held;
      taken.row = static_cast<int>(held - out.cells.begin());
      *held = cell;
    } else {
      // Taken before push_back, when the size equals the index the new cell will get.
      taken.row = static_cast<int>(out.cells.size());
      out.cells.push_back(cell);
    }
    out.taken.push_back(std::move(taken));
  }
  return out;
}

// Has three outcomes: an error when the log cannot be read, an empty value without an error when
// no session has this id, or the session. A profile that does not parse is no failure: it stays
// empty with the reason in profileProblem, and the captures and packs are still loaded.
log::LogResult<std::optional<StoredSortSession>> loadSortSession(log::MeasurementLog& log, log::RowId id) {
  const auto sessions = log.sortSessions({});
  if (!sessions.ok()) return {std::nullopt, sessions.error};
  const auto it = std::find_if(sessions.value.begin(), sessions.value.end(),
                               [&](const log::SortSessionRow& s) { return s.id == id; });
  if (it == sessions.value.end()) return {};
  StoredSortSession s;
  s.row = *it;
  s.profile = profileFromJson(s.row.profileJson, &s.profileProblem);
  auto captures = log.captures(id);
  if (!captures.ok()) return {std::nullopt, captures.error};
  s.captures = std::move(captures.value);
  s.replayed = replayCaptures(s.captures);
  auto packs = log.packs(id);
  if (!packs.ok()) return {std::nullopt, packs.error};
  s.packs = std::move(packs.value);
  return {std::move(s), std::nullopt};
}

// Besides returning the statistics, it updates the outlier marks in cells. Rows whose mark changed
// are appended to changedRows, which is not cleared first, so a view can repaint just those.
WorkbenchStatistics sessionStatistics(const sorting::GradeProfile& profile, std::vector<WorkbenchCell>& cells,
                                      std::vector<int>* changedRows) {
  std::vector<double> r, v;
  std::vector<std::string> grades;
  r.reserve(cells.size());
  v.reserve(cells.size());
  grades.reserve(cells.size());
  for (const auto& c : cells) {
    r.push_back(c.resistanceMilliohm);
    v.push_back(c.voltageVolt);
    grades.push_back(c.grade);
  }
  WorkbenchStatistics s;
  s.resistance = sorting::summarize(r);
  s.voltage = sorting::summarize(v);
  std::vector<std::string> order;
  for (const auto& b : profile.bins) order.push_back(b.name);
  // The reject grade is not a bin of the profile, so it is added by hand, after the bins.
  order.emplace_back(sorting::kRejectGrade);
  s.grades = sorting::gradeCounts(order, grades);

  // Starts with every mark off, so a cell that has stopped being an outlier is cleared too. The
  // indices from outliers() can serve as rows because r was filled in the order of cells.
  std::vector<bool> outlier(cells.size(), false);
  for (std::size_t i : sorting::outliers(r)) outlier[i] = true;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (cells[i].outlier == outlier[i]) continue;
    cells[i].outlier = outlier[i];
    if (changedRows) changedRows->push_back(static_cast<int>(i));
  }
  return s;
}

// Tells whether each member of the pack is still present with the reading it was packed with.
// Cells outside the pack are ignored, so measuring further cells does not break the match, and a
// pack without members matches.
bool packMatches(const log::PackRecord& pack, const std::vector<WorkbenchCell>& cells) {
  for (const log::PackCellEntry& member : pack.cells) {
    const auto it = std::find_if(cells.begin(), cells.end(),
                                 [&](const WorkbenchCell& c) { return c.cellId == member.cellId; });
    if (it == cells.end()) return false;
    // With both capture ids known, they decide alone: a retest has a new id and breaks the match
    // even if it measured the same values. If either id is 0, the readings are compared instead,
    // exactly and without tolerance.
    if (member.captureId != 0 && it->captureId != 0) {
      if (it->captureId != member.captureId) return false;
    } else if (it->resistanceMilliohm != member.resistanceMilliohm || it->voltageVolt != member.voltageVolt) {
      return false;
    }
    // Packs kept before grades were stored cannot tell; their cells' readings still do.
    if (!member.grade.empty() && member.grade != it->grade) return false;
  }
  return true;
}

}  // namespace varnodek
