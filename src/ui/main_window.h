// The main window TForm1: its controls at their designed places, the two display modes,
// the history table, and the commands, which it forwards to the host controller.
#pragma once

#include <QMainWindow>
#include <QString>
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "control/comm.h"
#include "control/host_controller.h"
#include "control/host_link.h"
#include "control/host_view.h"
#include "log/read_store.h"
#include "ui/dialogs.h"
#include "ui/language.h"
#include "ui/report_requests.h"
#include "ui/static_texts.h"
#include "util/version.h"
#include "workbench/workbench_view.h"

class QAction;
class QCloseEvent;
class QSettings;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStatusBar;
class QTableView;
class QTimer;

namespace varnodek {

namespace log::forward {
class Forwarder;
}

class HistoryCellDelegate;
class LogKeeper;
class BatteryPackDialog;
class LogWindow;
class PortDiagnosisDialog;
class ServerDialog;
class WorkbenchWindow;
class BatteryWindow;
class RoundWindow;
class HistoryTableModel;
class HistoryCells;

inline const QString kWindowCaption = QStringLiteral("Varnodek");
// The window's texts are Chinese sources (context varnodek::TForm1), shown translated.
inline constexpr const char* kHelpCaptionSource = QT_TRANSLATE_NOOP("varnodek::TForm1", "帮助");
inline const QString kHelpCaption = QString::fromUtf8(kHelpCaptionSource);
// Three lines separated by single carriage returns, as the operator has always seen it.
inline constexpr const char* kHelpLines[3] = {QT_TRANSLATE_NOOP("varnodek::TForm1", "Varnodek上位机 V%1 "),
                                              QT_TRANSLATE_NOOP("varnodek::TForm1", "如需帮助，请联系我司技术支持！"),
                                              QT_TRANSLATE_NOOP("varnodek::TForm1", "感谢您使用我们的产品。")};
// The version is the one number of the program (CMake's project()), major.minor.
inline const QString kHelpVersion = QString::fromLatin1(kShortVersion);
inline const QString kHelpText = QString::fromUtf8(kHelpLines[0]).arg(kHelpVersion) + QChar(u'\r') +
                                 QString::fromUtf8(kHelpLines[1]) + QChar(u'\r') + QString::fromUtf8(kHelpLines[2]);

inline constexpr int kClientWidth = 941;
inline constexpr int kClientHeight = 664;
inline constexpr int kWindowLeft = 570;
inline constexpr int kWindowTop = 94;
inline constexpr int kStatusBarHeight = 19;

// What the window uses from outside; every member has a real default, tests inject.
struct WindowSeams {
  // Not owned. Null: the window's own serial port, with the controller on a thread of its
  // own. Given: the controller runs on the window's thread, as tests drive it.
  Comm* comm = nullptr;
  Dialogs* dialogs = nullptr;                         // not owned; null: real message boxes
  FileOpener openFile;                                // empty: the desktop's default application
  std::optional<std::filesystem::path> exportFolder;  // empty: defaultExportFolder()
  std::optional<std::filesystem::path> logPath;       // empty: log::defaultLogPath()
  std::optional<QString> settingsFile;                // empty: the user's varnodek settings
  std::optional<std::filesystem::path> profilesPath;  // empty: defaultProfilesPath()
  std::optional<Language> language;                   // empty: the remembered one (Chinese at first)
  // The time of day the workbench and 电池档案 stamp and compare with; empty: the system clock.
  std::function<std::int64_t()> clock;
};

// The 工具 menu's items.
inline constexpr const char* kToolsMenuSource = QT_TRANSLATE_NOOP("varnodek::TForm1", "工具");
inline constexpr const char* kLogWindowItemSource = QT_TRANSLATE_NOOP("varnodek::TForm1", "测量记录");
inline constexpr const char* kLiveLoggingItemSource = QT_TRANSLATE_NOOP("varnodek::TForm1", "记录实时数据");
inline constexpr const char* kWorkbenchItemSource = QT_TRANSLATE_NOOP("varnodek::TForm1", "电池分选");
inline constexpr const char* kBatteryWindowItemSource = QT_TRANSLATE_NOOP("varnodek::TForm1", "电池档案");
inline constexpr const char* kFastReadItemSource = QT_TRANSLATE_NOOP("varnodek::TForm1", "快速读取");
inline constexpr const char* kPackItemSource = QT_TRANSLATE_NOOP("varnodek::TForm1", "电池组包");
inline constexpr const char* kRoundItemSource = QT_TRANSLATE_NOOP("varnodek::TForm1", "巡检");
inline const QString kToolsMenu = QString::fromUtf8(kToolsMenuSource);
inline const QString kLogWindowItem = QString::fromUtf8(kLogWindowItemSource);
inline const QString kLiveLoggingItem = QString::fromUtf8(kLiveLoggingItemSource);
inline const QString kWorkbenchItem = QString::fromUtf8(kWorkbenchItemSource);
inline const QString kFastReadItem = QString::fromUtf8(kFastReadItemSource);

class TForm1 : public QMainWindow, public HostView, public BatteryRecordOpener {
  Q_OBJECT

