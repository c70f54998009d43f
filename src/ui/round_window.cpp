// The 巡检 window's widgets: what the operator needs at the probes in large type, the
// commands beside it, the round's takes in block order. Every decision is the controller's.
#include "ui/round_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "maintenance/judged_round.h"
#include "maintenance/round_report.h"
#include "rounds/rounds_text.h"
#include "ui/block_replace_dialog.h"
#include "ui/round_levels.h"
#include "ui/string_overview_panel.h"
#include "ui/window_state.h"
#include "ui/window_style.h"
#include "util/translated_text.h"

namespace varnodek {

namespace {

// Shows a maintenance round and passes the operator's commands to a RoundController, which makes
// the decisions. Clicks and the capture key go to the controller; it answers through the window's
// callbacks, such as stringChanged, blockOffered, takesChanged and liveReading, which store what
// they are given in members and call the show functions. Those redraw from the members alone, so
// they can run again at any time, as after a change of language. The log is fetched through
// store(), which also hands it to the controller, so it is called before commands that need the
// log.
const QString kStateName = QStringLiteral("round");
const QString kSettingOperator = QStringLiteral("round/operator");
// Bound to a shortcut of the whole window, so it works wherever the focus is within it.
constexpr Qt::Key kRoundCaptureKey = Qt::Key_F2;

// A light tint behind a take's row by its level (the text colours are round_levels.h's).
constexpr QRgb kLevelCheckBackground = qRgb(255, 236, 179);
constexpr QRgb kLevelReplaceBackground = qRgb(255, 205, 210);
// Marks the row of the block to measure next; showTakes lets a level's tint replace it.
constexpr QRgb kOfferedBackground = qRgb(227, 242, 253);

// The order of the takes table's columns; the header texts in buildControls follow it.
// kColumnCount must stay last, as it sizes the table and the row's array of texts.
enum TakeColumn { kColPosition, kColBattery, kColR, kColV, kColBaseline, kColPercent, kColLevel, kColumnCount };

QString fromUtf8(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

QString milliohm(double v) { return QString::number(v, 'f', 3); }
QString volt(double v) { return QString::number(v, 'f', 3); }

QString dayString(std::int64_t days) { return QString::fromStdString(rounds::dayText(static_cast<double>(days))); }

// Empty: not given; otherwise a number or the text is refused.
std::optional<std::optional<double>> figureOf(const QLineEdit* edit) {
  // Three results are told apart: an empty field gives an outer value holding nothing, "54.2"
  // gives 54.2, and "abc" gives no outer value at all, which means refused.
  const QString text = edit->text().trimmed();
  if (text.isEmpty()) return std::optional<double>();
  bool ok = false;
  const double v = text.toDouble(&ok);
  if (!ok || !std::isfinite(v)) return std::nullopt;
  return std::optional<double>(v);
}

// The way back for figureOf: a figure not given shows as an empty field.
QString figureText(const std::optional<double>& v) { return v ? QString::number(*v) : QString(); }

}  // namespace

// The controller gets this window as the one it reports to. The controls are built before the
// saved operator name is put in and before the show functions run, since those write to the
// labels.
RoundWindow::RoundWindow(RoundWindowSeams seams, QWidget* parent) : QMainWindow(parent), seams_(std::move(seams)) {
  setObjectName(QStringLiteral("RoundWindow"));
  texts_.add(this, kRoundWindowTitleSource, [this](const QString& t) { setWindowTitle(t); });
  controller_ = std::make_unique<maintenance::RoundController>(*this);
  if (seams_.clock) controller_->setClock(seams_.clock);
  buildControls();
  if (seams_.settings != nullptr) operator_->setText(seams_.settings->value(kSettingOperator).toString());
  // A default size, set first so that it does not overwrite a window state restored after it.
  resize(1280, 720);
  restoreWindowState(seams_.settings, kStateName, this);
  showOffer();
  showProgress();
  showLive();
}

// Defined here, where the controller's full type is known, as unique_ptr needs it to delete the
// object.
RoundWindow::~RoundWindow() = default;

// Gives the log's rounds, or null when there is no log. Each call also passes the log on to the
// controller, null included, which is why some callers use it for that effect and ignore the
// result.
log::MaintenanceRounds* RoundWindow::store() {
  // The controller's log is the one the program uses; asked for again when there is none.
  log::MeasurementLog* log = seams_.openLog ? seams_.openLog() : nullptr;
  controller_->setLog(log);
  return log != nullptr ? log->maintenanceRounds() : nullptr;
}

// --- building ---

void RoundWindow::buildControls() {
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->addWidget(buildChooser(central));

  resumeBar_ = new QWidget(central);
  resumeBar_->setObjectName(QStringLiteral("RoundResumeBar"));
  resumeBar_->setAutoFillBackground(true);
  setColour(resumeBar_, QPalette::Window, qRgb(0xFF, 0xF8, 0xE1));
  auto* resume = new QHBoxLayout(resumeBar_);
  resumeText_ = new QLabel(resumeBar_);
  texts_.text(resumeText_, QT_TR_NOOP("有未结束的巡检："));
  resumeChoice_ = new QComboBox(resumeBar_);
  resumeChoice_->setObjectName(QStringLiteral("RoundResumeChoice"));
  resumeChoice_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  resume_ = new QPushButton(resumeBar_);
  resume_->setObjectName(QStringLiteral("RoundResume"));
  texts_.text(resume_, QT_TR_NOOP("继续该巡检"));
  declineResume_ = new QPushButton(resumeBar_);
  texts_.text(declineResume_, QT_TR_NOOP("忽略"));
  resume->addWidget(resumeText_);
  resume->addWidget(resumeChoice_);
  resume->addWidget(resume_);
  resume->addWidget(declineResume_);
  resume->addStretch(1);
  // Hidden until resumeOffered brings rounds to offer.
  resumeBar_->hide();
  layout->addWidget(resumeBar_);

  auto* split = new QSplitter(Qt::Horizontal, central);
  auto* left = new QWidget(split);
  auto* leftLayout = new QVBoxLayout(left);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  leftLayout->addWidget(buildProbePanel(left), 1);
  leftLayout->addWidget(buildCommands(left));
  split->addWidget(left);

  tabs_ = new QTabWidget(split);
  tabs_->setObjectName(QStringLiteral("RoundTabs"));
  takes_ = new QTableWidget(0, kColumnCount, tabs_);
  takes_->setObjectName(QStringLiteral("RoundTakes"));
  takes_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  takes_->setSelectionBehavior(QAbstractItemView::SelectRows);
  takes_->setSelectionMode(QAbstractItemView::SingleSelection);
  takes_->verticalHeader()->hide();
  takes_->horizontalHeader()->setStretchLastSection(true);
  takes_->setWordWrap(false);
  // One fixed height for the rows from the font, with a little room; word wrap is off, so a row
  // needs no more.
  takes_->verticalHeader()->setDefaultSectionSize(takes_->fontMetrics().height() + 6);
  texts_.headers(takes_, {QT_TR_NOOP("节"), QT_TR_NOOP("电池编号"), QT_TR_NOOP("内阻 (mΩ)"), QT_TR_NOOP("电压 (V)"),
                          QT_TR_NOOP("基准 (mΩ)"), QT_TR_NOOP("高于基准"), QT_TR_NOOP("状态")});
  overview_ = new StringOverviewPanel(tabs_);
  // The tabs start without a title; the texts registered just below set them by index, so the
  // order of the two addTab calls matters.
  tabs_->addTab(takes_, QString());
  tabs_->addTab(overview_, QString());
  texts_.add(tabs_, QT_TR_NOOP("本次巡检"), [this](const QString& t) { tabs_->setTabText(0, t); });
  texts_.add(tabs_, QT_TR_NOOP("电池组概览"), [this](const QString& t) { tabs_->setTabText(1, t); });
  split->addWidget(tabs_);
  split->setStretchFactor(0, 1);
  split->setStretchFactor(1, 1);
  split->setSizes({640, 560});
  layout->addWidget(split, 1);
  setCentralWidget(central);

  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("RoundStatus"));
  statusBar()->addWidget(status_, 1);
  // Gives the registered texts and the state-dependent labels their first content. It writes to
  // labels, buttons and the table, so it has to come after they are made.
  retranslateUi();

