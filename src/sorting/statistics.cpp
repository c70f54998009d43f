// Plain loops; a 10,000-cell session is summarised in microseconds, so it is recomputed
// after every capture instead of being kept up to date.
#include "sorting/statistics.h"

#include <algorithm>
#include <cmath>

namespace varnodek::sorting {

// Reduces lists of values and grade names to figures, keeping nothing between calls. The outlier
// search first runs summarize and measures each value against the mean and deviation it returns;
// grade counting stands apart.
Summary summarize(std::span<const double> values) {
  Summary s;
  s.count = values.size();
  if (values.empty()) return s;
  double sum = 0;
  s.min = s.max = values.front();
  for (double v : values) {
    sum += v;
    s.min = std::min(s.min, v);
    s.max = std::max(s.max, v);
  }
  s.mean = sum / static_cast<double>(s.count);
  s.range = s.max - s.min;
  // Dividing by n − 1 needs two values; below that sampleSd stays empty. For 1, 2, 3 it is √(2/2)
  // = 1.
  if (s.count >= 2) {
    double squares = 0;
    for (double v : values) squares += (v - s.mean) * (v - s.mean);
    s.sampleSd = std::sqrt(squares / static_cast<double>(s.count - 1));
  }
  return s;
}

std::vector<GradeCount> gradeCounts(std::span<const std::string> order, std::span<const std::string> grades) {
  std::vector<GradeCount> out;
  out.reserve(order.size());
  for (const std::string& name : order) out.push_back({name, 0, 0});
  // A grade missing from order is uncounted but still enlarges the divisor: order A, B with grades
  // A, A, B, C gives shares 0.5 and 0.25.
  for (const std::string& g : grades) {
    auto it = std::find_if(out.begin(), out.end(), [&](const GradeCount& c) { return c.grade == g; });
    if (it != out.end()) ++it->count;
  }
  if (!grades.empty())
    for (GradeCount& c : out) c.share = static_cast<double>(c.count) / static_cast<double>(grades.size());
  return out;
}

std::vector<std::size_t> outliers(std::span<const double> values, double deviations) {
  std::vector<std::size_t> out;
  const Summary s = summarize(values);
  if (s.count < 3 || !s.sampleSd || *s.sampleSd <= 0) return out;
  // A value lies at most (n − 1)/√n deviations from its own list's mean, so a limit of 3 needs at
  // least 11 values.
  const double limit = deviations * *s.sampleSd;
  for (std::size_t i = 0; i < values.size(); ++i)
    if (std::abs(values[i] - s.mean) > limit) out.push_back(i);
  return out;
}

}  // namespace varnodek::sorting
