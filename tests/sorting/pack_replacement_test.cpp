// Replacing a failed cell of a built pack: the spares ranked by the spreads each gives, the
// voltage limit first, the spares that cannot stand in set apart, and packs that do not hold
// the failed cell refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "pack_test_support.h"
#include "sorting/pack_builder.h"

namespace varnodek::sorting {
namespace {

// 3S2P of known cells (0..5) and spares (6..).
struct Fixture {
  // Pack cells and spares share this one vector, so a single index names either kind.
  std::vector<PackCell> cells;
  std::vector<PackGroup> groups;
  // Indices into cells, not the cells themselves.
  std::vector<std::size_t> spares;
};

// Appends the spares after the six pack cells, so the first gets index 6, the next 7, and so on.
// The tests name spares by these literal numbers; one more pack cell would shift them all. The
// groups as built hold 6010, 6010 and 6000 mAh.
Fixture threeByTwo(std::vector<PackCell> spares) {
  Fixture f;
  f.cells = {cell(20, 3000), cell(21, 3010), cell(22, 2990), cell(19, 3020), cell(20, 3005), cell(21, 2995)};
  f.groups = {{{0, 1}}, {{2, 3}}, {{4, 5}}};
  for (auto& s : spares) {
    f.spares.push_back(f.cells.size());
    f.cells.push_back(s);
  }
  return f;
}

// Swaps one index for another in each group, giving the grouping as it stands after a replacement.
// Passing the failed cell for both leaves the pack unchanged, which is how the figures before the
// swap are worked out.
std::vector<std::vector<std::size_t>> members(const std::vector<PackGroup>& groups, std::size_t failed,
                                              std::size_t in) {
  std::vector<std::vector<std::size_t>> out;
  for (const auto& g : groups) {
    out.push_back(g.cells);
    std::replace(out.back().begin(), out.back().end(), failed, in);
  }
  return out;
}

TEST(PackReplacement, SparesAreRankedByTheSpreadsEachGives) {
  // The same spares are ranked under three requests: the defaults, capacity first, and a capacity
  // weight of 0.1. An order that suits just one objective therefore fails under another.
  const PackRequest modes[] = {{3, 2}, [] {
                                 PackRequest q{3, 2};
                                 q.balance = PackBalance::kCapacityFirst;
                                 return q;
                               }(),
                               [] {
                                 PackRequest q{3, 2};
                                 q.capacityWeight = 0.1;
                                 return q;
                               }()};
  // The fixed seed keeps the spares the same from run to run, so a failure can be repeated.
  std::mt19937_64 gen(4);
  std::normal_distribution<double> r(21, 1.5), c(3005, 25);
  std::vector<PackCell> spares;
  for (int i = 0; i < 12; ++i) spares.push_back(cell(r(gen), std::round(c(gen))));
  const Fixture f = threeByTwo(spares);
  for (const PackRequest& q : modes) {
    // One failed cell from each group, taken from the first place of its pair (0) and from the
    // second (3 and 5).
    for (std::size_t failed : {std::size_t{0}, std::size_t{3}, std::size_t{5}}) {
      SCOPED_TRACE("failed " + std::to_string(failed) + ", weight " + std::to_string(q.capacityWeight));
      const ReplacementResult out = rankReplacements(f.cells, q, f.groups, failed, f.spares);
      ASSERT_TRUE(out.ok()) << out.problem;
      // None of the random spares may be dropped, so the order check below covers the whole list.
      ASSERT_EQ(out.ranked.size(), f.spares.size());
      EXPECT_TRUE(out.unusable.empty());
      const Figures before = figuresOf(f.cells, members(f.groups, failed, failed));
      EXPECT_NEAR(out.before.capacityPercent, before.capacityPercent, 1e-9);
      EXPECT_NEAR(out.before.resistancePercent, before.resistancePercent, 1e-9);
      // A spread cannot be negative, so -1 lets the first choice pass. Equal objectives are
      // accepted in either order.
      double last = -1;
      for (const PackReplacement& choice : out.ranked) {
        // Both spreads, as the pack would have them with this spare in.
        const Figures with = figuresOf(f.cells, members(f.groups, failed, choice.cell));
        EXPECT_NEAR(choice.spreads.capacityPercent, with.capacityPercent, 1e-9);
        EXPECT_NEAR(choice.spreads.resistancePercent, with.resistancePercent, 1e-9);
        EXPECT_NEAR(choice.spreads.objective, objectiveOf(with, q), 1e-9);
        EXPECT_GE(choice.spreads.objective, last) << "spare " << choice.cell << " out of order";
        last = choice.spreads.objective;
      }
    }
  }
}

TEST(PackReplacement, ASpareThatKeepsTheVoltageLimitComesBeforeABetterBalancedOne) {
  // Spare 6 matches the failed cell's capacity exactly but sits 50 mV off its group.
  Fixture f = threeByTwo({cell(20, 3000, 3.65), cell(20, 3040, 3.6), cell(20, 3020, 3.61)});
  // The limit is 20 mV. Cell 1 stays in the group at 3.6 V, so spare 6 is 50 mV off, spare 7 is
  // level with it and spare 8 is 10 mV off.
  PackRequest q{3, 2, true, 0.020};
  const ReplacementResult limited = rankReplacements(f.cells, q, f.groups, 0, f.spares);
  ASSERT_TRUE(limited.ok()) << limited.problem;
  ASSERT_EQ(limited.ranked.size(), 3u);
  // With cell 1's 3010 mAh, spare 8 makes a group of 6030 mAh against the lowest of 6000, a spread
  // of 30; spare 7 makes 6050, a spread of 50. Their resistances are equal, so capacity decides.
  // Spare 6 would spread only 10 but breaks the limit, so it comes last, flagged rather than left
  // out.
  EXPECT_EQ(limited.ranked[0].cell, 8u);
  EXPECT_EQ(limited.ranked[1].cell, 7u);
  EXPECT_EQ(limited.ranked[2].cell, 6u);
  EXPECT_FALSE(limited.ranked[2].spreads.voltageLimitMet);
  EXPECT_NEAR(limited.ranked[2].groupVoltageSpreadVolt, 0.05, 1e-12);

  // Without voltage matching the 50 mV no longer counts, and the 10 mAh spread puts spare 6 first.
  q.matchVoltage = false;
  const ReplacementResult free = rankReplacements(f.cells, q, f.groups, 0, f.spares);
  ASSERT_TRUE(free.ok());
  EXPECT_EQ(free.ranked[0].cell, 6u);
}

TEST(PackReplacement, SparesThatCannotStandInAreSetApart) {
  Fixture f = threeByTwo({cell(20, 3000), cell(NAN, 3000), cell(40, 3000), {20, 3.6, std::nullopt}, cell(21, 2990)});
  PackRequest q{3, 2};
  q.maxCellMilliohm = 30;
  // 7: not a number; 8: over the cap; 9: no capacity in a pack that has them; 1: in the
  // pack; 99: no such cell; 6 twice.
  const std::vector<std::size_t> offered{6, 7, 8, 9, 1, 99, 10, 6};
  // Cell 2 is the one going out, so cell 1 is still in use in the first group.
  const ReplacementResult out = rankReplacements(f.cells, q, f.groups, 2, offered);
  ASSERT_TRUE(out.ok()) << out.problem;
  std::vector<std::size_t> ranked;
  for (const auto& r : out.ranked) ranked.push_back(r.cell);
  // Which spares are ranked matters here, not their order, so the indices are sorted before
  // comparing.
  std::sort(ranked.begin(), ranked.end());
  EXPECT_EQ(ranked, (std::vector<std::size_t>{6, 10}));
  // The rejected spares keep the order in which they were offered. The repeated 6 is neither
  // ranked twice nor listed here.
  EXPECT_EQ(out.unusable, (std::vector<std::size_t>{7, 8, 9, 1, 99}));
}

TEST(PackReplacement, WithoutCapacitiesTheResistanceSpreadRanks) {
  // Two values a cell leave the capacity empty. Cells 0 to 3 form the pack and 4 to 6 are the
  // spares.
  std::vector<PackCell> cells = {{20, 3.6}, {24, 3.6}, {22, 3.6}, {22, 3.6}, {19, 3.6}, {30, 3.6}, {24.5, 3.6}};
  const std::vector<PackGroup> groups = {{{0, 1}}, {{2, 3}}};
  const ReplacementResult out = rankReplacements(cells, {2, 2}, groups, 1, std::vector<std::size_t>{4, 5, 6});
  ASSERT_TRUE(out.ok()) << out.problem;
  ASSERT_EQ(out.ranked.size(), 3u);
  // 20 ∥ 24.5 = 11.01 against 11: 6 first; 20 ∥ 19 = 9.74; 20 ∥ 30 = 12.
  EXPECT_EQ(out.ranked[0].cell, 6u);
  // The other group is 22 ∥ 22 = 11 mΩ. Spare 5 lands 1 mΩ away from it and spare 4 about 1.26, so
  // 5 goes ahead although its own resistance is further from the failed cell's 24.
  EXPECT_EQ(out.ranked[1].cell, 5u);
  EXPECT_EQ(out.ranked[2].cell, 4u);
  EXPECT_NEAR(out.ranked[0].spreads.resistanceMilliohm, 20 * 24.5 / 44.5 - 11, 1e-12);
  EXPECT_EQ(out.ranked[0].spreads.capacityMah, 0);
}

TEST(PackReplacement, PacksThatDoNotHoldTheFailedCellOrAreBrokenAreRefused) {
  const Fixture f = threeByTwo({cell(20, 3000)});
  // Works on a copy of the good groups, so each case below breaks one thing and leaves the fixture
  // intact.
  const auto groups = [&](auto change) {
    std::vector<PackGroup> g = f.groups;
    change(g);
    return g;
  };
  // Index 6 is a real cell but only a spare, and 42 is no cell at all. The damaged packs have, in
  // turn, no groups, a group of three, cell 1 in two groups, and an index past the cells. In the
  // last three the failed cell 0 is still in place, so the damage alone must cause the refusal.
  const struct {
    std::vector<PackGroup> groups;
    std::size_t failed;
    const char* problem;
  } cases[] = {
      {f.groups, 6, "要替换的电池不在这个电池包里"},
      {f.groups, 42, "要替换的电池不在这个电池包里"},
      {{}, 0, "电池包的数据不完整，无法替换"},
      {groups([](auto& g) { g[1].cells.push_back(6); }), 0, "电池包的数据不完整，无法替换"},
      {groups([](auto& g) { g[2].cells[0] = 1; }), 0, "电池包的数据不完整，无法替换"},
      {groups([](auto& g) { g[2].cells[0] = 77; }), 0, "电池包的数据不完整，无法替换"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.problem);
    const ReplacementResult out = rankReplacements(f.cells, {3, 2}, c.groups, c.failed, f.spares);
    EXPECT_FALSE(out.ok());
    // The exact text is compared, so rewording a message means changing it here too.
    EXPECT_EQ(out.problem, c.problem);
    EXPECT_TRUE(out.ranked.empty());
  }
  PackRequest bad{3, 2};
  // The pack and the failed cell are good here, so the weight is the only ground for refusal.
  bad.capacityWeight = -1;
  EXPECT_EQ(rankReplacements(f.cells, bad, f.groups, 0, f.spares).problem, "容量权重须在0到1之间");
  // The failed cell's own values may be anything: it is the one going out.
  Fixture broken = f;
  broken.cells[0].resistanceMilliohm = NAN;
  EXPECT_TRUE(rankReplacements(broken.cells, {3, 2}, broken.groups, 0, broken.spares).ok());
}

}  // namespace
}  // namespace varnodek::sorting
