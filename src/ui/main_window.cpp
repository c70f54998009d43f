// TForm1: builds the controls of the designed layout, forwards every command to the host
// controller and shows what the controller tells it through the view interface.
#include "ui/main_window.h"

#include <QAbstractButton>
#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>

#include "export/workbook_export.h"
#include "records/profile_grader.h"
#include "records/battery_labels.h"
#include "serial/serial_comm.h"
#include "ui/battery_pack_dialog.h"
#include "ui/battery_window.h"
#include "ui/history_cell_delegate.h"
#include "ui/history_header_view.h"
#include "ui/history_table_model.h"
#include "ui/host_application.h"
#include "ui/log_keeper.h"
#include "ui/log_window.h"
#include "ui/port_diagnosis_dialog.h"
#include "ui/table_texts.h"
#include "ui/server_dialog.h"
#include "records/server_settings.h"
#include "records/server_texts.h"
#include "log/forwarder.h"
#include "log/read_store.h"
#include "ui/round_window.h"
#include "ui/window_style.h"
#include "ui/workbench_window.h"
#include "workbench/profile_store.h"

namespace varnodek {

namespace {

constexpr QRect kGridGeometry{10, 190, 930, 450};
const QString kSettingLiveLogging = QStringLiteral("log/liveReadings");
// Off by default: the instrument's firmware has only ever been driven at the classic pace.
const QString kSettingFastRead = QStringLiteral("download/fast");
const QString kSettingLanguage = QStringLiteral("ui/language");
// How often the status bar reads the forwarder's state.
constexpr int kServerStatusInterval = 1000;
constexpr int kGridRowHeight = 24;
constexpr int kGridNumberWidth = 35;
constexpr int kGridRecordNumberWidth = 50;
constexpr int kGridColumnWidth = 90;
constexpr int kGridFontPoints = 15;
constexpr int kLivePanelHeight = 454;

QString pathText(const std::filesystem::path& path) {
  const std::u8string utf8 = path.u8string();
  return QString::fromUtf8(reinterpret_cast<const char*>(utf8.data()), static_cast<qsizetype>(utf8.size()));
}

// A label keeps at least its designed size and grows to its text, so a count of 300 or
// a wider reading is never clipped.
void fitLabel(QLabel* label) { label->resize(label->sizeHint().expandedTo(label->minimumSize())); }

struct LabelLayout {
  const char* name;
  QString text;
  QRect rect;
  QFont font;
  QRgb colour;
  std::optional<QRgb> background;  // none: transparent over the parent
  Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

QLabel* makeLabel(QWidget* parent, const LabelLayout& layout) {
  auto* label = new QLabel(layout.text, parent);
  label->setObjectName(QString::fromLatin1(layout.name));
  label->setFont(layout.font);
  label->setAlignment(layout.alignment);
  label->setTextFormat(Qt::PlainText);
  setColour(label, QPalette::WindowText, layout.colour);
  if (layout.background) {
    setColour(label, QPalette::Window, *layout.background);
    label->setAutoFillBackground(true);
  }
  label->move(layout.rect.topLeft());
  label->setMinimumSize(layout.rect.size());
  fitLabel(label);
  return label;
}

QPushButton* makeButton(StaticTexts& texts, QWidget* parent, const char* name, const char* source, QRect rect,
                        const QFont& font, bool enabled) {
  auto* button = new QPushButton(parent);
  texts.text(button, source);
  button->setObjectName(QString::fromLatin1(name));
  button->setFont(font);
  button->setGeometry(rect);
  button->setEnabled(enabled);
  button->setAutoDefault(false);
  return button;
}

// A box without a caption has no source.
QGroupBox* makeGroupBox(StaticTexts& texts, QWidget* parent, const char* name, const char* source, QRect rect) {
  auto* box = new QGroupBox(parent);
  if (source != nullptr) texts.title(box, source);
  box->setObjectName(QString::fromLatin1(name));
  box->setGeometry(rect);
  return box;
}

QLineEdit* makeEdit(QWidget* parent, const char* name, const QString& text, QRect rect) {
  auto* edit = new QLineEdit(text, parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setReadOnly(true);
  edit->setGeometry(rect);
  edit->setFont(songTi(19));
  edit->setCursorPosition(0);
  setColour(edit, QPalette::Base, kColourMoneyGreen);
  return edit;
}

}  // namespace

TForm1::TForm1(WindowSeams seams, QWidget* parent) : QMainWindow(parent), texts_(staticMetaObject.className()) {
  Comm* givenComm = seams.comm;
  dialogs_ = seams.dialogs != nullptr ? seams.dialogs : &defaultDialogs();
  openFile_ = seams.openFile ? std::move(seams.openFile) : FileOpener(openWithDesktop);
  exportFolder_ = seams.exportFolder ? *seams.exportFolder : defaultExportFolder();
  profilesPath_ = seams.profilesPath ? *seams.profilesPath : defaultProfilesPath();
  clock_ = std::move(seams.clock);

  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(kWindowCaption);
  setWindowIcon(programIcon());
  setColour(this, QPalette::Window, kColourFace);
  setColour(this, QPalette::Button, kColourFace);

  settings_ = seams.settingsFile ? std::make_unique<QSettings>(*seams.settingsFile, QSettings::IniFormat)
                                 : openProgramSettings();
  logKeeper_ =
      std::make_unique<LogKeeper>(seams.logPath ? *seams.logPath : std::filesystem::path(log::defaultLogPath()));
  // Chinese unless the operator chose English (or the command line asks for a language):
  // never the system's locale.
  const std::optional<Language> remembered = languageFromCode(settings_->value(kSettingLanguage).toString());
  applyLanguage(seams.language.value_or(remembered.value_or(Language::kChinese)));

  buildControls();
  buildMenu();
  // The window's own port lives on the link's thread with the controller: the exchange
  // with the instrument never waits for this thread's painting or dialogs.
  link_ = givenComm != nullptr ? std::make_unique<HostLink>(*givenComm, *this)
                               : std::make_unique<HostLink>([] { return std::make_unique<SerialComm>(); }, *this);
  retranslateUi();
  bindCommands();
  attachLog();
  attachFastRead();
  startForwarder();

  // The client area (below the menu bar, status bar included) is the designed size.
  resize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
  move(kWindowLeft, kWindowTop);

  FormCreate();
}

TForm1::~TForm1() {
  // The tool windows read from and write to the log; they go first. The ports check
  // dialog before the controller it would tell.
  delete portDiagnosis_;
  delete serverDialog_;
  delete workbench_;
  delete batteryWindow_;
  delete roundWindow_;
  delete logWindow_;
  // The controller and its port go before the widgets it shows in.
  link_.reset();
  forwarder_.reset();
}

void TForm1::attachLog() {
  logKeeper_->setProblemShown([this](const QString& text, bool mustBeSeen) { showLogProblem(text, mustBeSeen); });
  link_->run([this, link = link_.get()](HostController& c) {
    c.recorder().setProblemHandler([this, link](const log::LogError& error) {
      // A file deleted or replaced under the host: a new log at the path takes what comes,
      // the reading that found it gone included. On the link's thread the recorder's own
      // connection is made anew there and at once; the window's follows.
      if (error.kind == log::LogErrorKind::kGone) {
        if (link->ownThread()) {
          link->reopenLogHere();
          link->toView([this] { useLog(logKeeper_->replaceGone(), false); });
        } else {
          useLog(logKeeper_->replaceGone());
        }
        return;
      }
      link->toView([this, error] { logKeeper_->writeFailed(error); });
    });
  });
  {
    const QSignalBlocker quiet(liveLoggingItem_);
    liveLoggingItem_->setChecked(settings_->value(kSettingLiveLogging, true).toBool());
  }
  link_->run([on = liveLoggingItem_->isChecked()](HostController& c) { c.recorder().setLiveLogging(on); });
  giveRecorderLog(logKeeper_->open());
}

void TForm1::gradeBatteries(log::MeasurementLog* log) {
  // The workbench writes its captures through this connection: each battery they concern is
  // graded by its session's profile in the same write, not left stale until 电池档案 opens.
  if (log == nullptr) return;
  if (const auto graded = records::attachGrader(*log); !graded.ok()) logKeeper_->writeFailed(*graded.error);
}

void TForm1::giveRecorderLog(log::MeasurementLog* log) {
  gradeBatteries(log);
  if (log == nullptr) {
    link_->setLog(nullptr, nullptr);
    return;
  }
  // The link's thread writes through a connection of its own to the same file.
  link_->setLog(log, [this, path = logKeeper_->path(), link = link_.get()]() -> std::unique_ptr<log::MeasurementLog> {
    log::OpenedLog opened = log::openSqliteLog(path.string(), QDateTime::currentMSecsSinceEpoch());
    if (!opened.log) {
      link->toView([this, detail = opened.detail] { logKeeper_->writeFailed({"open", detail}); });
    }
    return std::move(opened.log);
  });
}

void TForm1::command(HostLink::Command command) {
  link_->runWithSelection(selectedMemoryIndex(), selectedMemoryText(), std::move(command));
}

void TForm1::attachFastRead() {
  {
    const QSignalBlocker quiet(fastReadItem_);
    fastReadItem_->setChecked(settings_->value(kSettingFastRead, false).toBool());
  }
  link_->run([on = fastReadItem_->isChecked()](HostController& c) { c.setFastDownload(on); });
}

void TForm1::setLanguage(Language language) {
  settings_->setValue(kSettingLanguage, languageCode(language));
  if (!applyLanguage(language)) link_->showStatus(tr("无法加载英文界面"));
}

void TForm1::changeEvent(QEvent* event) {
  // The first change can arrive while the constructor builds the controls.
  if (event->type() == QEvent::LanguageChange && link_) retranslateUi();
  QMainWindow::changeEvent(event);
}

void TForm1::retranslateUi() {
  texts_.retranslate();
  // A shorter English name ends where the Chinese one ends, next to its value; the Chinese
  // keeps the left alignment it has always been drawn with.
  const Qt::Alignment nameAlignment =
      (currentLanguage() == Language::kChinese ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter;
  for (QLabel* name : nameLabels_) name->setAlignment(nameAlignment);
  languageItem_->setText(languageName(otherLanguage(currentLanguage())));
  // Built by the controller, in the language now shown.
  link_->runWithView([](HostController& c, HostView& view) { view.setLinkText(c.linkText()); });
  model_->setHeader(historyHeaderTexts());
}

QString TForm1::helpText() {
  return tr(kHelpLines[0]).arg(kHelpVersion) + QChar(u'\r') + tr(kHelpLines[1]) + QChar(u'\r') + tr(kHelpLines[2]);
}

void TForm1::setFastRead(bool on) {
  settings_->setValue(kSettingFastRead, on);
  link_->run([on](HostController& c) { c.setFastDownload(on); });
}

void TForm1::showLogProblem(const QString& text, bool mustBeSeen) {
  // Said once, where the operator looks; the item's tip keeps it for later.
  link_->showStatus(text);
  logWindowItem_->setToolTip(text);
  // What happened while measuring would be gone from the status bar with the next reading: a
  // box keeps it in view until the operator has read it. Shown after the handler that found
  // it, never inside the line's receive handler; one box at a time, with the latest text.
  if (!mustBeSeen) return;
  logAlertText_ = text;
  if (logAlertPending_) return;
  logAlertPending_ = true;
  QTimer::singleShot(0, this, [this] {
    logAlertPending_ = false;
    if (!shutDown_) dialogs_->message(this, kAppTitle, logAlertText_);
  });
}

void TForm1::useLog(log::MeasurementLog* log, bool recorderToo) {
  if (recorderToo) {
    giveRecorderLog(log);
  } else {
    gradeBatteries(log);
  }
  if (workbench_ != nullptr) workbench_->controller().setLog(log);
  // The log window lists the log in use, not the one that is gone.
  if (logWindow_ != nullptr) logWindow_->refresh();
  if (batteryWindow_ != nullptr) batteryWindow_->refresh();
  if (roundWindow_ != nullptr) roundWindow_->controller().setLog(log);
}

void TForm1::setLiveLogging(bool on) {
  settings_->setValue(kSettingLiveLogging, on);
  link_->run([on](HostController& c) { c.recorder().setLiveLogging(on); });
}

void TForm1::openLogWindow() {
  if (logWindow_ == nullptr) {
    LogWindowSeams seams;
    seams.openLog = [this] { return reopenLog(); };
    seams.problem = [this] { return logKeeper_->problem(); };
    seams.exportFolder = exportFolder_;
    seams.openFile = openFile_;
    seams.settings = settings_.get();
    seams.labelTemplatesPath = records::labelTemplatesPathBeside(profilesPath_);
    seams.chooseStore = [this](log::MeasurementLog* local) { return chooseReadStore(local); };
    logWindow_ = new LogWindow(std::move(seams));
    logWindow_->setAttribute(Qt::WA_DeleteOnClose);
    connect(logWindow_, &QObject::destroyed, this, [this] { logWindow_ = nullptr; });
  } else {
    logWindow_->refresh();
  }
  logWindow_->show();
  logWindow_->raise();
  logWindow_->activateWindow();
}

log::MeasurementLog* TForm1::reopenLog() {
  log::MeasurementLog* const before = logKeeper_->current();
  const bool wasDown = before == nullptr || logKeeper_->failed();
  log::MeasurementLog* log = logKeeper_->open();
  // A log that came back (or a new one, the file gone) is written to from now on.
  if ((wasDown || log != before) && log != nullptr) {
    giveRecorderLog(log);
    logWindowItem_->setToolTip(QString());
  } else if (log == nullptr) {
    giveRecorderLog(nullptr);
  }
  // Reopening replaces the log object: the workbench must not keep the old one.
  if (workbench_ != nullptr) workbench_->controller().setLog(log);
  if (roundWindow_ != nullptr) roundWindow_->controller().setLog(log);
  return log;
}

void TForm1::openWorkbench() {
  if (workbench_ == nullptr) {
    WorkbenchSeams seams;
    seams.settings = settings_.get();
    seams.profilesPath = profilesPath_;
    seams.exportFolder = exportFolder_;
    seams.openFile = openFile_;
    seams.setPollInterval = [this](int ms) { link_->run([ms](HostController& c) { c.setPollInterval(ms); }); };
    seams.showLive = [this] { Button1Click(); };
    seams.recordOpener = this;
    seams.clock = clock_;
    seams.labelTemplatesPath = records::labelTemplatesPathBeside(profilesPath_);
    workbench_ = new WorkbenchWindow(std::move(seams));
    workbench_->setAttribute(Qt::WA_DeleteOnClose);
    connect(workbench_, &QObject::destroyed, this, [this] { workbenchClosed(); });
    // The reading reaches the workbench's controller decoded, with the host's live mode, on
    // this thread, in order and after the window showed it.
    const int run = ++workbenchRun_;
    const auto toBench = [this, run, link = link_.get()](std::function<void(WorkbenchController&)> call) {
      link->toView([this, run, call = std::move(call)] {
        if (workbench_ != nullptr && workbenchRun_ == run) call(workbench_->controller());
      });
    };
    workbenchListener_ = link_->query([toBench](HostController& c) {
      return c.addLiveListener(
          {[toBench](const LiveSample& sample) {
             toBench([sample](WorkbenchController& b) { b.liveReading(sample); });
           },
           [toBench](bool live) { toBench([live](WorkbenchController& b) { b.setLiveMode(live); }); }});
    });
    // The log as it is (a log given up after a failed write is still a valid object);
    // opened again only when there is none.
    log::MeasurementLog* log = logKeeper_->current();
    workbench_->controller().setLog(log != nullptr ? log : reopenLog());
    // Live mode, as 实时测量 gives it. Before the link the host is in live mode already,
    // and a poll then would take the scan's reply; polling starts with the link.
    if (link_->query([](HostController& c) { return c.state().Connected; })) Button1Click();
    workbench_->start();
  }
  workbench_->show();
  workbench_->raise();
  workbench_->activateWindow();
}

void TForm1::openBatteryRecord(const QString& cellId) { openBattery(cellId); }

void TForm1::openBatteryWindow() {
  if (batteryWindow_ == nullptr) {
    BatteryWindowSeams seams;
    seams.openLog = [this] { return reopenLog(); };
    seams.problem = [this] { return logKeeper_->problem(); };
    seams.exportFolder = exportFolder_;
    seams.openFile = openFile_;
    seams.settings = settings_.get();
    // Beside the grade profiles.
    seams.mappingsPath =
        profilesPath_.empty() ? std::filesystem::path() : profilesPath_.parent_path() / "capacity_mappings.json";
    seams.labelTemplatesPath = records::labelTemplatesPathBeside(profilesPath_);
    seams.now = clock_;
    seams.chooseStore = [this](log::MeasurementLog* local) { return chooseReadStore(local); };
    seams.localWritten = [this] {
      if (forwarder_ != nullptr) forwarder_->nudge();
    };
    batteryWindow_ = new BatteryWindow(std::move(seams));
    batteryWindow_->setAttribute(Qt::WA_DeleteOnClose);
    connect(batteryWindow_, &QObject::destroyed, this, [this] { batteryWindow_ = nullptr; });
  } else {
    batteryWindow_->refresh();
  }
  batteryWindow_->show();
  batteryWindow_->raise();
  batteryWindow_->activateWindow();
}

bool TForm1::openBattery(const QString& cellId) {
  openBatteryWindow();
  return batteryWindow_->openBattery(cellId);
}

void TForm1::openRoundWindow() {
  if (roundWindow_ == nullptr) {
    RoundWindowSeams seams;
    seams.openLog = [this] {
      // The log as it is (a log given up after a failed write is still a valid object);
      // opened again only when there is none.
      log::MeasurementLog* log = logKeeper_->current();
      return log != nullptr ? log : reopenLog();
    };
    seams.problem = [this] { return logKeeper_->problem(); };
    seams.settings = settings_.get();
    seams.exportFolder = exportFolder_;
    seams.openFile = openFile_;
    roundWindow_ = new RoundWindow(std::move(seams));
    roundWindow_->setAttribute(Qt::WA_DeleteOnClose);
    connect(roundWindow_, &QObject::destroyed, this, [this] { roundWindowClosed(); });
    // As the workbench's: decoded, on this thread, in order and after the window showed it.
    const int run = ++roundRun_;
    const auto toRound = [this, run, link = link_.get()](LiveSample sample) {
      link->toView([this, run, sample = std::move(sample)] {
        if (roundWindow_ != nullptr && roundRun_ == run) roundWindow_->controller().liveReading(sample);
      });
    };
    roundListener_ = link_->query([toRound](HostController& c) {
      return c.addLiveListener({[toRound](const LiveSample& sample) { toRound(sample); }, {}});
    });
    roundWindow_->refresh();
    // Live mode, as the workbench asks for it.
    if (link_->query([](HostController& c) { return c.state().Connected; })) Button1Click();
  }
  roundWindow_->show();
  roundWindow_->raise();
  roundWindow_->activateWindow();
}

bool TForm1::openRound(const QString& siteAndString) {
  openRoundWindow();
  return roundWindow_->openString(siteAndString);
}

void TForm1::roundWindowClosed() {
  link_->run([id = roundListener_](HostController& c) { c.removeLiveListener(id); });
  roundListener_ = 0;
  roundWindow_ = nullptr;
}

void TForm1::workbenchClosed() {
  link_->run([id = workbenchListener_](HostController& c) {
    c.removeLiveListener(id);
    c.setPollInterval(kPollInterval);
  });
  workbenchListener_ = 0;
  workbench_ = nullptr;
}

const HistoryCells& TForm1::cells() const { return model_->cells(); }

void TForm1::buildControls() {
  client_ = new QWidget(this);
  client_->setObjectName(QStringLiteral("ClientArea"));
  // The window's default font and colour; the menu bar keeps the desktop's.
  client_->setFont(msSansSerif(11));
  setTextColour(client_, QPalette::WindowText, kColourBlue);
  setTextColour(client_, QPalette::Text, kColourBlue);
  setCentralWidget(client_);
  client_->installEventFilter(this);

  GroupBox4 = makeGroupBox(texts_, client_, "GroupBox4", QT_TR_NOOP("功能"), {8, 8, 353, 85});
  GroupBox4->setFont(makeFont({{kFontMsSansSerif}, 16, 0, true, true}));
  Button1 = makeButton(texts_, GroupBox4, "Button1", QT_TR_NOOP("实时测量"), {11, 25, 100, 49}, songTi(19), false);
  Button5 = makeButton(texts_, GroupBox4, "Button5", QT_TR_NOOP("历史数据"), {125, 25, 100, 49}, songTi(19), false);
  Button2 = makeButton(texts_, GroupBox4, "Button2", QT_TR_NOOP("同步时间"), {238, 25, 100, 49}, songTi(19), false);

  BitBtn4 = makeButton(texts_, client_, "BitBtn4", kHelpCaptionSource, {381, 33, 100, 49}, songTi(16), true);
  BitBtn5 = makeButton(texts_, client_, "BitBtn5", QT_TR_NOOP("退出"), {493, 33, 100, 49}, songTi(16), true);

  // The port name is the line's own; the link field's text is the controller's.
  Edit1 = makeEdit(client_, "Edit1", QStringLiteral(" Com Status "), {630, 22, 210, 27});
  Edit2 = makeEdit(client_, "Edit2", QString(), {630, 55, 210, 27});

  ComboBox1 = new QComboBox(client_);
  ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
  ComboBox1->setEditable(false);
  ComboBox1->setGeometry(630, 99, 210, 28);
  ComboBox1->setFont(msSansSerif(19));
  setTextColour(ComboBox1, QPalette::ButtonText, kColourDesktop);
  setTextColour(ComboBox1, QPalette::Text, kColourDesktop);

  BitBtn1 = makeButton(texts_, client_, "BitBtn1", QT_TR_NOOP("读取"), {630, 133, 66, 35}, songTi(16), false);
  BitBtn2 = makeButton(texts_, client_, "BitBtn2", QT_TR_NOOP("保存"), {702, 133, 66, 35}, songTi(16), false);
  BitBtn3 = makeButton(texts_, client_, "BitBtn3", QT_TR_NOOP("清空"), {774, 133, 66, 35}, songTi(16), false);
  // Bitmap buttons draw their caption in the window's font colour; plain buttons do not.
  for (QPushButton* b : {BitBtn1, BitBtn2, BitBtn3, BitBtn4, BitBtn5})
    setTextColour(b, QPalette::ButtonText, kColourBlue);

  GroupBox2 = makeGroupBox(texts_, client_, "GroupBox2", nullptr, {64, 99, 505, 85});
  setColour(GroupBox2, QPalette::Window, kColourCream);
  GroupBox2->setAutoFillBackground(true);
  {
    static constexpr std::array<int, 10> kLetterX = {15, 114, 214, 315, 415, 15, 115, 214, 315, 415};
    static constexpr std::array<int, 10> kCountX = {51, 150, 250, 350, 450, 50, 150, 250, 350, 450};
    static constexpr std::array<const char*, 10> kLetterNames = {"LetterA", "LetterB", "LetterC", "LetterD", "LetterE",
                                                                 "LetterF", "LetterG", "LetterH", "LetterI", "LetterJ"};
    static constexpr std::array<const char*, 10> kCountNames = {"Label12", "Label13", "Label14", "Label15", "Label16",
                                                                "Label17", "Label18", "Label19", "Label20", "Label21"};
    for (std::size_t k = 0; k < 10; ++k) {
      const int y = k < 5 ? 11 : 46;
      const QString letter = QString(QChar(static_cast<char16_t>(u'A' + k))) + QLatin1Char(':');
      makeLabel(GroupBox2, {kLetterNames[k], letter, {kLetterX[k], y, 30, 29}, songTi(29), kColourFuchsia, {}});
      countLabels_[k] = makeLabel(
          GroupBox2, {kCountNames[k], QStringLiteral("0"), {kCountX[k], y, 15, 29}, songTi(29), kColourWindowText, {}});
    }
  }

  GroupBox1 = makeGroupBox(texts_, client_, "GroupBox1", nullptr, {0, 191, kClientWidth, kLivePanelHeight});
  setColour(GroupBox1, QPalette::Window, kColourSilver);
  GroupBox1->setAutoFillBackground(true);
  const QFont verdictFont = songTi(40, true);
  const Qt::Alignment centred = Qt::AlignCenter;
  PASS = makeLabel(
      GroupBox1,
      {"PASS", QStringLiteral("PASS"), {374, 42, 153, 47}, verdictFont, kColourWindowText, kColourLime, centred});
  WARNING = makeLabel(GroupBox1, {"WARNING",
                                  QStringLiteral("WARNING"),
                                  {373, 42, 153, 47},
                                  verdictFont,
                                  kColourWindowText,
                                  kColourYellow,
                                  centred});
  FAIL = makeLabel(
      GroupBox1,
      {"FAIL", QStringLiteral("FAIL"), {374, 42, 153, 47}, verdictFont, kColourWindowText, kColourRed, centred});
  for (QLabel* verdict : {PASS, WARNING, FAIL}) verdict->hide();

  GroupBox5 = makeGroupBox(texts_, GroupBox1, "GroupBox5", QT_TR_NOOP("实时测量数据"), {210, 120, 484, 281});
  GroupBox5->setFont(makeFont({{kFontSongTiExtended, kFontSongTi}, 20, 0, true, false}));
  DataR = makeLabel(
      GroupBox5,
      {"DataR", QStringLiteral("0.000"), {181, 34, 135, 46}, verdictFont, kColourWindowText, kColourYellow, centred});
  DataV = makeLabel(
      GroupBox5,
      {"DataV", QStringLiteral("0.000"), {182, 115, 135, 47}, verdictFont, kColourWindowText, kColourLime, centred});
  DataTemp = makeLabel(
      GroupBox5,
      {"DataTemp", QStringLiteral("0.0"), {182, 187, 135, 47}, verdictFont, kColourWindowText, kColourRed, centred});
  // Name labels sit level with their values: same top and height, text centred. They keep
  // the size of their Chinese text in every language.
  const struct {
    const char* name;
    const char* source;
    QRect rect;
  } names[] = {{"NameR", QT_TR_NOOP("内阻:"), {98, 34, 0, 46}},
               {"NameV", QT_TR_NOOP("电压:"), {98, 115, 0, 47}},
               {"NameTemp", QT_TR_NOOP("温度:"), {98, 187, 0, 47}}};
  for (std::size_t k = 0; k < nameLabels_.size(); ++k) {
    nameLabels_[k] = makeLabel(
        GroupBox5,
        {names[k].name, QString::fromUtf8(names[k].source), names[k].rect, songTi(29, true), kColourWindowText, {}});
    texts_.text(nameLabels_[k], names[k].source);
  }
  Label2 =
      makeLabel(GroupBox5, {"Label2", QStringLiteral("mΩ"), {338, 45, 65, 35}, verdictFont, kColourWindowText, {}});
  makeLabel(GroupBox5, {"Label22", QStringLiteral("V"), {338, 117, 65, 35}, verdictFont, kColourWindowText, {}});
  makeLabel(GroupBox5, {"Label23", QStringLiteral("℃"), {338, 189, 65, 35}, verdictFont, kColourWindowText, {}});

  model_ = new HistoryTableModel(this);
  StringGrid1 = new QTableView(client_);
  StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
  delegate_ = new HistoryCellDelegate(StringGrid1);
  // The header row and the number column are the two header views, drawn as cells, so
  // they stay in view while the records scroll.
  StringGrid1->setHorizontalHeader(new HistoryHeaderView(Qt::Horizontal, StringGrid1, delegate_));
  StringGrid1->setVerticalHeader(new HistoryHeaderView(Qt::Vertical, StringGrid1, delegate_));
  StringGrid1->setModel(model_);
  StringGrid1->setItemDelegate(delegate_);
  StringGrid1->setCornerButtonEnabled(false);
  if (auto* corner = StringGrid1->findChild<QAbstractButton*>()) corner->installEventFilter(this);
  StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  StringGrid1->setWordWrap(false);
  // Fixed sections of one default size keep a 65535-row table cheap to lay out.
  for (QHeaderView* header : {StringGrid1->horizontalHeader(), StringGrid1->verticalHeader()}) {
    header->setMinimumSectionSize(0);
    header->setSectionResizeMode(QHeaderView::Fixed);
  }
  StringGrid1->verticalHeader()->setDefaultSectionSize(kGridRowHeight);
  StringGrid1->horizontalHeader()->setDefaultSectionSize(kGridColumnWidth);
  StringGrid1->horizontalHeader()->setFixedHeight(kGridRowHeight);
  StringGrid1->verticalHeader()->setFixedWidth(kGridNumberWidth);

  StatusBar1 = new QStatusBar(client_);
  StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
  StatusBar1->setFixedHeight(kStatusBarHeight);
  StatusBar1->setGeometry(0, kClientHeight - kStatusBarHeight, kClientWidth, kStatusBarHeight);
  // A label, not showMessage(): menu hover tips would wipe a message.
  statusPanel_ = new QLabel(StatusBar1);
  statusPanel_->setObjectName(QStringLiteral("StatusPanel"));
  statusPanel_->setTextFormat(Qt::PlainText);
  StatusBar1->addWidget(statusPanel_, 1);
  // The server's state beside the instrument's messages, never in their place.
  serverPanel_ = new QLabel(StatusBar1);
  serverPanel_->setObjectName(QStringLiteral("ServerPanel"));
  serverPanel_->setTextFormat(Qt::PlainText);
  StatusBar1->addPermanentWidget(serverPanel_);
  serverPanel_->hide();
  serverStatusTimer_ = new QTimer(this);
  serverStatusTimer_->setInterval(kServerStatusInterval);
  connect(serverStatusTimer_, &QTimer::timeout, this, &TForm1::serverStatusTick);
}

void TForm1::buildMenu() {
  QMenuBar* bar = menuBar();
  bar->setObjectName(QStringLiteral("MainMenu1"));
  Date1 = bar->addMenu(QString());
  Date1->setObjectName(QStringLiteral("Date1"));
  texts_.title(Date1, QT_TR_NOOP("功能"));
  const auto addItem = [this](QMenu* menu, const char* name, const char* source) {
    QAction* action = menu->addAction(QString());
    action->setObjectName(QString::fromLatin1(name));
    texts_.text(action, source);
    return action;
  };
  exit1 = addItem(Date1, "exit1", QT_TR_NOOP("读取"));
  read1 = addItem(Date1, "read1", QT_TR_NOOP("保存"));
  Clear1 = addItem(Date1, "Clear1", QT_TR_NOOP("清空表格"));
  Exit2 = addItem(Date1, "Exit2", QT_TR_NOOP("退出软件"));
  buildToolsMenu();
  Help1 = bar->addMenu(QString());
  Help1->setObjectName(QStringLiteral("Help1"));
  texts_.title(Help1, kHelpCaptionSource);
  About1 = addItem(Help1, "About1", QT_TR_NOOP("关于"));
}

void TForm1::buildToolsMenu() {
  // Every command beyond the form's own lives here, between 功能 and 帮助.
  Tools1 = menuBar()->addMenu(QString());
  Tools1->setObjectName(QStringLiteral("Tools1"));
  texts_.title(Tools1, kToolsMenuSource);
  Tools1->setToolTipsVisible(true);
  const auto addItem = [this](const char* name, const char* source) {
    QAction* action = Tools1->addAction(QString());
    action->setObjectName(QString::fromLatin1(name));
    texts_.text(action, source);
    return action;
  };
  logWindowItem_ = addItem("LogWindowItem", kLogWindowItemSource);
  connect(logWindowItem_, &QAction::triggered, this, &TForm1::openLogWindow);
  liveLoggingItem_ = addItem("LiveLoggingItem", kLiveLoggingItemSource);
  liveLoggingItem_->setCheckable(true);
  connect(liveLoggingItem_, &QAction::toggled, this, &TForm1::setLiveLogging);
  workbenchItem_ = addItem("WorkbenchItem", kWorkbenchItemSource);
  connect(workbenchItem_, &QAction::triggered, this, [this] { openWorkbench(); });
  batteryWindowItem_ = addItem("BatteryWindowItem", kBatteryWindowItemSource);
  connect(batteryWindowItem_, &QAction::triggered, this, [this] { openBatteryWindow(); });
  packItem_ = addItem("PackItem", kPackItemSource);
  connect(packItem_, &QAction::triggered, this, [this] { openPackDialog(); });
  roundItem_ = addItem("RoundItem", kRoundItemSource);
  connect(roundItem_, &QAction::triggered, this, [this] { openRoundWindow(); });
  fastReadItem_ = addItem("FastReadItem", kFastReadItemSource);
  fastReadItem_->setCheckable(true);
  connect(fastReadItem_, &QAction::toggled, this, &TForm1::setFastRead);
  // The reports, each asking for the ID of what it is about.
  reportsMenu_ = Tools1->addMenu(QString());
  reportsMenu_->setObjectName(QStringLiteral("ReportsMenu"));
  reportsMenu_->menuAction()->setObjectName(QStringLiteral("ReportsItem"));
  texts_.title(reportsMenu_, QT_TR_NOOP("报告"));
  const std::pair<ReportKind, const char*> reports[] = {{ReportKind::kSession, "SessionReportItem"},
                                                        {ReportKind::kPack, "PackReportItem"},
                                                        {ReportKind::kBattery, "BatteryReportItem"}};
  for (const auto& report : reports) {
    // A plain copy: lambdas of clang 14 cannot capture a structured binding.
    const ReportKind kind = report.first;
    QAction* action = reportsMenu_->addAction(QString());
    action->setObjectName(QString::fromLatin1(report.second));
    // The item's text is translated where it is defined, again with every change of language.
    texts_.add(action, "", [action, kind](const QString&) { action->setText(reportItemText(kind)); });
    connect(action, &QAction::triggered, this, [this, kind] {
      bool given = false;
      const QString id = QInputDialog::getText(this, tr("报告"), reportQuestion(kind), QLineEdit::Normal, {}, &given);
      if (given) makeReport(kind, id);
    });
  }
  Tools1->addSeparator();
  portDiagnosisItem_ = addItem("PortDiagnosisItem", QT_TR_NOOP("串口诊断"));
  connect(portDiagnosisItem_, &QAction::triggered, this, &TForm1::openPortDiagnosis);
  serverItem_ = addItem("ServerItem", QT_TR_NOOP("数据库服务器…"));
  connect(serverItem_, &QAction::triggered, this, &TForm1::openServerDialog);
  // The other language, named in its own words; the text follows the language shown.
  Tools1->addSeparator();
  languageItem_ = Tools1->addAction(QString());
  languageItem_->setObjectName(QStringLiteral("LanguageItem"));
  connect(languageItem_, &QAction::triggered, this, [this] { setLanguage(otherLanguage(currentLanguage())); });
}

report::PdfResult TForm1::makeReport(ReportKind kind, const QString& idText) {
  log::MeasurementLog* log = reopenLog();
  // A battery's record is shared: with a server it is read from there, as 电池档案 reads it.
  // Sessions and packs are numbered by the bench and stay its own.
  if (kind == ReportKind::kBattery) log = chooseReadStore(log).store;
  const report::PdfResult r = makeReportPdf(log, kind, idText, exportFolder_);
  if (!r.ok) {
    dialogs_->message(this, kAppTitle, r.path.empty() ? r.problem : reportNotSavedText(r));
  } else if (openFile_) {
    openFile_(QString::fromStdString(r.path.string()));
  }
  return r;
}

void TForm1::openPackDialog(std::vector<std::string> cellIds) {
  if (packDialog_ != nullptr) packDialog_->close();
  BatteryPackSeams seams;
  seams.openLog = [this] { return reopenLog(); };
  seams.exportFolder = exportFolder_;
  seams.openFile = openFile_;
  seams.labelTemplatesPath = records::labelTemplatesPathBeside(profilesPath_);
  packDialog_ = new BatteryPackDialog(std::move(seams));
  packDialog_->setAttribute(Qt::WA_DeleteOnClose);
  connect(packDialog_, &QObject::destroyed, this, [this] { packDialog_ = nullptr; });
  if (!cellIds.empty()) packDialog_->useBatteries(std::move(cellIds));
  packDialog_->show();
  packDialog_->raise();
  packDialog_->activateWindow();
}

void TForm1::openPortDiagnosis() {
  if (portDiagnosis_ == nullptr) {
    PortDiagnosisSeams seams;
    seams.begin = [this] {
      PortDiagnosisOptions options{std::chrono::milliseconds(kScanInterval)};
      const HostController::PortInUse own = link_->query([](HostController& c) { return c.beginPortsCheck(); });
      options.ownSlot = own.slot;
      options.ownDevice = own.device;
      return options;
    };
    seams.end = [this] { link_->run([](HostController& c) { c.endPortsCheck(); }); };
    portDiagnosis_ = new PortDiagnosisDialog(std::move(seams), this);
    portDiagnosis_->setAttribute(Qt::WA_DeleteOnClose);
    connect(portDiagnosis_, &QObject::destroyed, this, [this] { portDiagnosis_ = nullptr; });
  }
  portDiagnosis_->show();
  portDiagnosis_->raise();
  portDiagnosis_->activateWindow();
  portDiagnosis_->run();
}

log::ReadChoice TForm1::chooseReadStore(log::MeasurementLog* local) {
  if (readStore_ == nullptr) return log::ReadChoice{local};
  return readStore_->choose(local, QDateTime::currentMSecsSinceEpoch());
}

void TForm1::startForwarder() {
  forwarder_.reset();
  const BenchServerSettings values = loadServerSettings(*settings_);
  const bool usable = log::pg::isConfigured(values.server) && log::pg::settingsProblem(values.server).empty();
  // The windows read from the server the settings name from now on (the old one's store is
  // kept until they have read again).
  if (readStore_ == nullptr) readStore_ = std::make_unique<log::ReadStore>();
  readStore_->setServer(usable ? log::pg::composeConninfo(values.server) : std::string());
  if (logWindow_ != nullptr) logWindow_->refresh();
  if (batteryWindow_ != nullptr) batteryWindow_->refresh();
  if (!usable) {
    serverStatusTimer_->stop();
    serverPanel_->hide();
    // Nothing forwards: the outbox keeps no changes the rows' first sending would carry anyway.
    // Quietly: a log that cannot be opened here says so where it is written.
    (void)log::forward::dropChangesOfUnsentRows(logKeeper_->path().string());
    return;
  }
  // The server grades the batteries it gathers by the same rules, on the forwarder's thread.
  forwarder_ = std::make_unique<log::forward::Forwarder>(logKeeper_->path().string(),
                                                         log::pg::composeConninfo(values.server), benchIdentity(values),
                                                         std::make_shared<records::ProfileGrader>());
  serverPanel_->show();
  serverStatusTick();
  serverStatusTimer_->start();
}

void TForm1::serverStatusTick() {
  if (forwarder_ == nullptr) return;
  const log::forward::ForwardStatus status = forwarder_->status();
  serverPanel_->setText(serverStatusText(status));
  // Offline, the panel says how much waits; its tip says why the server is away.
  serverPanel_->setToolTip(status.problem == log::pg::ServerProblem::kNone ? QString()
                                                                           : serverProblemLine(status.problem, status.line));
}

void TForm1::openServerDialog() {
  if (serverDialog_ == nullptr) {
    serverDialog_ = new ServerDialog(*settings_, {}, this);
    connect(serverDialog_, &ServerDialog::settingsChanged, this, &TForm1::startForwarder);
    serverDialog_->setAttribute(Qt::WA_DeleteOnClose);
    connect(serverDialog_, &QObject::destroyed, this, [this] { serverDialog_ = nullptr; });
  }
  serverDialog_->show();
  serverDialog_->raise();
  serverDialog_->activateWindow();
}

void TForm1::bindCommands() {
  connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
  connect(Button5, &QPushButton::clicked, this, &TForm1::Button5Click);
  connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
  connect(BitBtn1, &QPushButton::clicked, this, &TForm1::BitBtn1Click);
  connect(BitBtn2, &QPushButton::clicked, this, &TForm1::BitBtn2Click);
  connect(BitBtn3, &QPushButton::clicked, this, &TForm1::BitBtn3Click);
  connect(BitBtn4, &QPushButton::clicked, this, &TForm1::BitBtn4Click);
  connect(BitBtn5, &QPushButton::clicked, this, &TForm1::BitBtn5Click);
  connect(exit1, &QAction::triggered, this, &TForm1::BitBtn1Click);
  connect(read1, &QAction::triggered, this, &TForm1::BitBtn2Click);
  connect(Clear1, &QAction::triggered, this, &TForm1::BitBtn3Click);
  connect(Exit2, &QAction::triggered, this, &TForm1::BitBtn5Click);
  connect(About1, &QAction::triggered, this, &TForm1::BitBtn4Click);
  // A choice made by the operator (mouse or keys) is both the change and the click;
  // programmatic changes are not.
  connect(ComboBox1, &QComboBox::activated, this, [this] {
    ComboBox1Click();
    ComboBox1Change();
  });
}

void TForm1::FormCreate() {
  // HostState, the poll timer off, the scan timer on.
  link_->run([](HostController& c) { c.FormCreate(); });
  initgrid();
  // XON/XOFF flow control needs no step here: it is off in the serial component's fixed
  // settings. The cells are painted by the delegate; the table starts hidden.
  StringGrid1->hide();
  ComboBox1->clear();
  for (char16_t letter = u'A'; letter <= u'J'; ++letter) ComboBox1->addItem(QString(QChar(letter)));
  ComboBox1->model()->sort(0);
  ComboBox1->setCurrentIndex(-1);
}

void TForm1::Button1Click() {
  command([](HostController& c) { c.showLive(); });
}
void TForm1::Button5Click() {
  command([](HostController& c) { c.showHistory(); });
}
void TForm1::Button2Click() {
  command([](HostController& c) { c.syncClock(); });
}
void TForm1::BitBtn1Click() {
  command([](HostController& c) { c.readMemory(); });
}
void TForm1::BitBtn2Click() { SaveDateToExcel(); }
void TForm1::BitBtn3Click() {
  command([](HostController& c) { c.clearTable(); });
}
void TForm1::BitBtn4Click() { dialogs_->message(this, tr(kHelpCaptionSource), helpText()); }
void TForm1::ComboBox1Change() {
  command([](HostController& c) { c.selectMemory(); });
}
void TForm1::ComboBox1Click() {
  command([](HostController& c) { c.enableRead(); });
}

void TForm1::BitBtn5Click() {
  // The port is closed before the window goes; closing the last window ends the program.
  shutDown();
  close();
}

void TForm1::closeEvent(QCloseEvent* event) {
  // After 退出 this finds the way out already taken.
  shutDown();
  QMainWindow::closeEvent(event);
}

void TForm1::shutDown() {
  if (shutDown_) return;
  shutDown_ = true;
  // The ports check first: the scan its end resumes is stopped below with the rest.
  if (portDiagnosis_ != nullptr) portDiagnosis_->close();
  // The workbench goes with the program (its session stays open for resuming).
  if (workbench_ != nullptr) workbench_->close();
  // The log window too: left open it would keep the program running.
  if (logWindow_ != nullptr) logWindow_->close();
  if (batteryWindow_ != nullptr) batteryWindow_->close();
  // A round being walked is paused for later.
  if (roundWindow_ != nullptr) roundWindow_->close();
  // Waited for: the port is closed before the window goes.
  link_->query([](HostController& c) {
    c.closePort();
    // No tick may write into the closed port or touch the table while the program ends.
    for (QTimer* timer : {&c.ComFind(), &c.comunication(), &c.Readdata(), &c.SetTimeError(), &c.liveWatch()})
      timer->stop();
  });
}

void TForm1::SaveDateToExcel() {
  const ExportResult result = varnodek::SaveDateToExcel(model_->cells(), exportFolder_);
  if (!result.ok) {
    // The folder and the system's reason on the second line; nothing was written.
    dialogs_->message(this, kAppTitle, exportFailureMessage(result));
    return;
  }
  const QString path = pathText(result.path);
  ExcelApp_ = path;
  if (!openFile_(path)) link_->showStatus(tr("已保存 %1").arg(path));
}

void TForm1::initgrid() {
  StringGrid1->setGeometry(kGridGeometry);
  delegate_->setDrawingFont(makeFont({{kFontSongTi}, 0, kGridFontPoints}), QColor(kColourBlue));
  model_->initgrid();
  // A reset gives every column the default width; then the narrow record-number column.
  // The number column is the vertical header, of its own fixed width.
  for (int c = 0; c < StringGrid1->model()->columnCount(); ++c) StringGrid1->setColumnWidth(c, kGridColumnWidth);
  StringGrid1->setColumnWidth(0, kGridRecordNumberWidth);
  StringGrid1->viewport()->update();
}

void TForm1::clearingrid() { model_->clearingrid(); }

QString TForm1::statusText() const { return statusPanel_->text(); }
void TForm1::setStatusText(const QString& text) { statusPanel_->setText(text); }

void TForm1::setPortText(const QString& text) {
  Edit1->setText(text);
  Edit1->setCursorPosition(0);
}

void TForm1::setPortDetails(const QString& devicePath, const QString& lastError) {
  QString tip = devicePath.isEmpty() ? QStringLiteral("Device: none") : QStringLiteral("Device: ") + devicePath;
  if (!lastError.isEmpty()) tip += QStringLiteral("\nLast open error: ") + lastError;
  Edit1->setToolTip(tip);
}

void TForm1::setLinkText(const QString& text) {
  Edit2->setText(text);
  Edit2->setCursorPosition(0);
}

void TForm1::setCountText(int memory, const QString& text) {
  if (memory < 0 || memory >= static_cast<int>(countLabels_.size())) return;
  QLabel* label = countLabels_[static_cast<std::size_t>(memory)];
  label->setText(text);
  fitLabel(label);
}

void TForm1::setResistanceText(const QString& text) {
  DataR->setText(text);
  fitLabel(DataR);
}

void TForm1::setVoltageText(const QString& text) {
  DataV->setText(text);
  fitLabel(DataV);
}

void TForm1::setTemperatureText(const QString& text) {
  DataTemp->setText(text);
  fitLabel(DataTemp);
}

void TForm1::setResistanceUnit(const QString& text) {
  Label2->setText(text);
  fitLabel(Label2);
}

void TForm1::setVerdictVisible(VerdictLabel label, bool visible) {
  switch (label) {
    case VerdictLabel::PASS: PASS->setVisible(visible); break;
    case VerdictLabel::WARNING: WARNING->setVisible(visible); break;
    case VerdictLabel::FAIL: FAIL->setVisible(visible); break;
  }
}

void TForm1::setLiveStale(bool stale) {
  // Each label's own colours come back when readings do.
  const struct {
    QLabel* label;
    QRgb background;
  } live[] = {{DataR, kColourYellow}, {DataV, kColourLime},     {DataTemp, kColourRed},
              {PASS, kColourLime},    {WARNING, kColourYellow}, {FAIL, kColourRed}};
  for (const auto& l : live) {
    setColour(l.label, QPalette::WindowText, stale ? kColourStaleText : kColourWindowText);
    setColour(l.label, QPalette::Window, stale ? kColourStaleBackground : l.background);
  }
}

QPushButton* TForm1::button(HostButton which) const {
  switch (which) {
    case HostButton::Button1: return Button1;
    case HostButton::Button2: return Button2;
    case HostButton::Button5: return Button5;
    case HostButton::BitBtn1: return BitBtn1;
    case HostButton::BitBtn2: return BitBtn2;
    case HostButton::BitBtn3: return BitBtn3;
  }
  return nullptr;
}

void TForm1::setButtonEnabled(HostButton which, bool enabled) {
  if (QPushButton* b = button(which)) b->setEnabled(enabled);
}

void TForm1::showLivePanel(bool live) {
  GroupBox1->setVisible(live);
  StringGrid1->setVisible(!live);
}

int TForm1::selectedMemoryIndex() const { return ComboBox1->currentIndex(); }
QString TForm1::selectedMemoryText() const {
  return ComboBox1->currentIndex() < 0 ? QString() : ComboBox1->currentText();
}

void TForm1::ingrid(int row, const RecordRowTexts& texts) { model_->ingrid(row, texts); }

void TForm1::resetTable() {
  clearingrid();
  initgrid();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (watched == client_ && event->type() == QEvent::Resize) placeBottomAligned();
  // The corner above the number column is cell (0, 0) of the table: a blank cell.
  if (event->type() == QEvent::Paint && watched->parent() == StringGrid1 && watched->isWidgetType() &&
      qobject_cast<QAbstractButton*>(watched) != nullptr) {
    auto* corner = static_cast<QWidget*>(watched);
    QPainter painter(corner);
    paintGridCell(&painter, corner->rect(), model_->cornerText(), StringGrid1, *delegate_);
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

void TForm1::placeBottomAligned() {
  // The live panel is aligned to the bottom, above the status bar, across the width.
  const int w = client_->width();
  const int h = client_->height();
  StatusBar1->setGeometry(0, h - kStatusBarHeight, w, kStatusBarHeight);
  GroupBox1->setGeometry(0, h - kStatusBarHeight - kLivePanelHeight, w, kLivePanelHeight);
}

}  // namespace varnodek
