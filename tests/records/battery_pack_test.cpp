// Packs from the battery records on a real log: the candidates a filter or a list of IDs gives,
// a pack built on R and capacity kept and read back with the same figures, and the spares for
// a failed cell ranked and put in.
#include "records/battery_pack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "records_fixture.h"

namespace varnodek::records::testing {

namespace {

// Takes packs through their whole life on a real log: measured batteries become candidates,
// packCellsOf turns them into cells for buildPack, and the chosen pack is saved and loaded again.
// What ties the steps together is the state of each battery in the log. Saving a pack moves its
// batteries out of stock, so the same stock query run afterwards gives the spares. The order
// therefore matters: stock first, then candidates, build, save, and only then spares and the swap.
class BatteryPackTest : public RecordsTest {
 protected:
  // count cells "N001".. with R about 20 mΩ and capacity about 3000 mAh (SD 3 %), in stock.
  std::vector<std::string> stockOf(int count, std::uint32_t seed = 7) {
    const log::RowId s = sortSession();
    // The seed makes the draws repeatable with one standard library. The method behind
    // normal_distribution is left to the library, so another may give other cells; the tests
    // compare counts and figures with each other, not with fixed readings.
    std::mt19937 random(seed);
    std::normal_distribution<double> r(20, 1), mah(3000, 90);
    std::vector<std::string> ids;
    log::CapacityImport file;
    file.importedMs = 9000;
    file.fileName = "cap.csv";
    file.fileHash = "hash" + std::to_string(seed);
    for (int i = 0; i < count; ++i) {
      char id[16];
      // Three digits with leading zeros, counted from 1, so i = 0 gives N001.
      std::snprintf(id, sizeof id, "N%03d", i + 1);
      ids.push_back(id);
      capture(s, id, 2000 + i, r(random), 3.6 + 0.001 * (i % 7));
      log::CapacityResult c;
      c.cellId = id;
      c.line = i + 2;
      c.capacityMilliampHour = std::round(mah(random));
      file.rows.push_back(c);
    }
    EXPECT_TRUE(records().importCapacities(file).ok());
    log::BatteryEdit edit;
    edit.state = log::BatteryState::kInStock;
    // A captured battery is merely tested. Without this edit the stock filter would find none of
    // them.
    EXPECT_TRUE(records().editBatteries(ids, edit, 9500).ok());
    return ids;
  }

