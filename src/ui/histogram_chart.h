// The session's spread: a histogram of the cells' resistance and one of their voltage, in
// two tabs, bins by the Freedman–Diaconis rule on a value axis with round ticks, bars
// stacked and coloured by grade; far values in one overflow bar at each end, labelled with
// their range. A click on a bar names its cells. The data is taken at once; the charts are
// rebuilt from it a few times a second at most, only the tab in view, and not while hidden.
#pragma once

#include <QColor>
#include <QCoreApplication>
#include <QStringList>
#include <QTabWidget>
#include <QTimer>
#include <functional>
#include <vector>

#include "sorting/histogram.h"

class QCategoryAxis;
class QChart;
class QChartView;

namespace varnodek {

inline constexpr int kHistogramRedrawMs = 250;

struct HistogramInput {
  std::vector<double> resistanceMilliohm;
  std::vector<double> voltageVolt;
  std::vector<int> grades;   // index into gradeNames, one a cell
  QStringList gradeNames;    // the profile's bins in order, then Reject
  std::vector<QColor> gradeColours;
};

class HistogramChart : public QTabWidget {
  Q_DECLARE_TR_FUNCTIONS(HistogramChart)

 public:
  // cells: the indexes (into the input's lists) of the cells in a bar that was clicked.
  using BarClicked = std::function<void(const std::vector<std::size_t>& cells)>;

  // One bar as drawn: where it stands on the value axis, and its bin.
  struct Bar {
    double from = 0;
    double to = 0;
    const sorting::HistogramBin* bin = nullptr;
    bool overflow = false;
  };

  explicit HistogramChart(QWidget* parent = nullptr);

  void setBarClicked(BarClicked clicked) { clicked_ = std::move(clicked); }
  // New data: the bins at once (bars() and clicks follow it), the charts at the next tick.
  void setData(const HistogramInput& input);
  // The redraw timer's tick: the tab in view rebuilt when its data changed and it is shown.
  void redrawTick();
  int redraws() const { return redraws_; }

  const sorting::Histogram& resistance() const { return histograms_[0]; }
  const sorting::Histogram& voltage() const { return histograms_[1]; }
  QChartView* resistanceView() const { return views_[0]; }
  QChartView* voltageView() const { return views_[1]; }
  // The bars of tab 0 (R) or 1 (V) left to right: the lower overflow, the bins, the upper.
  const std::vector<Bar>& bars(int tab) const { return bars_[tab]; }
  // What a click on bulk bin `bin` of tab `tab` does.
  void clickBar(int tab, int bin);
  // What a click at value x of tab `tab` does (the bar under it, if any).
  void clickAt(int tab, double x);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  // The tabs' and axes' titles in the language shown.
  void retranslate();
  void fill(int tab);

  HistogramInput input_;
  bool dirty_[2] = {false, false};
  int redraws_ = 0;
  QTimer timer_;
  QChartView* views_[2] = {nullptr, nullptr};
  // Made once: axes made anew at each capture lose their titles to the layout ("⋮").
  QCategoryAxis* values_[2] = {nullptr, nullptr};
  QCategoryAxis* counts_[2] = {nullptr, nullptr};
  sorting::Histogram histograms_[2];
  std::vector<Bar> bars_[2];
  BarClicked clicked_;
};

}  // namespace varnodek
