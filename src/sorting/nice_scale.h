// Axis ranges a person reads at a glance: the range widened to round numbers and a tick step
// of 1, 2 or 5 times a power of ten, so the labels read 20.0, 20.5, 21.0 instead of 20.13.
#pragma once

namespace varnodek::sorting {

struct NiceScale {
  double min = 0;
  double max = 1;
  double step = 1;
  int ticks = 2;     // (max - min) / step + 1
  int decimals = 0;  // the digits after the point that show every tick exactly
};

// The smallest round range holding lo..hi with at most maxTicks ticks (at least 2). A
// range without width (or nonsense: not finite, hi < lo) is widened around it.
NiceScale niceScale(double lo, double hi, int maxTicks = 6);

}  // namespace varnodek::sorting