  // Pass the same candidates that the result was built from, because packToKeep combines the two.
  log::RowId keep(const PackCandidates& from, const sorting::PackResult& result, const sorting::PackRequest& request) {
    const auto saved = records().saveBatteryPack(packToKeep(from.batteries, result, request, 10000, "pack", "{}"));
    EXPECT_TRUE(saved.ok()) << (saved.error ? saved.error->message : "");
    return saved.value;
  }
};

log::BatteryFilter inStock() {
  log::BatteryFilter f;
  f.states = {log::BatteryState::kInStock};
  return f;
}

}  // namespace

TEST_F(BatteryPackTest, CandidatesAreTheUsableBatteriesAndTheOthersAreSaid) {
  // Of these six, N006 is scrapped below, and Fresh never enters the stock, which leaves the five
  // the filter must find.
  auto ids = stockOf(6);
  const log::RowId s = sortSession();
  capture(s, "Fresh", 3000);  // 已测, not in stock
  log::BatteryEdit scrap;
  scrap.state = log::BatteryState::kScrapped;
  ASSERT_TRUE(records().editBatteries({"N006"}, scrap, 9600).ok());

  const PackCandidates filtered = candidatesByFilter(records(), inStock());
  ASSERT_TRUE(filtered.ok());
  EXPECT_EQ(filtered.batteries.size(), 5U);
  EXPECT_TRUE(filtered.scrapped.empty());  // the filter on 库存 leaves it out already

  log::CapacityImport incoming;
  incoming.fileHash = "incoming";
  // Lets the import create a battery that was never captured. Untested then has a capacity but no
  // measurement, so it must be reported as unmeasured and not as unknown.
  incoming.createUnknown = true;
  incoming.rows.push_back({"Untested", 2, 3000.0, {}, {}, {}, {}});
  ASSERT_TRUE(records().importCapacities(incoming).ok());
  // Naming IDs does not ask for stock, so Fresh counts as usable here. N001 is named twice but
  // comes back once, at its first place, and the usable ones keep the order in which they were
  // asked for.
  const PackCandidates named =
      candidatesByIds(records(), {"N001", "Fresh", "N006", "Nobody", "Untested", "N001", "N002"});
  ASSERT_TRUE(named.ok());
  std::vector<std::string> usable;
  for (const auto& b : named.batteries) usable.push_back(b.cellId);
  EXPECT_EQ(usable, (std::vector<std::string>{"N001", "Fresh", "N002"}));
  EXPECT_EQ(named.unknown, std::vector<std::string>{"Nobody"});
  EXPECT_EQ(named.scrapped, std::vector<std::string>{"N006"});
  EXPECT_EQ(named.unmeasured, std::vector<std::string>{"Untested"});
  // Index 1 is Fresh, which no capacity file mentions: its capacity is absent, not zero.
  EXPECT_EQ(packCellsOf(named.batteries)[1].capacityMah, std::nullopt);
  EXPECT_TRUE(packCellsOf(named.batteries)[0].capacityMah);
}

TEST_F(BatteryPackTest, APackBuiltOnCapacityIsKeptAndReadsBackWithItsFigures) {
  stockOf(40);
  const PackCandidates from = candidatesByFilter(records(), inStock());
  ASSERT_EQ(from.batteries.size(), 40U);
  sorting::PackRequest request;
  // 4 groups of 3 take 12 of the 40 batteries, so 28 stay behind as spares.
  request.series = 4;
  request.parallel = 3;
  request.balance = sorting::PackBalance::kCapacityFirst;
  const auto result = sorting::buildPack(packCellsOf(from.batteries), request);
  ASSERT_TRUE(result.ok()) << result.problem;
  // Stops unless the builder really matched on capacity, since the capacity figures compared below
  // depend on it.
  ASSERT_TRUE(result.capacityMatched);
  const log::RowId id = keep(from, result, request);

  const auto kept = loadKeptPack(records(), id, request);
  // Two separate questions: ok() says that reading worked, value says that a pack was found. The
  // last line of this test relies on the second for an ID that was never saved.
  ASSERT_TRUE(kept.ok() && kept.value);
  const KeptPack& pack = *kept.value;
  ASSERT_EQ(pack.batteries.size(), 12U);
  EXPECT_TRUE(pack.capacityKnown);
  EXPECT_NEAR(pack.spreads.capacityMah, result.spreads.capacityMah, 1e-9);
  EXPECT_NEAR(pack.spreads.resistancePercent, result.spreads.resistancePercent, 1e-9);
  // Compared index by index, so the groups must also come back in the order they were built.
  for (std::size_t g = 0; g < 4; ++g) {
    EXPECT_NEAR(pack.groups[g].capacityMah, result.groups[g].capacityMah, 1e-9) << g;
    EXPECT_NEAR(pack.groups[g].parallelMilliohm, result.groups[g].parallelMilliohm, 1e-9) << g;
  }
  // Saving the pack changed these states; the test itself never edits them.
  for (const auto& b : pack.batteries) EXPECT_EQ(b.state, log::BatteryState::kInPack) << b.cellId;
  // What is left in stock is what the builder called spares.
  EXPECT_EQ(candidatesByFilter(records(), inStock()).batteries.size(), result.spares.size());
  EXPECT_FALSE(loadKeptPack(records(), id + 1, request).value);
}

TEST_F(BatteryPackTest, SparesAreRankedByTheSpreadsTheyGiveAndTheBestOnePutIn) {
  stockOf(30, 11);
  PackCandidates from = candidatesByFilter(records(), inStock());
  sorting::PackRequest request;
  request.series = 3;
  request.parallel = 2;
  const auto result = sorting::buildPack(packCellsOf(from.batteries), request);
  ASSERT_TRUE(result.ok());
  const log::RowId id = keep(from, result, request);
  const KeptPack pack = *loadKeptPack(records(), id, request).value;
  const std::string failed = pack.batteries[2].cellId;

  const auto spares = candidatesByFilter(records(), inStock()).batteries;
  // 30 batteries less the 3 * 2 in the pack.
  ASSERT_EQ(spares.size(), 24U);
  const SpareRanking ranking = rankSpares(pack, failed, spares, request);
  ASSERT_TRUE(ranking.result.ok()) << ranking.result.problem;
  ASSERT_EQ(ranking.result.ranked.size(), 24U);
  // Starts at 1 to compare each entry with the one before it. A lower objective ranks first, and
  // ties are allowed.
  for (std::size_t i = 1; i < ranking.result.ranked.size(); ++i)
    EXPECT_LE(ranking.result.ranked[i - 1].spreads.objective, ranking.result.ranked[i].spreads.objective) << i;
  // The starting point of the ranking is the pack as it was kept, with the failed cell still in
  // place.
  EXPECT_NEAR(ranking.result.before.objective, pack.spreads.objective, 1e-9);

  // The best spare put in: the pack's figures are those its ranking said.
  const auto& best = ranking.result.ranked.front();
  // Ranked cells are numbered through the pack first and then the spares. With 6 cells in the
  // pack, cell 6 is spares[0] and cell 9 is spares[3].
  const std::string& spareId = ranking.spares[best.cell - pack.cells.size()].cellId;
  ASSERT_TRUE(records().changePackCell(id, failed, spareId, 20000).ok());
  // Loaded again because the earlier pack is a copy taken before the swap.
  const KeptPack after = *loadKeptPack(records(), id, request).value;
  EXPECT_NEAR(after.spreads.objective, best.spreads.objective, 1e-9);
  EXPECT_NEAR(after.spreads.capacityMah, best.spreads.capacityMah, 1e-9);
  // The removed battery goes back to tested and not to stock, so a stock query does not offer it
  // as a spare again.
  EXPECT_EQ(battery(failed)->state, log::BatteryState::kTested);

  // An ID that is not in the pack gives a result that is not ok, so callers must check ok() before
  // they use the ranking.
  EXPECT_FALSE(rankSpares(after, "NotInPack", spares, request).result.ok());
}

}  // namespace varnodek::records::testing
