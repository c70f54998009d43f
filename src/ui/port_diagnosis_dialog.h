// The 串口诊断 dialog: the ports check of varnodek-cli ports, run in the window, its table
// filled slot by slot with each verdict, who holds a busy port, and the fix (wrapped); a run
// of ports with no device reads as one line. Sized to fit a 1024×768 screen.
#pragma once

#include <QDialog>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "serial/port_diagnosis.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace varnodek {

// The table's columns.
enum PortDiagnosisColumn { kColumnPort, kColumnDevice, kColumnVerdict, kColumnDetail, kColumnFix, kPortColumns };

struct PortDiagnosisSeams {
  // Before each run: what to check with (the port this program is linked through, so it
  // is not probed); the host may pause its own scan here. Empty: the environment's ports.
  std::function<PortDiagnosisOptions()> begin;
  // After each run, finished or stopped: the host goes on as before.
  std::function<void()> end;
};

class PortDiagnosisDialog : public QDialog {
  Q_OBJECT

 public:
  explicit PortDiagnosisDialog(PortDiagnosisSeams seams, QWidget* parent = nullptr);
  // A run still going is dropped without `end`: the owner is going away.
  ~PortDiagnosisDialog() override;

  // Checks COM1..COM16 again; rows appear as each slot is done. Nothing while one runs.
  void run();
  bool running() const;

  // For tests and the screenshot.
  QTableWidget* table() const { return table_; }
  QString statusText() const;
  const std::vector<PortDiagnosis>& rows() const;

  // Every cell's words, the serial layer's verdicts and fixes included: the one place a
  // row becomes what the operator reads.
  static QString cellText(const PortDiagnosis& row, PortDiagnosisColumn column, std::chrono::milliseconds answerWait);
  // The words of the 详情 column: the system's reason, who holds the port.
  static QString detailText(const PortDiagnosis& row, std::chrono::milliseconds answerWait);
  // The table row showing this slot (a run of slots with no device shares one); -1: none yet.
  int tableRowOf(int slot) const;

 protected:
  void done(int result) override;
  void changeEvent(QEvent* event) override;

 private:
  // The status line, said again in the new language when it changes.
  void showStatus(std::function<QString()> text);
  void retranslateUi();
  QString summaryText() const;
  void stop();
  void probing(int slot);
  void showRow(const PortDiagnosis& row);
  void finished();
  void endOwed();
  void fitToTable();
  // The texts of table row r, from the rows it shows.
  void fillTableRow(int r);

  // The rows() a table row shows: first..last, consecutive slots alike (no device).
  struct Shown {
    std::size_t first = 0;
    std::size_t last = 0;
  };
  std::vector<Shown> shown_;

  PortDiagnosisSeams seams_;
  std::unique_ptr<PortDiagnosisRun> run_;
  std::chrono::milliseconds answerWait_{0};
  bool begun_ = false;  // `begin` was called and `end` is still owed

  QTableWidget* table_ = nullptr;
  QLabel* status_ = nullptr;
  QPushButton* again_ = nullptr;
  QPushButton* close_ = nullptr;
  std::function<QString()> statusSource_;
};

}  // namespace varnodek