  // activated is sent for the operator's choice and not when code sets the index, so fillSites and
  // openString can change the box without running siteChosen.
  connect(siteChoice_, &QComboBox::activated, this, [this](int index) { siteChosen(index); });
  connect(start_, &QPushButton::clicked, this, [this] { startClicked(); });
  connect(resume_, &QPushButton::clicked, this, [this] { resumeClicked(); });
  connect(declineResume_, &QPushButton::clicked, this, [this] { declineResumeClicked(); });
  connect(back_, &QPushButton::clicked, this, [this] { backClicked(); });
  connect(skip_, &QPushButton::clicked, this, [this] { skipClicked(); });
  connect(goToButton_, &QPushButton::clicked, this, [this] { goToClicked(); });
  connect(again_, &QPushButton::clicked, this, [this] { measureAgainClicked(); });
  connect(capture_, &QPushButton::clicked, this, [this] { captureByHand(); });
  connect(saveFigures_, &QPushButton::clicked, this, [this] { saveFiguresClicked(); });
  connect(pause_, &QPushButton::clicked, this, [this] { pauseClicked(); });
  connect(finish_, &QPushButton::clicked, this, [this] { finishClicked(); });
  connect(report_, &QPushButton::clicked, this, [this] { reportClicked(); });
  // refreshOverview skips its work while the other tab is shown, so it has to run again when the
  // tabs change.
  connect(tabs_, &QTabWidget::currentChanged, this, [this] { refreshOverview(); });
  connect(takes_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { rowActivated(row); });
  connect(replace_, &QPushButton::clicked, this, [this] { replaceClicked(); });
  auto* replaceAction = new QAction(takes_);
  texts_.text(replaceAction, QT_TR_NOOP("更换电池..."));
  takes_->setContextMenuPolicy(Qt::ActionsContextMenu);
  takes_->addAction(replaceAction);
  connect(replaceAction, &QAction::triggered, this, [this] { replaceClicked(); });
  // Unlike the capture button, this key is not disabled while no round is running; captureByHand
  // therefore has an answer for those cases.
  auto* captureKey = new QShortcut(QKeySequence(kRoundCaptureKey), this);
  connect(captureKey, &QShortcut::activated, this, [this] { captureByHand(); });
}

// Builds the row with site, string, operator and start button. The boxes are left empty here;
// fillSites and fillStrings fill them from the log.
QWidget* RoundWindow::buildChooser(QWidget* parent) {
  auto* bar = new QWidget(parent);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(0, 0, 0, 0);
  const auto label = [&](const char* source) {
    auto* l = new QLabel(bar);
    texts_.text(l, source);
    row->addWidget(l);
  };
  label(QT_TR_NOOP("站点"));
  siteChoice_ = new QComboBox(bar);
  siteChoice_->setObjectName(QStringLiteral("RoundSite"));
  siteChoice_->setMinimumContentsLength(12);
  row->addWidget(siteChoice_);
  label(QT_TR_NOOP("电池组"));
  stringChoice_ = new QComboBox(bar);
  stringChoice_->setObjectName(QStringLiteral("RoundString"));
  stringChoice_->setMinimumContentsLength(16);
  row->addWidget(stringChoice_);
  label(QT_TR_NOOP("操作员"));
  operator_ = new QLineEdit(bar);
  operator_->setObjectName(QStringLiteral("RoundOperator"));
  operator_->setMaxLength(64);
  operator_->setMaximumWidth(140);
  row->addWidget(operator_);
  start_ = new QPushButton(bar);
  start_->setObjectName(QStringLiteral("RoundStart"));
  texts_.text(start_, QT_TR_NOOP("开始新巡检"));
  texts_.toolTip(start_, QT_TR_NOOP("在所选电池组上开始新的巡检，从第 1 节开始"));
  row->addWidget(start_);
  row->addStretch(1);
  return bar;
}

QWidget* RoundWindow::buildProbePanel(QWidget* parent) {
  auto* panel = new QWidget(parent);
  panel->setObjectName(QStringLiteral("RoundProbePanel"));
  panel->setAutoFillBackground(true);
  setColour(panel, QPalette::Window, kColourWhite);
  auto* grid = new QGridLayout(panel);
  stringTitle_ = new QLabel(panel);
  stringTitle_->setFont(songTi(18, true));
  grid->addWidget(stringTitle_, 0, 0, 1, 3);

  blockNumber_ = new QLabel(panel);
  blockNumber_->setObjectName(QStringLiteral("RoundBlockNumber"));
  blockNumber_->setFont(songTi(120, true));
  // The large number is set to the right and the "/ N" label beside it to the left and bottom, so
  // the two read as one figure whatever the number of digits.
  blockNumber_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  blockNumber_->setMinimumWidth(260);
  blockOf_ = new QLabel(panel);
  blockOf_->setFont(songTi(28));
  blockOf_->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
  blockOf_->setContentsMargins(0, 0, 24, 28);
  batteryId_ = new QLabel(panel);
  batteryId_->setFont(songTi(16));
  // Lets the operator select and copy the battery's ID.
  batteryId_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  grid->addWidget(blockNumber_, 1, 0);
  grid->addWidget(blockOf_, 1, 1);
  grid->addWidget(batteryId_, 2, 0, 1, 2, Qt::AlignRight | Qt::AlignTop);

  liveValue_ = new QLabel(panel);
  liveValue_->setObjectName(QStringLiteral("RoundLive"));
  liveValue_->setFont(songTi(34, true));
  liveLevel_ = new QLabel(panel);
  liveLevel_->setObjectName(QStringLiteral("RoundLiveLevel"));
  liveLevel_->setFont(songTi(22, true));
  lastRound_ = new QLabel(panel);
  lastRound_->setObjectName(QStringLiteral("RoundLast"));
  lastRound_->setFont(songTi(18));
  baseline_ = new QLabel(panel);
  baseline_->setObjectName(QStringLiteral("RoundBaseline"));
  baseline_->setFont(songTi(18));
  thisRound_ = new QLabel(panel);
  thisRound_->setFont(songTi(16));
  auto* values = new QVBoxLayout;
  values->addStretch(1);
  for (QLabel* l : {liveValue_, liveLevel_, lastRound_, baseline_, thisRound_}) values->addWidget(l);
  values->addStretch(1);
  // Placed in row 1, column 2 and two rows high, so the readings stand beside both the block
  // number and the battery ID below it.
  grid->addLayout(values, 1, 2, 2, 1);
  grid->setRowStretch(3, 1);
  grid->setColumnStretch(2, 1);
  return panel;
}

QWidget* RoundWindow::buildCommands(QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* grid = new QGridLayout(box);
  grid->setContentsMargins(0, 0, 0, 0);
  const auto button = [&](const char* name, const char* source) {
    auto* b = new QPushButton(box);
    b->setObjectName(QString::fromLatin1(name));
    texts_.text(b, source);
    return b;
  };
  back_ = button("RoundBack", QT_TR_NOOP("上一节"));
  skip_ = button("RoundSkip", QT_TR_NOOP("跳过"));
  goTo_ = new QSpinBox(box);
  goTo_->setObjectName(QStringLiteral("RoundGoTo"));
  // A placeholder range until stringChanged sets it to the string's block count.
  goTo_->setRange(1, 1);
  goToButton_ = button("RoundGoToButton", QT_TR_NOOP("转到"));
  again_ = button("RoundMeasureAgain", QT_TR_NOOP("重测上一节"));
  texts_.toolTip(again_, QT_TR_NOOP("再次测量刚记录的那一节，新读数替换原读数"));
  capture_ = button("RoundCapture", QT_TR_NOOP("手动采集 (F2)"));
  texts_.toolTip(capture_, QT_TR_NOOP("采集表笔上的读数（键盘 F2）"));
  replace_ = button("RoundReplace", QT_TR_NOOP("更换电池..."));
  texts_.toolTip(replace_, QT_TR_NOOP("换下表中所选的一节（未选时为当前一节），装入新电池"));
  auto* walk = new QHBoxLayout;
  for (QWidget* w : std::initializer_list<QWidget*>{back_, skip_, goTo_, goToButton_, again_, capture_})
    walk->addWidget(w);
  walk->addStretch(1);
  walk->addWidget(replace_);
  grid->addLayout(walk, 0, 0, 1, 8);

  // Places a label in the given column and its field in the next. Called with 0, 2 and 4 it fills
  // columns 0 to 5, which leaves 6 for the save button and 7 to take the spare width.
  const auto figure = [&](int column, const char* name, const char* source) {
    auto* l = new QLabel(box);
    texts_.text(l, source);
    auto* e = new QLineEdit(box);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaximumWidth(90);
    grid->addWidget(l, 1, column);
    grid->addWidget(e, 1, column + 1);
    return e;
  };
  floatVoltage_ = figure(0, "RoundFloatVoltage", QT_TR_NOOP("浮充电压 (V)"));
  floatCurrent_ = figure(2, "RoundFloatCurrent", QT_TR_NOOP("浮充电流 (A)"));
  roomTemperature_ = figure(4, "RoundRoomTemperature", QT_TR_NOOP("室温 (°C)"));
  saveFigures_ = button("RoundSaveFigures", QT_TR_NOOP("保存电池组数据"));
  grid->addWidget(saveFigures_, 1, 6);

  pause_ = button("RoundPause", QT_TR_NOOP("暂停"));
  finish_ = button("RoundFinish", QT_TR_NOOP("结束巡检"));
  report_ = button("RoundReport", QT_TR_NOOP("巡检报告PDF"));
  progressLabel_ = new QLabel(box);
  progressLabel_->setObjectName(QStringLiteral("RoundProgress"));
  auto* state = new QHBoxLayout;
  state->addWidget(pause_);
  state->addWidget(finish_);
  state->addWidget(report_);
  state->addWidget(progressLabel_, 1);
  grid->addLayout(state, 2, 0, 1, 8);
  grid->setColumnStretch(7, 1);
  return box;
}

// The controller is told first, while the window and its labels are still whole, as it may report
// back. The operator's name and the window state are then kept for the next start; without
// settings the name is not stored.
void RoundWindow::closeEvent(QCloseEvent* event) {
  controller_->windowClosing();
  if (seams_.settings != nullptr) seams_.settings->setValue(kSettingOperator, operator_->text());
  saveWindowState(seams_.settings, kStateName, this);
  QMainWindow::closeEvent(event);
}

void RoundWindow::changeEvent(QEvent* event) {
  // Such an event can come before the controls are built. status_ is the last label buildControls
  // makes, so once it is set the others that retranslateUi writes to exist too.
  if (event->type() == QEvent::LanguageChange && status_ != nullptr) retranslateUi();
  QMainWindow::changeEvent(event);
}

void RoundWindow::retranslateUi() {
  // Must come first: it puts the pause button back to its registered text, and showProgress below
  // then changes it to "继续" if the round is paused.
  texts_.retranslate();
  showOffer();
  showTakes();
  showProgress();
  showLive();
  showResumeOffer();
}

// --- choosing ---

void RoundWindow::refresh() {
  log::MaintenanceRounds* rounds = store();
  if (rounds == nullptr) {
    const QString why = seams_.problem ? seams_.problem() : QString();
    setStatusText(why.isEmpty() ? tr("测量记录不可用：无法进行巡检。") : why);
  }
  fillSites();
  controller_->offerResume();
}

// Refills the sites and keeps the chosen one by its ID, since its place in the list may have
// changed. The strings depend on the site, so they are refilled at the end in any case.
void RoundWindow::fillSites() {
  const QVariant chosen = siteChoice_->currentData();
  // Clearing and refilling would send index changes for states in between.
  const QSignalBlocker quiet(siteChoice_);
  siteChoice_->clear();
  log::MaintenanceRounds* rounds = store();
  if (rounds != nullptr) {
    const auto sites = rounds->sites();
    if (!sites.ok()) {
      setStatusText(tr("无法读取测量记录: %1").arg(fromUtf8(sites.error->message)));
    } else {
      for (const auto& s : sites.value)
        siteChoice_->addItem(fromUtf8(s.site.name), QVariant::fromValue<qlonglong>(s.id));
    }
  }
  const int again = siteChoice_->findData(chosen);
  // The former choice if it is still listed, otherwise the first entry, or -1 for an empty list.
  siteChoice_->setCurrentIndex(again >= 0 ? again : (siteChoice_->count() > 0 ? 0 : -1));
  fillStrings();
}

// Takes an index so that it can be called without a click; one outside the list leaves the choice
// as it is and just refreshes the strings.
void RoundWindow::siteChosen(int index) {
  if (index >= 0 && index < siteChoice_->count()) siteChoice_->setCurrentIndex(index);
  fillStrings();
}

// Fills the strings of the chosen site, again keeping the choice by ID. After a change of site the
// former ID is usually not found, and the first string is taken.
void RoundWindow::fillStrings() {
  const QVariant chosen = stringChoice_->currentData();
  stringChoice_->clear();
  log::MaintenanceRounds* rounds = store();
  if (rounds != nullptr && siteChoice_->currentIndex() >= 0) {
    const auto strings = rounds->strings(siteChoice_->currentData().toLongLong());
    if (!strings.ok()) {
      setStatusText(tr("无法读取测量记录: %1").arg(fromUtf8(strings.error->message)));
    } else {
      for (const auto& s : strings.value)
        stringChoice_->addItem(tr("%1（%2 节）").arg(fromUtf8(s.string.name)).arg(s.string.blockCount),
                               QVariant::fromValue<qlonglong>(s.id));
    }
  }
  const int again = stringChoice_->findData(chosen);
  stringChoice_->setCurrentIndex(again >= 0 ? again : (stringChoice_->count() > 0 ? 0 : -1));
  // Without a string there is nothing to start a round on.
  start_->setEnabled(stringChoice_->count() > 0);
}

void RoundWindow::startClicked() {
  if (stringChoice_->currentIndex() < 0) {
    setStatusText(tr("请先选择电池组（用 varnodek-cli strings add 建立）。"));
    return;
  }
  // Called for its effect: the controller gets the current log before it is asked to use it.
  store();
  controller_->setOperatorName(operator_->text().trimmed().toStdString());
  const auto outcome = controller_->chooseString(stringChoice_->currentData().toLongLong());
  // The list was older than the log, so it is read again and the missing string disappears from
  // it.
  if (outcome.kind == maintenance::RoundController::Outcome::kNotFound) {
    setStatusText(tr("该电池组已不在测量记录中。"));
    fillSites();
  }
}

// Starts on a string named as "site/string". Returns false, with the reason in the status bar for
// a missing log, an unreadable one or an unknown name.
bool RoundWindow::openString(const QString& siteAndString) {
  log::MaintenanceRounds* rounds = store();
  if (rounds == nullptr) {
    // Says why there is no log and empties the choosers.
    refresh();
    return false;
  }
  std::optional<log::StringRow> found;
  // A name may itself contain a slash, so each slash is tried as the divider from the left:
  // "A/B/C" is looked up as site "A" with string "B/C", then as "A/B" with "C", and the first
  // match wins. A text with no slash, or with one at its start, ends the loop at once.
  for (qsizetype slash = siteAndString.indexOf(u'/'); slash > 0 && !found;
       slash = siteAndString.indexOf(u'/', slash + 1)) {
    const auto row =
        rounds->stringByName(siteAndString.left(slash).toStdString(), siteAndString.mid(slash + 1).toStdString());
    if (!row.ok()) {
      setStatusText(tr("无法读取测量记录: %1").arg(fromUtf8(row.error->message)));
      return false;
    }
    found = row.value;
  }
  if (!found) {
    setStatusText(tr("没有电池组 %1（格式：站点/电池组）。").arg(siteAndString));
    return false;
  }
  // Handed over before the string is chosen, as startClicked does.
  controller_->setOperatorName(operator_->text().trimmed().toStdString());
  if (!controller_->chooseString(found->id)) return false;
  // As the workbench opened from the command line: the rounds left unfinished stay offered.
  controller_->offerResume();
  // The choosers show the string walked.
  const int siteIndex = siteChoice_->findData(QVariant::fromValue<qlonglong>(found->string.site));
  if (siteIndex >= 0) {
    // Setting the index from code does not send activated, so the strings have to be refilled by
    // hand before the right one can be found.
    siteChoice_->setCurrentIndex(siteIndex);
    fillStrings();
    const int stringIndex = stringChoice_->findData(QVariant::fromValue<qlonglong>(found->id));
    if (stringIndex >= 0) stringChoice_->setCurrentIndex(stringIndex);
  }
  return true;
}

void RoundWindow::resumeClicked() {
  const int index = resumeChoice_->currentIndex();
  // The choice box is filled from offered_ in the same order, so its index is valid there; the
  // check covers an empty box and a list that has changed.
  if (index < 0 || index >= static_cast<int>(offered_.size())) return;
  store();
  const auto outcome = controller_->resume(offered_[static_cast<std::size_t>(index)].id);
  if (!outcome) {
    setStatusText(outcome.detail.isEmpty() ? tr("无法继续该巡检。") : tr("无法继续该巡检：%1").arg(outcome.detail));
    // The offer shown is evidently out of date, so it is asked for again.
    controller_->offerResume();
  }
}

// Empties the window's own list and hides the bar; the controller is not told.
void RoundWindow::declineResumeClicked() {
  // Kept in the log as they are; offered again the next time the window opens.
  offered_.clear();
  showResumeOffer();
}

// --- walking ---

void RoundWindow::backClicked() { controller_->back(); }
void RoundWindow::skipClicked() { controller_->skip(); }

void RoundWindow::goToClicked() {
  // The controller judges the number; a false result means it has no such block.
  if (!controller_->goTo(goTo_->value())) setStatusText(tr("没有第 %1 节。").arg(goTo_->value()));
}

void RoundWindow::measureAgainClicked() { controller_->measureAgain(); }

// Asks the controller to take the present reading and words the refusals. A successful take is not
// announced here, as it comes back through the controller's callbacks.
void RoundWindow::captureByHand() {
  using Manual = maintenance::RoundController::ManualTake;
  switch (controller_->captureNow()) {
    case Manual::kTaken:
    case Manual::kLogFailed: break;  // said by the controller
    case Manual::kNoRound: setStatusText(tr("请先选择电池组并开始巡检。")); break;
    case Manual::kNoFreshReading: setStatusText(tr("没有当前读数：请检查表笔和仪器的实时测量。")); break;
    case Manual::kNotRunning: setStatusText(tr("巡检已暂停或已结束：未采集。")); break;
  }
}

// Saves the three figures together or not at all: one text that is not a number stops the whole,
// so no half-changed set reaches the log.
void RoundWindow::saveFiguresClicked() {
  const auto v = figureOf(floatVoltage_);
  const auto a = figureOf(floatCurrent_);
  const auto t = figureOf(roomTemperature_);
  if (!v || !a || !t) {
    setStatusText(tr("电池组数据须为数字（不填则留空）。"));
    return;
  }
  // Here the outer value is known to be present; what is passed on may still be empty, for a
  // figure not given. The values go in the order voltage, current, temperature.
  log::RoundFigures figures{*v, *a, *t};
  const auto outcome = controller_->setFigures(figures);
  if (outcome) {
    setStatusText(tr("电池组数据已保存"));
  } else if (outcome.kind == maintenance::RoundController::Outcome::kRefused) {
    setStatusText(outcome.detail.isEmpty() ? tr("请先选择电池组并开始巡检。") : outcome.detail);
  }
}

void RoundWindow::pauseClicked() {
  // One button for both directions; showProgress gives it the text that fits the state.
  if (controller_->state() == log::RoundState::kPaused) {
    controller_->resumePaused();
  } else {
    controller_->pause();
  }
}

void RoundWindow::finishClicked() { controller_->finish(); }

// Prints the round being walked if it has takes, otherwise another round of the same string that
// has some. Judging, writing and opening follow in that order, and each failure ends it with its
// own text in the status bar.
void RoundWindow::reportClicked() {
  log::MaintenanceRounds* rounds = store();
  std::optional<log::RowId> round;
  if (progress_.roundId && progress_.taken > 0) round = progress_.roundId;
  if (!round && string_ && rounds != nullptr) {
    const auto all = rounds->rounds(string_->id);
    // Runs from the back of the list and stops at the first round with takes: with counts 24, 24,
    // 0 the last is passed over and the middle one is printed.
    for (auto it = all.value.rbegin(); all.ok() && it != all.value.rend() && !round; ++it)
      if (it->takenCount > 0) round = it->id;
  }
  if (!round || rounds == nullptr) {
    setStatusText(tr("还没有可以打印的巡检：请先测量。"));
    return;
  }
  const auto judged = maintenance::judgeRound(*rounds, *round, maintenance::localCalendarDay);
  if (!judged.ok()) {
    setStatusText(tr("无法读取测量记录: %1").arg(fromUtf8(judged.error->message)));
    return;
  }
  // Distinct from the check above: the log was read without an error, but the round in it could
  // not be judged.
  if (!judged.value.ok()) {
    setStatusText(tr("该巡检无法读取，未生成报告。"));
    return;
  }
  const report::PdfResult r = report::writeNumberedReportPdf(maintenance::roundReport(judged.value, {}),
                                                             seams_.exportFolder, maintenance::kRoundReportBaseName);
  const QString path = QString::fromStdString(r.path.string());
  if (!r.ok) {
    setStatusText(tr("无法保存: %1: %2").arg(path, r.problem));
    return;
  }
  setStatusText(tr("已保存 %1").arg(path));
  // Reached after a successful save, so a viewer is not sent to a file that was not written.
  if (seams_.openFile) seams_.openFile(path);
}

void RoundWindow::rowActivated(int row) {
  // Rows count from 0 and blocks from 1: a double click on row 4 goes to block 5.
  if (row >= 0) controller_->goTo(row + 1);
}

// Asks for the new battery's ID and has the controller replace the block in the string. Does
// nothing before a string is chosen.
void RoundWindow::replaceClicked() {
  if (!string_) return;
  const QList<QTableWidgetItem*> chosen = takes_->selectedItems();
  // The selected row comes first, then the block on offer, then 0 for neither. Whole rows are
  // selected singly, so the first selected item gives the row: row 6 is block 7.
  const int position = !chosen.isEmpty() ? chosen.front()->row() + 1 : offer_ ? offer_->position : 0;
  const QString oldId = fromUtf8(controller_->batteryAt(position));
  // No battery at that position, so there is nothing to replace.
  if (oldId.isEmpty()) return;
  BlockReplaceDialog dialog(position, oldId, this);
  if (dialog.exec() != QDialog::Accepted) return;
  if (controller_->replaceBlock(position, dialog.newBatteryId().toStdString())) {
    // Otherwise the old selection would still decide the next replacement, in place of the block
    // on offer.
    takes_->clearSelection();
    refreshOverview();
  }
}

// --- the controller's reports ---

void RoundWindow::stringChanged(const log::StringRow& string) {
  string_ = string;
  // Kept at 1 or more, so that the box's range stays valid for a string with no blocks.
  goTo_->setRange(1, std::max(1, string.string.blockCount));
  // The takes came just before (takesChanged): kept, only sized to the string.
  takesShown_.resize(static_cast<std::size_t>(std::max(0, string.string.blockCount)));
  flashed_.reset();
  live_.reset();
  liveJudgement_.reset();
  // Asks the next progressChanged to fill the three figure fields from the new round.
  figuresToShow_ = true;
  showTakes();
  refreshOverview();
  showLive();
}

void RoundWindow::progressChanged(const maintenance::RoundProgress& progress) {
  progress_ = progress;
  // Filled once after a change of string. Progress comes again during the walk, and filling the
  // fields then would wipe out what the operator has typed but not saved.
  if (figuresToShow_) {
    figuresToShow_ = false;
    floatVoltage_->setText(figureText(progress.figures.floatVoltageVolt));
    floatCurrent_->setText(figureText(progress.figures.floatCurrentAmpere));
    roomTemperature_->setText(figureText(progress.figures.roomTemperatureCelsius));
  }
  showProgress();
}

void RoundWindow::blockOffered(const maintenance::BlockOffer& offer) {
  offer_ = offer;
  const QSignalBlocker quiet(goTo_);
  // The go-to box follows the walk, so the next jump starts from the block on offer.
  goTo_->setValue(offer.position);
  showOffer();
  // The table marks the offered row and scrolls to it, so it is redrawn with each offer.
  showTakes();
}

void RoundWindow::takesChanged(const std::vector<std::optional<maintenance::TakenBlock>>& takes) {
  takesShown_ = takes;
  showTakes();
}

void RoundWindow::taken(int position) {
  // Remembered here and drawn by showTakes, which sets this block's row in bold the next time it
  // runs.
  flashed_ = position;
  refreshOverview();
  // The operator is looking at the probes, so a take is made audible too.
  QApplication::beep();
}

void RoundWindow::liveReading(const LiveSample& sample, const std::optional<maintenance::LiveJudgement>& judgement) {
  live_ = sample;
  liveJudgement_ = judgement;
  showLive();
}

// Keeps the last reading and changes how it is shown; see stale in showLive.
void RoundWindow::readingsComingChanged(bool coming) {
  coming_ = coming;
  showLive();
}

void RoundWindow::resumeOffered(const std::vector<log::RoundRow>& rounds) {
  offered_ = rounds;
  showResumeOffer();
}

void RoundWindow::setStatusText(const QString& text) { status_->setText(text); }

// --- showing ---

void RoundWindow::showOffer() {
  if (string_) {
    stringTitle_->setText(QStringLiteral("%1 / %2").arg(fromUtf8(string_->siteName), fromUtf8(string_->string.name)));
  } else {
    stringTitle_->setText(tr("选择站点和电池组，然后开始新巡检"));
  }
  // Both are needed: without a string or an offer the block's labels are emptied, so no values of
  // an earlier block remain.
  if (!offer_ || !string_) {
    blockNumber_->setText(QStringLiteral("-"));
    blockOf_->clear();
    batteryId_->clear();
    lastRound_->clear();
    baseline_->clear();
    thisRound_->clear();
    return;
  }
  const auto& o = *offer_;
  blockNumber_->setText(QString::number(o.position));
  blockOf_->setText(tr("/ %1 节").arg(o.blockCount));
  batteryId_->setText(fromUtf8(o.batteryId));
  if (o.lastResistanceMilliohm) {
    // The day and the voltage can be missing although the resistance is there; each is then shown
    // as a dash.
    lastRound_->setText(tr("上次 %1：%2 mΩ  %3 V")
                            .arg(o.lastRoundDays ? dayString(*o.lastRoundDays) : QStringLiteral("-"),
                                 milliohm(*o.lastResistanceMilliohm),
                                 o.lastVoltageVolt ? volt(*o.lastVoltageVolt) : QStringLiteral("-")));
  } else {
    lastRound_->setText(tr("上次：无"));
  }
  if (o.baseline) {
    baseline_->setText(
        tr("基准 %1 mΩ（%2）")
            .arg(milliohm(o.baseline->resistanceMilliohm), translated(rounds::baselineSourceName(o.baseline->source))));
  } else {
    // Without a stored baseline the block is compared with the median of this round, and the label
    // says so.
    baseline_->setText(tr("基准：本次中位数"));
  }
  if (o.take) {
    thisRound_->setText(tr("本次已测 %1 mΩ  %2 V（%3，%4）")
                            .arg(milliohm(o.take->take.resistanceMilliohm), volt(o.take->take.voltageVolt),
                                 signedPercentText(o.take->percentAboveBaseline),
                                 translated(rounds::levelName(o.take->judgement.level))));
  } else {
    thisRound_->setText(tr("本次未测"));
  }
}

// Draws the last reading, its judgement and whether readings still arrive. Both labels are
// rewritten from the members first, so running it again does not pile up text.
void RoundWindow::showLive() {
  if (!live_) {
    liveValue_->setText(tr("等待读数"));
    liveLevel_->clear();
  } else {
    // Shows the reading's own text and not a number formatted anew, so its digits stay as they
    // came.
    liveValue_->setText(QStringLiteral("%1 %2  %3 V")
                            .arg(QString::fromStdString(live_->resistance.text).trimmed(),
                                 QString::fromStdString(live_->resistance.unit.value_or("")),
                                 QString::fromStdString(live_->voltage.text).trimmed()));
    if (liveJudgement_) {
      liveLevel_->setText(tr("高于基准 %1  %2")
                              .arg(signedPercentText(liveJudgement_->percentAboveBaseline),
                                   translated(rounds::levelName(liveJudgement_->level))));
    } else {
      liveLevel_->clear();
    }
  }
  // No reading for a while: the last one stays legible, plainly not the probes' now.
  const bool stale = live_ && !coming_;
  setColour(liveValue_, QPalette::WindowText, stale ? kColourStaleText : kColourWindowText);
  setColour(liveLevel_, QPalette::WindowText,
            stale || !liveJudgement_ ? kColourStaleText : levelTextColour(liveJudgement_->level));
  // An old level stays readable with a note behind it; where there was none the note stands alone.
  if (stale) liveLevel_->setText(liveLevel_->text().isEmpty() ? tr("无读数") : liveLevel_->text() + tr("（无读数）"));
}

// Redraws the whole table, one row per block, with empty cells for those not yet taken. Existing
// items are reused, so the operator's selection survives as long as the row count is unchanged.
void RoundWindow::showTakes() {
  const int count = static_cast<int>(takesShown_.size());
  const int offered = offer_ ? offer_->position : 0;
  if (takes_->rowCount() != count) takes_->setRowCount(count);
  for (int row = 0; row < count; ++row) {
    const auto& t = takesShown_[static_cast<std::size_t>(row)];
    QString cells[kColumnCount];
    cells[kColPosition] = QString::number(row + 1);
    // The tints are laid over each other in order: the offered block's first, then a level's. An
    // offered block already judged Replace is red, while one judged Ok keeps the offered tint.
    QColor background = row + 1 == offered ? QColor(kOfferedBackground) : QColor();
    QColor levelColour;
    if (t) {
      cells[kColBattery] = fromUtf8(t->batteryId);
      cells[kColR] = milliohm(t->take.resistanceMilliohm);
      cells[kColV] = volt(t->take.voltageVolt);
      cells[kColBaseline] = milliohm(t->baseline.resistanceMilliohm);
      cells[kColPercent] = signedPercentText(t->percentAboveBaseline);
      cells[kColLevel] = translated(rounds::levelName(t->judgement.level));
      levelColour = QColor(levelTextColour(t->judgement.level));
      if (t->judgement.level == rounds::AlarmLevel::Check) background = QColor(kLevelCheckBackground);
      if (t->judgement.level == rounds::AlarmLevel::Replace) background = QColor(kLevelReplaceBackground);
    }
    for (int c = 0; c < kColumnCount; ++c) {
      QTableWidgetItem* item = takes_->item(row, c);
      // Cells are made on first use; the table owns them from setItem on.
      if (item == nullptr) {
        item = new QTableWidgetItem;
        takes_->setItem(row, c, item);
      }
      item->setText(cells[c]);
      item->setTextAlignment(c == kColBattery || c == kColLevel ? Qt::AlignLeft | Qt::AlignVCenter
                                                                : Qt::AlignRight | Qt::AlignVCenter);
      // Set even when there is no tint: an empty brush removes the one left from an earlier offer
      // or level.
      item->setBackground(background.isValid() ? QBrush(background) : QBrush());
      item->setForeground(c == kColLevel && levelColour.isValid() ? QBrush(levelColour) : QBrush());
      // The block taken last in bold: where the walk was, without hiding its level's colour.
      QFont font = takes_->font();
      font.setBold(flashed_ && row + 1 == *flashed_);
      item->setFont(font);
    }
  }
  // Widths to the values, the bold row's too.
  takes_->resizeColumnsToContents();
  // Offered is 0 while there is no offer, and it could lie past the end of a shorter string; in
  // both cases there is no row to scroll to.
  if (offered >= 1 && offered <= count) takes_->scrollToItem(takes_->item(offered - 1, 0));
}

// Decides which commands are open in the round's present state. A paused round can still be
// walked, given figures and finished, but captures need it running; a finished one closes these
// commands.
void RoundWindow::showProgress() {
  const bool has = string_.has_value();
  const bool running = has && progress_.state == log::RoundState::kRunning;
  const bool finished = has && progress_.state == log::RoundState::kFinished;
  for (QWidget* w : std::initializer_list<QWidget*>{back_, skip_, goTo_, goToButton_, again_})
    w->setEnabled(has && !finished);
  // A block is replaced in the string, whatever the round's state.
  replace_->setEnabled(has);
  capture_->setEnabled(running);
  saveFigures_->setEnabled(has && !finished);
  for (QLineEdit* e : {floatVoltage_, floatCurrent_, roomTemperature_}) e->setEnabled(has && !finished);
  pause_->setEnabled(has && !finished);
  finish_->setEnabled(has && !finished);
  pause_->setText(has && progress_.state == log::RoundState::kPaused ? tr("继续") : tr("暂停"));
  if (!has) {
    progressLabel_->clear();
    return;
  }
  QString state;
  switch (progress_.state) {
    case log::RoundState::kRunning: state = tr("巡检中"); break;
    case log::RoundState::kPaused: state = tr("已暂停"); break;
    case log::RoundState::kFinished: state = tr("已结束"); break;
  }
  progressLabel_->setText(tr("已测 %1 / %2 节 · %3").arg(progress_.taken).arg(progress_.blockCount).arg(state));
}

QString RoundWindow::roundText(const log::RoundRow& round) const {
  const QString when = QDateTime::fromMSecsSinceEpoch(round.startedMs).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
  // Just unfinished rounds are offered, so one that is not paused was cut off while running.
  const QString state = round.state == log::RoundState::kPaused ? tr("已暂停") : tr("未正常结束");
  return tr("%1 / %2  %3  已测 %4 节（%5）")
      .arg(fromUtf8(round.siteName), fromUtf8(round.stringName), when)
      .arg(round.takenCount)
      .arg(state);
}

// Rebuilds the choices from offered_ in its order, which resumeClicked relies on, and shows the
// bar while there are any.
void RoundWindow::showResumeOffer() {
  resumeChoice_->clear();
  for (const auto& r : offered_) resumeChoice_->addItem(roundText(r));
  resumeBar_->setVisible(!offered_.empty());
}

void RoundWindow::showOverviewTab(bool overview) { tabs_->setCurrentIndex(overview ? 1 : 0); }

// Reads the string's overview from the log again. While the tab is hidden the work is left out,
// since showing the tab calls this anyway.
void RoundWindow::refreshOverview() {
  if (tabs_->currentWidget() != overview_) return;
  if (!string_) {
    overview_->clear();
    return;
  }
  overview_->show(store(), string_->id, maintenance::localCalendarDay);
}

// --- for tests ---

bool RoundWindow::resumeShown() const { return !resumeBar_->isHidden(); }
QString RoundWindow::blockNumberText() const { return blockNumber_->text(); }
QString RoundWindow::liveText() const { return liveValue_->text(); }
QString RoundWindow::liveLevelText() const { return liveLevel_->text(); }
QColor RoundWindow::liveLevelColour() const {
  // Read from the palette, where showLive puts it with setColour.
  return liveLevel_->palette().color(QPalette::Active, QPalette::WindowText);
}
QString RoundWindow::lastRoundText() const { return lastRound_->text(); }
QString RoundWindow::baselineText() const { return baseline_->text(); }
QString RoundWindow::batteryIdText() const { return batteryId_->text(); }
QString RoundWindow::progressText() const { return progressLabel_->text(); }
QString RoundWindow::statusText() const { return status_->text(); }

}  // namespace varnodek
