// A string's round at a glance: each measured block's R, V, % above its baseline, deviation
// from the round's median and level, worst first; the skipped blocks; counts per level; and
// the change of each block since the round before.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "rounds/alarm_levels.h"
#include "rounds/baseline.h"
#include "rounds/string_history.h"
#include "util/operator_text.h"

namespace varnodek::rounds {

struct BlockRow {
  int position = 0;
  std::string batteryId;
  double resistanceMilliohm = 0;
  double voltageVolt = 0;
  std::optional<double> temperatureCelsius;
  Baseline baseline;
  double percentAboveBaseline = 0;
  double percentAboveMedian = 0;  // below the median: negative
  Judgement judgement;
  // The round before in date order, when it measured the same battery here.
  std::optional<double> previousResistanceMilliohm;
  std::optional<double> changeMilliohm;  // now - before
  std::optional<AlarmLevel> previousLevel;
  bool replacedSinceLastRound = false;  // the round before measured another battery here
};

struct SkippedBlock {
  int position = 0;
  std::string batteryId;  // the battery last measured there up to this round; empty if none
};

struct LevelCounts {
  int ok = 0;
  int check = 0;
  int replace = 0;
  int skipped = 0;
  bool operator==(const LevelCounts&) const = default;
};

struct RoundOverview {
  OperatorText problem;  // settings refused or no such round: nothing else is filled
  std::size_t round = 0;
  std::optional<std::size_t> previousRound;
  std::optional<double> medianMilliohm;  // none when no block was measured
  std::vector<BlockRow> rows;            // by % above baseline, highest first; ties by position
  std::vector<SkippedBlock> skipped;     // by position
  LevelCounts counts;
  bool ok() const { return problem.empty(); }
};

// The median resistance of the blocks measured in a round (the mean of the middle two for an
// even count); none when none was.
std::optional<double> roundMedian(const StringHistory& history, std::size_t round);

// The overview of one round (an index into the history, oldest first).
RoundOverview roundOverview(const StringHistory& history, std::size_t round, const BaselineSettings& baselines,
                            const AlarmSettings& alarms);

}  // namespace varnodek::rounds
