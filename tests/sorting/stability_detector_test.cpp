// The stability rule by tables of reading sequences: one row a situation, the captures it
// must give (at which reading, with which medians).
#include "sorting/stability_detector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varnodek::sorting {
namespace {

constexpr TimeMs kPoll = 1000;

// A reading a second: resistance and voltage, or a sentinel ("OL").
struct Step {
  double r = 0;
  double v = 0;
  bool sentinel = false;
  int verdict = 1;
};
Step ol() { return {0, 0, true, 0}; }

struct Expected {
  std::size_t at;  // index of the reading that completes the capture
  double r;
  double v;
};

struct Case {
  std::string name;
  std::vector<Step> steps;
  std::vector<Expected> captures;
  DetectorSettings settings{};
  TimeMs interval = kPoll;
};

std::vector<Step> held(double r, double v, int n) { return std::vector<Step>(static_cast<std::size_t>(n), {r, v}); }

std::vector<Step> join(std::initializer_list<std::vector<Step>> parts) {
  std::vector<Step> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

std::vector<Case> cases() {
  DetectorSettings floor5;
  floor5.floorMilliohm = 5;
  DetectorSettings window5;
  window5.window = 5;
  DetectorSettings gap1500;
  gap1500.maxGapMs = 1500;
  return {
      {"SteadyCell_CapturedAtTheThirdReading", held(25.0, 3.650, 3), {{2, 25.0, 3.650}}},
      {"HeldForAMinute_CapturedOnce", held(25.0, 3.650, 60), {{2, 25.0, 3.650}}},
      {"Drifting_CapturedOnceItSettles",
       {{30.0, 3.6}, {28.0, 3.6}, {26.5, 3.6}, {25.6, 3.6}, {25.5, 3.6}, {25.45, 3.6}, {25.5, 3.6}},
       {{5, 25.5, 3.6}}},
      // ±1% of 25 mΩ is 0.25 mΩ; the median is 25.
      {"NoisyWithinTolerance_Captured", {{25.0, 3.65}, {25.24, 3.651}, {24.76, 3.649}}, {{2, 25.0, 3.650}}},
      {"NoisyBeyondTolerance_NotCaptured",
       {{25.0, 3.65}, {25.3, 3.65}, {24.7, 3.65}, {25.0, 3.65}, {25.3, 3.65}, {24.7, 3.65}},
       {}},
      // Below 5 mΩ the absolute tolerance (0.05 mΩ) is the larger one.
      {"SmallResistance_AbsoluteToleranceApplies", {{2.00, 3.3}, {2.05, 3.3}, {1.95, 3.3}}, {{2, 2.00, 3.3}}},
      {"SmallResistance_BeyondAbsoluteTolerance", {{2.00, 3.3}, {2.06, 3.3}, {1.95, 3.3}}, {}},
      {"VoltageDrift_BeyondTwoMillivolts_NotCaptured", {{25.0, 3.650}, {25.0, 3.653}, {25.0, 3.647}}, {}},
      {"VoltageOnTheEdge_Captured", {{25.0, 3.650}, {25.0, 3.652}, {25.0, 3.648}}, {{2, 25.0, 3.650}}},
      {"TenCellsWithGaps_TenCaptures",
       join({held(20, 3.6, 4), {ol()}, held(21, 3.6, 4), {ol()}, held(22, 3.6, 4), {ol()}, held(23, 3.6, 4), {ol()},
             held(24, 3.6, 4), {ol()}, held(25, 3.6, 4), {ol()}, held(26, 3.6, 4), {ol()}, held(27, 3.6, 4), {ol()},
             held(28, 3.6, 4), {ol()}, held(29, 3.6, 4)}),
       {{2, 20, 3.6},
        {7, 21, 3.6},
        {12, 22, 3.6},
        {17, 23, 3.6},
        {22, 24, 3.6},
        {27, 25, 3.6},
        {32, 26, 3.6},
        {37, 27, 3.6},
        {42, 28, 3.6},
        {47, 29, 3.6}}},
      // A sentinel is the probes coming off: the run restarts and the cell may be taken again.
      {"SentinelInTheMiddleOfSettling_RunRestarts", join({held(25, 3.6, 2), {ol()}, held(25, 3.6, 3)}),
       {{5, 25, 3.6}}},
      {"SentinelAfterACapture_ReArms", join({held(25, 3.6, 3), {ol()}, held(25, 3.6, 3)}),
       {{2, 25, 3.6}, {6, 25, 3.6}}},
      {"ProbesOnNothing_BelowTheFloor_NeverCaptured", held(0.5, 0.0, 10), {}, floor5},
      {"AtTheFloorIsNotAbove", held(5.0, 3.6, 5), {}, floor5},
      {"LongerWindow_NeedsFiveReadings", held(25, 3.6, 6), {{4, 25, 3.6}}, window5},
      // A dip below the floor breaks the run but is not the probes coming off.
      {"BelowFloorForASecond_NoSecondCapture", join({held(25, 3.6, 3), held(1, 3.6, 1), held(25, 3.6, 3)}),
       {{2, 25, 3.6}}, floor5},
      // Below the floor from t=3 s to the next usable reading at t=5 s: off for 2 s.
      {"BelowFloorForTwoSeconds_ReArms", join({held(25, 3.6, 3), held(1, 3.6, 2), held(25, 3.6, 3)}),
       {{2, 25, 3.6}, {7, 25, 3.6}}, floor5},
      // Readings two seconds apart: a slow poll is not the probes coming off.
      {"SlowPoll_HeldCellCapturedOnce", held(25, 3.6, 7), {{2, 25, 3.6}}, {}, 2000},
      // The same readings with a gap limit below their spacing: never one run.
      {"ReadingsFurtherApartThanTheGapLimit_NoRun", held(25, 3.6, 7), {}, gap1500, 2000},
      {"ReadingsWithinTheGapLimit_Captured", held(25, 3.6, 3), {{2, 25, 3.6}}, gap1500, 1500},
  };
}

class StabilityRule : public ::testing::TestWithParam<Case> {};

TEST_P(StabilityRule, GivesTheExpectedCaptures) {
  const Case& c = GetParam();
  StabilityDetector detector(c.settings);
  std::vector<std::pair<std::size_t, CapturedValues>> got;
  for (std::size_t i = 0; i < c.steps.size(); ++i) {
    const Step& s = c.steps[i];
    DetectorReading reading;
    reading.timeMs = static_cast<TimeMs>(i) * c.interval;
    reading.sentinel = s.sentinel;
    if (!s.sentinel) {
      reading.resistanceMilliohm = s.r;
      reading.voltageVolt = s.v;
      reading.temperatureCelsius = 25.0;
    }
    reading.verdict = s.verdict;
    if (auto capture = detector.add(reading)) got.emplace_back(i, *capture);
  }
  ASSERT_EQ(got.size(), c.captures.size());
  for (std::size_t k = 0; k < got.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(got[k].first, c.captures[k].at);
    EXPECT_NEAR(got[k].second.resistanceMilliohm, c.captures[k].r, 1e-9);
    EXPECT_NEAR(got[k].second.voltageVolt, c.captures[k].v, 1e-9);
    EXPECT_FALSE(got[k].second.manual);
  }
}

INSTANTIATE_TEST_SUITE_P(Sequences, StabilityRule, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return info.param.name; });

DetectorReading reading(TimeMs t, double r, double v, int verdict = 1) {
  DetectorReading x;
  x.timeMs = t;
  x.resistanceMilliohm = r;
  x.voltageVolt = v;
  x.verdict = verdict;
  return x;
}

TEST(StabilityDetector, CaptureTakesTheMediansAndTheLastVerdict) {
  StabilityDetector d;
  EXPECT_FALSE(d.add(reading(0, 25.1, 3.651, 1)));
  EXPECT_FALSE(d.add(reading(1000, 24.9, 3.649, 1)));
  const auto c = d.add(reading(2000, 25.0, 3.650, 2));
  ASSERT_TRUE(c);
  EXPECT_DOUBLE_EQ(c->resistanceMilliohm, 25.0);
  EXPECT_DOUBLE_EQ(c->voltageVolt, 3.650);
  EXPECT_EQ(c->verdict, 2);
  EXPECT_EQ(c->timeMs, 2000);
  EXPECT_FALSE(c->temperatureCelsius);
}

TEST(StabilityDetector, LostRepliesWhileHeld_NoSecondCapture) {
  StabilityDetector d;
  for (int i = 0; i < 3; ++i) d.add(reading(i * 1000, 25, 3.6));
  EXPECT_FALSE(d.armed());
  // Ten seconds of silence, then the same cell still on the probes.
  for (int i = 12; i < 20; ++i) EXPECT_FALSE(d.add(reading(i * 1000, 25, 3.6))) << i;
}

TEST(StabilityDetector, ReArmTimeCountsFromTheFirstUnusableReading) {
  DetectorSettings s;
  s.floorMilliohm = 5;
  StabilityDetector d(s);
  for (int i = 0; i < 3; ++i) d.add(reading(i * 1000, 25, 3.6));
  d.add(reading(3000, 0.1, 0.0));
  d.add(reading(4499, 0.1, 0.0));
  EXPECT_FALSE(d.armed());
  d.add(reading(4500, 0.1, 0.0));
  EXPECT_TRUE(d.armed());
}

TEST(StabilityDetector, ManualCaptureTakesTheRunSoFarAndDisarms) {
  StabilityDetector d;
  EXPECT_FALSE(d.captureNow(0)) << "nothing on the probes";
  d.add(reading(0, 30, 3.60));
  d.add(reading(1000, 26, 3.62));
  const auto c = d.captureNow(1000);
  ASSERT_TRUE(c);
  EXPECT_TRUE(c->manual);
  EXPECT_DOUBLE_EQ(c->resistanceMilliohm, 28);
  EXPECT_DOUBLE_EQ(c->voltageVolt, 3.61);
  // The cell is not taken again by the rule while it stays on the probes.
  for (int i = 2; i < 10; ++i) EXPECT_FALSE(d.add(reading(i * 1000, 26, 3.62)));
}

// Replies stopped (history mode in the main window, a pulled cable) and came back: the
// readings from before the silence are not part of the run, and Space takes nothing from a
// reading older than the poll.
TEST(StabilityDetector, SilenceBreaksTheRunAndStaleReadingsAreNotTakenByHand) {
  DetectorSettings s;
  s.maxGapMs = 1250;
  StabilityDetector d(s);
  d.add(reading(0, 25, 3.60));
  d.add(reading(1000, 25, 3.60));
  EXPECT_FALSE(d.captureNow(1000 + 1251)) << "the last reading is older than the poll";
  // Ten seconds later one reading of the same cell: with the two old ones it would settle.
  EXPECT_FALSE(d.add(reading(11000, 25, 3.60))) << "captured from readings ten seconds old";
  const auto hand = d.captureNow(11200);
  ASSERT_TRUE(hand);
  EXPECT_EQ(hand->timeMs, 11000);

  // The gap limit follows a new poll interval without forgetting what is held.
  StabilityDetector held(s);
  for (int i = 0; i < 3; ++i) held.add(reading(i * 1000, 25, 3.60));
  ASSERT_FALSE(held.armed());
  held.setMaxGapMs(2500);
  EXPECT_FALSE(held.armed()) << "a held cell stays taken";
  EXPECT_FALSE(held.add(reading(4000, 25, 3.60)));
}

TEST(StabilityDetector, UnreadableVoltageIsNotUsable) {
  DetectorReading x = reading(0, 25, 3.6);
  x.voltageVolt.reset();
  EXPECT_FALSE(isUsable(x, {}));
  StabilityDetector d;
  for (int i = 0; i < 5; ++i) {
    x.timeMs = i * 1000;
    EXPECT_FALSE(d.add(x));
  }
}

TEST(Median, OddAndEvenCounts) {
  EXPECT_DOUBLE_EQ(median({3, 1, 2}), 2);
  EXPECT_DOUBLE_EQ(median({4, 1, 2, 3}), 2.5);
  EXPECT_DOUBLE_EQ(median({7}), 7);
}

}  // namespace
}  // namespace varnodek::sorting
