// One QStackedBarSeries a histogram with a bar set a grade; the chart is rebuilt whole, since
// it changes only when a cell is captured, retested or taken back.
#include "ui/histogram_chart.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QStackedBarSeries>
#include <QValueAxis>
#include <algorithm>

namespace varnodek {

HistogramChart::HistogramChart(QWidget* parent) : QTabWidget(parent) {
  setObjectName(QStringLiteral("HistogramChart"));
  const QString titles[2] = {QStringLiteral("内阻分布"), QStringLiteral("电压分布")};
  for (int tab = 0; tab < 2; ++tab) {
    auto* chart = new QChart;
    chart->setMargins(QMargins(4, 4, 4, 4));
    chart->legend()->setAlignment(Qt::AlignBottom);
    views_[tab] = new QChartView(chart, this);
    addTab(views_[tab], titles[tab]);
  }
}

void HistogramChart::clickBar(int tab, int bin) {
  const sorting::Histogram& h = tab == 0 ? resistance_ : voltage_;
  if (bin < 0 || bin >= static_cast<int>(h.bins.size()) || !clicked_) return;
  clicked_(h.bins[static_cast<std::size_t>(bin)].members);
}

void HistogramChart::fill(int tab, const sorting::Histogram& h, const HistogramInput& input, const QString& unit,
                          int decimals) {
  QChart* chart = views_[tab]->chart();
  chart->removeAllSeries();
  for (QAbstractAxis* axis : chart->axes()) {
    chart->removeAxis(axis);
    delete axis;
  }
  auto* series = new QStackedBarSeries;
  series->setBarWidth(0.95);
  QStringList categories;
  for (const auto& bin : h.bins)
    categories << QString::number((bin.from + bin.to) / 2, 'f', decimals);
  std::size_t most = 0;
  for (const auto& bin : h.bins) most = std::max(most, bin.total());
  for (int g = 0; g < input.gradeNames.size(); ++g) {
    auto* set = new QBarSet(input.gradeNames[g]);
    if (g < static_cast<int>(input.gradeColours.size())) {
      set->setColor(input.gradeColours[static_cast<std::size_t>(g)]);
      set->setBorderColor(input.gradeColours[static_cast<std::size_t>(g)].darker(130));
    }
    for (const auto& bin : h.bins) *set << static_cast<qreal>(bin.counts.at(static_cast<std::size_t>(g)));
    series->append(set);
  }
  connect(series, &QStackedBarSeries::clicked, this, [this, tab](int index, QBarSet*) { clickBar(tab, index); });
  chart->addSeries(series);
  auto* x = new QBarCategoryAxis;
  x->append(categories);
  x->setTitleText(unit);
  auto* y = new QValueAxis;
  // Whole cells on the ticks: at most five steps, each a whole number of cells.
  const int steps = static_cast<int>(std::clamp<std::size_t>(most, 1, 5));
  const int per = static_cast<int>((std::max<std::size_t>(most, 1) + steps - 1) / static_cast<std::size_t>(steps));
  y->setRange(0, steps * per);
  y->setTickCount(steps + 1);
  y->setLabelFormat(QStringLiteral("%d"));
  y->setTitleText(QStringLiteral("电池数"));
  chart->addAxis(x, Qt::AlignBottom);
  chart->addAxis(y, Qt::AlignLeft);
  series->attachAxis(x);
  series->attachAxis(y);
}

void HistogramChart::setData(const HistogramInput& input) {
  const int grades = static_cast<int>(input.gradeNames.size());
  resistance_ = sorting::buildHistogram(input.resistanceMilliohm, input.grades, grades);
  voltage_ = sorting::buildHistogram(input.voltageVolt, input.grades, grades);
  fill(0, resistance_, input, QStringLiteral("内阻 (mΩ)"), 2);
  fill(1, voltage_, input, QStringLiteral("电压 (V)"), 3);
}

}  // namespace varnodek
