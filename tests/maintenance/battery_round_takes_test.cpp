// A block's takes in maintenance rounds among its battery's history, on a real SQLite log:
// each with its string, round, position and level in its round; a take measured again kept
// without a level; a replaced block's old and new batteries each with their own takes; the
// history's table as 电池档案 and varnodek-cli show it.
#include "maintenance/battery_round_takes.h"

#include <gtest/gtest.h>

#include "log/log_fixture.h"
#include "log/maintenance_rounds.h"
#include "records/battery_tables.h"

namespace varnodek::maintenance {
namespace {

constexpr log::TimeMs kStartMs = 1'767'139'200'000;  // 2026-12-31 00:00 UTC
constexpr log::TimeMs kDayMs = 86'400'000;

std::int64_t utcDay(log::TimeMs ms) { return ms / kDayMs; }

class BatteryRoundTakes : public log::testing::LogTest {
 protected:
  log::MaintenanceRounds& rounds() { return *log_->maintenanceRounds(); }

  // A finished round of the 4-block string: resistances by position (0: skipped).
  log::RowId round(log::TimeMs at, const std::vector<double>& r) {
    const log::RowId id = rounds().beginRound({string_, at, "Li"}).value;
    for (std::size_t i = 0; i < r.size(); ++i) {
      if (r[i] <= 0) continue;
      const log::BlockTake take{
          static_cast<int>(i) + 1, at + static_cast<log::TimeMs>(i) * 1000, r[i], 13.5, 24.0, false};
      EXPECT_TRUE(rounds().addTake(id, take, 1).ok());
    }
    EXPECT_TRUE(rounds().setRoundState(id, log::RoundState::kFinished, at + 60'000).ok());
    return id;
  }

  std::vector<log::BatteryEvent> history(const std::string& cellId) {
    auto events = log_->batteryRecords()->batteryHistory(cellId);
    EXPECT_TRUE(events.ok());
    EXPECT_TRUE(addRoundTakes(rounds(), cellId, utcDay, events.value).ok());
    return events.value;
  }

  static std::vector<const log::BatteryEvent*> takesOf(const std::vector<log::BatteryEvent>& events) {
    std::vector<const log::BatteryEvent*> out;
    for (const auto& e : events)
      if (e.kind == log::BatteryEventKind::kRoundTake) out.push_back(&e);
    return out;
  }

  void SetUp() override {
    LogTest::SetUp();
    const log::RowId site = rounds().addSite({"DC1", "", "", 1}).value;
    log::StringRecord s;
    s.site = site;
    s.name = "A";
    s.blockCount = 4;
    s.createdMs = 1;
    string_ = rounds().addString(s).value;
  }

  log::RowId string_ = 0;
};

TEST_F(BatteryRoundTakes, EachTakeOfABlockIsInItsHistoryWithItsRoundAndLevel) {
  const log::RowId first = round(kStartMs, {5.0, 5.0, 5.0, 5.0});
  const log::RowId second = round(kStartMs + 30 * kDayMs, {5.0, 6.5, 5.0, 5.0});
  // Block 2 measured twice in the third round: the first take stays, without a level.
  const log::RowId third = rounds().beginRound({string_, kStartMs + 60 * kDayMs, "Li"}).value;
  ASSERT_TRUE(rounds().addTake(third, {2, kStartMs + 60 * kDayMs, 9.9, 13.5, {}, false}, 2).ok());
  ASSERT_TRUE(rounds().addTake(third, {2, kStartMs + 60 * kDayMs + 5000, 8.0, 13.4, {}, true}, 3).ok());

  const auto events = history("DC1-A-002");
  const auto takes = takesOf(events);
  ASSERT_EQ(takes.size(), 4u);
  const struct {
    log::RowId round;
    double r;
    bool current;
    std::optional<int> level;
  } expected[] = {
      {first, 5.0, true, 0}, {second, 6.5, true, 1}, {third, 9.9, false, std::nullopt}, {third, 8.0, true, 2}};
  for (std::size_t i = 0; i < takes.size(); ++i) {
    const log::RoundTakeEvent& t = takes[i]->roundTake;
    EXPECT_EQ(t.round, expected[i].round) << i;
    EXPECT_EQ(t.siteName, "DC1");
    EXPECT_EQ(t.stringName, "A");
    EXPECT_EQ(t.position, 2);
    EXPECT_DOUBLE_EQ(t.resistanceMilliohm, expected[i].r) << i;
    EXPECT_EQ(t.current, expected[i].current) << i;
    EXPECT_EQ(t.level, expected[i].level) << i;
  }
  EXPECT_TRUE(takes[3]->roundTake.manual);
  // In time order among the battery's other events.
  for (std::size_t i = 1; i < events.size(); ++i) EXPECT_LE(events[i - 1].atMs, events[i].atMs) << i;

  // The table 电池档案 and varnodek-cli cells show print.
  const TextTable table = records::batteryHistoryTable(events);
  std::vector<std::vector<std::string>> roundRows;
  for (int r = 0; r < table.rowCount(); ++r) {
    if (table.cell(2, r) != "巡检") continue;
    std::vector<std::string> row;
    for (int c = 0; c < table.columnCount(); ++c) row.emplace_back(table.cell(c, r));
    roundRows.push_back(std::move(row));
  }
  ASSERT_EQ(roundRows.size(), 4u);
  EXPECT_EQ(roundRows[1][3], "DC1/A 巡检 " + std::to_string(second) + " 第 2 节");
  EXPECT_EQ(roundRows[1][4], "6.500");
  EXPECT_EQ(roundRows[1][9], "注意");
  EXPECT_EQ(roundRows[2][9], "");
  EXPECT_EQ(roundRows[2][10], "已被复测");
  EXPECT_EQ(roundRows[3][9], "更换");
  EXPECT_EQ(roundRows[3][10], "手动采集");
}

TEST_F(BatteryRoundTakes, AReplacedBlocksOldAndNewBatteriesKeepTheirOwnTakes) {
  round(kStartMs, {5.0, 5.0, 5.0, 5.0});
  round(kStartMs + 30 * kDayMs, {5.0, 8.0, 5.0, 5.0});
  const auto replaced = rounds().replaceBlock(string_, 2, std::nullopt, kStartMs + 31 * kDayMs);
  ASSERT_TRUE(replaced.ok());
  round(kStartMs + 60 * kDayMs, {5.0, 4.0, 5.0, 5.0});

  const auto oldEvents = history("DC1-A-002");
  const auto old = takesOf(oldEvents);
  ASSERT_EQ(old.size(), 2u);
  EXPECT_EQ(old[1]->roundTake.level, 2);
  const auto freshEvents = history(replaced.value);
  const auto fresh = takesOf(freshEvents);
  ASSERT_EQ(fresh.size(), 1u);
  EXPECT_DOUBLE_EQ(fresh[0]->roundTake.resistanceMilliohm, 4.0);
  EXPECT_EQ(fresh[0]->roundTake.level, 0) << "its own first round is its baseline";
  // A battery never in a string, or unknown: nothing added.
  std::vector<log::BatteryEvent> none;
  ASSERT_TRUE(addRoundTakes(rounds(), "NOPE", utcDay, none).ok());
  EXPECT_TRUE(none.empty());
}

}  // namespace
}  // namespace varnodek::maintenance
