// One block's resistance over every round, the line fitted over its last rounds, and the
// date at which that line reaches the string's replace level, with its uncertainty (the
// method is in line_fit.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rounds/alarm_levels.h"
#include "rounds/baseline.h"
#include "rounds/line_fit.h"
#include "rounds/string_history.h"
#include "util/operator_text.h"

namespace varnodek::rounds {

inline constexpr int kDefaultFitPoints = 6;
inline constexpr int kMaxFitPoints = 1000;
inline constexpr double kDefaultConfidence = 0.95;
// A crossing further ahead than this is beyond the life of any stationary battery: the
// line is flat for every practical purpose.
inline constexpr int kForecastHorizonYears = 20;
inline constexpr double kForecastHorizonDays = kForecastHorizonYears * 365.25;

struct TrendSettings {
  int fitPoints = kDefaultFitPoints;  // the line runs over the block's last this many rounds
  double confidence = kDefaultConfidence;
};

struct TrendPoint {
  std::size_t round = 0;
  std::int64_t dateDays = 0;
  double resistanceMilliohm = 0;
};

enum class Forecast {
  Dated,            // the crossing and its interval are given
  TooFewPoints,     // fewer than three points in the fit: no line
  OneDate,          // all of them on one date: no line
  OutOfRange,       // readings so large the sums overflow: no line
  NoFixedBaseline,  // compared with each round's median: the level moves with the string
  NotRising,
  Unbounded,      // the rise is not told apart from the scatter: no date
  BeyondHorizon,  // the line reaches the level more than kForecastHorizonYears ahead
};

struct BlockTrend {
  OperatorText problem;  // settings refused, or that battery was never measured there
  int position = 0;
  std::string batteryId;
  std::vector<TrendPoint> points;              // every round that measured it there, oldest first
  std::optional<Baseline> baseline;            // when it has a fixed one
  std::optional<double> replaceLevelMilliohm;  // baseline x (1 + replace % / 100)
  std::size_t fitFrom = 0;                     // the first point of the fit
  std::optional<LineFit> fit;                  // shown only with at least three points
  Forecast forecast = Forecast::TooFewPoints;
  std::optional<Crossing> crossing;  // with Dated
  bool crossedAlready = false;       // the crossing is not after the last point
  double confidence = kDefaultConfidence;
  bool ok() const { return problem.empty(); }
  // What the forecast says, in the operator's words ("预计 2027-03-14 达到更换限（95 % 区间：...）").
  OperatorText forecastText() const;
};

// fitPoints 3..kMaxFitPoints, 0 < confidence < 1.
OperatorText trendSettingsProblem(const TrendSettings& settings);

BlockTrend blockTrend(const StringHistory& history, int position, std::string_view batteryId,
                      const BaselineSettings& baselines, const AlarmSettings& alarms, const TrendSettings& settings);

}  // namespace varnodek::rounds
