// The 电池分选 window: the sorting workbench. Shows what its controller reports (the
// session's cells, statistics, the next ID, a resume offer) and forwards the operator's
// commands; the capture logic is the controller's.
#pragma once

#include <QColor>
#include <QCoreApplication>
#include <QMainWindow>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "export/file_publish.h"
#include "sorting/grading.h"
#include "ui/dialogs.h"
#include "ui/histogram_chart.h"
#include "ui/static_texts.h"
#include "ui/trend_chart.h"
#include "workbench/workbench_controller.h"
#include "workbench/workbench_view.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSettings;
class QSortFilterProxyModel;
class QSpinBox;
class QTableView;
class QTableWidget;

namespace varnodek {

class LabelPrintDialog;
class WorkbenchCellsModel;

inline constexpr const char* kWorkbenchTitleSource = QT_TRANSLATE_NOOP("WorkbenchWindow", "电池分选");
inline const QString kWorkbenchTitle = QString::fromUtf8(kWorkbenchTitleSource);
inline constexpr int kPollStepMs = 250;
// How long a newly captured row, and an accepted ID, stay highlighted.
inline constexpr int kFlashMs = 700;
// Capture by hand: a key no barcode scanner sends (they type printable characters, Tab and
// Enter), so a scanned code with spaces in it never captures.
inline constexpr Qt::Key kCaptureKey = Qt::Key_F2;

// What the window uses from the program; every member has a working default.
struct WorkbenchSeams {
  QSettings* settings = nullptr;                // not owned; null: nothing is remembered
  std::filesystem::path profilesPath;           // empty: defaultProfilesPath()
  std::filesystem::path exportFolder;           // empty: defaultExportFolder()
  FileOpener openFile;                          // empty: saved files are not shown
  std::function<void(int ms)> setPollInterval;  // the host's poll timer
  std::function<log::TimeMs()> clock;           // empty: the system clock
  std::function<void()> showLive;               // the host's 实时测量; empty: no button
  BatteryRecordOpener* recordOpener = nullptr;  // 电池档案; not owned; null: rows open nothing
  std::filesystem::path labelTemplatesPath;     // empty: the example label templates, no file
};

class WorkbenchWindow : public QMainWindow, public WorkbenchView {
  Q_DECLARE_TR_FUNCTIONS(WorkbenchWindow)

 public:
  explicit WorkbenchWindow(WorkbenchSeams seams, QWidget* parent = nullptr);
  ~WorkbenchWindow() override;

  WorkbenchController& controller() { return *controller_; }

  // How the window starts its work: a new session with the chosen profile, and the offer
  // of every unfinished session with cells in the resume bar (capture goes on meanwhile).
  void start();

  // The operator's commands (the buttons and keys; tests call them too).
  void newSessionClicked();
  void finishClicked();
  void exportWorkbookClicked();
  void exportCsvClicked();
  // 打印标签…: the labels of the session's current cells, with the figures captured.
  void printLabels();
  // Called with the label dialog once it is made, before it is shown (tests answer it).
  void setLabelsShown(std::function<void(LabelPrintDialog&)> shown) { labelsShown_ = std::move(shown); }
  // 组包…: the pack builder over the session's cells.
  void packClicked();
  TrendChart* trend() const { return trend_; }
  HistogramChart* histogram() const { return histogram_; }
  // The cells of a histogram bar, selected in the table (indexes into the session's cells).
  void selectCells(const std::vector<std::size_t>& cells);
  // 继续: the session chosen in the resume bar.
  void resumeClicked();
  void declineResumeClicked();
  void editProfiles();
  // After an edit of the session's profile: grade its cells by the edited one, or keep.
  void regradeClicked();
  void keepGradesClicked();
  // The capture key (F2) and its button.
  void captureByHand();
  // The profile of that index in the chooser: the session takes it when it holds no cell
  // yet, else the next session does.
  void chooseProfile(int index);
  void setPollInterval(int ms);
  void setPaused(bool paused);
  // The mode chooser: sorting, or 自放电复测.
  void setMode(WorkbenchMode mode);
  // A double click on a row of the table (a row as the table shows it, sorted or not).
  void rowActivated(int shownRow);

  // The flash timer's tick: the highlight of the captured row and of an accepted ID ends.
  void flashTimer();
  QTimer& flash() { return flash_; }
  bool idFlashing() const { return idFlashing_; }

  // Profiles as loaded (never empty), and the one new sessions take.
  const std::vector<sorting::GradeProfile>& profiles() const { return profiles_; }
  const sorting::GradeProfile& chosenProfile() const;
  // After the profile dialog saved: the chooser shows the new list.
  void setProfiles(const std::vector<sorting::GradeProfile>& profiles);
  // The dialog saved these: the chooser shows them, and the status says which session the
  // change applies to (an edit of the running session's profile offers a regrade).
  void profilesSaved(const std::vector<sorting::GradeProfile>& saved);

