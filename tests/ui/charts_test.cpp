// The plots as widgets: the trend redraws a few times a second at most, never while hidden,
// and draws sentinels as gaps; the histogram's bars are coloured by grade and a click on one
// names its cells.
#include <gtest/gtest.h>

#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QStackedBarSeries>
#include <QValueAxis>

#include "ui/histogram_chart.h"
#include "ui/trend_chart.h"

namespace varnodek {
namespace {

std::vector<QLineSeries*> lines(QChartView* view) {
  std::vector<QLineSeries*> out;
  for (QAbstractSeries* s : view->chart()->series())
    if (auto* l = qobject_cast<QLineSeries*>(s); l != nullptr && l->count() > 0) out.push_back(l);
  return out;
}

TEST(TrendChart, ReadingsAreDrawnOnTheTickNotPerSampleAndNotWhileHidden) {
  TrendChart chart;
  chart.resize(600, 300);
  chart.show();
  const int before = chart.redraws();
  for (int i = 0; i < 50; ++i) chart.addReading(i * 250, 25.0 + 0.01 * i, 3.65);
  EXPECT_EQ(chart.redraws(), before) << "no redraw per sample";
  chart.redrawTick();
  EXPECT_EQ(chart.redraws(), before + 1);
  chart.redrawTick();
  EXPECT_EQ(chart.redraws(), before + 1) << "nothing new, nothing drawn";

  chart.hide();
  for (int i = 50; i < 100; ++i) chart.addReading(i * 250, 25.0, 3.65);
  chart.redrawTick();
  chart.redrawTick();
  EXPECT_EQ(chart.redraws(), before + 1) << "hidden: the readings wait";
  chart.show();
  chart.redrawTick();
  EXPECT_EQ(chart.redraws(), before + 2);
}

TEST(TrendChart, SentinelsAreGapsAndTheAxesFitTheWindow) {
  TrendChart chart;
  chart.resize(600, 300);
  chart.show();
  chart.addReading(1000, 25.0, 3.60);
  chart.addReading(2000, 25.5, 3.61);
  chart.addReading(3000, std::nullopt, std::nullopt);  // OL
  chart.addReading(4000, 30.0, 3.70);
  chart.addReading(5000, 30.5, 3.71);
  chart.addCapture(2000);
  chart.redrawTick();
  int resistanceSegments = 0, zeros = 0;
  for (QLineSeries* l : lines(chart.view())) {
    const auto* axis = qobject_cast<QValueAxis*>(l->attachedAxes().value(1));
    for (const QPointF& p : l->points()) zeros += p.y() == 0;
    if (axis != nullptr && axis->titleText().contains(QStringLiteral("内阻")) && l->pen().color() != QColor(0x2E, 0x7D, 0x32))
      ++resistanceSegments;
  }
  EXPECT_EQ(resistanceSegments, 2) << "the OL reading splits the line";
  EXPECT_EQ(zeros, 0) << "a sentinel is never drawn as zero";
  QValueAxis* time = nullptr;
  for (QAbstractAxis* a : chart.view()->chart()->axes(Qt::Horizontal)) time = qobject_cast<QValueAxis*>(a);
  ASSERT_NE(time, nullptr);
  EXPECT_DOUBLE_EQ(time->min(), -60.0);
  EXPECT_DOUBLE_EQ(time->max(), 0.0);
  chart.setWindowMs(10 * 60 * 1000);
  chart.redrawTick();
  EXPECT_DOUBLE_EQ(time->min(), -600.0);
}

TEST(HistogramChart, BarsByGradeAndAClickNamesTheCells) {
  HistogramChart chart;
  chart.resize(500, 300);
  chart.show();
  HistogramInput in;
  in.resistanceMilliohm = {20, 21, 22, 30, 31, 45};
  in.voltageVolt = {4.1, 4.1, 4.2, 4.0, 4.0, 3.9};
  in.grades = {0, 0, 0, 1, 1, 2};
  in.gradeNames = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("Reject")};
  in.gradeColours = {QColor(0, 200, 0), QColor(200, 200, 0), QColor(128, 128, 128)};
  std::vector<std::size_t> clicked;
  chart.setBarClicked([&](const std::vector<std::size_t>& cells) { clicked = cells; });
  chart.setData(in);

  auto* series = qobject_cast<QStackedBarSeries*>(chart.resistanceView()->chart()->series().value(0));
  ASSERT_NE(series, nullptr);
  ASSERT_EQ(series->count(), 3);
  EXPECT_EQ(series->barSets()[1]->color(), QColor(200, 200, 0));
  std::size_t total = 0;
  for (QBarSet* set : series->barSets())
    for (int i = 0; i < set->count(); ++i) total += static_cast<std::size_t>(set->at(i));
  EXPECT_EQ(total, 6u);
  // The last bar holds the 45 mΩ cell alone.
  const int last = static_cast<int>(chart.resistance().bins.size()) - 1;
  emit series->clicked(last, series->barSets()[2]);
  EXPECT_EQ(clicked, std::vector<std::size_t>{5});
}

}  // namespace
}  // namespace varnodek
