// Chart painting: one frame (title, legend, axis titles, value axis with its grid) shared
// by both charts, then the bars or the lines inside the plot area.
#include "report/report_charts.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QTimeZone>
#include <algorithm>
#include <cmath>

#include "report/document_font.h"
#include "report/nice_scale.h"

namespace varnodek::report {

namespace {

// Paints bar charts, stacked by category or by bin, and line charts over time into a rectangle of
// a painter. Each chart first scans its data for the value range, then has ChartFrame lay out the
// titles, legend and value axis, which fixes the plot rectangle that later drawing reads. lay()
// therefore has to run before any other drawing call of the frame. A plot too small to use is
// abandoned after the titles and legend, and a chart with no data shows its axes and a short
// message. The caller's painter state is saved first and restored on each way out.
struct ReportCharts {
  Q_DECLARE_TR_FUNCTIONS(ReportCharts)
};

constexpr double kMmPerInch = 25.4;
constexpr double kTitlePt = 9.5;
constexpr double kLabelPt = 7.5;
constexpr int kValueIntervals = 5;
constexpr int kTimeTicks = 7;
// Lines with at most this many points get a marker at each point.
constexpr std::size_t kMaxMarkedPoints = 60;
const QColor kGrid(220, 220, 220);
const QColor kAxis(60, 60, 60);

// Bars and marks grow from zero, so a negative, infinite or NaN value counts as nothing.
double clean(double v) { return std::isfinite(v) && v > 0 ? v : 0; }

struct LegendEntry {
  QString name;
  QColor colour;
};

// Holds the plot rectangle and value axis that lay() works out, and draws the parts both charts
// share. It keeps a reference to the painter, which must outlive it and already be active, as the
// constructor reads its device's resolution.
class ChartFrame {
 public:
  ChartFrame(QPainter& p, const QRectF& area) : p_(p), area_(area) { mm_ = p.device()->logicalDpiX() / kMmPerInch; }

  double mm(double v) const { return v * mm_; }

  // Title on top, legend under it, the axis titles at the left and the foot; the rest is
  // for the plot and its tick labels.
  void lay(const QString& title, const QString& xTitle, const QString& yTitle, const std::vector<LegendEntry>& legend,
           const NiceAxis& values) {
    const QFont titleFont = documentFont(kTitlePt, true);
    const QFont labelFont = documentFont(kLabelPt);
    const QFontMetricsF tm(titleFont, p_.device());
    const QFontMetricsF lm(labelFont, p_.device());
    // What is still free; each part below cuts its own strip off an edge, so the order decides
    // which strip spans what. The foot title is taken before the side title, which is then centred
    // on the shorter height.
    QRectF rest = area_;
    if (!title.isEmpty()) {
      p_.setFont(titleFont);
      p_.setPen(Qt::black);
      p_.drawText(QRectF(rest.left(), rest.top(), rest.width(), tm.height()), Qt::AlignHCenter | Qt::AlignTop,
                  tm.elidedText(title, Qt::ElideRight, rest.width()));
      rest.setTop(rest.top() + tm.height() + mm(1));
    }
    // A single series needs no key. The entries share one line, and the first that would pass the
    // right edge ends the list.
    if (legend.size() > 1) {
      p_.setFont(labelFont);
      double x = rest.left() + mm(12);
      const double swatch = lm.height() * 0.7;
      for (const LegendEntry& e : legend) {
        const double w = swatch + mm(1) + lm.horizontalAdvance(e.name) + mm(4);
        if (x + w > rest.right()) break;
        p_.fillRect(QRectF(x, rest.top() + (lm.height() - swatch) / 2, swatch, swatch), e.colour);
        p_.setPen(Qt::black);
        p_.drawText(QPointF(x + swatch + mm(1), rest.top() + lm.ascent()), e.name);
        x += w;
      }
      rest.setTop(rest.top() + lm.height() + mm(1));
    }
    p_.setFont(labelFont);
    p_.setPen(Qt::black);
    if (!xTitle.isEmpty()) {
      p_.drawText(QRectF(rest.left(), rest.bottom() - lm.height(), rest.width(), lm.height()), Qt::AlignHCenter,
                  lm.elidedText(xTitle, Qt::ElideRight, rest.width()));
      rest.setBottom(rest.bottom() - lm.height() - mm(0.5));
    }
    if (!yTitle.isEmpty()) {
      p_.save();
      // With the origin at the bottom left and a quarter turn anticlockwise, x runs up the page,
      // so the text's width is the free height.
      p_.translate(rest.left(), rest.bottom());
      p_.rotate(-90);
      p_.drawText(QRectF(0, 0, rest.height(), lm.height()), Qt::AlignHCenter | Qt::AlignTop,
                  lm.elidedText(yTitle, Qt::ElideRight, rest.height()));
      p_.restore();
      rest.setLeft(rest.left() + lm.height() + mm(0.5));
    }
    // Room for the value labels at the left and one line of labels under the plot.
    double widest = 0;
    // Measured with the same decimals paintValueAxis prints, so the strip at the left is as wide
    // as its widest label.
    for (const double v : values.ticks())
      widest = std::max(widest, lm.horizontalAdvance(QString::number(v, 'f', values.decimals)));
    // The 1.5 mm matches the 1 mm and 0.5 mm that paintValueAxis puts beside a label. Half a line
    // is kept free above, because the topmost label is centred on the plot's upper edge.
    plot_ = QRectF(rest.left() + widest + mm(1.5), rest.top() + lm.height() / 2, 0, 0);
    plot_.setRight(rest.right() - mm(2));
    plot_.setBottom(rest.bottom() - lm.height() - mm(1.5));
    values_ = values;
  }

