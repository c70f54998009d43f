// The battery records' window: a filter bar, the list (a model that reads pages as they are
// shown), the history with its chart and the edit fields, and the export and import buttons.
// Every read and write goes through a store's BatteryRecords on this thread's connection: reads
// from the server's when one is configured, writes always to the bench's own log.
#include "ui/battery_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QDoubleValidator>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "export/csv_export.h"
#include "export/workbook_export.h"
#include "maintenance/battery_round_takes.h"
#include "records/battery_labels.h"
#include "records/battery_report.h"
#include "records/battery_tables.h"
#include "records/profile_grader.h"
#include "ui/battery_chart.h"
#include "ui/battery_list_model.h"
#include "ui/capacity_import_dialog.h"
#include "ui/cells_table_model.h"
#include "ui/date_range.h"
#include "ui/label_print_dialog.h"
#include "ui/server_banner.h"
#include "ui/pdf_saved.h"
#include "ui/table_texts.h"
#include "ui/window_state.h"

namespace varnodek {

namespace {

// The one key under which closeEvent saves this window's state and the constructor restores it;
// the two have to use the same text.
const QString kStateName = QStringLiteral("cells");
// The export reads the list in pages of this many.
constexpr int kExportPage = 5000;

// Passes the length along, so the text does not end at an embedded zero byte and no terminator is
// looked for.
QString fromUtf8(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Goes through u8string rather than string, whose encoding depends on the platform, so a path with
// Chinese names reads correctly in the status line and reaches the file opener intact. The cast is
// only a view of the same UTF-8 bytes as char.
QString pathText(const std::filesystem::path& path) {
  const std::u8string utf8 = path.u8string();
  return QString::fromUtf8(reinterpret_cast<const char*>(utf8.data()), static_cast<qsizetype>(utf8.size()));
}

// A bound typed into a range field: empty is none; a decimal comma is read as a point.
std::optional<double> boundOf(const QLineEdit* edit) {
  // Text that is not a number counts as no bound, the same as an empty field. For example "3,5"
  // becomes "3.5" and gives 3.5, while "1,234.5" becomes "1.234.5", which does not parse, and
  // gives none.
  QString text = edit->text().trimmed();
  if (text.isEmpty()) return std::nullopt;
  text.replace(QLatin1Char(','), QLatin1Char('.'));
  bool ok = false;
  const double v = text.toDouble(&ok);
  return ok ? std::optional<double>(v) : std::nullopt;
}

// The combo's data for "any" in the filters and "unchanged" in the edit.
constexpr int kAnyState = 0;

}  // namespace

// The order matters: the controls must exist before refresh reads the filters from them, and the
// default size is set before the saved state is restored, so that a saved size can replace it. The
// last step opens the log and fills the list, so the window is already populated when it is first
// shown.
BatteryWindow::BatteryWindow(BatteryWindowSeams seams, QWidget* parent)
    : QMainWindow(parent), seams_(std::move(seams)) {
  setObjectName(QStringLiteral("BatteryWindow"));
  texts_.add(this, kBatteryWindowTitleSource, [this](const QString& t) { setWindowTitle(t); });
  buildControls();
  resize(1180, 720);
  restoreWindowState(seams_.settings, kStateName, this);
  refresh();
}

BatteryWindow::~BatteryWindow() = default;

void BatteryWindow::fitListColumns() {
  // Widths from the rows in view only. A view not laid out yet would measure its first
  // thousand rows, five pages read for nothing: it is measured once it is shown.
  if (!list_->isVisible()) {
    // Remembered for showEvent, which asks for the measurement again once the window is up.
    fitPending_ = true;
    return;
  }
  fitPending_ = false;
  list_->resizeColumnsToContents();
}

// The zero timer puts the fitting off until control is back in the event loop, after this show
// event has been dealt with. fitPending_ is not cleared here but by fitListColumns, so if the list
// is still hidden by then the request stays pending for the next show.
void BatteryWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (fitPending_) QTimer::singleShot(0, this, [this] { fitListColumns(); });
}

void BatteryWindow::closeEvent(QCloseEvent* event) {
  saveWindowState(seams_.settings, kStateName, this);
  QMainWindow::closeEvent(event);
}

// Makes the filter widgets and lays them out in two rows, with the find button spanning both.
// Nothing is connected here: buildControls does that once every widget exists. The combos stay
// empty until retranslateUi fills them.
QWidget* BatteryWindow::buildFilterBar(QWidget* parent) {
  auto* bar = new QWidget(parent);
  auto* grid = new QGridLayout(bar);
  grid->setContentsMargins(0, 0, 0, 0);
  // Registers each label with texts_ under its source text instead of setting a translated one, so
  // that texts_.retranslate can set it again when the language changes. QT_TR_NOOP only marks the
  // literal for the translation tools and returns it unchanged.
  const auto label = [&](const char* source) {
    auto* l = new QLabel(bar);
    texts_.text(l, source);
    return l;
  };
  idText_ = new QLineEdit(bar);
  idText_->setObjectName(QStringLiteral("CellIdFilter"));
  idText_->setClearButtonEnabled(true);
  texts_.placeholder(idText_, QT_TR_NOOP("编号的一部分"));
  modelChoice_ = new QComboBox(bar);
  modelChoice_->setObjectName(QStringLiteral("ModelFilter"));
  modelChoice_->setEditable(true);
  // Text typed into the combo is used as a filter but not added to its entries, which stay the
  // models that fillChoices read from the store.
  modelChoice_->setInsertPolicy(QComboBox::NoInsert);
  modelChoice_->setMinimumContentsLength(12);
  grade_ = new QComboBox(bar);
  grade_->setObjectName(QStringLiteral("GradeFilter"));
  grade_->setMinimumContentsLength(6);
  state_ = new QComboBox(bar);
  state_->setObjectName(QStringLiteral("StateFilter"));
  byDate_ = new QCheckBox(bar);
  byDate_->setObjectName(QStringLiteral("ByDate"));
  texts_.text(byDate_, QT_TR_NOOP("最后测量"));
  const DateRangeEdits range = makeDateRange(bar);
  from_ = range.from;
  to_ = range.to;
  // The range fields take any text, with no validator: boundOf decides at query time whether it is
  // a number.
  const auto bound = [&](const char* name) {
    auto* e = new QLineEdit(bar);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaximumWidth(70);
    e->setClearButtonEnabled(true);
    return e;
  };
  minR_ = bound("MinResistance");
  maxR_ = bound("MaxResistance");
  minCapacity_ = bound("MinCapacity");
  maxCapacity_ = bound("MaxCapacity");
  find_ = new QPushButton(bar);
  find_->setObjectName(QStringLiteral("Find"));
  texts_.text(find_, QT_TR_NOOP("查询"));

  grid->addWidget(label(QT_TR_NOOP("编号:")), 0, 0);
  grid->addWidget(idText_, 0, 1);
  grid->addWidget(label(QT_TR_NOOP("型号:")), 0, 2);
  grid->addWidget(modelChoice_, 0, 3);
  grid->addWidget(label(QT_TR_NOOP("等级:")), 0, 4);
  grid->addWidget(grade_, 0, 5);
  grid->addWidget(label(QT_TR_NOOP("状态:")), 0, 6);
  grid->addWidget(state_, 0, 7);
  auto* dates = new QHBoxLayout;
  dates->addWidget(byDate_);
  dates->addWidget(from_);
  dates->addWidget(label(QT_TR_NOOP("至")));
  dates->addWidget(to_);
  dates->addStretch(1);
  grid->addLayout(dates, 1, 0, 1, 4);
  auto* ranges = new QHBoxLayout;
  ranges->addWidget(label(QT_TR_NOOP("内阻(mΩ):")));
  ranges->addWidget(minR_);
  ranges->addWidget(label(QT_TR_NOOP("至")));
  ranges->addWidget(maxR_);
  ranges->addSpacing(12);
  ranges->addWidget(label(QT_TR_NOOP("容量(mAh):")));
  ranges->addWidget(minCapacity_);
  ranges->addWidget(label(QT_TR_NOOP("至")));
  ranges->addWidget(maxCapacity_);
  ranges->addStretch(1);
  grid->addLayout(ranges, 1, 4, 1, 4);
  grid->addWidget(find_, 0, 8, 2, 1);
  grid->setColumnStretch(1, 2);
  grid->setColumnStretch(3, 2);
  return bar;
}

// Makes the fields that applyEdit reads. They are filled from the battery shown by showRow but
// applied to every selected battery, which is why applyEdit looks at what was touched and not at
// what the fields hold.
QWidget* BatteryWindow::buildEditBar(QWidget* parent) {
  auto* box = new QWidget(parent);
  box->setObjectName(QStringLiteral("EditBar"));
  auto* form = new QFormLayout(box);
  form->setContentsMargins(4, 0, 0, 0);
  editTitle_ = new QLabel(box);
  editTitle_->setObjectName(QStringLiteral("EditTitle"));
  editTitle_->setWordWrap(true);
  editState_ = new QComboBox(box);
  editState_->setObjectName(QStringLiteral("EditState"));
  editLocation_ = new QLineEdit(box);
  editLocation_->setObjectName(QStringLiteral("EditLocation"));
  editNotes_ = new QLineEdit(box);
  editNotes_->setObjectName(QStringLiteral("EditNotes"));
  apply_ = new QPushButton(box);
  apply_->setObjectName(QStringLiteral("ApplyEdit"));
  texts_.text(apply_, QT_TR_NOOP("应用到所选电池"));
  form->addRow(editTitle_);
  const auto label = [&](const char* source) {
    auto* l = new QLabel(box);
    texts_.text(l, source);
    return l;
  };
  form->addRow(label(QT_TR_NOOP("状态")), editState_);
  form->addRow(label(QT_TR_NOOP("位置")), editLocation_);
  form->addRow(label(QT_TR_NOOP("备注")), editNotes_);
  form->addRow(apply_);
  return box;
}

// Builds everything in dependency order: the models before the views that use them, the status
// label before retranslateUi, and the connections last. The selection connections need list_ to
// have its model already, because setModel is what gives the view its selection model.
void BatteryWindow::buildControls() {
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  banner_ = makeServerBanner(central);
  layout->addWidget(banner_);
  layout->addWidget(buildFilterBar(central));

  splitter_ = new QSplitter(Qt::Vertical, central);
  splitter_->setObjectName(QStringLiteral("CellsSplitter"));
  model_ = new BatteryListModel(this);
  // Pages are read while the view asks for rows, where no caller could take an error, so the model
  // reports a failed read through this callback.
  model_->setFailureShown([this](const QString& why) { showStatus(tr("读取电池档案失败: %1").arg(why)); });
  list_ = new QTableView(splitter_);
  list_->setObjectName(QStringLiteral("CellsList"));
  list_->setModel(model_);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setSortingEnabled(true);
  // With sorting enabled the header's indicator drives the model's sort, so this makes the first
  // order column 0 ascending. Later orders are read back from model_->order().
  list_->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
  list_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  list_->horizontalHeader()->setStretchLastSection(true);
  // Fixed heights: a view that measured its rows would read every page.
  list_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  list_->verticalHeader()->setDefaultSectionSize(22);
  // Zero is what limits resizeColumnsToContents to the visible rows; Qt's default precision is
  // 1000 rows.
  list_->horizontalHeader()->setResizeContentsPrecision(0);

  detailSplitter_ = new QSplitter(Qt::Horizontal, splitter_);
  detailSplitter_->setObjectName(QStringLiteral("CellDetailSplitter"));
  historyModel_ = new CellsTableModel(this);
  history_ = new QTableView(detailSplitter_);
  history_->setObjectName(QStringLiteral("CellHistory"));
  history_->setModel(historyModel_);
  history_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  history_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  history_->verticalHeader()->setDefaultSectionSize(22);
  chart_ = new BatteryChart(detailSplitter_);
  chart_->setMinimumWidth(320);
  auto* edit = buildEditBar(detailSplitter_);
  detailSplitter_->addWidget(history_);
  detailSplitter_->addWidget(chart_);
  detailSplitter_->addWidget(edit);
  detailSplitter_->setStretchFactor(0, 4);
  detailSplitter_->setStretchFactor(1, 3);
  detailSplitter_->setStretchFactor(2, 2);
  splitter_->addWidget(list_);
  splitter_->addWidget(detailSplitter_);
  splitter_->setStretchFactor(0, 3);
  splitter_->setStretchFactor(1, 2);
  layout->addWidget(splitter_, 1);

  auto* buttons = new QHBoxLayout;
  const auto button = [&](const char* name, const char* source) {
    auto* b = new QPushButton(central);
    b->setObjectName(QString::fromLatin1(name));
    texts_.text(b, source);
    return b;
  };
  import_ = button("ImportCapacities", QT_TR_NOOP("导入容量数据..."));
  listWorkbook_ = button("ExportListWorkbook", QT_TR_NOOP("导出列表工作簿"));
  listCsv_ = button("ExportListCsv", QT_TR_NOOP("导出列表CSV"));
  historyWorkbook_ = button("ExportHistoryWorkbook", QT_TR_NOOP("导出履历工作簿"));
  historyCsv_ = button("ExportHistoryCsv", QT_TR_NOOP("导出履历CSV"));
  report_ = button("ExportBatteryReport", QT_TR_NOOP("履历报告PDF"));
  labels_ = button("PrintLabels", QT_TR_NOOP("打印标签..."));
  buttons->addWidget(import_);
  buttons->addWidget(labels_);
  buttons->addStretch(1);
  for (QPushButton* b : {listWorkbook_, listCsv_, historyWorkbook_, historyCsv_, report_}) buttons->addWidget(b);
  layout->addLayout(buttons);
  setCentralWidget(central);

  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("CellsStatus"));
  statusBar()->addWidget(status_, 1);
  // Runs after every control has been made, because it fills the combos and ends in
  // selectionChanged, which touches the list, the edit title and the apply button.
  retranslateUi();

