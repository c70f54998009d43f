// A string's alarm levels and the level of one block in a round: OK, 注意 (check) or 更换
// (replace), the worst rule that applies winning, with the rules that applied as the why.
#pragma once

#include <optional>
#include <vector>

#include "util/operator_text.h"

namespace varnodek::rounds {

enum class AlarmLevel { Ok = 0, Check = 1, Replace = 2 };

// The defaults come from common maintenance practice for stationary batteries, not from a
// standard: a block whose resistance is 20-30 % above its own baseline is looked at, one
// 50 % above is replaced. The presets below and the operator change them per string.
inline constexpr double kDefaultCheckPercent = 25;
inline constexpr double kDefaultReplacePercent = 50;

// A value exactly on a limit reaches it. The division that makes a percentage can land a
// hair below (0.5 over 0.4 is 24.999999999999993 % above); this much is ignored, far below
// anything an instrument resolves or a window shows.
inline constexpr double kLimitTolerancePercent = 1e-9;

struct AlarmSettings {
  double checkPercent = kDefaultCheckPercent;      // above the block's baseline
  double replacePercent = kDefaultReplacePercent;  // above the block's baseline
  // Above the median of the string in the same round; none: not judged on it. A block far
  // below the median is not failing by its resistance (a shorted cell shows in its
  // voltage), so only the side above counts.
  std::optional<double> medianDeviationPercent;
  AlarmLevel medianDeviationLevel = AlarmLevel::Check;
  // The block's voltage outside [min, max]; either may be left out. Inclusive: a voltage on
  // a limit is within.
  std::optional<double> minVoltageVolt;
  std::optional<double> maxVoltageVolt;
  AlarmLevel voltageLevel = AlarmLevel::Check;
};

enum class AlarmRule {
  ReplaceAboveBaseline,
  CheckAboveBaseline,
  AboveMedian,
  VoltageBelowMinimum,
  VoltageAboveMaximum,
};

struct Finding {
  AlarmRule rule = AlarmRule::CheckAboveBaseline;
  AlarmLevel level = AlarmLevel::Check;
  double value = 0;  // % for the resistance rules, V for the voltage ones
  double limit = 0;  // in the same unit
  // Why, in the operator's words: "内阻高于基准 62.0 %，达到更换限 50.0 %".
  OperatorText text() const;
};

struct Judgement {
  AlarmLevel level = AlarmLevel::Ok;
  std::vector<Finding> findings;  // worst first, then in the order of AlarmRule; none when OK
};

// (value - reference) / reference in %.
double percentAbove(double value, double reference);

// A block's level from its % above baseline, its % above the round's median and its
// voltage. The baseline rule gives one finding: 更换 when at or over the replace level, else
// 注意 when at or over the check level.
Judgement judgeBlock(const AlarmSettings& settings, double percentAboveBaseline, double percentAboveMedian,
                     double voltageVolt);

// What is wrong with the settings, empty when usable: finite limits, 0 < check < replace,
// a positive deviation limit, voltage limits not below zero with min <= max, the two
// optional rules giving 注意 or 更换.
OperatorText alarmSettingsProblem(const AlarmSettings& settings);

// OK, 注意, 更换.
OperatorText levelName(AlarmLevel level);

struct AlarmPreset {
  OperatorText name;
  AlarmSettings settings;
};

// Named starting points, the first the default; the operator changes any of them.
std::vector<AlarmPreset> alarmPresets();

}  // namespace varnodek::rounds
