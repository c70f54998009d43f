// Histogram bins by the Freedman–Diaconis rule (width 2·IQR·n^(-1/3)), kept between a
// floor and a ceiling on the count; each bin counts its values per grade and knows them.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace varnodek::sorting {

inline constexpr int kMinHistogramBins = 5;
inline constexpr int kMaxHistogramBins = 100;

struct HistogramBin {
  double from = 0;  // inclusive
  double to = 0;    // exclusive, inclusive for the last bin
  std::vector<std::size_t> counts;   // per grade (grade indexes as given)
  std::vector<std::size_t> members;  // indexes of the values in it
  std::size_t total() const { return members.size(); }
};

struct Histogram {
  std::vector<HistogramBin> bins;
  double width = 0;
};

// The quartiles' difference by linear interpolation between order statistics.
double interquartileRange(std::vector<double> values);

// Bins over the values' range: one bin when they are all equal (or there is one); when the
// rule cannot apply (no spread between the quartiles) Sturges' count is used. grades[i] is
// value i's grade index (0 .. gradeCount - 1); grades may be empty (all grade 0).
Histogram buildHistogram(std::span<const double> values, std::span<const int> grades, int gradeCount);

}  // namespace varnodek::sorting
