// The plots as widgets: the trend redraws a few times a second at most, never while hidden,
// and draws sentinels as gaps; the histogram's bars are coloured by grade and a click on one
// names its cells.
#include <gtest/gtest.h>

#include <QAreaSeries>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QValueAxis>
#include <cmath>
#include <map>

#include "ui/histogram_chart.h"
#include "ui/trend_chart.h"

namespace varnodek {
namespace {

// Only series that hold points are returned, so a line series left empty in the chart does not
// count as drawn. The check after clear() relies on this.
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
  // show() may already have drawn, so every check compares against this count rather than an
  // absolute number.
  const int before = chart.redraws();
  for (int i = 0; i < 50; ++i) chart.addReading(i * 250, 25.0 + 0.01 * i, 3.65);
  EXPECT_EQ(chart.redraws(), before) << "no redraw per sample";
  chart.redrawTick();
  EXPECT_EQ(chart.redraws(), before + 1);
  chart.redrawTick();
  EXPECT_EQ(chart.redraws(), before + 1) << "nothing new, nothing drawn";

  chart.hide();
  // Times carry on from the first batch: that one ended at 49 * 250 = 12250 ms, this one starts at
  // 12500, so time never runs backwards.
  for (int i = 50; i < 100; ++i) chart.addReading(i * 250, 25.0, 3.65);
  chart.redrawTick();
  chart.redrawTick();
  EXPECT_EQ(chart.redraws(), before + 1) << "hidden: the readings wait";
  // Showing the chart and the tick after it must together cost exactly one redraw, however many
  // readings arrived while it was hidden.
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
  // Both values are missing here, so the resistance line must break into two runs, 1000 to 2000 ms
  // and 4000 to 5000 ms.
  chart.addReading(3000, std::nullopt, std::nullopt);  // OL
  chart.addReading(4000, 30.0, 3.70);
  chart.addReading(5000, 30.5, 3.71);
  chart.addCapture(2000);
  chart.redrawTick();
  int resistanceSegments = 0, zeros = 0;
  for (QLineSeries* l : lines(chart.view())) {
    // The check expects the vertical axis second in the attached list. With fewer than two axes
    // value(1) gives null, the cast passes the null on, and the series is left out of the segment
    // count.
    const auto* axis = qobject_cast<QValueAxis*>(l->attachedAxes().value(1));
    // Zeros are counted over every line with points, before the axis and colour filter, so the
    // voltage lines are covered too.
    for (const QPointF& p : l->points()) zeros += p.y() == 0;
    if (axis != nullptr && axis->titleText().contains(QStringLiteral("内阻")) && l->pen().color() != QColor(0x2E, 0x7D, 0x32))
      ++resistanceSegments;
  }
  EXPECT_EQ(resistanceSegments, 2) << "the OL reading splits the line";
  EXPECT_EQ(zeros, 0) << "a sentinel is never drawn as zero";
  QValueAxis* time = nullptr;
  // The cast yields null for an axis of another type, which the assertion below turns into a clean
  // stop instead of a crash.
  for (QAbstractAxis* a : chart.view()->chart()->axes(Qt::Horizontal)) time = qobject_cast<QValueAxis*>(a);
  ASSERT_NE(time, nullptr);
  // The axis runs in seconds back from 0 at the right edge. The readings span only 4 s, yet the
  // full 60 s window is shown.
  EXPECT_DOUBLE_EQ(time->min(), -60.0);
  EXPECT_DOUBLE_EQ(time->max(), 0.0);
  // No reading is added, so the new window alone must make the next tick redraw. The axis pointer
  // is reused, which needs the chart to keep the same axis object across redraws.
  chart.setWindowMs(10 * 60 * 1000);
  chart.redrawTick();
  EXPECT_DOUBLE_EQ(time->min(), -600.0);
}

// Round numbers on every axis; a past session drawn over its own span, and gone when cleared.
TEST(TrendChart, AxesAreRoundAndAPastSessionIsScaledToItsSpan) {
  TrendChart chart;
  chart.resize(600, 300);
  chart.show();
  std::vector<std::pair<sorting::TrendTimeMs, std::pair<std::optional<double>, std::optional<double>>>> past;
  // 38 readings one second apart, resistance 20.13 to 20.50. The start at 1'000'000 ms shows that
  // the time axis depends on the span and not on the absolute times.
  for (int i = 0; i <= 37; ++i) past.push_back({1'000'000 + i * 1000, {20.13 + 0.01 * i, 3.612 + 0.002 * i}});
  chart.setReadings(past);
  chart.redrawTick();
  std::map<QString, QValueAxis*> axes;
  // Axes are looked up by title. A title that is not found gives a null entry from operator[],
  // which the assertion below catches.
  for (QAbstractAxis* a : chart.view()->chart()->axes()) axes[a->titleText()] = qobject_cast<QValueAxis*>(a);
  QValueAxis* time = axes[QStringLiteral("时间 (s)")];
  QValueAxis* r = axes[QStringLiteral("内阻 (mΩ)")];
  ASSERT_TRUE(time && r);
  EXPECT_DOUBLE_EQ(time->min(), -40.0) << "37 s of readings, to round seconds";
  EXPECT_DOUBLE_EQ(time->max(), 0.0);
  EXPECT_EQ(time->tickCount(), 5);
  for (QValueAxis* a : {time, r}) {
    // n ticks enclose n - 1 intervals: the time axis gives 40 / 4 = 10.
    const double step = (a->max() - a->min()) / (a->tickCount() - 1);
    // Dividing by the power of ten below the step leaves its leading figure: 0.05 has log10 of
    // about -1.3, floored to -2, and 0.05 / 0.01 = 5.
    const double mantissa = step / std::pow(10, std::floor(std::log10(step)));
    EXPECT_TRUE(std::abs(mantissa - 1) < 1e-6 || std::abs(mantissa - 2) < 1e-6 || std::abs(mantissa - 5) < 1e-6)
        << a->titleText().toStdString() << " step " << step;
    // remainder() measures to the nearest multiple, so a minimum a rounding error below one gives
    // almost 0, not almost a whole step as fmod() could.
    EXPECT_NEAR(std::remainder(a->min(), step), 0.0, 1e-9) << a->titleText().toStdString();
  }
  EXPECT_LE(r->min(), 20.13);
  EXPECT_GE(r->max(), 20.5);
  // No tick follows, so clear() itself has to empty the lines.
  chart.clear();
  EXPECT_TRUE(lines(chart.view()).empty()) << "nothing of the session stays drawn";
}

// The grade numbers used in the tests index both lists: 0 is A, 1 is B, 2 is Reject. The
// measurements stay empty for each test to fill.
HistogramInput threeGrades() {
  HistogramInput in;
  in.gradeNames = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("Reject")};
  in.gradeColours = {QColor(0, 200, 0), QColor(200, 200, 0), QColor(128, 128, 128)};
  return in;
}

