// The pack builder: the operator picks the grades, S and P, and whether to match on
// resistance alone or on resistance and voltage (with the voltage limit); the dialog shows
// each group's cells, parallel resistance and mean voltage, the spread and the spares.
#pragma once

#include <QDialog>
#include <filesystem>
#include <vector>

#include "ui/dialogs.h"
#include "workbench/workbench_controller.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace varnodek {

class PackDialog : public QDialog {
 public:
  PackDialog(WorkbenchController& controller, std::filesystem::path exportFolder, FileOpener openFile,
             QWidget* parent = nullptr);

  // Builds with the choices shown (the 生成 button).
  void build();
  void exportCsv();

  // For tests.
  void setChoice(int series, int parallel, bool matchVoltage, double limitMillivolt);
  void setGradeChosen(const QString& grade, bool chosen);
  QTableWidget* groupsTable() const { return groups_; }
  QString summaryText() const;

 private:
  std::vector<std::string> chosenGrades() const;

  WorkbenchController& controller_;
  std::filesystem::path exportFolder_;
  FileOpener openFile_;
  std::vector<QCheckBox*> grades_;
  QSpinBox* series_ = nullptr;
  QSpinBox* parallel_ = nullptr;
  QComboBox* mode_ = nullptr;
  QDoubleSpinBox* limit_ = nullptr;
  QPushButton* buildButton_ = nullptr;
  QPushButton* csvButton_ = nullptr;
  QLabel* summary_ = nullptr;
  QTableWidget* groups_ = nullptr;
};

}  // namespace varnodek
