// Replacing a failed cell of a built pack: every usable spare tried in its place, ranked by the
// spreads the pack then has. The other groups' sums are kept, so a spare costs one pass over S.
#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <tuple>

#include "sorting/pack_builder.h"
#include "sorting/pack_figures.h"

namespace varnodek::sorting {

ReplacementResult rankReplacements(std::span<const PackCell> cells, const PackRequest& request,
                                   std::span<const PackGroup> groups, std::size_t failed,
                                   std::span<const std::size_t> spares) {
  ReplacementResult out;
  const auto refuse = [&](OperatorText why) {
    out.why = std::move(why);
    out.problem = out.why.text();
    return out;
  };
  if (OperatorText why = detail::requestProblem(request); !why.empty()) return refuse(std::move(why));
  const OperatorText broken{"Sorting", VARNODEK_TEXT("Sorting", "电池包的数据不完整，无法替换"), {}};
  if (groups.empty()) return refuse(broken);
  std::set<std::size_t> inPack;
  std::size_t failedGroup = groups.size(), failedAt = 0;
  bool withCapacity = true;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const auto& members = groups[g].cells;
    if (members.empty() || members.size() != groups[0].cells.size()) return refuse(broken);
    for (std::size_t k = 0; k < members.size(); ++k) {
      const std::size_t c = members[k];
      if (c >= cells.size() || !inPack.insert(c).second) return refuse(broken);
      if (c == failed) {
        failedGroup = g;
        failedAt = k;
        continue;
      }
      // The failed cell's own values may be anything; the others' must be sound.
      if (!detail::cellValuesUsable(cells[c])) return refuse(broken);
      if (!cells[c].capacityMah) withCapacity = false;
    }
  }
  if (failedGroup == groups.size())
    return refuse({"Sorting", VARNODEK_TEXT("Sorting", "要替换的电池不在这个电池包里"), {}});

  std::vector<std::vector<std::size_t>> members;
  for (const PackGroup& g : groups) members.push_back(g.cells);
  std::vector<detail::GroupSums> sums;
  for (const auto& m : members) sums.push_back(detail::sumsOf(cells, withCapacity, m));
  if (detail::cellValuesUsable(cells[failed]) && (!withCapacity || cells[failed].capacityMah))
    out.before = detail::spreadsFromSums(request, withCapacity, sums);

  std::vector<std::size_t>& group = members[failedGroup];
  std::set<std::size_t> seen;
  for (std::size_t s : spares) {
    if (!seen.insert(s).second) continue;
    if (s >= cells.size() || inPack.count(s) || !detail::cellValuesUsable(cells[s]) ||
        (request.maxCellMilliohm && cells[s].resistanceMilliohm > *request.maxCellMilliohm) ||
        (withCapacity && !cells[s].capacityMah)) {
      out.unusable.push_back(s);
      continue;
    }
    group[failedAt] = s;
    sums[failedGroup] = detail::sumsOf(cells, withCapacity, group);
    out.ranked.push_back({s, detail::spreadsFromSums(request, withCapacity, sums), sums[failedGroup].voltageSpread});
  }
  // Exact figures, so the order is a strict one: the limit met first, then the objective.
  const auto key = [&](const PackReplacement& r) {
    const double second = request.balance == PackBalance::kCapacityFirst ? r.spreads.resistancePercent : 0;
    return std::make_tuple(request.matchVoltage && !r.spreads.voltageLimitMet, r.spreads.objective, second,
                           r.groupVoltageSpreadVolt);
  };
  std::stable_sort(out.ranked.begin(), out.ranked.end(),
                   [&](const PackReplacement& a, const PackReplacement& b) { return key(a) < key(b); });
  return out;
}

}  // namespace varnodek::sorting
