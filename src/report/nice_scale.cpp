// Nice steps by trying 1, 2 and 5 at growing powers of ten; calendar steps from a fixed
// ladder, months and years counted on the civil calendar.
#include "report/nice_scale.h"

#include <algorithm>
#include <cmath>

#include "util/calendar.h"

namespace varnodek::report {

namespace {

// Relative slack for comparing multiples of a step computed in floating point.
constexpr double kSlack = 1e-9;
// Ends beyond this are clamped so that the range stays a finite number.
constexpr double kLargestEnd = 1e300;
// Bounds the tick list when a step is tiny against its range: the loop in ticks() ends after index
// 1000.
constexpr int kMaxTicks = 1000;

constexpr std::int64_t kSecondMs = 1000;
constexpr std::int64_t kMinuteMs = 60 * kSecondMs;
constexpr std::int64_t kHourMs = 60 * kMinuteMs;
constexpr std::int64_t kDayMs = 24 * kHourMs;
constexpr std::int64_t kWeekMs = 7 * kDayMs;
// 1970-01-01 was a Thursday: Mondays are 4 days on.
constexpr std::int64_t kFirstMondayMs = 4 * kDayMs;
// About 300,000 years either side of 1970: calendar arithmetic stays in range.
constexpr std::int64_t kLargestTimeMs = 10'000'000'000'000'000LL;

// unit and count are what the axis reports as its step; ms is the spacing the ticks are made with.
struct FixedStep {
  TimeUnit unit;
  int count;
  std::int64_t ms;
};

// Sorted from short to long, which must stay so: niceTimeAxis takes the first step that fits. The
// table ends at a week because months differ in length.
constexpr FixedStep kFixedSteps[] = {
    {TimeUnit::kSecond, 1, kSecondMs},       {TimeUnit::kSecond, 2, 2 * kSecondMs},
    {TimeUnit::kSecond, 5, 5 * kSecondMs},   {TimeUnit::kSecond, 10, 10 * kSecondMs},
    {TimeUnit::kSecond, 15, 15 * kSecondMs}, {TimeUnit::kSecond, 30, 30 * kSecondMs},
    {TimeUnit::kMinute, 1, kMinuteMs},       {TimeUnit::kMinute, 2, 2 * kMinuteMs},
    {TimeUnit::kMinute, 5, 5 * kMinuteMs},   {TimeUnit::kMinute, 10, 10 * kMinuteMs},
    {TimeUnit::kMinute, 15, 15 * kMinuteMs}, {TimeUnit::kMinute, 30, 30 * kMinuteMs},
    {TimeUnit::kHour, 1, kHourMs},           {TimeUnit::kHour, 2, 2 * kHourMs},
    {TimeUnit::kHour, 3, 3 * kHourMs},       {TimeUnit::kHour, 6, 6 * kHourMs},
    {TimeUnit::kHour, 12, 12 * kHourMs},     {TimeUnit::kDay, 1, kDayMs},
    {TimeUnit::kDay, 2, 2 * kDayMs},         {TimeUnit::kWeek, 1, kWeekMs},
};
// Each divides 12, so the ticks fall on the same months every year and January is among them.
constexpr int kMonthSteps[] = {1, 2, 3, 6};

// Rounds up through the floor of the negated value: 7 by 5 gives 2, and -7 by 5 gives -1.
std::int64_t ceilDiv(std::int64_t a, std::int64_t b) { return -floorDiv(-a, b); }

double roundTo(double v, int decimals) {
  // A double carries about 15 significant decimal digits, so rounding finer than that would gain
  // nothing.
  if (decimals > 15) return v;
  const double scale = std::pow(10.0, decimals);
  const double r = std::round(v * scale) / scale;
  return r == 0 ? 0 : r;  // no "-0"
}

// Ticks of a fixed step from the first boundary at or after from.
std::vector<std::int64_t> fixedTicks(std::int64_t from, std::int64_t to, std::int64_t stepMs, std::int64_t origin,
                                     int limit) {
  std::vector<std::int64_t> ticks;
  // origin shifts the boundaries: with weeks counted from the first Monday, a range starting on
  // Thursday 1970-01-01 gets its first tick on 5 January.
  for (std::int64_t t = ceilDiv(from - origin, stepMs) * stepMs + origin; t <= to; t += stepMs) {
    // Stops at limit + 1 ticks, enough for the caller to see that the step is too fine without
    // filling a huge list.
    if (static_cast<int>(ticks.size()) > limit) break;
    ticks.push_back(t);
  }
  return ticks;
}

// Month 24289 is 2024 * 12 + 1, so February 2024. Floor division keeps the month between 1 and 12
// for negative indexes too.
std::int64_t monthStartMs(std::int64_t monthIndex) {  // months since year 0
  return daysFromCivil(floorDiv(monthIndex, 12), static_cast<int>(monthIndex - floorDiv(monthIndex, 12) * 12) + 1, 1) *
         kDayMs;
}

// Ticks on the first of every count-th month (month numbers divisible by count).
std::vector<std::int64_t> monthTicks(std::int64_t from, std::int64_t to, std::int64_t countMonths, int limit) {
  const CivilDate d = civilFromDays(floorDiv(from, kDayMs));
  std::int64_t m = static_cast<std::int64_t>(d.year) * 12 + (d.month - 1);
  // A range that starts after its month's first midnight begins with the next month. From 15
  // February 2024 in steps of 3 months, the index goes from 24289 to 24290 here and is rounded up
  // to 24291 below, 1 April.
  if (monthStartMs(m) < from) ++m;
  m = ceilDiv(m, countMonths) * countMonths;
  std::vector<std::int64_t> ticks;
  // Each tick is worked out anew from the month index, since months have no common length to add.
  for (std::int64_t t = monthStartMs(m); t <= to; m += countMonths, t = monthStartMs(m)) {
    if (static_cast<int>(ticks.size()) > limit) break;
    ticks.push_back(t);
  }
  return ticks;
}

}  // namespace

std::vector<double> NiceAxis::ticks() const {
  std::vector<double> out;
  // Written as a negation so that a step that is NaN is refused as well.
  if (!(step > 0) || !std::isfinite(min) || !std::isfinite(max)) return out;
  const double n = std::round((max - min) / step);
  // Multiplying rather than adding the step up keeps errors from piling up, and rounding removes
  // the rest: 3 * 0.2 comes out just above 0.6 and is given as 0.6.
  for (int i = 0; i <= n && i <= kMaxTicks; ++i) out.push_back(roundTo(min + i * step, decimals));
  return out;
}

NiceAxis niceAxis(double lo, double hi, int maxIntervals, bool integerSteps) {
  maxIntervals = std::max(1, maxIntervals);
  if (!std::isfinite(lo) || !std::isfinite(hi)) {
    lo = 0;
    hi = 1;
  }
  if (lo > hi) std::swap(lo, hi);
  lo = std::clamp(lo, -kLargestEnd, kLargestEnd);
  hi = std::clamp(hi, -kLargestEnd, kLargestEnd);
  const double size = std::max(std::abs(lo), std::abs(hi));
  // A range without width would give log10 a zero below, so it is padded by a tenth: 4 to 4
  // becomes 3.6 to 4.4. A range that was not negative stays so: 0 to 0 becomes 0 to 1.
  if (hi - lo <= size * kSlack) {
    double pad = size == 0 ? 1 : size * 0.1;
    if (integerSteps) pad = std::max(pad, 1.0);
    const bool positive = lo >= 0;
    lo -= pad;
    hi += pad;
    if (positive) lo = std::max(lo, 0.0);
  }

  NiceAxis axis;
  // The power of ten at or below the exact step, (hi - lo) / maxIntervals; a smaller step could
  // not span the range in that many intervals.
  double magnitude = std::pow(10.0, std::floor(std::log10((hi - lo) / maxIntervals)));
  for (int decade = 0; decade < 700; ++decade, magnitude *= 10) {
    for (const double m : {1.0, 2.0, 5.0}) {
      const double step = m * magnitude;
      if (integerSteps && step < 1) continue;
      // The slack keeps an end that already lies on a multiple: 0.3 / 0.1 comes out just under 3
      // and would otherwise be floored to 2.
      const double first = std::floor(lo / step + kSlack) * step;
      const double last = std::ceil(hi / step - kSlack) * step;
      // Rounding the ends outward can add intervals, so they are counted afterwards. For 3.2 to
      // 17.8 in at most 5, step 1 needs 15 and step 2 needs 8; step 5 needs 4 and gives 0 to 20.
      if ((last - first) / step > maxIntervals + kSlack) continue;
      axis.step = step;
      // Just enough decimals to write the step: 0.05 needs 2, 0.1 needs 1.
      axis.decimals = step >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - kSlack));
      axis.min = roundTo(first, axis.decimals);
      axis.max = roundTo(last, axis.decimals);
      return axis;
    }
  }
  axis.min = lo;
  axis.max = hi;
  axis.step = hi - lo;
  axis.decimals = 0;
  return axis;
}

