// The workbench window: its controls, the keys a barcode scanner and an operator with a
// probe in each hand use (the ID field keeps the focus; F2 captures, Ctrl+Z takes back),
// and the view calls drawn into the table and the statistics panel.
#include "ui/workbench_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "control/host_controller.h"
#include "export/workbook_export.h"
#include "records/battery_labels.h"
#include "sorting/cell_id.h"
#include "ui/label_print_dialog.h"
#include "ui/pack_dialog.h"
#include "ui/profile_dialog.h"
#include "ui/table_texts.h"
#include "ui/window_state.h"
#include "ui/window_style.h"
#include "ui/workbench_cells_model.h"
#include "workbench/profile_store.h"

namespace varnodek {

namespace {

// Both settings are read in the constructor and written only after a choice or edit: chooseProfile
// stores the profile's name, not its position, so the choice survives a reordered list, and
// idCounterEdited stores a prefix once the controller has accepted it.
const QString kSettingProfile = QStringLiteral("workbench/profile");
const QString kSettingIdPrefix = QStringLiteral("workbench/idPrefix");
// Its size, place and splitters, under window/workbench.
const QString kStateName = QStringLiteral("workbench");
constexpr int kIdFontPixels = 26;
// Upper end of the counter's spin box. currentIdChanged compares a new number with the box's
// limits and leaves the box as it is when the number lies outside them.
constexpr int kCounterMax = 99999999;
constexpr int kStatisticsWidth = 300;
constexpr int kTableFontPixels = 15;
constexpr int kLastGradePixels = 56;
const QString kNoValue = QStringLiteral("—");

// The length is passed explicitly, so the text is not cut at an embedded zero byte and an empty
// string gives an empty QString.
QString fromUtf8(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Goes through u8string so that the result does not depend on the system's narrow encoding. The
// bytes are char8_t, which fromUtf8 is here given as plain char, hence the cast; reading them
// through const char* is allowed by the language.
QString pathText(const std::filesystem::path& path) {
  const std::u8string utf8 = path.u8string();
  return QString::fromUtf8(reinterpret_cast<const char*>(utf8.data()), static_cast<qsizetype>(utf8.size()));
}

QPushButton* makeButton(const QString& text, const char* name, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setAutoDefault(false);
  // Never the focus: Space must capture, not press the button last clicked.
  b->setFocusPolicy(Qt::NoFocus);
  return b;
}

QLabel* valueLabel(const char* name, QWidget* parent) {
  auto* l = new QLabel(kNoValue, parent);
  l->setObjectName(QString::fromLatin1(name));
  l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  l->setTextFormat(Qt::PlainText);
  return l;
}

// The modifiers must be exactly none, so Shift or Ctrl held with the capture key does not capture
// through the ID field.
bool isCaptureKey(const QKeyEvent* k) { return k->key() == kCaptureKey && k->modifiers() == Qt::NoModifier; }
bool isUndo(const QKeyEvent* k) { return k->matches(QKeySequence::Undo); }

// A bar inside the window, not a box: capture goes on while the operator reads it.
QFrame* makeBar(const char* name, QRgb colour, QWidget* parent) {
  auto* bar = new QFrame(parent);
  bar->setObjectName(QString::fromLatin1(name));
  bar->setFrameShape(QFrame::StyledPanel);
  bar->setAutoFillBackground(true);
  setColour(bar, QPalette::Window, colour);
  // Bars start hidden explicitly, so isHidden() tells the state of the bar itself. feedChanged,
  // profilesSaved and resumeOffered show them when there is something to say.
  bar->hide();
  return bar;
}

QLabel* barText(const char* name, QWidget* bar) {
  auto* l = new QLabel(bar);
  l->setObjectName(QString::fromLatin1(name));
  l->setTextFormat(Qt::PlainText);
  l->setWordWrap(true);
  return l;
}

QColor colourOf(const sorting::GradeProfile& profile, const std::string& grade) {
  return QColor(QString::fromStdString(sorting::gradeColour(profile, grade)));
}

const QRgb kGreyText = qRgb(0x9E, 0x9E, 0x9E);
const QRgb kFlashField = qRgb(0xC8, 0xF7, 0xC5);
const QRgb kRefusedField = qRgb(0xFF, 0xCD, 0xD2);

}  // namespace

// The order matters. The seams get their defaults first because later steps use them; the controls
// exist before the controller, which is handed this window as its view and may call back into it;
// the signals are connected after that, because the slots use controller_ without a check.
// Profiles and the ID prefix follow once both sides are in place.
WorkbenchWindow::WorkbenchWindow(WorkbenchSeams seams, QWidget* parent)
    : QMainWindow(parent), seams_(std::move(seams)) {
  if (seams_.profilesPath.empty()) seams_.profilesPath = defaultProfilesPath();
  if (seams_.exportFolder.empty()) seams_.exportFolder = defaultExportFolder();
  if (!seams_.clock) seams_.clock = [] { return QDateTime::currentMSecsSinceEpoch(); };

  setObjectName(QStringLiteral("WorkbenchWindow"));
  texts_.add(this, kWorkbenchTitleSource, [this](const QString& t) { setWindowTitle(t); });
  buildControls();
  controller_ = std::make_unique<WorkbenchController>(*this);
  controller_->setClock(seams_.clock);
  controller_->setRecordOpener(seams_.recordOpener);
  bindCommands();
  showModeText();

  // One timer ends both the row flash and the ID field's flash. Being single-shot, a start() while
  // it runs begins the interval again, so a second capture or scan within it prolongs the colours
  // instead of cutting them short.
  flash_.setSingleShot(true);
  flash_.setInterval(kFlashMs);
  connect(&flash_, &QTimer::timeout, this, &WorkbenchWindow::flashTimer);
  if (!seams_.showLive) feedLive_->hide();

  loadProfiles();
  const QString prefix =
      seams_.settings ? seams_.settings->value(kSettingIdPrefix, QString::fromLatin1(kDefaultIdPrefix)).toString()
                      : QString::fromLatin1(kDefaultIdPrefix);
  // A stored prefix the ID rule refuses (a hand-edited file) gives way to the default.
  if (!controller_->setIdCounter(prefix.toStdString(), 1, sorting::kDefaultCounterWidth))
    controller_->setIdCounter(kDefaultIdPrefix, 1, sorting::kDefaultCounterWidth);
  // Read back from the controller rather than taken from the settings, since the default may have
  // replaced the stored prefix. setText does not emit editingFinished, so this neither runs
  // idCounterEdited nor writes the setting.
  prefix_->setText(QString::fromStdString(controller_->idPrefix()));
  // The spin box got its value before its signal was connected, so the controller and the host
  // have not heard of it yet. This call hands the starting interval to both.
  setPollInterval(poll_->value());
  // The plain size comes first, so that a stored one can replace it in the next step.
  resize(1180, 720);
  restoreWindowState(seams_.settings, kStateName, this);
}

WorkbenchWindow::~WorkbenchWindow() = default;

// Creates the widgets and sets their starting values while almost no signals are connected;
// bindCommands does that later, once the controller exists, so filling a box here runs no command.
// Fixed texts are registered with texts_, which retranslateUi calls again; texts that depend on
// state are set by the show... methods instead. Qt parents own the widgets, so the members are
// plain pointers.
void WorkbenchWindow::buildControls() {
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);

  // Sorting blind: no live readings, said at the top where the operator looks.
  feedBar_ = makeBar("FeedBar", qRgb(0xFF, 0xCD, 0xD2), central);
  auto* feed = new QHBoxLayout(feedBar_);
  feedText_ = barText("FeedText", feedBar_);
  QFont bold = feedText_->font();
  bold.setBold(true);
  feedText_->setFont(bold);
  feedLive_ = makeButton(QString(), "FeedLiveButton", feedBar_);
  texts_.text(feedLive_, QT_TR_NOOP("实时测量"));
  feed->addWidget(feedText_, 1);
  feed->addWidget(feedLive_);
  layout->addWidget(feedBar_);

  regradeBar_ = makeBar("RegradeBar", qRgb(0xE3, 0xF2, 0xFD), central);
  auto* regrade = new QHBoxLayout(regradeBar_);
  regradeText_ = barText("RegradeText", regradeBar_);
  regradeButton_ = makeButton(QString(), "RegradeButton", regradeBar_);
  texts_.text(regradeButton_, QT_TR_NOOP("按新方案重新分级"));
  keepGradesButton_ = makeButton(QString(), "KeepGradesButton", regradeBar_);
  texts_.text(keepGradesButton_, QT_TR_NOOP("保持原分级"));
  regrade->addWidget(regradeText_, 1);
  regrade->addWidget(regradeButton_);
  regrade->addWidget(keepGradesButton_);
  layout->addWidget(regradeBar_);

  resumeBar_ = makeBar("ResumeBar", qRgb(0xFF, 0xF3, 0xC4), central);
  auto* bar = new QHBoxLayout(resumeBar_);
  resumeText_ = barText("ResumeText", resumeBar_);
  resumeChooser_ = new QComboBox(resumeBar_);
  resumeChooser_->setObjectName(QStringLiteral("ResumeChooser"));
  // Click focus keeps Tab from moving the keyboard here, so a scan goes on landing in the ID field
  // unless the operator clicks the control on purpose. The other choosers and number boxes in this
  // window use the same policy.
  resumeChooser_->setFocusPolicy(Qt::ClickFocus);
  resumeChooser_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  resumeButton_ = makeButton(QString(), "ResumeButton", resumeBar_);
  texts_.text(resumeButton_, QT_TR_NOOP("继续"));
  declineButton_ = makeButton(QString(), "DeclineResume", resumeBar_);
  texts_.text(declineButton_, QT_TR_NOOP("忽略"));
  texts_.toolTip(declineButton_, QT_TR_NOOP("不继续这些会话，在当前会话中分选"));
  bar->addWidget(resumeText_, 1);
  bar->addWidget(resumeChooser_);
  bar->addWidget(resumeButton_);
  bar->addWidget(declineButton_);
  layout->addWidget(resumeBar_);

