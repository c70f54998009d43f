// A grouping's spreads and the bounds no grouping can beat, from the cells' own values.
#include "sorting/pack_figures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>

namespace varnodek::sorting::detail {

namespace {

// Reduces a grouping of cells to figures that can be compared. sumsOf turns each group into a
// capacity sum, a conductance sum and a voltage spread; spreadsFromSums turns those into the
// pack's spreads and one objective, and betterSpreads orders two such results. boundsOf needs no
// grouping: it works from the chosen cells' values through sumReach and stepBound. No state is
// kept between calls, and the figures mean something only for cells with a resistance above zero.
constexpr double kInf = std::numeric_limits<double>::infinity();

// The relative part scales with the larger value; the fixed 1e-13 lets two figures near zero tie
// as well.
bool tied(double a, double b) { return std::fabs(a - b) <= 1e-12 * std::max(std::fabs(a), std::fabs(b)) + 1e-13; }

// How far the sums of groups of `parallel` of these values must reach at least: the group
// with the largest value holds it and at least the P − 1 smallest others, the group with the
// smallest at most the P − 1 largest others; some group is at or above the mean, some at or
// below it; and when one group is that high, the others share the rest (and the same below).
struct SumReach {
  double maxAtLeast = 0, minAtMost = 0;
};

// Expects series × parallel values and sorts its own copy. Values 1, 2, 3, 6 in two groups of two:
// the mean sum is 6, the group with 6 reaches at least 6 + 1 = 7, so the other gets at most 12 − 7
// = 5. The grouping {1, 6}, {2, 3} meets both.
SumReach sumReach(std::vector<double> values, int series, int parallel) {
  std::sort(values.begin(), values.end());
  const auto p = static_cast<std::ptrdiff_t>(parallel);
  const double mean = std::accumulate(values.begin(), values.end(), 0.0) / series;
  // With parallel 1 both ranges are empty, and the extremes are the largest and smallest values
  // themselves.
  const double lowest = std::accumulate(values.begin(), values.begin() + (p - 1), 0.0);
  const double highest = std::accumulate(values.end() - (p - 1), values.end(), 0.0);
  const double hi = std::max(mean, values.back() + lowest), lo = std::min(mean, values.front() + highest);
  // A single group has no others to share with, and the division by series − 1 below would be by
  // zero.
  if (series < 2) return {hi, lo};
  // The other groups share what the extreme one leaves.
  const double total = mean * series;
  return {std::max(hi, (total - lo) / (series - 1)), std::min(lo, (total - hi) / (series - 1))};
}

// Whole values: the step all sums are multiples of, when the total cannot be split evenly.
double stepBound(const std::vector<double>& values, int series) {
  // Starts at 0 because gcd(0, x) is x, so the first value becomes the first step.
  std::int64_t step = 0, total = 0;
  for (double v : values) {
    const double r = std::round(v);
    // One value that is not whole, or not above zero, means no step bound at all. The upper cap
    // keeps the conversion to a 64-bit integer in range.
    if (std::fabs(v - r) > 1e-9 * std::max(1.0, std::fabs(v)) || r <= 0 || r > 1e12) return 0;
    const auto x = static_cast<std::int64_t>(r);
    step = std::gcd(step, x);
    total += x;
  }
  if (step <= 0 || series < 2) return 0;
  // For 2500, 2600, 2600, 2600 in two groups the step is 100 and the total 103 steps; 103 is odd,
  // so the two sums differ by at least 100.
  return (total / step) % series != 0 ? static_cast<double>(step) : 0;
}

}  // namespace

bool cellValuesUsable(const PackCell& cell) {
  // NaN compares false with everything, so the test against zero alone would let it through.
  if (!std::isfinite(cell.resistanceMilliohm) || cell.resistanceMilliohm <= 0) return false;
  if (!std::isfinite(cell.voltageVolt)) return false;
  if (cell.capacityMah && (!std::isfinite(*cell.capacityMah) || *cell.capacityMah <= 0)) return false;
  return true;
}

// Checks run in a fixed order and the first problem found is the one returned.
OperatorText requestProblem(const PackRequest& request) {
  if (request.series < 1 || request.parallel < 1)
    return {"Sorting", VARNODEK_TEXT("Sorting", "串联数和并联数至少为1"), {}};
  // The limit is looked at only when voltages are to be matched; otherwise any value passes.
  if (request.matchVoltage && (!std::isfinite(request.voltageLimitVolt) || request.voltageLimitVolt < 0))
    return {"Sorting", VARNODEK_TEXT("Sorting", "组内压差上限须为不小于0的数"), {}};
  if (request.maxCellMilliohm && (!std::isfinite(*request.maxCellMilliohm) || *request.maxCellMilliohm <= 0))
    return {"Sorting", VARNODEK_TEXT("Sorting", "单节内阻上限须大于0"), {}};
  if (!std::isfinite(request.capacityWeight) || request.capacityWeight < 0 || request.capacityWeight > 1)
    return {"Sorting", VARNODEK_TEXT("Sorting", "容量权重须在0到1之间"), {}};
  return {};
}

// Conductances add for cells in parallel: two cells of 20 mΩ give 0.05 + 0.05 = 0.1, which is 10
// mΩ.
GroupSums sumsOf(std::span<const PackCell> cells, bool withCapacity, std::span<const std::size_t> members) {
  GroupSums out;
  double hi = -kInf, lo = kInf;
  for (std::size_t i : members) {
    if (withCapacity) out.capacity += cells[i].capacityMah.value_or(0);
    out.conductance += 1 / cells[i].resistanceMilliohm;
    hi = std::max(hi, cells[i].voltageVolt);
    lo = std::min(lo, cells[i].voltageVolt);
  }
  // Without members hi and lo are still infinite, so the difference cannot be used.
  out.voltageSpread = members.empty() ? 0 : hi - lo;
  return out;
}

PackSpreads spreadsFromSums(const PackRequest& request, bool withCapacity, std::span<const GroupSums> groups) {
  PackSpreads out;
  if (groups.empty()) return out;
  double maxC = -kInf, minC = kInf, maxR = -kInf, minR = kInf, sumC = 0, sumR = 0;
  for (const GroupSums& group : groups) {
    // A group without conductance counts as infinitely resistive instead of dividing by zero.
    const double r = group.conductance > 0 ? 1 / group.conductance : kInf;
    maxC = std::max(maxC, group.capacity);
    minC = std::min(minC, group.capacity);
    maxR = std::max(maxR, r);
    minR = std::min(minR, r);
    sumC += group.capacity;
    sumR += r;
    // One group over the limit fails the whole pack. The slack keeps rounding from failing a group
    // that sits exactly on it.
    if (request.matchVoltage && group.voltageSpread > request.voltageLimitVolt + 1e-12) out.voltageLimitMet = false;
  }
  const double n = static_cast<double>(groups.size());
  out.resistanceMilliohm = maxR - minR;
  // Relative to the mean group resistance: groups of 9 and 11 mΩ give 2 / 10, so 20 percent.
  out.resistancePercent = sumR > 0 ? out.resistanceMilliohm / (sumR / n) * 100 : 0;
  if (withCapacity) {
    out.capacityMah = maxC - minC;
    out.capacityPercent = sumC > 0 ? out.capacityMah / (sumC / n) * 100 : 0;
    // With weight 0.7, a capacity spread of 2 percent and a resistance spread of 10 percent give
    // 1.4 + 3 = 4.4.
    out.objective = request.balance == PackBalance::kCapacityFirst
                        ? out.capacityPercent
                        : request.capacityWeight * out.capacityPercent +
                              (1 - request.capacityWeight) * out.resistancePercent;
  } else {
    // In mΩ here, not percent, so objectives with and without capacity must not be compared with
    // each other.
    out.objective = out.resistanceMilliohm;
  }
  return out;
}

PackSpreads spreadsOf(std::span<const PackCell> cells, const PackRequest& request, bool withCapacity,
                      std::span<const std::vector<std::size_t>> groups) {
  std::vector<GroupSums> sums;
  for (const auto& group : groups) sums.push_back(sumsOf(cells, withCapacity, group));
  return spreadsFromSums(request, withCapacity, sums);
}

// The limit counts only as met or missed: two packs that both miss it are ordered by objective,
// however far over each one is.
bool betterSpreads(const PackSpreads& a, const PackSpreads& b, const PackRequest& request) {
  if (request.matchVoltage && a.voltageLimitMet != b.voltageLimitMet) return a.voltageLimitMet;
  if (!tied(a.objective, b.objective)) return a.objective < b.objective;
  if (request.balance == PackBalance::kCapacityFirst && !tied(a.resistancePercent, b.resistancePercent))
    return a.resistancePercent < b.resistancePercent;
  return false;
}

PackBounds boundsOf(std::span<const PackCell> cells, std::span<const std::size_t> chosen, int series, int parallel,
                    bool withCapacity) {
  PackBounds out;
  if (chosen.empty() || series < 1 || parallel < 1) return out;
  std::vector<double> conductance;
  for (std::size_t i : chosen) conductance.push_back(1 / cells[i].resistanceMilliohm);
  // The mean conductance of a group, not of a cell: the sum is divided by the number of groups.
  const double meanG = std::accumulate(conductance.begin(), conductance.end(), 0.0) / series;
  if (series > 1) {
    const SumReach g = sumReach(conductance, series, parallel);
    // The group with the least conductance has the highest resistance, hence the swapped order.
    // The floor at zero absorbs rounding.
    out.resistanceMilliohm = std::max(0.0, 1 / g.minAtMost - 1 / g.maxAtLeast);
  }
  out.resistancePercent = meanG > 0 ? out.resistanceMilliohm * meanG * 100 : 0;
  out.idealParallelMilliohm = meanG > 0 ? 1 / meanG : 0;
  if (withCapacity) {
    std::vector<double> capacity;
    for (std::size_t i : chosen) capacity.push_back(cells[i].capacityMah.value_or(0));
    const double meanC = std::accumulate(capacity.begin(), capacity.end(), 0.0) / series;
    double spread = 0;
    if (series > 1) {
      const SumReach c = sumReach(capacity, series, parallel);
      spread = std::max(0.0, c.maxAtLeast - c.minAtMost);
    }
    // Both figures are lower bounds, so the larger one holds too.
    out.capacityMah = std::max(spread, stepBound(capacity, series));
    out.capacityPercent = meanC > 0 ? out.capacityMah / meanC * 100 : 0;
    out.idealCapacityMah = meanC;
  }
  return out;
}

}  // namespace varnodek::sorting::detail
