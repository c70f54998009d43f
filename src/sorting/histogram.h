// Histogram bins by the Freedman–Diaconis rule (width 2·IQR·n^(-1/3)), kept between a
// floor and a ceiling on the count; each bin counts its values per grade and knows them.
// Values far outside the bulk (beyond 1.5 IQR of the quartiles, Tukey's fences) go to one
// overflow bin at each end, so one outlier does not squeeze every bar into a sliver.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace varnodek::sorting {

inline constexpr int kMinHistogramBins = 5;
inline constexpr int kMaxHistogramBins = 100;
inline constexpr double kOutlierFence = 1.5;  // IQRs beyond the quartiles

struct HistogramBin {
  double from = 0;  // inclusive
  double to = 0;    // exclusive, inclusive for the last bin
  std::vector<std::size_t> counts;   // per grade (grade indexes as given)
  std::vector<std::size_t> members;  // indexes of the values in it
  std::size_t total() const { return members.size(); }
};

struct Histogram {
  std::vector<HistogramBin> bins;  // the bulk, over [bins.front().from, bins.back().to]
  double width = 0;
  // The values below the lower fence and above the upper one; from..to is their own range.
  std::optional<HistogramBin> below;
  std::optional<HistogramBin> above;
};

// The quartiles' difference by linear interpolation between order statistics.
double interquartileRange(std::vector<double> values);

// Bins over the bulk's range: one bin when it is all equal (or one value); when the rule
// cannot apply (no spread between the quartiles) Sturges' count is used and there are no
// overflow bins. grades[i] is value i's grade index (0 .. gradeCount - 1); grades may be
// empty (all grade 0). Values that are not finite count in no bin.
Histogram buildHistogram(std::span<const double> values, std::span<const int> grades, int gradeCount);

}  // namespace varnodek::sorting
