// Axis ticks: numeric ranges to steps of 1, 2 or 5 times a power of ten, times to whole
// calendar steps; tables of ranges with the axis a reader expects, and the rules checked
// over many random ranges.
#include "report/nice_scale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

#include "util/calendar.h"
#include "util/splitmix64.h"

namespace varnodek::report {
namespace {

// The arguments for niceAxis come first (lo, hi, intervals, integer); min, max, step and decimals
// are the axis it must return.
struct AxisCase {
  const char* name;
  double lo, hi;
  int intervals;
  bool integer;
  double min, max, step;
  int decimals;
};

// GoogleTest finds this by argument-dependent lookup, so a failure prints the case's name instead
// of the raw bytes of the struct.
void PrintTo(const AxisCase& c, std::ostream* os) { *os << c.name; }

// The table cases run as suite "Ranges/Axis", while the plain TEST(Axis, ...) cases below run as
// "Axis". That is why one name can serve both, and why a filter of "Axis.*" leaves the table out.
class Axis : public ::testing::TestWithParam<AxisCase> {};

TEST_P(Axis, CoversTheRangeOnRoundSteps) {
  const AxisCase& c = GetParam();
  const NiceAxis a = niceAxis(c.lo, c.hi, c.intervals, c.integer);
  // Compares within a few units in the last place, because steps such as 0.2 or 0.05 have no exact
  // binary form. The count of decimals is an integer and must match exactly.
  EXPECT_DOUBLE_EQ(a.min, c.min);
  EXPECT_DOUBLE_EQ(a.max, c.max);
  EXPECT_DOUBLE_EQ(a.step, c.step);
  EXPECT_EQ(a.decimals, c.decimals);
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Ends are rounded outwards, which can force a larger step. "Volts" spans 0.077 over 4 intervals,
// about 0.019 each, but steps of 0.02 would need five intervals to get from 3.6 to 3.7, so the
// step becomes 0.05. Equal ends are widened (5 to 4.5 .. 5.5), except that an all-zero count
// starts at 0. A NaN or infinite end gives 0 .. 1, and zero intervals count as one. The names
// become part of the test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Ranges, Axis,
    ::testing::Values(
        AxisCase{"ZeroToTen", 0, 10, 5, false, 0, 10, 2, 0}, AxisCase{"CountsToSeven", 0, 7, 5, true, 0, 8, 2, 0},
        AxisCase{"CountsToNinetySeven", 0, 97, 5, true, 0, 100, 20, 0},
        AxisCase{"UnitRange", 0, 1, 5, false, 0, 1, 0.2, 1}, AxisCase{"Milliohms", 22.1, 27.9, 5, false, 22, 28, 2, 0},
        AxisCase{"SmallFractions", 0.013, 0.087, 5, false, 0, 0.1, 0.02, 2},
        AxisCase{"AcrossZero", -3.2, 4.7, 5, false, -4, 6, 2, 0},
        AxisCase{"Volts", 3.612, 3.689, 4, false, 3.6, 3.7, 0.05, 2},
        AxisCase{"Million", 0, 1e6, 5, false, 0, 1e6, 2e5, 0}, AxisCase{"Tiny", 0, 1e-7, 5, false, 0, 1e-7, 2e-8, 8},
        AxisCase{"EqualEnds", 5, 5, 5, false, 4.5, 5.5, 0.5, 1}, AxisCase{"EqualCounts", 3, 3, 5, true, 2, 4, 1, 0},
        AxisCase{"AllZero", 0, 0, 5, true, 0, 1, 1, 0}, AxisCase{"Swapped", 10, 0, 5, false, 0, 10, 2, 0},
        AxisCase{"NotANumber", kNaN, 5, 5, false, 0, 1, 0.2, 1}, AxisCase{"Infinite", 0, kInf, 5, false, 0, 1, 0.2, 1},
        AxisCase{"NoIntervalsAsked", 0, 10, 0, false, 0, 10, 10, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Axis, TicksAreExactDecimalsWithoutFloatingNoise) {
  const NiceAxis a = niceAxis(0, 0.3, 5);
  const std::vector<double> ticks = a.ticks();
  // Exact equality on purpose: three times 0.1 in doubles is 0.30000000000000004, which is not the
  // literal 0.3, so ticks made by plain multiplying or adding would fail.
  ASSERT_EQ(ticks, (std::vector<double>{0, 0.1, 0.2, 0.3}));
  const std::vector<double> volts = niceAxis(3.612, 3.689, 4).ticks();
  EXPECT_EQ(volts, (std::vector<double>{3.6, 3.65, 3.7}));
}

TEST(Axis, RandomRangesKeepTheRules) {
  // The fixed seed makes each run draw the same ranges, so a failure can be repeated.
  SplitMix64 random(25);
  for (int i = 0; i < 5000; ++i) {
    // Scales run from 1e-12 to 1e11. The ends are then drawn independently between -1 and 1 times
    // the scale, so about half the ranges arrive swapped, which is why the checks use min and max
    // of a and b.
    const double scale = std::pow(10.0, static_cast<double>(random.next() % 24) - 12);
    const double a = (static_cast<double>(random.next() % 2000001) - 1000000) / 1000000 * scale;
    const double b = (static_cast<double>(random.next() % 2000001) - 1000000) / 1000000 * scale;
    const int intervals = 1 + static_cast<int>(random.next() % 10);
    const bool integer = random.next() % 4 == 0;
    const NiceAxis axis = niceAxis(a, b, intervals, integer);
    const std::string where = std::to_string(a) + " .. " + std::to_string(b);
    // The slack is a millionth of a step, enough for rounding at any scale. The step's sign is not
    // checked until two lines further down, hence the abs.
    EXPECT_LE(axis.min, std::min(a, b) + std::abs(axis.step) * 1e-6) << where;
    EXPECT_GE(axis.max, std::max(a, b) - std::abs(axis.step) * 1e-6) << where;
    ASSERT_GT(axis.step, 0) << where;
    // The quotient can land a hair off a whole number, so it is rounded before it is compared with
    // the limit.
    EXPECT_LE(std::round((axis.max - axis.min) / axis.step), intervals) << where;
    if (integer) {
      EXPECT_GE(axis.step, 1) << where;
    }
    // Brings the step to the range 1 to 10. The 1e-9 keeps a logarithm that comes out just under a
    // whole number from being floored one too low, which would turn a mantissa of 1 into 10.
    const double mantissa = axis.step / std::pow(10.0, std::floor(std::log10(axis.step) + 1e-9));
    EXPECT_TRUE(std::abs(mantissa - 1) < 1e-6 || std::abs(mantissa - 2) < 1e-6 || std::abs(mantissa - 5) < 1e-6)
        << where << " step " << axis.step;
    // std::remainder measures to the nearest multiple, so a minimum just below a multiple gives a
    // tiny negative value; fmod would give almost a whole step.
    EXPECT_NEAR(std::remainder(axis.min, axis.step), 0, axis.step * 1e-6) << where;
  }
  // The widest range there is still gives finite ticks.
  const NiceAxis huge = niceAxis(-std::numeric_limits<double>::max(), std::numeric_limits<double>::max());
  // Subtracting these two ends overflows a double to infinity, so the span cannot simply be taken
  // as max - min.
  EXPECT_TRUE(std::isfinite(huge.min) && std::isfinite(huge.max) && std::isfinite(huge.step));
  EXPECT_LE(huge.ticks().size(), 6u);
}

// Counts in whole minutes, then goes to 64-bit milliseconds. No time zone or daylight saving
// enters, so each day is exactly 24 hours and the expected ticks are the same on any machine.
std::int64_t wallMs(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  return ((daysFromCivil(y, mo, d) * 24 + h) * 60 + mi) * 60000LL + s * 1000LL;
}

// from and to are the input, in either order; step and ticks are what niceTimeAxis must choose for
// them.
struct TimeCase {
  const char* name;
  std::int64_t from, to;
  TimeStep step;
  std::vector<std::int64_t> ticks;
};

void PrintTo(const TimeCase& c, std::ostream* os) { *os << c.name; }

class Time : public ::testing::TestWithParam<TimeCase> {};

TEST_P(Time, TicksOnCalendarBoundaries) {
  const TimeCase& c = GetParam();
  const TimeAxis axis = niceTimeAxis(c.from, c.to, 6);
  EXPECT_EQ(axis.step.unit, c.step.unit);
  EXPECT_EQ(axis.step.count, c.step.count);
  // Compares the whole list, so an extra tick at either end fails as well as a misplaced one.
  EXPECT_EQ(axis.ticksMs, c.ticks);
}

// Unlike the numeric axis, the ends are not rounded outwards: ticks are the calendar boundaries
// inside the range. "AWorkingDay" spans 9 h 25 min, about 1.6 h for each of 6 intervals, so the
// step is 2 h and the ticks are 10, 12, 14 and 16 o'clock. Weeks start on Monday, two-month steps
// count from January and five-year steps fall on multiples of five. A single moment is widened to
// its day, with both midnights as ticks.
INSTANTIATE_TEST_SUITE_P(
    Ranges, Time,
    ::testing::Values(
        TimeCase{"FortyFiveSeconds",
                 wallMs(2025, 3, 14, 10, 0, 7),
                 wallMs(2025, 3, 14, 10, 0, 52),
                 {TimeUnit::kSecond, 10},
                 {wallMs(2025, 3, 14, 10, 0, 10), wallMs(2025, 3, 14, 10, 0, 20), wallMs(2025, 3, 14, 10, 0, 30),
                  wallMs(2025, 3, 14, 10, 0, 40), wallMs(2025, 3, 14, 10, 0, 50)}},
        TimeCase{"AWorkingDay",
                 wallMs(2025, 3, 14, 8, 20),
                 wallMs(2025, 3, 14, 17, 45),
                 {TimeUnit::kHour, 2},
                 {wallMs(2025, 3, 14, 10), wallMs(2025, 3, 14, 12), wallMs(2025, 3, 14, 14), wallMs(2025, 3, 14, 16)}},
        TimeCase{
            "AMonthInWeeksFromMonday",
            wallMs(2025, 3, 1),
            wallMs(2025, 3, 31),
            {TimeUnit::kWeek, 1},
            {wallMs(2025, 3, 3), wallMs(2025, 3, 10), wallMs(2025, 3, 17), wallMs(2025, 3, 24), wallMs(2025, 3, 31)}},
        TimeCase{"ElevenMonthsAcrossNewYear",
                 wallMs(2024, 11, 15),
                 wallMs(2025, 10, 2),
                 {TimeUnit::kMonth, 2},
                 {wallMs(2025, 1, 1), wallMs(2025, 3, 1), wallMs(2025, 5, 1), wallMs(2025, 7, 1), wallMs(2025, 9, 1)}},
        TimeCase{"TwentyThreeYears",
                 wallMs(2001, 6, 1),
                 wallMs(2024, 6, 1),
                 {TimeUnit::kYear, 5},
                 {wallMs(2005, 1, 1), wallMs(2010, 1, 1), wallMs(2015, 1, 1), wallMs(2020, 1, 1)}},
        TimeCase{"BeforeNineteenSeventy",
                 wallMs(1965, 1, 1),
                 wallMs(1965, 12, 31),
                 {TimeUnit::kMonth, 2},
                 {wallMs(1965, 1, 1), wallMs(1965, 3, 1), wallMs(1965, 5, 1), wallMs(1965, 7, 1), wallMs(1965, 9, 1),
                  wallMs(1965, 11, 1)}},
        TimeCase{"OneMomentIsWidenedToItsDay",
                 wallMs(2025, 3, 14, 12),
                 wallMs(2025, 3, 14, 12),
                 {TimeUnit::kHour, 6},
                 {wallMs(2025, 3, 14), wallMs(2025, 3, 14, 6), wallMs(2025, 3, 14, 12), wallMs(2025, 3, 14, 18),
                  wallMs(2025, 3, 15)}},
        TimeCase{"Swapped",
                 wallMs(2025, 3, 14, 17, 45),
                 wallMs(2025, 3, 14, 8, 20),
                 {TimeUnit::kHour, 2},
                 {wallMs(2025, 3, 14, 10), wallMs(2025, 3, 14, 12), wallMs(2025, 3, 14, 14), wallMs(2025, 3, 14, 16)}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Time, ExtremeEndsGiveFewTicksAndNoOverflow) {
  // The distance between these ends does not fit in a signed 64-bit integer, so a plain to - from
  // would overflow.
  const TimeAxis axis =
      niceTimeAxis(std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(axis.step.unit, TimeUnit::kYear);
  EXPECT_GE(axis.ticksMs.size(), 2u);
  EXPECT_LE(axis.ticksMs.size(), 6u);
  // A tick that wrapped round would come out below the one before it.
  for (std::size_t i = 1; i < axis.ticksMs.size(); ++i) EXPECT_GT(axis.ticksMs[i], axis.ticksMs[i - 1]);
}

}  // namespace
}  // namespace varnodek::report
