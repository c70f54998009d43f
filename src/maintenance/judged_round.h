// One round of a string judged by the rounds' rules, read from the store: its row, the string
// as loaded, the history, each block's overview and the round before's, for the command
// line, the printed report and the window alike.
#pragma once

#include <optional>

#include "log/maintenance_rounds.h"
#include "maintenance/string_rounds.h"
#include "rounds/round_overview.h"

namespace varnodek::maintenance {

enum class JudgeProblem {
  kNone,
  kNoRound,     // the store has no round of that id
  kNoString,    // the round's string is gone
  kUnreadable,  // a damaged take keeps the round from being read
  kRefused,     // the rules refused (the settings): overview.problem says why
};

struct JudgedRound {
  JudgeProblem problem = JudgeProblem::kNone;
  log::RoundRow round;
  std::optional<LoadedString> loaded;
  std::optional<rounds::StringHistory> history;
  rounds::BaselineSettings baselines;  // as used: a chosen round no longer readable left out
  rounds::RoundOverview overview;
  // The round before in date order, judged the same way; none for a string's first round.
  std::optional<rounds::RoundOverview> previous;
  bool ok() const { return problem == JudgeProblem::kNone; }
};

log::LogResult<JudgedRound> judgeRound(log::MaintenanceRounds& store, log::RowId round, const DayOf& dayOf);

}  // namespace varnodek::maintenance