  const QRectF& plot() const { return plot_; }
  // Also false when the strips took more than the area had, as the width or height is then
  // negative.
  bool usable() const { return plot_.width() > mm(5) && plot_.height() > mm(5); }

  // Device y grows downwards, so a value is measured up from the bottom: on an axis of 0 to 10 and
  // a plot 50 units tall, 4 lies 20 above it. An axis with no span puts every value on the bottom
  // line.
  double yOf(double v) const {
    const double span = values_.max - values_.min;
    return plot_.bottom() - (span > 0 ? (v - values_.min) / span : 0) * plot_.height();
  }

  // The value grid and its labels, then the axes.
  void paintValueAxis() {
    const QFont labelFont = documentFont(kLabelPt);
    const QFontMetricsF lm(labelFont, p_.device());
    p_.setFont(labelFont);
    for (const double v : values_.ticks()) {
      const double y = yOf(v);
      // Width 0 is Qt's cosmetic pen, one device pixel at any scale.
      p_.setPen(QPen(kGrid, 0));
      p_.drawLine(QPointF(plot_.left(), y), QPointF(plot_.right(), y));
      p_.setPen(Qt::black);
      const QString text = QString::number(v, 'f', values_.decimals);
      p_.drawText(QRectF(plot_.left() - mm(1) - lm.horizontalAdvance(text) - mm(0.5), y - lm.height() / 2,
                         lm.horizontalAdvance(text) + mm(0.5), lm.height()),
                  Qt::AlignRight | Qt::AlignVCenter, text);
    }
  }

  void paintAxes() {
    p_.setPen(QPen(kAxis, mm(0.2)));
    p_.drawLine(plot_.bottomLeft(), plot_.bottomRight());
    p_.drawLine(plot_.bottomLeft(), plot_.topLeft());
  }

  // A label centred under x, below the plot.
  void paintFootLabel(double x, const QString& text, double width) {
    const QFontMetricsF lm(documentFont(kLabelPt), p_.device());
    p_.setFont(documentFont(kLabelPt));
    p_.setPen(Qt::black);
    p_.drawText(QRectF(x - width / 2, plot_.bottom() + mm(1), width, lm.height()), Qt::AlignHCenter | Qt::AlignTop,
                text);
  }

  void paintTick(double x) {
    p_.setPen(QPen(kAxis, mm(0.2)));
    p_.drawLine(QPointF(x, plot_.bottom()), QPointF(x, plot_.bottom() + mm(0.8)));
  }

  void sayNoData() {
    p_.setFont(documentFont(kLabelPt));
    p_.setPen(Qt::darkGray);
    p_.drawText(plot_, Qt::AlignCenter, ReportCharts::tr("没有数据"));
  }

  QPainter& painter() { return p_; }

