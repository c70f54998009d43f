// The pack builder: the operator picks the grades, S and P, and whether to match on
// resistance alone or on resistance and voltage (with the voltage limit); the dialog shows
// each group's cells, parallel resistance and mean voltage, the spread and the spare cells,
// whether the pack was kept in the log, and a pack gone out of date.
#pragma once

#include <QCoreApplication>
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
  Q_DECLARE_TR_FUNCTIONS(PackDialog)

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
  QTableWidget* sparesTable() const { return spares_; }
  QString summaryText() const;
  // Where the last 导出CSV went, or why it could not.
  QString statusText() const;
  QPushButton* csvButton() const { return csvButton_; }

 private:
  std::vector<std::string> chosenGrades() const;
  // The pack the session holds when the dialog opens: current, or out of date.
  void showKeptPack();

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
  QTableWidget* spares_ = nullptr;
  QLabel* status_ = nullptr;
};

}  // namespace varnodek
