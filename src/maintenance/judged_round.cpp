// Judging a round: the string loaded once, its history made with the unreadable rounds left
// out, the baselines as the walk uses them, then the round and the one before it.
#include "maintenance/judged_round.h"

namespace varnodek::maintenance {

log::LogResult<JudgedRound> judgeRound(log::MaintenanceRounds& store, log::RowId round, const DayOf& dayOf) {
  using Result = log::LogResult<JudgedRound>;
  Result out;
  JudgedRound& j = out.value;
  const auto found = store.round(round);
  if (!found.ok()) return Result{{}, found.error};
  if (!found.value) {
    j.problem = JudgeProblem::kNoRound;
    return out;
  }
  j.round = *found.value;
  auto loaded = loadString(store, j.round.string, dayOf);
  if (!loaded.ok()) return Result{{}, loaded.error};
  if (!loaded.value) {
    j.problem = JudgeProblem::kNoString;
    return out;
  }
  j.loaded = std::move(*loaded.value);
  j.history = historyOf(j.loaded->row.string.blockCount, j.loaded->rounds);
  const auto index = j.history ? j.history->roundIndexOf(j.round.id) : std::nullopt;
  if (!index) {
    j.problem = JudgeProblem::kUnreadable;
    return out;
  }
  j.baselines = j.loaded->baselines;
  if (!rounds::baselineSettingsProblem(*j.history, j.baselines).empty()) j.baselines.baselineRoundId.reset();
  j.overview = rounds::roundOverview(*j.history, *index, j.baselines, j.loaded->alarms);
  if (!j.overview.ok()) {
    j.problem = JudgeProblem::kRefused;
    return out;
  }
  if (j.overview.previousRound) {
    auto before = rounds::roundOverview(*j.history, *j.overview.previousRound, j.baselines, j.loaded->alarms);
    if (before.ok()) j.previous = std::move(before);
  }
  return out;
}

}  // namespace varnodek::maintenance
