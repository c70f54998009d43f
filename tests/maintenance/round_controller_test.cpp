// The round's controller on a recording view and a real measurement log: the walk block by
// block, back, skip and measuring again, figures, pause and resume, the levels against each
// block's baseline (a replaced block its own), a take the log refuses, and a killed process
// whose round is taken up again with every take it showed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <map>

#include "log/log_fixture.h"
#include "log/maintenance_rounds.h"
#include "log/sqlite_log.h"
#include "maintenance/round_controller.h"
#include "workbench/workbench_fixture.h"

namespace varnodek::maintenance {

using varnodek::testing::liveSample;

namespace {

class RecordingRoundView : public RoundView {
 public:
  std::optional<log::StringRow> string;
  RoundProgress progress;
  std::vector<BlockOffer> offers;
  std::vector<std::optional<TakenBlock>> takes;
  std::vector<int> takenPositions;
  std::optional<LiveJudgement> live;
  int readings = 0;
  std::vector<bool> coming;
  std::vector<log::RoundRow> offered;
  QString status;
  std::function<void(int)> onTaken;

  void stringChanged(const log::StringRow& s) override { string = s; }
  void progressChanged(const RoundProgress& p) override { progress = p; }
  void blockOffered(const BlockOffer& o) override { offers.push_back(o); }
  void takesChanged(const std::vector<std::optional<TakenBlock>>& t) override { takes = t; }
  void taken(int position) override {
    if (onTaken) onTaken(position);
    takenPositions.push_back(position);
  }
  void liveReading(const LiveSample&, const std::optional<LiveJudgement>& j) override {
    ++readings;
    live = j;
  }
  void readingsComingChanged(bool c) override { coming.push_back(c); }
  void resumeOffered(const std::vector<log::RoundRow>& r) override { offered = r; }
  void setStatusText(const QString& text) override { status = text; }

  const BlockOffer& offer() const { return offers.back(); }
};

constexpr log::TimeMs kStartMs = 1'767'139'200'000;  // 2026-12-31 00:00 UTC
constexpr log::TimeMs kDayMs = 86'400'000;

std::int64_t utcDay(log::TimeMs ms) { return ms / kDayMs; }

class RoundControllerTest : public ::testing::Test {
 protected:
  RoundControllerTest() {
    path = dir.filePath(QStringLiteral("log.sqlite")).toStdString();
    opened = log::openSqliteLog(path, 0);
    controller = make(view);
  }

  std::unique_ptr<RoundController> make(RecordingRoundView& on) {
    auto c = std::make_unique<RoundController>(on);
    c->setClock([this] { return nowMs; });
    c->setDayOf(utcDay);
    c->setLog(opened.log.get());
    return c;
  }
  log::MaintenanceRounds& rounds() { return *opened.log->maintenanceRounds(); }

  log::RowId makeString(int blocks, const std::string& name = "UPS-A") {
    if (site == 0) site = rounds().addSite({"DC1", "", "", 1}).value;
    log::StringRecord s;
    s.site = site;
    s.name = name;
    s.blockCount = blocks;
    s.blockModel = "12V";
    s.createdMs = 1;
    const auto id = rounds().addString(s);
    EXPECT_TRUE(id.ok()) << (id.error ? id.error->message : "");
    return id.value;
  }
  // An earlier round, finished, straight into the store: resistances in mΩ by position.
  log::RowId pastRound(log::RowId string, log::TimeMs at, const std::vector<double>& r) {
    const auto round = rounds().beginRound({string, at, "old"}).value;
    for (std::size_t i = 0; i < r.size(); ++i)
      EXPECT_TRUE(rounds().addTake(round, {static_cast<int>(i) + 1, at, r[i], 13.5, {}, false}, 1).ok());
    EXPECT_TRUE(rounds().setRoundState(round, log::RoundState::kFinished, at).ok());
    return round;
  }

  // One reply now, then the clock moves on by a poll.
  void reply(std::uint16_t microOhm, std::uint16_t millivolt) {
    controller->liveReading(liveSample(microOhm, millivolt));
    nowMs += 1000;
  }
  // Probes off, then a block held until it is taken: resistance in µΩ, voltage in mV.
  void block(std::uint16_t microOhm, std::uint16_t millivolt = 13500) {
    reply(kRawOverload, kRawVoltageOverload);
    reply(kRawOverload, kRawVoltageOverload);
    for (int i = 0; i < 4; ++i) reply(microOhm, millivolt);
  }
  std::vector<log::TakeRow> logged() {
    return controller->roundId() ? rounds().takes(*controller->roundId()).value : std::vector<log::TakeRow>{};
  }