  // For tests and the screenshots.
  WorkbenchCellsModel& model() { return *model_; }
  QSortFilterProxyModel& sorted() { return *proxy_; }
  QLineEdit* idField() const { return idField_; }
  QString lastGradeText() const;
  QString lastCellText() const;
  QString lastRecordText() const;
  QString liveText() const;
  bool liveGreyed() const { return liveGreyed_; }
  QString feedText() const;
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
  void currentIdChanged(const QString& id, std::optional<long long> counter) override;
  void captured(int row) override;
  void lastCaptureChanged(const WorkbenchCell* cell) override;
  void sessionChanged(const QString& name, const QString& profileName) override;
  void resumeOffered(const std::vector<log::SortSessionRow>& sessions) override;
  void liveReading(const LiveSample& sample, log::TimeMs hostMs) override;
  void feedChanged(Feed feed) override;
  void packChanged(PackState state) override;
  void setStatusText(const QString& text) override;
  void modeChanged(WorkbenchMode mode) override;
  void selfDischargeMeasured(const SelfDischargeOutcome& outcome) override;

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void buildControls();
  // The fixed texts and those drawn from the state (the pause button, the session and
  // resume lines, the table's header) in the language shown.
  void retranslateUi();
  QString pauseText() const;
  void showSessionText();
  void showResumeText();
  void showFeedText();
  void showPackText();
  void showRegradeText();
  void showModeText();
  QString selfDischargeText(const SelfDischargeOutcome& o) const;
  void showLastCapture();
  QWidget* buildSidePanel(QWidget* parent);
  QWidget* buildPlots(QWidget* parent);
  void refreshHistogram();
  QWidget* buildStatistics(QWidget* parent);
  void bindCommands();
  void loadProfiles();
  void fillChooser(const QString& select);
  void idEntered();
  void idCounterEdited();
  void focusId();
  void flashId(QRgb colour);
  void undo();
  void saved(const ExportResult& result);

  WorkbenchSeams seams_;
  StaticTexts texts_{"WorkbenchWindow"};
  std::vector<sorting::GradeProfile> profiles_;
  std::vector<log::SortSessionRow> offered_;
  std::optional<sorting::GradeProfile> regradeTo_;  // the edited profile offered for a regrade
  Feed feed_ = Feed::kReadings;
  PackState packState_ = PackState::kNone;
  QString lastLive_;  // the live reading's text, kept while greyed
  bool liveGreyed_ = false;
  bool idFlashing_ = false;
  QString currentId_;    // what the controller says the next capture takes
  QString sessionName_;  // the session line's, as the controller last said them
  QString sessionProfile_;
  bool idShown_ = true;  // the field shows currentId_, not the operator's typing
  QTimer flash_;
  WorkbenchMode mode_ = WorkbenchMode::kSorting;
  std::optional<SelfDischargeOutcome> lastRemeasure_;  // the panel's, in the 自放电复测 mode
  std::optional<WorkbenchCell> lastCapture_;           // the panel's, in the sorting mode

  QFrame* feedBar_ = nullptr;
  QLabel* feedText_ = nullptr;
  QPushButton* feedLive_ = nullptr;
  QFrame* regradeBar_ = nullptr;
  QLabel* regradeText_ = nullptr;
  QPushButton* regradeButton_ = nullptr;
  QPushButton* keepGradesButton_ = nullptr;
  QFrame* resumeBar_ = nullptr;
  QLabel* resumeText_ = nullptr;
  QComboBox* resumeChooser_ = nullptr;
  QPushButton* resumeButton_ = nullptr;
  QPushButton* declineButton_ = nullptr;
  QLineEdit* idField_ = nullptr;
  QLineEdit* prefix_ = nullptr;
  QSpinBox* counter_ = nullptr;
  QComboBox* profileChooser_ = nullptr;
  QComboBox* modeChooser_ = nullptr;
  QPushButton* editProfiles_ = nullptr;
  QSpinBox* poll_ = nullptr;
  QPushButton* pause_ = nullptr;
  QPushButton* capture_ = nullptr;
  QLabel* packLabel_ = nullptr;
  QPushButton* newSession_ = nullptr;
  QPushButton* finish_ = nullptr;
  QPushButton* exportWorkbook_ = nullptr;
  QPushButton* exportCsv_ = nullptr;
  QPushButton* pack_ = nullptr;
  QPushButton* labels_ = nullptr;
  std::function<void(LabelPrintDialog&)> labelsShown_;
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
  QGroupBox* lastBox_ = nullptr;
  QLabel* lastGrade_ = nullptr;
  QLabel* lastCell_ = nullptr;
  QLabel* lastRecord_ = nullptr;  // the record before the capture, or the re-measure's figures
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
