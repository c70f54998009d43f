// The session's spread: a histogram of the cells' resistance and one of their voltage, in
// two tabs, bins by the Freedman–Diaconis rule, bars stacked and coloured by grade. A click on
// a bar names its cells.
#pragma once

#include <QColor>
#include <QStringList>
#include <QTabWidget>
#include <functional>
#include <vector>

#include "sorting/histogram.h"

class QChart;
class QChartView;

namespace varnodek {

struct HistogramInput {
  std::vector<double> resistanceMilliohm;
  std::vector<double> voltageVolt;
  std::vector<int> grades;   // index into gradeNames, one a cell
  QStringList gradeNames;    // the profile's bins in order, then Reject
  std::vector<QColor> gradeColours;
};

class HistogramChart : public QTabWidget {
 public:
  // cells: the indexes (into the input's lists) of the cells in a bar that was clicked.
  using BarClicked = std::function<void(const std::vector<std::size_t>& cells)>;

  explicit HistogramChart(QWidget* parent = nullptr);

  void setBarClicked(BarClicked clicked) { clicked_ = std::move(clicked); }
  // Rebuilds both histograms; cheap enough to do after every capture (at most 100 bins).
  void setData(const HistogramInput& input);

  const sorting::Histogram& resistance() const { return resistance_; }
  const sorting::Histogram& voltage() const { return voltage_; }
  QChartView* resistanceView() const { return views_[0]; }
  QChartView* voltageView() const { return views_[1]; }
  // What a click on bar `bin` of tab `tab` (0 R, 1 V) does.
  void clickBar(int tab, int bin);

 private:
  void fill(int tab, const sorting::Histogram& h, const HistogramInput& input, const QString& unit, int decimals);

  QChartView* views_[2] = {nullptr, nullptr};
  sorting::Histogram resistance_, voltage_;
  BarClicked clicked_;
};

}  // namespace varnodek
