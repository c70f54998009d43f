// The dialog reads and plans through records/capacity_import (nothing is written before the
// operator imports), keeps its mappings through records/mapping_store, and says problems in the
// cells layer's words, translated.
#include "ui/capacity_import_dialog.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cstdio>

#include "cells/csv_table.h"
#include "cells/read_problem.h"
#include "cells/value_reading.h"
#include "records/mapping_store.h"
#include "util/translated_text.h"

namespace varnodek {

namespace {

using Role = CapacityImportDialog::Role;

// The view need not end in a null character, so its length is passed along with its data.
QString fromUtf8(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Handed to cells::problemMessage as a function, so the cells layer builds its messages from
// translated UTF-8 text without knowing about Qt's translation.
std::string say(const OperatorText& t) { return translated(t).toStdString(); }

// A missing value gives an empty string, not 0, so the preview tells "not read" from a real zero.
QString number(const std::optional<double>& v, int decimals) {
  return v ? QString::number(*v, 'f', decimals) : QString();
}

// Returns a reference into m, so mapping() can fill the choice of a role through it and
// applyMapping() can read one; it must not outlive m.
cells::ColumnChoice& choiceOf(cells::CapacityMapping& m, Role role) {
  switch (role) {
    case Role::kId: return m.id;
    case Role::kCapacity: return m.capacity;
    case Role::kDcResistance: return m.dcResistance;
    case Role::kEndVoltage: return m.endVoltage;
    case Role::kTestDate: return m.testDate;
  }
  // Reached only by a value outside the five roles; it gives every path a reference to return.
  return m.id;
}

// The preview's columns after the line: one a mapped role, then the problems.
constexpr int kPreviewColumns = 8;
// The last of the eight columns, counted from 0; it has to move with kPreviewColumns and the
// header labels.
constexpr int kProblemColumn = 7;
const QColor kProblemColour(0xFF, 0xCD, 0xD2);

// Selects by the value stored with an item, not by its position, and keeps the present choice when
// no item has that value. setCurrentIndex does not raise activated, the signal most handlers here
// listen to, so a caller has to refill the columns and plan again itself.
template <typename T>
void choose(QComboBox* box, T value) {
  const int i = box->findData(static_cast<int>(value));
  if (i >= 0) box->setCurrentIndex(i);
}

// True when any of the words occurs anywhere in the header, whatever its case: "Cell_id" holds
// "ID".
bool headerHolds(std::string_view header, std::initializer_list<const char*> words) {
  const QString h = fromUtf8(header);
  for (const char* w : words)
    if (h.contains(QString::fromUtf8(w), Qt::CaseInsensitive)) return true;
  return false;
}

}  // namespace

// The controls are made first because a problem in loading the mappings is written to result_. The
// closing showPlan() runs without a plan, which leaves the preview empty and the import button
// disabled.
CapacityImportDialog::CapacityImportDialog(CapacityImportSeams seams, QWidget* parent)
    : QDialog(parent), seams_(std::move(seams)) {
  setObjectName(QStringLiteral("CapacityImportDialog"));
  setWindowTitle(tr("导入容量数据"));
  buildControls();
  if (!seams_.mappingsPath.empty()) {
    records::MappingsLoaded loaded = records::loadMappings(seams_.mappingsPath);
    saved_ = std::move(loaded.mappings);
    if (!loaded.problem.isEmpty()) result_->setText(loaded.problem);
  }
  // Item 0 is the "none chosen" entry and the saved mappings follow from item 1; the handler of
  // this list relies on that by ignoring index 0.
  savedChoice_->clear();
  savedChoice_->addItem(tr("（未选择）"));
  for (const auto& m : saved_) savedChoice_->addItem(fromUtf8(m.name));
  resize(980, 640);
  showPlan();
}

CapacityImportDialog::~CapacityImportDialog() = default;

// Builds the widgets from top to bottom and connects them last. Each choice keeps its enum value
// or column number as item data, which mapping() reads back, so the texts can be translated
// freely.
void CapacityImportDialog::buildControls() {
  auto* layout = new QVBoxLayout(this);

  auto* fileRow = new QHBoxLayout;
  fileRow->addWidget(new QLabel(tr("文件:"), this));
  path_ = new QLineEdit(this);
  path_->setObjectName(QStringLiteral("ImportPath"));
  path_->setReadOnly(true);
  browse_ = new QPushButton(tr("选择文件..."), this);
  browse_->setObjectName(QStringLiteral("ChooseFile"));
  fileRow->addWidget(path_, 1);
  fileRow->addWidget(browse_);
  layout->addLayout(fileRow);

  auto* readBox = new QGroupBox(tr("读取方式"), this);
  auto* readRow = new QHBoxLayout(readBox);
  encoding_ = new QComboBox(readBox);
  encoding_->setObjectName(QStringLiteral("Encoding"));
  // The automatic choice has to stay the first item of these four lists: loadFile() returns them
  // to it by index 0.
  encoding_->addItem(tr("自动"), static_cast<int>(cells::TextEncoding::Detect));
  encoding_->addItem(QStringLiteral("UTF-8"), static_cast<int>(cells::TextEncoding::Utf8));
  encoding_->addItem(QStringLiteral("GB18030"), static_cast<int>(cells::TextEncoding::Gb18030));
  separator_ = new QComboBox(readBox);
  separator_->setObjectName(QStringLiteral("Separator"));
  separator_->addItem(tr("自动"), static_cast<int>(cells::Separator::Detect));
  separator_->addItem(tr("逗号"), static_cast<int>(cells::Separator::Comma));
  separator_->addItem(tr("分号"), static_cast<int>(cells::Separator::Semicolon));
  separator_->addItem(tr("制表符"), static_cast<int>(cells::Separator::Tab));
  header_ = new QComboBox(readBox);
  header_->setObjectName(QStringLiteral("HeaderRow"));
  header_->addItem(tr("自动"), static_cast<int>(cells::HeaderRow::Detect));
  header_->addItem(tr("有表头"), static_cast<int>(cells::HeaderRow::Present));
  header_->addItem(tr("无表头"), static_cast<int>(cells::HeaderRow::Absent));
  decimalMark_ = new QComboBox(readBox);
  decimalMark_->setObjectName(QStringLiteral("DecimalMark"));
  decimalMark_->addItem(tr("自动"), static_cast<int>(cells::DecimalMarkChoice::Detect));
  decimalMark_->addItem(tr("点"), static_cast<int>(cells::DecimalMarkChoice::Point));
  decimalMark_->addItem(tr("逗号"), static_cast<int>(cells::DecimalMarkChoice::Comma));
  detected_ = new QLabel(readBox);
  detected_->setObjectName(QStringLiteral("Detected"));
  readRow->addWidget(new QLabel(tr("编码"), readBox));
  readRow->addWidget(encoding_);
  readRow->addWidget(new QLabel(tr("分隔符"), readBox));
  readRow->addWidget(separator_);
  readRow->addWidget(new QLabel(tr("表头"), readBox));
  readRow->addWidget(header_);
  readRow->addWidget(new QLabel(tr("小数符号"), readBox));
  readRow->addWidget(decimalMark_);
  readRow->addWidget(detected_, 1);
  layout->addWidget(readBox);

  auto* mapBox = new QGroupBox(tr("列对应"), this);
  auto* grid = new QGridLayout(mapBox);
  // Both arrays follow the numeric values of Role, since columns_ is indexed by the role cast to
  // int. A new order here would put the wrong label on a column choice.
  const char* const roleNames[kRoles] = {QT_TR_NOOP("编号"), QT_TR_NOOP("容量"), QT_TR_NOOP("直流内阻(mΩ)"),
                                         QT_TR_NOOP("终止电压(V)"), QT_TR_NOOP("测试时间")};
  const char* const objectNames[kRoles] = {"IdColumn", "CapacityColumn", "DcResistanceColumn", "EndVoltageColumn",
                                           "TestDateColumn"};
  for (int r = 0; r < kRoles; ++r) {
    columns_[r] = new QComboBox(mapBox);
    columns_[r]->setObjectName(QString::fromLatin1(objectNames[r]));
    columns_[r]->setMinimumContentsLength(10);
    // Three roles to a line, each label above its list: role 1 lands in rows 0 and 1 at grid
    // column 2, role 4 in rows 2 and 3 at grid column 2. The place after role 4, grid column 4, is
    // taken by the capacity unit.
    grid->addWidget(new QLabel(tr(roleNames[r]), mapBox), r < 3 ? 0 : 2, (r % 3) * 2);
    grid->addWidget(columns_[r], r < 3 ? 1 : 3, (r % 3) * 2);
  }
  unit_ = new QComboBox(mapBox);
  unit_->setObjectName(QStringLiteral("CapacityUnit"));
  // The value -1 stands for no unit chosen; mapping() then leaves capacityUnit unset.
  unit_->addItem(tr("按表头"), -1);
  for (cells::Unit u :
       {cells::Unit::MilliampHour, cells::Unit::AmpHour, cells::Unit::WattHour, cells::Unit::MilliwattHour})
    unit_->addItem(QString::fromUtf8(cells::unitName(u)), static_cast<int>(u));
  grid->addWidget(new QLabel(tr("容量单位"), mapBox), 2, 4);
  grid->addWidget(unit_, 3, 4);
  savedChoice_ = new QComboBox(mapBox);
  savedChoice_->setObjectName(QStringLiteral("SavedMappings"));
  saveName_ = new QLineEdit(mapBox);
  saveName_->setObjectName(QStringLiteral("MappingName"));
  saveName_->setPlaceholderText(tr("名称"));
  saveButton_ = new QPushButton(tr("保存列对应"), mapBox);
  saveButton_->setObjectName(QStringLiteral("SaveMapping"));
  grid->addWidget(new QLabel(tr("已保存的列对应"), mapBox), 0, 6);
  grid->addWidget(savedChoice_, 1, 6);
  auto* saveRow = new QHBoxLayout;
  saveRow->addWidget(saveName_);
  saveRow->addWidget(saveButton_);
  grid->addLayout(saveRow, 3, 6);
  layout->addWidget(mapBox);

  preview_ = new QTableWidget(0, kPreviewColumns, this);
  preview_->setObjectName(QStringLiteral("ImportPreview"));
  preview_->setHorizontalHeaderLabels({tr("行"), tr("编号"), tr("容量(mAh)"), tr("能量(Wh)"), tr("直流内阻(mΩ)"),
                                       tr("终止电压(V)"), tr("测试时间"), tr("问题")});
  preview_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  preview_->verticalHeader()->hide();
  preview_->horizontalHeader()->setStretchLastSection(true);
  layout->addWidget(preview_, 1);

  verdict_ = new QLabel(this);
  verdict_->setObjectName(QStringLiteral("ImportVerdict"));
  verdict_->setWordWrap(true);
  layout->addWidget(verdict_);
  auto* unknownRow = new QHBoxLayout;
  counts_ = new QLabel(this);
  counts_->setObjectName(QStringLiteral("ImportCounts"));
  create_ = new QRadioButton(tr("为新编号建立档案"), this);
  create_->setObjectName(QStringLiteral("CreateUnknown"));
  skip_ = new QRadioButton(tr("跳过新编号"), this);
  skip_->setObjectName(QStringLiteral("SkipUnknown"));
  // Checked before toggled is connected, so showPlan() does not run while the import button is
  // still to be made.
  create_->setChecked(true);
  auto* group = new QButtonGroup(this);
  group->addButton(create_);
  group->addButton(skip_);
  unknownRow->addWidget(counts_, 1);
  unknownRow->addWidget(create_);
  unknownRow->addWidget(skip_);
  layout->addLayout(unknownRow);

  auto* bottom = new QHBoxLayout;
  result_ = new QLabel(this);
  result_->setObjectName(QStringLiteral("ImportResult"));
  result_->setWordWrap(true);
  importButton_ = new QPushButton(tr("导入"), this);
  importButton_->setObjectName(QStringLiteral("RunImport"));
  closeButton_ = new QPushButton(tr("关闭"), this);
  bottom->addWidget(result_, 1);
  bottom->addWidget(importButton_);
  bottom->addWidget(closeButton_);
  layout->addLayout(bottom);

  connect(browse_, &QPushButton::clicked, this, [this] { chooseFile(); });
  // These three change how the file splits into columns, so the column lists are rebuilt before
  // the plan is made from them. In the other order the plan would use the old shape and headers.
  for (QComboBox* box : {encoding_, separator_, header_}) {
    connect(box, &QComboBox::activated, this, [this] {
      fillColumns();
      replan();
    });
  }
  // The decimal mark changes how cells read, not which columns the file has.
  for (QComboBox* box : columns_) connect(box, &QComboBox::activated, this, [this] { replan(); });
  connect(decimalMark_, &QComboBox::activated, this, [this] { replan(); });
  connect(unit_, &QComboBox::activated, this, [this] { replan(); });
  // Choosing the first entry changes nothing: the columns stay as they were set.
  connect(savedChoice_, &QComboBox::activated, this, [this](int i) {
    if (i > 0) useMapping(savedChoice_->itemText(i));
  });
  connect(saveButton_, &QPushButton::clicked, this, [this] { saveMapping(saveName_->text()); });
  // The two buttons exclude each other, so one signal covers both. Only the texts are drawn again:
  // the choice is no part of the plan and is handed over when the import runs.
  connect(create_, &QRadioButton::toggled, this, [this] { showPlan(); });
  connect(importButton_, &QPushButton::clicked, this, [this] { runImport(); });
  connect(closeButton_, &QPushButton::clicked, this, &QDialog::accept);
}

// An empty path means the chooser was cancelled; the file and plan already loaded then stay.
void CapacityImportDialog::chooseFile() {
  const QString path = seams_.chooseFile ? seams_.chooseFile(this)
                                         : QFileDialog::getOpenFileName(this, tr("选择容量数据文件"), QString(),
                                                                        tr("CSV 文件 (*.csv *.txt);;所有文件 (*)"));
  if (!path.isEmpty()) loadFile(path);
}

// Takes a file through all its steps: the old state is dropped, the bytes are read, reading
// options and columns come from a fitting saved mapping or from a guess, and the plan is made.
// Returns whether the file was read, not whether it can be imported.
bool CapacityImportDialog::loadFile(const QString& path) {
  // Cleared before reading, so after a failed read there is no plan or data of the previous file
  // left to import under the new path.
  run_.reset();
  plan_.reset();
  bytes_.clear();
  path_->setText(path);
  result_->clear();
  const records::FileBytes read = records::readImportFile(std::filesystem::path(path.toStdString()));
  if (!read.ok()) {
    result_->setText(tr("无法读取 %1: %2").arg(path, fromUtf8(read.error)));
    // With no bytes this empties the detection text and leaves each column list with its
    // placeholder only.
    fillColumns();
    showPlan();
    return false;
  }
  bytes_ = read.bytes;
  fileName_ = QFileInfo(path).fileName().toStdString();
  // A saved mapping that fits the file comes with its own reading options.
  const auto fitting = records::mappingsFitting(saved_, bytes_);
  // When several saved mappings fit, the first is taken; the operator can pick another from the
  // list.
  if (!fitting.empty()) {
    applyMapping(fitting.front());
    result_->setText(tr("已选用保存的列对应“%1”").arg(fromUtf8(fitting.front().name)));
  } else {
    filling_ = true;
    // Settings made for the previous file go back to automatic before fillColumns() reads them, so
    // they do not shape how this one is split.
    for (QComboBox* box : {encoding_, separator_, header_, decimalMark_}) box->setCurrentIndex(0);
    unit_->setCurrentIndex(0);
    filling_ = false;
    fillColumns();
    guessColumns();
  }
  // One plan for both branches. The setColumn() calls within them made none, as filling_ was set.
  replan();
  return true;
}

// Reads the file's shape with the current reading options and rebuilds the column lists from it.
// shape_ is what guessColumns(), mapping() and applyMapping() work from, so this must run before
// them whenever the bytes or the reading options change. It makes no plan itself.
void CapacityImportDialog::fillColumns() {
  cells::ReadOptions options = mapping().read;
  shape_ = bytes_.empty() ? cells::FileShape{} : cells::peekShape(bytes_, options);
  // What the detection found, for the operator to check.
  detected_->clear();
  if (!bytes_.empty()) {
    // Only the first kSampleRecords records are read, which bounds the work for a long file; the
    // detection text therefore speaks of the sample.
    const cells::CsvTable sample = cells::readTable(bytes_, options, {}, cells::kSampleRecords);
    const QString separator = sample.separator == cells::Separator::Semicolon ? tr("分号")
                              : sample.separator == cells::Separator::Tab     ? tr("制表符")
                                                                              : tr("逗号");
    // The decimal mark the sample's numbers use.
    int points = 0, commas = 0;
    // Starts after a header, if there is one. The flag given to readNumber is true for an unquoted
    // field of a comma-separated file, where a comma would already have ended the field.
    for (std::size_t r = sample.firstDataRow(); r < sample.rowCount(); ++r) {
      for (std::size_t c = 0; c < sample.fieldCount(r); ++c) {
        const auto n =
            cells::readNumber(sample.field(r, c), sample.separator == cells::Separator::Comma && !sample.quoted(r, c));
        if (n.mark == cells::DecimalMark::Point) ++points;
        if (n.mark == cells::DecimalMark::Comma) ++commas;
      }
    }
    // The majority decides, and a tie counts as a point: 12 numbers with a point and 3 with a
    // comma give the point, and so does a sample of whole numbers with 0 of each.
    const QString mark = commas > points ? tr("逗号") : tr("小数点");
    detected_->setText(tr("识别为 %1，%2分隔，%3，小数符号为%4")
                           .arg(QString::fromUtf8(cells::encodingName(sample.encoding)), separator,
                                sample.hasHeader ? tr("有表头") : tr("无表头"), mark));
  }
  for (int r = 0; r < kRoles; ++r) {
    QComboBox* box = columns_[r];
    // A list not yet filled has no current data, and toInt() would turn that into 0, the first
    // column. The check makes it -1, no column.
    const int chosen = box->currentData().isValid() ? box->currentData().toInt() : -1;
    const QSignalBlocker quiet(box);
    box->clear();
    // The ID and the capacity, roles 0 and 1, ask for a choice, while the other three offer
    // "none". Both entries carry -1.
    box->addItem(r < 2 ? tr("（请选择）") : tr("（无）"), -1);
    for (std::size_t c = 0; c < shape_.columnCount; ++c) {
      const QString header = c < shape_.headers.size() ? fromUtf8(shape_.headers[c]) : QString();
      // Columns are shown counting from 1 but stored counting from 0. The header is filled in
      // last, so a percent sign in it is left alone.
      box->addItem(header.isEmpty() ? tr("第%1列").arg(c + 1) : tr("第%1列：%2").arg(c + 1).arg(header),
                   static_cast<int>(c));
    }
    // The earlier choice is kept by column number, not by header. If column 4 was chosen and the
    // file now splits into 3 columns, the list falls back to its placeholder.
    const int i = box->findData(chosen);
    box->setCurrentIndex(i >= 0 ? i : 0);
  }
}

// Gives each role the first header that suits it, and each header at most one role, tested in the
// order ID, capacity, resistance, voltage, date. "Cell ID", "Capacity", "IR" give columns 0, 1 and
// 2, with voltage and date left at -1. Once a role is filled, a later header of its kind falls
// through to the tests after it.
void CapacityImportDialog::guessColumns() {
  int id = -1, capacity = -1, dcir = -1, voltage = -1, date = -1;
  for (std::size_t c = 0; c < shape_.headers.size(); ++c) {
    const std::string& h = shape_.headers[c];
    const int n = static_cast<int>(c);
    if (id < 0 && headerHolds(h, {"编号", "条码", "ID", "barcode", "serial", "cell"}))
      id = n;
    else if (capacity < 0 && (cells::unitInHeader(h, cells::Quantity::Capacity) ||
                              cells::unitInHeader(h, cells::Quantity::Energy) || headerHolds(h, {"容量", "capacity"})))
      capacity = n;
    else if (dcir < 0 && (cells::unitInHeader(h, cells::Quantity::Resistance) || headerHolds(h, {"内阻", "IR"})))
      dcir = n;
    else if (voltage < 0 && (cells::unitInHeader(h, cells::Quantity::Voltage) || headerHolds(h, {"电压", "volt"})))
      voltage = n;
    else if (date < 0 && headerHolds(h, {"时间", "日期", "date", "time"}))
      date = n;
  }
  // Without headers to go by: the ID first, the capacity next, as most testers write them.
  if (id < 0 && shape_.columnCount > 0) id = 0;
  // Takes the first column that is not the ID's: with the ID in column 0 the capacity gets 1, with
  // the ID in column 2 it gets 0. A file of one column leaves the capacity unchosen.
  if (capacity < 0 && shape_.columnCount > 1) capacity = id == 0 ? 1 : 0;
  // setColumn() plans again each time; the flag holds that back for the five calls, and the caller
  // plans once afterwards.
  filling_ = true;
  setColumn(Role::kId, id);
  setColumn(Role::kCapacity, capacity);
  setColumn(Role::kDcResistance, dcir);
  setColumn(Role::kEndVoltage, voltage);
  setColumn(Role::kTestDate, date);
  filling_ = false;
}

// Collects the controls into the mapping that planning, saving and fillColumns() use. A role
// without a column keeps its default, empty choice. Headers come from shape_, so it has to match
// the column lists.
cells::CapacityMapping CapacityImportDialog::mapping() const {
  cells::CapacityMapping m;
  m.read.encoding = static_cast<cells::TextEncoding>(encoding_->currentData().toInt());
  m.read.separator = static_cast<cells::Separator>(separator_->currentData().toInt());
  m.read.header = static_cast<cells::HeaderRow>(header_->currentData().toInt());
  m.decimalMark = static_cast<cells::DecimalMarkChoice>(decimalMark_->currentData().toInt());
  for (int r = 0; r < kRoles; ++r) {
    const int c = columns_[r]->currentData().isValid() ? columns_[r]->currentData().toInt() : -1;
    if (c < 0) continue;
    cells::ColumnChoice& choice = choiceOf(m, static_cast<Role>(r));
    // By header text where the file has one: the next file may order its columns otherwise.
    const auto column = static_cast<std::size_t>(c);
    // With "容量" over column 3, the text is stored and a file with it in column 5 still matches. A
    // blank header or a file without headers leaves only the position to store.
    if (column < shape_.headers.size() && !shape_.headers[column].empty()) {
      choice.header = shape_.headers[column];
    } else {
      choice.index = column;
    }
  }
  if (const int u = unit_->currentData().toInt(); u >= 0) m.capacityUnit = static_cast<cells::Unit>(u);
  m.shape = shape_;
  m.name = saveName_->text().trimmed().toStdString();
  return m;
}

// Puts a mapping into the controls. The reading options go first because fillColumns() splits the
// file by them, and only then can the mapping's columns be looked up in the new shape. It leaves
// the planning to its caller.
void CapacityImportDialog::applyMapping(const cells::CapacityMapping& m) {
  filling_ = true;
  choose(encoding_, m.read.encoding);
  choose(separator_, m.read.separator);
  choose(header_, m.read.header);
  choose(decimalMark_, m.decimalMark);
  fillColumns();
  // choiceOf() takes a mapping it may change, so a copy of the const one is used.
  cells::CapacityMapping chosen = m;
  for (int r = 0; r < kRoles; ++r) {
    // A column the file does not have becomes -1, which shows the placeholder instead of keeping
    // the column chosen before.
    const auto found = cells::findColumn(choiceOf(chosen, static_cast<Role>(r)), shape_);
    setColumn(static_cast<Role>(r), found.index ? static_cast<int>(*found.index) : -1);
  }
  // No unit is looked up as -1 and finds the first item; a unit the list lacks gives index -1,
  // which max() raises to that same item.
  const int u = unit_->findData(m.capacityUnit ? static_cast<int>(*m.capacityUnit) : -1);
  unit_->setCurrentIndex(std::max(u, 0));
  saveName_->setText(fromUtf8(m.name));
  const int s = savedChoice_->findText(fromUtf8(m.name));
  if (s >= 0) savedChoice_->setCurrentIndex(s);
  filling_ = false;
}

// Does in code what the operator's choice does through activated: select, rebuild the columns,
// plan again.
void CapacityImportDialog::setEncoding(cells::TextEncoding encoding) {
  choose(encoding_, encoding);
  fillColumns();
  replan();
}

void CapacityImportDialog::setSeparator(cells::Separator separator) {
  choose(separator_, separator);
  fillColumns();
  replan();
}

void CapacityImportDialog::setHeaderRow(cells::HeaderRow header) {
  choose(header_, header);
  fillColumns();
  replan();
}

void CapacityImportDialog::setDecimalMark(cells::DecimalMarkChoice mark) {
  choose(decimalMark_, mark);
  replan();
}

// A column the list does not offer selects the placeholder. While filling_ is set the replan()
// here returns at once.
void CapacityImportDialog::setColumn(Role role, int column) {
  QComboBox* box = columns_[static_cast<int>(role)];
  const int i = box->findData(column);
  box->setCurrentIndex(i >= 0 ? i : 0);
  replan();
}

void CapacityImportDialog::setCapacityUnit(std::optional<cells::Unit> unit) {
  const int i = unit_->findData(unit ? static_cast<int>(*unit) : -1);
  unit_->setCurrentIndex(std::max(i, 0));
  replan();
}

// The explicit call redraws even when the button was already checked and toggled is not raised.
// When it is raised showPlan() runs twice, with the same outcome.
void CapacityImportDialog::setCreateUnknown(bool create) {
  (create ? create_ : skip_)->setChecked(true);
  showPlan();
}

QStringList CapacityImportDialog::savedMappingNames() const {
  QStringList names;
  for (const auto& m : saved_) names << fromUtf8(m.name);
  return names;
}

// Stores the present settings under a name. The file is written before saved_ and the list change,
// so what the dialog offers after a failure is still what it offered before.
bool CapacityImportDialog::saveMapping(const QString& name) {
  const QString trimmed = name.trimmed();
  if (trimmed.isEmpty()) {
    result_->setText(tr("请为列对应输入名称"));
    return false;
  }
  if (seams_.mappingsPath.empty()) {
    result_->setText(tr("无法保存列对应：没有可用的设置文件夹"));
    return false;
  }
  // mapping() takes its name from this field, so the name has to be there before mapping() is
  // called below.
  saveName_->setText(trimmed);
  // The change is made on a copy, which is dropped if writing fails.
  std::vector<cells::CapacityMapping> next = saved_;
  records::putMapping(next, mapping());
  if (const QString problem = records::saveMappings(seams_.mappingsPath, next); !problem.isEmpty()) {
    result_->setText(tr("列对应未保存: %1").arg(problem));
    return false;
  }
  saved_ = std::move(next);
  savedChoice_->clear();
  savedChoice_->addItem(tr("（未选择）"));
  for (const auto& m : saved_) savedChoice_->addItem(fromUtf8(m.name));
  savedChoice_->setCurrentIndex(savedChoice_->findText(trimmed));
  result_->setText(tr("已保存列对应“%1”").arg(trimmed));
  return true;
}

// An unknown name returns false and leaves the controls and the plan alone.
bool CapacityImportDialog::useMapping(const QString& name) {
  const cells::CapacityMapping* m = records::mappingNamed(saved_, name.toStdString());
  if (m == nullptr) return false;
  applyMapping(*m);
  replan();
  return true;
}

// Makes the plan anew from the bytes and the controls; every change that affects reading ends
// here. Without a file or records there is no plan, and showPlan() then disables the import.
void CapacityImportDialog::replan() {
  if (filling_) return;
  // Dropped first, so if planning fails the button cannot import a plan made with earlier
  // settings.
  run_.reset();
  plan_.reset();
  if (!bytes_.empty() && seams_.records != nullptr) {
    auto planned = records::planCapacityImport(*seams_.records, bytes_, fileName_, mapping());
    if (planned.ok()) {
      plan_ = std::move(planned.value);
    } else {
      result_->setText(tr("读取电池档案失败: %1").arg(fromUtf8(planned.error->message)));
    }
  }
  showPlan();
}

QString CapacityImportDialog::problemText(const cells::ReadProblem& problem) const {
  return fromUtf8(cells::problemMessage(problem, say));
}

// Draws the preview, the texts and the button's state from plan_ alone, so it can be called at any
// time, with or without a plan.
void CapacityImportDialog::showPlan() {
  preview_->setRowCount(0);
  verdict_->clear();
  counts_->clear();
  // Set before the early return, so having no plan also disables the button.
  importButton_->setEnabled(plan_ && plan_->importable());
  if (!plan_) return;
  const records::ImportPlan& p = *plan_;
  preview_->setRowCount(static_cast<int>(p.preview.size()));
  for (int r = 0; r < static_cast<int>(p.preview.size()); ++r) {
    const cells::CapacityRow& row = p.preview[static_cast<std::size_t>(r)];
    const QString date =
        row.testedAtMs ? QDateTime::fromMSecsSinceEpoch(*row.testedAtMs).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                       : QString();
    const QStringList texts = {QString::number(row.line),
                               fromUtf8(row.id),
                               number(row.capacityMilliampHour, 1),
                               number(row.energyWattHour, 3),
                               number(row.dcResistanceMilliohm, 2),
                               number(row.endVoltageVolt, 3),
                               date,
                               QString()};
    // Every cell gets an item, even an empty one, because the marking below uses preview_->item()
    // without a null check. The table owns the items.
    for (int c = 0; c < kPreviewColumns; ++c) preview_->setItem(r, c, new QTableWidgetItem(texts[c]));
    // Each problem of the line marks the cell of its column and is said in the last one.
    QStringList said;
    // Problems are matched to rows by line number in the file; one row may have several.
    for (const cells::ReadProblem& problem : p.previewProblems) {
      if (problem.line != row.line) continue;
      said << problemText(problem);
      int column = kProblemColumn;
      // These numbers follow the header labels. Energy, column 3, has no role of its own: a
      // problem with the capacity is marked in column 2. A problem of no listed role stays in the
      // problem column.
      switch (problem.role) {
        case cells::MappedColumn::Id: column = 1; break;
        case cells::MappedColumn::Capacity: column = 2; break;
        case cells::MappedColumn::DcResistance: column = 4; break;
        case cells::MappedColumn::EndVoltage: column = 5; break;
        case cells::MappedColumn::TestDate: column = 6; break;
        default: break;
      }
      QTableWidgetItem* item = preview_->item(r, column);
      item->setBackground(kProblemColour);
      item->setToolTip(problemText(problem));
      // A value that could not be read leaves its cell empty; the text the problem carries is put
      // there so the operator sees what the file holds. A cell with a value keeps it.
      if (item->text().isEmpty() && !problem.shown.empty()) item->setText(fromUtf8(problem.shown));
    }
    if (!said.isEmpty()) {
      // After the loop, so the joined messages replace any text a problem without a column put in
      // this cell.
      preview_->item(r, kProblemColumn)->setText(said.join(tr("；")));
      preview_->item(r, 0)->setBackground(kProblemColour);
    }
  }
  preview_->resizeColumnsToContents();
  verdict_->setText(verdictText());
  counts_->setText(countsText());
}

QString CapacityImportDialog::detectedText() const { return detected_->text(); }

// A file with any problem that stops the import is refused as a whole: the first problem is
// quoted, and the total, which includes it, is added only from two up. For a readable file,
// repeated IDs and an earlier import are added as remarks.
QString CapacityImportDialog::verdictText() const {
  if (!plan_) return {};
  const records::ImportPlan& p = *plan_;
  const QString rows = tr("%1 行数据").arg(p.file.rows.size());
  if (!p.importable()) {
    QString text = tr("无法导入，不会导入任何数据：%1")
                       .arg(p.verdict.firstProblem ? problemText(*p.verdict.firstProblem) : tr("文件无法读取"));
    if (p.verdict.problemCount > 1) text += tr("（共 %1 处问题）").arg(p.verdict.problemCount);
    return text;
  }
  QString text = tr("%1，均可读取").arg(rows);
  if (!p.file.repeats.empty()) text += tr("；%1 个编号重复出现").arg(p.file.repeats.size());
  if (p.earlierImport)
    text += tr("；此文件已于 %1 导入过")
                .arg(QDateTime::fromMSecsSinceEpoch(p.earlierImport->importedMs)
                         .toString(QStringLiteral("yyyy-MM-dd HH:mm")));
  return text;
}

// Depends on the create or skip choice, hence the redraw when it changes. With 40 known IDs and 3
// new ones on 5 lines, creating speaks of 3 records and skipping of 3 IDs and 5 lines, since an ID
// can occur on several lines.
QString CapacityImportDialog::countsText() const {
  if (!plan_ || !plan_->importable()) return {};
  const records::ImportPlan& p = *plan_;
  if (p.unknownIdCount == 0) return tr("%1 个编号均已有档案").arg(p.knownIds);
  return create_->isChecked() ? tr("%1 个编号已有档案，%2 个新编号将建立档案").arg(p.knownIds).arg(p.unknownIdCount)
                              : tr("%1 个编号已有档案，%2 个新编号的 %3 行将被跳过")
                                    .arg(p.knownIds)
                                    .arg(p.unknownIdCount)
                                    .arg(p.unknownRows);
}

QString CapacityImportDialog::resultText() const { return result_->text(); }

// Runs the plan on show. True means the file's data is in the log, whether added now or by an
// earlier import; false means no plan, a failed run or an unreadable file.
bool CapacityImportDialog::runImport() {
  if (!plan_ || seams_.records == nullptr) return false;
  const log::TimeMs now = seams_.now ? seams_.now() : QDateTime::currentMSecsSinceEpoch();
  const auto ran = records::runCapacityImport(*seams_.records, *plan_, create_->isChecked(), now);
  // The plan and the button are left as they are, so the operator can try again.
  if (!ran.ok()) {
    result_->setText(tr("导入失败，未导入任何数据: %1").arg(fromUtf8(ran.error->message)));
    return false;
  }
  run_ = ran.value;
  const log::ImportOutcome& o = run_->outcome;
  switch (run_->status) {
    // The run refused the file; the verdict already names the first problem.
    case records::ImportStatus::kUnreadable: result_->setText(verdictText()); return false;
    case records::ImportStatus::kAlreadyImported:
      result_->setText(
          tr("此文件已于 %1 导入过，未添加任何数据")
              .arg(QDateTime::fromMSecsSinceEpoch(o.earlierImportedMs).toString(QStringLiteral("yyyy-MM-dd HH:mm"))));
      // Nothing was added, so imported_ is not set by this outcome.
      return true;
    case records::ImportStatus::kImported: break;
  }
  // Set only when an import went through, and not reset by loading another file: it speaks for the
  // whole time the dialog is open.
  imported_ = true;
  QString text =
      tr("已导入：新增 %1 条容量结果，新建 %2 个档案，跳过 %3 行").arg(o.added).arg(o.created).arg(o.skipped);
  if (!plan_->file.repeats.empty()) text += tr("，%1 个编号重复出现").arg(plan_->file.repeats.size());
  result_->setText(text);
  // The same file again would add nothing: said if the operator tries.
  importButton_->setEnabled(false);
  return true;
}

}  // namespace varnodek