  // Text fields query on Enter and not on each keystroke, so half-typed text does not reach the
  // store.
  connect(idText_, &QLineEdit::returnPressed, this, [this] { refresh(); });
  // The signal is activated and not currentIndexChanged: it comes only from the operator's choice.
  // refresh refills these combos through fillChoices, and a signal sent by code would lead back
  // into refresh.
  connect(modelChoice_, &QComboBox::activated, this, [this] { refresh(); });
  connect(modelChoice_->lineEdit(), &QLineEdit::returnPressed, this, [this] { refresh(); });
  connect(grade_, &QComboBox::activated, this, [this] { refresh(); });
  connect(state_, &QComboBox::activated, this, [this] { refresh(); });
  connectDateRange(byDate_, {from_, to_}, this, [this] { refresh(); });
  for (QLineEdit* e : {minR_, maxR_, minCapacity_, maxCapacity_})
    connect(e, &QLineEdit::returnPressed, this, [this] { refresh(); });
  connect(find_, &QPushButton::clicked, this, [this] { refresh(); });
  // The history follows the current row, while edits and labels follow the selected rows; with
  // several rows selected the two differ. An invalid current index arrives as row -1.
  connect(list_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) { showRow(current.row()); });
  connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { selectionChanged(); });
  // A new sort or list: what was chosen is gone with the rows.
  connect(model_, &QAbstractItemModel::modelReset, this, [this] { selectionChanged(); });
  connect(apply_, &QPushButton::clicked, this, [this] { applyEdit(); });
  connect(import_, &QPushButton::clicked, this, [this] { openImport(); });
  connect(labels_, &QPushButton::clicked, this, [this] { printLabels(); });
  connect(listWorkbook_, &QPushButton::clicked, this, [this] { exportList(true); });
  connect(listCsv_, &QPushButton::clicked, this, [this] { exportList(false); });
  connect(historyWorkbook_, &QPushButton::clicked, this, [this] { exportHistory(true); });
  connect(historyCsv_, &QPushButton::clicked, this, [this] { exportHistory(false); });
  connect(report_, &QPushButton::clicked, this, [this] { exportReport(); });
}

