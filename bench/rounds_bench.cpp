// Maintenance rounds on a site of 20 strings x 240 blocks with 60 monthly rounds (288,000
// block readings): a string's overview and a block's trend with its fit, each from the
// string's rounds as a store would hand them over, and on a history already made.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "rounds/block_trend.h"
#include "rounds/round_overview.h"
#include "util/calendar.h"

namespace varnodek::bench {
namespace {

using namespace varnodek::rounds;

constexpr int kStrings = 20;
constexpr int kBlocks = 240;
constexpr int kRounds = 60;
// A fast-ageing block (its index a multiple of 37), so its trend has a crossing to date.
constexpr int kTrendPosition = 112;

std::string idOf(int string, int position, int generation) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "SITE-S%02d-%03d%s", string, position, generation ? "-R1" : "");
  return buf;
}

// 12 V blocks of about 4 mΩ, each ageing at its own pace (a few fast, so the overview has
// blocks to check and replace), reading scatter 1 %; three blocks a string replaced along
// the way.
std::vector<Round> stringRounds(int string) {
  std::mt19937_64 gen(static_cast<std::uint64_t>(string) + 1);
  std::normal_distribution<double> fresh(4.0, 0.12), scatter(1.0, 0.01), volt(13.55, 0.03);
  std::uniform_real_distribution<double> pace(0.0, 0.004);  // share a month
  std::vector<double> start(kBlocks), ageing(kBlocks);
  std::vector<int> replacedAt(kBlocks, kRounds);
  for (int p = 0; p < kBlocks; ++p) {
    start[p] = fresh(gen);
    ageing[p] = p % 37 == 0 ? 0.012 : pace(gen);
  }
  for (int k : {17, 88, 150}) replacedAt[k] = 30 + k % 20;
  std::vector<Round> rounds;
  for (int m = 0; m < kRounds; ++m) {
    Round r;
    r.id = string * 1000 + m;
    r.dateDays = daysFromCivil(2019 + m / 12, m % 12 + 1, 1);
    r.figures = {kBlocks / 6 * 13.55, 0.8, 24.0};
    r.readings.reserve(kBlocks);
    for (int p = 0; p < kBlocks; ++p) {
      const bool replaced = m >= replacedAt[p];
      const int months = replaced ? m - replacedAt[p] : m;
      const double milliohm = (replaced ? 3.9 : start[p]) * (1 + ageing[p] * months) * scatter(gen);
      r.readings.push_back({p + 1, idOf(string, p + 1, replaced ? 1 : 0), milliohm, volt(gen), 23.5});
    }
    rounds.push_back(std::move(r));
  }
  return rounds;
}

const std::vector<std::vector<Round>>& site() {
  static const std::vector<std::vector<Round>> strings = [] {
    std::vector<std::vector<Round>> s;
    for (int i = 0; i < kStrings; ++i) s.push_back(stringRounds(i));
    return s;
  }();
  return strings;
}

void BM_SiteHistories(benchmark::State& state) {
  std::size_t readings = 0;
  for (auto _ : state) {
    readings = 0;
    for (const auto& rounds : site()) {
      HistoryResult h = makeHistory(kBlocks, rounds);
      readings += h.history->roundCount() * static_cast<std::size_t>(h.history->blockCount());
      benchmark::DoNotOptimize(h);
    }
  }
  state.counters["readings"] = static_cast<double>(readings);
}
BENCHMARK(BM_SiteHistories)->Unit(benchmark::kMillisecond);

void countOverview(benchmark::State& state, const RoundOverview& o) {
  state.counters["rows"] = static_cast<double>(o.rows.size());
  state.counters["check"] = o.counts.check;
  state.counters["replace"] = o.counts.replace;
}

// The string's rounds copied in (as a read from the store makes them), the history made,
// the latest round judged.
void BM_StringOverview(benchmark::State& state) {
  const auto& rounds = site()[7];
  RoundOverview o;
  for (auto _ : state) {
    HistoryResult h = makeHistory(kBlocks, rounds);
    o = roundOverview(*h.history, kRounds - 1, {}, {});
    benchmark::DoNotOptimize(o);
  }
  countOverview(state, o);
}
BENCHMARK(BM_StringOverview)->Unit(benchmark::kMillisecond);

void BM_StringOverviewOnHistory(benchmark::State& state) {
  const HistoryResult h = makeHistory(kBlocks, site()[7]);
  RoundOverview o;
  for (auto _ : state) {
    o = roundOverview(*h.history, kRounds - 1, {}, {});
    benchmark::DoNotOptimize(o);
  }
  countOverview(state, o);
}
BENCHMARK(BM_StringOverviewOnHistory)->Unit(benchmark::kMicrosecond);

void countTrend(benchmark::State& state, const BlockTrend& t) {
  state.counters["points"] = static_cast<double>(t.points.size());
  state.counters["fit_points"] = t.fit ? static_cast<double>(t.fit->points) : 0;
  state.counters["dated"] = t.forecast == Forecast::Dated ? 1 : 0;
  state.counters["forecast"] = static_cast<double>(t.forecast);  // the Forecast enum's value
}

// Argument: the rounds the line runs over (6, the default, and all 60).
void BM_BlockTrend(benchmark::State& state) {
  const auto& rounds = site()[7];
  const TrendSettings settings{static_cast<int>(state.range(0)), kDefaultConfidence};
  BlockTrend t;
  for (auto _ : state) {
    HistoryResult h = makeHistory(kBlocks, rounds);
    t = blockTrend(*h.history, kTrendPosition, idOf(7, kTrendPosition, 0), {}, {}, settings);
    benchmark::DoNotOptimize(t);
  }
  countTrend(state, t);
}
BENCHMARK(BM_BlockTrend)->Arg(kDefaultFitPoints)->Arg(kRounds)->Unit(benchmark::kMillisecond);

void BM_BlockTrendOnHistory(benchmark::State& state) {
  const HistoryResult h = makeHistory(kBlocks, site()[7]);
  const TrendSettings settings{static_cast<int>(state.range(0)), kDefaultConfidence};
  BlockTrend t;
  for (auto _ : state) {
    t = blockTrend(*h.history, kTrendPosition, idOf(7, kTrendPosition, 0), {}, {}, settings);
    benchmark::DoNotOptimize(t);
  }
  countTrend(state, t);
}
BENCHMARK(BM_BlockTrendOnHistory)->Arg(kDefaultFitPoints)->Arg(kRounds)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace varnodek::bench
