// The 电池档案 window: the battery records filtered and sorted in a list read page by page,
// one battery's history with a chart of its resistance and capacity, edits of state, location
// and notes over a selection, exports of the list and of a history, and the capacity import.
#pragma once

#include <QCoreApplication>
#include <QMainWindow>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "export/file_publish.h"
#include "log/battery_records.h"
#include "log/measurement_log.h"
#include "log/read_store.h"
#include "ui/dialogs.h"
#include "ui/static_texts.h"

class QCheckBox;
class QCloseEvent;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QSettings;
class QSplitter;
class QTableView;

namespace varnodek {

class BatteryChart;
class BatteryListModel;
class CellsTableModel;
class CapacityImportDialog;
class LabelPrintDialog;

inline constexpr const char* kBatteryWindowTitleSource = QT_TRANSLATE_NOOP("BatteryWindow", "电池档案");

struct BatteryWindowSeams {
  // The log, opened again when it was not available; null when it still is not.
  std::function<log::MeasurementLog*()> openLog;
  // Why there is no log, for the status line.
  std::function<QString()> problem;
  std::filesystem::path exportFolder;
  FileOpener openFile;
  QSettings* settings = nullptr;  // not owned; null: size and splitters are not remembered
  // Where saved capacity mappings are kept; empty: none are saved.
  std::filesystem::path mappingsPath;
  // The time of an edit or an import; the clock when unset.
  std::function<log::TimeMs()> now;
  // The import dialog's file chooser; a file dialog when unset.
  std::function<QString(QWidget*)> chooseFile;
  // The label templates file; empty: the example templates, no file.
  std::filesystem::path labelTemplatesPath;
  // With a server configured: what to read, given the bench's log (every bench's records from
  // the server, or the bench's own when it is away). Unset: the bench's log. Edits and imports
  // go to the bench's log whatever is read: its forwarder ships them.
  std::function<log::ReadChoice(log::MeasurementLog* local)> chooseStore;
  // Told after an edit or an import was committed to the bench's log.
  std::function<void()> localWritten;
};

class BatteryWindow : public QMainWindow {
  Q_DECLARE_TR_FUNCTIONS(BatteryWindow)

 public:
  explicit BatteryWindow(BatteryWindowSeams seams, QWidget* parent = nullptr);
  ~BatteryWindow() override;

  // The list read again with the filter shown (the log opened again first if it was not
  // available); the battery shown stays shown when it is still there.
  void refresh();
  // The battery of this cell ID: the filters cleared but for its ID, its row chosen and its
  // history shown. False when the log has no record of it.
  bool openBattery(const QString& cellId);
  // The list's row: its history, chart and fields.
  void showRow(int row);

  // The fields set on every selected battery: the state unless 不变 is chosen, the location
  // and notes when edited. The count edited, or -1 when nothing was.
  void applyEdit();
  // The filtered list, or the battery shown, as a numbered CellsN.xlsx / CellsN.csv.
  void exportList(bool workbook);
  void exportHistory(bool workbook);
  // The battery shown: its record, chart and history as a numbered BatteryN.pdf report.
  void exportReport();
  // The capacity import dialog, modal; the list is read again after an import.
  void openImport();
  // The 打印标签 dialog for the selected batteries (the battery shown when none is selected).
  void printLabels();

  // For tests and the screenshots.
  QTableView* list() const { return list_; }
  BatteryListModel* listModel() const { return model_; }
  QTableView* history() const { return history_; }
  CellsTableModel* historyModel() const { return historyModel_; }
  BatteryChart* chart() const { return chart_; }
  QString statusText() const;
  // The line above the list while the server is away (hidden otherwise).
  QLabel* serverBanner() const { return banner_; }
  log::ReadSource readSource() const { return source_; }
  const std::vector<log::BatteryEvent>& events() const { return events_; }
  std::optional<std::string> shownCellId() const { return shown_; }
  // The import dialog while it is open (tests answer it instead of the operator).
  CapacityImportDialog* importDialog() const { return importDialog_; }
  void setImportShown(std::function<void(CapacityImportDialog&)> shown) { importShown_ = std::move(shown); }
  // Called with the label dialog once it is made, before it is shown (tests answer it).
  void setLabelsShown(std::function<void(LabelPrintDialog&)> shown) { labelsShown_ = std::move(shown); }

 protected:
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void buildControls();
  QWidget* buildFilterBar(QWidget* parent);
  QWidget* buildEditBar(QWidget* parent);
  void retranslateUi();
  // The choices the filter's lists offer, from the log, keeping what is chosen.
  void fillChoices();
  log::BatteryFilter filter() const;
  void showStatus(const QString& text);
  void showNothing();
  void saved(const ExportResult& result);
  std::vector<std::string> selectedIds() const;
  void selectionChanged();
  log::TimeMs now() const;
  void fitListColumns();

  BatteryWindowSeams seams_;
  StaticTexts texts_{"BatteryWindow"};
  log::MeasurementLog* log_ = nullptr;  // the bench's own: edits and imports
  log::BatteryRecords* localRecords_ = nullptr;
  log::MeasurementLog* reader_ = nullptr;  // what is read: the server's or the bench's
  log::BatteryRecords* records_ = nullptr;
  log::ReadSource source_ = log::ReadSource::kLocal;
  std::optional<std::string> shown_;
  std::vector<log::BatteryEvent> events_;

  QLineEdit* idText_ = nullptr;
  QComboBox* modelChoice_ = nullptr;
  QComboBox* grade_ = nullptr;
  QComboBox* state_ = nullptr;
  QCheckBox* byDate_ = nullptr;
  QDateEdit* from_ = nullptr;
  QDateEdit* to_ = nullptr;
  QLineEdit* minR_ = nullptr;
  QLineEdit* maxR_ = nullptr;
  QLineEdit* minCapacity_ = nullptr;
  QLineEdit* maxCapacity_ = nullptr;
  QPushButton* find_ = nullptr;
  QSplitter* splitter_ = nullptr;
  QSplitter* detailSplitter_ = nullptr;
  QTableView* list_ = nullptr;
  BatteryListModel* model_ = nullptr;
  QTableView* history_ = nullptr;
  CellsTableModel* historyModel_ = nullptr;
  BatteryChart* chart_ = nullptr;
  QLabel* editTitle_ = nullptr;
  QComboBox* editState_ = nullptr;
  QLineEdit* editLocation_ = nullptr;
  QLineEdit* editNotes_ = nullptr;
  QPushButton* apply_ = nullptr;
  QPushButton* import_ = nullptr;
  QPushButton* labels_ = nullptr;
  QPushButton* listWorkbook_ = nullptr;
  QPushButton* listCsv_ = nullptr;
  QPushButton* historyWorkbook_ = nullptr;
  QPushButton* historyCsv_ = nullptr;
  QPushButton* report_ = nullptr;
  QLabel* status_ = nullptr;
  QLabel* banner_ = nullptr;
  CapacityImportDialog* importDialog_ = nullptr;
  std::function<void(CapacityImportDialog&)> importShown_;
  std::function<void(LabelPrintDialog&)> labelsShown_;
  bool fitPending_ = false;
};

}  // namespace varnodek
