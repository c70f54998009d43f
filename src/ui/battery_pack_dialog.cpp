// A thin dialog over the records' pack functions (records/battery_pack.h): choices in, the
// pack's figures, groups and placement map out; keeping and changing a pack go to the log.
#include "ui/battery_pack_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "log/battery_records.h"
#include "log/pack_id.h"
#include "records/battery_labels.h"
#include "records/pack_report.h"
#include "report/document_font.h"
#include "ui/label_print_dialog.h"
#include "ui/pdf_saved.h"
#include "util/translated_text.h"

namespace varnodek {

namespace {

// This and the next limit bound the size boxes, and showKept clamps to them before it puts a
// stored pack's size back into the boxes.
constexpr int kMaxSeries = 200;
constexpr int kMaxParallel = 100;
// Used on all four sides by both printMap and exportMapPdf. A4 landscape, 297 × 210 mm, leaves 273
// × 186 mm for the title and the map.
constexpr double kMapMarginMm = 12;
// Turns a device's dots an inch into dots a millimetre: 600 dpi gives about 23.6, a 96 dpi screen
// about 3.78.
constexpr double kMmPerInch = 25.4;
// The map on screen: full size at this many pixels a millimetre.
constexpr double kScreenDotsPerMm = 3.2;

// Takes the length from the string instead of looking for a terminating zero, so the whole text
// comes over even if it holds one.
QString fromUtf8(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
QString number(double v, int decimals) { return QString::number(v, 'f', decimals); }
// A missing value becomes an empty table cell; a 0 there would read as a measurement.
QString optionalNumber(const std::optional<double>& v, int decimals) { return v ? number(*v, decimals) : QString(); }

// The range has to be set before the value: a QSpinBox starts at 0 to 99 and clamps whatever it is
// given to the range it has at that moment.
QSpinBox* spin(QWidget* parent, int low, int high, int value, const QString& suffix) {
  auto* s = new QSpinBox(parent);
  s->setRange(low, high);
  s->setValue(value);
  s->setSuffix(suffix);
  return s;
}

// The box shows the special text when it stands at its minimum, here 0. The source ranges use that
// to show 0 as "no limit", and filter() reads 0 the same way. An empty text turns this off; the
// two limits that have their own check box do so.
QDoubleSpinBox* range(QWidget* parent, double high, int decimals, const QString& suffix, const QString& none) {
  auto* s = new QDoubleSpinBox(parent);
  s->setRange(0, high);
  s->setDecimals(decimals);
  s->setSuffix(suffix);
  s->setSpecialValueText(none);
  return s;
}

// Starts with no rows; callers set the row count before they fill any. One whole row is selected
// at a time because putSpareIn works on the table's current row.
QTableWidget* table(QWidget* parent, const char* name, const QStringList& headers) {
  auto* t = new QTableWidget(0, static_cast<int>(headers.size()), parent);
  t->setObjectName(QString::fromLatin1(name));
  t->setHorizontalHeaderLabels(headers);
  t->verticalHeader()->hide();
  t->setEditTriggers(QAbstractItemView::NoEditTriggers);
  t->setSelectionBehavior(QAbstractItemView::SelectRows);
  t->setSelectionMode(QAbstractItemView::SingleSelection);
  t->horizontalHeader()->setStretchLastSection(true);
  return t;
}

// The pack's session grades nothing, but the log reads every sorting session's profile: it
// carries the profile of the session its first graded cell was taken in ("{}" when none was).
std::string holderProfile(log::MeasurementLog& log, const std::vector<log::BatterySummary>& batteries,
                          const sorting::PackResult& built) {
  // The groups hold indexes into batteries, so both arguments must come from the same build.
  // "First" means in group order, then in cell order within the group.
  std::optional<log::RowId> session;
  for (const sorting::PackGroup& g : built.groups) {
    for (std::size_t i : g.cells) {
      if (batteries[i].gradingSession) {
        session = batteries[i].gradingSession;
        break;
      }
    }
    // The break above leaves only the inner loop; this one ends the search, so a later group can't
    // replace the session found.
    if (session) break;
  }
  if (!session) return "{}";
  // A failed read, or a session no longer in the list, falls back to the same "{}" as a pack
  // without graded cells, so neither stops the pack from being saved.
  const auto sessions = log.sortSessions({});
  if (!sessions.ok()) return "{}";
  for (const log::SortSessionRow& s : sessions.value)
    if (s.id == *session) return s.profileJson;
  return "{}";
}

// The row must already exist, so setRowCount comes first. The table takes ownership of each item
// and deletes the one it replaces. The order of the texts has to match the headers given to
// table().
void setRow(QTableWidget* t, int row, const QStringList& texts) {
  for (int c = 0; c < texts.size(); ++c) t->setItem(row, c, new QTableWidgetItem(texts[c]));
}

}  // namespace

// --- the map in a window ---

PlacementMapView::PlacementMapView(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("PlacementMap")); }

void PlacementMapView::setMap(report::PlacementMap map) {
  map_ = std::move(map);
  // As wide as the scroll area's default view; as tall as the layout needs at that width.
  const double widthMm = 260;
  const auto layout = report::placementLayout(map_, widthMm, 1e6);
  // The 8 extra pixels are the 4-pixel edge that paintEvent leaves on each side. A layout 260 mm
  // wide at scale 1 asks for 260 × 3.2 + 8 = 840 pixels.
  setMinimumSize(static_cast<int>(layout.widthMm * layout.scale * kScreenDotsPerMm) + 8,
                 static_cast<int>(layout.heightMm * layout.scale * kScreenDotsPerMm) + 8);
  // Needed because a new map of the same size changes no geometry, and nothing else here would ask
  // for a repaint.
  update();
}

void PlacementMapView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  if (map_.groups.empty()) return;
  painter.setRenderHint(QPainter::Antialiasing);
  // The drawing counts in the device's dots a millimetre: a screen's logical dpi is 96 whatever
  // its size, so it is scaled here to the size the widget was given.
  const double dotsPerMm = logicalDpiX() / kMmPerInch;
  // At 96 dpi the drawing uses about 3.78 dots a millimetre, so the factor is about 0.85 and a
  // millimetre ends up 3.2 pixels wide, the size setMap reckoned with.
  const double factor = kScreenDotsPerMm / dotsPerMm;
  painter.scale(factor, factor);
  // The painter is already scaled, so pixel distances are divided by the factor: 4 / factor in
  // painter units lands 4 pixels from the widget's edge.
  report::paintPlacementMap(painter, QRectF(4 / factor, 4 / factor, (width() - 8) / factor, (height() - 8) / factor),
                            map_);
}

