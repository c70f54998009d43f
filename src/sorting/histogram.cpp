// The bin count comes from the rule, then clamps: a handful of cells still shows a shape, and
// one far outlier cannot make a thousand empty bins.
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

}  // namespace

double interquartileRange(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return quantile(values, 0.75) - quantile(values, 0.25);
}

Histogram buildHistogram(std::span<const double> values, std::span<const int> grades, int gradeCount) {
  Histogram h;
  if (values.empty()) return h;
  gradeCount = std::max(1, gradeCount);
  const auto [minIt, maxIt] = std::minmax_element(values.begin(), values.end());
  const double lo = *minIt, hi = *maxIt;
  const double n = static_cast<double>(values.size());
  int count = 1;
  if (hi > lo) {
    const double iqr = interquartileRange(std::vector<double>(values.begin(), values.end()));
    const double fd = 2 * iqr * std::cbrt(1 / n);
    count = fd > 0 ? static_cast<int>(std::ceil((hi - lo) / fd)) : static_cast<int>(std::ceil(std::log2(n)) + 1);
    count = std::clamp(count, kMinHistogramBins, kMaxHistogramBins);
  }
  h.width = hi > lo ? (hi - lo) / count : 0;
  h.bins.resize(static_cast<std::size_t>(count));
  for (int b = 0; b < count; ++b) {
    auto& bin = h.bins[static_cast<std::size_t>(b)];
    bin.from = lo + h.width * b;
    bin.to = b == count - 1 ? hi : lo + h.width * (b + 1);
    bin.counts.assign(static_cast<std::size_t>(gradeCount), 0);
  }
  for (std::size_t i = 0; i < values.size(); ++i) {
    int b = h.width > 0 ? static_cast<int>(std::floor((values[i] - lo) / h.width)) : 0;
    b = std::clamp(b, 0, count - 1);
    const int g = i < grades.size() ? std::clamp(grades[i], 0, gradeCount - 1) : 0;
    auto& bin = h.bins[static_cast<std::size_t>(b)];
    ++bin.counts[static_cast<std::size_t>(g)];
    bin.members.push_back(i);
  }
  return h;
}

}  // namespace varnodek::sorting