// Chart order is kept and empty areas are not dropped, because the caller uses the position as the
// grade number.
std::vector<QAreaSeries*> areas(QChartView* view) {
  std::vector<QAreaSeries*> out;
  for (QAbstractSeries* s : view->chart()->series())
    if (auto* a = qobject_cast<QAreaSeries*>(s)) out.push_back(a);
  return out;
}

TEST(HistogramChart, BarsByGradeAndAClickNamesTheCells) {
  HistogramChart chart;
  chart.resize(500, 300);
  chart.show();
  HistogramInput in = threeGrades();
  // The three lists run in parallel and a cell is known by its index, so the 45 mΩ cell is number
  // 5.
  in.resistanceMilliohm = {20, 21, 22, 30, 31, 45};
  in.voltageVolt = {4.1, 4.1, 4.2, 4.0, 4.0, 3.9};
  in.grades = {0, 0, 0, 1, 1, 2};
  std::vector<std::size_t> clicked;
  chart.setBarClicked([&](const std::vector<std::size_t>& cells) { clicked = cells; });
  chart.setData(in);
  chart.redrawTick();

  const auto series = areas(chart.resistanceView());
  ASSERT_EQ(series.size(), 3u);
  EXPECT_EQ(series[1]->color(), QColor(200, 200, 0));
  EXPECT_EQ(series[2]->name(), QStringLiteral("Reject"));
  // The stack's top is the cell count of each bar.
  std::size_t total = 0;
  const auto& top = series.back()->upperSeries()->points();
  // Each bar takes four points and the second carries its height, hence the start at 1 and the
  // step of 4.
  for (qsizetype i = 1; i < top.size(); i += 4) total += static_cast<std::size_t>(top[i].y());  // (x,0) (x,h) (x2,h) (x2,0)
  EXPECT_EQ(total, 6u);
  // The last bar holds the 45 mΩ cell alone.
  const auto& bars = chart.bars(0);
  ASSERT_FALSE(bars.empty());
  // The signal is raised directly, without a mouse event. The point lies midway across the last
  // bar and at half the height of its single cell.
  emit series[2]->clicked(QPointF((bars.back().from + bars.back().to) / 2, 0.5));
  EXPECT_EQ(clicked, std::vector<std::size_t>{5});
}