  auto* top = new QHBoxLayout;
  auto* idLabel = new QLabel(central);
  texts_.text(idLabel, QT_TR_NOOP("电池编号:"));
  idLabel->setFont(songTi(20, true));
  idField_ = new QLineEdit(central);
  idField_->setObjectName(QStringLiteral("IdField"));
  idField_->setFont(
      makeFont({{QStringLiteral("Noto Sans Mono"), QStringLiteral("DejaVu Sans Mono")}, kIdFontPixels, 0, true}));
  idField_->setMinimumWidth(260);
  texts_.toolTip(idField_, QT_TR_NOOP("扫码枪扫码或输入编号后按回车，下一节电池即用此编号；Esc 恢复；F2 手动采集"));
  // From here on the field's events pass through eventFilter first, which takes the capture key,
  // undo and Escape and decides when typing replaces the ID shown.
  idField_->installEventFilter(this);
  top->addWidget(idLabel);
  top->addWidget(idField_, 2);
  top->addSpacing(12);
  const auto label = [this, central](const char* source) {
    auto* l = new QLabel(central);
    texts_.text(l, source);
    return l;
  };
  top->addWidget(label(QT_TR_NOOP("前缀")));
  prefix_ = new QLineEdit(central);
  prefix_->setObjectName(QStringLiteral("IdPrefix"));
  prefix_->setMaximumWidth(90);
  prefix_->setFocusPolicy(Qt::ClickFocus);
  top->addWidget(prefix_);
  top->addWidget(label(QT_TR_NOOP("下一号")));
  counter_ = new QSpinBox(central);
  counter_->setObjectName(QStringLiteral("IdCounter"));
  counter_->setRange(1, kCounterMax);
  counter_->setFocusPolicy(Qt::ClickFocus);
  top->addWidget(counter_);
  top->addSpacing(12);
  top->addWidget(label(QT_TR_NOOP("模式")));
  modeChooser_ = new QComboBox(central);
  modeChooser_->setObjectName(QStringLiteral("ModeChooser"));
  modeChooser_->setFocusPolicy(Qt::ClickFocus);
  modeChooser_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  // The mode is kept as item data, and both the chooser's handler and modeChanged go by that data.
  // The texts are set by position, 0 and 1, in the lines below, so the two items must be added in
  // this order.
  modeChooser_->addItem(QString(), static_cast<int>(WorkbenchMode::kSorting));
  modeChooser_->addItem(QString(), static_cast<int>(WorkbenchMode::kSelfDischarge));
  texts_.add(modeChooser_, QT_TR_NOOP("电池分选"), [this](const QString& t) { modeChooser_->setItemText(0, t); });
  texts_.add(modeChooser_, QT_TR_NOOP("自放电复测"), [this](const QString& t) { modeChooser_->setItemText(1, t); });
  texts_.toolTip(modeChooser_, QT_TR_NOOP("自放电复测：扫描或输入电池编号，再测量，与其至少静置规定天数前的电压比较"));
  top->addWidget(modeChooser_);
  top->addSpacing(12);
  top->addWidget(label(QT_TR_NOOP("分选方案")));
  profileChooser_ = new QComboBox(central);
  profileChooser_->setObjectName(QStringLiteral("ProfileChooser"));
  profileChooser_->setFocusPolicy(Qt::ClickFocus);
  profileChooser_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  top->addWidget(profileChooser_);
  editProfiles_ = makeButton(QString(), "EditProfiles", central);
  texts_.text(editProfiles_, QT_TR_NOOP("编辑…"));
  top->addWidget(editProfiles_);
  top->addStretch(1);
  layout->addLayout(top);

  auto* commands = new QHBoxLayout;
  newSession_ = makeButton(QString(), "NewSession", central);
  texts_.text(newSession_, QT_TR_NOOP("新建分选"));
  finish_ = makeButton(QString(), "FinishSession", central);
  texts_.text(finish_, QT_TR_NOOP("结束分选"));
  exportWorkbook_ = makeButton(QString(), "ExportWorkbook", central);
  texts_.text(exportWorkbook_, QT_TR_NOOP("导出工作簿"));
  exportCsv_ = makeButton(QString(), "ExportCsv", central);
  texts_.text(exportCsv_, QT_TR_NOOP("导出CSV"));
  pack_ = makeButton(QString(), "PackButton", central);
  texts_.text(pack_, QT_TR_NOOP("组包…"));
  texts_.toolTip(pack_, QT_TR_NOOP("按等级挑选电池，组成串并联电池组"));
  labels_ = makeButton(QString(), "WorkbenchLabels", central);
  texts_.text(labels_, QT_TR_NOOP("打印标签…"));
  texts_.toolTip(labels_, QT_TR_NOOP("为本会话的电池打印标签（条码为电池编号）"));
  for (QPushButton* b : {newSession_, finish_, exportWorkbook_, exportCsv_, pack_, labels_}) commands->addWidget(b);
  packLabel_ = new QLabel(central);
  packLabel_->setObjectName(QStringLiteral("PackState"));
  packLabel_->setTextFormat(Qt::PlainText);
  commands->addWidget(packLabel_);
  commands->addSpacing(12);
  capture_ = makeButton(QString(), "CaptureButton", central);
  texts_.text(capture_, QT_TR_NOOP("手动采集 (F2)"));
  texts_.toolTip(capture_, QT_TR_NOOP("采集表笔上的读数（键盘 F2）"));
  commands->addWidget(capture_);
  pause_ = makeButton(QString(), "PauseCapture", central);
  // Checked means paused. The caption depends on that state, so it comes from pauseText and is
  // renewed by setPaused and retranslateUi rather than through texts_.
  pause_->setCheckable(true);
  pause_->setText(pauseText());
  texts_.toolTip(pause_, QT_TR_NOOP("暂停自动采集；F2 仍可手动采集"));
  commands->addWidget(pause_);
  commands->addSpacing(12);
  commands->addWidget(label(QT_TR_NOOP("采样间隔")));
  poll_ = new QSpinBox(central);
  poll_->setObjectName(QStringLiteral("PollInterval"));
  poll_->setRange(kMinPollIntervalMs, kMaxPollIntervalMs);
  poll_->setSingleStep(kPollStepMs);
  poll_->setValue(kDefaultWorkbenchPollMs);
  poll_->setSuffix(QStringLiteral(" ms"));
  poll_->setFocusPolicy(Qt::ClickFocus);
  commands->addWidget(poll_);
  commands->addSpacing(12);
  session_ = new QLabel(central);
  session_->setObjectName(QStringLiteral("SessionLabel"));
  session_->setTextFormat(Qt::PlainText);
  commands->addWidget(session_, 1);
  layout->addLayout(commands);

  auto* split = new QSplitter(Qt::Horizontal, central);
  split->setObjectName(QStringLiteral("TableSideSplitter"));
  // The cells reach the table through two layers: the model keeps them in the controller's order,
  // and the proxy reorders them for display. A row number from the controller is therefore a
  // source row and must go through mapFromSource before it is used on the table, and a row from
  // the table through mapToSource before it goes back.
  model_ = new WorkbenchCellsModel(this);
  proxy_ = new QSortFilterProxyModel(this);
  proxy_->setSourceModel(model_);
  proxy_->setSortRole(kWorkbenchSortRole);
  table_ = new QTableView;
  table_->setObjectName(QStringLiteral("CellsTable"));
  table_->setModel(proxy_);
  // Turning sorting on makes Qt sort at once by the header's current section. The indicator and
  // the proxy are reset to -1 after it, not before, or that first sort would undo the capture
  // order.
  table_->setSortingEnabled(true);
  // Capture order until the operator sorts by a column.
  table_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  proxy_->sort(-1);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setFocusPolicy(Qt::NoFocus);
  table_->setToolTip(QString());
  table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table_->verticalHeader()->setDefaultSectionSize(24);
  table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  QFont tableFont = table_->font();
  tableFont.setPixelSize(kTableFontPixels);
  table_->setFont(tableFont);
  // The table above, the trend and the histograms below it.
  auto* left = new QSplitter(Qt::Vertical, split);
  left->setObjectName(QStringLiteral("TablePlotsSplitter"));
  left->addWidget(table_);
  left->addWidget(buildPlots(left));
  // Stretch factors share out extra height 3 to 2 between table and plots. The outer splitter
  // below gives extra width to the left side alone, since the side panel is held between a minimum
  // and a maximum width.
  left->setStretchFactor(0, 3);
  left->setStretchFactor(1, 2);
  split->addWidget(left);
  split->addWidget(buildSidePanel(split));
  split->setStretchFactor(0, 1);
  split->setStretchFactor(1, 0);
  layout->addWidget(split, 1);
  setCentralWidget(central);

  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("WorkbenchStatus"));
  status_->setTextFormat(Qt::PlainText);
  statusBar()->addWidget(status_, 1);
}

