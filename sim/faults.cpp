// Line faults: a seeded stream of draws decides, reply by reply, what the line does to it.
// The same seed and the same replies always give the same schedules.
#include "sim/faults.h"

namespace varnodek::sim {

FaultLayer::FaultLayer(FaultOptions options, std::uint64_t seed)
    : options_(options), random_(seed ^ 0x6661756C74730000ULL) {}

std::uint64_t FaultLayer::next() { return random_.next(); }

double FaultLayer::uniform() { return random_.uniform(); }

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
