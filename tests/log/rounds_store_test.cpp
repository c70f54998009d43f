// The maintenance rounds through the store's interface, on every store (battery_store_fixture.h):
// sites and strings with their blocks as battery records, replaced blocks keeping their
// history, rounds with re-measures and their state, references and the baseline choice, the
// refusals that leave nothing half-made, and a log of the schema before upgraded.
#include <gtest/gtest.h>

#include <tuple>

#include <cmath>
#include <limits>

#include "battery_store_fixture.h"
#include "log/maintenance_rounds.h"
#ifdef VARNODEK_SERVER_STORE_TESTS
#include "pg_battery_store_fixture.h"
#endif

namespace varnodek::log::testing {

// Store decides where the log lives; the cases use the MeasurementLog and MaintenanceRounds
// interfaces, so the same case runs on a file or a server. The helpers report a failure with
// EXPECT and still return a value, so a test goes on after one.
template <typename Store>
class RoundsStore : public ::testing::Test {
 protected:
  void SetUp() override {
    log_ = store_.open();
    ASSERT_TRUE(log_);
    // A log can lack maintenance rounds and then returns null, as a reader of an older file does.
    // Checked once here because rounds() dereferences it without asking.
    ASSERT_TRUE(log_->maintenanceRounds());
  }
  // Asks log_ anew at each call, so it still works after a test closes the log and opens another.
  // A reference kept from before such a reopening would dangle.
  MaintenanceRounds& rounds() { return *log_->maintenanceRounds(); }

  RowId site(const std::string& name = "DC1") {
    const auto id = rounds().addSite({name, "1 Road", "", 1000});
    EXPECT_TRUE(id.ok()) << (id.error ? id.error->message : "");
    return id.value;
  }
  // The tests compare against these fixed values, for instance the model "12V 100Ah" in the
  // battery records, so a change here must be made there too.
  RowId string(RowId site, const std::string& name = "UPS-A", int blocks = 4) {
    StringRecord s;
    s.site = site;
    s.name = name;
    s.blockCount = blocks;
    s.blockModel = "12V 100Ah";
    s.nominalVoltageVolt = 12;
    s.chemistry = "VRLA";
    s.installDays = 19000;
    s.createdMs = 2000;
    const auto id = rounds().addString(s);
    EXPECT_TRUE(id.ok()) << (id.error ? id.error->message : "");
    return id.value;
  }
  RowId beginRound(RowId string, TimeMs at) {
    const auto id = rounds().beginRound({string, at, "Li"});
    EXPECT_TRUE(id.ok()) << (id.error ? id.error->message : "");
    return id.value;
  }
  // Voltage and temperature are fixed since the tests tell takes apart by resistance. next is the
  // position the round goes to afterwards; it must lie within the string, and the default 1 fits
  // any string.
  RowId take(RowId round, int position, double r, TimeMs at, int next = 1) {
    const auto id = rounds().addTake(round, BlockTake{position, at, r, 13.5, 25.0, false}, next);
    EXPECT_TRUE(id.ok()) << (id.error ? id.error->message : "");
    return id.value;
  }
  RoundRow roundRow(RowId id) {
    const auto r = rounds().round(id);
    EXPECT_TRUE(r.ok() && r.value);
    // A missing round fails the check above and gives an empty row, so the test reports wrong
    // values instead of reading an empty optional.
    return r.value.value_or(RoundRow{});
  }

