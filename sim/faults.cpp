// Line faults: a seeded stream of draws decides, reply by reply, what the line does to it.
// The same seed and the same replies always give the same schedules.
#include "sim/faults.h"

namespace varnodek::sim {

FaultLayer::FaultLayer(FaultOptions options, std::uint64_t seed)
    : options_(options), state_(seed ^ 0x6661756C74730000ULL) {}

std::uint64_t FaultLayer::next() {
  // splitmix64: small, fast and the same on every platform, unlike the standard distributions.
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

double FaultLayer::uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

Schedule FaultLayer::plan(const std::vector<std::uint8_t>& reply) {
  const double dropDraw = uniform();
  const double lateDraw = uniform();
  const double corruptDraw = uniform();
  const std::uint64_t corruptWhere = next();
  const std::uint64_t corruptHow = next();
  const double splitDraw = uniform();
  const double duplicateDraw = uniform();

  Schedule schedule;
  if (options_.silent || vanished_ || reply.empty()) return schedule;
  if (dropDraw < options_.drop) {
    schedule.note = "drop";
    return schedule;
  }
  auto addNote = [&](const std::string& what) { schedule.note += (schedule.note.empty() ? "" : ", ") + what; };

  std::vector<std::uint8_t> bytes = reply;
  const bool late = options_.lateMs > 0 && lateDraw < options_.lateRate;
  const int delay = late ? options_.lateMs : options_.replyDelayMs;
  if (late) addNote("late " + std::to_string(delay) + " ms");

  if (corruptDraw < options_.corrupt) {
    const std::size_t where = corruptWhere % bytes.size();
    // Any change of a single byte is caught by the CRC, so the host must drop the reply.
    bytes[where] ^= static_cast<std::uint8_t>(1 + corruptHow % 255);
    addNote("corrupt byte " + std::to_string(where));
  }

  if (splitDraw < options_.split && bytes.size() >= 2) {
    const auto half = static_cast<std::ptrdiff_t>(bytes.size() / 2);
    schedule.deliveries.push_back({delay, {bytes.begin(), bytes.begin() + half}});
    schedule.deliveries.push_back({delay + kSplitGapMs, {bytes.begin() + half, bytes.end()}});
    addNote("split");
  } else {
    schedule.deliveries.push_back({delay, bytes});
  }

  if (duplicateDraw < options_.duplicate) {
    const int shift = schedule.deliveries.back().delayMs - delay + kDuplicateGapMs;
    const std::size_t once = schedule.deliveries.size();
    for (std::size_t i = 0; i < once; ++i) {
      Delivery copy = schedule.deliveries[i];
      copy.delayMs += shift;
      schedule.deliveries.push_back(std::move(copy));
    }
    addNote("duplicate");
  }

  ++sent_;
  if (options_.vanishAfter && sent_ >= *options_.vanishAfter) {
    vanished_ = true;
    schedule.closeAtMs = schedule.deliveries.back().delayMs + kVanishGraceMs;
    addNote("vanish");
  }
  return schedule;
}

}  // namespace varnodek::sim
