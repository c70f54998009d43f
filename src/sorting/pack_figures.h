// What the pack builder and the replacement ranking share: which cells can be used, a
// grouping's spreads under the objective, and the lower bounds of the spreads.
#pragma once

#include <span>
#include <vector>

#include "sorting/pack_builder.h"

namespace varnodek::sorting::detail {

// Resistance above zero, voltage a number, capacity (when given) above zero.
bool cellValuesUsable(const PackCell& cell);

// The request's own values; empty when they can be used.
OperatorText requestProblem(const PackRequest& request);

// What a group's figures come from.
struct GroupSums {
  double capacity = 0;     // Σ mAh
  double conductance = 0;  // Σ 1/R
  double voltageSpread = 0;
};
GroupSums sumsOf(std::span<const PackCell> cells, bool withCapacity, std::span<const std::size_t> members);
PackSpreads spreadsFromSums(const PackRequest& request, bool withCapacity, std::span<const GroupSums> groups);

// The figures of groups of cells (indexes into cells); capacities counted when `withCapacity`.
PackSpreads spreadsOf(std::span<const PackCell> cells, const PackRequest& request, bool withCapacity,
                      std::span<const std::vector<std::size_t>> groups);

// a strictly better than b under the request's objective, the voltage limit first.
bool betterSpreads(const PackSpreads& a, const PackSpreads& b, const PackRequest& request);

// No grouping of these cells into groups of `parallel` has smaller spreads.
PackBounds boundsOf(std::span<const PackCell> cells, std::span<const std::size_t> chosen, int series, int parallel,
                    bool withCapacity);

}  // namespace varnodek::sorting::detail
