// The capacity import dialog: a capacity tester's CSV file chosen, its encoding, separator,
// header row and decimal mark detected and changeable, its columns mapped, the first rows previewed as they will
// be read with every unreadable cell marked, saved mappings offered, the unknown IDs counted;
// then the import, all rows or none, and what it added.
#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cells/capacity_mapping.h"
#include "log/battery_records.h"
#include "records/capacity_import.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace varnodek {

struct CapacityImportSeams {
  log::BatteryRecords* records = nullptr;  // not owned
  std::filesystem::path mappingsPath;      // empty: mappings are not saved
  std::function<log::TimeMs()> now;
  std::function<QString(QWidget*)> chooseFile;  // a file dialog when unset
};

class CapacityImportDialog : public QDialog {
  Q_DECLARE_TR_FUNCTIONS(CapacityImportDialog)

 public:
  // What a mapped column is for, in the order of the dialog's column choices.
  enum class Role { kId, kCapacity, kDcResistance, kEndVoltage, kTestDate };
  static constexpr int kRoles = 5;

  explicit CapacityImportDialog(CapacityImportSeams seams, QWidget* parent = nullptr);
  ~CapacityImportDialog() override;

  // Reads the file, detects its shape, takes the first saved mapping that fits it (else a
  // guess from its headers) and previews it. False when the file cannot be read.
  bool loadFile(const QString& path);
  // The reading options and the mapping as the operator sets them; each previews again.
  void setEncoding(cells::TextEncoding encoding);
  void setSeparator(cells::Separator separator);
  void setHeaderRow(cells::HeaderRow header);
  void setDecimalMark(cells::DecimalMarkChoice mark);
  // A column by its 0-based index in the file; -1: none.
  void setColumn(Role role, int column);
  void setCapacityUnit(std::optional<cells::Unit> unit);
  void setCreateUnknown(bool create);
  // Saves what is set under the name (replacing one of that name); false and said when not.
  bool saveMapping(const QString& name);
  // Applies the saved mapping of that name; false when there is none.
  bool useMapping(const QString& name);
  // Imports the file as previewed; true when the store took it (something added or not).
  bool runImport();

  // What the store was given, for the window to read the list again.
  bool imported() const { return imported_; }
  const std::optional<records::ImportPlan>& plan() const { return plan_; }
  const std::optional<records::ImportRun>& lastRun() const { return run_; }
  cells::CapacityMapping mapping() const;
  QStringList savedMappingNames() const;
  QString detectedText() const;
  QString countsText() const;
  QString verdictText() const;
  QString resultText() const;
  QTableWidget* preview() const { return preview_; }
  QPushButton* importButton() const { return importButton_; }

 private:
  void buildControls();
  void chooseFile();
  // The column lists from the file read with the options set.
  void fillColumns();
  void guessColumns();
  void applyMapping(const cells::CapacityMapping& mapping);
  void replan();
  void showPlan();
  QString problemText(const cells::ReadProblem& problem) const;

  CapacityImportSeams seams_;
  std::string bytes_;
  std::string fileName_;
  cells::FileShape shape_;
  std::vector<cells::CapacityMapping> saved_;
  std::optional<records::ImportPlan> plan_;
  std::optional<records::ImportRun> run_;
  bool imported_ = false;
  bool filling_ = false;  // controls set by the dialog itself: no preview for each

  QLineEdit* path_ = nullptr;
  QPushButton* browse_ = nullptr;
  QComboBox* encoding_ = nullptr;
  QComboBox* separator_ = nullptr;
  QComboBox* header_ = nullptr;
  QComboBox* decimalMark_ = nullptr;
  QLabel* detected_ = nullptr;
  QComboBox* columns_[kRoles] = {};
  QComboBox* unit_ = nullptr;
  QComboBox* savedChoice_ = nullptr;
  QLineEdit* saveName_ = nullptr;
  QPushButton* saveButton_ = nullptr;
  QTableWidget* preview_ = nullptr;
  QLabel* verdict_ = nullptr;
  QLabel* counts_ = nullptr;
  QRadioButton* create_ = nullptr;
  QRadioButton* skip_ = nullptr;
  QLabel* result_ = nullptr;
  QPushButton* importButton_ = nullptr;
  QPushButton* closeButton_ = nullptr;
};

}  // namespace varnodek