TimeAxis niceTimeAxis(std::int64_t fromMs, std::int64_t toMs, int maxTicks) {
  maxTicks = std::max(2, maxTicks);
  fromMs = std::clamp(fromMs, -kLargestTimeMs, kLargestTimeMs);
  toMs = std::clamp(toMs, -kLargestTimeMs, kLargestTimeMs);
  if (fromMs > toMs) std::swap(fromMs, toMs);
  // A single instant is widened to one day with the instant in the middle.
  if (fromMs == toMs) {
    fromMs -= kDayMs / 2;
    toMs += kDayMs / 2;
  }
  TimeAxis axis;
  // The range is kept as it is, not rounded out to ticks as niceAxis does, so the first and last
  // tick may lie inside it.
  axis.fromMs = fromMs;
  axis.toMs = toMs;
  for (const FixedStep& s : kFixedSteps) {
    std::vector<std::int64_t> ticks =
        fixedTicks(fromMs, toMs, s.ms, s.unit == TimeUnit::kWeek ? kFirstMondayMs : 0, maxTicks);
    // The finest step that fits is taken: for ten days from midnight to midnight and at most 6
    // ticks, 1 day gives 11 and 2 days give 6.
    if (static_cast<int>(ticks.size()) <= maxTicks) {
      axis.step = {s.unit, s.count};
      axis.ticksMs = std::move(ticks);
      return axis;
    }
  }
  for (const int months : kMonthSteps) {
    std::vector<std::int64_t> ticks = monthTicks(fromMs, toMs, months, maxTicks);
    if (static_cast<int>(ticks.size()) <= maxTicks) {
      axis.step = {TimeUnit::kMonth, months};
      axis.ticksMs = std::move(ticks);
      return axis;
    }
  }
  // Needs no end condition: the times are clamped, so a long enough step leaves at most one tick,
  // and maxTicks is at least 2. The same clamp keeps the year count within an int.
  for (std::int64_t decade = 1;; decade *= 10) {
    for (const std::int64_t m : {1, 2, 5}) {
      std::vector<std::int64_t> ticks = monthTicks(fromMs, toMs, 12 * m * decade, maxTicks);
      if (static_cast<int>(ticks.size()) <= maxTicks) {
        axis.step = {TimeUnit::kYear, static_cast<int>(m * decade)};
        axis.ticksMs = std::move(ticks);
        return axis;
      }
    }
  }
}

}  // namespace varnodek::report
