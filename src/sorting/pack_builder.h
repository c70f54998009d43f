// Pack matching: S groups of P cells for an S-series P-parallel pack, the groups' capacity sums
// and parallel resistances (1 / Σ 1/Rᵢ) as equal as possible, optionally each group's voltage
// spread under a limit. Pure: plain numbers in, the groups out.
//
// The objective. With capacities known for every usable cell, both spreads are measured as
// (max − min) / mean over the groups, and the caller picks how they trade: a weight w gives
// w · capacity spread + (1 − w) · resistance spread; "capacity first" compares the capacity
// spread and only on a tie the resistance spread. Without capacities it is the resistance
// spread in mΩ alone, as it always was. A voltage limit, when asked for, comes before either:
// a grouping that meets it beats one that does not.
//
// The method.
//  1. The cells: those with a value that is not a number, or not above zero, are refused; those
//     above the resistance cap are left out. Without capacities the S×P cells of the narrowest
//     resistance window are taken; with them, the S×P nearest the median cell, the distance
//     being the larger of the two deviations (capacity, resistance) each divided by its own
//     spread, so both distributions stay tight. The rest are spares.
//  2. The dealing, the baseline: sorted and dealt serpentine (snake order: 1..S, then S..1 ...),
//     by resistance without capacities; with them by capacity and by resistance, the better
//     of the two.
//  3. Without capacities, as it always was: groups over the voltage limit are mended by
//     exchanges that lower their excess, then, while it narrows the spread, the best exchange
//     between the group of the highest and the group of the lowest parallel resistance.
//  4. With capacities, three starts: both dealings and a balanced differencing of the
//     capacities (Karmarkar–Karp for groups of equal size: the cells in S-wide rows, the two
//     rows with the widest range joined largest sum to smallest, until one row is left), each
//     mended for the voltage limit. From the best, a local search: each group, the farthest
//     from the mean first, exchanges a cell with one of its most opposite groups (and two at
//     random), or with a spare. The exchange is the one that most lowers a surrogate, Σ of the
//     squared relative deviations of the groups' two sums weighted as the objective weighs
//     them, found as the cell pair nearest the ideal shift (spares on one sorted coordinate);
//     it is made only when the objective does not get worse. When nothing is left, the extreme
//     groups are tried against every other group and spare on the objective itself. Then rounds
//     of perturbation (random exchanges, then the search again), the best layout kept. Capacity
//     first runs the search twice: the capacity sums, then the resistance with the capacity
//     spread held. The voltage limit is kept by every exchange: no group's spread grows past
//     the larger of the limit and its spread before.
//  5. With capacities, small packs (all selections and groupings at most a million) are
//     searched exhaustively instead: the result is then the optimum.
//  6. The effort is bounded by counts of cell-pair evaluations, not by the clock, so the same
//     input always gives the same pack (the perturbation's random numbers have a fixed seed);
//     the counts make 200S×100P take about a second.
//  7. The guarantee: the result is the better of the search and the dealing, under the same
//     objective, so it is never worse than the dealing; both are reported.
//
// The lower bounds, for the cells chosen: no grouping of them has a smaller capacity spread
// than the larger of zero, one capacity step when the total is not a multiple of S steps
// (capacities in whole mAh: the step is their greatest common divisor), and what the largest
// and smallest cell force (the group holding the largest cell has at least it plus the P − 1
// smallest others). The same for resistance on the conductances.
//
// Replacement: when a cell of a built pack fails, each spare in its place gives the pack new
// spreads; the spares are ranked by them under the same objective, the voltage limit first.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "util/operator_text.h"

