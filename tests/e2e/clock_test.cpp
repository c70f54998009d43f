// Clock set against the simulator: the three steps carry the PC's time and the instrument
// keeps it, or a refused step ends the exchange with the failure text; polling resumes.
#include <QDateTime>
#include <QSignalSpy>
#include <string>
#include <tuple>
#include <vector>

#include "e2e/e2e_fixture.h"
#include "protocol/hex.h"

namespace varnodek::e2e {
namespace {

const QDateTime kPcTime(QDate(2021, 1, 30), QTime(3, 29, 42));
const QString kFailure = QStringLiteral("同步失败，请重试");

using Step = std::tuple<int, int, int>;  // Addr0, Dat1, Dat0
const std::vector<Step> kSteps = {{0, 21, 1}, {1, 30, 3}, {2, 29, 42}};

struct ClockCase {
  const char* name;
  std::vector<std::string> flags;
  QString status;
  std::size_t stepsSent;
};

void PrintTo(const ClockCase& c, std::ostream* os) { *os << c.name; }

class ClockTest : public HostOnSimTest, public ::testing::WithParamInterface<ClockCase> {
 protected:
  std::vector<Step> clockStepsWritten() const {
    std::vector<Step> steps;
    for (const Bytes& frame : tap.written)
      if (const auto r = parseRequest(frame); r && r->FunCode == FunClock)
        steps.emplace_back(r->Addr0, r->Dat1, r->Dat0);
    return steps;
  }
};

TEST_P(ClockTest, EndsWithTheInstrumentsAnswerAndPollingResumes) {
  const ClockCase& c = GetParam();
  startSim(c.flags);
  startHost();
  controller().setClock([] { return kPcTime; });
  waitLinked();
  ASSERT_TRUE(waitLiveReplies(1));
  QSignalSpy timeouts(&controller().SetTimeError(), &QTimer::timeout);
  click("Button2");

  ASSERT_TRUE(QTest::qWaitFor([&] { return window->statusText() == c.status; }, kWaitMs))
      << window->statusText().toStdString();
  // The exchange's one-second time-out passes without changing the outcome.
  ASSERT_TRUE(QTest::qWaitFor([&] { return timeouts.count() > 0; }, kWaitMs));
  EXPECT_EQ(window->statusText(), c.status);
  EXPECT_EQ(clockStepsWritten(), std::vector<Step>(kSteps.begin(), kSteps.begin() + c.stepsSent));
  EXPECT_TRUE(controller().comunication().isActive());
  EXPECT_TRUE(waitLiveReplies(1));
  if (c.status != kFailure) {
    // The instrument now keeps the PC's time.
    EXPECT_NE(sim->log().find("(clock 2021-01-30 03:29:42)"), std::string::npos) << tail(sim->log(), kLogLinesShown);
  }
}

// The command right after a poll went out, before its reply: the reply must reach the
// host on its own, not in one chunk with the answer to the first step.
TEST_F(HostOnSimTest, ClockSetPressedWhileAPollIsOnItsWaySucceeds) {
  startSim({});
  startHost(false);
  waitLinked();
  for (int attempt = 0; attempt < 3; ++attempt) {
    SCOPED_TRACE(attempt);
    const std::size_t before = tap.written.size();
    const Bytes live = bytesOf(liveRequest(kDeviceAddr));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tap.written.size() > before && tap.written.back() == live; }, kWaitMs));
    click("Button2");
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->statusText().endsWith(QStringLiteral("同步成功")); }, kWaitMs))
        << window->statusText().toStdString();
    EXPECT_FALSE(window->statusText().contains(kFailure)) << window->statusText().toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(Steps, ClockTest,
                         ::testing::Values(ClockCase{"Accepted", {}, QStringLiteral("2021-01-30 03:29:42同步成功"), 3},
                                           ClockCase{"YearMonthRefused", {"--refuse-clock-step", "0"}, kFailure, 1},
                                           ClockCase{"DayHourRefused", {"--refuse-clock-step", "1"}, kFailure, 2},
                                           ClockCase{"MinuteSecondRefused", {"--refuse-clock-step", "2"}, kFailure, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace varnodek::e2e
