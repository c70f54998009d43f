// Bars stacked by level (a block is in one series only, so a stack is one bar) over a
// category axis of block numbers, and the baselines as short dashes on a line series whose
// x is the bar's index, which is where Qt Charts centres that bar.
#include "ui/round_bar_chart.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QLineSeries>
#include <QScatterSeries>
#include <QStackedBarSeries>
#include <QValueAxis>
#include <algorithm>

namespace varnodek {

namespace {

// More blocks than this and their numbers under the bars would run together: 1, 5, 10 ...
// are named instead.
constexpr int kMostNamedBlocks = 12;

}  // namespace

RoundBarChart::RoundBarChart(QWidget* parent) : QChartView(new QChart, parent) {
  setObjectName(QStringLiteral("RoundBars"));
  setRenderHint(QPainter::Antialiasing);
  setMinimumHeight(190);
  chart()->legend()->setAlignment(Qt::AlignTop);
  chart()->setMargins(QMargins(4, 4, 4, 4));
}

void RoundBarChart::show(const std::optional<report::BarChart>& bars) {
  bars_ = bars;
  QChart* c = chart();
  c->removeAllSeries();
  for (QAbstractAxis* axis : c->axes()) {
    c->removeAxis(axis);
    delete axis;
  }
  // The tab says what the bars are: the title's room goes to the bars.
  if (!bars || bars->categories.empty()) return;
  auto* stacked = new QStackedBarSeries;
  stacked->setBarWidth(0.8);
  double top = 0;
  for (const report::BarSeries& s : bars->series) {
    auto* set = new QBarSet(s.name);
    set->setColor(s.colour);
    set->setBorderColor(s.colour);
    for (const double v : s.values) {
      set->append(v);
      top = std::max(top, v);
    }
    stacked->append(set);
  }
  c->addSeries(stacked);
  // The bars' categories for their places; the block numbers on an axis of their own under
  // them, every k-th one so that they never run together.
  auto* axisX = new QBarCategoryAxis;
  axisX->append(QStringList(bars->categories.begin(), bars->categories.end()));
  axisX->setLabelsVisible(false);
  axisX->setGridLineVisible(false);
  const int count = static_cast<int>(bars->categories.size());
  const bool named = count <= kMostNamedBlocks;
  const int every = named ? 1 : count <= 60 ? 5 : count <= 150 ? 10 : count <= 600 ? 50 : 100;
  auto* numbers = new QCategoryAxis;
  numbers->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
  numbers->setRange(-0.5, count - 0.5);
  numbers->setTitleText(bars->xTitle);
  numbers->setGridLineVisible(false);
  for (int i = 0; i < count; ++i)
    if (i == 0 || (i + 1) % every == 0) numbers->append(bars->categories[static_cast<std::size_t>(i)], i);
  auto* axisY = new QValueAxis;
  axisY->setTitleText(bars->yTitle);
  c->addAxis(axisX, Qt::AlignBottom);
  c->addAxis(numbers, Qt::AlignBottom);
  c->addAxis(axisY, Qt::AlignLeft);
  stacked->attachAxis(axisX);
  stacked->attachAxis(axisY);
  auto* marks = new QScatterSeries;
  marks->setName(bars->marksName);
  marks->setMarkerShape(QScatterSeries::MarkerShapeRectangle);
  marks->setMarkerSize(count <= 60 ? 7 : 3);
  marks->setColor(bars->marksColour);
  marks->setBorderColor(bars->marksColour);
  for (std::size_t i = 0; i < bars->marks.size(); ++i)
    if (bars->marks[i] > 0) {
      marks->append(static_cast<double>(i), bars->marks[i]);
      top = std::max(top, bars->marks[i]);
    }
  c->addSeries(marks);
  marks->attachAxis(axisX);
  marks->attachAxis(axisY);
  axisY->setRange(0, top > 0 ? top * 1.1 : 1);
  axisY->applyNiceNumbers();
}

double RoundBarChart::barValue(int series, int position) const {
  if (!bars_ || series < 0 || series >= static_cast<int>(bars_->series.size()) || position < 1) return 0;
  const auto& values = bars_->series[static_cast<std::size_t>(series)].values;
  return position <= static_cast<int>(values.size()) ? values[static_cast<std::size_t>(position - 1)] : 0;
}

double RoundBarChart::baselineValue(int position) const {
  if (!bars_ || position < 1 || position > static_cast<int>(bars_->marks.size())) return 0;
  return bars_->marks[static_cast<std::size_t>(position - 1)];
}

QStringList RoundBarChart::blockNumbersShown() const {
  for (QAbstractAxis* axis : chart()->axes(Qt::Horizontal))
    if (auto* numbers = qobject_cast<QCategoryAxis*>(axis)) return numbers->categoriesLabels();
  return {};
}

}  // namespace varnodek
