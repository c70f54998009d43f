// One battery's resistance (and capacity, where known) over the time of its history: each
// quantity on its own axis, a point for every value, the ranges computed here.
#pragma once

#include <QCoreApplication>
#include <QWidget>
#include <utility>
#include <vector>

#include "log/battery_records.h"

class QChart;
class QChartView;
class QDateTimeAxis;
class QLineSeries;
class QScatterSeries;
class QValueAxis;

namespace varnodek {

class BatteryChart : public QWidget {
  Q_DECLARE_TR_FUNCTIONS(BatteryChart)

 public:
  using Points = std::vector<std::pair<log::TimeMs, double>>;

  explicit BatteryChart(QWidget* parent = nullptr);
  ~BatteryChart() override;

  // The history's current captures (taken back ones left out) and capacity results.
  void setHistory(const std::vector<log::BatteryEvent>& events);
  void clear();

  const Points& resistance() const { return resistance_; }
  const Points& capacity() const { return capacity_; }
  QChartView* view() const { return view_; }
  const QDateTimeAxis* timeAxis() const { return time_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void retranslate();
  void redraw();

  Points resistance_, capacity_;
  QChart* chart_ = nullptr;
  QChartView* view_ = nullptr;
  QDateTimeAxis* time_ = nullptr;
  QValueAxis* resistanceAxis_ = nullptr;
  QValueAxis* capacityAxis_ = nullptr;
  QLineSeries* resistanceLine_ = nullptr;
  QScatterSeries* resistanceDots_ = nullptr;
  QScatterSeries* capacityDots_ = nullptr;
};

}  // namespace varnodek
