// The pack builder: 10,000 cells into 100S10P and 1,000 into 14S5P, and the quality of its
// swaps against the serpentine dealing alone on random crates with a realistic spread.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "sorting/pack_builder.h"

namespace varnodek::bench {
namespace {

using sorting::PackCell;
using sorting::PackRequest;

// R normal about 25 mΩ with a 5 % spread, V about 3.65 V ± 8 mV.
std::vector<PackCell> crate(std::size_t n, std::uint64_t seed) {
  std::mt19937_64 gen(seed);
  std::normal_distribution<double> r(25.0, 1.25), v(3.65, 0.008);
  std::vector<PackCell> cells(n);
  for (auto& c : cells) c = {std::max(1.0, r(gen)), v(gen)};
  return cells;
}

void BM_Pack(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const PackRequest request{static_cast<int>(state.range(1)), static_cast<int>(state.range(2)), state.range(3) != 0,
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
  const auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  state.counters["dealt_spread_mohm"] = median(dealt);
  state.counters["swapped_spread_mohm"] = median(built);
  state.counters["ratio"] = median(ratios);
  state.counters["worst_ratio"] = *std::max_element(ratios.begin(), ratios.end());
}
BENCHMARK(BM_SwapQuality)->Args({70, 14, 5})->Args({1000, 14, 5})->Args({1000, 100, 10})->Iterations(51);

}  // namespace
}  // namespace varnodek::bench
