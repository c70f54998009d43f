// The pack builder's steps: the cells checked and chosen, the dealing, the starts, the search
// or the exhaustive search, and the result in the caller's indexes.
#include "sorting/pack_builder.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <queue>

#include "sorting/pack_figures.h"
#include "sorting/pack_search.h"

namespace varnodek::sorting {

namespace {

using detail::Aim;
using detail::Layout;
using detail::Pool;
using detail::Score;
using detail::Search;

// Cell-pair evaluations the local search may spend: about half a second on the largest packs.
constexpr std::int64_t kSearchBudget = 200'000'000;
// Cell-pair evaluations the mending of the voltage limit may spend, over all starts. Packs of
// today's sizes settle long before; a limit the largest packs cannot meet stops here.
constexpr std::int64_t kMendBudget = 100'000'000;
// A relative spread below this is no longer worth searching for.
constexpr double kNegligible = 1e-6;

// The state shared by the steps below: prepare fills it, and the dealing, the searches and fill
// read it. Usable cells are renumbered from 0, and origin, resistance and the pool's vectors all
// run in step by that pool index, so a cell added to one must be added to all.
struct Prepared {
  PackResult out;                    // the problem or the notes so far
  std::vector<std::size_t> origin;   // per pool cell: its index in the caller's cells
  std::vector<double> resistance;    // per pool cell: its own R, as given (1 / (1/R) may differ)
  Pool pool;
  detail::Goal goal;
  // True only when every usable cell has a capacity. When false, the pool's capacities are all 0
  // and must not steer a choice.
  bool withCapacity = false;
  int S = 0, P = 0;
};

std::string count(std::size_t n) { return std::to_string(n); }

// Makes p.out a finished failure: no groups, and every given cell from 0 to cells - 1 a spare,
// including those already listed as refused.
void refuse(Prepared& p, OperatorText why, std::size_t cells) {
  p.out.why = std::move(why);
  p.out.problem = p.out.why.text();
  p.out.spares.resize(cells);
  std::iota(p.out.spares.begin(), p.out.spares.end(), std::size_t{0});
}

// On false, p.out is already the complete answer and the caller returns it as it is. On true, the
// pool holds at least S × P cells, which choose relies on when it slides its window.
bool prepare(std::span<const PackCell> cells, const PackRequest& request, Prepared& p) {
  // Comes before the cells are looked at, so a refused request reports no refused cells and no
  // notes.
  if (OperatorText why = detail::requestProblem(request); !why.empty()) {
    refuse(p, std::move(why), cells.size());
    return false;
  }
  std::size_t overCap = 0, withCapacity = 0;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    // The value test comes before the cap test, so a cell failing both is listed as refused and
    // not counted again as over the cap. Cells over the cap are only counted here; they reach the
    // caller as spares.
    if (!detail::cellValuesUsable(cells[i])) {
      p.out.refused.push_back(i);
    } else if (request.maxCellMilliohm && cells[i].resistanceMilliohm > *request.maxCellMilliohm) {
      ++overCap;
    } else {
      p.origin.push_back(i);
      if (cells[i].capacityMah) ++withCapacity;
    }
  }
  if (!p.out.refused.empty())
    p.out.notes.push_back(
        {"Sorting", VARNODEK_TEXT("Sorting", "%1 节电池的内阻、电压或容量无效，未使用"), {count(p.out.refused.size())}});
  if (overCap > 0)
    p.out.notes.push_back({"Sorting", VARNODEK_TEXT("Sorting", "%1 节电池的内阻超过单节上限，未使用"), {count(overCap)}});
  // Both factors are widened before multiplying, so the product is not formed in int.
  const std::size_t need = static_cast<std::size_t>(request.series) * static_cast<std::size_t>(request.parallel);
  if (p.origin.size() < need) {
    const std::vector<std::string> args{std::to_string(request.series), std::to_string(request.parallel), count(need),
                                        count(p.origin.size())};
    // The wording depends on whether this function dropped cells: if none were, the shortage lies
    // in the selection itself; otherwise the count given is of the usable ones.
    if (p.out.refused.empty() && overCap == 0)
      refuse(p, {"Sorting", VARNODEK_TEXT("Sorting", "电池不足：%1S%2P 需要 %3 节，所选等级只有 %4 节"), args}, cells.size());
    else
      refuse(p, {"Sorting", VARNODEK_TEXT("Sorting", "电池不足：%1S%2P 需要 %3 节，可用的只有 %4 节"), args}, cells.size());
    return false;
  }
  // Capacities are used for all cells or for none. With 40 usable cells of which 38 have a
  // capacity, this is false, the note reports 2, and the pack is matched on resistance alone.
  p.withCapacity = withCapacity == p.origin.size();
  if (withCapacity > 0 && !p.withCapacity)
    p.out.notes.push_back({"Sorting", VARNODEK_TEXT("Sorting", "%1 节电池没有容量，只按内阻配组"),
                           {count(p.origin.size() - withCapacity)}});
  p.S = request.series;
  p.P = request.parallel;
  for (std::size_t i : p.origin) {
    // The 0.0 keeps this vector as long as the others. The dereference relies on withCapacity,
    // which means that each cell in origin has a value.
    p.pool.capacity.push_back(p.withCapacity ? *cells[i].capacityMah : 0.0);
    p.resistance.push_back(cells[i].resistanceMilliohm);
    p.pool.conductance.push_back(1 / cells[i].resistanceMilliohm);
    p.pool.voltage.push_back(cells[i].voltageVolt);
  }
  // Without capacities the request's balance is overridden, since there is no capacity spread to
  // weigh.
  p.goal.aim = !p.withCapacity ? Aim::kResistance
               : request.balance == PackBalance::kCapacityFirst ? Aim::kCapacityFirst
                                                                : Aim::kWeighted;
  p.goal.capacityWeight = request.capacityWeight;
  p.goal.limitVoltage = request.matchVoltage;
  p.goal.voltageLimit = request.voltageLimitVolt;
  return true;
}

// Snake order over the groups: the first cell of `order` into group 1, ... S, then S ... 1.
Layout deal(const std::vector<int>& order, const std::vector<int>& rest, int S, int P) {
  Layout out{S, P, std::vector<int>(order.size()), rest};
  for (std::size_t k = 0; k < order.size(); ++k) {
    const auto round = static_cast<int>(k / static_cast<std::size_t>(S));
    const auto pos = static_cast<int>(k % static_cast<std::size_t>(S));
    // Odd rounds run backwards. With S = 3, P = 2 and order a b c d e f, round 0 gives a, b, c to
    // groups 0, 1, 2 and round 1 gives d, e, f to groups 2, 1, 0, so the slots read a f, b e, c d.
    // The order must hold exactly S × P cells, or the slot index runs out of its group.
    const int g = round % 2 == 0 ? pos : S - 1 - pos;
    out.slots[static_cast<std::size_t>(g * P + round)] = order[k];
  }
  return out;
}

// Works on its own copy because nth_element reorders it. An even count gives the upper of the two
// middle values: 1, 2, 3, 4 gives 3. The vector must not be empty.
double median(std::vector<double> v) {
  const auto mid = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
  std::nth_element(v.begin(), mid, v.end());
  return *mid;
}

// A robust spread: the median absolute deviation, else the mean one, else 1.
double spreadAround(const std::vector<double>& v, double centre) {
  std::vector<double> d;
  for (double x : v) d.push_back(std::fabs(x - centre));
  const double mad = median(d) * 1.4826;
  // The median deviation is 0 when more than half the values equal the centre. For 5, 5, 5, 13
  // around 5 the deviations are 0, 0, 0, 8, so the mean, 2, is used instead. The result is above
  // zero in every case, because choose divides by it.
  if (mad > 0) return mad;
  const double mean = std::accumulate(d.begin(), d.end(), 0.0) / static_cast<double>(d.size());
  return mean > 0 ? mean : 1;
}

// The cells dealt, and the rest: the narrowest resistance window without capacities, the
// cells nearest the median cell with them. `chosen` comes back in dealing order.
void choose(const Prepared& p, std::vector<int>& chosen, std::vector<int>& rest) {
  const int n = static_cast<int>(p.pool.size());
  const auto need = static_cast<std::size_t>(p.S) * static_cast<std::size_t>(p.P);
  std::vector<int> all(static_cast<std::size_t>(n));
  std::iota(all.begin(), all.end(), 0);
  const auto resistance = [&](int i) { return p.resistance[static_cast<std::size_t>(i)]; };
  if (!p.withCapacity) {
    std::sort(all.begin(), all.end(), [&](int a, int b) { return resistance(a) < resistance(b); });
    std::size_t from = 0;
    double narrowest = std::numeric_limits<double>::infinity();
    // In sorted order the tightest set of a given size is a run of neighbours, so sliding one
    // window finds it. For 10, 14, 15, 16 and need 3 the widths are 5 and 2, so from becomes 1.
    // The strict comparison below keeps the window of lower resistance on a tie.
    for (std::size_t i = 0; i + need <= all.size(); ++i) {
      const double width = resistance(all[i + need - 1]) - resistance(all[i]);
      if (width < narrowest) {
        narrowest = width;
        from = i;
      }
    }
    // Highest resistance first.
    chosen.assign(all.rbegin() + static_cast<std::ptrdiff_t>(all.size() - from - need),
                  all.rbegin() + static_cast<std::ptrdiff_t>(all.size() - from));
    // The spares come from both sides of the window, still in rising resistance.
    rest.assign(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(from));
    rest.insert(rest.end(), all.begin() + static_cast<std::ptrdiff_t>(from + need), all.end());
    return;
  }
  std::vector<double> r(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) r[static_cast<std::size_t>(i)] = resistance(i);
  const double c0 = median(p.pool.capacity), r0 = median(r);
  const double sc = spreadAround(p.pool.capacity, c0), sr = spreadAround(r, r0);
  std::vector<std::pair<double, int>> distance;
  for (int i = 0; i < n; ++i) {
    const auto k = static_cast<std::size_t>(i);
    // Taking the larger deviation means a good value in one quantity cannot hide a bad one in the
    // other: a cell 0.5 spreads off in capacity and 3 off in resistance ranks at 3.
    distance.push_back({std::max(std::fabs(p.pool.capacity[k] - c0) / sc, std::fabs(r[k] - r0) / sr), i});
  }
  // Equal distances fall back to the pool index, the pair's second member, so the same input
  // chooses the same cells.
  std::sort(distance.begin(), distance.end());
  chosen.clear();
  rest.clear();
  for (std::size_t k = 0; k < distance.size(); ++k) (k < need ? chosen : rest).push_back(distance[k].second);
  // Highest capacity first.
  std::sort(chosen.begin(), chosen.end(), [&](int a, int b) {
    return p.pool.capacity[static_cast<std::size_t>(a)] > p.pool.capacity[static_cast<std::size_t>(b)];
  });
}

// Balanced differencing of the capacities: rows of S cells, the two rows of widest range
// merged largest sum to smallest until one is left.
Layout differencing(const Pool& pool, std::vector<int> cells, const std::vector<int>& rest, int S, int P) {
  std::sort(cells.begin(), cells.end(), [&](int a, int b) {
    return pool.capacity[static_cast<std::size_t>(a)] > pool.capacity[static_cast<std::size_t>(b)];
  });
  // A partial grouping: sum[k] is the capacity total of the cells in members[k], and both hold S
  // entries. Whatever reorders one must reorder the other.
  struct Row {
    std::vector<double> sum;
    std::vector<std::vector<int>> members;
    double range() const {
      const auto [lo, hi] = std::minmax_element(sum.begin(), sum.end());
      return *hi - *lo;
    }
  };
  std::vector<Row> rows(static_cast<std::size_t>(P));
  for (int r = 0; r < P; ++r) {
    Row& row = rows[static_cast<std::size_t>(r)];
    for (int k = 0; k < S; ++k) {
      // Each row takes S neighbours from the falling order, so a row starts with cells of similar
      // capacity and a small range.
      const int cell = cells[static_cast<std::size_t>(r * S + k)];
      row.sum.push_back(pool.capacity[static_cast<std::size_t>(cell)]);
      row.members.push_back({cell});
    }
  }
  using Entry = std::pair<double, std::size_t>;
  // A max-heap, so the row with the widest range comes out first; equal ranges give the higher row
  // index first.
  std::priority_queue<Entry> heap;
  for (std::size_t r = 0; r < rows.size(); ++r) heap.push({rows[r].range(), r});
  std::vector<std::size_t> ia(static_cast<std::size_t>(S)), ib(static_cast<std::size_t>(S));
  while (heap.size() > 1) {
    const std::size_t a = heap.top().second;
    heap.pop();
    const std::size_t b = heap.top().second;
    heap.pop();
    Row& A = rows[a];
    Row& B = rows[b];
    std::iota(ia.begin(), ia.end(), std::size_t{0});
    std::iota(ib.begin(), ib.end(), std::size_t{0});
    // Only index lists are sorted, which leaves sums and members paired. Opposite orders cancel
    // the differences: A with 9 and 5 joined to B with 6 and 3 gives 9 + 3 = 12 and 5 + 6 = 11, so
    // ranges of 4 and 3 shrink to 1.
    std::sort(ia.begin(), ia.end(), [&](std::size_t x, std::size_t y) { return A.sum[x] > A.sum[y]; });
    std::sort(ib.begin(), ib.end(), [&](std::size_t x, std::size_t y) { return B.sum[x] < B.sum[y]; });
    Row merged;
    for (std::size_t k = 0; k < ia.size(); ++k) {
      merged.sum.push_back(A.sum[ia[k]] + B.sum[ib[k]]);
      std::vector<int> m = std::move(A.members[ia[k]]);
      m.insert(m.end(), B.members[ib[k]].begin(), B.members[ib[k]].end());
      merged.members.push_back(std::move(m));
    }
    // The merged row takes A's place and B's index never returns to the heap. Each pass removes
    // two entries and adds one, so P rows need P - 1 merges, and every group ends with exactly P
    // cells.
    A = std::move(merged);
    B = Row{};
    heap.push({A.range(), a});
  }
  const Row& last = rows[heap.top().second];
  Layout out{S, P, {}, rest};
  // Writing the groups one after another gives the g * P + k slot order that groupsOf reads.
  for (const auto& group : last.members) out.slots.insert(out.slots.end(), group.begin(), group.end());
  return out;
}

// Where the search may stop: figures no measurement tells apart from zero (a millionth of the
// mean), or the lower bounds, whichever is larger.
Score enough(const Prepared& p, const std::vector<int>& chosen, std::span<const PackCell> cells) {
  std::vector<std::size_t> origin;
  // The bounds are computed from the caller's cells, so pool indexes are translated back first.
  for (int c : chosen) origin.push_back(p.origin[static_cast<std::size_t>(c)]);
  const PackBounds bound = detail::boundsOf(cells, origin, p.S, p.P, p.withCapacity);
  double meanG = 0;
  for (int c : chosen) meanG += p.pool.conductance[static_cast<std::size_t>(c)];
  // Divided by the number of groups, not of cells: this is the conductance each group would have
  // if all were equal.
  meanG /= p.S;
  // Percentages become fractions here, so a bound of 0.2 % becomes 0.002. The 1e-9 slack lets a
  // layout that reaches the bound count as there despite rounding.
  const double capacity = std::max(kNegligible, bound.capacityPercent / 100 * (1 + 1e-9));
  const double resistance = std::max(kNegligible, bound.resistancePercent / 100 * (1 + 1e-9));
  Score out;
  switch (p.goal.aim) {
    case Aim::kResistance:
      // This aim is scored in mΩ, not as a fraction, so the threshold is scaled by the ideal group
      // resistance 1 / meanG. With meanG = 0.5 that is 2 mΩ, and the threshold is 2e-6 mΩ unless
      // the bound is larger.
      out.primary = std::max(kNegligible / meanG, bound.resistanceMilliohm * (1 + 1e-9));
      break;
    case Aim::kWeighted:
      out.primary = p.goal.capacityWeight * capacity + (1 - p.goal.capacityWeight) * resistance;
      break;
    case Aim::kCapacityFirst:
      out.primary = capacity;
      out.secondary = resistance;
      break;
  }
  return out;
}

// The chosen cells dealt highest resistance first (lowest conductance).
Layout dealByResistance(const Prepared& p, std::vector<int> chosen, const std::vector<int>& rest) {
  std::sort(chosen.begin(), chosen.end(), [&](int a, int b) {
    return p.pool.conductance[static_cast<std::size_t>(a)] < p.pool.conductance[static_cast<std::size_t>(b)];
  });
  return deal(chosen, rest, p.S, p.P);
}

// The dealing: by resistance; with capacities by capacity or by resistance, whichever scores
// better.
Layout baseline(const Prepared& p, std::vector<int>& chosen, std::vector<int>& rest) {
  // Also fills the caller's chosen and rest, which buildPack reuses to form its other starts.
  choose(p, chosen, rest);
  Layout out = deal(chosen, rest, p.S, p.P);
  if (p.withCapacity) {
    Layout other = dealByResistance(p, chosen, rest);
    // The capacity dealing stays unless the resistance dealing scores better.
    if (detail::better(detail::scoreOf(p.pool, p.goal, other), detail::scoreOf(p.pool, p.goal, out)))
      out = std::move(other);
  }
  return out;
}

// Group g owns slots g * P to g * P + P - 1. The result holds the caller's indexes, no longer pool
// indexes.
std::vector<std::vector<std::size_t>> groupsOf(const Prepared& p, const Layout& layout) {
  std::vector<std::vector<std::size_t>> out(static_cast<std::size_t>(p.S));
  for (int g = 0; g < p.S; ++g)
    for (int k = 0; k < p.P; ++k)
      out[static_cast<std::size_t>(g)].push_back(
          p.origin[static_cast<std::size_t>(layout.slots[static_cast<std::size_t>(g * p.P + k)])]);
  return out;
}

// Computes every reported figure afresh from the caller's cells, for the final layout and for the
// dealing alike, so the two can be compared directly.
void fill(std::span<const PackCell> cells, const PackRequest& request, Prepared& p, const Layout& layout,
          const Layout& dealt) {
  PackResult& out = p.out;
  // Each group's cells by resistance, as shown; the figures are summed in that order, so the
  // same grouping always gives the same figures to the last digit.
  const auto sortedGroups = [&](const Layout& l) {
    auto groups = groupsOf(p, l);
    for (auto& members : groups)
      std::sort(members.begin(), members.end(), [&](std::size_t a, std::size_t b) {
        return cells[a].resistanceMilliohm < cells[b].resistanceMilliohm;
      });
    return groups;
  };
  const auto groups = sortedGroups(layout);
  std::vector<bool> used(cells.size(), false);
  std::vector<std::size_t> chosen;
  for (const auto& members : groups) {
    PackGroup group;
    group.cells = members;
    group.parallelMilliohm = parallelResistance(cells, members);
    // lo starts at plus infinity and hi at minus infinity, so the first cell sets both.
    double v = 0, hi = -std::numeric_limits<double>::infinity(), lo = -hi;
    for (std::size_t c : members) {
      used[c] = true;
      chosen.push_back(c);
      if (p.withCapacity) group.capacityMah += *cells[c].capacityMah;
      v += cells[c].voltageVolt;
      hi = std::max(hi, cells[c].voltageVolt);
      lo = std::min(lo, cells[c].voltageVolt);
    }
    group.meanVolt = v / static_cast<double>(members.size());
    group.voltageSpreadVolt = hi - lo;
    out.groups.push_back(std::move(group));
  }
  // Rebuilt from all the given cells, so refused and over-cap cells are listed along with the
  // usable ones left over.
  out.spares.clear();
  for (std::size_t i = 0; i < cells.size(); ++i)
    if (!used[i]) out.spares.push_back(i);
  out.capacityMatched = p.withCapacity;
  out.spreads = detail::spreadsOf(cells, request, p.withCapacity, groups);
  out.dealt = detail::spreadsOf(cells, request, p.withCapacity, sortedGroups(dealt));
  // Uses the cells in the final groups, not those first chosen, because the search may have
  // exchanged some with spares.
  out.bound = detail::boundsOf(cells, chosen, p.S, p.P, p.withCapacity);
  // Rounding can leave a spread a hair under its bound; the distance is then 0, not negative.
  const auto above = [](double x, double bound) { return std::max(0.0, x - bound); };
  out.fromBound.capacityMah = above(out.spreads.capacityMah, out.bound.capacityMah);
  out.fromBound.capacityPercent = above(out.spreads.capacityPercent, out.bound.capacityPercent);
  out.fromBound.resistanceMilliohm = above(out.spreads.resistanceMilliohm, out.bound.resistanceMilliohm);
  out.fromBound.resistancePercent = above(out.spreads.resistancePercent, out.bound.resistancePercent);
  // The ideal values are targets, not distances, so they are copied without subtraction.
  out.fromBound.idealCapacityMah = out.bound.idealCapacityMah;
  out.fromBound.idealParallelMilliohm = out.bound.idealParallelMilliohm;
  // These flat fields repeat figures from spreads and must be kept equal to them.
  out.spreadMilliohm = out.spreads.resistanceMilliohm;
  out.spreadPercent = out.spreads.resistancePercent;
  out.capacitySpreadMah = out.spreads.capacityMah;
  out.capacitySpreadPercent = out.spreads.capacityPercent;
  out.voltageLimitMet = out.spreads.voltageLimitMet;
}

}  // namespace

