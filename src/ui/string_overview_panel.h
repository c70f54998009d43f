// The 巡检 window's overview of a string: one round as bars by level with each block's
// baseline, its blocks worst first (% above their baseline and their level), and the chosen
// block's resistance over every round with the line fitted over its last rounds and the date
// that line reaches the replace level.
#pragma once

#include <QCoreApplication>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "log/maintenance_rounds.h"
#include "maintenance/string_rounds.h"
#include "rounds/block_trend.h"
#include "rounds/round_overview.h"
#include "ui/static_texts.h"

class QChart;
class QChartView;
class QLabel;
class QTableWidget;

namespace varnodek {
class RoundBarChart;
}

namespace varnodek {

class StringOverviewPanel : public QWidget {
  Q_DECLARE_TR_FUNCTIONS(StringOverviewPanel)

 public:
  explicit StringOverviewPanel(QWidget* parent = nullptr);
  ~StringOverviewPanel() override;

  // The string read again from the store and its newest round shown (the one being walked,
  // once it holds a take); the block shown stays chosen. No store: nothing is shown.
  void show(log::MaintenanceRounds* store, log::RowId string, const maintenance::DayOf& dayOf);
  void clear();
  // The block at that row of the list (worst first): its trend below.
  void chooseRow(int row);

  // For tests.
  QTableWidget* table() const { return table_; }
  const std::optional<rounds::RoundOverview>& overview() const { return overview_; }
  const std::optional<rounds::BlockTrend>& trend() const { return trend_; }
  QString summaryText() const;
  QString trendText() const;
  QChartView* chart() const { return chart_; }
  RoundBarChart* bars() const { return bars_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void showRows();
  void showTrend();
  void retranslate();

  StaticTexts texts_{"StringOverviewPanel"};
  std::optional<maintenance::LoadedString> loaded_;
  std::optional<rounds::StringHistory> history_;
  rounds::BaselineSettings baselines_;
  std::optional<rounds::RoundOverview> overview_;
  std::optional<rounds::BlockTrend> trend_;
  std::optional<int> chosenPosition_;

  QLabel* summary_ = nullptr;
  RoundBarChart* bars_ = nullptr;
  QTableWidget* table_ = nullptr;
  QLabel* trendLabel_ = nullptr;
  QChartView* chart_ = nullptr;
};

}  // namespace varnodek