  QTemporaryDir dir;
  std::string path;
  log::OpenedLog opened;
  log::RowId site = 0;
  log::TimeMs nowMs = kStartMs;
  RecordingRoundView view;
  std::unique_ptr<RoundController> controller;
};

}  // namespace

TEST_F(RoundControllerTest, EachStableReadingIsTakenForTheBlockOfferedAndCommittedBeforeItIsShown) {
  const log::RowId ups = makeString(3);
  ASSERT_TRUE(controller->chooseString("DC1", "UPS-A"));
  ASSERT_TRUE(view.string);
  EXPECT_EQ(view.string->id, ups);
  EXPECT_EQ(view.offer().position, 1);
  EXPECT_EQ(view.offer().blockCount, 3);
  EXPECT_EQ(view.offer().batteryId, "DC1-UPS-A-001");
  // Nothing in the log until something is taken.
  EXPECT_TRUE(rounds().rounds(ups).value.empty());

  std::vector<std::size_t> inLogWhenShown;
  view.onTaken = [&](int) { inLogWhenShown.push_back(logged().size()); };
  block(5000);
  block(5200);
  block(5100);
  EXPECT_EQ(view.takenPositions, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(inLogWhenShown, (std::vector<std::size_t>{1, 2, 3}));
  const auto takes = logged();
  ASSERT_EQ(takes.size(), 3u);
  EXPECT_EQ(takes[1].batteryId, "DC1-UPS-A-002");
  EXPECT_NEAR(takes[1].take.resistanceMilliohm, 5.2, 1e-9);
  EXPECT_NEAR(takes[1].take.voltageVolt, 13.5, 1e-9);
  EXPECT_EQ(view.progress.taken, 3);
  // A block held on stays taken once: the probes must come off first.
  for (int i = 0; i < 6; ++i) reply(5100, 13500);
  EXPECT_EQ(logged().size(), 3u);
  EXPECT_EQ(controller->finish().kind, RoundController::Outcome::kDone);
  EXPECT_EQ(rounds().round(*controller->roundId()).value->state, log::RoundState::kFinished);
  block(5300);
  EXPECT_EQ(logged().size(), 3u);
}

TEST_F(RoundControllerTest, BackSkipAndMeasureAgainMoveTheBlockOfferedAndTheLogKeepsEveryTake) {
  makeString(4);
  ASSERT_TRUE(controller->chooseString("DC1", "UPS-A"));
  block(5000);  // 1
  controller->skip();
  EXPECT_EQ(view.offer().position, 3);
  block(5100);  // 3
  block(5200);  // 4, the end: back to the block left out
  EXPECT_EQ(view.offer().position, 2);
  EXPECT_EQ(rounds().round(*controller->roundId()).value->nextPosition, 2);
  controller->back();
  EXPECT_EQ(view.offer().position, 1);
  ASSERT_TRUE(view.offer().take);
  EXPECT_NEAR(view.offer().take->take.resistanceMilliohm, 5.0, 1e-9);
  block(5050);  // 1 again
  EXPECT_EQ(view.offer().position, 2);
  block(5150);  // 2
  // Measure again with the probes still on block 2: taken anew without lifting them.
  controller->measureAgain();
  EXPECT_EQ(view.offer().position, 2);
  for (int i = 0; i < 4; ++i) reply(5160, 13500);
  std::map<int, std::vector<std::pair<double, bool>>> byPosition;
  for (const auto& t : logged()) byPosition[t.take.position].push_back({t.take.resistanceMilliohm, t.current});
  ASSERT_EQ(byPosition[1].size(), 2u);
  EXPECT_FALSE(byPosition[1][0].second);
  EXPECT_TRUE(byPosition[1][1].second);
  EXPECT_NEAR(byPosition[1][1].first, 5.05, 1e-9);
  ASSERT_EQ(byPosition[2].size(), 2u);
  EXPECT_NEAR(byPosition[2][1].first, 5.16, 1e-9);
  EXPECT_EQ(byPosition[3].size(), 1u);
  EXPECT_EQ(byPosition[4].size(), 1u);
  EXPECT_EQ(view.progress.taken, 4);
  // The ends hold, and a block outside the string is refused.
  EXPECT_TRUE(controller->goTo(1));
  controller->back();
  EXPECT_EQ(view.offer().position, 1);
  EXPECT_TRUE(controller->goTo(4));
  controller->skip();
  EXPECT_EQ(view.offer().position, 4);
  EXPECT_FALSE(controller->goTo(5));
  EXPECT_FALSE(controller->goTo(0));
}

TEST_F(RoundControllerTest, TheStringsFiguresAreKeptAndUnusableOnesRefused) {
  const log::RowId ups = makeString(2);
  ASSERT_TRUE(controller->chooseString(ups));
  // Typed before the first take: the round enters the log with them.
  ASSERT_TRUE(controller->setFigures({27.2, 0.8, 24.0}));
  ASSERT_TRUE(controller->roundId());
  EXPECT_EQ(rounds().round(*controller->roundId()).value->figures.floatVoltageVolt, 27.2);
  EXPECT_EQ(view.progress.figures.floatCurrentAmpere, 0.8);
  const auto refused = controller->setFigures({-1.0, {}, {}});
  EXPECT_EQ(refused.kind, RoundController::Outcome::kRefused);
  EXPECT_FALSE(refused.detail.isEmpty());
  EXPECT_EQ(rounds().round(*controller->roundId()).value->figures.floatVoltageVolt, 27.2);
  EXPECT_EQ(controller->figures().roomTemperatureCelsius, 24.0);
}

TEST_F(RoundControllerTest, APausedRoundTakesNothingAndResumesWhereItWas) {
  makeString(3);
  ASSERT_TRUE(controller->chooseString("DC1", "UPS-A"));
  block(5000);
  ASSERT_TRUE(controller->pause());
  EXPECT_EQ(view.progress.state, log::RoundState::kPaused);
  block(5100);
  EXPECT_EQ(logged().size(), 1u);
  EXPECT_EQ(controller->captureNow(), RoundController::ManualTake::kNotRunning);
  ASSERT_TRUE(controller->resumePaused());
  // The block held through the resume is not taken by itself, but by hand it is.
  for (int i = 0; i < 4; ++i) reply(5100, 13500);
  EXPECT_EQ(logged().size(), 1u);
  EXPECT_EQ(controller->captureNow(), RoundController::ManualTake::kTaken);
  EXPECT_EQ(logged().size(), 2u);
  EXPECT_EQ(logged().back().take.position, 2);
  EXPECT_TRUE(logged().back().take.manual);
}

TEST_F(RoundControllerTest, ClosingLeavesTheRoundToResumeWithEveryTakeAtTheBlockItWasOn) {
  makeString(4);
  ASSERT_TRUE(controller->chooseString("DC1", "UPS-A"));
  block(5000);
  block(5100);
  controller->skip();
  const log::RowId round = *controller->roundId();
  controller->windowClosing();
  EXPECT_EQ(rounds().round(round).value->state, log::RoundState::kPaused);
  controller.reset();

  RecordingRoundView next;
  auto again = make(next);
  again->offerResume();
  ASSERT_EQ(next.offered.size(), 1u);
  EXPECT_EQ(next.offered[0].id, round);
  EXPECT_EQ(next.offered[0].takenCount, 2);
  ASSERT_TRUE(again->resume(round));
  EXPECT_EQ(rounds().round(round).value->state, log::RoundState::kRunning);
  EXPECT_EQ(next.offer().position, 4);
  ASSERT_EQ(next.takes.size(), 4u);
  EXPECT_TRUE(next.takes[0] && next.takes[1]);
  EXPECT_FALSE(next.takes[2] || next.takes[3]);
  // A finished round is not taken up again.
  ASSERT_TRUE(again->finish());
  again->offerResume();
  EXPECT_TRUE(next.offered.empty());
  EXPECT_EQ(again->resume(round).kind, RoundController::Outcome::kRefused);
  EXPECT_EQ(again->resume(round + 99).kind, RoundController::Outcome::kNotFound);
}

TEST_F(RoundControllerTest, LevelsComeFromEachBlocksBaselineAndAReplacedBlockStartsItsOwn) {
  const log::RowId ups = makeString(4);
  pastRound(ups, kStartMs - 60 * kDayMs, {5.0, 5.0, 5.0, 5.0});  // the first complete round
  pastRound(ups, kStartMs - 30 * kDayMs, {5.1, 5.2, 5.0, 5.1});
  ASSERT_TRUE(rounds().replaceBlock(ups, 3, std::nullopt, kStartMs - kDayMs).ok());
  ASSERT_TRUE(rounds().setReference("DC1-UPS-A-004", 4.0, 1).ok());

  ASSERT_TRUE(controller->chooseString(ups));
  // Beside the live reading: last round's value and the baseline.
  EXPECT_EQ(view.offer().lastResistanceMilliohm, 5.1);
  EXPECT_EQ(view.offer().lastRoundDays, utcDay(kStartMs - 30 * kDayMs));
  ASSERT_TRUE(view.offer().baseline);
  EXPECT_EQ(view.offer().baseline->source, rounds::BaselineSource::BaselineRound);
  EXPECT_EQ(view.offer().baseline->resistanceMilliohm, 5.0);
  // 6.5 mΩ on a 5.0 baseline: 30 % above, 注意 already at the probes.
  reply(6500, 13500);
  ASSERT_TRUE(view.live);
  EXPECT_NEAR(view.live->percentAboveBaseline, 30.0, 1e-9);
  EXPECT_EQ(view.live->level, rounds::AlarmLevel::Check);

  block(6500);  // 1: +30 %
  block(8000);  // 2: +60 %
  // The new block at 3 has no round of its own yet: no fixed baseline, and no last value.
  EXPECT_EQ(view.offer().batteryId, "DC1-UPS-A-003-R1");
  EXPECT_FALSE(view.offer().baseline);
  EXPECT_FALSE(view.offer().lastResistanceMilliohm);
  block(9000);  // 3: its own first round
  EXPECT_EQ(view.offer().baseline->source, rounds::BaselineSource::Reference);
  block(4200);  // 4: +5 % on the maker's 4.0
  ASSERT_EQ(view.takes.size(), 4u);
  for (const auto& t : view.takes) ASSERT_TRUE(t);
  EXPECT_EQ(view.takes[0]->judgement.level, rounds::AlarmLevel::Check);
  EXPECT_EQ(view.takes[1]->judgement.level, rounds::AlarmLevel::Replace);
  EXPECT_NEAR(view.takes[1]->percentAboveBaseline, 60.0, 1e-9);
  EXPECT_EQ(view.takes[2]->baseline.source, rounds::BaselineSource::OwnFirstRound);
  EXPECT_EQ(view.takes[2]->judgement.level, rounds::AlarmLevel::Ok);
  EXPECT_EQ(view.takes[3]->baseline.source, rounds::BaselineSource::Reference);
  EXPECT_NEAR(view.takes[3]->percentAboveBaseline, 5.0, 1e-9);
}

TEST_F(RoundControllerTest, ATakeTheLogRefusesIsNotShownAndTheBlockIsTakenAgainOnceItCan) {
  makeString(3);
  ASSERT_TRUE(controller->chooseString("DC1", "UPS-A"));
  block(5000);
  const log::RowId round = *controller->roundId();
  // Another program (the command line) pauses the round meanwhile: the store refuses takes.
  {
    auto other = log::openSqliteLog(path, 0);
    ASSERT_TRUE(other.log);
    ASSERT_TRUE(other.log->maintenanceRounds()->setRoundState(round, log::RoundState::kPaused, nowMs).ok());
  }
  block(5100);
  EXPECT_EQ(view.takenPositions, (std::vector<int>{1}));
  EXPECT_EQ(view.offer().position, 2);
  EXPECT_FALSE(view.takes[1]);
  EXPECT_TRUE(view.status.contains(QStringLiteral("2"))) << view.status.toStdString();
  ASSERT_TRUE(rounds().setRoundState(round, log::RoundState::kRunning, nowMs).ok());
  // Still on the probes: taken now that the log takes it, without lifting them.
  for (int i = 0; i < 4; ++i) reply(5100, 13500);
  EXPECT_EQ(view.takenPositions, (std::vector<int>{1, 2}));
  EXPECT_EQ(logged().size(), 2u);
}

TEST_F(RoundControllerTest, WithoutALogThereIsNoRound) {
  RecordingRoundView v;
  RoundController c(v);
  EXPECT_EQ(c.chooseString("DC1", "UPS-A").kind, RoundController::Outcome::kNoLog);
  EXPECT_FALSE(v.status.isEmpty());
  makeString(2);
  EXPECT_EQ(controller->chooseString("DC1", "NONE").kind, RoundController::Outcome::kNotFound);
  EXPECT_EQ(controller->captureNow(), RoundController::ManualTake::kNoRound);
}

TEST_F(RoundControllerTest, AStringWithADamagedBlockCountIsRefusedNotWalked) {
  const log::RowId ups = makeString(3);
  for (const char* sql : {"UPDATE battery_string SET block_count = 0", "UPDATE battery_string SET block_count = -5",
                          "UPDATE battery_string SET block_count = 99999"}) {
    log::testing::queryColumn(path, sql);
    const auto outcome = controller->chooseString(ups);
    EXPECT_EQ(outcome.kind, RoundController::Outcome::kRefused) << sql;
    EXPECT_FALSE(controller->hasString()) << sql;
    reply(5000, 13500);
    EXPECT_EQ(controller->captureNow(), RoundController::ManualTake::kNoRound) << sql;
  }
}

TEST_F(RoundControllerTest, TheWatchSaysWhenReadingsStopAndWhenTheyComeBack) {
  makeString(2);
  ASSERT_TRUE(controller->chooseString("DC1", "UPS-A"));
  reply(5000, 13500);
  EXPECT_TRUE(controller->readingWatch().isActive());
  controller->readingWatchTimer();
  reply(5000, 13500);
  EXPECT_EQ(view.coming, (std::vector<bool>{true, false, true}));
}

namespace {

// The child: the same log, a round walked block by block; after each take is shown it sends
// the position, and it goes on until it is killed.
[[noreturn]] void walkUntilKilled(const std::string& path, int fd) {
  auto opened = log::openSqliteLog(path, 0);
  if (!opened.log) ::_exit(1);
  RecordingRoundView view;
  log::TimeMs now = kStartMs;
  RoundController c(view);
  c.setClock([&] { return now; });
  c.setDayOf(utcDay);
  c.setLog(opened.log.get());
  if (!c.chooseString("DC1", "LONG")) ::_exit(2);
  view.onTaken = [&](int position) { (void)!::write(fd, &position, sizeof position); };
  for (int i = 0; i < 100'000; ++i) {
    const auto r = static_cast<std::uint16_t>(4000 + (i % 50) * 20);
    for (int k = 0; k < 2; ++k, now += 500) c.liveReading(liveSample(kRawOverload, kRawVoltageOverload));
    for (int k = 0; k < 4; ++k, now += 500) c.liveReading(liveSample(r, 13500));
  }
  ::_exit(3);
}

}  // namespace

TEST_F(RoundControllerTest, AKilledRoundIsTakenUpAgainWithEveryTakeItShowed) {
  makeString(200, "LONG");
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(fds[0]);
    walkUntilKilled(path, fds[1]);
  }
  ::close(fds[1]);
  std::vector<int> shown;
  int position = 0;
  while (shown.size() < 40 && ::read(fds[0], &position, sizeof position) == sizeof position) shown.push_back(position);
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  // What it sent before the kill, to the last byte.
  while (::read(fds[0], &position, sizeof position) == sizeof position) shown.push_back(position);
  ::close(fds[0]);
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_GE(shown.size(), 40u);

  controller->offerResume();
  ASSERT_EQ(view.offered.size(), 1u);
  EXPECT_EQ(view.offered[0].state, log::RoundState::kRunning);
  ASSERT_TRUE(controller->resume(view.offered[0].id));
  for (const int p : shown) EXPECT_TRUE(view.takes.at(static_cast<std::size_t>(p - 1))) << p;
  // Taken in order from block 1: the next block is offered after the last shown (or one
  // the kill caught between its commit and the screen).
  const int next = view.offer().position;
  EXPECT_TRUE(next == shown.back() + 1 || next == shown.back() + 2) << next;
  EXPECT_EQ(log::testing::integrity(path), "ok");
}

}  // namespace varnodek::maintenance
