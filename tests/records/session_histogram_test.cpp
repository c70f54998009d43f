// The session report's histogram bars: a far value on either side of the bulk gets a bar the
// page can show, every cell is in some bar, and the axis' edges only rise.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "records/session_report.h"

namespace varnodek::records {
namespace {

TEST(SessionHistogramBars, FarValuesHaveBarsAsWideAsTheBulksAndEveryCellIsCounted) {
  struct Case {
    const char* name;
    std::vector<double> values;
  };
  // Fourteen values from 24.0 to 25.3, so the far values (19.0, 19.5, 20.0, 29.0 and 31.0) lie at
  // least 3.7 from their nearest neighbour in the bulk.
  std::vector<double> bulk;
  for (int i = 0; i < 14; ++i) bulk.push_back(24.0 + 0.1 * i);
  const std::vector<Case> cases = {
      {"one far value each side", [&] {
         auto v = bulk;
         v.push_back(20.0);
         v.push_back(29.0);
         return v;
       }()},
      {"two far values below", [&] {
         auto v = bulk;
         v.push_back(19.0);
         v.push_back(19.5);
         return v;
       }()},
      {"one far value above", [&] {
         auto v = bulk;
         v.push_back(31.0);
         return v;
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const sorting::Histogram h = sorting::buildHistogram(c.values, {}, 1);
    // Fails a case in which no value was set apart from the bulk, since the width checks below
    // would then pass without testing far values.
    ASSERT_TRUE(h.below || h.above);
    ASSERT_GT(h.width, 0);
    report::BarChart chart;
    chart.series.push_back({QStringLiteral("A"), Qt::black, {}});
    addHistogramBars(chart, h);
    // Fatal because the loop below walks the edges and uses the same index into the values: n bars
    // need n + 1 edges.
    ASSERT_EQ(chart.binEdges.size(), chart.series[0].values.size() + 1);
    for (std::size_t i = 0; i + 1 < chart.binEdges.size(); ++i) {
      const double width = chart.binEdges[i + 1] - chart.binEdges[i];
      if (chart.series[0].values[i] > 0) {
        // The 0.999 allows for rounding in the subtraction. An empty bar may be narrower and only
        // has to have a positive width.
        EXPECT_GE(width, h.width * 0.999) << "bar " << i;
      }
      EXPECT_GT(width, 0) << "bar " << i;
    }
    const auto& v = chart.series[0].values;
    // Whole counts this small add up exactly in a double, so plain equality holds: 16 cells in the
    // first two cases, 15 in the last.
    EXPECT_EQ(std::accumulate(v.begin(), v.end(), 0.0), static_cast<double>(c.values.size()));
    EXPECT_LE(chart.binEdges.front(), *std::min_element(c.values.begin(), c.values.end()));
    EXPECT_GE(chart.binEdges.back(), *std::max_element(c.values.begin(), c.values.end()));
  }
}

}  // namespace
}  // namespace varnodek::records
