// Qt Charts with our own ranges: the series' point lists replaced whole on every battery
// shown; a capacity axis only while the battery has a capacity.
#include "ui/battery_chart.h"

#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QEvent>
#include <QLineSeries>
#include <QScatterSeries>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>

#include "sorting/nice_scale.h"

namespace varnodek {

namespace {

// Plots one battery's resistance as a line with dots and its capacity as squares, against a shared
// time axis. setHistory and clear fill the two point lists and hand over to redraw, which replaces
// the series' points and works out the axis ranges from the same lists, so a change to the lists
// shows only after redraw. The constructor builds axes and series first, because retranslate and
// redraw use them without checks.
const QColor kResistanceColour(0xC6, 0x28, 0x28);
const QColor kCapacityColour(0x2E, 0x7D, 0x32);
constexpr int kValueTicks = 6;
constexpr int kTimeTicks = 4;
constexpr int kTimeTicksAcrossMidnight = 3;
constexpr log::TimeMs kHourMs = 3600 * 1000;
constexpr log::TimeMs kDayMs = 24 * kHourMs;

// A range with a margin, never of zero width, widened to round numbers; never below zero.
void applyRange(QValueAxis* axis, const BatteryChart::Points& points, double minimumSpan) {
  // points must not be empty: front() seeds both ends, and redraw tests for this before calling.
  double lo = points.front().second, hi = lo;
  for (const auto& p : points) {
    lo = std::min(lo, p.second);
    hi = std::max(hi, p.second);
  }
  const double mid = (lo + hi) / 2;
  // Equal values of 20 with a minimum span of 0.5 give 0.5 * 1.2 = 0.6, so 19.7 to 20.3 goes to
  // niceScale.
  const double span = std::max(hi - lo, minimumSpan) * 1.2;
  const auto s = sorting::niceScale(std::max(0.0, mid - span / 2), mid + span / 2, kValueTicks);
  axis->setRange(s.min, s.max);
  // Tick count and decimals come from the same scale as the range; changing one alone would put
  // labels off the round numbers.
  axis->setTickCount(s.ticks);
  axis->setLabelFormat(QStringLiteral("%.") + QString::number(s.decimals) + QStringLiteral("f"));
}

QList<QPointF> pointsOf(const BatteryChart::Points& points) {
  QList<QPointF> out;
  out.reserve(static_cast<qsizetype>(points.size()));
  // x stays in milliseconds since the epoch, the unit QDateTimeAxis plots.
  for (const auto& p : points) out.append(QPointF(static_cast<qreal>(p.first), p.second));
  return out;
}

}  // namespace

BatteryChart::BatteryChart(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("BatteryChart"));
  // The chart takes ownership of the axes and series added to it, and the view takes the chart, so
  // none is deleted here.
  chart_ = new QChart;
  chart_->legend()->hide();
  chart_->setMargins(QMargins(4, 4, 4, 4));
  time_ = new QDateTimeAxis;
  time_->setTickCount(kTimeTicks);
  resistanceAxis_ = new QValueAxis;
  resistanceAxis_->setLinePenColor(kResistanceColour);
  resistanceAxis_->setLabelsColor(kResistanceColour);
  capacityAxis_ = new QValueAxis;
  capacityAxis_->setLinePenColor(kCapacityColour);
  capacityAxis_->setLabelsColor(kCapacityColour);
  // Narrow as the chart may be, a value is never cut to "29...".
  for (QAbstractAxis* axis : {static_cast<QAbstractAxis*>(time_), static_cast<QAbstractAxis*>(resistanceAxis_),
                              static_cast<QAbstractAxis*>(capacityAxis_)})
    axis->setTruncateLabels(false);
  chart_->addAxis(time_, Qt::AlignBottom);
  chart_->addAxis(resistanceAxis_, Qt::AlignLeft);
  chart_->addAxis(capacityAxis_, Qt::AlignRight);

  resistanceLine_ = new QLineSeries;
  resistanceLine_->setPen(QPen(kResistanceColour, 1.5));
  resistanceDots_ = new QScatterSeries;
  resistanceDots_->setColor(kResistanceColour);
  resistanceDots_->setBorderColor(kResistanceColour);
  resistanceDots_->setMarkerSize(7);
  capacityDots_ = new QScatterSeries;
  capacityDots_->setMarkerShape(QScatterSeries::MarkerShapeRectangle);
  capacityDots_->setColor(kCapacityColour);
  capacityDots_->setBorderColor(kCapacityColour);
  capacityDots_->setMarkerSize(8);
  // attachAxis needs series and axis in the same chart, so both are added first. Line and dots
  // share the two axes, which keeps each dot on its line.
  for (QXYSeries* s : {static_cast<QXYSeries*>(resistanceLine_), static_cast<QXYSeries*>(resistanceDots_)}) {
    chart_->addSeries(s);
    s->attachAxis(time_);
    s->attachAxis(resistanceAxis_);
  }
  chart_->addSeries(capacityDots_);
  capacityDots_->attachAxis(time_);
  capacityDots_->attachAxis(capacityAxis_);

