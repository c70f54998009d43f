// Each block's baseline resistance and where it came from: the string's baseline round, a
// reference typed from the maker's data, a replaced block's own first round, or the median
// of the round being judged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "rounds/string_history.h"
#include "util/operator_text.h"

namespace varnodek::rounds {

enum class BaselineSource {
  BaselineRound,  // the block's reading in the string's baseline round
  Reference,      // typed from the maker's data for that battery
  OwnFirstRound,  // a replaced block: its first round measured under its own ID
  RoundMedian,    // none of these: the median of the string in the round being judged
};

struct BaselineSettings {
  // The round chosen as the string's baseline; none: its first complete round (every
  // position measured).
  std::optional<std::int64_t> baselineRoundId;
  // By battery ID.
  std::map<std::string, double, std::less<>> referenceMilliohm;
};

struct Baseline {
  BaselineSource source = BaselineSource::RoundMedian;
  double resistanceMilliohm = 0;
  std::optional<std::size_t> round;  // the round the value was measured in, if it was
};

// The string's baseline round: the one chosen, else the first complete one; none when the
// string has no complete round yet (or the chosen one is not among its rounds).
std::optional<std::size_t> baselineRound(const StringHistory& history, const BaselineSettings& settings);

// The baseline of the battery at a position that does not move with the round judged, in
// this order: a reference typed for it (the operator's choice for that one block beats the
// string's choice for all); its reading in the baseline round; for a replaced block (another
// battery was measured at that position before it) its own first round. None: it compares
// with the median of each round. A battery not measured there yet has only a reference.
std::optional<Baseline> fixedBaseline(const StringHistory& history, const BaselineSettings& settings, int position,
                                      std::string_view batteryId);

// The baseline in a round being judged: the fixed one, else the round's median.
Baseline baselineIn(const StringHistory& history, const BaselineSettings& settings, int position,
                    std::string_view batteryId, double roundMedianMilliohm);

// What is wrong with the settings, empty when usable: the chosen round must be one of the
// string's, every reference a positive finite resistance.
OperatorText baselineSettingsProblem(const StringHistory& history, const BaselineSettings& settings);

// 基准巡检, 厂家参考值, 更换后首次巡检, 本次中位数.
OperatorText baselineSourceName(BaselineSource source);

}  // namespace varnodek::rounds
