// Axis scales by table: a data range in, the round range, step, tick count and decimals out.
#include "sorting/nice_scale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace varnodek::sorting {
namespace {

// Runs niceScale over a table of ranges and checks the full result for each row: round ends that
// enclose the data, a step of 1, 2 or 5 times a power of ten, and no more ticks than allowed. The
// tick count includes both ends, so 20.0 to 21.5 by 0.5 gives 4. A second test passes ranges
// without extent or meaning and asks for an axis that can still be drawn.
TEST(NiceScale, RoundRangesAndStepsOfOneTwoOrFive) {
  const struct {
    double lo, hi;
    int maxTicks;
    double min, max, step;
    int ticks, decimals;
  } cases[] = {
      {20.13, 24.87, 6, 20, 25, 1, 6, 0},
      {20.13, 21.07, 6, 20.0, 21.5, 0.5, 4, 1},
      {20.13, 21.07, 8, 20.0, 21.2, 0.2, 7, 1},
      {3.612, 3.689, 6, 3.60, 3.70, 0.02, 6, 2},
      {0, 47, 6, 0, 50, 10, 6, 0},
      {-60, 0, 7, -60, 0, 10, 7, 0},
      {-600, 0, 7, -600, 0, 100, 7, 0},
      {-37, 0, 7, -40, 0, 10, 5, 0},
      {0.5, 5.5, 6, 0, 6, 2, 4, 0},
      {1200, 98000, 6, 0, 100000, 20000, 6, 0},
  };
  // The two rows for 20.13..21.07 show the limit at work: a step of 0.2 needs 20.0 to 21.2, which
  // is 7 ticks, so it fits a limit of 8, while a limit of 6 forces the step up to 0.5.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.lo) + ".." + std::to_string(c.hi));
    const NiceScale s = niceScale(c.lo, c.hi, c.maxTicks);
    EXPECT_NEAR(s.min, c.min, 1e-9);
    EXPECT_NEAR(s.max, c.max, 1e-9);
    EXPECT_NEAR(s.step, c.step, 1e-12);
    EXPECT_EQ(s.ticks, c.ticks);
    EXPECT_EQ(s.decimals, c.decimals);
    EXPECT_LE(s.ticks, c.maxTicks);
    EXPECT_LE(s.min, c.lo);
    EXPECT_GE(s.max, c.hi);
  }
}

TEST(NiceScale, OneValueOrNonsenseGivesAUsableRange) {
  // Equal ends, both ends zero, ends in reverse order, and an end that is NaN.
  for (const auto& [lo, hi] : {std::pair{25.0, 25.0}, std::pair{0.0, 0.0}, std::pair{5.0, 1.0},
                              std::pair{std::numeric_limits<double>::quiet_NaN(), 1.0}}) {
    const NiceScale s = niceScale(lo, hi);
    EXPECT_LT(s.min, s.max) << lo << " " << hi;
    EXPECT_GE(s.ticks, 2);
    // A loop that adds a zero step from min would never reach max.
    EXPECT_TRUE(std::isfinite(s.step) && s.step > 0);
  }
  // Enclosing the data is asked of this case alone, since reversed or NaN ends leave nothing
  // definite to enclose.
  const NiceScale one = niceScale(25.0, 25.0);
  EXPECT_LE(one.min, 25.0);
  EXPECT_GE(one.max, 25.0);
}

}  // namespace
}  // namespace varnodek::sorting