  // Declared before log_ and so destroyed after it: the log closes while its store is still there.
  Store store_;
  std::unique_ptr<MeasurementLog> log_;
};

// Each test program runs the cases on the stores it holds: log_tests the bench's file, pg_tests
// the server.
#ifdef VARNODEK_SERVER_STORE_TESTS
using Stores = ::testing::Types<ServerBatteryStore>;
#else
using Stores = ::testing::Types<SqliteBatteryStore>;
#endif
// The fixture's base depends on the type parameter, which is why the cases reach its members
// through this->.
TYPED_TEST_SUITE(RoundsStore, Stores);

// Adding a string makes one battery record for each block, found through batteryRecords() like any
// other battery. The IDs join site, string and position: block 2 of UPS-A in DC1 is DC1-UPS-A-002.
TYPED_TEST(RoundsStore, AStringsBlocksAreBatteryRecordsOfTheirOwn) {
  const RowId dc1 = this->site();
  const RowId ups = this->string(dc1, "UPS-A", 3);
  const auto blocks = this->rounds().blocks(ups);
  ASSERT_TRUE(blocks.ok());
  ASSERT_EQ(blocks.value.size(), 3u);
  const char* ids[] = {"DC1-UPS-A-001", "DC1-UPS-A-002", "DC1-UPS-A-003"};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(blocks.value[i].position, static_cast<int>(i) + 1);
    EXPECT_EQ(blocks.value[i].batteryId, ids[i]);
    EXPECT_FALSE(blocks.value[i].removedMs);
    const auto b = this->log_->batteryRecords()->battery(ids[i]);
    ASSERT_TRUE(b.ok() && b.value) << ids[i];
    // Model, state and location are filled in from the string, not given by the caller.
    EXPECT_EQ(b.value->model, "12V 100Ah");
    EXPECT_EQ(b.value->state, BatteryState::kInPack);
    EXPECT_EQ(b.value->location, "DC1 / UPS-A #" + std::to_string(i + 1));
  }
  const auto row = this->rounds().string(ups);
  ASSERT_TRUE(row.ok() && row.value);
  EXPECT_EQ(row.value->siteName, "DC1");
  EXPECT_EQ(row.value->string.blockCount, 3);
  EXPECT_EQ(row.value->string.chemistry, "VRLA");
  EXPECT_EQ(row.value->string.installDays, 19000);
  EXPECT_EQ(row.value->string.nominalVoltageVolt, 12.0);
  const auto byName = this->rounds().stringByName("DC1", "UPS-A");
  ASSERT_TRUE(byName.ok() && byName.value);
  EXPECT_EQ(byName.value->id, ups);
  // A long string numbers its blocks with as many digits as its count needs.
  const RowId big = this->string(dc1, "B", 1200);
  const auto bigBlocks = this->rounds().blocks(big);
  // At least three digits, more when the count needs them: 3 blocks end in -003, 1200 blocks run
  // from -0001 to -1200, so IDs of one string have equal length.
  ASSERT_EQ(bigBlocks.value.size(), 1200u);
  EXPECT_EQ(bigBlocks.value.front().batteryId, "DC1-B-0001");
  EXPECT_EQ(bigBlocks.value.back().batteryId, "DC1-B-1200");
  const auto sites = this->rounds().sites();
  ASSERT_EQ(sites.value.size(), 1u);
  EXPECT_EQ(sites.value[0].stringCount, 2);
}