  view_ = new QChartView(chart_, this);
  view_->setRenderHint(QPainter::Antialiasing, true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  retranslate();
  redraw();
}

BatteryChart::~BatteryChart() = default;

void BatteryChart::changeEvent(QEvent* event) {
  // The axis titles are the only translated texts, so no redraw is needed.
  if (event->type() == QEvent::LanguageChange && chart_ != nullptr) retranslate();
  QWidget::changeEvent(event);
}

void BatteryChart::retranslate() {
  resistanceAxis_->setTitleText(tr("内阻 (mΩ)"));
  capacityAxis_->setTitleText(tr("容量 (mAh)"));
}

void BatteryChart::setHistory(const std::vector<log::BatteryEvent>& events) {
  resistance_.clear();
  capacity_.clear();
  // Points keep the order of the events, and the line joins them in that order. A capacity event
  // without a value adds nothing.
  for (const log::BatteryEvent& e : events) {
    if (e.kind == log::BatteryEventKind::kCapture && !e.capture.removed) {
      resistance_.push_back({e.atMs, e.capture.capture.resistanceMilliohm});
    } else if (e.kind == log::BatteryEventKind::kCapacity && e.capacity.result.capacityMilliampHour) {
      capacity_.push_back({e.atMs, *e.capacity.result.capacityMilliampHour});
    }
  }
  redraw();
}

void BatteryChart::clear() {
  resistance_.clear();
  capacity_.clear();
  redraw();
}

void BatteryChart::redraw() {
  resistanceLine_->replace(pointsOf(resistance_));
  resistanceDots_->replace(pointsOf(resistance_));
  capacityDots_->replace(pointsOf(capacity_));
  // Time spans every point, an hour at least, with a margin either side.
  log::TimeMs first = 0, last = 0;
  bool any = false;
  for (const Points* points : {&resistance_, &capacity_}) {
    for (const auto& p : *points) {
      // The first point sets both ends; starting from 0 would stretch the axis back to 1970.
      first = any ? std::min(first, p.first) : p.first;
      last = any ? std::max(last, p.first) : p.first;
      any = true;
    }
  }
  // With no points the axis is placed around the present moment.
  if (!any) first = last = QDateTime::currentMSecsSinceEpoch();
  // The hour as a floor keeps the margin at six minutes or more, so a lone point still gets an
  // axis with width.
  const log::TimeMs span = std::max<log::TimeMs>(last - first, kHourMs);
  const log::TimeMs margin = span / 10;
  const QDateTime from = QDateTime::fromMSecsSinceEpoch(first - margin);
  const QDateTime to = QDateTime::fromMSecsSinceEpoch(last + margin);
  time_->setRange(from, to);
  // The labels must fit the narrow chart side by side: days for a long history; within one
  // day the times, with the day once under the axis; across a midnight fewer, longer labels.
  if (span >= 2 * kDayMs) {
    time_->setFormat(QStringLiteral("MM-dd"));
    time_->setTickCount(kTimeTicks);
    time_->setTitleText(QString());
  } else if (from.date() == to.date()) {
    time_->setFormat(QStringLiteral("HH:mm"));
    time_->setTickCount(kTimeTicks);
    time_->setTitleText(from.date().toString(QStringLiteral("yyyy-MM-dd")));
  } else {
    // The dates compared include the margins: points from 00:02 to 01:02 get a start of 23:56 the
    // day before and so land here.
    time_->setFormat(QStringLiteral("MM-dd HH:mm"));
    time_->setTickCount(kTimeTicksAcrossMidnight);
    time_->setTitleText(QString());
  }
  if (!resistance_.empty()) {
    applyRange(resistanceAxis_, resistance_, 0.5);
  } else {
    resistanceAxis_->setRange(0, 1);
  }
  capacityAxis_->setVisible(!capacity_.empty());
  // The span is at least 100 before the margin, so a single result of 3000 runs from 2940 to 3060
  // before rounding.
  if (!capacity_.empty()) applyRange(capacityAxis_, capacity_, 100);
}

}  // namespace varnodek
