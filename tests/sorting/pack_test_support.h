// What the pack tests share: a cell with a capacity, and a grouping's spreads worked out
// from the cells alone, independently of the builder.
#pragma once

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "sorting/pack_builder.h"

namespace varnodek::sorting {

// Capacity comes before voltage here, the reverse of the order in PackCell's braces. The default
// 3.6 V puts cells level, so voltage plays no part unless a test asks for it.
inline PackCell cell(double r, double mah, double v = 3.6) { return {r, v, mah}; }

// Strips a result down to the index lists that figuresOf takes.
inline std::vector<std::vector<std::size_t>> groupsOf(const PackResult& r) {
  std::vector<std::vector<std::size_t>> out;
  for (const auto& g : r.groups) out.push_back(g.cells);
  return out;
}

// The spreads of a grouping, worked out here from the cells alone.
struct Figures {
  // The percentages are relative to the mean over the groups; resistanceMilliohm is the plain
  // difference between the highest and lowest group.
  double capacityPercent = 0, resistancePercent = 0, resistanceMilliohm = 0;
  bool voltageMet = true;
};

// Needs at least one group, and capacityPercent has a meaning only if some cell has a capacity.
inline Figures figuresOf(const std::vector<PackCell>& cells, const std::vector<std::vector<std::size_t>>& groups,
                  double voltageLimit = INFINITY) {
  std::vector<double> c, r;
  Figures f;
  for (const auto& g : groups) {
    double sumC = 0, sumG = 0, hi = -INFINITY, lo = INFINITY;
    for (std::size_t i : g) {
      sumC += cells[i].capacityMah.value_or(0);
      // Parallel cells add their conductances: 20 and 22 mΩ give 1 / (1/20 + 1/22), about 10.48
      // mΩ.
      sumG += 1 / cells[i].resistanceMilliohm;
      hi = std::max(hi, cells[i].voltageVolt);
      lo = std::min(lo, cells[i].voltageVolt);
    }
    c.push_back(sumC);
    r.push_back(1 / sumG);
    // The small margin keeps rounding from failing a group exactly on the limit. The default
    // infinite limit is never exceeded.
    if (hi - lo > voltageLimit + 1e-12) f.voltageMet = false;
  }
  const auto spread = [](const std::vector<double>& v) {
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    return *hi - *lo;
  };
  const auto mean = [](const std::vector<double>& v) {
    return std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
  };
  f.capacityPercent = spread(c) / mean(c) * 100;
  f.resistanceMilliohm = spread(r);
  f.resistancePercent = spread(r) / mean(r) * 100;
  return f;
}

// Capacity first ignores the weight. Otherwise, with a weight of 0.1, spreads of 2% and 5% give
// 0.2 + 4.5 = 4.7.
inline double objectiveOf(const Figures& f, const PackRequest& q) {
  return q.balance == PackBalance::kCapacityFirst ? f.capacityPercent
                                                  : q.capacityWeight * f.capacityPercent +
                                                        (1 - q.capacityWeight) * f.resistancePercent;
}

}  // namespace varnodek::sorting
