// The bin count comes from the rule, then clamps: a handful of cells still shows a shape, and
// one far outlier cannot make a thousand empty bins. The count is clamped as a double before
// it becomes an int: a ratio beyond int's range must not reach the conversion.
#include "sorting/histogram.h"

#include <algorithm>
#include <cmath>

namespace varnodek::sorting {

namespace {

double quantile(const std::vector<double>& sorted, double q) {
  if (sorted.empty()) return 0;
  const double pos = q * static_cast<double>(sorted.size() - 1);
  const auto lo = static_cast<std::size_t>(std::floor(pos));
  const auto hi = std::min(lo + 1, sorted.size() - 1);
  return sorted[lo] + (sorted[hi] - sorted[lo]) * (pos - static_cast<double>(lo));
}

// ceil(x) as a bin count within the limits; NaN and infinities go to the ceiling.
int binCount(double x) {
  if (!(x < kMaxHistogramBins)) return kMaxHistogramBins;
  return std::clamp(static_cast<int>(std::ceil(std::max(x, 0.0))), kMinHistogramBins, kMaxHistogramBins);
}

void count(HistogramBin& bin, std::size_t index, int grade) {
  ++bin.counts[static_cast<std::size_t>(grade)];
  bin.members.push_back(index);
}

}  // namespace

double interquartileRange(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return quantile(values, 0.75) - quantile(values, 0.25);
}

Histogram buildHistogram(std::span<const double> values, std::span<const int> grades, int gradeCount) {
  Histogram h;
  gradeCount = std::max(1, gradeCount);
  std::vector<double> sorted;
  sorted.reserve(values.size());
  for (double v : values)
    if (std::isfinite(v)) sorted.push_back(v);
  if (sorted.empty()) return h;
  std::sort(sorted.begin(), sorted.end());
  const double q1 = quantile(sorted, 0.25), q3 = quantile(sorted, 0.75);
  const double iqr = q3 - q1;
  double lowFence = sorted.front(), highFence = sorted.back();
  if (iqr > 0) {
    lowFence = std::max(lowFence, q1 - kOutlierFence * iqr);
    highFence = std::min(highFence, q3 + kOutlierFence * iqr);
  }
  // The bulk's own range: its smallest and largest value inside the fences.
  const auto first = std::lower_bound(sorted.begin(), sorted.end(), lowFence);
  const auto last = std::upper_bound(sorted.begin(), sorted.end(), highFence);
  const double lo = *first, hi = *(last - 1);
  const double n = static_cast<double>(last - first);

  int bins = 1;
  if (hi > lo) {
    const double fd = 2 * iqr * std::cbrt(1 / n);
    bins = fd > 0 ? binCount((hi - lo) / fd) : binCount(std::ceil(std::log2(n)) + 1);
  }
  h.width = hi > lo ? (hi - lo) / bins : 0;
  h.bins.resize(static_cast<std::size_t>(bins));
  for (int b = 0; b < bins; ++b) {
    auto& bin = h.bins[static_cast<std::size_t>(b)];
    bin.from = lo + h.width * b;
    bin.to = b == bins - 1 ? hi : lo + h.width * (b + 1);
    bin.counts.assign(static_cast<std::size_t>(gradeCount), 0);
  }
  const auto overflow = [&](std::optional<HistogramBin>& bin, double v) -> HistogramBin& {
    if (!bin) {
      bin.emplace();
      bin->from = bin->to = v;
      bin->counts.assign(static_cast<std::size_t>(gradeCount), 0);
    }
    bin->from = std::min(bin->from, v);
    bin->to = std::max(bin->to, v);
    return *bin;
  };
  for (std::size_t i = 0; i < values.size(); ++i) {
    const double v = values[i];
    if (!std::isfinite(v)) continue;
    const int g = i < grades.size() ? std::clamp(grades[i], 0, gradeCount - 1) : 0;
    if (v < lo) {
      count(overflow(h.below, v), i, g);
    } else if (v > hi) {
      count(overflow(h.above, v), i, g);
    } else {
      const double at = h.width > 0 ? std::floor((v - lo) / h.width) : 0;
      count(h.bins[static_cast<std::size_t>(std::clamp(at, 0.0, static_cast<double>(bins - 1)))], i, g);
    }
  }
  return h;
}

}  // namespace varnodek::sorting
