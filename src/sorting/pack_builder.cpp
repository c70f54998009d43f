// Serpentine dealing and the extreme-pair swaps. Groups keep their conductance Σ 1/Rᵢ, so a
// swap's effect on both groups is two additions; the rest of the groups' extremes are known
// before the pair is searched.
#include "sorting/pack_builder.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace varnodek::sorting {

namespace {

// A swap must gain at least this much, so rounding never keeps the search going.
constexpr double kMinGainMilliohm = 1e-12;
// Bounds the search on any input; real packs settle long before.
constexpr int kMaxSwapsPerGroup = 200;

struct Work {
  std::span<const PackCell> cells;
  std::vector<std::vector<std::size_t>> groups;
  std::vector<double> conductance;  // Σ 1/Rᵢ of each group
};

double rp(double g) { return g > 0 ? 1.0 / g : std::numeric_limits<double>::infinity(); }

double voltageSpread(const Work& w, const std::vector<std::size_t>& members, std::size_t out = SIZE_MAX,
                     std::size_t in = SIZE_MAX) {
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  for (std::size_t c : members) {
    const double v = w.cells[c == out ? in : c].voltageVolt;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  return members.empty() ? 0 : hi - lo;
}

double spreadOf(const Work& w) {
  double lo = std::numeric_limits<double>::infinity(), hi = 0;
  for (double g : w.conductance) {
    lo = std::min(lo, rp(g));
    hi = std::max(hi, rp(g));
  }
  return hi - lo;
}

void swapCells(Work& w, std::size_t ga, std::size_t ia, std::size_t gb, std::size_t ib) {
  auto& a = w.groups[ga][ia];
  auto& b = w.groups[gb][ib];
  const double ra = w.cells[a].resistanceMilliohm, rb = w.cells[b].resistanceMilliohm;
  w.conductance[ga] += 1 / rb - 1 / ra;
  w.conductance[gb] += 1 / ra - 1 / rb;
  std::swap(a, b);
}

// Groups over the voltage limit: swaps that lower their excess without raising another's.
void mendVoltage(Work& w, double limit, int& swaps) {
  const auto excess = [&](double spread) { return std::max(0.0, spread - limit); };
  const std::size_t S = w.groups.size();
  for (int round = 0; round < kMaxSwapsPerGroup * static_cast<int>(S); ++round) {
    std::size_t worst = S;
    double worstExcess = 0;
    for (std::size_t g = 0; g < S; ++g) {
      const double e = excess(voltageSpread(w, w.groups[g]));
      if (e > worstExcess) {
        worstExcess = e;
        worst = g;
      }
    }
    if (worst == S) return;
    struct Best {
      double gain = 0;
      std::size_t other = 0, ia = 0, ib = 0;
    } best;
    for (std::size_t other = 0; other < S; ++other) {
      if (other == worst) continue;
      const double otherExcess = excess(voltageSpread(w, w.groups[other]));
      for (std::size_t ia = 0; ia < w.groups[worst].size(); ++ia) {
        for (std::size_t ib = 0; ib < w.groups[other].size(); ++ib) {
          const std::size_t a = w.groups[worst][ia], b = w.groups[other][ib];
          const double newWorst = excess(voltageSpread(w, w.groups[worst], a, b));
          const double newOther = excess(voltageSpread(w, w.groups[other], b, a));
          if (newOther > otherExcess) continue;
          const double gain = worstExcess + otherExcess - newWorst - newOther;
          if (gain > best.gain + 1e-15) best = {gain, other, ia, ib};
        }
      }
    }
    if (best.gain <= 0) return;  // nothing helps: the limit cannot be met by swapping
    swapCells(w, worst, best.ia, best.other, best.ib);
    ++swaps;
  }
}

void balance(Work& w, bool keepVoltage, double limit, int& swaps) {
  const std::size_t S = w.groups.size();
  if (S < 2) return;
  for (int round = 0; round < kMaxSwapsPerGroup * static_cast<int>(S); ++round) {
    std::size_t gmax = 0, gmin = 0;
    for (std::size_t g = 1; g < S; ++g) {
      if (rp(w.conductance[g]) > rp(w.conductance[gmax])) gmax = g;
      if (rp(w.conductance[g]) < rp(w.conductance[gmin])) gmin = g;
    }
    if (gmax == gmin) return;
    // The extremes of the groups the swap leaves alone.
    double othersHi = 0, othersLo = std::numeric_limits<double>::infinity();
    for (std::size_t g = 0; g < S; ++g) {
      if (g == gmax || g == gmin) continue;
      othersHi = std::max(othersHi, rp(w.conductance[g]));
      othersLo = std::min(othersLo, rp(w.conductance[g]));
    }
    // With no swap the spread is the two extremes' difference.
    double bestSpread = std::max(othersHi, rp(w.conductance[gmax])) - std::min(othersLo, rp(w.conductance[gmin]));
    std::size_t bestA = SIZE_MAX, bestB = SIZE_MAX;
    for (std::size_t ia = 0; ia < w.groups[gmax].size(); ++ia) {
      const std::size_t a = w.groups[gmax][ia];
      const double ga = 1 / w.cells[a].resistanceMilliohm;
      for (std::size_t ib = 0; ib < w.groups[gmin].size(); ++ib) {
        const std::size_t b = w.groups[gmin][ib];
        const double gb = 1 / w.cells[b].resistanceMilliohm;
        // Only a lower-resistance cell into the high group narrows anything.
        if (gb <= ga) continue;
        const double newHighGroup = rp(w.conductance[gmax] + gb - ga);
        const double newLowGroup = rp(w.conductance[gmin] + ga - gb);
        const double spread = std::max({othersHi, newHighGroup, newLowGroup}) -
                              std::min({othersLo, newHighGroup, newLowGroup});
        if (spread >= bestSpread - kMinGainMilliohm) continue;
        if (keepVoltage && (voltageSpread(w, w.groups[gmax], a, b) > limit + 1e-12 ||
                            voltageSpread(w, w.groups[gmin], b, a) > limit + 1e-12))
          continue;
        bestSpread = spread;
        bestA = ia;
        bestB = ib;
      }
    }
    // No swap of the extremes narrows the spread: done.
    if (bestA == SIZE_MAX) return;
    swapCells(w, gmax, bestA, gmin, bestB);
    ++swaps;
  }
}

PackResult build(std::span<const PackCell> cells, const PackRequest& request, bool swap) {
  PackResult out;
  if (request.series < 1 || request.parallel < 1) {
    out.problem = "串联数和并联数至少为1";
    return out;
  }
  std::vector<std::size_t> usable;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (std::isfinite(cells[i].resistanceMilliohm) && cells[i].resistanceMilliohm > 0 &&
        std::isfinite(cells[i].voltageVolt)) {
      usable.push_back(i);
    } else {
      out.spares.push_back(i);
    }
  }
  const std::size_t need = static_cast<std::size_t>(request.series) * static_cast<std::size_t>(request.parallel);
  if (usable.size() < need) {
    out.problem = "电池不足：" + std::to_string(request.series) + "S" + std::to_string(request.parallel) + "P 需要 " +
                  std::to_string(need) + " 节，所选等级只有 " + std::to_string(usable.size()) + " 节";
    out.spares.clear();
    for (std::size_t i = 0; i < cells.size(); ++i) out.spares.push_back(i);
    return out;
  }
  std::sort(usable.begin(), usable.end(), [&](std::size_t a, std::size_t b) {
    return cells[a].resistanceMilliohm < cells[b].resistanceMilliohm;
  });
  // The narrowest window of need cells by resistance.
  std::size_t from = 0;
  double narrowest = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i + need <= usable.size(); ++i) {
    const double width = cells[usable[i + need - 1]].resistanceMilliohm - cells[usable[i]].resistanceMilliohm;
    if (width < narrowest) {
      narrowest = width;
      from = i;
    }
  }
  for (std::size_t i = 0; i < usable.size(); ++i)
    if (i < from || i >= from + need) out.spares.push_back(usable[i]);
  std::sort(out.spares.begin(), out.spares.end());