// Change events can arrive while the window is still being built. status_ is the last widget
// buildControls makes before its own retranslateUi call, so a non-null status_ means the others
// can be used.
void BatteryWindow::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange && status_ != nullptr) {
    retranslateUi();
    // The list's and the history's texts are made in the language shown. Read again as 查询
    // does: the operator's filters stay, and so does the battery shown.
    refresh();
  }
  QMainWindow::changeEvent(event);
}

void BatteryWindow::retranslateUi() {
  texts_.retranslate();
  // Fills a combo again in the current language and keeps the choice by its position, since the
  // texts themselves change. A combo that was still empty has index -1, which becomes 0, the "any"
  // or "unchanged" entry. Each state's number is both its position and its data: the entry at
  // position 2 carries 2, which filter and applyEdit cast back to the state.
  const auto refill = [](QComboBox* box, const QString& first, bool withStates) {
    const int chosen = std::max(0, box->currentIndex());
    const QSignalBlocker quiet(box);
    box->clear();
    box->addItem(first, kAnyState);
    if (withStates)
      for (int n = 1; n <= log::kBatteryStateCount; ++n)
        box->addItem(fromUtf8(records::stateText(static_cast<log::BatteryState>(n))), n);
    box->setCurrentIndex(std::min(chosen, box->count() - 1));
  };
  refill(state_, tr("全部"), true);
  refill(editState_, tr("（不变）"), true);
  modelChoice_->lineEdit()->setPlaceholderText(tr("全部"));
  // The first entry of the grade combo is a translated word, so that list has to be made again
  // too.
  fillChoices();
  selectionChanged();
}

