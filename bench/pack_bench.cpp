// The pack builder: resistance-only crates (10,000 cells into 100S10P, 1,000 into 14S5P) and
// crates with capacities (13S4P, 24S10P, 14S5P, 14S100P from 2,000, 200S100P from 20,000 and
// 24,000), their spreads against the lower bound, and the search's gain over the dealing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "sorting/pack_builder.h"

namespace varnodek::bench {
namespace {

using sorting::PackCell;
using sorting::PackRequest;

// R normal about 25 mΩ with a 5 % spread, V about 3.65 V ± 8 mV; with capacities, normal
// about 3000 mAh with a 3 % SD, in whole mAh as a capacity tester reports them.
std::vector<PackCell> crate(std::size_t n, std::uint64_t seed, bool withCapacity = false) {
  std::mt19937_64 gen(seed);
  std::normal_distribution<double> r(25.0, 1.25), v(3.65, 0.008), c(3000.0, 90.0);
  std::vector<PackCell> cells(n);
  for (auto& cell : cells) {
    cell = {std::max(1.0, r(gen)), v(gen)};
    if (withCapacity) cell.capacityMah = std::max(1.0, std::round(c(gen)));
  }
  return cells;
}

void BM_Pack(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  PackRequest request{static_cast<int>(state.range(1)), static_cast<int>(state.range(2)), state.range(3) != 0,
                      sorting::kDefaultGroupVoltageLimitVolt};
  const auto cells = crate(n, 42);
  sorting::PackResult result;
  for (auto _ : state) {
    result = sorting::buildPack(cells, request);
    benchmark::DoNotOptimize(result);
  }
  state.counters["spread_mohm"] = result.spreadMilliohm;
  state.counters["swaps"] = result.swaps;
}
BENCHMARK(BM_Pack)
    ->Args({10000, 100, 10, 0})
    ->Args({10000, 100, 10, 1})
    ->Args({1000, 14, 5, 0})
    ->Args({1000, 14, 5, 1})
    ->Unit(benchmark::kMillisecond);

// Capacity and resistance, weighted half and half (balance 0) or capacity first (1); voltage
// limit 20 mV when the fifth argument is 1.
void BM_PackCapacity(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  PackRequest request{static_cast<int>(state.range(1)), static_cast<int>(state.range(2)), state.range(4) != 0,
                      sorting::kDefaultGroupVoltageLimitVolt};
  request.balance = state.range(3) != 0 ? sorting::PackBalance::kCapacityFirst : sorting::PackBalance::kWeighted;
  const auto cells = crate(n, 42, true);
  sorting::PackResult result;
  for (auto _ : state) {
    result = sorting::buildPack(cells, request);
    benchmark::DoNotOptimize(result);
  }
  state.counters["cap_pct"] = result.capacitySpreadPercent;
  state.counters["cap_mah"] = result.capacitySpreadMah;
  state.counters["cap_bound_mah"] = result.bound.capacityMah;
  state.counters["r_pct"] = result.spreadPercent;
  state.counters["r_bound_pct"] = result.bound.resistancePercent;
  state.counters["dealt_cap_pct"] = result.dealt.capacityPercent;
  state.counters["dealt_r_pct"] = result.dealt.resistancePercent;
  state.counters["v_met"] = result.voltageLimitMet ? 1 : 0;
  state.counters["swaps"] = result.swaps;
}
BENCHMARK(BM_PackCapacity)
    ->Args({60, 13, 4, 0, 0})
    ->Args({60, 13, 4, 1, 0})
    ->Args({300, 24, 10, 0, 0})
    ->Args({300, 24, 10, 1, 0})
    ->Args({200, 14, 5, 0, 0})
    ->Args({200, 14, 5, 1, 0})
    ->Args({2000, 14, 100, 0, 0})
    ->Args({2000, 14, 100, 1, 0})
    ->Args({2000, 14, 100, 0, 1})
    ->Args({24000, 200, 100, 0, 0})
    ->Args({24000, 200, 100, 1, 0})
    ->Args({20000, 200, 100, 0, 0})
    ->Args({20000, 200, 100, 0, 1})
    ->Args({20000, 200, 100, 1, 1})
    ->Unit(benchmark::kMillisecond);

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The spread between groups after the swaps against the dealing alone, over many crates:
// the median ratio (lower is better; 1 means the swaps gained nothing).
void BM_SwapQuality(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const PackRequest request{static_cast<int>(state.range(1)), static_cast<int>(state.range(2)), false, 0};
  std::vector<double> ratios, dealt, built;
  std::uint64_t seed = 1;
  for (auto _ : state) {
    const auto cells = crate(n, seed++);
    const auto d = sorting::dealSerpentine(cells, request);
    const auto b = sorting::buildPack(cells, request);
    dealt.push_back(d.spreadMilliohm);
    built.push_back(b.spreadMilliohm);
    ratios.push_back(d.spreadMilliohm > 0 ? b.spreadMilliohm / d.spreadMilliohm : 1.0);
  }
  state.counters["dealt_spread_mohm"] = median(dealt);
  state.counters["swapped_spread_mohm"] = median(built);
  state.counters["ratio"] = median(ratios);
  state.counters["worst_ratio"] = *std::max_element(ratios.begin(), ratios.end());
}
BENCHMARK(BM_SwapQuality)->Args({70, 14, 5})->Args({1000, 14, 5})->Args({1000, 100, 10})->Iterations(51);

// With capacities, weighted half and half, over many crates: the medians and the worst of the
// result's spreads, of the dealing's, and of the capacity bound.
void BM_CapacityQuality(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const PackRequest request{static_cast<int>(state.range(1)), static_cast<int>(state.range(2)), false, 0};
  std::vector<double> cap, r, dealtCap, dealtR, bound;
  std::uint64_t seed = 1;
  for (auto _ : state) {
    const auto cells = crate(n, seed++, true);
    const auto b = sorting::buildPack(cells, request);
    cap.push_back(b.capacitySpreadPercent);
    r.push_back(b.spreadPercent);
    dealtCap.push_back(b.dealt.capacityPercent);
    dealtR.push_back(b.dealt.resistancePercent);
    bound.push_back(b.bound.capacityPercent);
  }
  state.counters["cap_pct"] = median(cap);
  state.counters["cap_pct_worst"] = *std::max_element(cap.begin(), cap.end());
  state.counters["r_pct"] = median(r);
  state.counters["r_pct_worst"] = *std::max_element(r.begin(), r.end());
  state.counters["dealt_cap_pct"] = median(dealtCap);
  state.counters["dealt_r_pct"] = median(dealtR);
  state.counters["cap_bound_pct"] = median(bound);
}
BENCHMARK(BM_CapacityQuality)->Args({200, 14, 5})->Args({2000, 14, 100})->Iterations(21)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace varnodek::bench