 private:
  QPainter& p_;
  QRectF area_;
  QRectF plot_;
  NiceAxis values_;
  double mm_ = 1;
};

std::vector<LegendEntry> legendOf(const auto& series) {
  std::vector<LegendEntry> out;
  for (const auto& s : series) out.push_back({s.name, s.colour});
  return out;
}

// The tolerance accepts whole numbers that picked up rounding error in earlier arithmetic.
bool integral(double v) { return std::abs(v - std::round(v)) < 1e-9; }

// Wall-clock milliseconds of a time: local time counted as if it were UTC.
std::int64_t wallClockMs(const QDateTime& t) { return t.toMSecsSinceEpoch() + t.offsetFromUtc() * 1000LL; }

// Writes only as much of the date as the axis needs: times drop the date when the whole axis lies
// in one day, days drop the year when it lies in one year. An axis from midnight to the next
// midnight touches two dates, so its labels keep the date.
QString timeLabel(std::int64_t wallMs, const TimeAxis& axis) {
  // The offset is already inside wallMs; reading it as UTC keeps it from being added twice.
  const QDateTime t = QDateTime::fromMSecsSinceEpoch(wallMs, QTimeZone::utc());
  const QDateTime from = QDateTime::fromMSecsSinceEpoch(axis.fromMs, QTimeZone::utc());
  const QDateTime to = QDateTime::fromMSecsSinceEpoch(axis.toMs, QTimeZone::utc());
  const bool oneDay = from.date() == to.date();
  const bool oneYear = from.date().year() == to.date().year();
  switch (axis.step.unit) {
    case TimeUnit::kSecond: return t.toString(oneDay ? QStringLiteral("HH:mm:ss") : QStringLiteral("MM-dd HH:mm:ss"));
    case TimeUnit::kMinute:
    case TimeUnit::kHour: return t.toString(oneDay ? QStringLiteral("HH:mm") : QStringLiteral("MM-dd HH:mm"));
    case TimeUnit::kDay:
    case TimeUnit::kWeek: return t.toString(oneYear ? QStringLiteral("MM-dd") : QStringLiteral("yyyy-MM-dd"));
    case TimeUnit::kMonth: return t.toString(QStringLiteral("yyyy-MM"));
    case TimeUnit::kYear: return t.toString(QStringLiteral("yyyy"));
  }
  return {};
}

}  // namespace

void paintBarChart(QPainter& painter, const QRectF& area, const BarChart& chart) {
  // Two edges make one bin, so n + 1 edges give n bars and the categories are then ignored. With
  // neither edges nor categories, the longest series sets the number of bars.
  const bool histogram = chart.binEdges.size() >= 2;
  std::size_t bars = histogram ? chart.binEdges.size() - 1 : chart.categories.size();
  if (!histogram && bars == 0)
    for (const BarSeries& s : chart.series) bars = std::max(bars, s.values.size());
  std::vector<double> totals(bars, 0);
  bool counts = true;
  for (const BarSeries& s : chart.series)
    for (std::size_t i = 0; i < bars && i < s.values.size(); ++i) {
      // Series are stacked, so the axis has to reach the sum of a bar's values: 3 and 2 need 5,
      // not 3.
      totals[i] += clean(s.values[i]);
      // One fractional value is enough to let the axis use fractional steps.
      counts = counts && integral(clean(s.values[i]));
    }
  double top = totals.empty() ? 0 : *std::max_element(totals.begin(), totals.end());
  // A mark stands at its own height and not on the stack, so it is compared with the totals and
  // can raise the axis.
  for (std::size_t i = 0; i < bars && i < chart.marks.size(); ++i) top = std::max(top, clean(chart.marks[i]));
  std::vector<LegendEntry> legend = legendOf(chart.series);
  // The marks count as a legend entry, so even a single series gets a legend once named marks are
  // present.
  if (!chart.marks.empty() && !chart.marksName.isEmpty()) legend.push_back({chart.marksName, chart.marksColour});

  painter.save();
  ChartFrame frame(painter, area);
  frame.lay(chart.title, chart.xTitle, chart.yTitle, legend, niceAxis(0, top, kValueIntervals, counts));
  if (!frame.usable()) {
    painter.restore();
    return;
  }
  frame.paintValueAxis();
  const QRectF& plot = frame.plot();
  if (bars == 0 || top <= 0) {
    frame.paintAxes();
    frame.sayNoData();
    painter.restore();
    return;
  }

  // Where bar i spans on the plot: between its edges, or its slot among the categories.
  double lo = 0;
  double hi = static_cast<double>(bars);
  if (histogram) {
    lo = chart.binEdges.front();
    hi = chart.binEdges.back();
    // Written as a negation so that NaN edges fail it too. The fallback keeps hi above lo, which
    // xOf divides by; bars is at least 1 here.
    if (!(hi > lo) || !std::isfinite(lo) || !std::isfinite(hi)) {
      lo = 0;
      hi = static_cast<double>(bars);
    }
  }
  const auto xOf = [&](double v) { return plot.left() + (v - lo) / (hi - lo) * plot.width(); };
  const auto span = [&](std::size_t i) -> std::pair<double, double> {
    if (histogram && hi > lo && chart.binEdges.front() == lo)
      return {xOf(chart.binEdges[i]), xOf(chart.binEdges[i + 1])};
    // Each bar takes the middle 70% of its slot: with 4 bars on a plot 100 wide, a slot is 25 and
    // the first bar runs from 3.75 to 21.25.
    const double slot = plot.width() / static_cast<double>(bars);
    return {plot.left() + slot * (static_cast<double>(i) + 0.15), plot.left() + slot * (static_cast<double>(i) + 0.85)};
  };

  // The thin white outline separates stacked pieces and neighbouring bins.
  painter.setPen(QPen(Qt::white, frame.mm(0.1)));
  for (std::size_t i = 0; i < bars; ++i) {
    const auto [x0, x1] = span(i);
    // The height reached so far in this bar; each series starts where the one before it ended, in
    // the order given.
    double base = 0;
    for (const BarSeries& s : chart.series) {
      const double v = i < s.values.size() ? clean(s.values[i]) : 0;
      if (v <= 0) continue;
      painter.setBrush(s.colour.isValid() ? s.colour : QColor(70, 110, 170));
      painter.drawRect(QRectF(QPointF(x0, frame.yOf(base + v)), QPointF(x1, frame.yOf(base))));
      base += v;
    }
  }
  painter.setPen(QPen(chart.marksColour, frame.mm(0.35)));
  for (std::size_t i = 0; i < bars && i < chart.marks.size(); ++i) {
    const double v = clean(chart.marks[i]);
    if (v <= 0) continue;
    const auto [x0, x1] = span(i);
    // The line sticks out by a fifth of the bar's width on both sides, so it stays visible against
    // the bar it crosses.
    const double reach = (x1 - x0) * 0.2;
    painter.drawLine(QPointF(x0 - reach, frame.yOf(v)), QPointF(x1 + reach, frame.yOf(v)));
  }

  const QFontMetricsF lm(documentFont(kLabelPt), painter.device());
  if (histogram) {
    // About one interval for every 18 mm of plot, and at least two.
    const NiceAxis x = niceAxis(lo, hi, std::max(2, static_cast<int>(plot.width() / frame.mm(18))));
    for (const double v : x.ticks()) {
      // The nice axis may reach past the outer edges, while the plot ends exactly on them. With
      // edges 3 and 17 and ticks at 0, 5, 10, 15 and 20, the 0 and the 20 are dropped; the small
      // tolerance keeps a tick that misses an edge only by rounding.
      if (v < lo - 1e-9 * std::abs(hi - lo) || v > hi + 1e-9 * std::abs(hi - lo)) continue;
      frame.paintTick(xOf(v));
      frame.paintFootLabel(xOf(v), QString::number(v, 'f', x.decimals), frame.mm(20));
    }
  } else {
    // Every k-th category named, so that the names never run into each other.
    const double slot = plot.width() / static_cast<double>(bars);
    double widest = 0;
    for (const QString& c : chart.categories) widest = std::max(widest, lm.horizontalAdvance(c));
    // With names up to 30 mm wide and slots of 10 mm, (30 + 1) / 10 rounds up to 4, so the 1st,
    // 5th and 9th are named, each with 40 mm of room.
    const std::size_t every =
        std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil((widest + frame.mm(1)) / slot)));
    for (std::size_t i = 0; i < chart.categories.size() && i < bars; i += every)
      frame.paintFootLabel(plot.left() + slot * (static_cast<double>(i) + 0.5), chart.categories[i], slot * every);
  }
  // Drawn last, so that the bars don't cover the axis lines.
  frame.paintAxes();
  painter.restore();
}