// Builds the trend with its time span chooser and, beside it, the histogram. Both are fed from
// elsewhere: liveReading and captured add to the trend, while refreshHistogram replaces the
// histogram's data as a whole.
QWidget* WorkbenchWindow::buildPlots(QWidget* parent) {
  auto* plots = new QWidget(parent);
  auto* row = new QHBoxLayout(plots);
  row->setContentsMargins(0, 0, 0, 0);
  auto* trendColumn = new QVBoxLayout;
  auto* trendBar = new QHBoxLayout;
  auto* trendLabel = new QLabel(plots);
  texts_.text(trendLabel, QT_TR_NOOP("趋势"));
  trendBar->addWidget(trendLabel);
  trendBar->addStretch(1);
  trendWindow_ = new QComboBox(plots);
  trendWindow_->setObjectName(QStringLiteral("TrendWindow"));
  trendWindow_->setFocusPolicy(Qt::ClickFocus);
  // The item data is the span in milliseconds, and the caption is worked out from it when the text
  // is set: 5 minutes is stored as 300000, and 300000 / 60000 gives the 5 put into the text.
  for (int minutes : {1, 2, 5, 10}) trendWindow_->addItem(QString(), minutes * 60 * 1000);
  texts_.add(trendWindow_, QT_TR_NOOP("%1 分钟"), [this](const QString& t) {
    for (int i = 0; i < trendWindow_->count(); ++i)
      trendWindow_->setItemText(i, t.arg(trendWindow_->itemData(i).toLongLong() / (60 * 1000)));
  });
  trendBar->addWidget(trendWindow_);
  trendColumn->addLayout(trendBar);
  trend_ = new TrendChart(plots);
  trend_->setMinimumHeight(180);
  trendColumn->addWidget(trend_, 1);
  row->addLayout(trendColumn, 3);
  histogram_ = new HistogramChart(plots);
  histogram_->setMinimumHeight(180);
  // The numbers passed on are positions in the data set by refreshHistogram, which follows the
  // order of the controller's cells. That is also the model's row order, so selectCells can use
  // them as source rows directly.
  histogram_->setBarClicked([this](const std::vector<std::size_t>& cells) { selectCells(cells); });
  row->addWidget(histogram_, 2);
  // Connected last because the handler uses trend_, which does not exist yet when the items are
  // added; adding the first item already changes the current index.
  connect(trendWindow_, &QComboBox::currentIndexChanged, this,
          [this](int i) { trend_->setWindowMs(trendWindow_->itemData(i).toLongLong()); });
  return plots;
}

// Rebuilds the whole input from the controller's profile and cells. Names, colours and the grade
// numbers given to the cells share one numbering: the profile's bins in order, then the reject
// grade. The bins and the extra entry must stay in that order or bars take the wrong colour.
void WorkbenchWindow::refreshHistogram() {
  HistogramInput in;
  const auto& profile = controller_->profile();
  for (const auto& bin : profile.bins) {
    in.gradeNames << fromUtf8(bin.name);
    in.gradeColours.push_back(colourOf(profile, bin.name));
  }
  in.gradeNames << QString::fromLatin1(sorting::kRejectGrade);
  in.gradeColours.push_back(colourOf(profile, sorting::kRejectGrade));
  for (const auto& cell : controller_->cells()) {
    in.resistanceMilliohm.push_back(cell.resistanceMilliohm);
    in.voltageVolt.push_back(cell.voltageVolt);
    // Starts at the index of the reject entry, which follows the bins, so a grade that matches no
    // bin counts as rejected. With bins A, B and C, a cell graded B gets 1, while one with the
    // reject grade or an unknown name keeps 3.
    int g = static_cast<int>(profile.bins.size());
    for (std::size_t b = 0; b < profile.bins.size(); ++b)
      if (profile.bins[b].name == cell.grade) g = static_cast<int>(b);
    in.grades.push_back(g);
  }
  histogram_->setData(in);
}

// Takes source rows, as the histogram hands them over, and selects them where the proxy currently
// shows them. An empty list clears the selection and leaves the scroll position alone.
void WorkbenchWindow::selectCells(const std::vector<std::size_t>& cells) {
  QItemSelection selection;
  for (std::size_t row : cells) {
    const QModelIndex at = proxy_->mapFromSource(model_->index(static_cast<int>(row), 0));
    // The range runs from the first column to the last, so the whole row is selected. A source row
    // with no place in the proxy gives an invalid index and is skipped.
    if (at.isValid()) selection.select(at, at.siblingAtColumn(proxy_->columnCount() - 1));
  }
  table_->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  // The first of them as the table shows them (sorted or not) comes into view.
  int top = -1;
  // Looks for the smallest displayed row, not the first entry of the list. If source rows 2 and 7
  // are displayed at 5 and 1, the table scrolls to 1.
  for (std::size_t row : cells) {
    const int at = proxy_->mapFromSource(model_->index(static_cast<int>(row), 0)).row();
    if (at >= 0 && (top < 0 || at < top)) top = at;
  }
  if (top >= 0) table_->scrollTo(proxy_->index(top, 0), QAbstractItemView::PositionAtTop);
}

// The dialog works on the controller by reference and blocks here until it closes. The pack label
// is not touched in this method; it changes through packChanged.
void WorkbenchWindow::packClicked() {
  PackDialog dialog(*controller_, seams_.exportFolder, seams_.openFile, this);
  dialog.exec();
  focusId();
}

// Builds the panel on the right: the result of the last capture or re-measurement in large type
// with the live reading below it, then the statistics. The lower box takes the spare height.
QWidget* WorkbenchWindow::buildSidePanel(QWidget* parent) {
  auto* side = new QWidget(parent);
  side->setMinimumWidth(kStatisticsWidth);
  side->setMaximumWidth(kStatisticsWidth + 80);
  auto* column = new QVBoxLayout(side);
  column->setContentsMargins(0, 0, 0, 0);

  auto* last = new QGroupBox(side);
  // Kept as a member with no title yet, because the title depends on the mode; showModeText sets
  // it.
  lastBox_ = last;
  auto* lastLayout = new QVBoxLayout(last);
  lastGrade_ = new QLabel(kNoValue, last);
  lastGrade_->setObjectName(QStringLiteral("LastGrade"));
  lastGrade_->setAlignment(Qt::AlignCenter);
  lastGrade_->setTextFormat(Qt::PlainText);
  lastGrade_->setAutoFillBackground(true);
  lastGrade_->setFont(makeFont({{QStringLiteral("DejaVu Sans")}, kLastGradePixels, 0, true}));
  lastCell_ = new QLabel(last);
  lastCell_->setObjectName(QStringLiteral("LastCell"));
  lastCell_->setAlignment(Qt::AlignCenter);
  lastCell_->setTextFormat(Qt::PlainText);
  lastRecord_ = new QLabel(last);
  lastRecord_->setObjectName(QStringLiteral("LastRecord"));
  lastRecord_->setAlignment(Qt::AlignCenter);
  lastRecord_->setTextFormat(Qt::PlainText);
  lastRecord_->setWordWrap(true);
  live_ = new QLabel(last);
  live_->setObjectName(QStringLiteral("LiveReading"));
  live_->setAlignment(Qt::AlignCenter);
  live_->setTextFormat(Qt::PlainText);
  lastLayout->addWidget(lastGrade_);
  lastLayout->addWidget(lastCell_);
  lastLayout->addWidget(lastRecord_);
  lastLayout->addWidget(live_);
  column->addWidget(last);
  column->addWidget(buildStatistics(side), 1);
  return side;
}

QWidget* WorkbenchWindow::buildStatistics(QWidget* parent) {
  auto* box = new QGroupBox(parent);
  texts_.title(box, QT_TR_NOOP("统计"));
  const auto label = [this, box](const char* source) {
    auto* l = new QLabel(box);
    texts_.text(l, source);
    return l;
  };
  box->setObjectName(QStringLiteral("StatisticsPanel"));
  auto* v = new QVBoxLayout(box);
  auto* grid = new QGridLayout;
  grid->addWidget(label(QT_TR_NOOP("电池数")), 0, 0);
  count_ = valueLabel("StatCount", box);
  count_->setText(QStringLiteral("0"));
  grid->addWidget(count_, 0, 1, 1, 2);
  grid->addWidget(label(QT_TR_NOOP("内阻(mΩ)")), 1, 1, Qt::AlignRight);
  grid->addWidget(label(QT_TR_NOOP("电压(V)")), 1, 2, Qt::AlignRight);
  // A table of pointers to members lets one entry fill the same field in both resistance_ and
  // voltage_. A new figure needs a field in SummaryLabels, an entry here and a line in
  // statisticsChanged that sets its text.
  const struct {
    const char* title;
    QLabel* SummaryLabels::*member;
    const char* r;
    const char* v;
  } rows[] = {{QT_TR_NOOP("平均值"), &SummaryLabels::mean, "StatMeanR", "StatMeanV"},
              {QT_TR_NOOP("标准差"), &SummaryLabels::sd, "StatSdR", "StatSdV"},
              {QT_TR_NOOP("最小值"), &SummaryLabels::min, "StatMinR", "StatMinV"},
              {QT_TR_NOOP("最大值"), &SummaryLabels::max, "StatMaxR", "StatMaxV"},
              {QT_TR_NOOP("极差"), &SummaryLabels::range, "StatRangeR", "StatRangeV"}};
  // Grid rows 0 and 1 hold the count and the two column headings, so the five figures take rows 2
  // to 6.
  int row = 2;
  for (const auto& r : rows) {
    grid->addWidget(label(r.title), row, 0);
    resistance_.*r.member = valueLabel(r.r, box);
    voltage_.*r.member = valueLabel(r.v, box);
    grid->addWidget(resistance_.*r.member, row, 1);
    grid->addWidget(voltage_.*r.member, row, 2);
    ++row;
  }
  v->addLayout(grid);

  grades_ = new QTableWidget(0, 3, box);
  grades_->setObjectName(QStringLiteral("GradeCounts"));
  texts_.headers(grades_, {QT_TR_NOOP("等级"), QT_TR_NOOP("数量"), QT_TR_NOOP("占比")});
  grades_->verticalHeader()->hide();
  grades_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grades_->setSelectionMode(QAbstractItemView::NoSelection);
  grades_->setFocusPolicy(Qt::NoFocus);
  grades_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  v->addWidget(grades_, 1);

  auto* outlierRow = new QHBoxLayout;
  outlierRow->addWidget(label(QT_TR_NOOP("离群值（超过3个标准差）")));
  outliers_ = valueLabel("StatOutliers", box);
  outliers_->setText(QStringLiteral("0"));
  outlierRow->addWidget(outliers_);
  v->addLayout(outlierRow);
  return box;
}

