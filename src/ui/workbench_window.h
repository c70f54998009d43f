// The 电池分选 window: the sorting workbench. Shows what its controller reports (the
// session's cells, statistics, the next ID, a resume offer) and forwards the operator's
// commands; the capture logic is the controller's.
#pragma once

#include <QMainWindow>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "export/file_publish.h"
#include "protocol/reply.h"
#include "sorting/grading.h"
#include "ui/dialogs.h"
#include "ui/histogram_chart.h"
#include "ui/trend_chart.h"
#include "workbench/workbench_controller.h"
#include "workbench/workbench_view.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSettings;
class QSortFilterProxyModel;
class QSpinBox;
class QTableView;
class QTableWidget;

namespace varnodek {

class WorkbenchCellsModel;

inline const QString kWorkbenchTitle = QStringLiteral("电池分选");
inline constexpr int kDefaultWorkbenchPollMs = 1000;
inline constexpr int kPollStepMs = 250;
// How long a newly captured row stays highlighted.
inline constexpr int kFlashMs = 700;

// What the window uses from the program; every member has a working default.
struct WorkbenchSeams {
  QSettings* settings = nullptr;                // not owned; null: nothing is remembered
  std::filesystem::path profilesPath;           // empty: defaultProfilesPath()
  std::filesystem::path exportFolder;           // empty: defaultExportFolder()
  FileOpener openFile;                          // empty: saved files are not shown
  std::function<void(int ms)> setPollInterval;  // the host's poll timer
  std::function<log::TimeMs()> clock;           // empty: the system clock
};

class WorkbenchWindow : public QMainWindow, public WorkbenchView {
 public:
  explicit WorkbenchWindow(WorkbenchSeams seams, QWidget* parent = nullptr);
  ~WorkbenchWindow() override;

  WorkbenchController& controller() { return *controller_; }

  // How the window starts its work: a new session with the chosen profile, plus (when
  // offerResume) the offer of the last unfinished one in the resume bar.
  void start(bool offerResume);

  // Every accepted live reply, from the host controller.
  void liveReply(const RxBuffer& RxBuf);

  // The operator's commands (the buttons and keys; tests call them too).
  void newSessionClicked();
  void finishClicked();
  void exportWorkbookClicked();
  void exportCsvClicked();
  // 组包…: the pack builder over the session's cells.
  void packClicked();
  TrendChart* trend() const { return trend_; }
  HistogramChart* histogram() const { return histogram_; }
  // The cells of a histogram bar, selected in the table (indexes into the session's cells).
  void selectCells(const std::vector<std::size_t>& cells);
  void resumeClicked();
  void declineResumeClicked();
  void editProfiles();
  // The profile of that index in the chooser: the session takes it when it holds no cell
  // yet, else the next session does.
  void chooseProfile(int index);
  void setPollInterval(int ms);
  void setPaused(bool paused);

  // The flash timer's tick: the highlight of the captured row ends.
  void flashTimer();
  QTimer& flash() { return flash_; }

  // Profiles as loaded (never empty), and the one new sessions take.
  const std::vector<sorting::GradeProfile>& profiles() const { return profiles_; }
  const sorting::GradeProfile& chosenProfile() const;
  // After the profile dialog saved: the chooser shows the new list.
  void setProfiles(const std::vector<sorting::GradeProfile>& profiles);

  // For tests and the screenshots.
  WorkbenchCellsModel& model() { return *model_; }
  QSortFilterProxyModel& sorted() { return *proxy_; }
  QLineEdit* idField() const { return idField_; }
  QString lastGradeText() const;
  QString liveText() const;
  QTableView* table() const { return table_; }
  QString statusText() const;
  int pollInterval() const;

  // WorkbenchView
  void cellsReset(const std::vector<WorkbenchCell>& cells) override;
  void cellAdded(int row, const WorkbenchCell& cell) override;
  void cellReplaced(int row, const WorkbenchCell& cell) override;
  void cellRemoved(int row) override;
  void outliersChanged(const std::vector<int>& rows) override;
  void statisticsChanged(const WorkbenchStatistics& statistics) override;
  void currentIdChanged(const QString& id) override;
  void captured(int row) override;
  void sessionChanged(const QString& name, const QString& profileName) override;
  void resumeOffered(const std::optional<log::SortSessionRow>& session) override;
  void setStatusText(const QString& text) override;

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void buildControls();
  QWidget* buildSidePanel(QWidget* parent);
  QWidget* buildPlots(QWidget* parent);
  void refreshHistogram();
  QWidget* buildStatistics(QWidget* parent);
  void showLastCapture(const WorkbenchCell* cell);
  void bindCommands();
  void loadProfiles();
  void fillChooser(const QString& select);
  void idEntered();
  void idCounterEdited();
  void focusId();
  void captureByHand();
  void undo();
  void saved(const ExportResult& result);

  WorkbenchSeams seams_;
  std::vector<sorting::GradeProfile> profiles_;
  std::optional<log::SortSessionRow> offered_;
  QString currentId_;    // what the controller says the next capture takes
  bool idShown_ = true;  // the field shows currentId_, not the operator's typing
  QTimer flash_;

  QFrame* resumeBar_ = nullptr;
  QLabel* resumeText_ = nullptr;
  QPushButton* resumeButton_ = nullptr;
  QPushButton* declineButton_ = nullptr;
  QLineEdit* idField_ = nullptr;
  QLineEdit* prefix_ = nullptr;
  QSpinBox* counter_ = nullptr;
  QComboBox* profileChooser_ = nullptr;
  QPushButton* editProfiles_ = nullptr;
  QSpinBox* poll_ = nullptr;
  QPushButton* pause_ = nullptr;
  QPushButton* newSession_ = nullptr;
  QPushButton* finish_ = nullptr;
  QPushButton* exportWorkbook_ = nullptr;
  QPushButton* exportCsv_ = nullptr;
  QPushButton* pack_ = nullptr;
  QComboBox* trendWindow_ = nullptr;
  TrendChart* trend_ = nullptr;
  HistogramChart* histogram_ = nullptr;
  QLabel* session_ = nullptr;
  QTableView* table_ = nullptr;
  WorkbenchCellsModel* model_ = nullptr;
  QSortFilterProxyModel* proxy_ = nullptr;
  // The statistics panel.
  struct SummaryLabels {
    QLabel* mean = nullptr;
    QLabel* sd = nullptr;
    QLabel* min = nullptr;
    QLabel* max = nullptr;
    QLabel* range = nullptr;
  };
  // The last capture, large enough to read from the bench, and the reading on the probes.
  QLabel* lastGrade_ = nullptr;
  QLabel* lastCell_ = nullptr;
  QLabel* live_ = nullptr;
  QLabel* count_ = nullptr;
  SummaryLabels resistance_, voltage_;
  QTableWidget* grades_ = nullptr;
  QLabel* outliers_ = nullptr;
  QLabel* status_ = nullptr;

  // Last: it calls back into the view, whose widgets are above.
  std::unique_ptr<WorkbenchController> controller_;
};

}  // namespace varnodek
