// Student's t distribution function as a finite sum, and its quantiles by bisection.
#include "rounds/student_t.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace varnodek::rounds {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Doublings of the upper end before the quantile is given up as beyond a double.
constexpr int kMaxDoublings = 1100;
constexpr int kMaxBisections = 2000;

// P(|T| < t) for t >= 0.
double twoSidedMass(double t, int df) {
  const double theta = std::atan(t / std::sqrt(static_cast<double>(df)));
  const double s = std::sin(theta);
  const double c = std::cos(theta);
  const double c2 = c * c;
  if (df % 2 == 1) {
    // Has to return here: the sum below starts at cos θ, a term that only df 3 and up have.
    if (df == 1) return 2.0 * theta / std::numbers::pi;
    double term = c;
    double sum = c;
    for (int k = 3; k <= df - 2; k += 2) {
      // Each term comes from the one before: k = 3 makes 2/3 cos³θ, k = 5 multiplies that by 4/5
      // cos²θ. For df 5 the loop stops after k = 3.
      term *= c2 * static_cast<double>(k - 1) / static_cast<double>(k);
      sum += term;
    }
    return 2.0 / std::numbers::pi * (theta + s * sum);
  }
  // For df 2 the loop does not run and the result is sin θ alone; t = 1 gives 1/√3, about 0.577.
  double term = 1.0;
  double sum = 1.0;
  for (int k = 2; k <= df - 2; k += 2) {
    term *= c2 * static_cast<double>(k - 1) / static_cast<double>(k);
    sum += term;
  }
  return s * sum;
}

double normalQuantile(double p) {
  double lo = -40, hi = 40;
  for (int i = 0; i < kMaxBisections; ++i) {
    const double mid = 0.5 * (lo + hi);
    // The midpoint rounds onto an end once lo and hi are neighbouring doubles, so no further
    // halving can help.
    if (mid == lo || mid == hi) break;
    (0.5 * std::erfc(-mid / std::numbers::sqrt2) < p ? lo : hi) = mid;
  }
  return 0.5 * (lo + hi);
}

// Abramowitz and Stegun 26.7.5.
double cornishFisher(double p, int df) {
  const double z = normalQuantile(p);
  const double n = df;
  const double z2 = z * z;
  const double g1 = (z2 + 1) * z / 4;
  const double g2 = ((5 * z2 + 16) * z2 + 3) * z / 96;
  const double g3 = (((3 * z2 + 19) * z2 + 17) * z2 - 15) * z / 384;
  const double g4 = ((((79 * z2 + 776) * z2 + 1482) * z2 - 1920) * z2 - 945) * z / 92160;
  return z + g1 / n + g2 / (n * n) + g3 / (n * n * n) + g4 / (n * n * n * n);
}

}  // namespace

double studentTCdf(double t, int degreesOfFreedom) {
  if (degreesOfFreedom < 1 || std::isnan(t)) return kNaN;
  if (std::isinf(t)) return t > 0 ? 1.0 : 0.0;
  const double mass = twoSidedMass(std::abs(t), degreesOfFreedom);
  // The distribution is symmetric about 0: with df 1, t = 1 has mass 0.5 and gives 0.75, t = -1
  // gives 0.25.
  return t >= 0 ? 0.5 + 0.5 * mass : 0.5 - 0.5 * mass;
}

double studentTQuantile(double probability, int degreesOfFreedom) {
  // Written as a negated range test so that a NaN probability is refused too.
  if (degreesOfFreedom < 1 || !(probability > 0 && probability < 1)) return kNaN;
  if (probability == 0.5) return 0;
  if (probability < 0.5) return -studentTQuantile(1 - probability, degreesOfFreedom);
  if (degreesOfFreedom > kStudentSeriesMaxDegrees) return cornishFisher(probability, degreesOfFreedom);
  double lo = 0, hi = 1;
  // Keeps the distribution function below probability at lo and not below it at hi. For 0.9 with
  // df 1, hi = 1 gives 0.75, 2 gives 0.852 and 4 gives 0.922, so the bisection starts on 2..4.
  for (int i = 0; studentTCdf(hi, degreesOfFreedom) < probability; ++i) {
    if (i == kMaxDoublings) return std::numeric_limits<double>::infinity();
    lo = hi;
    hi *= 2;
  }
  for (int i = 0; i < kMaxBisections; ++i) {
    const double mid = 0.5 * (lo + hi);
    if (mid == lo || mid == hi) break;
    (studentTCdf(mid, degreesOfFreedom) < probability ? lo : hi) = mid;
  }
  return 0.5 * (lo + hi);
}

}  // namespace varnodek::rounds