// Connects the controls once the controller exists. The profile and mode choosers use activated,
// which fires for the operator's choice and not when code changes the index. valueChanged and
// toggled do fire for changes from code, so the methods that set those controls block their
// signals first.
void WorkbenchWindow::bindCommands() {
  connect(idField_, &QLineEdit::returnPressed, this, &WorkbenchWindow::idEntered);
  // Fires on Enter and when the field loses the focus, so a prefix is judged as a whole and not
  // while it is half typed.
  connect(prefix_, &QLineEdit::editingFinished, this, [this] {
    idCounterEdited();
    focusId();
  });
  // Any edit (a key, a paste) makes the field the operator's typing, not the ID shown.
  connect(idField_, &QLineEdit::textEdited, this, [this] { idShown_ = false; });
  // The number takes effect as it changes, but the focus goes back to the ID field only on
  // editingFinished. Moving it on valueChanged would throw the operator out of the box after the
  // first digit.
  connect(counter_, &QSpinBox::valueChanged, this, [this] { idCounterEdited(); });
  connect(counter_, &QSpinBox::editingFinished, this, &WorkbenchWindow::focusId);
  connect(profileChooser_, &QComboBox::activated, this, &WorkbenchWindow::chooseProfile);
  connect(modeChooser_, &QComboBox::activated, this,
          [this](int i) { setMode(static_cast<WorkbenchMode>(modeChooser_->itemData(i).toInt())); });
  // The index comes from the table and so counts rows as displayed; rowActivated turns it into a
  // source row.
  connect(table_, &QTableView::doubleClicked, this, [this](const QModelIndex& at) { rowActivated(at.row()); });
  connect(editProfiles_, &QPushButton::clicked, this, &WorkbenchWindow::editProfiles);
  connect(poll_, &QSpinBox::valueChanged, this, &WorkbenchWindow::setPollInterval);
  connect(poll_, &QSpinBox::editingFinished, this, &WorkbenchWindow::focusId);
  connect(pause_, &QPushButton::toggled, this, &WorkbenchWindow::setPaused);
  connect(newSession_, &QPushButton::clicked, this, &WorkbenchWindow::newSessionClicked);
  connect(labels_, &QPushButton::clicked, this, &WorkbenchWindow::printLabels);
  connect(finish_, &QPushButton::clicked, this, &WorkbenchWindow::finishClicked);
  connect(exportWorkbook_, &QPushButton::clicked, this, &WorkbenchWindow::exportWorkbookClicked);
  connect(exportCsv_, &QPushButton::clicked, this, &WorkbenchWindow::exportCsvClicked);
  connect(pack_, &QPushButton::clicked, this, &WorkbenchWindow::packClicked);
  connect(resumeButton_, &QPushButton::clicked, this, &WorkbenchWindow::resumeClicked);
  connect(declineButton_, &QPushButton::clicked, this, &WorkbenchWindow::declineResumeClicked);
  connect(capture_, &QPushButton::clicked, this, &WorkbenchWindow::captureByHand);
  connect(regradeButton_, &QPushButton::clicked, this, &WorkbenchWindow::regradeClicked);
  connect(keepGradesButton_, &QPushButton::clicked, this, &WorkbenchWindow::keepGradesClicked);
  connect(feedLive_, &QPushButton::clicked, this, [this] {
    if (seams_.showLive) seams_.showLive();
    focusId();
  });
  // For when the focus is not in the ID field (which handles both keys itself).
  auto* captureKey = new QShortcut(QKeySequence(kCaptureKey), this);
  connect(captureKey, &QShortcut::activated, this, &WorkbenchWindow::captureByHand);
  auto* undoKey = new QShortcut(QKeySequence::Undo, this);
  connect(undoKey, &QShortcut::activated, this, &WorkbenchWindow::undo);
}

// --- profiles ---

void WorkbenchWindow::loadProfiles() {
  // The qualified name is needed: inside this class a plain loadProfiles would find this method,
  // not the free function of the same name.
  const ProfilesLoaded loaded = varnodek::loadProfiles(seams_.profilesPath);
  profiles_ = loaded.profiles;
  const QString remembered = seams_.settings ? seams_.settings->value(kSettingProfile).toString() : QString();
  // The remembered name may be empty or no longer in the list; fillChooser then settles on the
  // first profile.
  fillChooser(remembered);
  if (!loaded.problem.isEmpty()) setStatusText(loaded.problem);
}

// Refills the chooser in the order of profiles_, because chosenProfile and chooseProfile use its
// index directly as an index into that vector. The two must change together. Signals are blocked
// while the list is cleared and filled, and a name that is not found selects the first entry.
void WorkbenchWindow::fillChooser(const QString& select) {
  const QSignalBlocker quiet(profileChooser_);
  profileChooser_->clear();
  for (const auto& p : profiles_) profileChooser_->addItem(fromUtf8(p.name));
  const int at = profileChooser_->findText(select);
  profileChooser_->setCurrentIndex(at >= 0 ? at : 0);
}

// An index outside the list, such as -1 for no selection, falls back to the first profile. The
// list must not be empty: at(0) would then throw. setProfiles keeps to this by ignoring an empty
// list.
const sorting::GradeProfile& WorkbenchWindow::chosenProfile() const {
  const int i = profileChooser_->currentIndex();
  return profiles_.at(i >= 0 && i < static_cast<int>(profiles_.size()) ? static_cast<std::size_t>(i) : 0);
}

// The choice is carried over by name, taken before the chooser is refilled. A profile that was
// renamed or deleted is not found again, and the first one is selected.
void WorkbenchWindow::setProfiles(const std::vector<sorting::GradeProfile>& profiles) {
  if (profiles.empty()) return;
  const QString chosen = profileChooser_->currentText();
  profiles_ = profiles;
  fillChooser(chosen);
}

void WorkbenchWindow::chooseProfile(int index) {
  if (index < 0 || index >= static_cast<int>(profiles_.size())) return;
  const sorting::GradeProfile& profile = profiles_[static_cast<std::size_t>(index)];
  const QString name = fromUtf8(profile.name);
  // Remembered before the controller is asked, because the choice holds either way: if this
  // session keeps its own profile, newSessionClicked reads the chooser for the next one.
  if (seams_.settings) seams_.settings->setValue(kSettingProfile, name);
  if (controller_->chooseProfile(profile) == WorkbenchController::ProfileChoice::kNextSession)
    setStatusText(tr("分选方案“%1”将用于下一个分选会话（本会话已有电池）。").arg(name));
  focusId();
}

void WorkbenchWindow::editProfiles() {
  ProfileDialog dialog(profiles_, seams_.profilesPath, this);
  if (dialog.exec() == QDialog::Accepted) profilesSaved(dialog.saved());
  focusId();
}

// Takes the new list into the chooser, then asks the controller what the edit means for the
// running session and adds that answer to the saved message. A session with graded cells is not
// regraded here: the edited profile is put aside in regradeTo_ and the bar lets the operator
// decide.
void WorkbenchWindow::profilesSaved(const std::vector<sorting::GradeProfile>& saved) {
  {
    setProfiles(saved);
    QString text = tr("分选方案已保存到 %1。").arg(pathText(seams_.profilesPath));
    const auto edit = controller_->profilesEdited(saved);
    // Read after profilesEdited, so when the edit was applied to the session the message names the
    // profile now in use.
    const QString session = fromUtf8(controller_->profile().name);
    switch (edit.kind) {
      case WorkbenchController::ProfileEdit::kNotThisSession:
        text += tr("新的分选会话使用修改后的方案。");
        break;
      case WorkbenchController::ProfileEdit::kApplied:
        text += tr("本会话还没有电池，已改用修改后的方案“%1”。").arg(session);
        break;
      case WorkbenchController::ProfileEdit::kRegradeOffered:
        // Set before the text is built, since showRegradeText returns at once while regradeTo_ is
        // empty. It stays set until the operator decides or the session changes, and doubles as
        // the sign that an offer is pending.
        regradeTo_ = edit.edited;
        showRegradeText();
        regradeBar_->show();
        text += tr("本会话仍按修改前的方案分级；下一个分选会话使用修改后的方案。");
        break;
      case WorkbenchController::ProfileEdit::kProfileGone:
        text += tr("本会话的方案“%1”已改名或删除，本会话仍按原方案分级。").arg(session);
        break;
    }
    setStatusText(text);
  }
}

void WorkbenchWindow::regradeClicked() {
  if (!regradeTo_) return;
  const auto done = controller_->regrade(*regradeTo_);
  // On failure both the offer and its bar stay, so the operator can press the button again or keep
  // the grades.
  if (!done.ok) {
    setStatusText(tr("重新分级失败，分级未改变：%1").arg(done.error));
    return;
  }
  regradeTo_.reset();
  regradeBar_->hide();
  setStatusText(tr("已按修改后的方案重新分级：%1 节电池的等级改变，原等级保存在测量记录中。").arg(done.changed));
  focusId();
}

