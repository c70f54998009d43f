// The 巡检 window's bars of one round: one bar per block in position order, coloured by its
// level, with each block's baseline drawn across its bar; the same bars the round's printed
// report draws, here in Qt Charts.
#pragma once

#include <QChartView>
#include <QString>
#include <QStringList>
#include <optional>

#include "report/report_charts.h"

namespace varnodek {

class RoundBarChart : public QChartView {
 public:
  explicit RoundBarChart(QWidget* parent = nullptr);

  // The bars to show (roundBarChart's), or nothing.
  void show(const std::optional<report::BarChart>& bars);

  // For tests: the value of the bar of a block (from 1) in a level's series, the baseline of
  // a block, and the block numbers written under the bars.
  double barValue(int series, int position) const;
  double baselineValue(int position) const;
  QStringList blockNumbersShown() const;

 private:
  std::optional<report::BarChart> bars_;
};

}  // namespace varnodek
