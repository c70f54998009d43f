// The rules both stores apply to packs of the battery records: which requests can be kept, and
// what a battery's summary becomes when it joins or leaves a pack.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <utility>

#include "log/battery_records.h"

namespace varnodek::log {

// Why the request cannot be kept (every place filled once, each battery named once), or nothing.
inline std::optional<std::string> packRequestProblem(const BatteryPackRequest& pack) {
  if (pack.series < 1 || pack.parallel < 1 ||
      pack.cells.size() != static_cast<std::size_t>(pack.series) * static_cast<std::size_t>(pack.parallel))
    return "a pack of " + std::to_string(pack.series) + "S" + std::to_string(pack.parallel) + "P needs " +
           "every place filled once";
  std::set<std::pair<int, int>> places;
  std::set<std::string> ids;
  for (const BatteryPackCell& c : pack.cells) {
    if (c.group < 1 || c.group > pack.series || c.position < 1 || c.position > pack.parallel ||
        !places.insert({c.group, c.position}).second)
      return "the place S" + std::to_string(c.group) + " P" + std::to_string(c.position) +
             " is outside the pack or taken twice";
    if (!ids.insert(c.cellId).second) return "battery " + c.cellId + " is named twice";
  }
  return std::nullopt;
}

// Sets the battery's pack fields for a move into or out of the pack; the value is the state it
// must take now, if any (已组包 on joining, 已测 on leaving the pack it was in).
inline std::optional<BatteryState> applyPackMove(BatterySummary& b, RowId packId, bool joined, int group,
                                                 int position) {
  if (joined) {
    b.packId = packId;
    b.packGroup = group;
    b.packPosition = position;
    if (b.state < BatteryState::kInPack) return BatteryState::kInPack;
  } else if (b.packId == packId) {
    b.packId.reset();
    b.packGroup = b.packPosition = 0;
    if (b.state == BatteryState::kInPack) return BatteryState::kTested;
  }
  return std::nullopt;
}

}  // namespace varnodek::log
