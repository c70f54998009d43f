// The choice of each block's baseline among the round, the typed reference, the replaced
// block's own first round and the round's median.
#include "rounds/baseline.h"

#include <cmath>

#include "rounds/rounds_text.h"

namespace varnodek::rounds {

// Finds the resistance that a battery at a position is compared with, trying the sources in turn
// and stopping at the first that gives a value. fixedBaseline covers those that do not depend on
// the round being judged and asks baselineRound for the string-wide choice; baselineIn adds the
// median its caller passes, so it has an answer in every case. The lookups take the settings as
// they are, so callers run baselineSettingsProblem first, as blockTrend and roundOverview do.
std::optional<std::size_t> baselineRound(const StringHistory& history, const BaselineSettings& settings) {
  if (settings.baselineRoundId) return history.roundIndexOf(*settings.baselineRoundId);
  return history.firstCompleteRound();
}

std::optional<Baseline> fixedBaseline(const StringHistory& history, const BaselineSettings& settings, int position,
                                      std::string_view batteryId) {
  if (const auto ref = settings.referenceMilliohm.find(batteryId); ref != settings.referenceMilliohm.end())
    return Baseline{BaselineSource::Reference, ref->second, std::nullopt};
  if (const auto b = baselineRound(history, settings)) {
    const BlockReading* r = history.reading(*b, position);
    // The position may have held another battery in the baseline round. Without the ID test a
    // replacement would be compared with its predecessor's resistance; on a mismatch or a skipped
    // block the search goes on below.
    if (r && r->batteryId == batteryId) return Baseline{BaselineSource::BaselineRound, r->resistanceMilliohm, b};
  }
  const BlockTenure* stay = history.tenure(position, batteryId);
  if (stay && stay->replacement) {
    // Relies on the history holding a reading for the first round of every tenure, as the pointer
    // is used without a test.
    const BlockReading* first = history.reading(stay->firstRound(), position);
    return Baseline{BaselineSource::OwnFirstRound, first->resistanceMilliohm, stay->firstRound()};
  }
  return std::nullopt;
}

Baseline baselineIn(const StringHistory& history, const BaselineSettings& settings, int position,
                    std::string_view batteryId, double roundMedianMilliohm) {
  if (auto fixed = fixedBaseline(history, settings, position, batteryId)) return *fixed;
  return Baseline{BaselineSource::RoundMedian, roundMedianMilliohm, std::nullopt};
}

OperatorText baselineSettingsProblem(const StringHistory& history, const BaselineSettings& settings) {
  if (settings.baselineRoundId && !history.roundIndexOf(*settings.baselineRoundId))
    return roundsText(VARNODEK_TEXT("Rounds", "基准巡检 %1 不是本组的巡检"),
                      {std::to_string(*settings.baselineRoundId)});
  // NaN and infinity are not caught by the sign test, hence isfinite. The map is sorted, so the
  // first bad entry by ID is reported.
  for (const auto& [id, milliohm] : settings.referenceMilliohm)
    if (!std::isfinite(milliohm) || milliohm <= 0)
      return roundsText(VARNODEK_TEXT("Rounds", "电池“%1”的参考内阻不是正数"), {id});
  return {};
}

OperatorText baselineSourceName(BaselineSource source) {
  switch (source) {
    case BaselineSource::BaselineRound: return roundsText(VARNODEK_TEXT("Rounds", "基准巡检"));
    case BaselineSource::Reference: return roundsText(VARNODEK_TEXT("Rounds", "厂家参考值"));
    case BaselineSource::OwnFirstRound: return roundsText(VARNODEK_TEXT("Rounds", "更换后首次巡检"));
    case BaselineSource::RoundMedian: break;
  }
  return roundsText(VARNODEK_TEXT("Rounds", "本次中位数"));
}

}  // namespace varnodek::rounds