// --- the dialog ---

BatteryPackDialog::BatteryPackDialog(BatteryPackSeams seams, QWidget* parent)
    : QDialog(parent), seams_(std::move(seams)) {
  setObjectName(QStringLiteral("BatteryPackDialog"));
  setWindowTitle(tr("组包（电池档案）"));
  auto* layout = new QVBoxLayout(this);

  auto* sourceBox = new QGroupBox(tr("电池"), this);
  auto* sourceForm = new QFormLayout(sourceBox);
  source_ = new QLabel(tr("按筛选条件从电池档案中选取"), sourceBox);
  sourceForm->addRow(source_);
  auto* filterRow = new QHBoxLayout;
  state_ = new QComboBox(sourceBox);
  state_->setObjectName(QStringLiteral("PackState"));
  // filter() goes by the position of these entries, not by their text: 0 is in stock, 1 is tested,
  // anything else is both. Reordering them means changing the switch there too.
  state_->addItems({tr("库存"), tr("已测"), tr("库存和已测")});
  grade_ = new QComboBox(sourceBox);
  grade_->setObjectName(QStringLiteral("PackGrade"));
  // Must stay the first entry: filter() sets no grade at index 0. The grades found in the log are
  // added behind it at the end of this constructor.
  grade_->addItem(tr("全部等级"));
  model_ = new QLineEdit(sourceBox);
  model_->setPlaceholderText(tr("型号"));
  filterRow->addWidget(state_);
  filterRow->addWidget(grade_);
  filterRow->addWidget(model_, 1);
  sourceForm->addRow(tr("状态、等级、型号"), filterRow);
  auto* rangeRow = new QHBoxLayout;
  const QString none = tr("不限");
  minCapacity_ = range(sourceBox, 1e6, 0, QStringLiteral(" mAh"), none);
  maxCapacity_ = range(sourceBox, 1e6, 0, QStringLiteral(" mAh"), none);
  minR_ = range(sourceBox, 1e4, 2, QStringLiteral(" mΩ"), none);
  maxR_ = range(sourceBox, 1e4, 2, QStringLiteral(" mΩ"), none);
  rangeRow->addWidget(new QLabel(tr("容量"), sourceBox));
  rangeRow->addWidget(minCapacity_);
  rangeRow->addWidget(new QLabel(QStringLiteral("–"), sourceBox));
  rangeRow->addWidget(maxCapacity_);
  rangeRow->addSpacing(12);
  rangeRow->addWidget(new QLabel(tr("内阻"), sourceBox));
  rangeRow->addWidget(minR_);
  rangeRow->addWidget(new QLabel(QStringLiteral("–"), sourceBox));
  rangeRow->addWidget(maxR_);
  rangeRow->addStretch(1);
  sourceForm->addRow(tr("范围"), rangeRow);
  layout->addWidget(sourceBox);

  auto* buildBox = new QGroupBox(tr("组包方式"), this);
  auto* buildForm = new QFormLayout(buildBox);
  auto* sizeRow = new QHBoxLayout;
  series_ = spin(buildBox, 1, kMaxSeries, 14, QStringLiteral(" S"));
  parallel_ = spin(buildBox, 1, kMaxParallel, 5, QStringLiteral(" P"));
  sizeRow->addWidget(series_);
  sizeRow->addWidget(parallel_);
  sizeRow->addStretch(1);
  buildForm->addRow(tr("串联 × 并联"), sizeRow);
  auto* balanceRow = new QHBoxLayout;
  balance_ = new QComboBox(buildBox);
  // request() reads the position: 1 is capacity first, anything else is by weight.
  balance_->addItems({tr("按权重"), tr("容量优先，再内阻")});
  weight_ = spin(buildBox, 0, 100, 50, QStringLiteral(" %"));
  weight_->setToolTip(tr("容量差在目标中所占的权重；其余为内阻差"));
  balanceRow->addWidget(balance_);
  balanceRow->addWidget(new QLabel(tr("容量权重"), buildBox));
  balanceRow->addWidget(weight_);
  balanceRow->addStretch(1);
  buildForm->addRow(tr("目标"), balanceRow);
  // The weight can be edited only while the goal is by weight, index 0. request() passes its value
  // on in either case.
  connect(balance_, &QComboBox::currentIndexChanged, this, [this](int i) { weight_->setEnabled(i == 0); });
  auto* limitRow = new QHBoxLayout;
  capOn_ = new QCheckBox(tr("单节内阻上限"), buildBox);
  cap_ = range(buildBox, 1e4, 2, QStringLiteral(" mΩ"), QString());
  // The 30 is only a starting figure; request() leaves the cap unset until its box is ticked.
  cap_->setValue(30);
  cap_->setEnabled(false);
  voltageOn_ = new QCheckBox(tr("组内电压差上限"), buildBox);
  voltage_ = range(buildBox, 1000, 1, QStringLiteral(" mV"), QString());
  // The box works in millivolts while the pack functions take volts, so the default is multiplied
  // by 1000 here and request() divides by 1000.
  voltage_->setValue(sorting::kDefaultGroupVoltageLimitVolt * 1000);
  voltage_->setEnabled(false);
  connect(capOn_, &QCheckBox::toggled, cap_, &QWidget::setEnabled);
  connect(voltageOn_, &QCheckBox::toggled, voltage_, &QWidget::setEnabled);
  limitRow->addWidget(capOn_);
  limitRow->addWidget(cap_);
  limitRow->addSpacing(12);
  limitRow->addWidget(voltageOn_);
  limitRow->addWidget(voltage_);
  limitRow->addStretch(1);
  buildForm->addRow(tr("限制"), limitRow);
  layout->addWidget(buildBox);

  auto* buttons = new QHBoxLayout;
  auto* buildButton = new QPushButton(tr("生成"), this);
  buildButton->setObjectName(QStringLiteral("BuildPack"));
  keepButton_ = new QPushButton(tr("保存组包"), this);
  keepButton_->setObjectName(QStringLiteral("KeepPack"));
  // Opens only after a successful build. A new build, a save or opening a pack closes it again, so
  // it is open only while built_ holds a result.
  keepButton_->setEnabled(false);
  auto* printButton = new QPushButton(tr("打印排布图"), this);
  auto* pdfButton = new QPushButton(tr("排布图PDF"), this);
  auto* labelsButton = new QPushButton(tr("打印标签..."), this);
  auto* reportButton = new QPushButton(tr("组包报告PDF"), this);
  reportButton->setObjectName(QStringLiteral("PackReport"));
  labelsButton->setObjectName(QStringLiteral("PackLabels"));
  packField_ = new QLineEdit(this);
  packField_->setObjectName(QStringLiteral("PackIdField"));
  packField_->setPlaceholderText(QStringLiteral("P-0001"));
  packField_->setMaximumWidth(100);
  auto* openButton = new QPushButton(tr("打开组包"), this);
  auto* close = new QPushButton(tr("关闭"), this);
  for (QWidget* w :
       {static_cast<QWidget*>(buildButton), static_cast<QWidget*>(keepButton_), static_cast<QWidget*>(printButton),
        static_cast<QWidget*>(pdfButton), static_cast<QWidget*>(labelsButton), static_cast<QWidget*>(reportButton)})
    buttons->addWidget(w);
  buttons->addStretch(1);
  buttons->addWidget(packField_);
  buttons->addWidget(openButton);
  buttons->addWidget(close);
  layout->addLayout(buttons);
  connect(buildButton, &QPushButton::clicked, this, &BatteryPackDialog::build);
  connect(keepButton_, &QPushButton::clicked, this, &BatteryPackDialog::keep);
  connect(printButton, &QPushButton::clicked, this, [this] {
    // The dialog fills in this printer with the user's choices, then printMap sets the page
    // orientation and margins on it. A cancelled dialog leaves the status line as it was.
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted) return;
    const QString problem = printMap(printer);
    status_->setText(problem.isEmpty() ? tr("排布图已送往打印机。") : problem);
  });
  connect(pdfButton, &QPushButton::clicked, this, [this] { exportMapPdf(); });
  connect(labelsButton, &QPushButton::clicked, this, &BatteryPackDialog::printLabels);
  connect(reportButton, &QPushButton::clicked, this, [this] { exportReport(); });
  connect(openButton, &QPushButton::clicked, this, [this] {
    // Text that is no pack number stops here with a hint, before the log is asked. Spaces around
    // the number are allowed.
    const auto id = log::packIdFromText(packField_->text().trimmed().toStdString());
    if (!id) {
      status_->setText(tr("组包编号应为 P-0001 这样的形式。"));
      return;
    }
    openPack(*id);
  });
  connect(close, &QPushButton::clicked, this, &QDialog::accept);

  summary_ = new QLabel(this);
  summary_->setObjectName(QStringLiteral("PackSummary"));
  summary_->setWordWrap(true);
  // The label would otherwise guess the format, and a battery ID or log message containing tags
  // could be shown as rich text.
  summary_->setTextFormat(Qt::PlainText);
  summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(summary_);

  auto* tabs = new QTabWidget(this);
  // Made without a parent because setWidget hands it to the scroll area. With the widget resizable
  // the map grows with the tab, but it doesn't shrink below the minimum size set in setMap; scroll
  // bars appear instead.
  mapView_ = new PlacementMapView;
  auto* scroll = new QScrollArea;
  scroll->setWidget(mapView_);
  scroll->setWidgetResizable(true);
  tabs->addTab(scroll, tr("排布图"));
  // The columns are filled by position in showGroups.
  groups_ = table(this, "PackGroups",
                  {tr("组"), tr("并联内阻(mΩ)"), tr("容量和(mAh)"), tr("平均电压(V)"), tr("电压差(mV)"), tr("电池")});
  tabs->addTab(groups_, tr("各组"));
  auto* replaceTab = new QWidget;
  auto* replaceLayout = new QVBoxLayout(replaceTab);
  auto* replaceRow = new QHBoxLayout;
  // Filled by showKept with the batteries of the open pack. Its current text names the battery
  // that ranking, replacing and taking out act on.
  cell_ = new QComboBox(replaceTab);
  cell_->setObjectName(QStringLiteral("PackCell"));
  cell_->setMinimumContentsLength(14);
  auto* rankButton = new QPushButton(tr("替换"), replaceTab);
  rankButton->setToolTip(tr("按换上后的容量差和内阻差排列备用电池"));
  auto* putButton = new QPushButton(tr("换上选中的备用电池"), replaceTab);
  auto* outButton = new QPushButton(tr("取出"), replaceTab);
  replaceRow->addWidget(new QLabel(tr("电池"), replaceTab));
  replaceRow->addWidget(cell_);
  replaceRow->addWidget(rankButton);
  replaceRow->addWidget(putButton);
  replaceRow->addWidget(outButton);
  replaceRow->addStretch(1);
  replaceLayout->addLayout(replaceRow);
  // The columns are filled by position in rankSpares, and the row order is the ranking's order,
  // which putSpareIn relies on.
  spares_ = table(replaceTab, "PackSpares",
                  {tr("电池编号"), tr("内阻(mΩ)"), tr("容量(mAh)"), tr("容量差(%)"), tr("内阻差(%)"),
                   tr("组内电压差(mV)")});
  replaceLayout->addWidget(spares_);
  tabs->addTab(replaceTab, tr("替换"));
  layout->addWidget(tabs, 1);
  connect(rankButton, &QPushButton::clicked, this, &BatteryPackDialog::rankSpares);
  connect(putButton, &QPushButton::clicked, this, &BatteryPackDialog::putSpareIn);
  connect(outButton, &QPushButton::clicked, this, &BatteryPackDialog::takeOut);

  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("PackStatus"));
  status_->setWordWrap(true);
  status_->setTextFormat(Qt::PlainText);
  status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(status_);
  resize(900, 760);

  // Grades are read once, when the dialog is made. Without a log, or if the read fails, the list
  // simply keeps its "all grades" entry, and the user hears of a missing log on the first action
  // that needs it.
  if (log::MeasurementLog* log = seams_.openLog ? seams_.openLog() : nullptr; log && log->batteryRecords()) {
    if (const auto grades = log->batteryRecords()->batteryGrades(); grades.ok())
      for (const auto& g : grades.value)
        if (!g.empty()) grade_->addItem(fromUtf8(g));
  }
}

