// The live trend: resistance and voltage against time for the last minutes, each on its own
// axis, captures marked, OL and ----- as gaps. Readings are only stored as they come; the
// chart is redrawn from them a few times a second, and not at all while it is hidden.
#pragma once

#include <QCoreApplication>
#include <QTimer>
#include <QWidget>
#include <optional>
#include <vector>

#include "sorting/trend_buffer.h"

class QChart;
class QChartView;
class QLineSeries;
class QValueAxis;

namespace varnodek {

inline constexpr int kTrendRedrawMs = 250;
inline constexpr sorting::TrendTimeMs kDefaultTrendWindowMs = 60 * 1000;

class TrendChart : public QWidget {
  Q_DECLARE_TR_FUNCTIONS(TrendChart)

 public:
  explicit TrendChart(QWidget* parent = nullptr);
  ~TrendChart() override;

  // A reading at hostMs; a quantity without a number is a gap.
  void addReading(sorting::TrendTimeMs hostMs, std::optional<double> resistanceMilliohm,
                  std::optional<double> voltageVolt);
  void addCapture(sorting::TrendTimeMs hostMs);
  // Replaces everything (a past session shown whole); "now" becomes its last reading and
  // the time axis spans the readings (rounded, at most the keep time).
  void setReadings(const std::vector<std::pair<sorting::TrendTimeMs, std::pair<std::optional<double>,
                                                                               std::optional<double>>>>& readings);
  // Forgets every reading and draws the empty chart.
  void clear();

  // 60 s .. 10 min.
  void setWindowMs(sorting::TrendTimeMs ms);
  sorting::TrendTimeMs windowMs() const { return windowMs_; }

  // The redraw timer's tick: redraws when something changed and the chart is visible.
  void redrawTick();
  int redraws() const { return redraws_; }
  QChartView* view() const { return view_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void retranslate();
  void redraw();
  // One line series a segment, reused from redraw to redraw.
  void showSegments(std::vector<QLineSeries*>& pool, QValueAxis* axis, const sorting::TrendSeries& data,
                    const QColor& colour, qreal width);
  QLineSeries* newSeries(QValueAxis* axis, const QColor& colour, qreal width);

  sorting::TrendBuffer buffer_;
  sorting::TrendTimeMs windowMs_ = kDefaultTrendWindowMs;
  sorting::TrendTimeMs nowMs_ = 0;
  bool dirty_ = false;
  int redraws_ = 0;
  QTimer timer_;
  QChart* chart_ = nullptr;
  QChartView* view_ = nullptr;
  QValueAxis* time_ = nullptr;
  QValueAxis* resistanceAxis_ = nullptr;
  QValueAxis* voltageAxis_ = nullptr;
  std::vector<QLineSeries*> resistanceSeries_, voltageSeries_;
  QLineSeries* captureSeries_ = nullptr;
};

}  // namespace varnodek
