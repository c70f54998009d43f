// A least-squares line of resistance over time, and the date at which it crosses a level
// with a confidence interval for that date.
//
// The line. For n points (xᵢ days, yᵢ mΩ), centred at their means x̄ and ȳ:
//   slope b = Sxy / Sxx with Sxy = Σ (xᵢ - x̄)(yᵢ - ȳ), Sxx = Σ (xᵢ - x̄)²
//   the line  y(x) = ȳ + b (x - x̄); intercept at day 0: a = ȳ - b x̄
//   residual standard deviation s = √(Σ (yᵢ - y(xᵢ))² / (n - 2))
// The sums run on centred values, so dates some 20,000 days after 1970 lose no digits.
//
// The crossing. The line reaches the level L at x* = x̄ + (L - ȳ) / b. Its uncertainty comes
// from Fieller's theorem: under the usual model (independent normal scatter of the readings
// about a true straight line), the confidence set for the true crossing at level c is
// every x at which the line's own confidence band contains L,
//   (ȳ + b u - L)² <= q² s² (1/n + u² / Sxx),   u = x - x̄,
// with q the (1 + c) / 2 quantile of Student's t with n - 2 degrees of freedom. Writing
// d = L - ȳ and A = b² - q² s² / Sxx, this is A u² - 2 b d u + d² - q² s² / n <= 0:
//   - A > 0 (the slope is significantly different from zero: |b| / (s / √Sxx) > q): a
//     bounded interval between the roots u = (b d ± √(q² s² (d² / Sxx + A / n))) / A, which
//     always contains x*;
//   - A <= 0: the set is unbounded (the whole line or two half-lines): the data cannot tell
//     when, or whether, the level is reached, and no date is given.
// With no scatter at all (s = 0) the interval shrinks to x*. The interval widens with few
// points and with a crossing far beyond them, as it should.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

namespace varnodek::rounds {

inline constexpr std::size_t kMinFitPoints = 3;

struct LineFit {
  std::size_t points = 0;
  double meanDays = 0;
  double meanMilliohm = 0;  // the line's value at meanDays
  double slopeMilliohmPerDay = 0;
  double interceptMilliohm = 0;  // at day 0, as statistics.linear_regression gives it
  double sxxDaysSquared = 0;
  double residualSdMilliohm = 0;
  double at(double days) const { return meanMilliohm + slopeMilliohmPerDay * (days - meanDays); }
  double slopeStandardError() const;  // s / √Sxx, mΩ a day
};

// The least-squares line; none with fewer than kMinFitPoints points, spans of different
// lengths, a value that is not finite, every point on one date, or sums that overflow.
std::optional<LineFit> fitLine(std::span<const double> days, std::span<const double> milliohm);

enum class CrossingStatus {
  Found,      // crossing and interval below
  NotRising,  // slope zero or falling: a rising level is never reached
  Unbounded,  // the confidence set has no ends
};

struct Crossing {
  CrossingStatus status = CrossingStatus::NotRising;
  double days = 0;          // x*
  double earliestDays = 0;  // the interval, when Found
  double latestDays = 0;
};

// Where the line crosses levelMilliohm on its way up, with the interval at the confidence
// given (0 < confidence < 1; outside it, or a level that is not finite: Unbounded).
Crossing levelCrossing(const LineFit& fit, double levelMilliohm, double confidence);

}  // namespace varnodek::rounds
