// The 巡检 window: a maintenance round walked block by block. Shows what the round's
// controller reports (the block offered, large, with last round's value and the baseline
// beside the live reading, every take with its level, a resume offer) and forwards the
// operator's commands; the round's logic is the controller's.
#pragma once

#include <QColor>
#include <QCoreApplication>
#include <QMainWindow>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "log/measurement_log.h"
#include "maintenance/round_controller.h"
#include "maintenance/round_view.h"
#include "ui/dialogs.h"
#include "ui/static_texts.h"

class QCloseEvent;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSettings;
class QSpinBox;
class QTableWidget;
class QTabWidget;
class QWidget;

namespace varnodek {

class StringOverviewPanel;

inline constexpr const char* kRoundWindowTitleSource = QT_TRANSLATE_NOOP("RoundWindow", "巡检");

struct RoundWindowSeams {
  // The log, opened again when it was not available; null when it still is not.
  std::function<log::MeasurementLog*()> openLog;
  // Why there is no log, for the status line.
  std::function<QString()> problem;
  QSettings* settings = nullptr;       // not owned; null: size and operator not remembered
  std::function<log::TimeMs()> clock;  // empty: the system clock
  // Where the round's report is saved (RoundReportN.pdf), and how a saved file is opened.
  std::filesystem::path exportFolder;
  FileOpener openFile;
};

class RoundWindow : public QMainWindow, public maintenance::RoundView {
  Q_DECLARE_TR_FUNCTIONS(RoundWindow)

 public:
  explicit RoundWindow(RoundWindowSeams seams, QWidget* parent = nullptr);
  ~RoundWindow() override;

  maintenance::RoundController& controller() { return *controller_; }

  // The sites and strings read again (the log opened again first if it was not available)
  // and the unfinished rounds offered.
  void refresh();
  // The string named SITE/STRING (varnodek --round): a new round on it. A name may hold a
  // slash itself: each split is tried, the site's name shortest first. False when no string
  // is so named (the window says so).
  bool openString(const QString& siteAndString);

  // The operator's commands (the buttons and keys; tests call them too).
  void siteChosen(int index);
  void startClicked();
  void resumeClicked();
  void declineResumeClicked();
  void backClicked();
  void skipClicked();
  void goToClicked();
  void measureAgainClicked();
  void captureByHand();
  void saveFiguresClicked();
  // 暂停 while the round runs, 继续 while it is paused.
  void pauseClicked();
  void finishClicked();
  // The report of the round being walked (once it holds a take), else of the string's newest
  // round that does, saved as RoundReportN.pdf in the export folder and opened.
  void reportClicked();
  // A double click on a row of the takes: that block offered.
  void rowActivated(int row);
  // 更换电池...: the block chosen in the table (else the one offered), after the question.
  void replaceClicked();

  // For tests and the screenshots.
  QComboBox* siteChoice() const { return siteChoice_; }
  QComboBox* stringChoice() const { return stringChoice_; }
  QComboBox* resumeChoice() const { return resumeChoice_; }
  bool resumeShown() const;
  QLineEdit* operatorField() const { return operator_; }
  QLineEdit* floatVoltageField() const { return floatVoltage_; }
  QLineEdit* floatCurrentField() const { return floatCurrent_; }
  QLineEdit* roomTemperatureField() const { return roomTemperature_; }
  QSpinBox* goToField() const { return goTo_; }
  QPushButton* pauseButton() const { return pause_; }
  QPushButton* finishButton() const { return finish_; }
  QPushButton* reportButton() const { return report_; }
  QPushButton* replaceButton() const { return replace_; }
  QTableWidget* takesTable() const { return takes_; }
  StringOverviewPanel* overview() const { return overview_; }
  // The 电池组概览 tab shown (and read again), or the round's takes.
  void showOverviewTab(bool overview);
  QString blockNumberText() const;
  QString liveText() const;
  QString liveLevelText() const;
  QColor liveLevelColour() const;
  QString lastRoundText() const;
  QString baselineText() const;
  QString batteryIdText() const;
  QString progressText() const;
  QString statusText() const;

