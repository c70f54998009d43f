// The history of a string: unusable input refused whole and said, the last take of a
// re-measured block counting, skipped blocks, date order, and which battery held a position.
#include "rounds/string_history.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "rounds/round_fixture.h"

namespace varnodek::rounds {
namespace {

using testing::fullRound;
using testing::historyOf;
using testing::roundOf;
using testing::take;

// The tests build rounds with the fixture's helpers, turn them into a history and ask it
// questions. Those about refusal call makeHistory directly, because they need the HistoryResult
// with its problem and problemRoundId; most others go through historyOf and assert its result
// before using it. Rounds are asked for by their index from 0 after sorting, which differs from
// the round's ID, while block positions count from 1.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// In every case the faulty round comes last and a usable one stands before it, so a refusal shows
// that one bad round is enough to turn down the whole set.
TEST(StringHistory, UnusableInputIsRefusedWholeAndSaysWhereAndWhat) {
  // Round 2 carries this one take only. A skipped block is no fault, so the reading itself is the
  // sole reason for refusal.
  const auto withTake = [](BlockReading r) {
    return std::vector<Round>{fullRound(1, 100, {3, 3}), roundOf(2, 130, {r})};
  };
  // The blocks of both rounds are usable here, which leaves the figures as the only fault. They
  // are given in the order float voltage, float current, room temperature, and {} leaves a figure
  // unmeasured.
  const auto withFigures = [](StringFigures f) {
    Round r = fullRound(2, 130, {3, 3});
    r.figures = f;
    return std::vector<Round>{fullRound(1, 100, {3, 3}), r};
  };
  BlockReading hot = take(1, 3.1);
  hot.temperatureCelsius = kNaN;
  const struct {
    const char* what;
    int blockCount;
    std::vector<Round> rounds;
    const char* saying;  // a piece of the Chinese text
  } cases[] = {
      {"resistance NaN", 2, withTake(take(2, kNaN)), "内阻"},
      {"resistance negative", 2, withTake(take(2, -3.0)), "内阻"},
      {"resistance zero", 2, withTake(take(2, 0.0)), "内阻"},
      {"resistance infinite", 2, withTake(take(2, kInf)), "内阻"},
      {"voltage NaN", 2, withTake(take(2, 3.0, kNaN)), "电压"},
      {"voltage negative (reversed probes)", 2, withTake(take(2, 3.0, -13.4)), "电压"},
      {"temperature NaN", 2, withTake(hot), "温度"},
      {"position 0", 2, withTake(take(0, 3.0)), "1..2"},
      {"position past the last block", 2, withTake(take(3, 3.0)), "1..2"},
      {"no battery ID", 2, withTake(BlockReading{1, "", 3.0, 13.5, std::nullopt}), "编号"},
      {"float voltage NaN", 2, withFigures({kNaN, {}, {}}), "浮充电压"},
      {"float voltage negative", 2, withFigures({-54.0, {}, {}}), "浮充电压"},
      {"float current NaN", 2, withFigures({{}, kNaN, {}}), "浮充电流"},
      {"room temperature infinite", 2, withFigures({{}, {}, kInf}), "室温"},
      {"two rounds with one ID", 2, {fullRound(7, 100, {3, 3}), fullRound(7, 130, {3, 3})}, "7"},
  };
  for (const auto& c : cases) {
    const HistoryResult made = makeHistory(c.blockCount, c.rounds);
    EXPECT_FALSE(made.ok()) << c.what;
    EXPECT_NE(made.problem.text().find(c.saying), std::string::npos) << c.what << ": " << made.problem.text();
    EXPECT_EQ(made.problem.context, std::string("Rounds")) << c.what;
    // Asserted rather than expected, because the next line dereferences it.
    ASSERT_TRUE(made.problemRoundId) << c.what;
    // That is ID 2 for the built cases and 7 for the pair sharing an ID.
    EXPECT_EQ(*made.problemRoundId, c.rounds.back().id) << c.what;
  }
}

// The count is at fault and not a round, so problemRoundId has to stay empty. The largest int
// would expose a check made only after adding to the count or sizing something by it.
TEST(StringHistory, BlockCountOutsideTheRangeIsRefused) {
  for (int n : {0, -1, kMaxBlocks + 1, std::numeric_limits<int>::max()}) {
    const HistoryResult made = makeHistory(n, {});
    EXPECT_FALSE(made.ok()) << n;
    EXPECT_FALSE(made.problem.empty()) << n;
    EXPECT_FALSE(made.problemRoundId) << n;
  }
  EXPECT_TRUE(makeHistory(kMaxBlocks, {}).ok());
  EXPECT_TRUE(makeHistory(1, {}).ok()) << "a string without rounds yet";
}

TEST(StringHistory, UsualValuesAtTheirEdgesAreTaken) {
  // Resistance must be above zero, so 0.001 passes where 0.0 is refused, but voltage may be
  // exactly zero and only a negative one is refused.
  BlockReading cold = take(2, 0.001, 0.0);  // a dead block reads 0 V
  cold.temperatureCelsius = -25.0;          // an unheated outdoor cabinet in winter
  Round r = roundOf(1, 100, {take(1, 3.2), cold});
  // The current may be negative, unlike the float voltage, which is taken down to 0.0.
  r.figures = {0.0, -12.5, -10.0};  // a string discharging
  EXPECT_TRUE(makeHistory(2, {r}).ok());
}

TEST(StringHistory, AReMeasureKeepsTheLastTakeAndSkippedBlocksHaveNone) {
  // Block 2 is taken twice in the first round, 9.9 and then 3.1, so four takes cover three
  // positions. In the second round block 3 is taken twice and block 2 not at all, so three takes
  // cover two.
  const auto h = historyOf(3, {roundOf(1, 100, {take(1, 3.0), take(2, 9.9), take(3, 3.2), take(2, 3.1)}),
                               roundOf(2, 130, {take(1, 3.0), take(3, 3.3), take(3, 3.4)})});
  ASSERT_TRUE(h);
  ASSERT_NE(h->reading(0, 2), nullptr);
  EXPECT_DOUBLE_EQ(h->reading(0, 2)->resistanceMilliohm, 3.1);
  EXPECT_TRUE(h->complete(0)) << "a re-measure is not a fourth block";
  EXPECT_EQ(h->reading(1, 2), nullptr);
  EXPECT_DOUBLE_EQ(h->reading(1, 3)->resistanceMilliohm, 3.4);
  EXPECT_FALSE(h->complete(1)) << "three takes, but block 2 was skipped";
  EXPECT_EQ(h->firstCompleteRound(), 0u);
  // Out of range asks get nothing rather than someone else's reading.
  EXPECT_EQ(h->reading(0, 0), nullptr);
  // With two rounds of three blocks the valid indexes are 0 to 1 and the valid positions 1 to 3,
  // so these ask just one past each end.
  EXPECT_EQ(h->reading(0, 4), nullptr);
  EXPECT_EQ(h->reading(2, 1), nullptr);
  EXPECT_TRUE(h->tenures(0).empty());
  EXPECT_TRUE(h->tenures(4).empty());
}

TEST(StringHistory, RoundsGoInDateOrderAndOneDateKeepsTheOrderGiven) {
  // The second argument is the date. IDs 21 and 20 share date 200 and are given in that order, so
  // a sort that broke ties by ID would swap them and fail.
  const auto h = historyOf(1, {roundOf(30, 300, {take(1, 3.3)}), roundOf(10, 100, {take(1, 3.1)}),
                               roundOf(21, 200, {take(1, 3.2)}), roundOf(20, 200, {take(1, 3.25)})});
  ASSERT_TRUE(h);
  const std::int64_t ids[] = {10, 21, 20, 30};
  ASSERT_EQ(h->roundCount(), 4u);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(h->round(i).id, ids[i]) << i;
  EXPECT_EQ(h->roundIndexOf(20), 2u);
  EXPECT_FALSE(h->roundIndexOf(99));
}

TEST(StringHistory, APositionKeepsEachBatteryItHeldInTheOrderTheyCame) {
  // Position 2 holds S-002 in round index 0, S-002-R1 in 1, nothing in 2 and S-002-R1 again in 3.
  const auto h =
      historyOf(2, {fullRound(1, 100, {3, 3}), roundOf(2, 130, {take(1, 3.0), take(2, 2.9, 13.5, "S-002-R1")}),
                    roundOf(3, 160, {take(1, 3.0)}), roundOf(4, 190, {take(1, 3.0), take(2, 3.0, 13.5, "S-002-R1")})});
  ASSERT_TRUE(h);
  const auto& stays = h->tenures(2);
  ASSERT_EQ(stays.size(), 2u);
  EXPECT_EQ(stays[0].batteryId, "S-002");
  EXPECT_FALSE(stays[0].replacement);
  EXPECT_EQ(stays[0].rounds, (std::vector<std::size_t>{0}));
  EXPECT_EQ(stays[1].batteryId, "S-002-R1");
  EXPECT_TRUE(stays[1].replacement);
  // Index 2 is missing because the block was skipped then, but the gap does not end the stay or
  // start a new one.
  EXPECT_EQ(stays[1].rounds, (std::vector<std::size_t>{1, 3}));
  EXPECT_EQ(h->currentBlock(2)->batteryId, "S-002-R1");
  EXPECT_EQ(h->tenure(2, "S-002")->lastRound(), 0u);
  EXPECT_EQ(h->tenure(2, "S-001"), nullptr) << "a battery is known at the position it was measured at";
  EXPECT_EQ(h->tenures(1).size(), 1u);
}

// The batteries run A, B, A. The return adds index 2 to A's first stay instead of opening a third,
// and A is current because it was measured in the latest round, although B arrived after it.
TEST(StringHistory, ABatteryPutBackIsItsOldStayAndTheCurrentBlock) {
  const auto h = historyOf(1, {roundOf(1, 100, {take(1, 3.0, 13.5, "A")}), roundOf(2, 130, {take(1, 3.0, 13.5, "B")}),
                               roundOf(3, 160, {take(1, 3.0, 13.5, "A")})});
  ASSERT_TRUE(h);
  ASSERT_EQ(h->tenures(1).size(), 2u);
  EXPECT_EQ(h->currentBlock(1)->batteryId, "A");
  // Coming back does not turn the first battery into a replacement.
  EXPECT_FALSE(h->currentBlock(1)->replacement);
  EXPECT_EQ(h->currentBlock(1)->rounds, (std::vector<std::size_t>{0, 2}));
  EXPECT_EQ(h->currentBlock(2), nullptr);
}

}  // namespace
}  // namespace varnodek::rounds
