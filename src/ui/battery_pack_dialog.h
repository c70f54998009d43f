// The 组包 dialog over the battery records: batteries chosen by a filter (grade, state, model,
// capacity and R ranges) or given by ID, the objective, limits and S×P chosen, the result's
// spreads against the dealing and the lower bound, its placement map (printed, or a PDF), and
// a kept pack opened again by its ID, a failed cell replaced by a ranked spare or taken out.
#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "log/measurement_log.h"
#include "records/battery_pack.h"
#include "report/pdf_publish.h"
#include "report/placement_map.h"
#include "ui/dialogs.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace varnodek {

class LabelPrintDialog;

// The placement map drawn in a window, at a size that keeps its text readable.
class PlacementMapView : public QWidget {
 public:
  explicit PlacementMapView(QWidget* parent = nullptr);
  void setMap(report::PlacementMap map);
  const report::PlacementMap& map() const { return map_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  report::PlacementMap map_;
};

struct BatteryPackSeams {
  std::function<log::MeasurementLog*()> openLog;
  std::filesystem::path exportFolder;
  FileOpener openFile;
  // The time a pack is made or changed at; the clock when empty.
  std::function<log::TimeMs()> now;
  // The label templates file; empty: the example templates, no file.
  std::filesystem::path labelTemplatesPath;
};

class BatteryPackDialog : public QDialog {
  Q_DECLARE_TR_FUNCTIONS(BatteryPackDialog)

 public:
  explicit BatteryPackDialog(BatteryPackSeams seams, QWidget* parent = nullptr);

  // The batteries to build from are these IDs (a selection in 电池档案), not a filter.
  void useBatteries(std::vector<std::string> cellIds);
  // The filter the batteries are read by.
  log::BatteryFilter filter() const;

  void build();
  void keep();
  void openPack(log::RowId packId);
  void rankSpares();
  void putSpareIn();
  void takeOut();
  // The placement map onto a printer (whose page is set to landscape here), or as a PDF.
  QString printMap(QPrinter& printer);
  report::PdfResult exportMapPdf();
  // The 打印标签 dialog for the kept pack's cells, each label with its group and place.
  void printLabels();
  // The kept pack's report (spreads, bounds, map, groups, cells) as a numbered PackN.pdf.
  report::PdfResult exportReport();

  // For tests and the bench.
  void setSize(int series, int parallel);
  void setBalance(bool capacityFirst, int weightPercent);
  void setLimits(std::optional<double> maxCellMilliohm, std::optional<double> voltageLimitMillivolt);
  void setFilterTexts(const QString& model, const QString& grade, int stateIndex);
  void chooseCell(const QString& cellId);
  QString summaryText() const;
  QString statusText() const;
  QTableWidget* groupsTable() const { return groups_; }
  QTableWidget* sparesTable() const { return spares_; }
  const report::PlacementMap& placementMap() const { return mapView_->map(); }
  std::optional<log::RowId> keptPack() const { return packId_; }
  // Called with the label dialog once it is made, before it is shown (tests answer it).
  void setLabelsShown(std::function<void(LabelPrintDialog&)> shown) { labelsShown_ = std::move(shown); }

 private:
  sorting::PackRequest request() const;
  log::MeasurementLog* logOrSay();
  log::TimeMs now() const;
  void showBuilt();
  void showKept(const records::KeptPack& pack);
  void showGroups(const std::vector<log::BatterySummary>& batteries, const std::vector<sorting::PackGroup>& groups);
  QString mapTitle() const;

  BatteryPackSeams seams_;
  std::vector<std::string> givenIds_;
  QLabel* source_ = nullptr;
  QLineEdit* model_ = nullptr;
  QComboBox* grade_ = nullptr;
  QComboBox* state_ = nullptr;
  QDoubleSpinBox* minCapacity_ = nullptr;
  QDoubleSpinBox* maxCapacity_ = nullptr;
  QDoubleSpinBox* minR_ = nullptr;
  QDoubleSpinBox* maxR_ = nullptr;
  QSpinBox* series_ = nullptr;
  QSpinBox* parallel_ = nullptr;
  QComboBox* balance_ = nullptr;
  QSpinBox* weight_ = nullptr;
  QCheckBox* capOn_ = nullptr;
  QDoubleSpinBox* cap_ = nullptr;
  QCheckBox* voltageOn_ = nullptr;
  QDoubleSpinBox* voltage_ = nullptr;
  QLineEdit* packField_ = nullptr;
  QPushButton* keepButton_ = nullptr;
  QComboBox* cell_ = nullptr;
  QLabel* summary_ = nullptr;
  PlacementMapView* mapView_ = nullptr;
  QTableWidget* groups_ = nullptr;
  QTableWidget* spares_ = nullptr;
  QLabel* status_ = nullptr;

  // The last build, not yet kept.
  records::PackCandidates candidates_;
  std::optional<sorting::PackResult> built_;
  // The kept pack shown.
  std::optional<log::RowId> packId_;
  std::function<void(LabelPrintDialog&)> labelsShown_;
  std::optional<records::KeptPack> kept_;
  std::optional<records::SpareRanking> ranking_;
};

}  // namespace varnodek