// Conductances add in parallel: 20 and 30 mΩ give 1/20 + 1/30 = 1/12, so 12 mΩ. An empty group
// conducts nothing and gives infinity.
double parallelResistance(std::span<const PackCell> cells, std::span<const std::size_t> members) {
  double g = 0;
  for (std::size_t c : members) g += 1 / cells[c].resistanceMilliohm;
  return g > 0 ? 1.0 / g : std::numeric_limits<double>::infinity();
}

// Runs prepare and baseline, improves the layout by one of three routes, compares it with the
// dealing and lets fill report. The route depends on whether capacities are matched and, if so, on
// whether searchAll takes the pack on.
PackResult buildPack(std::span<const PackCell> cells, const PackRequest& request) {
  Prepared p;
  if (!prepare(cells, request, p)) return std::move(p.out);
  std::vector<int> chosen, rest;
  const Layout dealt = baseline(p, chosen, rest);
  const Score dealtScore = detail::scoreOf(p.pool, p.goal, dealt);

  Layout result;
  if (!p.withCapacity) {
    // Resistance alone, as it always was: the voltage mended, then the extreme groups' swaps.
    Search search(p.pool, p.goal, dealt);
    search.mendVoltage(kMendBudget);
    search.balanceExtremes();
    result = search.layout();
    p.out.swaps = search.moves();
  } else if (detail::searchAll(p.pool, p.goal, p.S, p.P, result)) {
    // Here searchAll has written result itself, and swaps stays 0 because no exchanges were made.
    p.out.optimal = true;
  } else {
    // When the resistance dealing won in baseline, the first two starts are the same layout.
    std::vector<Layout> starts{dealt, dealByResistance(p, chosen, rest),
                               differencing(p.pool, chosen, rest, p.S, p.P)};
    std::optional<Search> best;
    for (Layout& start : starts) {
      Search search(p.pool, p.goal, std::move(start));
      // The mending budget is shared, so each of the three starts may spend 33,333,333
      // evaluations. Only the best mended start then goes on to the larger search budget.
      search.mendVoltage(kMendBudget / static_cast<std::int64_t>(starts.size()));
      if (!best || detail::better(search.score(), best->score())) best.emplace(std::move(search));
    }
    best->improve(kSearchBudget, enough(p, chosen, cells));
    result = best->layout();
    p.out.swaps = best->moves();
  }
  // The guarantee: never worse than the dealing.
  if (detail::better(dealtScore, detail::scoreOf(p.pool, p.goal, result))) {
    // The count and the optimal flag described the layout being dropped, so they are reset with
    // it.
    result = dealt;
    p.out.swaps = 0;
    p.out.optimal = false;
  }
  fill(cells, request, p, result, dealt);
  return std::move(p.out);
}

// Shares prepare and baseline with buildPack, so for the same input it reports the very dealing
// that buildPack starts from. Passing that layout twice makes spreads and dealt equal.
PackResult dealSerpentine(std::span<const PackCell> cells, const PackRequest& request) {
  Prepared p;
  if (!prepare(cells, request, p)) return std::move(p.out);
  std::vector<int> chosen, rest;
  const Layout dealt = baseline(p, chosen, rest);
  fill(cells, request, p, dealt, dealt);
  return std::move(p.out);
}

}  // namespace varnodek::sorting