void paintLineChart(QPainter& painter, const QRectF& area, const LineChart& chart) {
  std::int64_t from = 0;
  std::int64_t to = 0;
  double lo = 0;
  double hi = 0;
  bool any = false;
  for (const LineSeries& s : chart.series)
    for (const LinePoint& p : s.points) {
      // The drawing loop below skips points by this same test. The two have to agree, or a point
      // could be drawn that the axes were not sized for.
      if (!p.when.isValid() || !std::isfinite(p.value)) continue;
      const std::int64_t t = wallClockMs(p.when);
      // The first usable point sets all four limits, so the initial zeros never stretch the range.
      if (!any) {
        from = to = t;
        lo = hi = p.value;
        any = true;
      }
      from = std::min(from, t);
      to = std::max(to, t);
      lo = std::min(lo, p.value);
      hi = std::max(hi, p.value);
    }

  painter.save();
  ChartFrame frame(painter, area);
  // With no usable point both limits are 0, and niceAxis makes room around equal ends, so the
  // empty chart still gets a value axis.
  frame.lay(chart.title, QString(), chart.yTitle, legendOf(chart.series), niceAxis(lo, hi, kValueIntervals));
  if (!frame.usable()) {
    painter.restore();
    return;
  }
  frame.paintValueAxis();
  if (!any) {
    frame.paintAxes();
    frame.sayNoData();
    painter.restore();
    return;
  }
  const QRectF& plot = frame.plot();
  // Points that share one moment give an empty range, which niceTimeAxis widens to a day; the span
  // divided by in xOf is therefore not zero.
  const TimeAxis time = niceTimeAxis(from, to, kTimeTicks);
  const double span = static_cast<double>(time.toMs - time.fromMs);
  const auto xOf = [&](std::int64_t t) {
    return plot.left() + static_cast<double>(t - time.fromMs) / span * plot.width();
  };
  // An equal share of the plot for each label; the 1 guards the division when no tick falls in the
  // range.
  const double labelWidth = plot.width() / std::max<std::size_t>(1, time.ticksMs.size());
  for (const std::int64_t t : time.ticksMs) {
    frame.paintTick(xOf(t));
    frame.paintFootLabel(xOf(t), timeLabel(t, time), labelWidth);
  }

  painter.setRenderHint(QPainter::Antialiasing, true);
  for (const LineSeries& s : chart.series) {
    const QColor colour = s.colour.isValid() ? s.colour : QColor(70, 110, 170);
    QPainterPath path;
    // Whether the next point continues the line. After a gap it is false, so the next usable point
    // starts a new stretch; a point alone between two gaps adds no line, only a marker.
    bool pen = false;
    std::vector<QPointF> marks;
    for (const LinePoint& p : s.points) {
      if (!p.when.isValid() || !std::isfinite(p.value)) {
        pen = false;  // a gap
        continue;
      }
      const QPointF at(xOf(wallClockMs(p.when)), frame.yOf(p.value));
      if (pen)
        path.lineTo(at);
      else
        path.moveTo(at);
      pen = true;
      marks.push_back(at);
    }
    // The brush has to be cleared for every series: the markers of the one before left it filled,
    // and drawPath would fill the area under the line.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(colour, frame.mm(0.35)));
    painter.drawPath(path);
    // Counted for each series on its own, so a short series keeps its markers beside a long one.
    if (marks.size() <= kMaxMarkedPoints) {
      painter.setBrush(colour);
      for (const QPointF& m : marks) painter.drawEllipse(m, frame.mm(0.6), frame.mm(0.6));
    }
  }
  // Off again for the axes, whose straight lines are drawn without smoothing; restore() then
  // brings back the caller's own setting.
  painter.setRenderHint(QPainter::Antialiasing, false);
  frame.paintAxes();
  painter.restore();
}

}  // namespace varnodek::report