// With IDs given, build() and rankSpares() look up these batteries and no longer call filter().
// That is why the filter's widgets are disabled: their contents would have no effect.
void BatteryPackDialog::useBatteries(std::vector<std::string> cellIds) {
  givenIds_ = std::move(cellIds);
  source_->setText(tr("电池档案中选中的 %1 节电池").arg(givenIds_.size()));
  // The casts give the braced list a single element type; it can't be deduced from combo boxes,
  // line edits and spin boxes together.
  for (QWidget* w : {static_cast<QWidget*>(state_), static_cast<QWidget*>(grade_), static_cast<QWidget*>(model_),
                     static_cast<QWidget*>(minCapacity_), static_cast<QWidget*>(maxCapacity_),
                     static_cast<QWidget*>(minR_), static_cast<QWidget*>(maxR_)})
    w->setEnabled(false);
}

// Turns the source widgets into the log's filter, for the candidates of a build and for the spares
// of a ranking. Both therefore see the widgets as they stand when the button is pressed.
log::BatteryFilter BatteryPackDialog::filter() const {
  log::BatteryFilter f;
  switch (state_->currentIndex()) {
    case 0: f.states = {log::BatteryState::kInStock}; break;
    case 1: f.states = {log::BatteryState::kTested}; break;
    default: f.states = {log::BatteryState::kInStock, log::BatteryState::kTested}; break;
  }
  if (grade_->currentIndex() > 0) f.grades = {grade_->currentText().toStdString()};
  f.model = model_->text().trimmed().toStdString();
  // 0 means no bound, so each end can be left open: a minimum of 2500 with a maximum of 0 asks for
  // 2500 mAh and more.
  const auto bound = [](const QDoubleSpinBox* s) { return s->value() > 0 ? std::optional<double>(s->value()) : std::nullopt; };
  f.minCapacityMilliampHour = bound(minCapacity_);
  f.maxCapacityMilliampHour = bound(maxCapacity_);
  f.minResistanceMilliohm = bound(minR_);
  f.maxResistanceMilliohm = bound(maxR_);
  return f;
}

