// The sorting workbench's table: one row a current cell of the session, fed by the
// controller's view calls; grades in their bin's colour, outliers marked, a flashed row.
#pragma once

#include <QAbstractTableModel>
#include <QCoreApplication>
#include <vector>

#include "sorting/grading.h"
#include "workbench/workbench_view.h"

namespace varnodek {

// What the sorting proxy compares: numbers as numbers, grades in the profile's order.
inline constexpr int kWorkbenchSortRole = Qt::UserRole + 1;

class WorkbenchCellsModel : public QAbstractTableModel {
  Q_DECLARE_TR_FUNCTIONS(WorkbenchCellsModel)

 public:
  enum Column { kId, kTime, kResistance, kVoltage, kTemperature, kVerdict, kGrade, kRetests, kColumnCount };

  explicit WorkbenchCellsModel(QObject* parent = nullptr);

  // The grades' colours and order come from it.
  void setProfile(const sorting::GradeProfile& profile);

  void reset(const std::vector<WorkbenchCell>& cells);
  void add(int row, const WorkbenchCell& cell);
  void replace(int row, const WorkbenchCell& cell);
  void remove(int row);
  void setOutlier(int row, bool outlier);

  // The row just captured is drawn highlighted until endFlash; -1: none.
  void flash(int row);
  void endFlash();
  int flashedRow() const { return flashed_; }

  const std::vector<WorkbenchCell>& cells() const { return cells_; }
  int outlierCount() const;
  // The language changed: the views ask for the header again.
  void retranslate();

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  // The texts a row shows, as the export writes them.
  static QString resistanceText(double milliohm);
  static QString voltageText(double volt);
  static QString verdictText(int verdict);

 private:
  QVariant display(const WorkbenchCell& cell, int column) const;
  QVariant sortKey(const WorkbenchCell& cell, int column) const;
  QColor gradeColour(const std::string& grade) const;
  void rowChanged(int row);

  std::vector<WorkbenchCell> cells_;
  sorting::GradeProfile profile_;
  int flashed_ = -1;
};

// Black or white, whichever reads better on this background.
QColor textColourOn(const QColor& background);

}  // namespace varnodek
