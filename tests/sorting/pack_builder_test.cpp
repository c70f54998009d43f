// Pack building: cases solvable by hand, too few cells, a voltage limit that forbids the
// best swap, and on random crates that every cell is used once, every group has P cells and
// the swaps never leave the spread wider than the dealing alone.
#include "sorting/pack_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

namespace varnodek::sorting {
namespace {

// Gives buildPack crates of cells and checks the groups, spares, spreads and messages in the
// PackResult. Groups and spares hold positions in the crate, so the tests go back to the cell list
// to read resistances or to count how often a cell was used. Small crates are compared with
// parallel resistances worked out by hand. Random crates are compared with dealSerpentine, the
// dealing without swaps, given the same cells and request. The last test pins spreads and swap
// counts for one seeded sequence of crates.
std::vector<PackCell> cellsOf(std::initializer_list<double> r, double v = 3.6) {
  std::vector<PackCell> out;
  for (double x : r) out.push_back({x, v});
  return out;
}

// Sorted, so that a comparison does not depend on the order of cells inside a group.
std::vector<double> groupResistances(const std::vector<PackCell>& cells, const PackGroup& g) {
  std::vector<double> r;
  for (std::size_t c : g.cells) r.push_back(cells[c].resistanceMilliohm);
  std::sort(r.begin(), r.end());
  return r;
}

TEST(PackBuilder, FourCellsTwoSTwoP_HighWithLow) {
  const auto cells = cellsOf({30, 10, 40, 20});
  const PackResult p = buildPack(cells, {2, 2});
  ASSERT_TRUE(p.ok()) << p.problem;
  ASSERT_EQ(p.groups.size(), 2u);
  // A set, because which group comes first is not part of the expectation.
  std::set<std::vector<double>> groups;
  for (const auto& g : p.groups) groups.insert(groupResistances(cells, g));
  EXPECT_EQ(groups, (std::set<std::vector<double>>{{10, 40}, {20, 30}}));
  // 1/(1/10 + 1/40) = 8, 1/(1/20 + 1/30) = 12.
  EXPECT_NEAR(p.spreadMilliohm, 4.0, 1e-12);
  // The 4.0 is taken relative to 10, the mean of the two groups' 8 and 12.
  EXPECT_NEAR(p.spreadPercent, 40.0, 1e-9);
  EXPECT_TRUE(p.spares.empty());
}

TEST(PackBuilder, IdenticalCellsHaveNoSpread) {
  const auto cells = cellsOf({25, 25, 25, 25, 25, 25});
  const PackResult p = buildPack(cells, {3, 2});
  ASSERT_TRUE(p.ok());
  EXPECT_NEAR(p.spreadMilliohm, 0, 1e-12);
  // Two 25s in parallel give half of one.
  for (const auto& g : p.groups) EXPECT_NEAR(g.parallelMilliohm, 12.5, 1e-12);
}

TEST(PackBuilder, OneOutlierGoesToTheSparesWhenThereIsRoomElseIntoOneGroup) {
  // Nine cells for 2 x 4 places: one must stay out, and leaving out the 50 at position 4 makes
  // both groups equal.
  const auto nine = cellsOf({10, 10, 10, 10, 50, 10, 10, 10, 10});
  const PackResult withSpare = buildPack(nine, {2, 4});
  ASSERT_TRUE(withSpare.ok());
  EXPECT_EQ(withSpare.spares, std::vector<std::size_t>{4});
  EXPECT_NEAR(withSpare.spreadMilliohm, 0, 1e-12);

  const auto eight = cellsOf({10, 10, 10, 50, 10, 10, 10, 10});
  const PackResult tight = buildPack(eight, {2, 4});
  ASSERT_TRUE(tight.ok());
  // {50,10,10,10}: 1/(0.02 + 0.3) = 3.125; {10,10,10,10}: 2.5.
  EXPECT_NEAR(tight.spreadMilliohm, 0.625, 1e-12);
  // Which group gets the 50 is left open, so the sum is checked: 3.125 + 2.5 = 5.625.
  EXPECT_NEAR(tight.groups[0].parallelMilliohm + tight.groups[1].parallelMilliohm, 5.625, 1e-12);
}

TEST(PackBuilder, TooFewCellsIsSaidPlainly) {
  const auto cells = cellsOf({10, 11, 12});
  const PackResult p = buildPack(cells, {14, 5});
  EXPECT_FALSE(p.ok());
  // The message has to carry both figures, the 14 x 5 = 70 cells needed and the 3 at hand.
  EXPECT_NE(p.problem.find("70"), std::string::npos) << p.problem;
  EXPECT_NE(p.problem.find("3"), std::string::npos) << p.problem;
  EXPECT_TRUE(p.groups.empty());
  // A refusal hands all cells back as spares, so a caller that lists spares loses none.
  EXPECT_EQ(p.spares.size(), 3u);
  // Zero in series would need 0 cells, so counting cells alone would let it through; the shape
  // itself has to be checked.
  EXPECT_FALSE(buildPack(cells, {0, 2}).ok());
}

TEST(PackBuilder, AVoltageLimitForbidsTheSwapThatWouldBalanceResistance) {
  // Dealt: {40 @3.60, 10 @3.60} and {30 @3.70, 20 @3.70}. Balanced on resistance alone they
  // are already best; with the voltage limit each group must hold one voltage.
  std::vector<PackCell> cells = {{40, 3.60}, {30, 3.70}, {20, 3.60}, {10, 3.70}};
  // With the limit off the best pairing is {40, 10} and {30, 20}, 8 and 12, a spread of 4. Both of
  // those groups mix 3.60 and 3.70 and so span 0.1 V, five times the limit used next.
  const PackResult free = buildPack(cells, {2, 2, false});
  ASSERT_TRUE(free.ok());
  const PackResult limited = buildPack(cells, {2, 2, true, 0.020});
  ASSERT_TRUE(limited.ok());
  EXPECT_TRUE(limited.voltageLimitMet);
  for (const auto& g : limited.groups) EXPECT_LE(g.voltageSpreadVolt, 0.020 + 1e-12);
  EXPECT_GT(limited.spreadMilliohm, free.spreadMilliohm) << "the limit must cost resistance balance here";
  // {40,20} @3.60 and {30,10} @3.70: 13.333 and 7.5.
  EXPECT_NEAR(limited.spreadMilliohm, 40.0 / 3.0 - 7.5, 1e-9);
}

TEST(PackBuilder, AVoltageLimitThatCannotBeMetIsReported) {
  // The closest two cells, 4.0 and 4.2, are 0.2 V apart, so no pairing can come within 0.020.
  std::vector<PackCell> cells = {{10, 3.0}, {10, 3.5}, {10, 4.0}, {10, 4.2}};
  const PackResult p = buildPack(cells, {2, 2, true, 0.020});
  // An unmet voltage limit is not a refusal: the pack is still built, so callers must read
  // voltageLimitMet besides ok().
  ASSERT_TRUE(p.ok());
  EXPECT_FALSE(p.voltageLimitMet);
}

// The generator is passed by reference and moves on, so successive crates differ while the whole
// sequence repeats for a given seed. The floor of 1.0 keeps resistances positive, as the parallel
// formula divides by them. Inside the braces r is drawn before v, and swapping them would change
// the crates and with them the figures pinned below.
std::vector<PackCell> randomCrate(std::mt19937_64& gen, std::size_t n) {
  std::normal_distribution<double> r(25.0, 1.25), v(3.65, 0.008);
  std::vector<PackCell> cells(n);
  for (auto& c : cells) c = {std::max(1.0, r(gen)), v(gen)};
  return cells;
}

TEST(PackBuilder, OnRandomCratesEveryCellOnceEveryGroupFullNeverWorseThanDealing) {
  std::mt19937_64 gen(7);
  const struct {
    int s, p;
    std::size_t n;
    bool voltage;
  } cases[] = {{2, 2, 4, false}, {3, 2, 10, false}, {14, 5, 70, false}, {14, 5, 120, true},
               {7, 3, 40, true},  {1, 6, 9, false},  {10, 1, 15, false}, {20, 4, 100, true}};
  for (const auto& c : cases) {
    for (int trial = 0; trial < 5; ++trial) {
      SCOPED_TRACE(std::to_string(c.s) + "S" + std::to_string(c.p) + "P from " + std::to_string(c.n));
      const auto cells = randomCrate(gen, c.n);
      const PackRequest request{c.s, c.p, c.voltage, 0.020};
      const PackResult built = buildPack(cells, request);
      const PackResult dealt = dealSerpentine(cells, request);
      ASSERT_TRUE(built.ok()) << built.problem;
      ASSERT_EQ(built.groups.size(), static_cast<std::size_t>(c.s));
      // A multiset keeps repeats: a cell placed in two groups, or in a group and the spares, shows
      // up with a count of 2, which a set would hide.
      std::multiset<std::size_t> used(built.spares.begin(), built.spares.end());
      for (const auto& g : built.groups) {
        ASSERT_EQ(g.cells.size(), static_cast<std::size_t>(c.p));
        // The reported group resistance is worked out again from the member cells, to catch a
        // figure left stale by a swap.
        EXPECT_NEAR(g.parallelMilliohm, parallelResistance(cells, g.cells), 1e-9);
        used.insert(g.cells.begin(), g.cells.end());
      }
      // Together with a count of 1 for each position below n, a total of n rules out positions
      // outside the crate.
      ASSERT_EQ(used.size(), c.n);
      for (std::size_t i = 0; i < c.n; ++i) EXPECT_EQ(used.count(i), 1u) << "cell " << i;
      // With a voltage limit the swaps may have to widen the resistance spread to meet it, so the
      // comparison with the dealing holds just for requests without one.
      if (!c.voltage) {
        EXPECT_LE(built.spreadMilliohm, dealt.spreadMilliohm + 1e-12);
      }
      if (c.voltage && built.voltageLimitMet) {
        for (const auto& g : built.groups) EXPECT_LE(g.voltageSpreadVolt, 0.020 + 1e-12);
      }
    }
  }
}

// Without capacities the builder gives the packs it always gave: these figures are those of the
// resistance-only builder before capacities were added, for the same crates.
TEST(PackBuilder, WithoutCapacitiesThePacksAreThoseItAlwaysGave) {
  // The generator runs on from row to row, so adding, removing or reordering rows changes the
  // later crates and their figures. How normal_distribution turns the generator's output into
  // values is left to the standard library, so the figures go with one library's draws.
  std::mt19937_64 gen(11);
  const struct {
    int s, p;
    std::size_t n;
    bool voltage;
    double spreadMilliohm;
    int swaps;
  } cases[] = {
      {14, 5, 70, false, 0.0068929509718413939, 12}, {14, 5, 120, true, 0.012539091174447847, 13},
      {7, 3, 40, true, 0.017390773632712353, 4},     {13, 4, 200, false, 0.002201193555029235, 5},
      {24, 10, 300, true, 0.069542832914616159, 22}, {100, 10, 1000, false, 0.0025491769286647425, 64},
      {20, 4, 100, true, 0.023613447445172575, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.s) + "S" + std::to_string(c.p) + "P from " + std::to_string(c.n));
    const auto cells = randomCrate(gen, c.n);
    const PackResult built = buildPack(cells, {c.s, c.p, c.voltage, 0.020});
    ASSERT_TRUE(built.ok()) << built.problem;
    EXPECT_FALSE(built.capacityMatched);
    EXPECT_NEAR(built.spreadMilliohm, c.spreadMilliohm, 1e-12);
    // The swap count is pinned besides the spread, so a search that takes another path to the same
    // spread is noticed too.
    EXPECT_EQ(built.swaps, c.swaps);
  }
}

}  // namespace
}  // namespace varnodek::sorting
