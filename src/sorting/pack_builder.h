// Pack matching: S groups of P cells for an S-series P-parallel pack, the groups' parallel
// resistances (1 / Σ 1/Rᵢ) as equal as possible, optionally each group's voltage spread
// under a limit. Pure: plain numbers in, the groups out.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace varnodek::sorting {

inline constexpr double kDefaultGroupVoltageLimitVolt = 0.020;

struct PackCell {
  double resistanceMilliohm = 0;
  double voltageVolt = 0;
};

struct PackRequest {
  int series = 0;     // S: groups
  int parallel = 0;   // P: cells a group
  // Resistance and voltage: every group's voltage spread (max - min) at most the limit.
  bool matchVoltage = false;
  double voltageLimitVolt = kDefaultGroupVoltageLimitVolt;
};

struct PackGroup {
  std::vector<std::size_t> cells;  // indexes into the cells given
  double parallelMilliohm = 0;     // 1 / Σ 1/Rᵢ
  double meanVolt = 0;
  double voltageSpreadVolt = 0;
};

struct PackResult {
  // Empty when the pack was built; else what stopped it, in the operator's words.
  std::string problem;
  std::vector<PackGroup> groups;
  std::vector<std::size_t> spares;   // the given cells not in the pack
  double spreadMilliohm = 0;         // max - min parallel resistance of the groups
  double spreadPercent = 0;          // of the groups' mean parallel resistance
  bool voltageLimitMet = true;       // every group within the limit (when asked for)
  int swaps = 0;                     // improving swaps made after the dealing
  bool ok() const { return problem.empty(); }
};

// 1 / Σ 1/Rᵢ over the given cells of a group.
double parallelResistance(std::span<const PackCell> cells, std::span<const std::size_t> members);

// The method: the S×P cells of the narrowest resistance window are chosen (the rest are
// spares), sorted by resistance and dealt serpentine (snake order: 1..S, then S..1, ...),
// which already pairs high cells with low ones; then a greedy pairwise-swap local search:
// while it shrinks the spread, the best exchange of one cell between the group of the
// highest and the group of the lowest parallel resistance is made. With voltage matching,
// groups over the voltage limit are first mended by swaps that lower their excess, and no
// later swap may break the limit.
PackResult buildPack(std::span<const PackCell> cells, const PackRequest& request);

// The dealing alone, without the swaps: the baseline the swaps are measured against.
PackResult dealSerpentine(std::span<const PackCell> cells, const PackRequest& request);

}  // namespace varnodek::sorting