// Each refused call must leave neither a string nor a battery behind. S is the one string
// accepted, so it must be the one string listed at the end.
TYPED_TEST(RoundsStore, RefusalsLeaveNothingHalfMade) {
  const RowId dc1 = this->site();
  EXPECT_FALSE(this->rounds().addSite({"DC1", "", "", 1}).ok());
  EXPECT_FALSE(this->rounds().addSite({"", "", "", 1}).ok());
  this->string(dc1, "S", 2);
  // A battery captured elsewhere already holds the third ID of the next string: the whole
  // string is refused, its first blocks included.
  const auto session = this->log_->beginSortSession({"s", "{}", 10});
  // A capture makes a battery record for its cell ID, which is how DC1-T-003 becomes taken without
  // any string.
  Capture c;
  c.cellId = "DC1-T-003";
  c.capturedMs = 20;
  c.resistanceMilliohm = 5;
  c.voltageVolt = 12;
  ASSERT_TRUE(this->log_->appendCapture(session.value, c).ok());
  StringRecord bad;
  bad.site = dc1;
  bad.name = "T";
  // Four blocks, so the clash comes at the third, after two that could have been made and before
  // one more. Finding no DC1-T-001 below proves the whole string was undone.
  bad.blockCount = 4;
  const auto refused = this->rounds().addString(bad);
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error->message.find("DC1-T-003"), std::string::npos) << refused.error->message;
  EXPECT_FALSE(this->log_->batteryRecords()->battery("DC1-T-001").value);
  EXPECT_FALSE(this->rounds().stringByName("DC1", "T").value);

  struct Case {
    const char* name;
    RowId site;
    const char* stringName;
    int blocks;
    std::optional<double> nominal;
  };
  // Each row breaks one rule and keeps the other values acceptable, so a string that is let
  // through points at the rule that was lost.
  const Case cases[] = {
      {"a name taken in the site", dc1, "S", 2, 12},
      {"no name", dc1, "", 2, 12},
      {"no blocks", dc1, "U", 0, 12},
      {"too many blocks", dc1, "U", kMaxStringBlocks + 1, 12},
      {"no such site", dc1 + 99, "U", 2, 12},
      {"a nominal voltage that is not a number", dc1, "U", 2, std::numeric_limits<double>::quiet_NaN()},
      {"a negative nominal voltage", dc1, "U", 2, -2},
  };
  for (const Case& k : cases) {
    StringRecord s;
    s.site = k.site;
    s.name = k.stringName;
    s.blockCount = k.blocks;
    s.nominalVoltageVolt = k.nominal;
    EXPECT_FALSE(this->rounds().addString(s).ok()) << k.name;
  }
  const auto all = this->rounds().strings(0);
  ASSERT_EQ(all.value.size(), 1u);
  EXPECT_EQ(all.value[0].string.name, "S");
}