// Reads the grades and models of the current store into the combos and puts the operator's choices
// back. Unlike the states these are kept by text, because another store may list them in other
// positions. refresh has to call this before filter, which reads the combos.
void BatteryWindow::fillChoices() {
  // Position 0 is the translated "all", not a grade, so it is remembered as an empty text.
  const QString gradeChosen = grade_->currentIndex() > 0 ? grade_->currentText() : QString();
  const QString modelText = modelChoice_->currentText();
  const QSignalBlocker a(grade_), b(modelChoice_);
  grade_->clear();
  grade_->addItem(tr("全部"));
  modelChoice_->clear();
  modelChoice_->addItem(QString());
  // Without records, or when one of the two reads fails, the combo concerned keeps just its first
  // entry and no message is shown from here.
  if (records_ != nullptr) {
    if (const auto grades = records_->batteryGrades(); grades.ok())
      for (const auto& g : grades.value) grade_->addItem(fromUtf8(g));
    if (const auto models = records_->batteryModels(); models.ok())
      for (const auto& m : models.value) modelChoice_->addItem(fromUtf8(m));
  }
  // A grade the store no longer has gives -1 from findText and falls back to 0, so the list is
  // then not limited by grade. The model text is put back as typed, whether or not it is among the
  // entries.
  const int g = gradeChosen.isEmpty() ? 0 : grade_->findText(gradeChosen);
  grade_->setCurrentIndex(std::max(g, 0));
  modelChoice_->setEditText(modelText);
}

