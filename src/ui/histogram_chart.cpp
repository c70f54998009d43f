// One stacked step area a grade on a value axis (a QBarCategoryAxis would label every bin and
// elide them all once there are many); the axis carries round ticks over the bulk and one
// label a overflow bar. Rebuilt whole on the timer's tick after a capture, retest, regrade or
// take-back: a rebuild costs milliseconds, too much to pay inside every capture.
#include "ui/histogram_chart.h"

#include <QAreaSeries>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QPen>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

#include "sorting/nice_scale.h"

namespace varnodek {

namespace {

// Qt Charts gives each label of the axis an equal share of its width: few labels, whole texts.
constexpr int kMaxValueTicks = 5;
// The share of a bin's width left free on each side, so neighbouring bars read apart.
constexpr double kBarInset = 0.04;
constexpr int kMaxCountTicks = 5;

QString number(double v, int decimals) { return QString::number(v, 'f', decimals); }

// The bars left to right: an overflow bar stands apart from the bulk, so it reads as apart.
std::vector<HistogramChart::Bar> barsOf(const sorting::Histogram& h) {
  std::vector<HistogramChart::Bar> bars;
  if (h.bins.empty()) return bars;
  const double lo = h.bins.front().from, hi = h.bins.back().to;
  // One value (or all equal): a bar of a width the axis can show.
  const double width = h.width > 0 ? h.width : std::max(std::abs(lo) * 0.01, 0.001);
  // Far enough off, and wide enough, for its label (a range of two numbers) to be read.
  const double gap = 1.5 * width, wide = 2 * width;
  if (h.below) bars.push_back({lo - gap - wide, lo - gap, &*h.below, true});
  if (h.width > 0) {
    for (const auto& b : h.bins) bars.push_back({b.from, b.to, &b, false});
  } else {
    bars.push_back({lo - width / 2, lo + width / 2, &h.bins.front(), false});
  }
  if (h.above) bars.push_back({hi + gap, hi + gap + wide, &*h.above, true});
  return bars;
}

}  // namespace

HistogramChart::HistogramChart(QWidget* parent) : QTabWidget(parent) {
  setObjectName(QStringLiteral("HistogramChart"));
  for (int tab = 0; tab < 2; ++tab) {
    auto* chart = new QChart;
    chart->setMargins(QMargins(2, 2, 2, 2));
    chart->legend()->setAlignment(Qt::AlignTop);
    values_[tab] = new QCategoryAxis;
    values_[tab]->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    counts_[tab] = new QCategoryAxis;
    counts_[tab]->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    chart->addAxis(values_[tab], Qt::AlignBottom);
    chart->addAxis(counts_[tab], Qt::AlignLeft);
    views_[tab] = new QChartView(chart, this);
    addTab(views_[tab], QString());
  }
  retranslate();
  timer_.setInterval(kHistogramRedrawMs);
  connect(&timer_, &QTimer::timeout, this, &HistogramChart::redrawTick);
  timer_.start();
  connect(this, &QTabWidget::currentChanged, this, [this] { redrawTick(); });
}

void HistogramChart::redrawTick() {
  const int tab = currentIndex();
  if (tab < 0 || tab > 1 || !dirty_[tab] || !isVisible()) return;
  dirty_[tab] = false;
  ++redraws_;
  fill(tab);
}

void HistogramChart::retranslate() {
  setTabText(0, tr("内阻分布"));
  setTabText(1, tr("电压分布"));
  const QString units[2] = {tr("内阻 (mΩ)"), tr("电压 (V)")};
  for (int tab = 0; tab < 2; ++tab) {
    QChart* chart = views_[tab]->chart();
    for (QAbstractAxis* axis : chart->axes(Qt::Horizontal)) axis->setTitleText(units[tab]);
    for (QAbstractAxis* axis : chart->axes(Qt::Vertical)) axis->setTitleText(tr("电池数"));
  }
}

void HistogramChart::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) retranslate();
  QTabWidget::changeEvent(event);
}

void HistogramChart::clickBar(int tab, int bin) {
  const sorting::Histogram& h = histograms_[tab];
  if (bin < 0 || bin >= static_cast<int>(h.bins.size()) || !clicked_) return;
  clicked_(h.bins[static_cast<std::size_t>(bin)].members);
}

void HistogramChart::clickAt(int tab, double x) {
  for (const Bar& b : bars_[tab]) {
    if (x < b.from || x > b.to) continue;
    if (clicked_) clicked_(b.bin->members);
    return;
  }
}

