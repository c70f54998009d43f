// The search is one pass over the readings; time differences saturate instead of
// overflowing, so a reading of year 1 against one of year 292 billion is still an answer.
#include "cells/self_discharge.h"

#include <cmath>
#include <limits>
#include <optional>

namespace varnodek::cells {

namespace {

// Picks the newest earlier reading that is old enough, turns the voltage difference into a daily
// rate, and leaves the limit to a separate judgement that uses only the finished result. Readings
// need no sorting, because the oldest and the chosen one are tracked side by side.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

std::int64_t saturatingSub(std::int64_t a, std::int64_t b) {
  std::int64_t out = 0;
  // A difference can pass the upper limit only when b is negative, so the sign of b alone tells
  // which limit to return.
  if (__builtin_sub_overflow(a, b, &out)) return b < 0 ? kMax : kMin;
  return out;
}

std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
  std::int64_t out = 0;
  if (__builtin_add_overflow(a, b, &out)) return b > 0 ? kMax : kMin;
  return out;
}

}  // namespace

SelfDischarge measureSelfDischarge(std::span<const VoltageSample> earlier, VoltageSample now,
                                   std::int64_t minimumRestMs) {
  SelfDischarge out;
  if (!std::isfinite(now.voltageVolt)) {
    out.status = SelfDischargeStatus::NoVoltageNow;
    return out;
  }
  const std::int64_t rest = minimumRestMs > 0 ? minimumRestMs : 0;
  std::optional<VoltageSample> chosen, oldest;
  for (const VoltageSample& s : earlier) {
    if (!std::isfinite(s.voltageVolt) || s.atMs >= now.atMs) continue;
    if (!oldest || s.atMs < oldest->atMs) oldest = s;
    // With >= the later entry wins when two readings carry the same time.
    if (saturatingSub(now.atMs, s.atMs) >= rest && (!chosen || s.atMs >= chosen->atMs)) chosen = s;
  }
  if (!oldest) {
    out.status = SelfDischargeStatus::NoEarlierVoltage;
    return out;
  }
  // Usable readings exist but none is old enough; the oldest is the first to become so.
  if (!chosen) {
    out.status = SelfDischargeStatus::TooSoon;
    out.measurableFromMs = saturatingAdd(oldest->atMs, rest);
    return out;
  }
  out.status = SelfDischargeStatus::Measured;
  out.earlier = *chosen;
  out.restMs = saturatingSub(now.atMs, chosen->atMs);
  // Rounded as nanovolts, then made mV: 4.100 V to 4.093 V gives 7,000,000 nV and so 7 mV, without
  // the residue of the binary subtraction.
  out.dropMillivolt = std::round((chosen->voltageVolt - now.voltageVolt) * 1e9) / 1e6;
  // The chosen reading is strictly earlier than `now`, so the divisor is above zero.
  out.dropMillivoltPerDay = out.dropMillivolt / (static_cast<double>(out.restMs) / kMsPerDay);
  return out;
}

SelfDischargeVerdict judgeSelfDischarge(const SelfDischarge& result, double maxMillivoltPerDay) {
  if (result.status != SelfDischargeStatus::Measured) return SelfDischargeVerdict::NotMeasured;
  return result.dropMillivoltPerDay <= maxMillivoltPerDay ? SelfDischargeVerdict::Within : SelfDischargeVerdict::Over;
}

}  // namespace varnodek::cells
