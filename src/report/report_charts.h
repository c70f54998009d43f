// Charts of printed reports drawn with QPainter alone (Qt Charts needs widgets, which the
// command line must not link): a bar chart (a histogram over numeric bins or bars by
// category, stacked by series) and a line chart over dates, both with nice tick steps.
#pragma once

#include <QColor>
#include <QDateTime>
#include <QRectF>
#include <QString>
#include <vector>

class QPainter;

namespace varnodek::report {

struct BarSeries {
  QString name;  // shown in the legend when there is more than one series
  QColor colour;
  std::vector<double> values;  // one a bar; missing, negative or not a number counts 0
};

struct BarChart {
  QString title;
  QString xTitle;
  QString yTitle;
  // A histogram: the bins' edges (one more than bars), a numeric axis under them.
  std::vector<double> binEdges;
  // Otherwise bars by category, each named under its bar.
  std::vector<QString> categories;
  std::vector<BarSeries> series;  // stacked in this order, the first at the bottom
  // A short level line across each bar (a reference each bar is read against, such as its
  // baseline), in the legend under marksName; a value missing or not above 0 is not drawn.
  std::vector<double> marks;
  QString marksName;
  QColor marksColour = Qt::black;
};

struct LinePoint {
  QDateTime when;
  double value = 0;  // not a number: a gap in the line
};

struct LineSeries {
  QString name;
  QColor colour;
  std::vector<LinePoint> points;  // in time order
};

struct LineChart {
  QString title;
  QString yTitle;
  std::vector<LineSeries> series;
};

// Paint the chart inside area (device units) with fonts sized in points for the device.
// A chart without data shows its frame and says so.
void paintBarChart(QPainter& painter, const QRectF& area, const BarChart& chart);
void paintLineChart(QPainter& painter, const QRectF& area, const LineChart& chart);

}  // namespace varnodek::report
