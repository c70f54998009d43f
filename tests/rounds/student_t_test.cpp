// Student's t against published quantiles and the closed forms of one and two degrees of
// freedom; the seam between the sum and the expansion; inputs outside the domain.
#include "rounds/student_t.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace varnodek::rounds {
namespace {

TEST(StudentT, QuantilesAgreeWithPublishedTables) {
  const struct {
    double p;
    int df;
    double t;
  } cases[] = {
      {0.975, 1, 12.7062047361747},  {0.975, 2, 4.30265272974946},   {0.975, 3, 3.18244630528371},
      {0.975, 4, 2.77644510519779},  {0.975, 5, 2.57058183563631},   {0.975, 10, 2.22813885198627},
      {0.975, 30, 2.04227245630124}, {0.975, 100, 1.98397151852355}, {0.975, 1000, 1.96233908082641},
      {0.995, 1, 63.6567411628715},  {0.995, 5, 4.03214298355523},   {0.95, 1, 6.31375151467504},
      {0.95, 4, 2.13184678632665},   {0.9, 7, 1.41492392765049},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(studentTQuantile(c.p, c.df), c.t, 1e-10 * c.t) << "p " << c.p << ", df " << c.df;
    EXPECT_NEAR(studentTQuantile(1 - c.p, c.df), -c.t, 1e-10 * c.t) << "lower tail, df " << c.df;
  }
}

TEST(StudentT, DistributionFunctionMatchesTheClosedFormsAndIsSymmetric) {
  for (double t : {0.0, 0.3, 1.0, 2.5, 12.7, 300.0}) {
    EXPECT_NEAR(studentTCdf(t, 1), 0.5 + std::atan(t) / std::numbers::pi, 1e-15) << t;  // Cauchy
    EXPECT_NEAR(studentTCdf(t, 2), 0.5 + t / (2 * std::sqrt(t * t + 2)), 1e-15) << t;
    for (int df : {1, 2, 3, 8, 9, 57})
      EXPECT_NEAR(studentTCdf(-t, df), 1 - studentTCdf(t, df), 1e-15) << t << ", df " << df;
  }
  EXPECT_DOUBLE_EQ(studentTCdf(INFINITY, 3), 1.0);
  EXPECT_DOUBLE_EQ(studentTCdf(-INFINITY, 3), 0.0);
}

TEST(StudentT, TheExpansionTakesOverSmoothlyAndTendsToTheNormal) {
  const double series = studentTQuantile(0.975, kStudentSeriesMaxDegrees);
  const double expansion = studentTQuantile(0.975, kStudentSeriesMaxDegrees + 1);
  EXPECT_LT(expansion, series);
  EXPECT_NEAR(expansion, series, 3e-6) << "one degree apart at a thousand moves the quantile by about 2e-6";
  // The expansion's quantiles put back into the exact sum.
  for (int df : {1001, 1500, 4000})
    for (double p : {0.9, 0.975, 0.995}) EXPECT_NEAR(studentTCdf(studentTQuantile(p, df), df), p, 1e-13) << df;
  // Towards the normal quantile, from above by (z³ + z) / 4df.
  const double z = 1.959963984540054;
  EXPECT_NEAR(studentTQuantile(0.975, 100000000), z + (z * z * z + z) / 4e8, 1e-14);
}

TEST(StudentT, OutsideTheDomainIsNotANumber) {
  for (double p : {0.0, 1.0, -0.2, 1.5, std::nan("")}) EXPECT_TRUE(std::isnan(studentTQuantile(p, 5))) << p;
  EXPECT_TRUE(std::isnan(studentTQuantile(0.975, 0)));
  EXPECT_TRUE(std::isnan(studentTCdf(1.0, 0)));
  EXPECT_TRUE(std::isnan(studentTCdf(std::nan(""), 4)));
  EXPECT_EQ(studentTQuantile(0.5, 3), 0.0);
}

}  // namespace
}  // namespace varnodek::rounds