// Drops the offer without telling the controller, as nothing about the session changes.
void WorkbenchWindow::keepGradesClicked() {
  regradeTo_.reset();
  regradeBar_->hide();
  setStatusText(tr("本会话保持原分级；下一个分选会话使用修改后的方案。"));
  focusId();
}

void WorkbenchWindow::showRegradeText() {
  if (!regradeTo_) return;
  regradeText_->setText(tr("分选方案“%1”已修改：本会话的 %2 节电池仍按修改前的方案分级。")
                            .arg(fromUtf8(regradeTo_->name))
                            .arg(controller_->cells().size()));
}

// --- sessions ---

void WorkbenchWindow::start() {
  // A new session is opened before earlier ones are offered, so readings have somewhere to go
  // while the operator has yet to answer the bar.
  controller_->newSession(chosenProfile());
  controller_->offerResume();
}

void WorkbenchWindow::newSessionClicked() {
  // A pending regrade belongs to the session being left. Kept, it would apply the edited profile
  // to cells of another session. finishClicked and a successful resume drop it for the same
  // reason.
  regradeTo_.reset();
  regradeBar_->hide();
  controller_->newSession(chosenProfile());
  setStatusText(tr("新的分选会话 %1").arg(controller_->sessionName()));
  focusId();
}

void WorkbenchWindow::finishClicked() {
  if (!controller_->hasSession()) return;
  // Counted before the session is ended, because the message reports the number the session had.
  const std::size_t n = controller_->cells().size();
  controller_->finishSession();
  regradeTo_.reset();
  regradeBar_->hide();
  setStatusText(tr("分选会话 %1 已结束（%2 节电池）。按“新建分选”开始下一批。")
                    .arg(controller_->sessionName())
                    .arg(n));
  focusId();
}

void WorkbenchWindow::resumeClicked() {
  // The chooser's index is the index into offered_; showResumeText keeps the two in step. With a
  // single offer the chooser is hidden, but its current index is still 0, so this works the same
  // way.
  const int at = resumeChooser_->currentIndex();
  if (at < 0 || at >= static_cast<int>(offered_.size())) return;
  // A copy, not a reference: resumeOffered assigns a new list to offered_, and if that happens
  // during resume() a reference would dangle before the name is used in the messages.
  const log::SortSessionRow offer = offered_[static_cast<std::size_t>(at)];
  using Outcome = WorkbenchController::ResumeOutcome;
  const Outcome done = controller_->resume(offer.id);
  const QString name = fromUtf8(offer.name);
  // Each failure ends with a return, so the regrade offer and the bars stay as they were and the
  // operator can try another session.
  switch (done.kind) {
    case Outcome::kResumed: break;
    case Outcome::kProfileUnreadable:
      setStatusText(tr("无法继续会话 %1：其分选方案无法读取（%2）。电池数据仍在测量记录中。").arg(name, done.detail));
      return;
    case Outcome::kLogFailed:
      setStatusText(tr("无法继续会话 %1：测量记录读取失败（%2）。").arg(name, done.detail));
      return;
    case Outcome::kNotFound:
    case Outcome::kNoLog:
      setStatusText(tr("无法继续会话 %1：测量记录中没有这个会话。").arg(name));
      return;
  }
  regradeTo_.reset();
  regradeBar_->hide();
  QString text = tr("继续分选会话 %1（%2 节电池）").arg(name).arg(done.cells);
  // Cells taken while the offer showed stay in the log under the session they went to.
  if (done.meanwhileCells > 0)
    text += tr("；此前采集的 %1 节电池保存在会话 %2 中").arg(done.meanwhileCells).arg(done.meanwhileName);
  setStatusText(text + tr("。"));
  focusId();
}

void WorkbenchWindow::declineResumeClicked() {
  controller_->declineResume();
  focusId();
}

// --- capture ---

void WorkbenchWindow::liveReading(const LiveSample& sample, log::TimeMs hostMs) {
  // The reading on the probes as the main window shows it, so the operator sees contact.
  lastLive_ = tr("实时 %1 %2  %3 V")
                  .arg(QString::fromStdString(sample.resistance.text).trimmed(),
                       QString::fromStdString(sample.resistance.unit.value_or("")),
                       QString::fromStdString(sample.voltage.text).trimmed());
  live_->setText(lastLive_);
  // The label shows the instrument's own text, while the trend gets the numeric values and the
  // host's time. captured marks the trend with the cell's capturedMs, so both times need to run on
  // the same clock.
  trend_->addReading(hostMs, sample.values.resistanceMilliohm.value, sample.values.voltageVolt.value);
}

QString WorkbenchWindow::liveText() const { return live_->text(); }
QString WorkbenchWindow::lastGradeText() const { return lastGrade_->text(); }
// isHidden asks about the bar itself; isVisible would also be false while the window as a whole is
// not shown.
QString WorkbenchWindow::feedText() const { return feedBar_->isHidden() ? QString() : feedText_->text(); }

// Stores the feed state, since showFeedText needs it again after a change of language. Anything
// but kReadings greys the live text and shows the bar; liveReading does not touch the colour, so
// the text stays grey until a call with kReadings.
void WorkbenchWindow::feedChanged(Feed feed) {
  feed_ = feed;
  liveGreyed_ = feed != Feed::kReadings;
  // The last reading stays readable but plainly old, as the main window's stale panel.
  if (liveGreyed_) {
    setColour(live_, QPalette::WindowText, kGreyText);
  } else {
    // An empty palette removes the grey set here and lets the label inherit its colours again,
    // which follows the desktop's theme where a fixed black would not.
    live_->setPalette(QPalette());
  }
  showFeedText();
  feedBar_->setVisible(liveGreyed_);
  // The button is shown only when the main window is out of live mode, which it can cure. When
  // readings have stopped for another reason, switching the mode would not bring them back.
  feedLive_->setVisible(feed == Feed::kNotLive && seams_.showLive);
}

void WorkbenchWindow::showFeedText() {
  switch (feed_) {
    case Feed::kReadings: feedText_->clear(); break;
    case Feed::kNotLive:
      feedText_->setText(tr("主窗口不在实时测量模式（历史数据）：没有实时读数，自动采集已停止。"));
      break;
    case Feed::kNoReading:
      feedText_->setText(tr("超过 3 秒未收到读数（仪器未连接、关机或线缆松动）：自动采集已停止，读数恢复后继续。"));
      break;
  }
}

// The cell is copied, as it is drawn again later, after a mode or language change, when the
// pointer may no longer be good. A null pointer means there is no last capture and empties the
// display. In the self-discharge mode it is just remembered, so that it does not cover the
// re-measurement's result.
void WorkbenchWindow::lastCaptureChanged(const WorkbenchCell* cell) {
  lastCapture_ = cell ? std::optional<WorkbenchCell>(*cell) : std::nullopt;
  if (mode_ == WorkbenchMode::kSorting) showLastCapture();
}