// A capture costs no chart rebuild: the bins are there at once, the charts follow on the
// tick, only the tab in view, and nothing while hidden.
TEST(HistogramChart, RebuiltOnTheTickNotPerCaptureAndNotWhileHidden) {
  HistogramChart chart;
  chart.resize(500, 300);
  chart.show();
  HistogramInput in = threeGrades();
  const int before = chart.redraws();
  for (int i = 0; i < 20; ++i) {
    in.resistanceMilliohm.push_back(20 + i);
    in.voltageVolt.push_back(4.1);
    in.grades.push_back(0);
    chart.setData(in);
  }
  EXPECT_EQ(chart.redraws(), before) << "no rebuild per capture";
  EXPECT_EQ(chart.resistance().bins.size(), static_cast<std::size_t>(sorting::kMinHistogramBins)) << "bins at once";
  chart.redrawTick();
  EXPECT_EQ(chart.redraws(), before + 1);
  chart.redrawTick();
  EXPECT_EQ(chart.redraws(), before + 1) << "nothing new, nothing rebuilt";
  // The earlier tick drew only the resistance tab, so the voltage tab is still out of date and
  // switching to it draws at once, without a tick.
  chart.setCurrentIndex(1);
  EXPECT_EQ(chart.redraws(), before + 2) << "the voltage tab, when it comes into view";
  chart.hide();
  chart.setData(in);
  chart.redrawTick();
  EXPECT_EQ(chart.redraws(), before + 2) << "hidden: the data waits";
  chart.show();
  chart.redrawTick();
  // The voltage tab is still current, so the waiting data costs one redraw and not one per tab.
  EXPECT_EQ(chart.redraws(), before + 3);
}

// One huge value among tight cells: it gets an overflow bar labelled with its value, and the
// bulk keeps bars of its own on an axis of round numbers.
TEST(HistogramChart, AnOutlierHasItsOwnLabelledBarAndTheAxisReadsRoundNumbers) {
  HistogramChart chart;
  chart.resize(500, 300);
  chart.show();
  HistogramInput in = threeGrades();
  for (int i = 0; i < 60; ++i) {
    // Sixty cells take thirty values from 20.0 to 21.073, each twice. The outlier added after them
    // gets index 60.
    in.resistanceMilliohm.push_back(20.0 + 0.037 * (i % 30));
    in.voltageVolt.push_back(4.1 + 0.001 * (i % 9));
    in.grades.push_back(0);
  }
  in.resistanceMilliohm.push_back(480.0);
  in.voltageVolt.push_back(4.1);
  in.grades.push_back(2);
  chart.setData(in);
  chart.redrawTick();
  const auto& bars = chart.bars(0);
  ASSERT_GE(bars.size(), static_cast<std::size_t>(sorting::kMinHistogramBins + 1));
  EXPECT_TRUE(bars.back().overflow);
  EXPECT_EQ(bars.back().bin->members, std::vector<std::size_t>{60});
  // Writing i + 1 < size() instead of subtracting from the unsigned size avoids wrapping round if
  // the list were empty.
  for (std::size_t i = 0; i + 1 < bars.size(); ++i) EXPECT_FALSE(bars[i].overflow);

  QCategoryAxis* x = nullptr;
  for (QAbstractAxis* a : chart.resistanceView()->chart()->axes(Qt::Horizontal)) x = qobject_cast<QCategoryAxis*>(a);
  ASSERT_NE(x, nullptr);
  const QStringList labels = x->categoriesLabels();
  ASSERT_GE(labels.size(), 3);
  EXPECT_TRUE(labels.back() == QStringLiteral("480.0") || labels.back() == QStringLiteral("480.00"))
      << "the overflow bar's value: " << labels.back().toStdString();
  // The bulk's labels: round steps (1, 2 or 5 times a power of ten) between them.
  std::vector<double> ticks;
  // The last label belongs to the overflow bar and would break the even spacing, so it is left
  // out. Three labels or more leave the two ticks needed for a step.
  for (qsizetype i = 0; i + 1 < labels.size(); ++i) ticks.push_back(labels[i].toDouble());
  ASSERT_GE(ticks.size(), 2u);
  const double step = ticks[1] - ticks[0];
  const double mantissa = step / std::pow(10, std::floor(std::log10(step)));
  EXPECT_TRUE(std::abs(mantissa - 1) < 1e-6 || std::abs(mantissa - 2) < 1e-6 || std::abs(mantissa - 5) < 1e-6)
      << step;
  // The ticks are parsed from the label text, so labels with too few decimals fail as well: steps
  // of 0.05 shown with one decimal would come out uneven.
  for (std::size_t i = 1; i < ticks.size(); ++i) EXPECT_NEAR(ticks[i] - ticks[i - 1], step, 1e-9);
  for (QAbstractAxis* a : chart.resistanceView()->chart()->axes(Qt::Vertical))
    EXPECT_EQ(a->titleText(), QStringLiteral("电池数"));
}

}  // namespace
}  // namespace varnodek