 public:
  explicit TForm1(WindowSeams seams = {}, QWidget* parent = nullptr);
  ~TForm1() override;

  // The controller, for a window whose link runs on its own thread (a Comm was given);
  // otherwise reach it through link().
  HostController& controller() { return link_->controller(); }
  HostLink& link() { return *link_; }
  const HistoryCells& cells() const;
  HistoryTableModel& tableModel() { return *model_; }
  const std::filesystem::path& exportFolder() const { return exportFolder_; }
  // The workbook last handed to the desktop's viewer (empty before the first export).
  const QString& lastWorkbook() const { return ExcelApp_; }

  // Window creation, after the controls exist (the constructor runs it).
  void FormCreate();

  // Commands, bound to the buttons, the menu and the selector.
  void Button1Click();
  void Button5Click();
  void Button2Click();
  void BitBtn1Click();
  void BitBtn2Click();
  void BitBtn3Click();
  void BitBtn4Click();
  void BitBtn5Click();
  void ComboBox1Change();
  void ComboBox1Click();

  // Saves the table as a new workbook and shows it.
  void SaveDateToExcel();

  // 工具: the measurement log's window (the log is opened again if it was not available),
  // and whether live readings are logged (remembered).
  void openLogWindow();
  void setLiveLogging(bool on);
  LogWindow* logWindow() const { return logWindow_; }
  // 工具 > 电池分选 (and varnodek --sort): the workbench window (one; raised when open), in
  // live mode, fed every live reading while it is open; it offers the unfinished sessions.
  void openWorkbench();
  WorkbenchWindow* workbench() const { return workbench_; }
  // A battery of the workbench opened in its record (a double click on its row).
  void openBatteryRecord(const QString& cellId) override;
  // 工具 > 电池档案: the battery records' window (one; raised and read again when open).
  void openBatteryWindow();
  BatteryWindow* batteryWindow() const { return batteryWindow_; }
  // That window, showing the battery of this cell ID (a double click in the workbench);
  // false when the log has no record of it (the window then says so).
  bool openBattery(const QString& cellId);
  // 工具 快速读取: downloads end each record's read as soon as it is complete (remembered,
  // off unless the operator turns it on).
  void setFastRead(bool on);
  // 工具 English / 中文: every open window in that language at once, remembered.
  void setLanguage(Language language);
  // 工具 > 串口诊断: the ports check in a dialog (one; raised, and run again when idle). The
  // port the host is linked through is left alone; before the link the scan waits for it.
  void openPortDiagnosis();
  PortDiagnosisDialog* portDiagnosis() const { return portDiagnosis_; }
  // 工具 > 数据库服务器…: where this bench forwards its log, and the bench's name (one dialog).
  void openServerDialog();
  ServerDialog* serverDialog() const { return serverDialog_; }
  // With a server configured, a forwarder ships the log to it and the status bar's right end
  // says how far it is; without one, neither. Started at once and again when the settings change.
  void startForwarder();
  // What the tool windows read, given the bench's log: the server's store when one is
  // configured and answers, the bench's log otherwise (with the reason).
  log::ReadChoice chooseReadStore(log::MeasurementLog* local);
  bool forwarding() const { return forwarder_ != nullptr; }
  // The status bar's server panel (hidden when no server is configured).
  QLabel* serverPanel() const { return serverPanel_; }
  // The panel's timer: reads the forwarder's state.
  void serverStatusTick();
  // The 组包 dialog over the battery records; with IDs, those batteries alone (a selection
  // in 电池档案).
  void openPackDialog(std::vector<std::string> cellIds = {});
  BatteryPackDialog* packDialog() const { return packDialog_; }
  // 工具 > 巡检 (and varnodek --round SITE/STRING): the maintenance round's window (one;
  // raised when open), in live mode, fed every live reading while it is open; it offers the
  // unfinished rounds.
  void openRoundWindow();
  // 工具 > 报告: the report of the session, pack or battery the text names, as the next
  // numbered PDF in the export folder, shown when saved; the message box says why not.
  // The menu's items ask for the ID first.
  report::PdfResult makeReport(ReportKind kind, const QString& idText);
  // That window with a new round on the string named SITE/STRING; false when there is
  // none (the window then says so).
  bool openRound(const QString& siteAndString);
  RoundWindow* roundWindow() const { return roundWindow_; }
  LogKeeper& logKeeper() { return *logKeeper_; }