// Read afresh from the widgets by each caller. Units change on the way: a weight of 50 % becomes
// 0.5 and 20 mV becomes 0.02 V. The voltage limit is filled in even when unticked; matchVoltage
// says whether it was asked for.
sorting::PackRequest BatteryPackDialog::request() const {
  sorting::PackRequest r;
  r.series = series_->value();
  r.parallel = parallel_->value();
  r.balance = balance_->currentIndex() == 1 ? sorting::PackBalance::kCapacityFirst : sorting::PackBalance::kWeighted;
  r.capacityWeight = weight_->value() / 100.0;
  if (capOn_->isChecked()) r.maxCellMilliohm = cap_->value();
  r.matchVoltage = voltageOn_->isChecked();
  r.voltageLimitVolt = voltage_->value() / 1000.0;
  return r;
}

// A null return means the user has already been told, so callers just return. The log is asked for
// again on each action and not kept, and a log without battery records counts as no log.
log::MeasurementLog* BatteryPackDialog::logOrSay() {
  log::MeasurementLog* log = seams_.openLog ? seams_.openLog() : nullptr;
  if (log == nullptr || log->batteryRecords() == nullptr) {
    status_->setText(tr("测量记录不可用：无法读取电池档案。"));
    return nullptr;
  }
  return log;
}

// Milliseconds since the epoch, from the given clock if there is one, otherwise from the system.
log::TimeMs BatteryPackDialog::now() const {
  return seams_.now ? seams_.now() : QDateTime::currentMSecsSinceEpoch();
}

