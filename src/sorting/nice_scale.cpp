// The classic "nice numbers" rule: the step is the smallest of 1, 2, 5 × 10^k that keeps the
// tick count within the limit; the range is then rounded out to whole steps.
#include "sorting/nice_scale.h"

#include <algorithm>
#include <cmath>

namespace varnodek::sorting {

namespace {

constexpr double kSteps[] = {1, 2, 5, 10};

}  // namespace

NiceScale niceScale(double lo, double hi, int maxTicks) {
  maxTicks = std::max(2, maxTicks);
  if (!std::isfinite(lo) || !std::isfinite(hi)) lo = hi = 0;
  if (hi < lo) std::swap(lo, hi);
  if (hi - lo < 1e-12 * std::max(1.0, std::abs(lo))) {
    // One value: a unit around it at its own scale.
    const double around = lo == 0 ? 1 : std::pow(10, std::floor(std::log10(std::abs(lo)))) / 10;
    lo -= around;
    hi += around;
  }
  const double rough = (hi - lo) / (maxTicks - 1);
  const double magnitude = std::pow(10, std::floor(std::log10(rough)));
  NiceScale s;
  for (double m : kSteps) {
    s.step = m * magnitude;
    s.min = std::floor(lo / s.step + 1e-9) * s.step;
    s.max = std::ceil(hi / s.step - 1e-9) * s.step;
    s.ticks = static_cast<int>(std::lround((s.max - s.min) / s.step)) + 1;
    if (s.ticks <= maxTicks) break;
  }
  s.decimals = std::max(0, static_cast<int>(-std::floor(std::log10(s.step) + 1e-9)));
  // -0 reads badly on an axis.
  if (s.min == 0) s.min = 0;
  if (s.max == 0) s.max = 0;
  return s;
}

}  // namespace varnodek::sorting
