// The least-squares line on centred sums and Fieller's interval for its crossing date.
#include "rounds/line_fit.h"

#include <cmath>

#include "rounds/student_t.h"

namespace varnodek::rounds {

// Fits a straight line to resistance over days and works out when it climbs to a given level, with
// an interval around that day. fitLine either returns a fit whose figures are all finite or
// nothing; levelCrossing reads the means, slope, scatter and Sxx from that fit, so the original
// points are not needed again. Both are pure calculations that report unusable input through their
// result.
double LineFit::slopeStandardError() const { return residualSdMilliohm / std::sqrt(sxxDaysSquared); }

std::optional<LineFit> fitLine(std::span<const double> days, std::span<const double> milliohm) {
  const std::size_t n = days.size();
  if (n != milliohm.size() || n < kMinFitPoints) return std::nullopt;
  double sumX = 0, sumY = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (!std::isfinite(days[i]) || !std::isfinite(milliohm[i])) return std::nullopt;
    sumX += days[i];
    sumY += milliohm[i];
  }
  LineFit fit;
  fit.points = n;
  fit.meanDays = sumX / static_cast<double>(n);
  fit.meanMilliohm = sumY / static_cast<double>(n);
  double sxx = 0, sxy = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double dx = days[i] - fit.meanDays;
    sxx += dx * dx;
    sxy += dx * (milliohm[i] - fit.meanMilliohm);
  }
  // Zero when all dates are equal; the negated form also turns away NaN.
  if (!(sxx > 0)) return std::nullopt;
  fit.sxxDaysSquared = sxx;
  fit.slopeMilliohmPerDay = sxy / sxx;
  fit.interceptMilliohm = fit.meanMilliohm - fit.slopeMilliohmPerDay * fit.meanDays;
  double sse = 0;
  for (std::size_t i = 0; i < n; ++i) {
    // at() reads the means and the slope, so those must be set before this loop.
    const double e = milliohm[i] - fit.at(days[i]);
    sse += e * e;
  }
  // n is at least 3 here, so the divisor is at least 1.
  fit.residualSdMilliohm = std::sqrt(sse / static_cast<double>(n - 2));
  // Values near the end of a double's range overflow the sums: no line rather than NaNs.
  if (!std::isfinite(fit.slopeMilliohmPerDay) || !std::isfinite(fit.interceptMilliohm) ||
      !std::isfinite(fit.residualSdMilliohm) || !std::isfinite(fit.sxxDaysSquared))
    return std::nullopt;
  return fit;
}

Crossing levelCrossing(const LineFit& fit, double levelMilliohm, double confidence) {
  Crossing out;
  const double b = fit.slopeMilliohmPerDay;
  if (!(b > 0)) return out;
  out.status = CrossingStatus::Unbounded;
  if (!std::isfinite(levelMilliohm) || !(confidence > 0 && confidence < 1) || fit.points < kMinFitPoints ||
      !(fit.sxxDaysSquared > 0))
    return out;
  const double n = static_cast<double>(fit.points);
  const double q = studentTQuantile((1 + confidence) / 2, static_cast<int>(fit.points - 2));
  const double qs2 = q * q * fit.residualSdMilliohm * fit.residualSdMilliohm;
  const double d = levelMilliohm - fit.meanMilliohm;
  const double a = b * b - qs2 / fit.sxxDaysSquared;
  // Days 0, 10, 20 with 2.0, 2.3, 2.3 mΩ give b = 0.015 and Sxx = 200. At 95 % q is about 12.7, so
  // b² = 0.000225 is far below q²s²/Sxx, about 0.012: a is negative and the status stays
  // Unbounded.
  if (!(a > 0) || !std::isfinite(a)) return out;
  const double root = std::sqrt(qs2 * (d * d / fit.sxxDaysSquared + a / n));
  out.status = CrossingStatus::Found;
  out.days = fit.meanDays + d / b;
  // As a is positive and root is not negative, earliest never exceeds latest. With scatter a is
  // smaller than b², so the interval is generally not centred on days.
  out.earliestDays = fit.meanDays + (b * d - root) / a;
  out.latestDays = fit.meanDays + (b * d + root) / a;
  if (!std::isfinite(out.days) || !std::isfinite(out.earliestDays) || !std::isfinite(out.latestDays))
    out.status = CrossingStatus::Unbounded;
  return out;
}

}  // namespace varnodek::rounds
