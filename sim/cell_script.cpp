// The script's timeline is gap, cell, gap, cell...; a reading is looked up by its time, so
// any poll rate sees the same crate.
#include "sim/cell_script.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "util/splitmix64.h"

namespace varnodek::sim {

namespace {

// Noise a reading: within these of the held value, well inside the host's stability
// tolerance (±1 % of R, ±2 mV).
constexpr double kResistanceNoise = 0.002;
constexpr double kVoltageNoise = 0.0005;
// A contact settling: the reading starts this much high and falls to the held value over
// kSettlingMs. It falls, not holds: a plateau would look settled to a fast poll (three
// readings 250 ms apart agree) and be captured high.
constexpr double kSettlingExcess = 0.08;
constexpr std::int64_t kSettlingMs = 500;
// One noise value per tenth of a second of the timeline.
constexpr std::int64_t kNoiseStepMs = 100;
constexpr double kMaxScriptSeconds = 3600;

std::uint16_t raw(long value) { return static_cast<std::uint16_t>(static_cast<std::int16_t>(value)); }

double uniformAt(std::uint64_t seed, std::int64_t slot, std::uint64_t tag) {
  const std::uint64_t h = splitmix64(splitmix64(seed ^ tag) ^ static_cast<std::uint64_t>(slot));
  return static_cast<double>(h >> 11) * 0x1.0p-53 * 2.0 - 1.0;  // -1..1
}

LiveFields openProbes() {
  LiveFields l;
  l.resistance = kRawOverload;
  l.voltage = kRawVoltageOverload;
  l.voltageDecimals = 3;
  l.temperature = 250;
  l.verdict = 0;
  return l;
}

LiveFields heldCell(double r, double v, std::int64_t noiseSlot) {
  LiveFields l;
  // The finest range that holds the value, as the instrument ranges itself.
  if (r < 32.0) {
    l.rangeCode = 0;
    l.resistance = raw(std::lround(r * 1000));
  } else if (r < 320.0) {
    l.rangeCode = 1;
    l.resistance = raw(std::lround(r * 100));
  } else if (r < 3200.0) {
    l.rangeCode = 2;
    l.resistance = raw(std::lround(r * 10));
  } else {
    l.rangeCode = 3;
    l.resistance = raw(std::lround(std::min(r, 32000.0)));
  }
  l.voltage = raw(std::lround(std::clamp(v, -32.0, 32.0) * 1000));
  l.voltageDecimals = 3;
  l.temperature = raw(250 + noiseSlot % 3);
  l.verdict = 1;
  return l;
}

}  // namespace

CellScriptParse parseCellScript(std::string_view text) {
  CellScript script;
  std::istringstream in{std::string(text)};
  std::string line;
  int lineNo = 0;
  double total = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    const auto where = [&] { return "line " + std::to_string(lineNo) + ": "; };
    std::istringstream words(line);
    std::string first;
    if (!(words >> first) || first[0] == '#') continue;
    if (first == "loop") {
      script.loop = true;
      continue;
    }
    if (first == "gap") {
      double gap = 0;
      if (!(words >> gap) || !(gap >= 0 && gap <= 60)) return {std::nullopt, where() + "gap expects 0..60 seconds"};
      script.gapSeconds = gap;
      continue;
    }
    ScriptedCell cell;
    std::istringstream firstWord(first);
    if (!(firstWord >> cell.resistanceMilliohm) || !firstWord.eof() || !(words >> cell.voltageVolt))
      return {std::nullopt, where() + "expects \"R V [HOLD]\" (mΩ, V, seconds)"};
    if (!(words >> cell.holdSeconds)) cell.holdSeconds = kDefaultHoldSeconds;
    std::string extra;
    if (words >> extra) return {std::nullopt, where() + "unexpected '" + extra + "'"};
    if (!(cell.resistanceMilliohm > 0 && cell.resistanceMilliohm < 32000))
      return {std::nullopt, where() + "resistance expects 0..32000 mΩ"};
    if (!(cell.voltageVolt >= 0 && cell.voltageVolt < 32)) return {std::nullopt, where() + "voltage expects 0..32 V"};
    if (!(cell.holdSeconds > 0 && cell.holdSeconds <= 600)) return {std::nullopt, where() + "hold expects 0..600 s"};
    total += cell.holdSeconds;
    script.cells.push_back(cell);
  }
  if (script.cells.empty()) return {std::nullopt, "no cells in the script"};
  if (total > kMaxScriptSeconds * 24) return {std::nullopt, "the script is longer than a day"};
  return {script, {}};
}

CellScript demoCellScript(std::uint64_t seed, int count, double restDays) {
  CellScript script;
  script.loop = true;
  if (restDays > 0) {
    script.leadSeconds = kRemeasureLeadSeconds;
    script.gapSeconds = kRemeasureGapSeconds;
  }
  SplitMix64 random(seed ^ 0x63656C6C73ULL);
  // A stream of its own, so the crate is the same cells whatever the rest.
  SplitMix64 discharge(seed ^ 0x7265737444ULL);
  for (int i = 0; i < count; ++i) {
    // About 25 mΩ ± 5 % and 4.17 V ± 15 mV, now and then a tired cell.
    const auto normal = [&] {
      double u = 0;
      for (int k = 0; k < 12; ++k) u += random.uniform();
      return u - 6.0;
    };
    const bool tired = random.uniform() < 0.08;
    const double r = tired ? 45 + 10 * random.uniform() : 25.0 * (1 + 0.05 * normal());
    const double v = tired ? 3.9 + 0.1 * random.uniform() : 4.17 + 0.015 * normal();
    const double mvPerDay = tired ? 3 + 3 * discharge.uniform() : 0.2 + 0.6 * discharge.uniform();
    script.cells.push_back({r, v - mvPerDay * restDays / 1000, kDefaultHoldSeconds});
  }
  return script;
}

LiveFields scriptedLiveAt(const CellScript& script, std::uint64_t seed, std::int64_t msSinceStart) {
  const auto leadMs = static_cast<std::int64_t>(script.leadSeconds * 1000);
  if (script.cells.empty() || msSinceStart < leadMs) return openProbes();
  const auto gapMs = static_cast<std::int64_t>(script.gapSeconds * 1000);
  std::int64_t cycleMs = 0;
  for (const auto& c : script.cells) cycleMs += gapMs + static_cast<std::int64_t>(c.holdSeconds * 1000);
  std::int64_t t = msSinceStart - leadMs;
  if (t >= cycleMs) {
    if (!script.loop || cycleMs <= 0) return openProbes();
    t %= cycleMs;
  }
  for (const auto& c : script.cells) {
    if (t < gapMs) return openProbes();
    t -= gapMs;
    const auto holdMs = static_cast<std::int64_t>(c.holdSeconds * 1000);
    if (t < holdMs) {
      const std::int64_t slot = msSinceStart / kNoiseStepMs;
      double r = c.resistanceMilliohm * (1 + kResistanceNoise * uniformAt(seed, slot, 1));
      if (t < kSettlingMs)
        r *= 1 + kSettlingExcess * static_cast<double>(kSettlingMs - t) / static_cast<double>(kSettlingMs);
      const double v = c.voltageVolt + kVoltageNoise * uniformAt(seed, slot, 2);
      return heldCell(r, v, slot);
    }
    t -= holdMs;
  }
  return openProbes();
}

}  // namespace varnodek::sim
