// Histogram bins for known inputs, and the trend's segments: gaps for sentinels and quiet
// spells, the window, the captures.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>

#include "sorting/histogram.h"
#include "sorting/trend_buffer.h"

namespace varnodek::sorting {
namespace {

// Pins the bins that buildHistogram returns for chosen inputs and the segments that TrendBuffer
// returns for timed readings. totalOf sums the regular bins and leaves out the optional below and
// above ones, so a test can show that far values were moved out of the bulk and not counted in it.
// Histogram calls take the values, a grade per value (or none) and the number of grades. Trend
// tests add readings in rising time order, then ask for a series by its end time and the span
// reaching back from it.
std::size_t totalOf(const Histogram& h) {
  std::size_t n = 0;
  for (const auto& b : h.bins) n += b.total();
  return n;
}

TEST(Histogram, OneValueAndAllEqualGiveOneBin) {
  // Equal values have no range to divide, so one bin whose from equals its to must come back,
  // whether 1 value goes in or 40.
  for (const std::vector<double>& v : {std::vector<double>{25.0}, std::vector<double>(40, 25.0)}) {
    const Histogram h = buildHistogram(v, {}, 1);
    ASSERT_EQ(h.bins.size(), 1u);
    EXPECT_EQ(h.bins[0].total(), v.size());
    EXPECT_DOUBLE_EQ(h.bins[0].from, 25.0);
    EXPECT_DOUBLE_EQ(h.bins[0].to, 25.0);
  }
  // No values means no bins rather than one empty bin, so check for that before using front() or
  // back().
  EXPECT_TRUE(buildHistogram({}, {}, 1).bins.empty());
}

TEST(Histogram, TwoValuesLandInTheFirstAndTheLastBin) {
  const double v[] = {20.0, 30.0};
  const Histogram h = buildHistogram(v, {}, 1);
  ASSERT_EQ(h.bins.size(), static_cast<std::size_t>(kMinHistogramBins));
  // members holds positions in the input, not values: 0 stands for 20.0 and 1 for 30.0.
  EXPECT_EQ(h.bins.front().members, std::vector<std::size_t>{0});
  EXPECT_EQ(h.bins.back().members, std::vector<std::size_t>{1});
  // A range of 10 over the minimum of 5 bins is 2 each. 30.0 lies exactly on the upper edge and
  // must stay in the last bin, not fall one past it.
  EXPECT_DOUBLE_EQ(h.width, 2.0);
}

TEST(Histogram, FreedmanDiaconisWidthOnAKnownSpread) {
  // 0..999: IQR by interpolation is 499.5, n^(-1/3) = 0.1: width 99.9, ceil(999 / 99.9) = 10.
  std::vector<double> v(1000);
  std::iota(v.begin(), v.end(), 0.0);
  // The quartiles sit at positions 249.75 and 749.25 of 0..999, and their difference is 499.5.
  EXPECT_DOUBLE_EQ(interquartileRange(v), 499.5);
  const Histogram h = buildHistogram(v, {}, 1);
  ASSERT_EQ(h.bins.size(), 10u);
  EXPECT_EQ(totalOf(h), 1000u);
  // Edges at 99.9, 199.8 and so on up to 899.1 fall between whole numbers, so 0..99 share the
  // first bin and 100..199 the second. 999 on the closing edge belongs to the tenth.
  for (const auto& b : h.bins) EXPECT_EQ(b.total(), 100u);
}

TEST(Histogram, FarValuesGoToOneOverflowBinAtEachEndAndTheBulkKeepsItsBins) {
  // 200 cells of 25.000..25.019 mΩ, one of 5000 above and one of 2 below.
  std::vector<double> v(200, 25.0);
  for (std::size_t i = 0; i < v.size(); ++i) v[i] += 0.001 * static_cast<double>(i % 20);
  // Pushed after the 200 bulk cells, so the far values have positions 200 and 201, which the
  // members checks below rely on.
  v.push_back(5000.0);
  v.push_back(2.0);
  const Histogram h = buildHistogram(v, {}, 1);
  ASSERT_TRUE(h.above);
  EXPECT_EQ(h.above->members, std::vector<std::size_t>{200});
  // An overflow bin spans its own values, so with a single value both ends equal it.
  EXPECT_DOUBLE_EQ(h.above->from, 5000.0);
  EXPECT_DOUBLE_EQ(h.above->to, 5000.0);
  ASSERT_TRUE(h.below);
  EXPECT_EQ(h.below->members, std::vector<std::size_t>{201});
  // The bulk spans its own values only, so each bar holds cells.
  EXPECT_DOUBLE_EQ(h.bins.front().from, 25.0);
  EXPECT_NEAR(h.bins.back().to, 25.019, 1e-9);
  EXPECT_GE(h.bins.size(), static_cast<std::size_t>(kMinHistogramBins));
  // The bulk has 20 distinct values, so more than 20 bins would be sure to leave some empty.
  EXPECT_LE(h.bins.size(), 20u);
  EXPECT_EQ(totalOf(h), 200u);
  // 0.019 of range over at least 5 bins is 0.0038 at most. Were 2 and 5000 still in the range,
  // even 20 bins would be about 250 wide.
  EXPECT_LT(h.width, 0.01);
}

// 8000 tight cells and one huge value: the rule's ratio is beyond int's range. Converted
// unchecked it was undefined behaviour and gave the floor's 5 bins (UBSan:
// float-cast-overflow); the bulk now gets its proper count and the value its own bar.
TEST(Histogram, OneHugeValueAmongThousandsOfTightCells) {
  std::vector<double> v;
  for (int i = 0; i < 8000; ++i) v.push_back(25.0 + 1e-9 * (i % 97));
  v.push_back(1e300);
  const Histogram h = buildHistogram(v, {}, 1);
  ASSERT_TRUE(h.above);
  EXPECT_EQ(h.above->total(), 1u);
  // below stays unset when nothing lies far under the bulk, so the optional itself tells whether
  // there is a bar to draw.
  EXPECT_FALSE(h.below);
  EXPECT_GT(h.bins.size(), static_cast<std::size_t>(kMinHistogramBins));
  EXPECT_LE(h.bins.size(), static_cast<std::size_t>(kMaxHistogramBins));
  EXPECT_EQ(totalOf(h), 8000u);
  for (const auto& b : h.bins) EXPECT_TRUE(std::isfinite(b.from) && std::isfinite(b.to));
}

TEST(Histogram, ValuesThatAreNotNumbersCountNowhere) {
  const double v[] = {20, 21, std::numeric_limits<double>::quiet_NaN(), 22, std::numeric_limits<double>::infinity()};
  const Histogram h = buildHistogram(v, {}, 1);
  EXPECT_EQ(totalOf(h), 3u);
  // Infinity is dropped like NaN and does not open the above bin, whose edge would then be
  // infinite.
  EXPECT_FALSE(h.above);
  EXPECT_TRUE(buildHistogram(std::vector<double>{std::numeric_limits<double>::quiet_NaN()}, {}, 1).bins.empty());
}

TEST(Histogram, NoSpreadBetweenTheQuartilesFallsBackToSturges) {
  std::vector<double> v(100, 25.0);
  // The other 98 values are 25.0, so both quartiles are 25.0 and a width based on their distance
  // would be zero.
  v[0] = 20.0;
  v[99] = 30.0;
  const Histogram h = buildHistogram(v, {}, 1);
  // ceil(log2 100) + 1 = 8.
  EXPECT_EQ(h.bins.size(), 8u);
}

TEST(Histogram, CountsPerGrade) {
  const double v[] = {1, 1, 2, 9, 10};
  const int g[] = {0, 1, 1, 2, 2};
  const Histogram h = buildHistogram(v, g, 3);
  ASSERT_EQ(h.bins.size(), 5u);
  // 9 of range in 5 bins is 1.8 each: 1, 1 and 2 lie under 2.8 with grades 0, 1, 1, while 9 and 10
  // lie over 8.2, both with grade 2.
  EXPECT_EQ(h.bins[0].counts, (std::vector<std::size_t>{1, 2, 0}));
  EXPECT_EQ(h.bins[4].counts, (std::vector<std::size_t>{0, 0, 2}));
}

TEST(Trend, SentinelsAndQuietSpellsAreGapsNotZeros) {
  TrendBuffer t;
  t.add(1000, 25.0, 3.60);
  t.add(2000, 25.1, 3.61);
  t.add(3000, std::nullopt, std::nullopt);  // OL
  t.add(4000, 30.0, std::nullopt);          // voltage ----- only
  t.add(5000, 30.2, 3.70);
  t.add(20000, 31.0, 3.71);  // after 15 s of silence
  const TrendSeries r = t.resistance(20000, 60000);
  // Readings at 1000 and 2000, then 4000 and 5000, then 20000 alone. The missing value at 3000
  // makes the first break and the silence the second.
  ASSERT_EQ(r.segments.size(), 3u);
  EXPECT_EQ(r.segments[0].size(), 2u);
  EXPECT_EQ(r.segments[1].size(), 2u);
  EXPECT_EQ(r.segments[2].size(), 1u);
  // A gap stored as zero would pull min down to 0 and squash the drawn curve.
  EXPECT_DOUBLE_EQ(r.min, 25.0);
  EXPECT_DOUBLE_EQ(r.max, 31.0);
  const TrendSeries v = t.voltage(20000, 60000);
  ASSERT_EQ(v.segments.size(), 3u);
  // Voltage breaks on its own missing values: it lacks 4000 as well as 3000, so its middle segment
  // holds just the reading at 5000.
  EXPECT_EQ(v.segments[1].size(), 1u);
  for (const auto& seg : r.segments)
    for (const auto& p : seg) EXPECT_GT(p.value, 0);
}

TEST(Trend, TheWindowAndTheCapturesAndTheKeepTime) {
  TrendBuffer t(10000);
  for (int s = 0; s <= 30; ++s) t.add(s * 1000, 25.0 + s, 3.6);
  t.addCapture(25000);
  // Added after the later capture, so the times do not arrive in order; 5000 also lies before the
  // span asked for below.
  t.addCapture(5000);
  const TrendSeries r = t.resistance(30000, 5000);
  ASSERT_EQ(r.segments.size(), 1u);
  // 30000 - 5000 = 25000, and the reading exactly on that edge is left out, so the series starts
  // one second later.
  EXPECT_EQ(r.segments[0].front().timeMs, 26000);
  EXPECT_EQ(r.segments[0].back().timeMs, 30000);
  EXPECT_EQ(t.captures(30000, 10000), std::vector<TrendTimeMs>{25000});
  // 31 readings went in; 20000 to 30000 in one-second steps, both ends counted, is 11.
  EXPECT_LE(t.size(), 11u) << "older readings than the keep time are dropped";
}

}  // namespace
}  // namespace varnodek::sorting
