// Packs on capacity and resistance: small crates against every grouping tried by hand, cases
// with a known optimum, the bounds, the limits and refusals, and on random crates the
// invariants (cells once, groups full, the cap and the voltage limit kept, never worse than
// the dealing, the same pack for the same input).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <set>

#include "sorting/pack_builder.h"
#include "pack_test_support.h"

namespace varnodek::sorting {
namespace {

// Every capacity with the same R and V: only the capacity sums can differ.
std::vector<PackCell> capacities(std::initializer_list<double> mah, double r = 20) {
  std::vector<PackCell> out;
  for (double c : mah) out.push_back(cell(r, c));
  return out;
}

// Capacity decides and resistance breaks ties. The other fields keep their defaults, so a test
// that wants a cap or a voltage limit sets it on the result.
PackRequest capacityFirst(int s, int p) {
  PackRequest q{s, p};
  q.balance = PackBalance::kCapacityFirst;
  return q;
}

// w runs from 0, where resistance alone counts, to 1, where capacity alone counts. balance is left
// at its default.
PackRequest weighted(int s, int p, double w) {
  PackRequest q{s, p};
  q.capacityWeight = w;
  return q;
}

// The best of every way to pick S·P of the cells and group them: each permutation, read as
// consecutive groups of P, the rest spares. Capacity first compares (capacity, resistance).
std::pair<double, double> bestByHand(const std::vector<PackCell>& cells, const PackRequest& q) {
  std::vector<std::size_t> order(cells.size());
  // next_permutation goes through all orders only when it starts from the sorted one, which iota
  // provides.
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Starting at infinity makes the first grouping win without a special case.
  std::pair<double, double> best{INFINITY, INFINITY};
  do {
    std::vector<std::vector<std::size_t>> groups(static_cast<std::size_t>(q.series));
    // Reads the order in runs: for 2S3P from 7 cells, places 0..2 are the first group, 3..5 the
    // second, and the cell at place 6 is the spare.
    for (int g = 0; g < q.series; ++g)
      for (int k = 0; k < q.parallel; ++k) groups[static_cast<std::size_t>(g)].push_back(order[static_cast<std::size_t>(g * q.parallel + k)]);
    const Figures f = figuresOf(cells, groups);
    const std::pair<double, double> key{objectiveOf(f, q),
                                        q.balance == PackBalance::kCapacityFirst ? f.resistancePercent : 0};
    // Objectives within 1e-9 count as tied, so rounding in the sums cannot hide a grouping with
    // better resistance. For weighted requests the second figure is always 0 and decides nothing.
    if (key.first < best.first - 1e-9 || (std::fabs(key.first - best.first) <= 1e-9 && key.second < best.second))
      best = key;
  } while (std::next_permutation(order.begin(), order.end()));
  return best;
}

TEST(PackCapacity, SmallCratesReachTheBestOfEveryGrouping) {
  std::mt19937_64 gen(3);
  std::normal_distribution<double> r(25.0, 1.25), c(3000.0, 90.0);
  // bestByHand tries n! orders, 40320 for 8 cells, and does so for each mode and trial. A ninth
  // cell would multiply that by nine.
  const struct {
    int s, p, n;
  } sizes[] = {{2, 3, 6}, {3, 2, 6}, {2, 2, 5}, {2, 3, 7}, {4, 2, 8}, {3, 2, 7}};
  // The shape is left at 0 by 0 here. The loop below copies a mode and fills in series and
  // parallel for each size.
  const PackRequest modes[] = {weighted(0, 0, 0.5), weighted(0, 0, 1), weighted(0, 0, 0), weighted(0, 0, 0.2),
                               capacityFirst(0, 0)};
  for (const auto& size : sizes) {
    for (int trial = 0; trial < 3; ++trial) {
      std::vector<PackCell> cells;
      for (int i = 0; i < size.n; ++i) cells.push_back(cell(r(gen), std::round(c(gen))));
      for (PackRequest q : modes) {
        q.series = size.s;
        q.parallel = size.p;
        SCOPED_TRACE(std::to_string(size.s) + "S" + std::to_string(size.p) + "P from " + std::to_string(size.n) +
                     (q.balance == PackBalance::kCapacityFirst ? " capacity first" : " weight " + std::to_string(q.capacityWeight)));
        const PackResult built = buildPack(cells, q);
        ASSERT_TRUE(built.ok()) << built.problem;
        ASSERT_TRUE(built.capacityMatched);
        const auto [objective, second] = bestByHand(cells, q);
        // The figures are taken from the groups themselves, so a wrong figure in the result cannot
        // cover for a wrong grouping; the builder's own objective is checked separately after it.
        const Figures got = figuresOf(cells, groupsOf(built));
        EXPECT_NEAR(objectiveOf(got, q), objective, 1e-9);
        EXPECT_NEAR(built.spreads.objective, objective, 1e-9);
        // bestByHand gives 0 as the second figure for the weighted modes, so the resistance can be
        // compared for capacity first alone.
        if (q.balance == PackBalance::kCapacityFirst) {
          EXPECT_NEAR(got.resistancePercent, second, 1e-9);
        }
        // Finding the best is not enough: on crates this small the builder must also report that
        // nothing better exists.
        EXPECT_TRUE(built.optimal);
      }
    }
  }
}

TEST(PackCapacity, KnownOptimaAndTheirBounds) {
  const struct {
    const char* what;
    std::vector<PackCell> cells;
    int s, p;
    // spreadMah is the spread the pack must reach, boundMah the value that no grouping can go
    // below, and dealtAtLeast a floor for the dealing's spread. Where dealtAtLeast is above
    // spreadMah, as with 2 against 0, the search has to improve on the dealing.
    double spreadMah, boundMah, dealtAtLeast;
  } cases[] = {
      // 10+9+2 = 8+7+6 = 21; dealt serpentine: 10+7+6 against 9+8+2.
      {"an even split the dealing misses", capacities({10, 9, 8, 7, 6, 2}), 2, 3, 0, 0, 2},
      // 21 in two groups: one step apart at best.
      {"an odd total", capacities({1, 2, 3, 4, 5, 6}), 2, 3, 1, 1, 1},
      {"an odd total in steps of 100", capacities({1000, 2000, 3000, 4000, 5000, 6000}), 2, 3, 1000, 1000, 1000},
      // The group holding 100 has at least 102, the other at most 3.
      {"one cell far above the rest", capacities({100, 1, 1, 1, 1, 1}), 2, 3, 99, 99, 99},
      // The six nearest the median (2997 ties with 3003 and comes first) total 17998; an even
      // split needs 3003 in place of 3001.
      {"a spare that mends the split", capacities({3000, 3000, 3000, 3000, 3001, 2997, 3003}), 3, 2, 0, 0, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const PackResult built = buildPack(c.cells, capacityFirst(c.s, c.p));
    ASSERT_TRUE(built.ok()) << built.problem;
    EXPECT_NEAR(built.capacitySpreadMah, c.spreadMah, 1e-9);
    EXPECT_NEAR(built.bound.capacityMah, c.boundMah, 1e-9);
    EXPECT_GE(built.dealt.capacityMah, c.dealtAtLeast - 1e-9);
    // In each row the spread equals the bound, so the distance left comes to 0.
    EXPECT_NEAR(built.fromBound.capacityMah, c.spreadMah - c.boundMah, 1e-9);
    double total = 0;
    for (const auto& g : built.groups) total += g.capacityMah;
    // The ideal is the mean capacity of the groups as built, without the spares: 42 / 2 = 21 for
    // the first row.
    EXPECT_NEAR(built.bound.idealCapacityMah, total / c.s, 1e-9);
  }
}

// Cells cut so that S groups of exactly equal capacity exist, shuffled. Small packs, tried
// whole, find the even split; on packs far too large for that the search comes within the
// 0.05 % that matters at the bench (a few mAh of 12 to 30 Ah groups), from a dealing about
// a hundred times wider.
TEST(PackCapacity, PlantedEvenSplitsAreFoundOrClosedInOn) {
  std::mt19937_64 gen(5);
  std::normal_distribution<double> c(3000.0, 90.0), r(25.0, 1.25);
  const struct {
    int s, p;
  } sizes[] = {{4, 3}, {2, 5}, {13, 4}, {24, 10}, {14, 5}, {7, 12}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.s) + "S" + std::to_string(size.p) + "P");
    std::vector<PackCell> cells;
    for (int g = 0; g < size.s; ++g) {
      double sum = 0;
      // Draws all but the last cell of the group, which is set afterwards to fit.
      for (int k = 0; k + 1 < size.p; ++k) {
        // Whole numbers keep the sums exact in a double, which lets the checks below ask for
        // exactly 0.
        const double x = std::round(c(gen));
        sum += x;
        cells.push_back(cell(r(gen), x));
      }
      // Takes what is left of 3000 per cell: in 4S3P, after 3050 and 2900, it gets 9000 - 5950 =
      // 3050, so each group totals 9000.
      cells.push_back(cell(r(gen), 3000.0 * size.p - sum));
    }
    // Without this the planted groups would lie in the crate as consecutive runs.
    std::shuffle(cells.begin(), cells.end(), gen);
    const PackResult built = buildPack(cells, capacityFirst(size.s, size.p));
    ASSERT_TRUE(built.ok()) << built.problem;
    // The crate has exactly S x P cells and the planted split uses them all, so a spread of 0 is
    // possible and any higher bound would be wrong.
    EXPECT_EQ(built.bound.capacityMah, 0);
    // optimal claims that nothing better exists, and with an even split planted that is true of 0
    // alone. Without the claim the pack has to come close instead.
    if (built.optimal) {
      EXPECT_EQ(built.capacitySpreadMah, 0);
    } else {
      EXPECT_LE(built.capacitySpreadPercent, 0.05);
      // Bites where the dealing is already narrow: from a dealing at 0.6 % the pack must get below
      // 0.03 %, not just 0.05 %.
      EXPECT_LT(built.capacitySpreadPercent, built.dealt.capacityPercent / 20);
    }
  }
}

TEST(PackCapacity, TheWeightTradesCapacityAgainstResistance) {
  // Low R goes with low capacity: equal capacity sums need mixed resistances and the reverse.
  std::mt19937_64 gen(9);
  std::normal_distribution<double> noise(0, 1);
  std::vector<PackCell> cells;
  for (int i = 0; i < 40; ++i) {
    // z is the part shared by both values: at z = 1 a cell centres on 26.2 and 3090, at z = -1 on
    // 23.8 and 2910. The separate noise terms keep the two from following each other exactly.
    const double z = noise(gen);
    cells.push_back(cell(25 + 1.2 * z + 0.3 * noise(gen), std::round(3000 + 90 * z + 20 * noise(gen))));
  }
  // 8 x 5 takes all 40 cells, so the three packs differ in how cells are grouped and not in which
  // cells are used.
  const PackResult capacityOnly = buildPack(cells, weighted(8, 5, 1));
  const PackResult resistanceOnly = buildPack(cells, weighted(8, 5, 0));
  const PackResult first = buildPack(cells, capacityFirst(8, 5));
  ASSERT_TRUE(capacityOnly.ok() && resistanceOnly.ok() && first.ok());
  // Each request is compared on the measure it favours. Equality is allowed, since two requests
  // may arrive at the same spread.
  EXPECT_LE(capacityOnly.capacitySpreadPercent, resistanceOnly.capacitySpreadPercent);
  EXPECT_LE(resistanceOnly.spreadPercent, capacityOnly.spreadPercent);
  EXPECT_LE(first.capacitySpreadPercent, resistanceOnly.capacitySpreadPercent);
  EXPECT_LE(resistanceOnly.spreadPercent, first.spreadPercent);
}

TEST(PackCapacity, TheResistanceCapLeavesCellsOutAndSaysSo) {
  std::vector<PackCell> cells = capacities({3000, 3000, 3010, 2990, 3000, 3005});
  // Cells 1 and 4 go above the cap of 30 set below, which leaves four cells, just enough for 2S2P.
  cells[1].resistanceMilliohm = 40;
  cells[4].resistanceMilliohm = 35;
  PackRequest q = capacityFirst(2, 2);
  q.maxCellMilliohm = 30;
  const PackResult built = buildPack(cells, q);
  ASSERT_TRUE(built.ok()) << built.problem;
  for (const auto& g : built.groups)
    for (std::size_t i : g.cells) EXPECT_LE(cells[i].resistanceMilliohm, 30) << "cell " << i;
  // No cell is left over for any other reason, so the spares are exactly the two above the cap, in
  // rising order.
  EXPECT_EQ(built.spares, (std::vector<std::size_t>{1, 4}));
  ASSERT_EQ(built.notes.size(), 1u);
  // The note gives the number of cells that the cap kept out, here 2.
  EXPECT_EQ(built.notes[0].text(), "2 节电池的内阻超过单节上限，未使用");

  // Six places for a crate of six, but the cap still leaves four. The message must count usable
  // cells, not the size of the crate.
  q.series = 3;
  const PackResult tooFew = buildPack(cells, q);
  EXPECT_FALSE(tooFew.ok());
  EXPECT_EQ(tooFew.problem, "电池不足：3S2P 需要 6 节，可用的只有 4 节");
  EXPECT_TRUE(tooFew.groups.empty());
  // On refusal the cells within the cap come back as spares too, not just those above it.
  EXPECT_EQ(tooFew.spares.size(), cells.size());
}

TEST(PackCapacity, RequestsThatCannotBeBuiltAreRefusedWithTheReason) {
  const auto cells = capacities({3000, 3000, 3000, 3000});
  // Starts from a valid 2S2P request and applies one change, so the expected message can come from
  // that change alone.
  const auto with = [](auto change) {
    PackRequest q{2, 2};
    change(q);
    return q;
  };
  // NAN has rows of its own because it fails every ordered comparison: a check written as below 0
  // or above 1 would let it through.
  const struct {
    PackRequest request;
    const char* problem;
  } cases[] = {
      {with([](PackRequest& q) { q.series = 0; }), "串联数和并联数至少为1"},
      {with([](PackRequest& q) { q.parallel = -1; }), "串联数和并联数至少为1"},
      {with([](PackRequest& q) { q.capacityWeight = 1.5; }), "容量权重须在0到1之间"},
      {with([](PackRequest& q) { q.capacityWeight = NAN; }), "容量权重须在0到1之间"},
      {with([](PackRequest& q) { q.maxCellMilliohm = 0.0; }), "单节内阻上限须大于0"},
      {with([](PackRequest& q) { q.maxCellMilliohm = NAN; }), "单节内阻上限须大于0"},
      {with([](PackRequest& q) {
         q.matchVoltage = true;
         q.voltageLimitVolt = -0.01;
       }),
       "组内压差上限须为不小于0的数"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.problem);
    const PackResult built = buildPack(cells, c.request);
    EXPECT_FALSE(built.ok());
    EXPECT_EQ(built.problem, c.problem);
    // problem and why.text() must carry the same words, so callers may show either.
    EXPECT_EQ(built.why.text(), c.problem);
    EXPECT_TRUE(built.groups.empty());
    EXPECT_EQ(built.spares.size(), cells.size());
    // The dealing has to refuse the same requests with the same message, so it can be called on
    // its own without a check beforehand.
    EXPECT_EQ(dealSerpentine(cells, c.request).problem, c.problem);
  }
  // An unused voltage limit is not checked.
  EXPECT_TRUE(buildPack(cells, with([](PackRequest& q) { q.voltageLimitVolt = -1; })).ok());
}

TEST(PackCapacity, CellsWithBadValuesAreRefusedAndTheRestStillMatched) {
  std::vector<PackCell> cells = capacities({3000, 3000, 3100, 2900, 3050, 2950, 3000});
  // Three kinds of bad value: a capacity that is not a number, a capacity of zero and an infinite
  // resistance. The four cells left are just enough for 2S2P.
  cells[1].capacityMah = NAN;
  cells[3].capacityMah = 0.0;
  cells[5].resistanceMilliohm = INFINITY;
  const PackResult built = buildPack(cells, capacityFirst(2, 2));
  ASSERT_TRUE(built.ok()) << built.problem;
  // A capacity that is present but invalid costs its own cell and capacity matching goes on. A
  // capacity that is absent is treated differently: it turns matching off for the whole crate, as
  // the next test shows.
  EXPECT_TRUE(built.capacityMatched);
  EXPECT_EQ(built.refused, (std::vector<std::size_t>{1, 3, 5}));
  ASSERT_EQ(built.notes.size(), 1u);
  EXPECT_EQ(built.notes[0].text(), "3 节电池的内阻、电压或容量无效，未使用");
  // 3000, 3100, 3050, 3000 are left: {3000, 3100} and {3000, 3050} at best.
  EXPECT_EQ(built.capacitySpreadMah, 50);
  // Refused cells are listed among the spares as well, so groups and spares together still account
  // for the whole crate.
  for (std::size_t i : built.refused) EXPECT_NE(std::find(built.spares.begin(), built.spares.end(), i), built.spares.end());
}

TEST(PackCapacity, CapacitiesMissingForSomeCellsFallBackToResistanceAlone) {
  std::mt19937_64 gen(2);
  std::normal_distribution<double> r(25.0, 1.25), c(3000.0, 90.0);
  std::vector<PackCell> some, none;
  for (int i = 0; i < 30; ++i) {
    const double x = r(gen);
    none.push_back({x, 3.6});
    some.push_back({x, 3.6});
    // Leaves out every third cell: 10 of the 30 have no capacity, the number in the note below.
    // Resistance and voltage are the same in both crates.
    if (i % 3 != 0) some.back().capacityMah = std::round(c(gen));
  }
  // 6 x 4 uses 24 of the 30 cells, so the choice of spares is compared along with the grouping.
  const PackResult withSome = buildPack(some, capacityFirst(6, 4));
  const PackResult withNone = buildPack(none, capacityFirst(6, 4));
  ASSERT_TRUE(withSome.ok() && withNone.ok());
  EXPECT_FALSE(withSome.capacityMatched);
  // The 20 capacities that are known must have no influence at all, not even in breaking ties.
  EXPECT_EQ(groupsOf(withSome), groupsOf(withNone));
  EXPECT_EQ(withSome.spares, withNone.spares);
  ASSERT_EQ(withSome.notes.size(), 1u);
  EXPECT_EQ(withSome.notes[0].text(), "10 节电池没有容量，只按内阻配组");
  // A crate without any capacities is an ordinary request on resistance, so there is nothing to
  // point out.
  EXPECT_TRUE(withNone.notes.empty());
  // With matching off the group capacity stays 0; a partial sum would look like a real figure.
  for (const auto& g : withSome.groups) EXPECT_EQ(g.capacityMah, 0);
}

// The voltage deviation is a parameter so that a case can make the 0.020 limit easy or hard to
// meet: 0.004 keeps most cells close together, 0.02 does not.
std::vector<PackCell> randomCrate(std::mt19937_64& gen, int n, double voltageSd) {
  std::normal_distribution<double> r(25.0, 1.25), v(3.65, voltageSd), c(3000.0, 90.0);
  std::vector<PackCell> cells;
  for (int i = 0; i < n; ++i) cells.push_back(cell(std::max(1.0, r(gen)), std::round(c(gen)), v(gen)));
  return cells;
}

TEST(PackCapacity, OnRandomCratesTheInvariantsHoldAndTheDealingIsNeverBetter) {
  std::mt19937_64 gen(17);
  const struct {
    int s, p, n;
    bool voltage;
    double voltageSd;
    // Empty means no cap. The 26.0 lies 0.8 standard deviations above the mean of 25, so about a
    // fifth of the 80 cells drop out and some 63 remain for 52 places.
    std::optional<double> cap;
  } cases[] = {{4, 3, 12, false, 0.008, {}},   {4, 3, 20, true, 0.008, {}},   {13, 4, 52, false, 0.008, {}},
               {13, 4, 80, true, 0.010, 26.0}, {14, 5, 200, false, 0.008, {}}, {24, 10, 260, true, 0.008, {}},
               {1, 6, 9, false, 0.008, {}},    {10, 1, 15, true, 0.02, {}},    {6, 8, 60, false, 0.008, 27.0},
               {30, 2, 70, true, 0.004, {}}};
  PackRequest modes[] = {weighted(0, 0, 0.5), capacityFirst(0, 0), weighted(0, 0, 0.9)};
  for (const auto& c : cases) {
    for (int trial = 0; trial < 3; ++trial) {
      const auto cells = randomCrate(gen, c.n, c.voltageSd);
      for (PackRequest q : modes) {
        q.series = c.s;
        q.parallel = c.p;
        q.matchVoltage = c.voltage;
        // Set in all cases, but it counts only where matchVoltage is on.
        q.voltageLimitVolt = 0.020;
        q.maxCellMilliohm = c.cap;
        SCOPED_TRACE(std::to_string(c.s) + "S" + std::to_string(c.p) + "P from " + std::to_string(c.n) +
                     (q.balance == PackBalance::kCapacityFirst ? " capacity first" : " weighted"));
        const PackResult built = buildPack(cells, q);
        // Given the same cells and request, cap and limit included, so any difference comes from
        // the search.
        const PackResult dealt = dealSerpentine(cells, q);
        if (!built.ok()) {
          // Only a cap that leaves too few.
          ASSERT_TRUE(c.cap.has_value()) << built.problem;
          // Both count usable cells alike, so they must refuse together and with the same words.
          // There are no groups to check after that.
          EXPECT_EQ(dealt.problem, built.problem);
          continue;
        }
        ASSERT_EQ(built.groups.size(), static_cast<std::size_t>(c.s));
        std::multiset<std::size_t> used(built.spares.begin(), built.spares.end());
        // With voltage matching off the limit passed on is infinity, which no finite voltage
        // spread can exceed.
        const double limit = c.voltage ? 0.020 : INFINITY;
        for (const auto& g : built.groups) {
          ASSERT_EQ(g.cells.size(), static_cast<std::size_t>(c.p));
          for (std::size_t i : g.cells)
            if (c.cap) {
              EXPECT_LE(cells[i].resistanceMilliohm, *c.cap);
            }
          used.insert(g.cells.begin(), g.cells.end());
        }
        // Covers capped cells as well: they may not be in a group, so they have to turn up among
        // the spares, once.
        for (std::size_t i = 0; i < cells.size(); ++i) ASSERT_EQ(used.count(i), 1u) << "cell " << i;

        // The figures reported are those of the groups given.
        const Figures got = figuresOf(cells, groupsOf(built), limit);
        EXPECT_NEAR(built.capacitySpreadPercent, got.capacityPercent, 1e-9);
        EXPECT_NEAR(built.spreadPercent, got.resistancePercent, 1e-9);
        EXPECT_EQ(built.voltageLimitMet, got.voltageMet);
        // The dealing reported is the dealing alone.
        EXPECT_EQ(built.dealt.objective, dealt.spreads.objective);
        // Never worse than the dealing: the limit first, then the objective, then for capacity
        // first the resistance.
        const Figures base = figuresOf(cells, groupsOf(dealt), limit);
        // When the dealing already keeps the voltage limit, the search may not give that up for a
        // better objective.
        if (c.voltage && base.voltageMet) {
          EXPECT_TRUE(got.voltageMet);
        }
        // If the search met the limit and the dealing did not, it may have paid with a wider
        // spread, so objectives are compared only when both stand the same on voltage.
        if (!c.voltage || got.voltageMet == base.voltageMet) {
          EXPECT_LE(objectiveOf(got, q), objectiveOf(base, q) + 1e-9);
          // Resistance is second in line: it must be no worse when the objectives tie, but a pack
          // that gained on capacity is allowed a wider resistance spread.
          if (q.balance == PackBalance::kCapacityFirst && std::fabs(objectiveOf(got, q) - objectiveOf(base, q)) <= 1e-12) {
            EXPECT_LE(got.resistancePercent, base.resistancePercent + 1e-9);
          }
        }
        // The bounds hold, and the distance from them is what is left.
        EXPECT_LE(built.bound.capacityMah, built.capacitySpreadMah + 1e-9);
        EXPECT_LE(built.bound.resistanceMilliohm, built.spreadMilliohm + 1e-12);
        EXPECT_NEAR(built.fromBound.capacityMah, built.capacitySpreadMah - built.bound.capacityMah, 1e-9);
        // The same input, the same pack.
        const PackResult again = buildPack(cells, q);
        // Compares the groups themselves and not their figures, so a tie broken differently on the
        // second run would show.
        EXPECT_EQ(groupsOf(again), groupsOf(built));
        EXPECT_EQ(again.spares, built.spares);
      }
    }
  }
}

}  // namespace
}  // namespace varnodek::sorting