// Turns the filter bar into the store's query; controls left empty or at "all" add no condition.
// The list keeps the filter given to it by refresh, so typing in the bar changes neither the list
// nor its export until the next query.
log::BatteryFilter BatteryWindow::filter() const {
  log::BatteryFilter f;
  f.idText = idText_->text().trimmed().toStdString();
  f.model = modelChoice_->currentText().trimmed().toStdString();
  // Tested by position, so the translated "all" cannot be taken for a grade's name.
  if (grade_->currentIndex() > 0) f.grades = {grade_->currentText().toStdString()};
  if (const int s = state_->currentData().toInt(); log::isBatteryState(s))
    f.states = {static_cast<log::BatteryState>(s)};
  if (byDate_->isChecked()) {
    const auto [fromMs, toMs] = dayRangeMs(from_->date(), to_->date());
    f.measuredFromMs = fromMs;
    f.measuredToMs = toMs;
  }
  f.minResistanceMilliohm = boundOf(minR_);
  f.maxResistanceMilliohm = boundOf(maxR_);
  f.minCapacityMilliampHour = boundOf(minCapacity_);
  f.maxCapacityMilliampHour = boundOf(maxCapacity_);
  return f;
}

QString BatteryWindow::statusText() const { return status_->text(); }
void BatteryWindow::showStatus(const QString& text) { status_->setText(text); }

log::TimeMs BatteryWindow::now() const { return seams_.now ? seams_.now() : QDateTime::currentMSecsSinceEpoch(); }

// Clears the battery shown, its events, the history table and the chart together. They have to go
// as one, because exportHistory takes a set shown_ to mean that events_ belongs to that battery.
void BatteryWindow::showNothing() {
  shown_.reset();
  events_.clear();
  historyModel_->setTable(nullptr);
  chart_->clear();
}

// Opens the log, chooses the store to read from, fills the choices, and runs the query with the
// filters as they stand. Three record pointers come out of it: localRecords_ for writes, records_
// for reads, and reader_ as the store behind records_. Any of them can be null, and the methods
// that use them check first.
void BatteryWindow::refresh() {
  // Copied before showNothing resets it, so that the same battery can be found again at the end.
  // The sort order is likewise taken before the model is emptied.
  const auto keep = shown_;
  const log::BatterySort sort = model_->order();
  // What is shown reads from the log: it goes before the log may be opened anew.
  showNothing();
  model_->show(nullptr, {}, {});
  log::MeasurementLog* const before = log_;
  if (seams_.openLog) log_ = seams_.openLog();
  // Null without a log, and also when the log has no battery records; the two cases get different
  // messages further down.
  localRecords_ = log_ != nullptr ? log_->batteryRecords() : nullptr;
  // The edits and imports made here grade through this connection: it needs the rules too.
  if (localRecords_ != nullptr && log_ != before) records::attachGrader(*log_);
  // When no chooser is given, reads come from the bench's own log too.
  const log::ReadChoice choice = seams_.chooseStore ? seams_.chooseStore(log_) : log::ReadChoice{log_};
  reader_ = choice.store;
  source_ = choice.source;
  records_ = reader_ != nullptr ? reader_->batteryRecords() : nullptr;
  showServerBanner(banner_, choice);
  if (reader_ == nullptr) {
    showStatus(seams_.problem ? seams_.problem() : tr("测量记录不可用"));
    fillChoices();
    return;
  }
  if (records_ == nullptr) {
    showStatus(tr("此测量记录由旧版程序写入，没有电池档案"));
    fillChoices();
    return;
  }
  fillChoices();
  model_->show(records_, filter(), sort, source_ == log::ReadSource::kServer);
  // The failure callback has already put the reason in the status line; going on would cover it
  // with the count.
  if (!model_->failure().isEmpty()) return;
  showStatus(tr("%1 节电池").arg(model_->total()));
  fitListColumns();
  // Making the row current runs showRow, which reads the battery's history again from the store
  // now in use. A battery the filter no longer lets through has no row, and the detail side stays
  // empty.
  if (keep) {
    const int row = model_->rowOf(*keep);
    if (row >= 0) list_->setCurrentIndex(model_->index(row, 0));
  }
}