void HistogramChart::fill(int tab) {
  const HistogramInput& input = input_;
  QChart* chart = views_[tab]->chart();
  chart->removeAllSeries();
  QCategoryAxis* x = values_[tab];
  QCategoryAxis* y = counts_[tab];
  for (QCategoryAxis* axis : {x, y})
    for (const QString& label : axis->categoriesLabels()) axis->remove(label);
  const std::vector<Bar>& bars = bars_[tab];
  const int grades = static_cast<int>(input.gradeNames.size());

  // One step line a grade, the running total of the grades below it: each bar's top, and
  // the baseline across the gap before an overflow bar.
  std::vector<QList<QPointF>> tops(static_cast<std::size_t>(grades) + 1);
  std::size_t most = 0;
  for (const Bar& b : bars) {
    most = std::max(most, b.bin->total());
    const double inset = (b.to - b.from) * kBarInset;
    double height = 0;
    for (int g = 0; g <= grades; ++g) {
      if (g > 0) height += static_cast<double>(b.bin->counts.at(static_cast<std::size_t>(g - 1)));
      tops[static_cast<std::size_t>(g)] << QPointF(b.from + inset, 0) << QPointF(b.from + inset, height)
                                        << QPointF(b.to - inset, height) << QPointF(b.to - inset, 0);
    }
  }
  for (int g = 0; g < grades; ++g) {
    auto* lower = new QLineSeries;
    lower->replace(tops[static_cast<std::size_t>(g)]);
    auto* upper = new QLineSeries;
    upper->replace(tops[static_cast<std::size_t>(g) + 1]);
    auto* area = new QAreaSeries(upper, lower);
    // The area does not own its lines: they go with it when the chart removes it.
    upper->setParent(area);
    lower->setParent(area);
    area->setName(input.gradeNames[g]);
    if (g < static_cast<int>(input.gradeColours.size())) {
      const QColor c = input.gradeColours[static_cast<std::size_t>(g)];
      area->setColor(c);
      area->setBorderColor(c.darker(130));
    }
    chart->addSeries(area);
    area->attachAxis(x);
    area->attachAxis(y);
    connect(area, &QAreaSeries::clicked, this, [this, tab](const QPointF& at) { clickAt(tab, at.x()); });
  }

  if (!bars.empty()) {
    const sorting::Histogram& h = histograms_[tab];
    const double lo = h.bins.front().from, hi = h.bins.back().to;
    const sorting::NiceScale scale = sorting::niceScale(lo, hi, kMaxValueTicks);
    const int decimals = scale.decimals + (h.width > 0 ? 0 : 1);
    x->setStartValue(bars.front().from);
    // A far value is read as itself: one digit more than the ticks.
    const auto overflowLabel = [&](const sorting::HistogramBin& bin) {
      return bin.from == bin.to ? number(bin.from, decimals + 1)
                                : number(bin.from, decimals + 1) + QStringLiteral("–") + number(bin.to, decimals + 1);
    };
    QStringList used;
    const auto label = [&](const QString& text, double at) {
      // The axis keys its labels by text; a repeat would replace the first.
      if (used.contains(text)) return;
      used << text;
      x->append(text, at);
    };
    if (h.below) label(overflowLabel(*h.below), (bars.front().from + bars.front().to) / 2);
    int ticks = 0;
    for (int t = 0; t < scale.ticks; ++t) {
      const double v = scale.min + scale.step * t;
      if (v < lo - 1e-9 * std::max(1.0, std::abs(lo)) || v > hi + 1e-9 * std::max(1.0, std::abs(hi))) continue;
      label(number(v, decimals), v);
      ++ticks;
    }
    // A bulk narrower than one step (one value, say): its own ends are the labels, so the
    // axis has labels and its title stays below it.
    if (ticks == 0) {
      label(number(lo, decimals), lo);
      if (hi > lo) label(number(hi, decimals), hi);
    }
    if (h.above) label(overflowLabel(*h.above), (bars.back().from + bars.back().to) / 2);
    x->setRange(bars.front().from, bars.back().to);
  } else {
    // No cell yet: an empty axis, not one of a past session's range.
    x->setStartValue(0);
    x->setRange(0, 1);
  }
  // Whole cells on the ticks: at most five steps, each a whole number of cells.
  const int steps = static_cast<int>(std::clamp<std::size_t>(most, 1, kMaxCountTicks));
  const int per = static_cast<int>((std::max<std::size_t>(most, 1) + steps - 1) / static_cast<std::size_t>(steps));
  y->setStartValue(0);
  // A figure space after each count: Qt Charts keeps the width of "..." free beside the
  // title, and one-digit labels are narrower, which left the title elided to "⋮".
  for (int t = 0; t <= steps; ++t) y->append(QString::number(t * per) + QChar(0x2007), t * per);
  y->setRange(0, steps * per);
}

void HistogramChart::setData(const HistogramInput& input) {
  input_ = input;
  const int grades = static_cast<int>(input.gradeNames.size());
  histograms_[0] = sorting::buildHistogram(input.resistanceMilliohm, input.grades, grades);
  histograms_[1] = sorting::buildHistogram(input.voltageVolt, input.grades, grades);
  for (int tab = 0; tab < 2; ++tab) {
    bars_[tab] = barsOf(histograms_[tab]);
    dirty_[tab] = true;
  }
}

}  // namespace varnodek