  // The history table.
  void initgrid();
  void clearingrid();

  // HostView
  QString statusText() const override;
  void setStatusText(const QString& text) override;
  void setPortText(const QString& text) override;
  void setPortDetails(const QString& devicePath, const QString& lastError) override;
  void setLinkText(const QString& text) override;
  void setCountText(int memory, const QString& text) override;
  void setResistanceText(const QString& text) override;
  void setVoltageText(const QString& text) override;
  void setTemperatureText(const QString& text) override;
  void setResistanceUnit(const QString& text) override;
  void setVerdictVisible(VerdictLabel label, bool visible) override;
  void setLiveStale(bool stale) override;
  void setButtonEnabled(HostButton button, bool enabled) override;
  void showLivePanel(bool live) override;
  int selectedMemoryIndex() const override;
  QString selectedMemoryText() const override;
  void ingrid(int row, const RecordRowTexts& texts) override;
  void resetTable() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;
  // The frame's close button leaves the way 退出 does.
  void closeEvent(QCloseEvent* event) override;

 private:
  // The way out, once: the port closed first, then nothing of the controller left to tick.
  void shutDown();
  void buildControls();
  void buildMenu();
  void bindCommands();
  void placeBottomAligned();
  void buildToolsMenu();
  void attachLog();
  // The log opened again if it is down; everyone that writes to it gets the new one.
  log::MeasurementLog* reopenLog();
  void workbenchClosed();
  void roundWindowClosed();
  void attachFastRead();
  // A log problem in the status bar and the 测量记录 item's tip; mustBeSeen ones in a box too.
  void showLogProblem(const QString& text, bool mustBeSeen);
  // The log every part of the program writes to from now on (the workbench, the log window,
  // and the recorder unless its own thread has switched already).
  void useLog(log::MeasurementLog* log, bool recorderToo = true);
  // The recorder's log: the one the keeper holds, or a connection of the link's own to it.
  void gradeBatteries(log::MeasurementLog* log);
  void giveRecorderLog(log::MeasurementLog* log);
  // A command with the memory selector as it is now.
  void command(HostLink::Command command);
  QPushButton* button(HostButton which) const;
  // The fixed texts, the link field and the table's header in the language shown.
  void retranslateUi();
  // The help box's text in the language shown (its Chinese is kHelpText).
  static QString helpText();

  Dialogs* dialogs_ = nullptr;
  FileOpener openFile_;
  std::filesystem::path exportFolder_;
  // Stands where the spreadsheet application's reference stood: kept to the next export.
  QString ExcelApp_;