// Reads the candidates, has them grouped and shows the result; nothing is written to the log until
// keep(). Both candidates_ and built_ stay in the dialog, because the groups refer to batteries by
// their index in candidates_.batteries.
void BatteryPackDialog::build() {
  log::MeasurementLog* log = logOrSay();
  if (!log) return;
  log::BatteryRecords& records = *log->batteryRecords();
  candidates_ = givenIds_.empty() ? records::candidatesByFilter(records, filter())
                                  : records::candidatesByIds(records, givenIds_);
  // Cleared before the checks below, so after a failed read or a refused build there is no earlier
  // result left to save, and no earlier pack that a replacement could act on.
  built_.reset();
  packId_.reset();
  kept_.reset();
  ranking_.reset();
  keepButton_->setEnabled(false);
  if (!candidates_.ok()) {
    status_->setText(tr("读取电池档案失败：%1").arg(fromUtf8(candidates_.error->message)));
    return;
  }
  const auto result = sorting::buildPack(records::packCellsOf(candidates_.batteries), request());
  if (!result.ok()) {
    // A refusal puts its reason where the figures would be, and the two empty lists clear the
    // group table and the map.
    summary_->setText(translated(result.why));
    showGroups({}, {});
    return;
  }
  built_ = result;
  keepButton_->setEnabled(true);
  showBuilt();
  status_->clear();
}

// Needs built_ to be set and runs straight after the build, so the size and limits it reads from
// the widgets are those the pack was built with. For 14S5P the first line reports 14 × 5 = 70
// batteries used.
void BatteryPackDialog::showBuilt() {
  const sorting::PackResult& r = *built_;
  const sorting::PackRequest asked = request();
  QStringList lines;
  lines << tr("%1S%2P：从 %3 节电池中选用 %4 节，%5 节备用。")
               .arg(asked.series)
               .arg(asked.parallel)
               .arg(candidates_.batteries.size())
               .arg(static_cast<qsizetype>(asked.series) * asked.parallel)
               .arg(r.spares.size());
  // Capacity figures appear only if capacity took part in the matching; the resistance line below
  // is shown in both cases.
  if (r.capacityMatched) {
    lines << tr("组间容量差 %1 mAh（%2%），下界 %3 mAh，距下界 %4 mAh；每组理想容量 %5 mAh。")
                 .arg(number(r.spreads.capacityMah, 0), number(r.spreads.capacityPercent, 3),
                      number(r.bound.capacityMah, 0), number(r.fromBound.capacityMah, 0),
                      number(r.bound.idealCapacityMah, 0));
  }
  lines << tr("组间并联内阻差 %1 mΩ（%2%），下界 %3 mΩ，距下界 %4 mΩ。")
               .arg(number(r.spreads.resistanceMilliohm, 4), number(r.spreads.resistancePercent, 3),
                    number(r.bound.resistanceMilliohm, 4), number(r.fromBound.resistanceMilliohm, 4));
  if (r.capacityMatched)
    lines << tr("蛇形分配：容量差 %1%，内阻差 %2%。")
                 .arg(number(r.dealt.capacityPercent, 3), number(r.dealt.resistancePercent, 3));
  else
    lines << tr("蛇形分配：内阻差 %1 mΩ。").arg(number(r.dealt.resistanceMilliohm, 4));
  if (asked.matchVoltage)
    lines << (r.voltageLimitMet ? tr("各组电压差都在上限内。") : tr("有的组电压差超过上限，无法通过交换满足。"));
  if (r.optimal) lines << tr("已试过所有分组：没有更好的。");
  for (const OperatorText& note : r.notes) lines << translated(note);
  const auto& c = candidates_;
  // Shown only if a candidate was left out or the filter's result was cut short. The inner text
  // names the limit twice with %1, and one arg() call fills both places.
  if (!c.unknown.empty() || !c.unmeasured.empty() || !c.inPack.empty() || !c.scrapped.empty() || c.cut)
    lines << tr("未使用：%1 个编号无档案，%2 节未测内阻电压，%3 节已在电池组中，%4 节已报废%5。")
                 .arg(c.unknown.size())
                 .arg(c.unmeasured.size())
                 .arg(c.inPack.size())
                 .arg(c.scrapped.size())
                 .arg(c.cut ? tr("；筛选结果超过 %1 节，只读取了前 %1 节").arg(records::kMaxPackCandidates) : QString());
  lines << tr("尚未保存：按“保存组包”保存到电池档案。");
  summary_->setText(lines.join(QLatin1Char('\n')));
  showGroups(candidates_.batteries, r.groups);
}

// Fills the group table and the map from one set of groups, for a fresh build, an opened pack, or
// two empty lists to clear both. The group indexes must refer to the batteries passed with them.
void BatteryPackDialog::showGroups(const std::vector<log::BatterySummary>& batteries,
                                   const std::vector<sorting::PackGroup>& groups) {
  groups_->setRowCount(static_cast<int>(groups.size()));
  // The loop below takes map group g for group g of the pack, so it depends on the map keeping the
  // groups' number and order.
  report::PlacementMap map = records::placementMapOf(batteries, groups);
  for (int g = 0; g < static_cast<int>(groups.size()); ++g) {
    const sorting::PackGroup& group = groups[static_cast<std::size_t>(g)];
    const report::PlacementGroup& drawn = map.groups[static_cast<std::size_t>(g)];
    QStringList ids;
    for (const report::PlacementCell& c : drawn.cells) ids << c.id;
    // Groups are named from S1, so index 0 is S1. The capacity cell stays empty if the group has
    // no capacity sum, and the voltage spread is shown in millivolts: 0.0042 V as 4.2.
    setRow(groups_, g,
           {QStringLiteral("S%1").arg(g + 1), number(group.parallelMilliohm, 4),
            drawn.capacityMah ? number(*drawn.capacityMah, 0) : QString(), number(group.meanVolt, 3),
            number(group.voltageSpreadVolt * 1000, 1), ids.join(QStringLiteral(", "))});
  }
  groups_->resizeColumnsToContents();
  // Moved only now, because the loop above reads the IDs and capacities out of this map.
  mapView_->setMap(std::move(map));
}

