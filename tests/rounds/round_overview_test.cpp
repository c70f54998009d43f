// The round's overview: a 24-block string walked twice with block 7 60 % up, worst first,
// counts, skipped and replaced blocks, the change since the round before; the percentages
// and the median deviation against Python's statistics module.
#include "rounds/round_overview.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

#include "rounds/round_fixture.h"

namespace varnodek::rounds {
namespace {

using testing::blockId;
using testing::fullRound;
using testing::historyOf;
using testing::roundOf;
using testing::take;

// Resistances cycle through 3.80 to 3.84 mΩ, so blocks differ a little and many are equal. Block 7
// is at index 6 and gets 3.81.
std::vector<double> twentyFourBlocks(double scale) {
  std::vector<double> r;
  for (int i = 0; i < 24; ++i) r.push_back(scale * (3.80 + 0.01 * (i % 5)));
  return r;
}

// Searches by position because rows are sorted worst first, so a position says nothing about the
// index. Returns null for a skipped block; the pointer goes into o.rows and is valid only as long
// as that overview lives unchanged.
const BlockRow* rowOf(const RoundOverview& o, int position) {
  for (const BlockRow& r : o.rows)
    if (r.position == position) return &r;
  return nullptr;
}

TEST(RoundOverview, TheSecondWalkFlagsTheBlockThatRoseSixtyPercent) {
  std::vector<double> second = twentyFourBlocks(1.0);
  // Index 6 is position 7: 3.81 * 1.6 = 6.096 mΩ.
  second[6] *= 1.6;
  const auto h = historyOf(24, {fullRound(1, 19000, twentyFourBlocks(1.0)), fullRound(2, 19030, second)});
  ASSERT_TRUE(h);
  const RoundOverview o = roundOverview(*h, 1, {}, {});
  ASSERT_TRUE(o.ok()) << o.problem.text();
  ASSERT_EQ(o.rows.size(), 24u);
  // The counts are in the order OK, check, replace, skipped.
  EXPECT_EQ(o.counts, (LevelCounts{23, 0, 1, 0}));
  const BlockRow& worst = o.rows.front();
  EXPECT_EQ(worst.position, 7);
  EXPECT_EQ(worst.batteryId, "S-007");
  EXPECT_EQ(worst.judgement.level, AlarmLevel::Replace);
  EXPECT_NEAR(worst.percentAboveBaseline, 60.0, 1e-9);
  EXPECT_EQ(worst.baseline.source, BaselineSource::BaselineRound);
  EXPECT_EQ(worst.baseline.round, 0u);
  EXPECT_EQ(worst.judgement.findings.at(0).text().text(), "内阻高于基准 60.0 %，达到更换限 50.0 %");
  ASSERT_TRUE(worst.changeMilliohm);
  // The change is the difference from the round before in milliohms, 6.096 - 3.81 = 2.286, not a
  // percentage.
  EXPECT_NEAR(*worst.changeMilliohm, 0.6 * 3.81, 1e-12);
  EXPECT_EQ(worst.previousLevel, AlarmLevel::Ok);
  EXPECT_EQ(o.previousRound, 0u);
  // The rest unchanged, in position order among equals.
  for (std::size_t i = 1; i < o.rows.size(); ++i) {
    EXPECT_EQ(o.rows[i].judgement.level, AlarmLevel::Ok);
    EXPECT_DOUBLE_EQ(*o.rows[i].changeMilliohm, 0.0);
    // Block 7 has moved to row 0, so rows 1 to 6 hold positions 1 to 6 and row 7 onwards holds
    // position 8 onwards. All these blocks tie at 0 %, which leaves position to decide the order.
    EXPECT_EQ(o.rows[i].position, static_cast<int>(i < 7 ? i : i + 1));
  }

  // The first round is its own baseline: all OK, nothing before it.
  const RoundOverview first = roundOverview(*h, 0, {}, {});
  EXPECT_EQ(first.counts, (LevelCounts{24, 0, 0, 0}));
  // With no earlier round the change and the previous level stay empty; a zero change would claim
  // a comparison that was not made.
  EXPECT_FALSE(first.previousRound);
  EXPECT_FALSE(first.rows[0].changeMilliohm);
  EXPECT_FALSE(first.rows[0].previousLevel);
}

TEST(RoundOverview, SkippedReplacedAndWorseningBlocks) {
  const auto h =
      historyOf(5, {
                       fullRound(1, 100, {4.0, 4.0, 4.0, 4.0, 4.0}),
                       roundOf(2, 130, {take(1, 4.4), take(2, 5.0), take(3, 4.2), take(5, 3.0, 13.5, "S-005-R1")}),
                       roundOf(3, 160, {take(1, 4.9), take(2, 6.2), take(3, 3.6), take(5, 3.6, 13.5, "S-005-R1")}),
                   });
  ASSERT_TRUE(h);
  const RoundOverview two = roundOverview(*h, 1, {}, {});
  ASSERT_TRUE(two.ok());
  ASSERT_EQ(two.skipped.size(), 1u);
  EXPECT_EQ(two.skipped[0].position, 4);
  EXPECT_EQ(two.skipped[0].batteryId, "S-004") << "the battery last measured there";
  const BlockRow* replaced = rowOf(two, 5);
  ASSERT_NE(replaced, nullptr);
  EXPECT_EQ(replaced->batteryId, "S-005-R1");
  EXPECT_TRUE(replaced->replacedSinceLastRound);
  EXPECT_FALSE(replaced->changeMilliohm) << "another battery: no change to speak of";
  EXPECT_EQ(replaced->baseline.source, BaselineSource::OwnFirstRound);
  // The round being judged is the first for S-005-R1, so it is compared with its own reading.
  // Against the old block's 4.0 mΩ it would show -25 %.
  EXPECT_DOUBLE_EQ(replaced->percentAboveBaseline, 0.0);

  const RoundOverview three = roundOverview(*h, 2, {}, {});
  ASSERT_TRUE(three.ok());
  // 2: +55 % replace, 1: +22.5 %, 5: +20 % on its own baseline, 3: -10 %.
  const int order[] = {2, 1, 5, 3};
  ASSERT_EQ(three.rows.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(three.rows[i].position, order[i]) << i;
  // Block 1 at +22.5 % still counts as OK, while the 25 % of block 2 one round earlier was a
  // check, so the default check limit lies between the two.
  EXPECT_EQ(three.counts, (LevelCounts{3, 0, 1, 1}));
  const BlockRow* two2 = rowOf(three, 2);
  EXPECT_EQ(two2->previousLevel, AlarmLevel::Check) << "25 % in the round before";
  EXPECT_NEAR(*two2->changeMilliohm, 1.2, 1e-12);
  // S-005-R1 was already there in the round before, so the mark is gone and the change of 3.6 -
  // 3.0 mΩ can be given.
  EXPECT_FALSE(rowOf(three, 5)->replacedSinceLastRound);
  EXPECT_NEAR(*rowOf(three, 5)->changeMilliohm, 0.6, 1e-12);
  ASSERT_TRUE(three.medianMilliohm);
  EXPECT_DOUBLE_EQ(*three.medianMilliohm, (4.9 + 3.6) / 2) << "the mean of the middle two of 3.6 3.6 4.9 6.2";
  // Block 4 was skipped in the round before as well, so its battery has to be found further back,
  // in round 1.
  EXPECT_EQ(three.skipped[0].batteryId, "S-004") << "still the last battery measured there";
}

TEST(RoundOverview, WithoutABaselineEveryBlockComparesWithTheMedian) {
  // Position 4 is never measured, so there is no complete round to serve as a baseline, and the
  // blocks present are the first at their positions.
  const auto h = historyOf(4, {roundOf(1, 100, {take(1, 4.0), take(2, 4.2), take(3, 6.3)})});
  ASSERT_TRUE(h);
  const RoundOverview o = roundOverview(*h, 0, {}, {});
  ASSERT_TRUE(o.ok());
  EXPECT_DOUBLE_EQ(*o.medianMilliohm, 4.2);
  for (const BlockRow& r : o.rows) {
    EXPECT_EQ(r.baseline.source, BaselineSource::RoundMedian) << r.position;
    // With the median as the baseline both percentages have the same divisor and must agree.
    EXPECT_DOUBLE_EQ(r.percentAboveBaseline, r.percentAboveMedian) << r.position;
  }
  EXPECT_EQ(o.rows[0].position, 3);
  // Reaching the limit is enough. Neither 6.3 nor 4.2 is exact in binary, so this also requires
  // that a rounding error in the last digit does not drop the block below the limit.
  EXPECT_EQ(o.rows[0].judgement.level, AlarmLevel::Replace) << "6.3 is 50 % over the median 4.2";
  EXPECT_EQ(o.counts, (LevelCounts{2, 0, 1, 1}));
  EXPECT_EQ(o.skipped[0].batteryId, "") << "never measured";
}

TEST(RoundOverview, ARoundWithNothingMeasuredAndRequestsThatCannotBeAnswered) {
  const auto h = historyOf(3, {fullRound(1, 100, {4, 4, 4}), roundOf(2, 130, {})});
  ASSERT_TRUE(h);
  const RoundOverview empty = roundOverview(*h, 1, {}, {});
  // An empty round is a valid request: it has no median and no rows, and its three blocks are all
  // counted as skipped.
  ASSERT_TRUE(empty.ok());
  EXPECT_FALSE(empty.medianMilliohm);
  EXPECT_TRUE(empty.rows.empty());
  EXPECT_EQ(empty.counts, (LevelCounts{0, 0, 0, 3}));

  // The argument is a round index; two rounds make 0 and 1 the valid ones.
  EXPECT_FALSE(roundOverview(*h, 2, {}, {}).ok()) << "no such round";
  BaselineSettings unknownRound;
  unknownRound.baselineRoundId = 42;
  EXPECT_FALSE(roundOverview(*h, 0, unknownRound, {}).ok());
  AlarmSettings inverted;
  // 10 % puts the replacement limit below the default check limit, an order that cannot be used.
  inverted.replacePercent = 10;
  const RoundOverview refused = roundOverview(*h, 0, {}, inverted);
  EXPECT_FALSE(refused.ok());
  EXPECT_TRUE(refused.rows.empty()) << "nothing judged with settings that cannot be used";
}

TEST(RoundOverview, ReadingsAtTheEndOfTheRangeStayNumbers) {
  // A damaged record can hold anything finite; the median of two such must not overflow.
  const auto h = historyOf(2, {fullRound(1, 100, {1e308, 1e308})});
  ASSERT_TRUE(h);
  const RoundOverview o = roundOverview(*h, 0, {}, {});
  ASSERT_TRUE(o.ok());
  EXPECT_DOUBLE_EQ(*o.medianMilliohm, 1e308);
  for (const BlockRow& r : o.rows) {
    EXPECT_DOUBLE_EQ(r.percentAboveMedian, 0.0) << r.position;
    EXPECT_EQ(r.judgement.level, AlarmLevel::Ok) << r.position;
  }
}

TEST(RoundOverview, PercentagesAndMedianDeviationAgreeWithPython) {
  // 41 blocks: a baseline round, block 9 replaced in the second, references typed for
  // three, and a third round judged with two blocks skipped.
  constexpr int kBlocks = 41;
  // The seed fixes the engine's sequence, but the standard leaves the normal distribution's
  // algorithm to the library. The figures are therefore worked out by Python from the same
  // generated values, not stored here.
  std::mt19937_64 gen(26);
  std::normal_distribution<double> fresh(4.1, 0.15), rise(1.12, 0.12);
  std::vector<double> base(kBlocks);
  for (double& r : base) r = fresh(gen);
  std::vector<BlockReading> second, third;
  for (int p = 1; p <= kBlocks; ++p) {
    if (p == 9)
      second.push_back(take(9, 3.9, 13.5, "S-009-R1"));
    else
      second.push_back(take(p, base[p - 1] * 1.03));
  }
  BaselineSettings settings;
  const std::map<int, double> references = {{3, 3.95}, {17, 4.4}, {30, 3.7}};
  for (const auto& [p, milliohm] : references) settings.referenceMilliohm[blockId(p)] = milliohm;
  std::map<int, double> expectedBaseline;
  std::vector<double> judged, baselines;
  for (int p = 1; p <= kBlocks; ++p) {
    // Blocks 12 and 40 are left out, which leaves 39 readings; with an odd count the median is the
    // single middle reading.
    if (p == 12 || p == 40) continue;
    const double r = (p == 9 ? 3.9 : base[p - 1]) * rise(gen);
    third.push_back(p == 9 ? take(9, r, 13.5, "S-009-R1") : take(p, r));
    judged.push_back(r);
    // The order of precedence expected of the overview: a typed reference first, then a replaced
    // block's own first reading, then the baseline round.
    baselines.push_back(references.count(p) ? references.at(p) : p == 9 ? 3.9 : base[p - 1]);
  }
  const auto h = historyOf(kBlocks, {fullRound(1, 19000, base), roundOf(2, 19091, second), roundOf(3, 19182, third)});
  ASSERT_TRUE(h);
  const RoundOverview o = roundOverview(*h, 2, settings, {});
  ASSERT_TRUE(o.ok());
  ASSERT_EQ(o.rows.size(), judged.size());

  // The script splits its arguments in half, readings first and baselines second, so both lists
  // must have the same length and the same block order.
  std::vector<double> args = judged;
  args.insert(args.end(), baselines.begin(), baselines.end());
  const std::vector<double> ref = testing::pythonNumbers(
      "import statistics,sys\n"
      "v=[float(a) for a in sys.argv[1:]]; n=len(v)//2; r=v[:n]; b=v[n:]\n"
      "m=statistics.median(r)\n"
      "print(repr(m),*[repr((x/y-1)*100) for x,y in zip(r,b)],*[repr((x/m-1)*100) for x in r])",
      args);
  // One median, then 39 percentages over the baseline, then 39 over the median: 79 numbers.
  ASSERT_EQ(ref.size(), 1 + 2 * judged.size());
  ASSERT_TRUE(o.medianMilliohm);
  EXPECT_NEAR(*o.medianMilliohm, ref[0], 1e-12 * ref[0]);
  // Counts measured blocks in position order, as judged and baselines were filled. It must skip
  // the same two blocks as the loop above, or each later figure would be compared with another
  // block's.
  std::size_t i = 0;
  for (int p = 1; p <= kBlocks; ++p) {
    if (p == 12 || p == 40) continue;
    const BlockRow* row = rowOf(o, p);
    ASSERT_NE(row, nullptr) << p;
    EXPECT_NEAR(row->percentAboveBaseline, ref[1 + i], 1e-9) << "block " << p;
    // Skips the median and the 39 baseline percentages: the first block's figure is at ref[40].
    EXPECT_NEAR(row->percentAboveMedian, ref[1 + judged.size() + i], 1e-9) << "block " << p;
    EXPECT_DOUBLE_EQ(row->baseline.resistanceMilliohm, baselines[i]) << "block " << p;
    ++i;
  }
  EXPECT_EQ(rowOf(o, 3)->baseline.source, BaselineSource::Reference);
  EXPECT_EQ(rowOf(o, 9)->baseline.source, BaselineSource::OwnFirstRound);
  EXPECT_EQ(rowOf(o, 10)->baseline.source, BaselineSource::BaselineRound);
  // Worst first throughout.
  for (std::size_t k = 1; k < o.rows.size(); ++k)
    EXPECT_GE(o.rows[k - 1].percentAboveBaseline, o.rows[k].percentAboveBaseline) << k;
  // Each measured block has exactly one level, so the three counts add up to 39, and the two
  // skipped blocks are counted apart.
  EXPECT_EQ(o.counts.ok + o.counts.check + o.counts.replace, static_cast<int>(judged.size()));
  EXPECT_EQ(o.counts.skipped, 2);
}

}  // namespace
}  // namespace varnodek::rounds
