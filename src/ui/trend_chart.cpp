// Qt Charts with our own axis ranges: each redraw replaces whole point lists (one series a
// segment, so a gap stays a gap), at most every kTrendRedrawMs and only while visible.
#include "ui/trend_chart.h"

#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QPen>
#include <QValueAxis>
#include <QVBoxLayout>
#include <algorithm>

#include "sorting/nice_scale.h"

namespace varnodek {

namespace {

const QColor kResistanceColour(0xC6, 0x28, 0x28);
const QColor kVoltageColour(0x15, 0x65, 0xC0);
const QColor kCaptureColour(0x2E, 0x7D, 0x32);

constexpr int kValueTicks = 6;
constexpr int kTimeTicks = 7;
// The shortest span a past session's trend is drawn over.
constexpr sorting::TrendTimeMs kMinSpanMs = 10 * 1000;

// A range with a margin, never of zero width, widened to round numbers.
sorting::NiceScale padded(double lo, double hi, double minimumSpan) {
  double span = std::max(hi - lo, minimumSpan);
  const double mid = (lo + hi) / 2;
  span *= 1.1;
  // Resistance and voltage are never negative: the margin stops at zero.
  const double from = lo >= 0 ? std::max(0.0, mid - span / 2) : mid - span / 2;
  return sorting::niceScale(from, mid + span / 2, kValueTicks);
}

void apply(QValueAxis* axis, const sorting::NiceScale& s) {
  axis->setRange(s.min, s.max);
  axis->setTickCount(s.ticks);
  axis->setLabelFormat(QStringLiteral("%.") + QString::number(s.decimals) + QStringLiteral("f"));
}

}  // namespace

TrendChart::TrendChart(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("TrendChart"));
  chart_ = new QChart;
  chart_->legend()->hide();
  chart_->setMargins(QMargins(4, 4, 4, 4));
  time_ = new QValueAxis;
  resistanceAxis_ = new QValueAxis;
  resistanceAxis_->setLinePenColor(kResistanceColour);
  resistanceAxis_->setLabelsColor(kResistanceColour);
  voltageAxis_ = new QValueAxis;
  voltageAxis_->setLinePenColor(kVoltageColour);
  voltageAxis_->setLabelsColor(kVoltageColour);
  retranslate();
  chart_->addAxis(time_, Qt::AlignBottom);
  chart_->addAxis(resistanceAxis_, Qt::AlignLeft);
  chart_->addAxis(voltageAxis_, Qt::AlignRight);
  view_ = new QChartView(chart_, this);
  view_->setRenderHint(QPainter::Antialiasing, false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);

  timer_.setInterval(kTrendRedrawMs);
  connect(&timer_, &QTimer::timeout, this, &TrendChart::redrawTick);
  timer_.start();
  redraw();
}

TrendChart::~TrendChart() = default;

void TrendChart::retranslate() {
  time_->setTitleText(tr("时间 (s)"));
  resistanceAxis_->setTitleText(tr("内阻 (mΩ)"));
  voltageAxis_->setTitleText(tr("电压 (V)"));
}

void TrendChart::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) retranslate();
  QWidget::changeEvent(event);
}

void TrendChart::addReading(sorting::TrendTimeMs hostMs, std::optional<double> r, std::optional<double> v) {
  buffer_.add(hostMs, r, v);
  nowMs_ = std::max(nowMs_, hostMs);
  dirty_ = true;
}

void TrendChart::addCapture(sorting::TrendTimeMs hostMs) {
  buffer_.addCapture(hostMs);
  dirty_ = true;
}