  Work w{cells, std::vector<std::vector<std::size_t>>(static_cast<std::size_t>(request.series)),
         std::vector<double>(static_cast<std::size_t>(request.series), 0.0)};
  const std::size_t S = w.groups.size();
  // Highest resistance first, snaking back and forth over the groups.
  for (std::size_t k = 0; k < need; ++k) {
    const std::size_t cell = usable[from + need - 1 - k];
    const std::size_t round = k / S, pos = k % S;
    const std::size_t g = round % 2 == 0 ? pos : S - 1 - pos;
    w.groups[g].push_back(cell);
    w.conductance[g] += 1 / cells[cell].resistanceMilliohm;
  }
  if (swap) {
    if (request.matchVoltage) mendVoltage(w, request.voltageLimitVolt, out.swaps);
    balance(w, request.matchVoltage, request.voltageLimitVolt, out.swaps);
  }

  double sum = 0;
  for (std::size_t g = 0; g < S; ++g) {
    PackGroup group;
    group.cells = w.groups[g];
    std::sort(group.cells.begin(), group.cells.end(), [&](std::size_t a, std::size_t b) {
      return cells[a].resistanceMilliohm < cells[b].resistanceMilliohm;
    });
    group.parallelMilliohm = rp(w.conductance[g]);
    double v = 0;
    for (std::size_t c : group.cells) v += cells[c].voltageVolt;
    group.meanVolt = v / static_cast<double>(group.cells.size());
    group.voltageSpreadVolt = voltageSpread(w, group.cells);
    if (request.matchVoltage && group.voltageSpreadVolt > request.voltageLimitVolt + 1e-12) out.voltageLimitMet = false;
    sum += group.parallelMilliohm;
    out.groups.push_back(std::move(group));
  }
  out.spreadMilliohm = spreadOf(w);
  const double mean = sum / static_cast<double>(S);
  out.spreadPercent = mean > 0 ? out.spreadMilliohm / mean * 100 : 0;
  return out;
}

}  // namespace

double parallelResistance(std::span<const PackCell> cells, std::span<const std::size_t> members) {
  double g = 0;
  for (std::size_t c : members) g += 1 / cells[c].resistanceMilliohm;
  return rp(g);
}

PackResult buildPack(std::span<const PackCell> cells, const PackRequest& request) {
  return build(cells, request, true);
}

PackResult dealSerpentine(std::span<const PackCell> cells, const PackRequest& request) {
  return build(cells, request, false);
}

}  // namespace varnodek::sorting