// A position keeps its place in the string while batteries come and go in it. Takes and references
// belong to the battery ID, not to the position, so a new block does not inherit the old one's
// values.
TYPED_TEST(RoundsStore, AReplacedBlockGetsANewRecordAndTheOldKeepsItsHistory) {
  const RowId ups = this->string(this->site(), "UPS-A", 3);
  const RowId first = this->beginRound(ups, 10'000);
  this->take(first, 2, 5.0, 10'100);
  ASSERT_TRUE(this->rounds().setReference("DC1-UPS-A-002", 4.5, 10'200).ok());

  // Without an ID one is made from the position's first ID and a running number: DC1-UPS-A-002 is
  // followed by -R1 and then by -R2, not by -R1-R1. A given ID is used as it stands.
  const auto replaced = this->rounds().replaceBlock(ups, 2, std::nullopt, 20'000);
  ASSERT_TRUE(replaced.ok()) << replaced.error->message;
  EXPECT_EQ(replaced.value, "DC1-UPS-A-002-R1");
  const auto again = this->rounds().replaceBlock(ups, 2, std::nullopt, 30'000);
  EXPECT_EQ(again.value, "DC1-UPS-A-002-R2");
  const auto scanned = this->rounds().replaceBlock(ups, 2, std::string("SN-778"), 40'000);
  EXPECT_EQ(scanned.value, "SN-778");
  // An ID that is already a battery's is refused and the block stays.
  EXPECT_FALSE(this->rounds().replaceBlock(ups, 2, std::string("DC1-UPS-A-001"), 50'000).ok());
  // Positions run from 1 to the block count, here 3, so 4 and 0 are both outside.
  EXPECT_FALSE(this->rounds().replaceBlock(ups, 4, std::nullopt, 50'000).ok());
  EXPECT_FALSE(this->rounds().replaceBlock(ups, 0, std::nullopt, 50'000).ok());

  // blocks() also returns the removed ones, so code that wants the present string must look for
  // those without removedMs.
  const auto blocks = this->rounds().blocks(ups);
  std::vector<std::string> atTwo;
  for (const auto& b : blocks.value)
    if (b.position == 2) atTwo.push_back(b.batteryId + (b.removedMs ? " out" : " in"));
  // Oldest first with a single block in place. SN-778 still being in also shows that the refused
  // replacement removed nothing.
  EXPECT_EQ(atTwo, (std::vector<std::string>{"DC1-UPS-A-002 out", "DC1-UPS-A-002-R1 out", "DC1-UPS-A-002-R2 out",
                                              "SN-778 in"}));
  auto& records = *this->log_->batteryRecords();
  const auto old = records.battery("DC1-UPS-A-002");
  EXPECT_EQ(old.value->state, BatteryState::kScrapped);
  const auto history = records.batteryHistory("DC1-UPS-A-002");
  // The one entry is the change at the replacement's time, 20'000. The take at 10'100 is not among
  // these events; takes are read through the rounds' interface.
  ASSERT_EQ(history.value.size(), 1u);
  EXPECT_EQ(history.value[0].kind, BatteryEventKind::kChange);
  EXPECT_EQ(history.value[0].atMs, 20'000);
  EXPECT_EQ(records.battery("SN-778").value->location, "DC1 / UPS-A #2");
  EXPECT_EQ(records.battery("SN-778").value->model, "12V 100Ah");

  // The old block's take and reference stay with it; the new round measures the new one.
  const RowId second = this->beginRound(ups, 60'000);
  this->take(second, 2, 3.0, 60'100);
  const auto takes = this->rounds().stringTakes(ups);
  ASSERT_EQ(takes.value.size(), 2u);
  EXPECT_EQ(takes.value[0].batteryId, "DC1-UPS-A-002");
  EXPECT_EQ(takes.value[1].batteryId, "SN-778");
  // One reference, the old block's: a removed block's reference is still listed, and the new block
  // starts with none.
  const auto refs = this->rounds().references(ups);
  ASSERT_EQ(refs.value.size(), 1u);
  EXPECT_EQ(refs.value[0].batteryId, "DC1-UPS-A-002");
}

// A second take of a position in the same round does not overwrite the first. Both stay stored and
// the current mark moves to the later one.
TYPED_TEST(RoundsStore, AMeasureAgainKeepsTheEarlierTakeAndMarksTheCurrentOne) {
  const RowId ups = this->string(this->site(), "UPS-A", 3);
  const RowId round = this->beginRound(ups, 10'000);
  this->take(round, 1, 5.0, 10'100, 2);
  this->take(round, 2, 9.0, 10'200, 3);
  this->take(round, 2, 5.2, 10'300, 3);
  const auto takes = this->rounds().takes(round);
  ASSERT_EQ(takes.value.size(), 3u);
  EXPECT_TRUE(takes.value[0].current);
  EXPECT_FALSE(takes.value[1].current);
  EXPECT_EQ(takes.value[1].take.resistanceMilliohm, 9.0);
  EXPECT_TRUE(takes.value[2].current);
  // stringTakes() leaves out what was measured again, while takes() returns it with current false.
  // Of the three takes, 5.0 and 5.2 remain.
  const auto current = this->rounds().stringTakes(ups);
  ASSERT_EQ(current.value.size(), 2u);
  EXPECT_EQ(current.value[1].take.resistanceMilliohm, 5.2);
  const RoundRow row = this->roundRow(round);
  // Counts positions and not takes: three takes of two blocks give 2. The next position is the one
  // passed with the last take.
  EXPECT_EQ(row.takenCount, 2);
  EXPECT_EQ(row.nextPosition, 3);
  EXPECT_EQ(row.operatorName, "Li");
  EXPECT_EQ(row.siteName, "DC1");
  EXPECT_EQ(row.stringName, "UPS-A");

  struct Case {
    const char* name;
    BlockTake take;
    int next;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Values are position, time, R, V, T and a flag, then the next position. The string has 3
  // blocks, so 4 is outside both as a position and as the next one.
  const Case cases[] = {
      {"position 0", {0, 1, 5, 13, {}, false}, 1},
      {"past the string", {4, 1, 5, 13, {}, false}, 1},
      {"next past the string", {1, 1, 5, 13, {}, false}, 4},
      {"R not a number", {1, 1, nan, 13, {}, false}, 1},
      {"V infinite", {1, 1, 5, std::numeric_limits<double>::infinity(), {}, false}, 1},
      {"T not a number", {1, 1, 5, 13, nan, false}, 1},
  };
  for (const Case& k : cases) EXPECT_FALSE(this->rounds().addTake(round, k.take, k.next).ok()) << k.name;
  EXPECT_FALSE(this->rounds().addTake(round + 99, BlockTake{1, 1, 5, 13, {}, false}, 1).ok());
  // Still the three takes from above: no refused one was stored.
  EXPECT_EQ(this->rounds().takes(round).value.size(), 3u);
}

// A battery's part of its history: every take of it in every round, in the order taken, a
// take measured again included; none for a block never taken or an ID no string holds.
TYPED_TEST(RoundsStore, ABatterysTakesAreEveryRoundsInTheOrderTaken) {
  const RowId ups = this->string(this->site(), "UPS-A", 3);
  const RowId first = this->beginRound(ups, 10'000);
  this->take(first, 2, 9.0, 10'100, 2);
  this->take(first, 2, 5.2, 10'200, 3);
  // A take of the neighbouring block, which must not turn up among those of block 2.
  this->take(first, 3, 5.0, 10'300, 3);
  const RowId second = this->beginRound(ups, 20'000);
  this->take(second, 2, 5.4, 20'100, 3);

  const auto takes = this->rounds().batteryTakes("DC1-UPS-A-002");
  ASSERT_TRUE(takes.ok()) << takes.error->message;
  // Rows are turned into tuples so that order, round, values and marks are compared in one step
  // and a failure prints the whole list.
  std::vector<std::tuple<RowId, int, double, bool, std::string>> seen;
  for (const TakeRow& t : takes.value)
    seen.emplace_back(t.round, t.take.position, t.take.resistanceMilliohm, t.current, t.batteryId);
  using Seen = std::tuple<RowId, int, double, bool, std::string>;
  // The current mark is kept per round: 5.2 stays current in the first round although 5.4 was
  // taken in the second, so one battery can have several current takes.
  EXPECT_EQ(seen, (std::vector<Seen>{Seen{first, 2, 9.0, false, "DC1-UPS-A-002"},
                                     Seen{first, 2, 5.2, true, "DC1-UPS-A-002"},
                                     Seen{second, 2, 5.4, true, "DC1-UPS-A-002"}}));
  // A block without takes and an unknown ID give the same answer, ok and empty, so a caller cannot
  // tell them apart here.
  for (const char* none : {"DC1-UPS-A-001", "NOT-A-BLOCK"}) {
    const auto nothing = this->rounds().batteryTakes(none);
    EXPECT_TRUE(nothing.ok() && nothing.value.empty()) << none;
  }
}

// Takes a round from running through paused and running again to finished, with a reopening in the
// middle, and tries at each stage what that stage must refuse.
TYPED_TEST(RoundsStore, ARoundsStateFiguresAndPlaceAreKept) {
  const RowId ups = this->string(this->site(), "UPS-A", 3);
  const RowId round = this->beginRound(ups, 10'000);
  ASSERT_TRUE(this->rounds().setFigures(round, {54.4, 1.2, 23.5}).ok());
  ASSERT_TRUE(this->rounds().setNextPosition(round, 3).ok());
  // The string has 3 blocks, so 4 is past its end. The stored place stays 3, as the row read after
  // the reopening shows.
  EXPECT_FALSE(this->rounds().setNextPosition(round, 4).ok());
  EXPECT_FALSE(this->rounds().setFigures(round, {std::numeric_limits<double>::infinity(), {}, {}}).ok());
  EXPECT_FALSE(this->rounds().setFigures(round + 99, {}).ok());

  ASSERT_TRUE(this->rounds().setRoundState(round, RoundState::kPaused, 11'000).ok());
  // A paused round takes nothing until it is resumed.
  EXPECT_FALSE(this->rounds().addTake(round, BlockTake{1, 1, 5, 13, {}, false}, 2).ok());
  // Unfinished includes paused rounds, so a paused one can be found again and resumed.
  auto unfinished = this->rounds().unfinishedRounds();
  ASSERT_EQ(unfinished.value.size(), 1u);
  EXPECT_EQ(unfinished.value[0].state, RoundState::kPaused);

  // Everything survives a reopening.
  this->log_.reset();
  // The old log was closed first, so the values below come from the store and not from anything
  // the old one held.
  this->log_ = this->store_.open();
  RoundRow row = this->roundRow(round);
  EXPECT_EQ(row.state, RoundState::kPaused);
  // Neither the refused position 4 nor the refused take, whose next was 2, moved the place.
  EXPECT_EQ(row.nextPosition, 3);
  EXPECT_EQ(row.figures.floatVoltageVolt, 54.4);
  EXPECT_EQ(row.figures.floatCurrentAmpere, 1.2);
  EXPECT_EQ(row.figures.roomTemperatureCelsius, 23.5);
  // The time given with the pause, 11'000, is not kept as an end; the end is set by finishing.
  EXPECT_FALSE(row.endedMs);

  ASSERT_TRUE(this->rounds().setRoundState(round, RoundState::kRunning, 12'000).ok());
  // Position 3 is taken first and the round then goes back to 1: blocks may be taken in any order.
  this->take(round, 3, 5.0, 12'100, 1);
  ASSERT_TRUE(this->rounds().setRoundState(round, RoundState::kFinished, 13'000).ok());
  row = this->roundRow(round);
  EXPECT_EQ(row.state, RoundState::kFinished);
  EXPECT_EQ(row.endedMs, 13'000);
  // Finished is final, so the round cannot run again. Finishing it once more is accepted without
  // effect: the end stays 13'000 and does not become 14'000.
  EXPECT_FALSE(this->rounds().setRoundState(round, RoundState::kRunning, 14'000).ok());
  EXPECT_TRUE(this->rounds().setRoundState(round, RoundState::kFinished, 14'000).ok());
  EXPECT_EQ(this->roundRow(round).endedMs, 13'000);
  EXPECT_FALSE(this->rounds().addTake(round, BlockTake{1, 1, 5, 13, {}, false}, 2).ok());
  EXPECT_TRUE(this->rounds().unfinishedRounds().value.empty());
}

// The rounds are begun out of time order, 30'000, 10'000, 20'000, so a list sorted by the order of
// insertion would fail both checks.
TYPED_TEST(RoundsStore, RoundsListOldestFirstPerStringAndNewestFirstOverAll) {
  const RowId dc1 = this->site();
  const RowId a = this->string(dc1, "A", 2);
  const RowId b = this->string(dc1, "B", 2);
  const RowId a2 = this->beginRound(a, 30'000);
  const RowId a1 = this->beginRound(a, 10'000);
  const RowId b1 = this->beginRound(b, 20'000);
  std::vector<RowId> ids;
  for (const auto& r : this->rounds().rounds(a).value) ids.push_back(r.id);
  EXPECT_EQ(ids, (std::vector<RowId>{a1, a2}));
  ids.clear();
  // With 0 for the string, the rounds of all strings are listed, here 30'000 of A, 20'000 of B and
  // 10'000 of A.
  for (const auto& r : this->rounds().rounds(0).value) ids.push_back(r.id);
  EXPECT_EQ(ids, (std::vector<RowId>{a2, b1, a1}));
  EXPECT_EQ(this->rounds().string(a).value->roundCount, 2);
  // The sum of both IDs plus 99 is larger than either, so it names no string.
  EXPECT_FALSE(this->rounds().beginRound({a + b + 99, 1, ""}).ok());
}

// Sets each thing on string A and looks at B as well, so a write that reaches the wrong string
// shows. Each refusal is followed by a look at the value stored before it.
TYPED_TEST(RoundsStore, TheBaselineChoiceAlarmsAndReferencesAreTheStringsOwn) {
  const RowId dc1 = this->site();
  const RowId a = this->string(dc1, "A", 2);
  const RowId b = this->string(dc1, "B", 2);
  const RowId ra = this->beginRound(a, 10'000);
  const RowId rb = this->beginRound(b, 10'000);
  ASSERT_TRUE(this->rounds().setBaselineRound(a, ra).ok());
  EXPECT_EQ(this->rounds().string(a).value->baselineRound, ra);
  // Another string's round is refused, and the choice stays.
  EXPECT_FALSE(this->rounds().setBaselineRound(a, rb).ok());
  EXPECT_FALSE(this->rounds().setBaselineRound(a, rb + 99).ok());
  // Clearing the choice of an unknown string is an error, not a success that did nothing.
  EXPECT_FALSE(this->rounds().setBaselineRound(a + b + 99, std::nullopt).ok());
  EXPECT_EQ(this->rounds().string(a).value->baselineRound, ra);
  ASSERT_TRUE(this->rounds().setBaselineRound(a, std::nullopt).ok());
  EXPECT_FALSE(this->rounds().string(a).value->baselineRound);

  // The lower voltage limit is left unset on purpose of the comparison: the whole struct must come
  // back equal, unset fields included.
  StringAlarms alarms;
  alarms.checkPercent = 20;
  alarms.replacePercent = 40;
  alarms.medianDeviationPercent = 15;
  alarms.medianDeviationLevel = 2;
  alarms.maxVoltageVolt = 14.4;
  ASSERT_TRUE(this->rounds().setStringAlarms(a, alarms).ok());
  EXPECT_EQ(this->rounds().string(a).value->alarms, alarms);
  EXPECT_EQ(this->rounds().string(b).value->alarms, StringAlarms{});
  // Differs from the stored alarms in one value that is not a number. The whole set is refused, so
  // the comparison below still finds the earlier one.
  StringAlarms bad = alarms;
  bad.minVoltageVolt = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(this->rounds().setStringAlarms(a, bad).ok());
  EXPECT_FALSE(this->rounds().setStringAlarms(a + b + 99, alarms).ok());
  EXPECT_EQ(this->rounds().string(a).value->alarms, alarms);

  ASSERT_TRUE(this->rounds().setReference("DC1-A-001", 4.0, 100).ok());
  // A battery has one reference: the second call replaces 4.0 set at 100 by 4.2 set at 200, and
  // one row is listed.
  ASSERT_TRUE(this->rounds().setReference("DC1-A-001", 4.2, 200).ok());
  ASSERT_TRUE(this->rounds().setReference("DC1-B-002", 3.9, 300).ok());
  // A reference must be a number above zero; zero itself is refused too.
  for (const double bad : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()})
    EXPECT_FALSE(this->rounds().setReference("DC1-A-002", bad, 400).ok()) << bad;
  EXPECT_FALSE(this->rounds().setReference("NOT-A-BLOCK", 4.0, 400).ok());
  auto refs = this->rounds().references(a);
  ASSERT_EQ(refs.value.size(), 1u);
  EXPECT_EQ(refs.value[0].resistanceMilliohm, 4.2);
  EXPECT_EQ(refs.value[0].setMs, 200);
  // No value removes the reference, and B's is still there afterwards.
  ASSERT_TRUE(this->rounds().setReference("DC1-A-001", std::nullopt, 500).ok());
  EXPECT_TRUE(this->rounds().references(a).value.empty());
  EXPECT_EQ(this->rounds().references(b).value.size(), 1u);
}

// A server has no reader's opening and no older schema of a bench's file.
#ifndef VARNODEK_SERVER_STORE_TESTS
TYPED_TEST(RoundsStore, AReaderReadsAndWritesNothing) {
  const RowId ups = this->string(this->site(), "UPS-A", 2);
  const RowId round = this->beginRound(ups, 10'000);
  this->take(round, 1, 5.0, 10'100, 2);
  // Closes the writer, so the reader works on a log nobody else has open.
  this->log_.reset();
  auto reader = this->store_.openForReading();
  ASSERT_TRUE(reader && reader->maintenanceRounds());
  auto& rounds = *reader->maintenanceRounds();
  EXPECT_EQ(rounds.stringTakes(ups).value.size(), 1u);
  EXPECT_EQ(rounds.unfinishedRounds().value.size(), 1u);
  EXPECT_FALSE(rounds.addSite({"X", "", "", 1}).ok());
  // The round is running and position 2 is within the string, so this take would be accepted by a
  // writer. What refuses it is the reader's opening.
  EXPECT_FALSE(rounds.addTake(round, BlockTake{2, 1, 5, 13, {}, false}, 1).ok());
  EXPECT_FALSE(rounds.setRoundState(round, RoundState::kFinished, 1).ok());
  EXPECT_EQ(rounds.takes(round).value.size(), 1u);
}

TYPED_TEST(RoundsStore, ALogOfTheSchemaBeforeIsUpgradedWithNothingLost) {
  this->log_.reset();
  const std::string fixture = std::string(VARNODEK_LOG_FIXTURES) + "/log-v5.sqlite";
  // Both counts in one text, captures first and batteries second, built the same way as the text
  // compared after the upgrade.
  const auto before = queryColumn(fixture, "SELECT count(*) || ' ' || (SELECT count(*) FROM battery) FROM capture");
  ASSERT_EQ(before.size(), 1u);
  // A reader of the older log finds no rounds there and leaves it at its schema.
  {
    // The reader gets a copy in a temporary folder, so the fixture stays as it is for the next
    // run.
    TempFolder folder;
    const std::string copy = folder.file("old.sqlite");
    std::filesystem::copy_file(fixture, copy);
    auto reader = openSqliteLogForReading(copy);
    ASSERT_TRUE(reader.log) << reader.detail;
    // Null and not an empty list: callers must check maintenanceRounds() before use. The batteries
    // are there, since this schema already had them.
    EXPECT_FALSE(reader.log->maintenanceRounds());
    EXPECT_TRUE(reader.log->batteryRecords());
    reader.log.reset();
    EXPECT_EQ(queryColumn(copy, "PRAGMA user_version"), std::vector<std::string>{"5"});
  }
  // Opened for writing this time, which is what brings the log to the current schema.
  this->log_ = this->store_.openOlder(5);
  ASSERT_TRUE(this->log_);
  ASSERT_TRUE(this->log_->maintenanceRounds());
  const auto sessions = this->log_->sortSessions({});
  ASSERT_TRUE(sessions.ok());
  ASSERT_FALSE(sessions.value.empty());
  // Captures are counted through their sessions, so one that lost its session in the upgrade would
  // be missing from the sum.
  std::int64_t captures = 0;
  for (const auto& s : sessions.value) captures += static_cast<std::int64_t>(this->log_->captures(s.id).value.size());
  const std::int64_t batteries = this->log_->batteryRecords()->batteryCount({}).value;
  EXPECT_EQ(std::to_string(captures) + " " + std::to_string(batteries), before.front());
  EXPECT_TRUE(this->rounds().sites().value.empty());
  // The upgraded log takes rounds, beside the batteries it held.
  const RowId ups = this->string(this->site(), "UPS-A", 2);
  const RowId round = this->beginRound(ups, 10'000);
  this->take(round, 1, 5.0, 10'100, 2);
  // The new string's 2 blocks are battery records as well, so the count grows by 2 and the older
  // batteries are all still counted.
  EXPECT_EQ(this->log_->batteryRecords()->batteryCount({}).value, batteries + 2);
}

#endif

}  // namespace varnodek::log::testing
