// Axis ticks a reader takes in at a glance: numbers on steps of 1, 2 or 5 times a power of
// ten, times on whole seconds, minutes, hours, days, weeks, months or years. Pure.
#pragma once

#include <cstdint>
#include <vector>

namespace varnodek::report {

struct NiceAxis {
  double min = 0;
  double max = 1;
  double step = 0.2;
  int decimals = 1;  // digits after the point every tick's label needs
  // min, min + step, ..., max, each rounded to decimals.
  std::vector<double> ticks() const;
};

// Ticks covering [lo, hi] in at most maxIntervals steps (at least 1). integerSteps keeps
// the step whole (counts). Ends in the wrong order are swapped; equal ends get room around
// them; ends that are not finite numbers give 0..1.
NiceAxis niceAxis(double lo, double hi, int maxIntervals = 5, bool integerSteps = false);

enum class TimeUnit { kSecond, kMinute, kHour, kDay, kWeek, kMonth, kYear };

struct TimeStep {
  TimeUnit unit = TimeUnit::kDay;
  int count = 1;
  bool operator==(const TimeStep&) const = default;
};

// Times are wall-clock milliseconds: local time counted as if it were UTC, so that a
// tick falls on a local midnight or the first of a local month.
struct TimeAxis {
  std::int64_t fromMs = 0;
  std::int64_t toMs = 0;
  TimeStep step;
  std::vector<std::int64_t> ticksMs;  // within [fromMs, toMs], on the step's boundaries
};

// The smallest step that puts at most maxTicks ticks (at least 2) in [fromMs, toMs];
// weeks start on Mondays, months on the first, years on 1 January. An empty range is
// widened to a day around its time.
TimeAxis niceTimeAxis(std::int64_t fromMs, std::int64_t toMs, int maxTicks = 6);

}  // namespace varnodek::report