// Writes the built pack to the log, then opens it from there, so what is shown afterwards is what
// was stored. On failure built_ stays and the button remains open for another try.
void BatteryPackDialog::keep() {
  if (!built_) return;
  log::MeasurementLog* log = logOrSay();
  if (!log) return;
  // Taken once, so the holder's name and the pack's own time agree.
  const log::TimeMs at = now();
  const QString holder = tr("组包 %1").arg(QDateTime::fromMSecsSinceEpoch(at).toString(QStringLiteral("yyyy-MM-dd HH:mm")));
  std::string profile = holderProfile(*log, candidates_.batteries, *built_);
  const auto saved = log->batteryRecords()->saveBatteryPack(
      records::packToKeep(candidates_.batteries, *built_, request(), at, holder.toStdString(), profile));
  if (!saved.ok()) {
    status_->setText(tr("保存组包失败：%1").arg(fromUtf8(saved.error->message)));
    return;
  }
  keepButton_->setEnabled(false);
  built_.reset();
  openPack(saved.value);
  // Has to follow openPack, which clears the status line when it succeeds.
  status_->setText(tr("已保存为 %1：其中的电池状态为已组包。").arg(fromUtf8(log::packIdText(saved.value))));
}

// Makes a stored pack the current one. The dialog's state changes only after the read has
// succeeded, so an unknown number or a failed read leaves the present build or pack in place, with
// only the status line changed.
void BatteryPackDialog::openPack(log::RowId packId) {
  log::MeasurementLog* log = logOrSay();
  if (!log) return;
  const auto kept = records::loadKeptPack(*log->batteryRecords(), packId, request());
  if (!kept.ok()) {
    status_->setText(tr("读取组包失败：%1").arg(fromUtf8(kept.error->message)));
    return;
  }
  if (!kept.value) {
    status_->setText(tr("没有组包 %1。").arg(fromUtf8(log::packIdText(packId))));
    return;
  }
  // A build and an open pack exclude each other: this drops the unsaved build, just as build()
  // drops the open pack.
  built_.reset();
  keepButton_->setEnabled(false);
  packId_ = packId;
  kept_ = *kept.value;
  // The old ranking counts from the former pack's cells, so it goes together with the table rows
  // that show it.
  ranking_.reset();
  spares_->setRowCount(0);
  packField_->setText(fromUtf8(log::packIdText(packId)));
  showKept(*kept_);
  status_->clear();
}

// Shows a pack with figures reckoned from the batteries' present records, which may differ from
// those at saving.
void BatteryPackDialog::showKept(const records::KeptPack& pack) {
  // The size boxes follow the pack because mapTitle() and request() read them. The summary line
  // below uses the stored size itself, not the clamped one.
  series_->setValue(std::clamp(pack.row.pack.series, 1, kMaxSeries));
  parallel_->setValue(std::clamp(pack.row.pack.parallel, 1, kMaxParallel));
  QStringList lines;
  lines << tr("组包 %1：%2S%3P，%4 节电池，保存于 %5。")
               .arg(fromUtf8(log::packIdText(pack.row.id)))
               .arg(pack.row.pack.series)
               .arg(pack.row.pack.parallel)
               .arg(pack.batteries.size())
               .arg(QDateTime::fromMSecsSinceEpoch(pack.row.pack.madeMs).toString(QStringLiteral("yyyy-MM-dd HH:mm")));
  if (pack.capacityKnown)
    lines << tr("组间容量差 %1 mAh（%2%），组间并联内阻差 %3 mΩ（%4%）：按电池档案中的现值。")
                 .arg(number(pack.spreads.capacityMah, 0), number(pack.spreads.capacityPercent, 3),
                      number(pack.spreads.resistanceMilliohm, 4), number(pack.spreads.resistancePercent, 3));
  else
    lines << tr("组间并联内阻差 %1 mΩ（%2%）：按电池档案中的现值。")
                 .arg(number(pack.spreads.resistanceMilliohm, 4), number(pack.spreads.resistancePercent, 3));
  // A 14S5P pack has 70 places; with 69 batteries left the summary says that a place is open.
  if (pack.batteries.size() != static_cast<std::size_t>(pack.row.pack.series) * pack.row.pack.parallel)
    lines << tr("有的位置已取出电池，尚未换上。");
  summary_->setText(lines.join(QLatin1Char('\n')));
  showGroups(pack.batteries, pack.groups);
  // Refilling makes the first battery current again, so callers that need the former choice copy
  // it before they reopen the pack.
  cell_->clear();
  for (const auto& b : pack.batteries) cell_->addItem(fromUtf8(b.cellId));
}

// An ID not in the pack gives -1, which leaves no battery chosen; takeOut() then refuses.
void BatteryPackDialog::chooseCell(const QString& cellId) { cell_->setCurrentIndex(cell_->findText(cellId)); }