void TrendChart::setReadings(
    const std::vector<std::pair<sorting::TrendTimeMs, std::pair<std::optional<double>, std::optional<double>>>>&
        readings) {
  buffer_ = sorting::TrendBuffer(sorting::kTrendKeepMs);
  nowMs_ = 0;
  for (const auto& [t, rv] : readings) addReading(t, rv.first, rv.second);
  // Scaled to the session's own span (within the keep time), to round seconds.
  const sorting::TrendTimeMs span = readings.empty() ? kMinSpanMs : nowMs_ - readings.front().first;
  const double seconds = static_cast<double>(std::clamp(span, kMinSpanMs, sorting::kTrendKeepMs)) / 1000.0;
  windowMs_ = static_cast<sorting::TrendTimeMs>(std::lround(-sorting::niceScale(-seconds, 0, kTimeTicks).min * 1000));
  dirty_ = true;
}

void TrendChart::clear() {
  buffer_.clear();
  nowMs_ = 0;
  dirty_ = true;
  // Drawn empty at once, so a view shown again never flashes what it held.
  redraw();
}

void TrendChart::setWindowMs(sorting::TrendTimeMs ms) {
  windowMs_ = std::clamp<sorting::TrendTimeMs>(ms, 60 * 1000, sorting::kTrendKeepMs);
  dirty_ = true;
}

void TrendChart::redrawTick() {
  // Hidden (another tab, a minimised window): the readings wait in the buffer.
  if (!dirty_ || !isVisible()) return;
  redraw();
}

QLineSeries* TrendChart::newSeries(QValueAxis* axis, const QColor& colour, qreal width) {
  auto* s = new QLineSeries;
  QPen pen(colour);
  pen.setWidthF(width);
  s->setPen(pen);
  chart_->addSeries(s);
  s->attachAxis(time_);
  s->attachAxis(axis);
  return s;
}

void TrendChart::showSegments(std::vector<QLineSeries*>& pool, QValueAxis* axis, const sorting::TrendSeries& data,
                              const QColor& colour, qreal width) {
  while (pool.size() < data.segments.size()) pool.push_back(newSeries(axis, colour, width));
  for (std::size_t i = 0; i < pool.size(); ++i) {
    QList<QPointF> points;
    if (i < data.segments.size()) {
      points.reserve(static_cast<qsizetype>(data.segments[i].size()));
      for (const auto& p : data.segments[i])
        points.append(QPointF(static_cast<double>(p.timeMs - nowMs_) / 1000.0, p.value));
    }
    pool[i]->replace(points);
  }
}

void TrendChart::redraw() {
  dirty_ = false;
  ++redraws_;
  const auto r = buffer_.resistance(nowMs_, windowMs_);
  const auto v = buffer_.voltage(nowMs_, windowMs_);
  apply(time_, sorting::niceScale(-static_cast<double>(windowMs_) / 1000.0, 0, kTimeTicks));
  const sorting::NiceScale rScale = r.empty() ? sorting::niceScale(0, 1, kValueTicks) : padded(r.min, r.max, 0.1);
  const sorting::NiceScale vScale = v.empty() ? sorting::niceScale(0, 1, kValueTicks) : padded(v.min, v.max, 0.01);
  apply(resistanceAxis_, rScale);
  apply(voltageAxis_, vScale);
  const double rLo = rScale.min, rHi = rScale.max;
  showSegments(resistanceSeries_, resistanceAxis_, r, kResistanceColour, 1.5);
  showSegments(voltageSeries_, voltageAxis_, v, kVoltageColour, 1.5);
  // A capture: a vertical line across the resistance axis. All of them are one series, a comb
  // whose joins run outside the plot, where the chart clips them: a series a capture made
  // every redraw slower with each capture (and the chart's legend longer).
  QList<QPointF> comb;
  const double below = rLo - (rHi - rLo), above = rHi + (rHi - rLo);
  bool up = true;
  for (auto t : buffer_.captures(nowMs_, windowMs_)) {
    const double x = static_cast<double>(t - nowMs_) / 1000.0;
    comb << QPointF(x, up ? below : above) << QPointF(x, up ? above : below);
    up = !up;
  }
  if (captureSeries_ == nullptr) captureSeries_ = newSeries(resistanceAxis_, kCaptureColour, 1.0);
  captureSeries_->replace(comb);
}

}  // namespace varnodek
