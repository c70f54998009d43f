// The 测量记录 window: finds sessions, downloads and sorting sessions in the measurement log
// by date and text (a cell ID finds every capture of that cell), shows a download's
// records, a session's live readings or a sorting session's captures and packs, and
// exports them.
#pragma once

#include <QCoreApplication>
#include <QMainWindow>
#include <filesystem>
#include <functional>
#include <memory>
#include <variant>
#include <vector>

#include "export/cell_source.h"
#include "export/file_publish.h"
#include "log/measurement_log.h"
#include "log/read_store.h"
#include "ui/dialogs.h"
#include "workbench/sort_session.h"
#include "ui/static_texts.h"

class QCheckBox;
class QCloseEvent;
class QSettings;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QTableView;
class QTableWidget;

namespace varnodek {

class LabelPrintDialog;

class CellsTableModel;
class TrendChart;

inline constexpr const char* kLogWindowTitleSource = QT_TRANSLATE_NOOP("LogWindow", "测量记录");
inline const QString kLogWindowTitle = QString::fromUtf8(kLogWindowTitleSource);

// What the window needs from the program.
struct LogWindowSeams {
  // The log, opened again when it was not available; null when it still is not.
  std::function<log::MeasurementLog*()> openLog;
  // Why there is no log, for the window's status line.
  std::function<QString()> problem;
  std::filesystem::path exportFolder;
  FileOpener openFile;
  QSettings* settings = nullptr;  // not owned; null: size and splitters are not remembered
  // The label templates file; empty: the example templates, no file.
  std::filesystem::path labelTemplatesPath;
  // With a server configured: what to read, given the bench's log (every bench's rows from the
  // server, or the bench's own when it is away). Unset: the bench's log.
  std::function<log::ReadChoice(log::MeasurementLog* local)> chooseStore;
};

class LogWindow : public QMainWindow {
  Q_DECLARE_TR_FUNCTIONS(LogWindow)

 public:
  explicit LogWindow(LogWindowSeams seams, QWidget* parent = nullptr);

  // Lists the sessions, downloads and sorting sessions the filter lets through, newest
  // first; the log is opened again first if it was not available.
  void refresh();
  // The list's row: shows its records, readings, or captures and packs.
  void showEntry(int row);
  // Saves what is shown as a numbered workbook or CSV file and shows it.
  void exportWorkbook();
  void exportCsv();
  // The sorting session shown as a printed report, a numbered ReportN.pdf, and shows it.
  void exportReport();
  // The 打印标签 dialog for the sorting session shown: a label for each of its current cells.
  void printLabels();
  // Called with the label dialog once it is made, before it is shown (tests answer it).
  void setLabelsShown(std::function<void(LabelPrintDialog&)> shown) { labelsShown_ = std::move(shown); }

  // For tests and the screenshots: the list and the detail table.
  QTableWidget* list() const { return list_; }
  QTableView* detail() const { return detail_; }
  // A past session's trend (its last ten minutes), beside the readings; hidden otherwise.
  TrendChart* trend() const { return trend_; }
  // A sorting session's packs, beside its captures; hidden otherwise.
  QTableView* packs() const { return packs_; }
  QString statusText() const;
  // The line above the list while the server is away (hidden otherwise).
  QLabel* serverBanner() const { return banner_; }
  log::ReadSource readSource() const { return source_; }
  void setFilterText(const QString& text);
  void setDateRange(const QDate& from, const QDate& to);
  void clearDateRange();

 protected:
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  struct SessionEntry {
    log::SessionRow row;
  };
  struct DownloadEntry {
    log::DownloadRow row;
  };
  struct SortEntry {
    log::SortSessionRow row;
  };
  using Entry = std::variant<SessionEntry, DownloadEntry, SortEntry>;

  void buildControls();
  // The list row's texts for an entry, in the language shown.
  QStringList listTexts(const Entry& entry) const;
  void retranslateUi();
  log::LogFilter filter() const;
  void showStatus(const QString& text);
  // What the operator reads when the log failed under a table: damage by row, or the error.
  QString readFailureText(const CellSource& table) const;
  // table: the log's table the file was made from, if any (a sorting session is read whole
  // before it is shown).
  void saved(const ExportResult& result, const CellSource* table = nullptr);
  void showSortSession(const log::SortSessionRow& row);
  // Nothing shown: the detail, the trend and the packs emptied.
  void showNothing();
  // Column widths to the texts, the verdict words included whichever rows hold them.
  void fitColumns(int verdictColumn);
  // The sorting session shown, as its export writes it.
  void exportSortSession(bool workbook);

  LogWindowSeams seams_;
  StaticTexts texts_{"LogWindow"};
  log::MeasurementLog* log_ = nullptr;  // what is read: the server's or the bench's
  log::ReadSource source_ = log::ReadSource::kLocal;
  std::vector<Entry> entries_;
  int shown_ = -1;  // entries_ index of what the detail table shows

  QCheckBox* byDate_ = nullptr;
  QDateEdit* from_ = nullptr;
  QDateEdit* to_ = nullptr;
  QLineEdit* text_ = nullptr;
  QPushButton* refreshButton_ = nullptr;
  QSplitter* splitter_ = nullptr;
  QSplitter* detailSplitter_ = nullptr;  // the detail beside the trend or the packs
  QTableWidget* list_ = nullptr;
  QTableView* detail_ = nullptr;
  CellsTableModel* model_ = nullptr;
  TrendChart* trend_ = nullptr;
  QTableView* packs_ = nullptr;
  CellsTableModel* packsModel_ = nullptr;
  std::optional<StoredSortSession> sortShown_;
  QPushButton* workbookButton_ = nullptr;
  QPushButton* csvButton_ = nullptr;
  QPushButton* reportButton_ = nullptr;
  QPushButton* labelsButton_ = nullptr;
  std::function<void(LabelPrintDialog&)> labelsShown_;
  QLabel* status_ = nullptr;
  QLabel* banner_ = nullptr;
};

// "A".."J" for a memory index 0..9; "?" otherwise.
QString memoryLetter(int memory);
// The operator's words for how a download ended.
QString downloadEndText(const std::optional<log::DownloadEnd>& end);

}  // namespace varnodek