// Lists the batteries that could take the chosen cell's place, best first, without changing the
// pack. The table and ranking_ are emptied before any check, so a failure can't leave rows from an
// earlier ranking to pick from.
void BatteryPackDialog::rankSpares() {
  spares_->setRowCount(0);
  ranking_.reset();
  if (!kept_) {
    status_->setText(tr("先保存或打开一个组包。"));
    return;
  }
  log::MeasurementLog* log = logOrSay();
  if (!log) return;
  const auto spares = givenIds_.empty() ? records::candidatesByFilter(*log->batteryRecords(), filter())
                                        : records::candidatesByIds(*log->batteryRecords(), givenIds_);
  if (!spares.ok()) {
    status_->setText(tr("读取电池档案失败：%1").arg(fromUtf8(spares.error->message)));
    return;
  }
  auto ranking = records::rankSpares(*kept_, cell_->currentText().toStdString(), spares.batteries, request());
  if (!ranking.result.ok()) {
    status_->setText(translated(ranking.result.why));
    return;
  }
  // The ranking numbers the pack's own cells first and the spares after them. In a pack of 70,
  // cell 73 is therefore spares[3].
  const std::size_t inPack = kept_->cells.size();
  spares_->setRowCount(static_cast<int>(ranking.result.ranked.size()));
  for (int i = 0; i < static_cast<int>(ranking.result.ranked.size()); ++i) {
    const auto& r = ranking.result.ranked[static_cast<std::size_t>(i)];
    const log::BatterySummary& b = ranking.spares[r.cell - inPack];
    setRow(spares_, i,
           {fromUtf8(b.cellId), optionalNumber(b.resistanceMilliohm, 3), optionalNumber(b.capacityMilliampHour, 0),
            number(r.spreads.capacityPercent, 3), number(r.spreads.resistancePercent, 3),
            number(r.groupVoltageSpreadVolt * 1000, 1)});
  }
  spares_->resizeColumnsToContents();
  // Selects the best spare, so it can be put in without another click.
  if (spares_->rowCount() > 0) spares_->selectRow(0);
  status_->setText(tr("%1 节备用电池可换上 %2，最好的在最前；%3 节不能用。")
                       .arg(ranking.result.ranked.size())
                       .arg(cell_->currentText())
                       .arg(ranking.result.unusable.size()));
  // Stored after the table is filled, with row i showing ranked[i]; this is the match putSpareIn
  // uses to find the spare.
  ranking_ = std::move(ranking);
}

// Swaps the chosen battery for the selected spare in the log, then reads the pack again so that
// groups, map and figures follow. It needs a ranking made for the pack now open.
void BatteryPackDialog::putSpareIn() {
  const int row = spares_->currentRow();
  if (!kept_ || !ranking_ || row < 0 || row >= static_cast<int>(ranking_->result.ranked.size())) {
    status_->setText(tr("先按“替换”并选中一节备用电池。"));
    return;
  }
  log::MeasurementLog* log = logOrSay();
  if (!log) return;
  const auto& chosen = ranking_->result.ranked[static_cast<std::size_t>(row)];
  // Both IDs are copied here because openPack below drops the ranking and refills the battery
  // list, and the closing message still needs them.
  const std::string spare = ranking_->spares[chosen.cell - kept_->cells.size()].cellId;
  const QString failed = cell_->currentText();
  // packId_ needs no check of its own: openPack sets it together with kept_, and build() clears
  // both.
  if (const auto done = log->batteryRecords()->changePackCell(*packId_, failed.toStdString(), spare, now()); !done.ok()) {
    status_->setText(tr("替换失败：%1").arg(fromUtf8(done.error->message)));
    return;
  }
  openPack(*packId_);
  status_->setText(tr("%1 已取出，%2 已换上。").arg(failed, fromUtf8(spare)));
}

// Takes the chosen battery out without a replacement, then reopens the pack, whose summary tells
// of the open place.
void BatteryPackDialog::takeOut() {
  if (!kept_ || cell_->currentIndex() < 0) {
    status_->setText(tr("先保存或打开一个组包。"));
    return;
  }
  log::MeasurementLog* log = logOrSay();
  if (!log) return;
  // Copied before openPack refills the list, so the message names the battery taken out.
  const QString cell = cell_->currentText();
  if (const auto done = log->batteryRecords()->changePackCell(*packId_, cell.toStdString(), "", now()); !done.ok()) {
    status_->setText(tr("取出失败：%1").arg(fromUtf8(done.error->message)));
    return;
  }
  openPack(*packId_);
  status_->setText(tr("%1 已取出。").arg(cell));
}

// The pack number marks a saved pack; build() clears it, so a new grouping is titled as unsaved
// even if a stored pack was open before.
QString BatteryPackDialog::mapTitle() const {
  const QString size = QStringLiteral("%1S%2P").arg(series_->value()).arg(parallel_->value());
  return packId_ ? tr("组包 %1 排布图（%2）").arg(fromUtf8(log::packIdText(*packId_)), size)
                 : tr("组包排布图（%1，未保存）").arg(size);
}

namespace {

// The title line, then the map below it in what is left of the page.
void paintMapPage(QPainter& painter, const QRectF& page, double dotsPerMm, const QString& title,
                  const report::PlacementMap& map) {
  painter.setFont(report::documentFont(11, true));
  // The title takes the top 8 mm and the map starts at 10 mm, which leaves 2 mm between them.
  // Working in millimetres keeps this the same at any resolution.
  const QRectF titleLine(page.left(), page.top(), page.width(), 8 * dotsPerMm);
  painter.drawText(titleLine, Qt::AlignLeft | Qt::AlignVCenter, title);
  report::paintPlacementMap(painter, page.adjusted(0, 10 * dotsPerMm, 0, 0), map);
}

}  // namespace

// Returns an empty text on success, otherwise the reason to show. The caller sets the status line,
// so this also works without the print dialog.
QString BatteryPackDialog::printMap(QPrinter& printer) {
  if (placementMap().groups.empty()) return tr("没有可打印的排布图：请先生成或打开组包。");
  // Orientation and margins are set before the painter begins, since the page rectangle and the
  // painter's origin below depend on them.
  printer.setPageOrientation(QPageLayout::Landscape);
  printer.setPageMargins(QMarginsF(kMapMarginMm, kMapMarginMm, kMapMarginMm, kMapMarginMm), QPageLayout::Millimeter);
  QPainter painter;
  if (!painter.begin(&printer)) return tr("无法开始打印。");
  // The painter's origin is already the corner of the printable area. Without moving the rectangle
  // to 0,0 the margins would count twice: 24 mm at the left and top, with the map running off the
  // other sides.
  const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution()).translated(
      -printer.pageLayout().paintRectPixels(printer.resolution()).topLeft());
  paintMapPage(painter, page, printer.resolution() / kMmPerInch, mapTitle(), placementMap());
  painter.end();
  return {};
}