  // RoundView
  void stringChanged(const log::StringRow& string) override;
  void progressChanged(const maintenance::RoundProgress& progress) override;
  void blockOffered(const maintenance::BlockOffer& offer) override;
  void takesChanged(const std::vector<std::optional<maintenance::TakenBlock>>& takes) override;
  void taken(int position) override;
  void liveReading(const LiveSample& sample, const std::optional<maintenance::LiveJudgement>& judgement) override;
  void readingsComingChanged(bool coming) override;
  void resumeOffered(const std::vector<log::RoundRow>& rounds) override;
  void setStatusText(const QString& text) override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void buildControls();
  QWidget* buildChooser(QWidget* parent);
  QWidget* buildProbePanel(QWidget* parent);
  QWidget* buildCommands(QWidget* parent);
  void retranslateUi();
  void fillSites();
  void fillStrings();
  void showOffer();
  void showTakes();
  void showProgress();
  void showLive();
  void showResumeOffer();
  // The overview read again when it is in view.
  void refreshOverview();
  QString roundText(const log::RoundRow& round) const;
  log::MaintenanceRounds* store();

  RoundWindowSeams seams_;
  StaticTexts texts_{"RoundWindow"};
  std::unique_ptr<maintenance::RoundController> controller_;

  // What the controller reported last, shown again after a change of language.
  std::optional<log::StringRow> string_;
  std::optional<maintenance::BlockOffer> offer_;
  std::vector<std::optional<maintenance::TakenBlock>> takesShown_;
  maintenance::RoundProgress progress_;
  std::optional<LiveSample> live_;
  std::optional<maintenance::LiveJudgement> liveJudgement_;
  bool coming_ = false;
  std::vector<log::RoundRow> offered_;
  std::optional<int> flashed_;  // the block taken last
  // The figures' fields show the stored ones once per round, not over what is being typed.
  bool figuresToShow_ = true;

  QComboBox* siteChoice_ = nullptr;
  QComboBox* stringChoice_ = nullptr;
  QLineEdit* operator_ = nullptr;
  QPushButton* start_ = nullptr;
  QWidget* resumeBar_ = nullptr;
  QLabel* resumeText_ = nullptr;
  QComboBox* resumeChoice_ = nullptr;
  QPushButton* resume_ = nullptr;
  QPushButton* declineResume_ = nullptr;
  QLabel* stringTitle_ = nullptr;
  QLabel* blockNumber_ = nullptr;
  QLabel* blockOf_ = nullptr;
  QLabel* batteryId_ = nullptr;
  QLabel* liveValue_ = nullptr;
  QLabel* liveLevel_ = nullptr;
  QLabel* lastRound_ = nullptr;
  QLabel* baseline_ = nullptr;
  QLabel* thisRound_ = nullptr;
  QPushButton* back_ = nullptr;
  QPushButton* skip_ = nullptr;
  QSpinBox* goTo_ = nullptr;
  QPushButton* goToButton_ = nullptr;
  QPushButton* again_ = nullptr;
  QPushButton* capture_ = nullptr;
  QPushButton* replace_ = nullptr;
  QLineEdit* floatVoltage_ = nullptr;
  QLineEdit* floatCurrent_ = nullptr;
  QLineEdit* roomTemperature_ = nullptr;
  QPushButton* saveFigures_ = nullptr;
  QPushButton* pause_ = nullptr;
  QPushButton* finish_ = nullptr;
  QPushButton* report_ = nullptr;
  QLabel* progressLabel_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  QTableWidget* takes_ = nullptr;
  StringOverviewPanel* overview_ = nullptr;
  QLabel* status_ = nullptr;
};

}  // namespace varnodek
