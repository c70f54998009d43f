// A block's trend: its points over every round it was measured in, the line over its last
// rounds only, each forecast by table, and the settings refused.
#include "rounds/block_trend.h"

#include <gtest/gtest.h>

#include <cmath>

#include "rounds/round_fixture.h"

namespace varnodek::rounds {
namespace {

using testing::historyOf;
using testing::roundOf;
using testing::take;

// Round dates are whole days counted from 1970-01-01. The forecast texts checked below start with
// a year, so they depend on this start date.
constexpr std::int64_t kFirstDay = 19358;  // 2023-01-01

// Two blocks, monthly rounds: block 1 with the resistances given (nullopt: skipped), block
// 2 always 4.0 mΩ, so each round is complete when block 1 is measured.
std::optional<StringHistory> monthly(const std::vector<std::optional<double>>& first, int daysApart = 30) {
  // Round i gets ID i + 1 and the date kFirstDay + daysApart * i, so a skipped reading leaves a
  // gap in block 1's points without moving later dates. With daysApart 0 all rounds share one
  // date.
  std::vector<Round> rounds;
  for (std::size_t i = 0; i < first.size(); ++i) {
    Round r = roundOf(static_cast<std::int64_t>(i + 1), kFirstDay + daysApart * static_cast<std::int64_t>(i), {});
    if (first[i]) r.readings.push_back(take(1, *first[i]));
    r.readings.push_back(take(2, 4.0));
    rounds.push_back(std::move(r));
  }
  return historyOf(2, std::move(rounds));
}

// Fixed to battery S-001 at position 1 with default alarm settings, whose replacement limit is 50
// % above the baseline.
BlockTrend trendOf(const StringHistory& h, TrendSettings settings = {}, BaselineSettings baselines = {}) {
  return blockTrend(h, 1, "S-001", baselines, {}, settings);
}

TEST(BlockTrend, EveryRoundItWasMeasuredInAndTheLineOverTheLastOnes) {
  const auto h = monthly({4.0, 4.1, std::nullopt, 4.3, 4.5, 4.6, 4.9, 5.0, 5.3});
  ASSERT_TRUE(h);
  TrendSettings three;
  three.fitPoints = 3;
  const BlockTrend t = trendOf(*h, three);
  ASSERT_TRUE(t.ok()) << t.problem.text();
  ASSERT_EQ(t.points.size(), 8u) << "the skipped round has no point";
  // Points and rounds are counted separately: the third point comes from round index 3, because
  // round index 2 was skipped.
  EXPECT_EQ(t.points[2].round, 3u);
  EXPECT_EQ(t.points[2].dateDays, kFirstDay + 90);
  EXPECT_DOUBLE_EQ(t.points[2].resistanceMilliohm, 4.3);
  // fitFrom is an index into points, not into rounds: 8 points less the 3 fitted leaves 5, the
  // point with 4.9 mΩ.
  EXPECT_EQ(t.fitFrom, 5u);
  ASSERT_TRUE(t.fit);
  EXPECT_EQ(t.fit->points, 3u);
  const double days[] = {kFirstDay + 180.0, kFirstDay + 210.0, kFirstDay + 240.0};
  const double milliohm[] = {4.9, 5.0, 5.3};
  // The same three points fitted directly. Equal slope and intercept show that the trend passes on
  // exactly these dates and readings, with no earlier point mixed in.
  const auto direct = fitLine(days, milliohm);
  EXPECT_DOUBLE_EQ(t.fit->slopeMilliohmPerDay, direct->slopeMilliohmPerDay);
  EXPECT_DOUBLE_EQ(t.fit->interceptMilliohm, direct->interceptMilliohm);
  ASSERT_TRUE(t.baseline);
  EXPECT_EQ(t.baseline->source, BaselineSource::BaselineRound);
  EXPECT_DOUBLE_EQ(*t.replaceLevelMilliohm, 6.0) << "4.0 mΩ and 50 %";

  // By default the last six points.
  const BlockTrend six = trendOf(*h);
  // 8 points less 6 gives 2, so the line starts at the 4.3 mΩ reading.
  EXPECT_EQ(six.fitFrom, 2u);
  EXPECT_EQ(six.fit->points, 6u);
}

TEST(BlockTrend, EachForecastByTable) {
  BaselineSettings typed;
  typed.referenceMilliohm["S-001"] = 4.0;
  // Two rows rest on their sizes. The slow rise gains 0.001 mΩ in 30 days and has 2 mΩ to go,
  // about 60000 days. In the overflow row 1e300 squared is far above the largest double, near
  // 1.8e308, so no line can be computed although each reading is finite.
  const struct {
    const char* what;
    std::vector<std::optional<double>> first;
    BaselineSettings baselines;
    Forecast forecast;
    // Whether a line is expected, which is separate from having a date: a falling or badly
    // scattered block still has its line.
    bool line;
    int daysApart = 30;
  } cases[] = {
      {"one point", {4.0}, {}, Forecast::TooFewPoints, false},
      {"two points", {4.0, 4.4}, {}, Forecast::TooFewPoints, false},
      {"three rounds, one skipped", {4.0, std::nullopt, 4.4}, {}, Forecast::TooFewPoints, false},
      {"a steady rise", {4.0, 4.12, 4.25, 4.35, 4.49, 4.61}, {}, Forecast::Dated, true},
      {"falling", {4.6, 4.5, 4.5, 4.4, 4.3, 4.3}, {}, Forecast::NotRising, true},
      {"rising a little, scattered a lot", {4.0, 4.6, 3.8, 4.5, 3.9, 4.3}, {}, Forecast::Unbounded, true},
      {"a rise so slow the level is decades away",
       {4.0, 4.001, 4.002, 4.003, 4.004, 4.005},
       {},
       Forecast::BeyondHorizon,
       true},
      {"compared with the median alone", {std::nullopt, 4.0, 4.2, 4.4, 4.6}, {}, Forecast::NoFixedBaseline, true},
      {"the same, with a reference typed", {std::nullopt, 4.0, 4.2, 4.4, 4.6}, typed, Forecast::Dated, true},
      {"every round on one date", {4.0, 4.2, 4.4, 4.6}, {}, Forecast::OneDate, false, 0},
      {"readings whose squares overflow", {4.0, 1e300, 3e300, 2e300}, {}, Forecast::OutOfRange, false},
  };
  for (const auto& c : cases) {
    // In the median case block 2 alone makes no complete round: block 1 is never in one.
    std::optional<StringHistory> h;
    // Both rows that start with an empty entry are built here, the one with the typed reference
    // too. Their rounds hold block 1 alone, so position 2 is missing from each and the string has
    // no baseline round.
    if (c.forecast == Forecast::NoFixedBaseline || c.baselines.referenceMilliohm.size()) {
      std::vector<Round> rounds;
      // Starts at 1 because entry 0 is empty in these rows and the loop body dereferences each
      // entry it reads.
      for (std::size_t i = 1; i < c.first.size(); ++i)
        rounds.push_back(roundOf(static_cast<std::int64_t>(i), kFirstDay + 30 * static_cast<std::int64_t>(i),
                                 {take(1, *c.first[i])}));
      h = historyOf(2, std::move(rounds));
    } else {
      h = monthly(c.first, c.daysApart);
    }
    ASSERT_TRUE(h) << c.what;
    const BlockTrend t = trendOf(*h, {}, c.baselines);
    // A trend without a date is still an answer: ok() is false for refused requests, while the
    // forecast carries the reason no date is given.
    ASSERT_TRUE(t.ok()) << c.what << ": " << t.problem.text();
    EXPECT_EQ(t.forecast, c.forecast) << c.what << ": " << t.forecastText().text();
    EXPECT_EQ(t.fit.has_value(), c.line) << c.what;
    // The crossing is filled for Dated alone, so callers must check the forecast before reading
    // it.
    EXPECT_EQ(t.crossing.has_value(), c.forecast == Forecast::Dated) << c.what;
    EXPECT_FALSE(t.forecastText().empty()) << c.what;
  }
}

TEST(BlockTrend, ADatedCrossingSaysWhenAndHowSure) {
  // The fitted slope is about 0.00406 mΩ a day, which reaches 6.0 mΩ some 493 days after the first
  // round, in May 2024.
  const auto h = monthly({4.0, 4.12, 4.25, 4.35, 4.49, 4.61});
  const BlockTrend t = trendOf(*h);
  ASSERT_EQ(t.forecast, Forecast::Dated);
  const Crossing& c = *t.crossing;
  EXPECT_FALSE(t.crossedAlready);
  EXPECT_LT(c.earliestDays, c.days);
  EXPECT_LT(c.days, c.latestDays);
  EXPECT_GT(c.days, static_cast<double>(t.points.back().dateDays));
  // Putting the date back into the line must return the level it was solved for.
  EXPECT_NEAR(t.fit->at(c.days), *t.replaceLevelMilliohm, 1e-9);
  const std::string text = t.forecastText().text();
  // rfind with position 0 can match at the start only, so this tests a prefix.
  EXPECT_EQ(text.rfind("预计 2024-", 0), 0u) << text;  // about 16 months after the first round
  EXPECT_NE(text.find("95 % 区间："), std::string::npos) << text;
}

TEST(BlockTrend, ALineAlreadyOverTheLevelSaysSo) {
  // The level is 4.0 * 1.5 = 6.0 mΩ. The line over the last six points passes it about 114 days
  // in, between the readings 5.6 and 6.2 and well before the last round at day 180.
  const auto h = monthly({4.0, 4.5, 5.1, 5.6, 6.2, 6.6, 7.1});
  BaselineSettings baselineFirst;
  const BlockTrend t = trendOf(*h, {}, baselineFirst);
  ASSERT_EQ(t.forecast, Forecast::Dated);
  EXPECT_TRUE(t.crossedAlready);
  EXPECT_LT(t.crossing->days, static_cast<double>(t.points.back().dateDays));
  EXPECT_EQ(t.forecastText().text().rfind("拟合线已于 2023-", 0), 0u) << t.forecastText().text();
}

TEST(BlockTrend, AReplacedBlockHasItsOwnTrend) {
  std::vector<Round> rounds;
  for (int i = 0; i < 8; ++i) {
    Round r = roundOf(i + 1, kFirstDay + 30 * i, {take(2, 4.0)});
    // S-001 climbs from 4.0 to 4.9 mΩ in the first four rounds; S-001-R1 then stands at the same
    // position and creeps from 3.64 to 3.67.
    if (i < 4)
      r.readings.push_back(take(1, 4.0 + 0.3 * i));
    else
      r.readings.push_back(take(1, 3.6 + 0.01 * i, 13.5, "S-001-R1"));
    rounds.push_back(std::move(r));
  }
  const auto h = historyOf(2, std::move(rounds));
  ASSERT_TRUE(h);
  const BlockTrend old = blockTrend(*h, 1, "S-001", {}, {}, {});
  const BlockTrend now = blockTrend(*h, 1, "S-001-R1", {}, {}, {});
  ASSERT_TRUE(old.ok() && now.ok());
  EXPECT_EQ(old.points.size(), 4u);
  EXPECT_EQ(now.points.size(), 4u);
  EXPECT_EQ(now.points.front().round, 4u);
  // The first complete round measured S-001, another battery, so it cannot serve S-001-R1, whose
  // own first reading of 3.64 puts the level at 5.46 mΩ.
  EXPECT_EQ(now.baseline->source, BaselineSource::OwnFirstRound);
  EXPECT_DOUBLE_EQ(*now.replaceLevelMilliohm, (3.6 + 0.04) * 1.5);
  EXPECT_NEAR(now.fit->slopeMilliohmPerDay, 0.01 / 30, 1e-12) << "the old block's rise is not in it";
}

TEST(BlockTrend, RequestsThatCannotBeAnswered) {
  const auto h = monthly({4.0, 4.1, 4.2, 4.3});
  ASSERT_TRUE(h);
  const auto refused = [&](TrendSettings s) { return !trendOf(*h, s).ok(); };
  // The two values are the number of points and the confidence. Three points are the least a line
  // can be fitted to, and the confidence must lie strictly between 0 and 1.
  EXPECT_TRUE(refused({2, 0.95})) << "a line that could never be shown";
  EXPECT_TRUE(refused({kMaxFitPoints + 1, 0.95}));
  EXPECT_TRUE(refused({6, 1.0}));
  EXPECT_TRUE(refused({6, 0.0}));
  EXPECT_TRUE(refused({6, std::nan("")}));
  EXPECT_FALSE(refused({3, 0.5}));
  // The battery must have been measured at the position asked for, and positions run from 1 to the
  // block count, here 2.
  EXPECT_FALSE(blockTrend(*h, 1, "S-002", {}, {}, {}).ok()) << "S-002 is at position 2";
  EXPECT_FALSE(blockTrend(*h, 0, "S-001", {}, {}, {}).ok());
  EXPECT_FALSE(blockTrend(*h, 3, "S-001", {}, {}, {}).ok());
  AlarmSettings badAlarms;
  // The replacement level is derived from the alarm settings, so unusable ones refuse the trend as
  // well.
  badAlarms.checkPercent = -1;
  EXPECT_FALSE(blockTrend(*h, 1, "S-001", {}, badAlarms, {}).ok());
}

}  // namespace
}  // namespace varnodek::rounds
