// Self-discharge from two voltage readings of one battery taken a rest apart: the drop in
// mV, the rest and the drop a day, and its verdict against a limit. Pure: times are given.
#pragma once

#include <cstdint>
#include <span>

namespace varnodek::cells {

inline constexpr std::int64_t kMsPerDay = 86'400'000;
inline constexpr std::int64_t kDefaultMinimumRestMs = 7 * kMsPerDay;

struct VoltageSample {
  std::int64_t atMs = 0;  // ms since the epoch
  double voltageVolt = 0;
};

enum class SelfDischargeStatus {
  Measured,
  NoEarlierVoltage,  // nothing before the new reading to compare with
  TooSoon,           // every earlier reading is younger than the minimum rest
  NoVoltageNow,      // the new reading is not a number
};

struct SelfDischarge {
  SelfDischargeStatus status = SelfDischargeStatus::NoEarlierVoltage;
  // Measured: the earlier reading compared with, the drop (earlier - now; negative when the
  // voltage rose), the rest between the two and the drop a day.
  VoltageSample earlier;
  double dropMillivolt = 0;
  std::int64_t restMs = 0;
  double dropMillivoltPerDay = 0;
  // TooSoon: the first time a new reading would be measured (the oldest earlier reading
  // plus the minimum rest).
  std::int64_t measurableFromMs = 0;
  bool voltageRose() const { return status == SelfDischargeStatus::Measured && dropMillivolt < 0; }
};

// The earlier voltage is the last of the earlier readings taken at least `minimumRestMs`
// before `now` (never `now` itself: the rest is at least 1 ms). Readings in any order;
// readings after `now` (a clock set back) and readings that are not numbers are ignored.
// The drop is rounded to the nanovolt, so a figure that is exact in the instrument's units
// (7 mV in 7 days) meets a limit it equals (1 mV a day).
SelfDischarge measureSelfDischarge(std::span<const VoltageSample> earlier, VoltageSample now,
                                   std::int64_t minimumRestMs = kDefaultMinimumRestMs);

enum class SelfDischargeVerdict { Within, Over, NotMeasured };

// Within: at most `maxMillivoltPerDay` (inclusive; a voltage that rose is within).
SelfDischargeVerdict judgeSelfDischarge(const SelfDischarge& result, double maxMillivoltPerDay);

}  // namespace varnodek::cells