// Draws the result box from stored state alone, which is why it can be called again at will. The
// mode decides the source: lastRemeasure_ in the self-discharge mode, lastCapture_ when sorting.
// Each path must set or clear the grade, its colours, the cell line and the record line, or
// something of the previous battery would remain.
void WorkbenchWindow::showLastCapture() {
  const auto plain = [this] {
    lastGrade_->setText(kNoValue);
    lastGrade_->setPalette(QPalette());
    lastCell_->clear();
    lastRecord_->clear();
  };
  if (mode_ == WorkbenchMode::kSelfDischarge) {
    plain();
    if (!lastRemeasure_) return;
    const SelfDischargeOutcome& o = *lastRemeasure_;
    lastCell_->setText(fromUtf8(o.cellId));
    // Without a recorded result there is no figure to show, so the box gives the ID and the reason
    // and leaves the grade field at its dash.
    if (o.kind != SelfDischargeOutcome::kRecorded) {
      lastRecord_->setText(selfDischargeText(o));
      return;
    }
    using Verdict = log::SelfDischargeVerdictCode;
    // Green for within the limit, red for over it, grey when there was no verdict. The text colour
    // is derived from the background so that it stays readable on each of them.
    const QRgb colour = o.verdict == Verdict::kWithin ? qRgb(0x2E, 0x7D, 0x32)
                        : o.verdict == Verdict::kOver ? qRgb(0xC6, 0x28, 0x28)
                                                      : qRgb(0x75, 0x75, 0x75);
    // Unjudged (no limit in the profile): the figure itself, large.
    lastGrade_->setText(o.verdict == Verdict::kWithin ? tr("合格")
                        : o.verdict == Verdict::kOver ? tr("超限")
                                                      : QString::number(o.measured.dropMillivoltPerDay, 'f', 2));
    setColour(lastGrade_, QPalette::Window, colour);
    setColour(lastGrade_, QPalette::WindowText, textColourOn(QColor(colour)).rgb());
    lastCell_->setText(tr("%1   %2 mV/天").arg(fromUtf8(o.cellId), QString::number(o.measured.dropMillivoltPerDay, 'f', 2)));
    // The rest is divided as double, because whole-number division would drop the part of a day:
    // one and a half times kMsPerDay reads 1.5. The limit and the overall grade are optional and
    // are added below when present.
    QString figures = tr("压降 %1 mV · 静置 %2 天\n上次 %3 V（%4）· 本次 %5 V")
                          .arg(QString::number(o.measured.dropMillivolt, 'f', 1),
                               QString::number(static_cast<double>(o.measured.restMs) / cells::kMsPerDay, 'f', 1),
                               WorkbenchCellsModel::voltageText(o.measured.earlier.voltageVolt),
                               QDateTime::fromMSecsSinceEpoch(o.measured.earlier.atMs).toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                               WorkbenchCellsModel::voltageText(o.voltageVolt));
    if (o.limitMillivoltPerDay) figures += tr(" · 限值 %1 mV/天").arg(QString::number(*o.limitMillivoltPerDay, 'g', 6));
    if (o.grade) figures += tr(" · 综合等级 %1").arg(fromUtf8(*o.grade));
    lastRecord_->setText(figures);
    return;
  }
  if (!lastCapture_) {
    plain();
    return;
  }
  const WorkbenchCell& c = *lastCapture_;
  // Looked up in the controller's current profile on each drawing, so the colour follows the
  // profile in use at that moment.
  const QColor colour = colourOf(controller_->profile(), c.grade);
  lastGrade_->setText(fromUtf8(c.grade));
  setColour(lastGrade_, QPalette::Window, colour.rgb());
  setColour(lastGrade_, QPalette::WindowText, textColourOn(colour).rgb());
  lastCell_->setText(QStringLiteral("%1   %2 mΩ   %3 V")
                         .arg(fromUtf8(c.cellId), WorkbenchCellsModel::resistanceText(c.resistanceMilliohm),
                              WorkbenchCellsModel::voltageText(c.voltageVolt)));
  // A retest of a known battery is plain to see: what it was known as before.
  if (c.onRecord) {
    QString text = tr("档案：%1").arg(WorkbenchCellsModel::onRecordText(c.onRecord));
    if (c.onRecord->lastMeasuredMs)
      text += tr("（上次测量 %1）")
                  .arg(QDateTime::fromMSecsSinceEpoch(*c.onRecord->lastMeasuredMs).toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    lastRecord_->setText(text);
  } else {
    // A battery with nothing on record must clear the line, or it would still show the previous
    // one's history.
    lastRecord_->clear();
  }
}

QString WorkbenchWindow::lastCellText() const { return lastCell_->text(); }
QString WorkbenchWindow::lastRecordText() const { return lastRecord_->text(); }

// --- 自放电复测 ---

void WorkbenchWindow::setMode(WorkbenchMode mode) {
  controller_->setMode(mode);
  focusId();
}

// Brings the window in line with the controller's mode. mode_ is set first because showModeText
// and showLastCapture read it. The last re-measurement is dropped while lastCapture_ is kept, so
// going back to sorting shows the last sorted cell again.
void WorkbenchWindow::modeChanged(WorkbenchMode mode) {
  mode_ = mode;
  const int at = modeChooser_->findData(static_cast<int>(mode));
  if (at >= 0 && modeChooser_->currentIndex() != at) {
    const QSignalBlocker quiet(modeChooser_);
    modeChooser_->setCurrentIndex(at);
  }
  // The counter names sorted cells only; a re-measure takes the ID scanned.
  const bool sorting = mode == WorkbenchMode::kSorting;
  prefix_->setEnabled(sorting);
  counter_->setEnabled(sorting);
  lastRemeasure_.reset();
  // Text half typed in the other mode no longer counts as typing: the next printable key replaces
  // it, and currentIdChanged may overwrite it.
  idShown_ = true;
  showModeText();
  showLastCapture();
  if (!sorting) {
    const double days = static_cast<double>(controller_->selfDischargeRestMs()) / cells::kMsPerDay;
    setStatusText(tr("自放电复测：扫描或输入电池编号，再将表笔接到电池上（与至少 %1 天前的电压比较）。")
                      .arg(QString::number(days, 'g', 6)));
  } else {
    setStatusText(tr("电池分选：稳定的读数即采集为本会话的电池。"));
  }
}

void WorkbenchWindow::showModeText() {
  const bool sorting = mode_ == WorkbenchMode::kSorting;
  lastBox_->setTitle(sorting ? tr("上一节电池") : tr("自放电复测"));
  idField_->setPlaceholderText(sorting ? QString() : tr("扫描或输入要复测的电池编号"));
}

// Puts an outcome into words for the status line and the result box. A preview answers a scanned
// ID before the measurement, so nothing has been lost yet; for a real reading that could not be
// used, notKept adds that it was not recorded.
QString WorkbenchWindow::selfDischargeText(const SelfDischargeOutcome& o) const {
  using Kind = SelfDischargeOutcome::Kind;
  const QString id = fromUtf8(o.cellId);
  const auto when = [](log::TimeMs ms) {
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
  };
  const auto days = [](log::TimeMs ms) { return QString::number(static_cast<double>(ms) / cells::kMsPerDay, 'f', 1); };
  const QString notKept = o.preview ? QString() : tr("本次读数未记录。");
  switch (o.kind) {
    case Kind::kRecorded: {
      // A preview of this kind means the battery can be measured now. Nothing has been stored, so
      // the text gives the earlier voltage and asks for the measurement.
      if (o.preview)
        return tr("电池 %1：上次电压 %2 V（%3，已静置 %4 天）。请测量。")
            .arg(id, WorkbenchCellsModel::voltageText(o.measured.earlier.voltageVolt), when(o.measured.earlier.atMs),
                 days(o.measured.restMs));
      // Stays empty when there was no verdict, and the sentence then closes after the figures.
      QString verdict;
      if (o.verdict == log::SelfDischargeVerdictCode::kWithin) verdict = tr("，合格");
      if (o.verdict == log::SelfDischargeVerdictCode::kOver)
        verdict = tr("，超过限值 %1 mV/天").arg(QString::number(o.limitMillivoltPerDay.value_or(0), 'g', 6));
      return tr("电池 %1：自放电 %2 mV/天（压降 %3 mV，静置 %4 天）%5。已记入电池档案。")
          .arg(id, QString::number(o.measured.dropMillivoltPerDay, 'f', 2), QString::number(o.measured.dropMillivolt, 'f', 1),
               days(o.measured.restMs), verdict);
    }
    case Kind::kNoId: return tr("自放电复测：请先扫描或输入电池编号，再测量。") + notKept;
    case Kind::kUnknownId: return tr("电池档案中没有编号 %1，请检查编号。").arg(id) + notKept;
    case Kind::kNoEarlierVoltage: return tr("电池 %1 没有先前测得的电压，无法计算自放电。").arg(id) + notKept;
    case Kind::kTooSoon:
      return tr("电池 %1 静置不足 %2 天：%3 之后才能复测。")
                 .arg(id, days(o.minimumRestMs), when(o.measured.measurableFromMs)) +
             notKept;
    case Kind::kNoRecords: return tr("测量记录不可用，无法自放电复测。") + notKept;
    case Kind::kLogFailed: return tr("测量记录读写失败（%1），自放电结果未记录。").arg(fromUtf8(o.error));
  }
  return {};
}

void WorkbenchWindow::selfDischargeMeasured(const SelfDischargeOutcome& o) {
  setStatusText(selfDischargeText(o));
  // A preview changes the status line only. Storing it would replace the last result in the box
  // with figures that were not measured. The beep below is kept for recorded results, so the
  // operator can tell them by ear from refused ones.
  if (o.preview) return;
  lastRemeasure_ = o;
  showLastCapture();
  if (o.kind == SelfDischargeOutcome::kRecorded) QApplication::beep();
}

// --- the battery records ---

void WorkbenchWindow::rowActivated(int shownRow) {
  // The table may be sorted, so the displayed row is mapped back before the controller is asked. A
  // row that does not exist gives an invalid index, whose row is -1.
  const int row = proxy_->mapToSource(proxy_->index(shownRow, 0)).row();
  using Open = WorkbenchController::OpenRecord;
  switch (controller_->openRecord(row)) {
    case Open::kOpened:
    case Open::kNoRow: break;
    case Open::kNotRecorded: setStatusText(tr("这节电池未写入测量记录，没有档案可打开。")); break;
    case Open::kNoOpener: setStatusText(tr("电池档案不可用。")); break;
  }
}

// Reached from the ID field's key press, the window's shortcut and the button. A capture that was
// taken gets no message here, since the view calls report it; the other outcomes say why nothing
// happened.
void WorkbenchWindow::captureByHand() {
  using Manual = WorkbenchController::ManualCapture;
  switch (controller_->captureNow()) {
    case Manual::kTaken: break;
    case Manual::kNoSession: setStatusText(tr("没有进行中的分选会话：请按“新建分选”。")); break;
    case Manual::kNoFreshReading: setStatusText(tr("没有新的读数，不能采集（见窗口上方的提示）。")); break;
    case Manual::kNothingOnProbes: setStatusText(tr("没有可采集的读数（表笔未接触电池）。")); break;
  }
}

void WorkbenchWindow::undo() {
  using Undo = WorkbenchController::UndoOutcome;
  const Undo done = controller_->undoLast();
  switch (done.kind) {
    case Undo::kUndone: setStatusText(tr("已撤销 %1，请重新测量该电池。").arg(done.cellId)); break;
    case Undo::kNothing: setStatusText(tr("没有可撤销的采集。")); break;
    case Undo::kOtherMode: setStatusText(tr("自放电复测模式下不能撤销分选的采集。")); break;
    case Undo::kFinished:
      setStatusText(tr("分选会话已结束，不能再撤销。如需改动，请继续该会话或新建分选。"));
      break;
    case Undo::kLogFailed:
      setStatusText(tr("无法撤销 %1：测量记录写入失败（%2）。").arg(done.cellId, done.error));
      break;
  }
}

void WorkbenchWindow::setPaused(bool paused) {
  controller_->setPaused(paused);
  // Called from the button, the two already agree. Called from elsewhere, the button is brought
  // into line with its signals blocked, as toggled would otherwise run this method a second time.
  if (pause_->isChecked() != paused) {
    const QSignalBlocker quiet(pause_);
    pause_->setChecked(paused);
  }
  pause_->setText(pauseText());
  setStatusText(paused ? tr("自动采集已暂停；F2 仍可手动采集。") : tr("自动采集已恢复。"));
  focusId();
}

// Rounds to the nearest whole step and then clamps, so the result lies in the allowed range even
// where rounding has left it. With a step of 50, for example, 120 would become 100 and 125 would
// become 150, since lround takes halves away from zero.
void WorkbenchWindow::setPollInterval(int ms) {
  // Whole steps only, inside the host's range.
  const int snapped = std::clamp(static_cast<int>(std::lround(static_cast<double>(ms) / kPollStepMs)) * kPollStepMs,
                                 kMinPollIntervalMs, kMaxPollIntervalMs);
  if (poll_->value() != snapped) {
    // valueChanged is connected to this method, so writing the rounded value back unblocked would
    // run it again.
    const QSignalBlocker quiet(poll_);
    poll_->setValue(snapped);
  }
  controller_->setPollInterval(snapped);
  if (seams_.setPollInterval) seams_.setPollInterval(snapped);
}

int WorkbenchWindow::pollInterval() const { return poll_->value(); }

// --- IDs ---

void WorkbenchWindow::idEntered() {
  const QString typed = idField_->text();
  // Noted before the flag changes. idShown_ must be true by the time the controller is called,
  // because currentIdChanged writes to the field only then; left false, the typed text would stay
  // in the field.
  const bool wasTyped = !idShown_;
  idShown_ = true;
  // Enter on the ID shown changes nothing; typed text (a scan) is the next capture's ID.
  if (!wasTyped) {
    idField_->setText(currentId_);
    return;
  }
  // A re-measure's scan is answered by the controller (what a reading would give).
  const auto outcome = controller_->setTypedId(typed.toStdString());
  switch (outcome.kind) {
    case WorkbenchController::IdOutcome::kTaken:
      flashId(kFlashField);
      // In the self-discharge mode the status line is left alone, because selfDischargeMeasured
      // has its own text for the scan and this one would cover it.
      if (mode_ == WorkbenchMode::kSorting) setStatusText(tr("下一节电池的编号: %1").arg(currentId_));
      break;
    case WorkbenchController::IdOutcome::kRefused:
      // The ID shown is back in the field, so the next scan is not appended to the refused one.
      flashId(kRefusedField);
      setStatusText(outcome.problem);
      break;
    case WorkbenchController::IdOutcome::kNothingTyped: break;
  }
}

void WorkbenchWindow::flashId(QRgb colour) {
  // A scanner's beep says it read the code; this says whether the program took it.
  idFlashing_ = true;
  // The colour lasts until flashTimer takes it back, which it does only while idFlashing_ is set.
  // The timer is shared with the row flash, so starting it here also lengthens a row's flash that
  // is under way.
  setColour(idField_, QPalette::Base, colour);
  flash_.start();
}

// Sends prefix and number to the controller together, whichever of them was edited. It runs for
// each change of the number and for a finished prefix.
void WorkbenchWindow::idCounterEdited() {
  const auto outcome =
      controller_->setIdCounter(prefix_->text().toStdString(), counter_->value(), sorting::kDefaultCounterWidth);
  // The controller's prefix is the valid one. Writing it back replaces a refused entry with the
  // one in force; comparing first leaves the cursor alone when nothing differs.
  const QString prefix = QString::fromStdString(controller_->idPrefix());
  if (prefix_->text() != prefix) prefix_->setText(prefix);
  if (!outcome) {
    setStatusText(outcome.problem);
    return;
  }
  // Reached only after the controller has accepted the pair, so a refused prefix does not find its
  // way into the settings.
  if (seams_.settings) seams_.settings->setValue(kSettingIdPrefix, prefix);
}

void WorkbenchWindow::focusId() { idField_->setFocus(Qt::OtherFocusReason); }

// --- statistics and status ---

void WorkbenchWindow::statisticsChanged(const WorkbenchStatistics& s) {
  // The count of the resistance summary stands for both quantities: with no cells, mean, minimum,
  // maximum and range show a dash instead of a meaningless zero.
  const bool any = s.resistance.count > 0;
  const auto fixed = [](double v, int decimals) { return QString::number(v, 'f', decimals); };
  const auto show = [&](SummaryLabels& l, const sorting::Summary& x, int meanDecimals, int decimals) {
    l.mean->setText(any ? fixed(x.mean, meanDecimals) : kNoValue);
    // The standard deviation is optional by itself and not tied to the count, as a sample
    // deviation needs at least two values. With one cell the mean shows a figure and this line a
    // dash.
    l.sd->setText(x.sampleSd ? fixed(*x.sampleSd, meanDecimals) : kNoValue);
    l.min->setText(any ? fixed(x.min, decimals) : kNoValue);
    l.max->setText(any ? fixed(x.max, decimals) : kNoValue);
    l.range->setText(any ? fixed(x.range, decimals) : kNoValue);
  };
  count_->setText(QString::number(s.resistance.count));
  // One digit more for the mean and spread of the voltage than the instrument shows.
  show(resistance_, s.resistance, 3, 3);
  show(voltage_, s.voltage, 4, 3);

  // Setting the row count drops rows left over from a longer list. setItem hands the new item to
  // the table, which deletes the one it replaces, so nothing is freed here.
  grades_->setRowCount(static_cast<int>(s.grades.size()));
  for (int r = 0; r < static_cast<int>(s.grades.size()); ++r) {
    const sorting::GradeCount& g = s.grades[static_cast<std::size_t>(r)];
    const QColor colour = colourOf(controller_->profile(), g.grade);
    auto* name = new QTableWidgetItem(fromUtf8(g.grade));
    name->setBackground(colour);
    name->setForeground(textColourOn(colour));
    grades_->setItem(r, 0, name);
    auto* count = new QTableWidgetItem(QString::number(g.count));
    count->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grades_->setItem(r, 1, count);
    // The share is a fraction and is shown as a percentage with one decimal: 0.25 becomes 25.0%.
    auto* share = new QTableWidgetItem(any ? fixed(g.share * 100, 1) + QStringLiteral("%") : kNoValue);
    share->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grades_->setItem(r, 2, share);
  }
  // Counted from the marks in the model, not taken from the summary, so the number is current only
  // if outliersChanged has set the marks before this call.
  outliers_->setText(QString::number(model_->outlierCount()));
  // Every change of the cells ends here: capture, retest, Ctrl+Z, a session resumed.
  refreshHistogram();
}

QString WorkbenchWindow::statusText() const { return status_->text(); }
void WorkbenchWindow::setStatusText(const QString& text) { status_->setText(text); }

// --- the view calls ---

void WorkbenchWindow::cellsReset(const std::vector<WorkbenchCell>& cells) {
  // A flash belongs to a row of the old list, so it is ended before the rows are replaced.
  // flashTimer is called by hand because the stopped timer will not fire, and the ID field would
  // otherwise keep its colour.
  flash_.stop();
  flashTimer();
  model_->reset(cells);
}

// The row numbers in this call and the next two are the controller's, which are the model's own,
// so they need no mapping through the proxy.
void WorkbenchWindow::cellAdded(int row, const WorkbenchCell& cell) { model_->add(row, cell); }
void WorkbenchWindow::cellReplaced(int row, const WorkbenchCell& cell) { model_->replace(row, cell); }
void WorkbenchWindow::cellRemoved(int row) { model_->remove(row); }

void WorkbenchWindow::outliersChanged(const std::vector<int>& rows) {
  const auto& cells = controller_->cells();
  // The list says which rows to look at; the mark itself is read from the controller's cell, so
  // the same call both sets and removes it. Rows outside the cells are skipped.
  for (int r : rows)
    if (r >= 0 && r < static_cast<int>(cells.size())) model_->setOutlier(r, cells[static_cast<std::size_t>(r)].outlier);
}

void WorkbenchWindow::currentIdChanged(const QString& id, std::optional<long long> counter) {
  // Stored even while the operator is typing, so that Escape or a refused entry brings back the
  // newest ID and not the one shown when typing began.
  currentId_ = id;
  // The operator's half-typed code is not wiped by a capture.
  if (idShown_) idField_->setText(id);
  // The counter shows the number the next automatic ID takes.
  if (counter && *counter >= counter_->minimum() && *counter <= counter_->maximum()) {
    // valueChanged runs idCounterEdited, which would send the number straight back to the
    // controller as if the operator had entered it.
    const QSignalBlocker quiet(counter_);
    counter_->setValue(static_cast<int>(*counter));
  }
}

// Reports a finished capture: a mark in the trend, a flash of the row and a beep, since the
// operator is looking at the probes. The row has to be in the model already, as it is flashed and
// scrolled to here.
void WorkbenchWindow::captured(int row) {
  const auto& cells = controller_->cells();
  if (row >= 0 && row < static_cast<int>(cells.size())) trend_->addCapture(cells[static_cast<std::size_t>(row)].capturedMs);
  model_->flash(row);
  flash_.start();
  // In a sorted table the new cell may be displayed far from the end, so its place is asked of the
  // proxy.
  table_->scrollTo(proxy_->mapFromSource(model_->index(row, 0)));
  // Qt Multimedia (QSoundEffect) is not installed here: the desktop's own beep it is.
  QApplication::beep();
}

// Ends both kinds of flash, whichever started the timer. The field's palette is reset only if it
// was coloured, and an empty palette returns it to the inherited colours.
void WorkbenchWindow::flashTimer() {
  model_->endFlash();
  if (idFlashing_) {
    idFlashing_ = false;
    idField_->setPalette(QPalette());
  }
}

// Takes over the session's name and profile. The two names are kept because the label is built
// again after a change of language.
void WorkbenchWindow::sessionChanged(const QString& name, const QString& profileName) {
  model_->setProfile(controller_->profile());
  sessionName_ = name;
  sessionProfile_ = profileName;
  showSessionText();
  const int at = profileChooser_->findText(profileName);
  // A resumed session may use a profile that is no longer in the list; the chooser then keeps its
  // selection.
  if (at >= 0) {
    const QSignalBlocker quiet(profileChooser_);
    profileChooser_->setCurrentIndex(at);
  }
}

void WorkbenchWindow::resumeOffered(const std::vector<log::SortSessionRow>& sessions) {
  offered_ = sessions;
  showResumeText();
  // The text is prepared first, so the bar does not appear with the old offer in it. An empty list
  // hides the bar, which is how an offer is withdrawn.
  resumeBar_->setVisible(!sessions.empty());
}

void WorkbenchWindow::packChanged(PackState state) {
  packState_ = state;
  showPackText();
}

// Draws the label from packState_, so both packChanged and retranslateUi can use it.
void WorkbenchWindow::showPackText() {
  switch (packState_) {
    case PackState::kNone: packLabel_->clear(); break;
    case PackState::kCurrent:
      if (const auto& p = controller_->pack()) {
        packLabel_->setText(tr("组包 %1S%2P").arg(p->series).arg(p->parallel));
        // Takes back the red that an outdated pack left on the label.
        packLabel_->setPalette(QPalette());
      }
      break;
    case PackState::kOutOfDate:
      packLabel_->setText(tr("组包已过期"));
      setColour(packLabel_, QPalette::WindowText, qRgb(0xC6, 0x28, 0x28));
      break;
  }
  packLabel_->setToolTip(packState_ == PackState::kOutOfDate
                             ? tr("组包中的电池已撤销、复测或重新分级：导出时不含分组，请重新组包。")
                             : QString());
}

// --- exports ---

void WorkbenchWindow::saved(const ExportResult& result) {
  if (!result.ok) {
    // The status line is a single row, so line breaks in the message become spaces.
    setStatusText(exportFailureMessage(result).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    return;
  }
  const QString path = pathText(result.path);
  QString text = tr("已保存 %1").arg(path) + shortenedCellsNote(result);
  if (packState_ == PackState::kOutOfDate) text += tr("（组包已过期，未导出分组）");
  setStatusText(text);
  if (seams_.openFile) seams_.openFile(path);
}

void WorkbenchWindow::exportWorkbookClicked() {
  if (controller_->cells().empty()) {
    setStatusText(tr("本会话还没有电池可导出。"));
    return;
  }
  saved(controller_->exportWorkbook(seams_.exportFolder));
}

void WorkbenchWindow::printLabels() {
  std::vector<labels::LabelData> labels = records::labelDataOf(controller_->cells());
  // Checks the label data and not the number of cells, as the message speaks of cells that have an
  // ID.
  if (labels.empty()) {
    setStatusText(tr("本会话还没有带编号的电池可打印标签。"));
    return;
  }
  const QString said = runLabelPrintDialog({seams_.labelTemplatesPath, seams_.exportFolder, seams_.openFile},
                                           std::move(labels), tr("分选会话 %1").arg(sessionName_), this, labelsShown_);
  // An empty answer means there is nothing to report, and the status line keeps its text.
  if (!said.isEmpty()) setStatusText(said);
}

void WorkbenchWindow::exportCsvClicked() {
  if (controller_->cells().empty()) {
    setStatusText(tr("本会话还没有电池可导出。"));
    return;
  }
  saved(controller_->exportCsv(seams_.exportFolder));
}

// --- keys and focus ---

bool WorkbenchWindow::event(QEvent* e) {
  // Whenever the window becomes active the scanner's keys go to the ID field.
  if (e->type() == QEvent::WindowActivate) idField_->setFocus(Qt::ActiveWindowFocusReason);
  return QMainWindow::event(e);
}

// Sees the ID field's events before the field does. Returning true ends an event here; the call to
// the base class at the end lets the field handle it as usual. Qt asks with ShortcutOverride
// before it tries shortcuts, so accepting there is what makes the key arrive as an ordinary key
// press.
bool WorkbenchWindow::eventFilter(QObject* watched, QEvent* e) {
  if (watched != idField_) return QMainWindow::eventFilter(watched, e);
  if (e->type() == QEvent::ShortcutOverride) {
    // The capture key and Ctrl+Z are the field's own keys here, handled on the key press
    // below, so neither the window's shortcuts nor the field's own undo take them as well.
    const auto* k = static_cast<QKeyEvent*>(e);
    // Without this the window's shortcut would take the key, and the branch below would not see
    // it.
    if (isCaptureKey(k) || isUndo(k)) {
      e->accept();
      return true;
    }
  } else if (e->type() == QEvent::KeyPress) {
    const auto* k = static_cast<QKeyEvent*>(e);
    // Every printable key, Space included, is the ID being typed or scanned: only the
    // capture key captures.
    if (isCaptureKey(k)) {
      // The key is used up here, so one press gives one capture.
      captureByHand();
      return true;
    }
    if (isUndo(k)) {
      undo();
      return true;
    }
    if (k->key() == Qt::Key_Escape) {
      // Ends the typing and restores the ID in force. The next printable key starts afresh.
      idShown_ = true;
      idField_->setText(currentId_);
      return true;
    }
    // The first character typed replaces the ID shown, so a scan is never appended to it.
    if (idShown_ && !k->text().isEmpty() && k->text().at(0).isPrint()) {
      // With A0007 shown, a scan of X12 clears the field at X, then X, 1 and 2 arrive as normal
      // typing, and Enter submits X12. Enter and Backspace carry no printable text and arrow keys
      // carry none at all, so they leave the ID in place. clear() does not emit textEdited, hence
      // the flag is set by hand.
      idShown_ = false;
      idField_->clear();
    }
  }
  return QMainWindow::eventFilter(watched, e);
}

void WorkbenchWindow::changeEvent(QEvent* e) {
  // The event can arrive while the constructor is still running. retranslateUi needs the controls
  // and the controller, and an existing controller shows that both are there.
  if (e->type() == QEvent::LanguageChange && controller_) retranslateUi();
  QMainWindow::changeEvent(e);
}

// Renews the fixed texts through texts_ and builds the others again from stored state, so a new
// text that depends on state needs its own call here. The status line is not rebuilt and keeps its
// last message until the next one.
void WorkbenchWindow::retranslateUi() {
  texts_.retranslate();
  pause_->setText(pauseText());
  showSessionText();
  showResumeText();
  showFeedText();
  showPackText();
  showRegradeText();
  showModeText();
  showLastCapture();
  model_->retranslate();
}

// The caption names what a press will do, not the present state: a checked button means paused and
// so offers to go on.
QString WorkbenchWindow::pauseText() const { return pause_->isChecked() ? tr("继续采集") : tr("暂停采集"); }

void WorkbenchWindow::showSessionText() {
  if (!sessionName_.isEmpty()) session_->setText(tr("会话 %1 · 方案 %2").arg(sessionName_, sessionProfile_));
}

// Rebuilds the chooser and the bar's text from offered_, for a new offer as well as for a new
// language. A single offer is named in the text itself and its chooser hidden; with several the
// text gives their number and the chooser shows them.
void WorkbenchWindow::showResumeText() {
  const QSignalBlocker quiet(resumeChooser_);
  // Remembered before clear() resets it, so a change of language does not lose the operator's
  // choice.
  const int chosen = std::max(0, resumeChooser_->currentIndex());
  resumeChooser_->clear();
  for (const auto& s : offered_) {
    const QString last =
        s.lastCaptureMs ? QDateTime::fromMSecsSinceEpoch(*s.lastCaptureMs).toString(QStringLiteral("MM-dd HH:mm")) : kNoValue;
    resumeChooser_->addItem(tr("%1（%2 节电池，最后采集 %3）").arg(fromUtf8(s.name)).arg(s.captureCount).arg(last));
  }
  // Kept within the new list: a choice of 2 with two offers left becomes 1, and an empty list
  // gives -1, which is no selection.
  resumeChooser_->setCurrentIndex(std::min(chosen, static_cast<int>(offered_.size()) - 1));
  resumeChooser_->setVisible(offered_.size() > 1);
  if (offered_.size() == 1) {
    resumeText_->setText(tr("上次的分选会话 %1未结束").arg(resumeChooser_->itemText(0)));
  } else if (offered_.size() > 1) {
    resumeText_->setText(tr("%1 个分选会话未结束（最新的在前）：").arg(offered_.size()));
  }
}

void WorkbenchWindow::closeEvent(QCloseEvent* e) {
  // The main window polls at its own rate again; a session with cells stays open for
  // resuming.
  if (seams_.setPollInterval) seams_.setPollInterval(kPollInterval);
  controller_->windowClosing();
  // Saved while the window is still open, under the name the constructor restores from.
  saveWindowState(seams_.settings, kStateName, this);
  QMainWindow::closeEvent(e);
}

}  // namespace varnodek