namespace varnodek::sorting {

inline constexpr double kDefaultGroupVoltageLimitVolt = 0.020;

struct PackCell {
  double resistanceMilliohm = 0;
  double voltageVolt = 0;
  std::optional<double> capacityMah = std::nullopt;  // unknown when empty
};

enum class PackBalance {
  kWeighted,       // capacityWeight · capacity spread + (1 − capacityWeight) · resistance spread
  kCapacityFirst,  // the capacity spread; the resistance spread only among equal ones
};

struct PackRequest {
  int series = 0;     // S: groups
  int parallel = 0;   // P: cells a group
  // Every group's voltage spread (max - min) at most the limit.
  bool matchVoltage = false;
  double voltageLimitVolt = kDefaultGroupVoltageLimitVolt;
  // Cells above this resistance are not used.
  std::optional<double> maxCellMilliohm = std::nullopt;
  // How capacity and resistance trade, when capacities are known.
  PackBalance balance = PackBalance::kWeighted;
  double capacityWeight = 0.5;  // 0..1
};

// One grouping's figures. Capacity figures are 0 when capacities are not matched.
struct PackSpreads {
  double capacityMah = 0;         // max - min of the groups' capacity sums
  double capacityPercent = 0;     // of their mean
  double resistanceMilliohm = 0;  // max - min of the groups' parallel resistances
  double resistancePercent = 0;   // of their mean
  // What the builder minimises: the resistance spread in mΩ without capacities; with them,
  // weighted, the weighted sum of the two percentages; capacity first, the capacity percentage
  // (then resistancePercent breaks ties).
  double objective = 0;
  bool voltageLimitMet = true;
};

// No grouping of the chosen cells has smaller spreads than these. As a result's distance from
// its bounds, the same figures: its spreads less the bounds, never below 0.
struct PackBounds {
  double capacityMah = 0;
  double capacityPercent = 0;     // of the mean group capacity
  double resistanceMilliohm = 0;
  double resistancePercent = 0;   // of the resistance every group would have if all were equal
  // The groups all equal: each holding total / S of the capacity and of the conductance.
  double idealCapacityMah = 0;
  double idealParallelMilliohm = 0;
};

struct PackGroup {
  std::vector<std::size_t> cells;  // indexes into the cells given
  double parallelMilliohm = 0;     // 1 / Σ 1/Rᵢ
  double capacityMah = 0;          // Σ capacity; 0 when capacities are not matched
  double meanVolt = 0;
  double voltageSpreadVolt = 0;
};

struct PackResult {
  // Empty when the pack was built; else what stopped it, in the operator's words (Chinese),
  // and the same as data for a window to translate.
  std::string problem;
  OperatorText why;
  // Remarks on a pack that was built (cells refused, capacities missing), for the operator.
  std::vector<OperatorText> notes;
  std::vector<PackGroup> groups;
  std::vector<std::size_t> spares;   // the given cells not in the pack
  std::vector<std::size_t> refused;  // of the spares: a value that is not a number or not above 0
  double spreadMilliohm = 0;         // max - min parallel resistance of the groups
  double spreadPercent = 0;          // of the groups' mean parallel resistance
  double capacitySpreadMah = 0;      // max - min capacity sum of the groups
  double capacitySpreadPercent = 0;  // of the groups' mean capacity sum
  bool capacityMatched = false;      // every usable cell had a capacity, and they were matched
  bool voltageLimitMet = true;       // every group within the limit (when asked for)
  bool optimal = false;              // every grouping was tried: nothing better exists
  int swaps = 0;                     // exchanges made after the dealing
  PackSpreads spreads;               // the result's figures
  PackSpreads dealt;                 // the serpentine dealing's, which the result never loses to
  PackBounds bound;                  // for the cells chosen
  PackBounds fromBound;              // how far the result's spreads are above the bounds
  bool ok() const { return problem.empty(); }
};

// 1 / Σ 1/Rᵢ over the given cells of a group.
double parallelResistance(std::span<const PackCell> cells, std::span<const std::size_t> members);

// The pack, by the method above.
PackResult buildPack(std::span<const PackCell> cells, const PackRequest& request);

// The dealing alone, without the search: the baseline the result is measured against.
PackResult dealSerpentine(std::span<const PackCell> cells, const PackRequest& request);

// One spare in the failed cell's place.
struct PackReplacement {
  std::size_t cell = 0;        // index into the cells given
  PackSpreads spreads;         // the pack's, with this cell in the failed one's place
  double groupVoltageSpreadVolt = 0;  // of the failed cell's group, with it
};

struct ReplacementResult {
  std::string problem;
  OperatorText why;
  std::vector<PackReplacement> ranked;  // best first
  std::vector<std::size_t> unusable;    // spares that cannot stand in (refused, over the cap,
                                        // or without a capacity where the pack has them)
  PackSpreads before;                   // the pack as it was, with the failed cell
  bool ok() const { return problem.empty(); }
};

// The spares ranked for the failed cell's place in the pack's groups (indexes into cells, as
// buildPack gives them), by the spreads each gives under the request's objective and limits.
ReplacementResult rankReplacements(std::span<const PackCell> cells, const PackRequest& request,
                                   std::span<const PackGroup> groups, std::size_t failed,
                                   std::span<const std::size_t> spares);

}  // namespace varnodek::sorting
