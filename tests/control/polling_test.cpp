// Live polling: counts first, then live frames; the count texts, the live texts and the
// verdict labels; replies too short for their layout are dropped.
#include <optional>
#include <string>

#include "controller_fixture.h"

namespace varnodek::testing {
namespace {

// Starts each test with the link up but no counts given. A tick of comunicationTimer then still
// asks for the counts; a test has to call giveCounts before the ticks turn into live requests.
class PollingTest : public ControllerTest {
 protected:
  void SetUp() override { linkUp(); }

  // The tick goes first so that the reply answers an outstanding live request. Without counts the
  // tick would ask for those again and the ASSERT would fail. An ASSERT leaves only this helper,
  // so the calling test runs on after such a failure.
  void pushLive(const LiveFields& l) {
    ctl->comunicationTimer();
    ASSERT_EQ(st().LastFunCode, FunLive);
    comm.push(encodeLiveReply(kDeviceAddr, l));
  }

  // Varies only the verdict. The other fields are a plain reading: 123 shows as " 0.123", 4000
  // with three decimals as " 4.000" and 250 tenths of a degree as " 25.0".
  LiveFields reading(std::uint8_t verdict) {
    LiveFields l;
    l.resistance = 123;
    l.voltage = 4000;
    l.voltageDecimals = 3;
    l.temperature = 250;
    l.verdict = verdict;
    return l;
  }
};

TEST_F(PollingTest, AsksForCountsUntilTheyArrive_ThenOnlyLiveFrames) {
  ctl->comunicationTimer();
  EXPECT_EQ(hexText(comm.lastFrame()), "01 02 00 02 00 00 D9 CA");
  ctl->comunicationTimer();  // unanswered: asked again
  EXPECT_EQ(hexText(comm.lastFrame()), "01 02 00 02 00 00 D9 CA");

  // 300 does not fit in one byte, so it fails if only half of the count is read. 65535 is the top
  // of the 16-bit range and would come out as -1 if the count were taken as signed.
  giveCounts({300, 1, 2, 3, 4, 5, 6, 7, 8, 65535});
  const std::array<QString, 10> expected = {"300", "1", "2", "3", "4", "5", "6", "7", "8", "65535"};
  EXPECT_EQ(view.countTexts, expected);
  EXPECT_EQ(st().MemCount[0], 300);
  EXPECT_EQ(st().MemCount[9], 65535);

  // None of these ticks is answered: a missing live reply repeats the live request and does not
  // lead back to asking for counts.
  for (int i = 0; i < 3; ++i) {
    ctl->comunicationTimer();
    EXPECT_EQ(hexText(comm.lastFrame()), "01 04 00 00 00 01 31 CA");
  }
}

TEST_F(PollingTest, AllZeroCounts_SetEveryLabelAndCountsReady) {
  // Ten zeros are still an answer. Readiness must hang on the reply having arrived, not on a count
  // being nonzero, or an empty instrument would be asked for counts forever.
  giveCounts({});
  for (const auto& t : view.countTexts) EXPECT_EQ(t, "0");
  ctl->comunicationTimer();
  EXPECT_EQ(lastRequest()->FunCode, FunLive);
}

TEST_F(PollingTest, VerdictLabels_FollowEachReading_OtherVerdictsLeaveThemAlone) {
  giveCounts({});
  struct Step {
    std::uint8_t verdict;
    bool pass, warning, fail;
  };
  // The order matters, because each step starts from the labels the step before left. 7 follows a
  // pass and 255 follows a warning, so both must keep the label that is up; 0 then takes all three
  // down.
  const Step steps[] = {{3, false, false, true}, {1, true, false, false},   {7, true, false, false},
                        {2, false, true, false}, {255, false, true, false}, {0, false, false, false},
                        {4, false, false, false}};
  for (const auto& s : steps) {
    SCOPED_TRACE(int{s.verdict});
    pushLive(reading(s.verdict));
    EXPECT_EQ(view.verdict(VerdictLabel::PASS), s.pass);
    EXPECT_EQ(view.verdict(VerdictLabel::WARNING), s.warning);
    EXPECT_EQ(view.verdict(VerdictLabel::FAIL), s.fail);
  }
}

struct LiveCase {
  const char* name;
  LiveFields fields;
  const char* resistance;
  const char* voltage;
  const char* temperature;
  std::optional<QString> unit;  // nullopt: the unit label is left alone
  friend void PrintTo(const LiveCase& c, std::ostream* os) { *os << c.name; }
};

class LiveTexts : public PollingTest, public ::testing::WithParamInterface<LiveCase> {};

TEST_P(LiveTexts, ReachTheView) {
  giveCounts({});
  pushLive(GetParam().fields);
  EXPECT_EQ(view.resistanceText, GetParam().resistance);
  EXPECT_EQ(view.voltageText, GetParam().voltage);
  EXPECT_EQ(view.temperatureText, GetParam().temperature);
  // The history is checked instead of the last unit, so an unwanted write shows up even if it sets
  // the same text. With a unit expected there must be exactly one write.
  if (GetParam().unit) {
    EXPECT_EQ(view.unitHistory, std::vector<QString>{*GetParam().unit});
  } else {
    EXPECT_TRUE(view.unitHistory.empty());
  }
}

// 0xFF38 is 65336, which as a signed 16-bit number is 65336 - 65536 = -200 tenths, hence "-20.0".
// In NoReading the ordinary voltage 4000 turns into dashes along with the resistance, while 12345
// in the last case still shows as "OL" beside the same resistance value.
INSTANTIATE_TEST_SUITE_P(
    Readings, LiveTexts,
    ::testing::Values(
        LiveCase{"MilliOhm", {123, 0, 4000, 3, 250, 1}, " 0.123", " 4.000", " 25.0", QString("mΩ")},
        LiveCase{"Ohm", {123, 9, 4000, 4, 0xFF38, 1}, " 0.123", " ", "-20.0", QString("Ω")},
        LiveCase{"ResistanceOverload", {0xFFFF, 0, 4000, 3, 250, 3}, "OL", " 4.000", " 25.0", std::nullopt},
        LiveCase{"NoReading", {0xFFFE, 0, 4000, 3, 22222, 0}, "-----", "-----", "-----", std::nullopt},
        LiveCase{"VoltageOverloadBeatsNoReading", {0xFFFE, 0, 12345, 3, 0xFFFF, 0}, "-----", "OL", "OL", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct ShortReply {
  const char* name;
  std::uint8_t expecting;  // function code of the latest request
  std::vector<std::uint8_t> chunk;
  friend void PrintTo(const ShortReply& c, std::ostream* os) { *os << c.name; }
};

// Fields past a short reply's end would read as zero: wrong counts, a blank reading.
class ShortReplyDropped : public PollingTest, public ::testing::WithParamInterface<ShortReply> {};

// A counts case needs no tick here: link-up must already have left the counts request as the
// latest one. A live case has to get its counts first, and the ASSERT on LastFunCode checks that
// either path ended where the case expects.
TEST_P(ShortReplyDropped, LeavesStateAndViewAlone) {
  if (GetParam().expecting == FunLive) {
    giveCounts({7});
    ctl->comunicationTimer();
  }
  ASSERT_EQ(st().LastFunCode, GetParam().expecting);
  // Taken as a baseline because giveCounts has already written the count texts in the live cases.
  // No live reply was pushed before, so the live and verdict calls can be compared with zero.
  const auto countCalls = view.countTextCalls;
  const bool countsReady = st().CountsReady;
  comm.push(GetParam().chunk);
  EXPECT_EQ(st().CountsReady, countsReady);
  EXPECT_EQ(view.countTextCalls, countCalls);
  EXPECT_EQ(view.liveTextCalls, 0);
  EXPECT_EQ(view.verdictCalls, 0);
}

// The echoed request is the very frame the poll sends, so its checksum is right and only its
// length gives it away. FF FF is the start value of the Modbus CRC, and therefore the checksum of
// no bytes at all.
INSTANTIATE_TEST_SUITE_P(
    Replies, ShortReplyDropped,
    ::testing::Values(ShortReply{"RepeatedLinkReplyAsCounts", FunCounts, encodeLinkReply(kDeviceAddr)},
                      ShortReply{"TruncatedCounts", FunCounts,
                                 truncated(encodeCountsReply(kDeviceAddr, std::array<int, 10>{1, 2}), 24)},
                      ShortReply{"EchoedLiveRequest", FunLive, hexBytes("01 04 00 00 00 01 31 CA")},
                      ShortReply{"EmptyPayload", FunLive, hexBytes("FF FF")},
                      ShortReply{"TruncatedLive", FunLive, truncated(encodeLiveReply(kDeviceAddr, {}), 13)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PollingTest, LongerLiveReply_IsReadAsItIs) {
  giveCounts({});
  ctl->comunicationTimer();
  LiveFields l{123, 0, 4000, 3, 250, 2};
  auto reply = encodeLiveReply(kDeviceAddr, l);
  // Takes the old CRC off, adds one byte and appends a new CRC. The reply is then one byte too
  // long but passes the checksum, so only the handling of its length is tested.
  reply.resize(reply.size() - 2);
  reply.push_back(0x00);
  appendCrc(reply);
  comm.push(reply);
  EXPECT_EQ(view.resistanceText, " 0.123");
  EXPECT_TRUE(view.verdict(VerdictLabel::WARNING));
}

// --- stale readings ---

class LiveWatchTest : public PollingTest {
 protected:
  // GoogleTest calls just the most derived SetUp, so the link-up of the base has to be called by
  // hand. With the counts given, each tick in these tests is a live poll.
  void SetUp() override {
    PollingTest::SetUp();
    giveCounts({});
  }
  const QString noData = QStringLiteral("未收到数据");
};

// The tests call liveWatchTimer themselves instead of waiting three seconds; the timer's interval
// and single-shot setting are checked separately.
TEST_F(LiveWatchTest, SilenceGreysThePanel_TheNextReplyRestoresIt) {
  pushLive(reading(1));
  EXPECT_TRUE(ctl->liveWatch().isActive());
  EXPECT_EQ(ctl->liveWatch().interval(), 3000);
  EXPECT_TRUE(ctl->liveWatch().isSingleShot());
  EXPECT_FALSE(view.liveStale);

  // Polls go out but nothing comes back; then the watch runs out.
  for (int i = 0; i < 3; ++i) ctl->comunicationTimer();
  ctl->liveWatchTimer();
  EXPECT_TRUE(view.liveStale);
  EXPECT_TRUE(ctl->liveStale());
  EXPECT_EQ(view.status, noData);
  // The texts and the verdict stay: greyed, not blanked.
  EXPECT_EQ(view.resistanceText, QStringLiteral(" 0.123"));
  EXPECT_TRUE(view.verdict(VerdictLabel::PASS));
  // Running out again changes nothing more.
  ctl->liveWatchTimer();
  EXPECT_EQ(view.staleHistory, (std::vector<bool>{true}));

  pushLive(reading(3));
  EXPECT_FALSE(view.liveStale);
  // The notice is taken down by the reading that ends the silence, and the watch runs again for
  // the next silence.
  EXPECT_EQ(view.status, QString());
  EXPECT_TRUE(view.verdict(VerdictLabel::FAIL));
  EXPECT_TRUE(ctl->liveWatch().isActive());
  EXPECT_EQ(view.staleHistory, (std::vector<bool>{true, false}));
}

TEST_F(LiveWatchTest, ANewerStatusTextIsNotClearedByTheNextReply) {
  pushLive(reading(1));
  ctl->liveWatchTimer();
  // Replaces the notice while the panel is still stale. The next reading must lift the grey but
  // clear the status only if it still holds the notice, or it would wipe a message the user has
  // not read.
  view.setStatusText(QStringLiteral("同步失败，请重试"));
  pushLive(reading(1));
  EXPECT_FALSE(view.liveStale);
  EXPECT_EQ(view.status, QStringLiteral("同步失败，请重试"));
}

TEST_F(LiveWatchTest, RejectedOrShortRepliesDoNotCountAsReadings) {
  pushLive(reading(1));
  ctl->liveWatchTimer();
  ctl->comunicationTimer();
  auto bad = encodeLiveReply(kDeviceAddr, reading(1));
  // Flipping the bits of the last byte breaks the checksum. The chunk after it is cut short
  // instead, so both ways of refusing a reply are tried while the panel is stale.
  bad.back() ^= 0xFF;
  comm.push(bad);
  comm.push(truncated(encodeLiveReply(kDeviceAddr, reading(1)), 12));
  EXPECT_TRUE(view.liveStale);
  EXPECT_EQ(view.status, noData);
}

TEST_F(LiveWatchTest, HistoryModeIsNotAffected) {
  pushLive(reading(1));
  ctl->showHistory();
  const auto statusBefore = view.statusHistory;
  // The watch running out in history mode leaves the panel and the status alone; the check is made
  // up for on the return to live mode.
  ctl->liveWatchTimer();
  EXPECT_FALSE(view.liveStale);
  EXPECT_TRUE(view.staleHistory.empty());
  EXPECT_EQ(view.statusHistory, statusBefore);

  // Back in live mode the readings are as old as they are: stale at once.
  ctl->showLive();
  EXPECT_TRUE(view.liveStale);
  EXPECT_EQ(view.status, noData);
}

TEST_F(LiveWatchTest, BackToLiveModeWithinTheWatchKeepsTheColours) {
  pushLive(reading(1));
  ctl->showHistory();
  ctl->showLive();
  EXPECT_FALSE(view.liveStale);
  EXPECT_TRUE(view.staleHistory.empty());
}

// Stale means that a reading was there and has aged. With none so far there is nothing to grey,
// whether the watch runs out or the mode changes.
TEST_F(LiveWatchTest, NothingIsGreyedBeforeTheFirstReading) {
  ctl->liveWatchTimer();
  ctl->showHistory();
  ctl->showLive();
  EXPECT_FALSE(view.liveStale);
  EXPECT_TRUE(view.staleHistory.empty());
  EXPECT_NE(view.status, noData);
}

}  // namespace
}  // namespace varnodek::testing