// Writes the map shown to a numbered PDF in the export folder. The outcome goes both to the status
// line and to the caller.
report::PdfResult BatteryPackDialog::exportMapPdf() {
  report::PdfResult result;
  if (placementMap().groups.empty()) {
    result.problem = tr("没有可导出的排布图：请先生成或打开组包。");
    status_->setText(result.problem);
    return result;
  }
  report::PdfSetup setup;
  setup.layout = QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                             QMarginsF(kMapMarginMm, kMapMarginMm, kMapMarginMm, kMapMarginMm), QPageLayout::Millimeter);
  setup.title = mapTitle();
  // Title and map are fetched once, before writing starts, and the drawing function below uses
  // these copies.
  const QString title = mapTitle();
  const report::PlacementMap map = placementMap();
  result = report::publishNumberedPdf(seams_.exportFolder, "PackMap", setup, [&](QPdfWriter& writer, QPainter& painter) {
    const QRectF page = writer.pageLayout().paintRectPixels(writer.resolution());
    // Shifted to 0,0 for the same reason as in printMap, so paper and PDF get the same page.
    paintMapPage(painter, page.translated(-page.topLeft()), writer.resolution() / kMmPerInch, title, map);
    return QString();
  });
  showPdfSaved(
      result, [this](const QString& text) { status_->setText(text); }, seams_.openFile);
  return result;
}

// Labels are made from the stored pack, so a build that hasn't been saved can't be labelled; it
// has no pack number yet.
void BatteryPackDialog::printLabels() {
  if (!kept_) {
    status_->setText(tr("没有可打印标签的组包：请先保存或打开组包。"));
    return;
  }
  const QString said = runLabelPrintDialog(
      {seams_.labelTemplatesPath, seams_.exportFolder, seams_.openFile}, records::labelDataOf(*kept_),
      tr("组包 %1").arg(fromUtf8(log::packIdText(kept_->row.id))), this, labelsShown_);
  // An empty answer leaves the status line as it stands.
  if (!said.isEmpty()) status_->setText(said);
}

// Reports on the open pack, reading it from the log again by its number instead of using the copy
// on screen.
report::PdfResult BatteryPackDialog::exportReport() {
  report::PdfResult result;
  // Without an open pack the log isn't asked for, so the only message is that a pack must be
  // opened first. With one, logOrSay has already shown its own message if the log is missing.
  log::MeasurementLog* log = kept_ ? logOrSay() : nullptr;
  if (!kept_) result.problem = tr("没有可导出报告的组包：请先保存或打开组包。");
  if (!log) {
    if (!result.problem.isEmpty()) status_->setText(result.problem);
    return result;
  }
  const auto doc = records::packReport(*log, kept_->row.id, records::ReportFacts{});
  // Two different outcomes meet here: the read failed, or it succeeded and found no such pack. The
  // message tells them apart.
  if (!doc.ok() || !doc.value) {
    result.problem = doc.ok() ? tr("没有组包 %1。").arg(fromUtf8(log::packIdText(kept_->row.id)))
                              : tr("读取组包失败：%1").arg(fromUtf8(doc.error->message));
    status_->setText(result.problem);
    return result;
  }
  result = report::writeNumberedReportPdf(*doc.value, seams_.exportFolder, "Pack");
  showPdfSaved(
      result, [this](const QString& text) { status_->setText(text); }, seams_.openFile);
  return result;
}

// --- for tests and the bench ---

void BatteryPackDialog::setSize(int series, int parallel) {
  // Setting the boxes builds nothing; build() reads them when it is called. Values outside a box's
  // range are clamped by the box.
  series_->setValue(series);
  parallel_->setValue(parallel);
}

void BatteryPackDialog::setBalance(bool capacityFirst, int weightPercent) {
  // Goes through the same list positions that request() reads, and changing the position also
  // opens or closes the weight box.
  balance_->setCurrentIndex(capacityFirst ? 1 : 0);
  weight_->setValue(weightPercent);
}

// A limit that isn't given unticks its box but leaves the number standing. Ticking works as a
// click does, so the number box is enabled or disabled with it. The voltage is in millivolts, as
// on screen.
void BatteryPackDialog::setLimits(std::optional<double> maxCellMilliohm, std::optional<double> voltageLimitMillivolt) {
  capOn_->setChecked(maxCellMilliohm.has_value());
  if (maxCellMilliohm) cap_->setValue(*maxCellMilliohm);
  voltageOn_->setChecked(voltageLimitMillivolt.has_value());
  if (voltageLimitMillivolt) voltage_->setValue(*voltageLimitMillivolt);
}

void BatteryPackDialog::setFilterTexts(const QString& model, const QString& grade, int stateIndex) {
  model_->setText(model);
  // A grade not in the list falls back to "all grades" at index 0. The grades must therefore have
  // been in the log when the dialog was made.
  const int g = grade_->findText(grade);
  grade_->setCurrentIndex(g < 0 ? 0 : g);
  state_->setCurrentIndex(stateIndex);
}

QString BatteryPackDialog::summaryText() const { return summary_->text(); }
QString BatteryPackDialog::statusText() const { return status_->text(); }

}  // namespace varnodek
