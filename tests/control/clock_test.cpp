// Clock set: the time stamp, the three acknowledged steps, refusal, silence and the
// time-out of a later command.
#include <string>

#include "controller_fixture.h"

namespace varnodek::testing {
namespace {

// The six sent values (21, 1, 30, 3, 29, 42) all differ, so two swapped bytes fail a comparison.
// The one-digit month and hour check the zero padding in kStamp.
const QDateTime kNow(QDate(2021, 1, 30), QTime(3, 29, 42));
const QString kStamp = "2021-01-30 03:29:42";
const QString kFailure = "同步失败，请重试";

class ClockTest : public ControllerTest {
 protected:
  // The order matters: giveCounts asserts that the counts request was the latest one, and the link
  // reply is what leads to it.
  void SetUp() override {
    ctl->setClock([] { return kNow; });
    linkUp();
    giveCounts({});
  }

  void ack(std::uint8_t step, bool accepted = true) { comm.push(encodeClockReply(kDeviceAddr, step, accepted)); }
  RequestFields step(std::uint8_t s, std::uint8_t a, std::uint8_t b) { return clockRequest(kDeviceAddr, s, a, b); }
};

// Each request carries the step number and two of the six time bytes, and the next goes out only
// after the step before it is acknowledged. The year goes as its offset from 2000, so 2021 is sent
// as 21.
TEST_F(ClockTest, ThreeSteps_CarryTheLocalTime_AndSuccessIsAppended) {
  ctl->syncClock();
  EXPECT_FALSE(ctl->comunication().isActive());
  EXPECT_EQ(settles, std::vector<int>{kClockSettle});
  EXPECT_EQ(view.status, kStamp);
  EXPECT_EQ(st().SyncTime, (std::array<std::uint8_t, 6>{21, 1, 30, 3, 29, 42}));
  EXPECT_EQ(lastRequest(), step(0, 21, 1));
  EXPECT_TRUE(ctl->SetTimeError().isActive());

  ack(0);
  EXPECT_EQ(lastRequest(), step(1, 30, 3));
  ack(1);
  EXPECT_EQ(lastRequest(), step(2, 29, 42));
  EXPECT_FALSE(ctl->comunication().isActive());
  ack(2);
  EXPECT_EQ(view.status, kStamp + "同步成功");
  EXPECT_TRUE(st().SyncOK);
  EXPECT_TRUE(ctl->comunication().isActive());

  ctl->SetTimeErrorTimer();  // after a success the time-out has no effect and keeps ticking
  EXPECT_EQ(view.status, kStamp + "同步成功");
  EXPECT_TRUE(ctl->SetTimeError().isActive());
}

class ClockRefusal : public ClockTest, public ::testing::WithParamInterface<int> {};

TEST_P(ClockRefusal, ShowsFailure_AndTurnsPollingOn) {
  ctl->syncClock();
  // Accepts the steps before the refused one: for 2 it acknowledges 0 and 1, for 0 it does
  // nothing. The frame count is taken after this, so the last check shows that a refusal sends no
  // further request.
  for (int s = 0; s < GetParam(); ++s) ack(static_cast<std::uint8_t>(s));
  const std::size_t before = frameCount();
  ack(static_cast<std::uint8_t>(GetParam()), false);
  EXPECT_EQ(view.status, kFailure);
  EXPECT_FALSE(st().SyncOK);
  EXPECT_TRUE(ctl->comunication().isActive());
  EXPECT_EQ(frameCount(), before);
}

INSTANTIATE_TEST_SUITE_P(Steps, ClockRefusal, ::testing::Values(0, 1, 2));

TEST_F(ClockTest, Silence_FailsAtTimeOut_PollingStaysOff) {
  ctl->syncClock();
  // Calls the timer's handler directly instead of waiting. Unlike a refusal, a time-out leaves
  // polling off.
  ctl->SetTimeErrorTimer();
  EXPECT_EQ(view.status, kFailure);
  EXPECT_FALSE(ctl->SetTimeError().isActive());
  EXPECT_FALSE(ctl->comunication().isActive());
  ctl->showLive();  // live mode brings polling back
  EXPECT_TRUE(ctl->comunication().isActive());
}

TEST_F(ClockTest, LateSuccess_FollowsTheFailureText) {
  ctl->syncClock();
  ack(0);
  ack(1);
  ctl->SetTimeErrorTimer();
  ack(2);
  // Success is appended to whatever the status holds, here the failure text and not the stamp.
  EXPECT_EQ(view.status, kFailure + "同步成功");
  EXPECT_TRUE(ctl->comunication().isActive());
}

TEST_F(ClockTest, SecondCommand_AfterEarlierSuccess_GetsItsFullSecond) {
  ctl->syncClock();
  ack(0);
  ack(1);
  ack(2);
  ASSERT_TRUE(ctl->SetTimeError().isActive());
  // The earlier exchange's timer, still running, with its second nearly gone.
  ctl->SetTimeError().start(1);

  // start(1) also set the interval to 1 ms, so kClockTimeout below shows a real restart and not
  // just a timer left running.
  ctl->syncClock();
  EXPECT_FALSE(st().SyncOK);
  EXPECT_TRUE(ctl->SetTimeError().isActive());
  EXPECT_EQ(ctl->SetTimeError().interval(), kClockTimeout);
  ack(0);
  ack(1);
  ack(2);
  EXPECT_EQ(view.status, kStamp + "同步成功");
}

struct IgnoredAck {
  const char* name;
  std::vector<std::uint8_t> chunk;
  friend void PrintTo(const IgnoredAck& c, std::ostream* os) { *os << c.name; }
};

class ClockReplyIgnored : public ClockTest, public ::testing::WithParamInterface<IgnoredAck> {};

TEST_P(ClockReplyIgnored, NeitherAdvancesNorFails) {
  ctl->syncClock();
  const std::size_t before = frameCount();
  comm.push(GetParam().chunk);
  EXPECT_EQ(frameCount(), before);
  EXPECT_EQ(view.status, kStamp);
  EXPECT_FALSE(ctl->comunication().isActive());
}

// TooShort is five reply bytes and a correct CRC, and Byte2NotZero has its CRC recomputed, so both
// must be ignored for their shape and not their checksum. UnknownStep refuses step 3, past the
// last step 2, and must not bring up the failure text.
INSTANTIATE_TEST_SUITE_P(Replies, ClockReplyIgnored,
                         ::testing::Values(IgnoredAck{"EmptyPayload", hexBytes("FF FF")},  // too short to be a step
                                           IgnoredAck{"TooShort", truncated(encodeClockReply(kDeviceAddr, 0, true), 7)},
                                           IgnoredAck{"Byte2NotZero",
                                                      withByte(encodeClockReply(kDeviceAddr, 0, true), 2, 1)},
                                           IgnoredAck{"UnknownStep", encodeClockReply(kDeviceAddr, 3, false)},
                                           IgnoredAck{"BadCrc", hexBytes("01 05 00 00 00 00 00 00")}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace varnodek::testing
