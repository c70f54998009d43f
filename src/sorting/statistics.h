// Session statistics over the current cells: count, mean, sample standard deviation,
// min, max and range; per-grade counts and shares; resistance outliers. Pure.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace varnodek::sorting {

inline constexpr double kOutlierDeviations = 3.0;

struct Summary {
  std::size_t count = 0;
  double mean = 0;
  std::optional<double> sampleSd;  // needs two values
  double min = 0;
  double max = 0;
  double range = 0;
};

// Two passes over the values (the mean, then the squares about it), so a narrow spread
// of large values keeps its digits.
Summary summarize(std::span<const double> values);

struct GradeCount {
  std::string grade;
  std::size_t count = 0;
  double share = 0;  // of all cells, 0..1
  bool operator==(const GradeCount&) const = default;
};

// One entry per name in order (the profile's bins, then Reject), counting the grades given.
std::vector<GradeCount> gradeCounts(std::span<const std::string> order, std::span<const std::string> grades);

// Indexes of the values further than kOutlierDeviations sample standard deviations from
// the mean; none with fewer than three values or no spread.
std::vector<std::size_t> outliers(std::span<const double> values, double deviations = kOutlierDeviations);

}  // namespace varnodek::sorting