  QWidget* client_ = nullptr;
  QGroupBox* GroupBox4 = nullptr;
  QPushButton* Button1 = nullptr;
  QPushButton* Button5 = nullptr;
  QPushButton* Button2 = nullptr;
  QPushButton* BitBtn4 = nullptr;
  QPushButton* BitBtn5 = nullptr;
  QLineEdit* Edit1 = nullptr;
  QLineEdit* Edit2 = nullptr;
  QComboBox* ComboBox1 = nullptr;
  QPushButton* BitBtn1 = nullptr;
  QPushButton* BitBtn2 = nullptr;
  QPushButton* BitBtn3 = nullptr;
  QGroupBox* GroupBox2 = nullptr;
  std::array<QLabel*, 10> countLabels_{};  // Label12..Label21
  QGroupBox* GroupBox1 = nullptr;
  QLabel* PASS = nullptr;
  QLabel* WARNING = nullptr;
  QLabel* FAIL = nullptr;
  QGroupBox* GroupBox5 = nullptr;
  QLabel* DataR = nullptr;
  QLabel* DataV = nullptr;
  QLabel* DataTemp = nullptr;
  QLabel* Label2 = nullptr;
  std::array<QLabel*, 3> nameLabels_{};  // 内阻: 电压: 温度:
  QTableView* StringGrid1 = nullptr;
  HistoryTableModel* model_ = nullptr;
  HistoryCellDelegate* delegate_ = nullptr;
  QStatusBar* StatusBar1 = nullptr;
  QLabel* statusPanel_ = nullptr;

  QMenu* Date1 = nullptr;
  // The form's item names, kept although they read swapped: exit1 is 读取 (read) and read1
  // is 保存 (save); both are bound to the matching commands.
  QAction* exit1 = nullptr;
  QAction* read1 = nullptr;
  QAction* Clear1 = nullptr;
  QAction* Exit2 = nullptr;
  QMenu* Tools1 = nullptr;
  QAction* logWindowItem_ = nullptr;
  QAction* liveLoggingItem_ = nullptr;
  QAction* workbenchItem_ = nullptr;
  QAction* batteryWindowItem_ = nullptr;
  QAction* packItem_ = nullptr;
  QAction* roundItem_ = nullptr;
  QMenu* reportsMenu_ = nullptr;
  QAction* fastReadItem_ = nullptr;
  QAction* languageItem_ = nullptr;
  QAction* portDiagnosisItem_ = nullptr;
  QAction* serverItem_ = nullptr;
  QMenu* Help1 = nullptr;
  QAction* About1 = nullptr;

  bool shutDown_ = false;
  bool logAlertPending_ = false;  // a log problem's box is on its way
  QString logAlertText_;
  StaticTexts texts_;

  std::unique_ptr<QSettings> settings_;
  // Before the controller: the controller's recorder writes to the log it keeps.
  std::unique_ptr<LogKeeper> logKeeper_;
  LogWindow* logWindow_ = nullptr;
  std::filesystem::path profilesPath_;
  std::function<std::int64_t()> clock_;
  WorkbenchWindow* workbench_ = nullptr;
  BatteryWindow* batteryWindow_ = nullptr;
  int workbenchListener_ = 0;
  int workbenchRun_ = 0;  // which opening of the workbench the readings on their way are for
  RoundWindow* roundWindow_ = nullptr;
  int roundListener_ = 0;
  int roundRun_ = 0;  // which opening of the round window the readings on their way are for
  PortDiagnosisDialog* portDiagnosis_ = nullptr;
  ServerDialog* serverDialog_ = nullptr;
  QLabel* serverPanel_ = nullptr;
  QTimer* serverStatusTimer_ = nullptr;
  // After the log keeper (it reads the same file), before the link.
  std::unique_ptr<log::forward::Forwarder> forwarder_;
  // What the 测量记录 and 电池档案 windows read: the server's store, or the bench's log.
  std::unique_ptr<log::ReadStore> readStore_;
  BatteryPackDialog* packDialog_ = nullptr;

  // Last: it calls back into the view declared above.
  std::unique_ptr<HostLink> link_;
};

}  // namespace varnodek