// Clears every filter but the ID, so that no leftover condition hides the battery, then runs the
// query and selects the battery's row. Returns true only when that row was found and made current;
// the false returns after the query leave a reason in the status line, while a blank ID returns at
// once and changes nothing.
bool BatteryWindow::openBattery(const QString& cellId) {
  const std::string id = cellId.trimmed().toStdString();
  if (id.empty()) return false;
  {
    // Blocked so that resetting the filters does not set off queries one by one; the single
    // refresh below does the work. With its signal blocked the date box cannot update the two date
    // edits either, so they are disabled by hand.
    const QSignalBlocker a(byDate_), b(grade_), c(state_), d(modelChoice_);
    idText_->setText(cellId.trimmed());
    modelChoice_->setEditText(QString());
    grade_->setCurrentIndex(0);
    state_->setCurrentIndex(0);
    byDate_->setChecked(false);
    from_->setEnabled(false);
    to_->setEnabled(false);
    for (QLineEdit* e : {minR_, maxR_, minCapacity_, maxCapacity_}) e->clear();
  }
  // Otherwise refresh would select the battery shown before, if the new filter happens to list it.
  shown_.reset();
  refresh();
  if (records_ == nullptr || !model_->failure().isEmpty()) return false;
  // An unknown ID is said at once, without a walk through every battery its text matches.
  const auto known = records_->battery(id);
  if (!known.ok()) {
    showStatus(tr("读取电池档案失败: %1").arg(fromUtf8(known.error->message)));
    return false;
  }
  if (!known.value) {
    showStatus(tr("没有编号为 %1 的电池档案").arg(cellId.trimmed()));
    return false;
  }
  // The ID's own row: by cell ID, the exact ID comes first among those that hold it.
  for (int row = 0; row < model_->rowCount(); ++row) {
    const auto b = model_->battery(row);
    if (!b) break;
    // The filter matches part of an ID, so a search for "A1" can also list "A10" and "BA1"; only
    // the exact ID is accepted. Under another sort order the match may come later, and the loop
    // walks on until it meets it.
    if (b->cellId != id) continue;
    // Selects the whole row and drops any earlier selection, so an edit or a label print that
    // follows applies to this battery alone. The change of current row also makes showRow load the
    // history.
    list_->selectionModel()->setCurrentIndex(model_->index(row, 0),
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    list_->scrollTo(model_->index(row, 0));
    return true;
  }
  showStatus(tr("没有编号为 %1 的电池档案").arg(cellId.trimmed()));
  return false;
}

// Loads one battery into the history table, the chart and the edit fields. The old content goes
// first, so a row without a battery or a failed read leaves the details empty and not those of the
// previous battery. When only the round takes cannot be read, the status line says so and the
// history is still shown.
void BatteryWindow::showRow(int row) {
  showNothing();
  const auto b = model_->battery(row);
  if (!b || records_ == nullptr) return;
  auto history = records_->batteryHistory(b->cellId);
  if (!history.ok()) {
    showStatus(tr("读取电池档案失败: %1").arg(fromUtf8(history.error->message)));
    return;
  }
  // A block of a maintenance string: its round takes too, each with its level, from the store
  // the history came from (with a server, every bench's rounds).
  if (log::MaintenanceRounds* rounds = reader_ != nullptr ? reader_->maintenanceRounds() : nullptr)
    if (const auto added = maintenance::addRoundTakes(*rounds, b->cellId, maintenance::localCalendarDay, history.value);
        !added.ok())
      showStatus(tr("读取巡检记录失败: %1").arg(fromUtf8(added.error->message)));
  // Set only once the history has been read, so a set shown_ always comes with its own events_.
  shown_ = b->cellId;
  events_ = std::move(history.value);
  auto table = std::make_shared<TextTable>(records::batteryHistoryTable(events_, model_->withBench()));
  // Taken before the call, because the table is moved from in the same argument list and arguments
  // have no fixed order of evaluation.
  const int columns = table->columnCount();
  historyModel_->setTable(std::move(table), columns);
  history_->resizeColumnsToContents();
  history_->scrollToBottom();
  chart_->setHistory(events_);
  {
    const QSignalBlocker a(editState_);
    editState_->setCurrentIndex(0);
  }
  editLocation_->setText(fromUtf8(b->location));
  editNotes_->setText(fromUtf8(b->notes));
  // applyEdit takes the modified flag as the sign that the operator typed something; filling the
  // fields from the record must not count as that.
  editLocation_->setModified(false);
  editNotes_->setModified(false);
  // The edit title and the apply button depend on shown_, which has just changed.
  selectionChanged();
}

// Gives the batteries an edit or a label print applies to: the selected rows, or the battery shown
// when no row is selected. selectedRows promises no order, so the rows are sorted first and the
// IDs come out as the list shows them, which is also the order the labels are passed on in.
std::vector<std::string> BatteryWindow::selectedIds() const {
  std::vector<std::string> ids;
  QModelIndexList rows = list_->selectionModel()->selectedRows();
  std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
  for (const QModelIndex& index : rows)
    if (const auto b = model_->battery(index.row())) ids.push_back(b->cellId);
  if (ids.empty() && shown_) ids.push_back(*shown_);
  return ids;
}

// Brings the edit title and the apply button in line with the selection. With no rows selected a
// shown battery still counts as one, matching what selectedIds returns.
void BatteryWindow::selectionChanged() {
  const int n =
      list_->selectionModel() != nullptr ? static_cast<int>(list_->selectionModel()->selectedRows().size()) : 0;
  const int count = n > 0 ? n : (shown_ ? 1 : 0);
  // Depends on the bench's own records and not on those being read: a list read from the server
  // can be shown while there is nowhere to write an edit.
  apply_->setEnabled(count > 0 && localRecords_ != nullptr);
  if (count == 0) {
    editTitle_->setText(tr("未选择电池"));
  } else if (count == 1) {
    editTitle_->setText(tr("电池 %1").arg(shown_ && n <= 1 ? fromUtf8(*shown_) : QString()));
  } else {
    editTitle_->setText(tr("已选择 %1 节电池").arg(count));
  }
}

void BatteryWindow::applyEdit() {
  if (localRecords_ == nullptr) return;
  const std::vector<std::string> ids = selectedIds();
  if (ids.empty()) {
    showStatus(tr("请先选择电池"));
    return;
  }
  // Holds only the changes to make. A text field that was touched and then emptied is sent as an
  // empty text, which differs from an untouched field that is not sent at all.
  log::BatteryEdit edit;
  if (const int s = editState_->currentData().toInt(); log::isBatteryState(s))
    edit.state = static_cast<log::BatteryState>(s);
  // A field the operator did not touch stays as each battery has it.
  if (editLocation_->isModified()) edit.location = editLocation_->text().trimmed().toStdString();
  if (editNotes_->isModified()) edit.notes = editNotes_->text().trimmed().toStdString();
  if (edit.empty()) {
    showStatus(tr("没有要修改的内容：请选择状态，或修改位置、备注"));
    return;
  }
  const auto done = localRecords_->editBatteries(ids, edit, now());
  if (!done.ok()) {
    showStatus(tr("修改失败: %1").arg(fromUtf8(done.error->message)));
    return;
  }
  // One unknown ID means that none of the batteries was changed, and the first such ID is named.
  // This can happen when the list comes from the server, since the edit goes to the bench's own
  // log.
  if (!done.value.unknown.empty()) {
    showStatus(tr("修改未进行：%1 没有电池档案").arg(fromUtf8(done.value.unknown.front())));
    return;
  }
  // Done: the fields say "unchanged" again, so a second click writes nothing twice.
  {
    const QSignalBlocker quiet(editState_);
    editState_->setCurrentIndex(0);
  }
  editLocation_->setModified(false);
  editNotes_->setModified(false);
  // Copied because making the row current again runs showRow, which resets shown_ before it loads
  // the battery's details anew.
  const auto shown = shown_;
  model_->reload();
  if (shown) {
    const int row = model_->rowOf(*shown);
    if (row >= 0) list_->setCurrentIndex(model_->index(row, 0));
  }
  if (seams_.localWritten) seams_.localWritten();
  // Saved on this bench first: the server's list shows it once the forwarder has shipped it.
  if (source_ == log::ReadSource::kServer)
    showStatus(tr("已修改 %1 节电池（%2 处改动），已存入本机，上传服务器后列表即更新")
                   .arg(done.value.batteries)
                   .arg(done.value.changes));
  else
    showStatus(tr("已修改 %1 节电池（%2 处改动）").arg(done.value.batteries).arg(done.value.changes));
}

// The common end of the list and history exports. Line breaks in the failure message become spaces
// to fit the one-line status, and the file is opened only after a successful save.
void BatteryWindow::saved(const ExportResult& result) {
  if (!result.ok) {
    showStatus(exportFailureMessage(result).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    return;
  }
  const QString path = pathText(result.path);
  showStatus(tr("已保存 %1").arg(path));
  if (seams_.openFile) seams_.openFile(path);
}

void BatteryWindow::exportList(bool workbook) {
  if (records_ == nullptr) {
    showStatus(tr("没有可导出的电池档案"));
    return;
  }
  // The whole filtered list in the order shown, read in pages; a failed read publishes nothing.
  std::vector<log::BatterySummary> all;
  // A page shorter than kExportPage is the last. With 12000 batteries the pages hold 5000, 5000
  // and 2000; with exactly 10000 a third, empty page ends the loop.
  for (std::int64_t offset = 0;; offset += kExportPage) {
    auto page = records_->batteryPage(model_->filter(), model_->order(), offset, kExportPage);
    if (!page.ok()) {
      showStatus(tr("读取电池档案失败，未导出: %1").arg(fromUtf8(page.error->message)));
      return;
    }
    const bool last = page.value.size() < static_cast<std::size_t>(kExportPage);
    std::move(page.value.begin(), page.value.end(), std::back_inserter(all));
    if (last) break;
  }
  const TextTable table = records::batteryListTable(all, model_->withBench());
  const ColumnRange columns = records::exportedColumns(table);
  saved(workbook ? SaveTableWorkbook(table, columns, seams_.exportFolder, records::kCellsBaseName)
                 : SaveTableCsv(table, columns, seams_.exportFolder, records::kCellsBaseName));
}

// Exports the events already loaded by showRow, round takes included, without another read, so the
// file matches the table on screen.
void BatteryWindow::exportHistory(bool workbook) {
  if (!shown_) {
    showStatus(tr("请先选择一节电池"));
    return;
  }
  const TextTable table = records::batteryHistoryTable(events_, model_->withBench());
  const ColumnRange columns = records::exportedColumns(table);
  saved(workbook ? SaveTableWorkbook(table, columns, seams_.exportFolder, records::kCellsBaseName)
                 : SaveTableCsv(table, columns, seams_.exportFolder, records::kCellsBaseName));
}

// Unlike the history export this reads the battery again, so one that has gone from the store
// since it was shown is reported and no file is written.
void BatteryWindow::exportReport() {
  if (!shown_ || reader_ == nullptr) {
    showStatus(tr("请先选择一节电池"));
    return;
  }
  // The battery as the window shows it: the server's record when it is read from there.
  const auto doc = records::batteryReport(*reader_, *shown_, records::ReportFacts{}, QDateTime::currentDateTime());
  if (!doc.ok()) {
    showStatus(tr("读取电池档案失败: %1").arg(fromUtf8(doc.error->message)));
    return;
  }
  if (!doc.value) {
    showStatus(tr("电池档案中已没有 %1").arg(fromUtf8(*shown_)));
    return;
  }
  showPdfSaved(
      report::writeNumberedReportPdf(*doc.value, seams_.exportFolder, "Battery"),
      [this](const QString& text) { showStatus(text); }, seams_.openFile);
}

// Imports need the bench's own log even when the list is read from the server. The two messages
// tell a log that could not be opened from one without battery records.
void BatteryWindow::openImport() {
  if (localRecords_ == nullptr) {
    showStatus(log_ == nullptr ? (seams_.problem ? seams_.problem() : tr("测量记录不可用"))
                               : tr("此测量记录由旧版程序写入，没有电池档案"));
    return;
  }
  CapacityImportSeams seams;
  // Planned and written in the bench's own log, as every write here.
  seams.records = localRecords_;
  seams.mappingsPath = seams_.mappingsPath;
  seams.now = [this] { return now(); };
  seams.chooseFile = seams_.chooseFile;
  CapacityImportDialog dialog(std::move(seams), this);
  // The dialog lives on the stack, so this pointer is good only while it is open and is cleared
  // right after.
  importDialog_ = &dialog;
  // A callback that was set takes the place of the modal exec, so the dialog can be driven by code
  // without waiting for an operator.
  if (importShown_) {
    importShown_(dialog);
  } else {
    dialog.exec();
  }
  importDialog_ = nullptr;
  if (dialog.imported()) {
    if (seams_.localWritten) seams_.localWritten();
    refresh();
    // Comes after refresh, which writes its own count to the status line and would replace the
    // import's result.
    showStatus(dialog.resultText());
  }
}

// Prints for the batteries selectedIds gives, from the store the list is read from. A failed read
// of any one of them stops the whole print, while a battery that no longer has a record is left
// out.
void BatteryWindow::printLabels() {
  if (records_ == nullptr) {
    showStatus(reader_ == nullptr ? (seams_.problem ? seams_.problem() : tr("测量记录不可用"))
                                  : tr("此测量记录由旧版程序写入，没有电池档案"));
    return;
  }
  const std::vector<std::string> ids = selectedIds();
  if (ids.empty()) {
    showStatus(tr("请先选择电池"));
    return;
  }
  // Read again: the list's page may be older than the records.
  std::vector<log::BatterySummary> batteries;
  batteries.reserve(ids.size());
  for (const std::string& id : ids) {
    const auto b = records_->battery(id);
    if (!b.ok()) {
      showStatus(tr("读取电池档案失败: %1").arg(fromUtf8(b.error->message)));
      return;
    }
    if (b.value) batteries.push_back(*b.value);
  }
  const QString what = batteries.size() == 1 ? tr("电池 %1").arg(fromUtf8(batteries.front().cellId))
                                             : tr("已选择 %1 节电池").arg(batteries.size());
  const QString said = runLabelPrintDialog({seams_.labelTemplatesPath, seams_.exportFolder, seams_.openFile},
                                           records::labelDataOf(batteries), what, this, labelsShown_);
  // An empty text from the dialog leaves the status line as it was.
  if (!said.isEmpty()) showStatus(said);
}

}  // namespace varnodek
