// A thin dialog over WorkbenchController::buildPack: choices in, the groups shown a row each.
#include "ui/pack_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include "util/translated_text.h"

namespace varnodek {

namespace {

// Widget values are gathered into one sorting::PackRequest, handed to the controller's buildPack,
// and the outcome is spread over two tables and a summary line. The pack itself stays with the
// controller, so the dialog can be closed and reopened: the constructor ends by describing the
// pack still held, and exportCsv asks the controller for its state again before it writes. Two
// labels divide the messages: summary_ speaks of the pack and status_ of the last export. Units
// change at this border, with millivolts on screen and volts in the request and the results.
QString fromUtf8(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
QString pathText(const std::filesystem::path& path) {
  // u8string gives UTF-8 whatever the platform's own path encoding is; its char8_t units have to
  // be viewed as char for fromUtf8.
  const std::u8string utf8 = path.u8string();
  return QString::fromUtf8(reinterpret_cast<const char*>(utf8.data()), static_cast<qsizetype>(utf8.size()));
}

}  // namespace

// The controller is kept by reference and must outlive the dialog. openFile may be empty:
// exportCsv then saves without opening the file.
PackDialog::PackDialog(WorkbenchController& controller, std::filesystem::path exportFolder, FileOpener openFile,
                       QWidget* parent)
    : QDialog(parent), controller_(controller), exportFolder_(std::move(exportFolder)), openFile_(std::move(openFile)) {
  setObjectName(QStringLiteral("PackDialog"));
  setWindowTitle(tr("组包"));
  auto* layout = new QVBoxLayout(this);

  auto* gradeBox = new QGroupBox(tr("使用的等级"), this);
  auto* gradeRow = new QHBoxLayout(gradeBox);
  // The boxes are made once, in the profile's bin order, and all start ticked. Their texts serve
  // as data too: chosenGrades reads the grade names back from them.
  for (const auto& bin : controller_.profile().bins) {
    auto* box = new QCheckBox(fromUtf8(bin.name), gradeBox);
    box->setChecked(true);
    grades_.push_back(box);
    gradeRow->addWidget(box);
  }
  // Rejected cells are left out unless the operator ticks this box. Its text is the grade constant
  // itself, not put through tr, because a translated word would not match the grade when it is
  // read back.
  auto* reject = new QCheckBox(QString::fromLatin1(sorting::kRejectGrade), gradeBox);
  grades_.push_back(reject);
  gradeRow->addWidget(reject);
  gradeRow->addStretch(1);
  layout->addWidget(gradeBox);

  auto* form = new QFormLayout;
  series_ = new QSpinBox(this);
  series_->setRange(1, 1000);
  series_->setValue(14);
  series_->setSuffix(QStringLiteral(" S"));
  parallel_ = new QSpinBox(this);
  parallel_->setRange(1, 100);
  parallel_->setValue(5);
  parallel_->setSuffix(QStringLiteral(" P"));
  auto* sp = new QHBoxLayout;
  sp->addWidget(series_);
  sp->addWidget(parallel_);
  sp->addStretch(1);
  form->addRow(tr("串联 × 并联"), sp);
  mode_ = new QComboBox(this);
  mode_->addItems({tr("仅按内阻"), tr("按内阻和电压")});
  form->addRow(tr("匹配"), mode_);
  limit_ = new QDoubleSpinBox(this);
  limit_->setRange(0, 1000);
  limit_->setDecimals(1);
  // The constant is in volts and the box in millivolts, so 0.005 V would show as 5.0 mV.
  limit_->setValue(sorting::kDefaultGroupVoltageLimitVolt * 1000);
  limit_->setSuffix(QStringLiteral(" mV"));
  // The mode box already stands at index 0 before its signal is connected below, so the matching
  // disabled state has to be set by hand here.
  limit_->setEnabled(false);
  form->addRow(tr("组内电压差上限"), limit_);
  layout->addLayout(form);
  connect(mode_, &QComboBox::currentIndexChanged, this, [this](int i) { limit_->setEnabled(i == 1); });

  auto* buttons = new QHBoxLayout;
  buildButton_ = new QPushButton(tr("生成"), this);
  buildButton_->setObjectName(QStringLiteral("BuildPack"));
  csvButton_ = new QPushButton(tr("导出CSV"), this);
  csvButton_->setObjectName(QStringLiteral("ExportPackCsv"));
  csvButton_->setEnabled(controller_.pack().has_value());
  auto* close = new QPushButton(tr("关闭"), this);
  buttons->addWidget(buildButton_);
  buttons->addWidget(csvButton_);
  buttons->addStretch(1);
  buttons->addWidget(close);
  layout->addLayout(buttons);
  connect(buildButton_, &QPushButton::clicked, this, &PackDialog::build);
  connect(csvButton_, &QPushButton::clicked, this, &PackDialog::exportCsv);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);

  summary_ = new QLabel(this);
  summary_->setObjectName(QStringLiteral("PackSummary"));
  summary_->setWordWrap(true);
  summary_->setTextFormat(Qt::PlainText);
  layout->addWidget(summary_);
  groups_ = new QTableWidget(0, 5, this);
  groups_->setObjectName(QStringLiteral("PackGroups"));
  groups_->setHorizontalHeaderLabels({tr("组"), tr("并联内阻(mΩ)"),
                                      tr("平均电压(V)"), tr("电压差(mV)"),
                                      tr("电池")});
  groups_->verticalHeader()->hide();
  groups_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  groups_->horizontalHeader()->setStretchLastSection(true);
  layout->addWidget(groups_, 3);
  auto* sparesTitle = new QLabel(tr("备用电池（选中等级中未编入电池组的）"), this);
  layout->addWidget(sparesTitle);
  spares_ = new QTableWidget(0, 4, this);
  spares_->setObjectName(QStringLiteral("PackSpares"));
  spares_->setHorizontalHeaderLabels({tr("电池编号"), tr("内阻(mΩ)"), tr("电压(V)"), tr("等级")});
  spares_->verticalHeader()->hide();
  spares_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  spares_->horizontalHeader()->setStretchLastSection(true);
  layout->addWidget(spares_, 1);
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("PackStatus"));
  status_->setWordWrap(true);
  status_->setTextFormat(Qt::PlainText);
  status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(status_);
  resize(760, 600);
  // Kept last, since it writes to summary_ and csvButton_, which must exist by then.
  showKeptPack();
}

// Describes the held pack in the summary line alone; the tables stay empty until build runs.
// Export is allowed for a current pack, while one gone out of date is still named by its S and P
// so the operator knows what to build again. With no pack the summary stays blank.
void PackDialog::showKeptPack() {
  const auto& pack = controller_.pack();
  csvButton_->setEnabled(controller_.packState() == PackState::kCurrent);
  if (!pack) return;
  if (controller_.packState() == PackState::kOutOfDate) {
    summary_->setText(tr("上次的组包 %1S%2P 已过期：其中的电池已撤销、复测或重新分级。它不再导出，请重新生成。")
                          .arg(pack->series)
                          .arg(pack->parallel));
  } else {
    summary_->setText(tr("本会话的组包 %1S%2P（%3 节电池）。").arg(pack->series).arg(pack->parallel).arg(pack->cells.size()));
  }
}

QString PackDialog::statusText() const { return status_->text(); }

// Goes through the widgets, so their ranges apply: a series of 2000 becomes 1000. Changing the
// mode also fires the handler that enables or disables the limit box, but the limit is set in
// either mode.
void PackDialog::setChoice(int series, int parallel, bool matchVoltage, double limitMillivolt) {
  series_->setValue(series);
  parallel_->setValue(parallel);
  mode_->setCurrentIndex(matchVoltage ? 1 : 0);
  limit_->setValue(limitMillivolt);
}

// A grade that matches no box changes nothing.
void PackDialog::setGradeChosen(const QString& grade, bool chosen) {
  for (QCheckBox* box : grades_)
    if (box->text() == grade) box->setChecked(chosen);
}

QString PackDialog::summaryText() const { return summary_->text(); }

// The names come in the order of the boxes, bins first and the reject grade last. With nothing
// ticked the list is empty, and build passes it on as it is.
std::vector<std::string> PackDialog::chosenGrades() const {
  std::vector<std::string> out;
  for (const QCheckBox* box : grades_)
    if (box->isChecked()) out.push_back(box->text().toStdString());
  return out;
}

void PackDialog::build() {
  sorting::PackRequest request;
  request.series = series_->value();
  request.parallel = parallel_->value();
  request.matchVoltage = mode_->currentIndex() == 1;
  // Millivolts to volts: 5.0 in the box becomes 0.005 in the request. The value is filled in even
  // when voltage is not matched; matchVoltage tells which case holds.
  request.voltageLimitVolt = limit_->value() / 1000.0;
  const auto outcome = controller_.buildPack(chosenGrades(), request);
  // Both tables are emptied before the result is looked at, so a failed build shows its reason
  // without the rows of an earlier pack beneath it.
  groups_->setRowCount(0);
  spares_->setRowCount(0);
  if (!outcome.result.ok()) {
    summary_->setText(translated(outcome.result.why));
    return;
  }
  const auto& cells = controller_.cells();
  const auto& r = outcome.result;
  groups_->setRowCount(static_cast<int>(r.groups.size()));
  for (int g = 0; g < static_cast<int>(r.groups.size()); ++g) {
    const sorting::PackGroup& group = r.groups[static_cast<std::size_t>(g)];
    QStringList ids;
    // A member is a position in the list the builder worked on, not a row of cells(); outcome.rows
    // translates it. With rows = {0, 3, 7}, member 2 is cells[7]. Using the member directly would
    // name the wrong cell.
    for (std::size_t member : group.cells)
      ids << fromUtf8(cells[static_cast<std::size_t>(outcome.rows[member])].cellId);
    // Groups count from 1 for the operator. The spread goes from volts to millivolts, so 0.0123 V
    // reads 12.3.
    const QString texts[] = {QString::number(g + 1), QString::number(group.parallelMilliohm, 'f', 3),
                             QString::number(group.meanVolt, 'f', 3),
                             QString::number(group.voltageSpreadVolt * 1000, 'f', 1), ids.join(QStringLiteral(", "))};
    // The table takes ownership of each item.
    for (int c = 0; c < 5; ++c) groups_->setItem(g, c, new QTableWidgetItem(texts[c]));
  }
  groups_->resizeColumnsToContents();
  spares_->setRowCount(static_cast<int>(r.spares.size()));
  for (int i = 0; i < static_cast<int>(r.spares.size()); ++i) {
    // Spares need the same two steps: the spare's position, then its row through outcome.rows.
    const WorkbenchCell& c = cells[static_cast<std::size_t>(outcome.rows[r.spares[static_cast<std::size_t>(i)]])];
    const QString texts[] = {fromUtf8(c.cellId), QString::number(c.resistanceMilliohm, 'f', 3),
                             QString::number(c.voltageVolt, 'f', 3), fromUtf8(c.grade)};
    for (int col = 0; col < 4; ++col) spares_->setItem(i, col, new QTableWidgetItem(texts[col]));
  }
  spares_->resizeColumnsToContents();
  // Each arg fills the lowest marker left, so the calls must follow the order %1 to %5. The
  // percent sign after %4 has no digit behind it and stays as text: a spread of 2 percent reads
  // 2.00%.
  QString text = tr("%1S%2P：组间并联内阻差 %3 mΩ（%4%），%5 节备用")
                     .arg(request.series)
                     .arg(request.parallel)
                     .arg(r.spreadMilliohm, 0, 'f', 3)
                     .arg(r.spreadPercent, 0, 'f', 2)
                     .arg(r.spares.size());
  if (request.matchVoltage)
    text += r.voltageLimitMet ? tr("；各组电压差都在上限内")
                              : tr("；有的组电压差超过上限，无法通过交换满足");
  using Saved = WorkbenchController::PackOutcome::Saved;
  // Saving is reported apart from building: when the log is missing or the write fails, the groups
  // are still shown and can be exported, and the summary says that they live in this window alone.
  switch (outcome.saved) {
    case Saved::kSaved: text += tr("。已保存到测量记录。"); break;
    case Saved::kNotLogged: text += tr("。测量记录不可用：组包只保存在本窗口中。"); break;
    case Saved::kFailed: text += tr("。保存到测量记录失败（%1）：组包只保存在本窗口中。").arg(outcome.saveError); break;
  }
  summary_->setText(text);
  // An export message left from before would speak of the previous pack.
  status_->clear();
  csvButton_->setEnabled(true);
}

void PackDialog::exportCsv() {
  // The button's state is set on opening, building and exporting, not when cells change, so the
  // pack may have gone out of date since. The state is therefore asked for again at the click.
  if (controller_.packState() != PackState::kCurrent) {
    status_->setText(tr("组包已过期，不能导出：请重新生成。"));
    csvButton_->setEnabled(false);
    return;
  }
  const ExportResult result = controller_.exportPackCsv(exportFolder_);
  if (!result.ok) {
    // Both texts go in with one arg call, so a path that happens to contain %2 is not taken for
    // the second marker.
    status_->setText(tr("无法保存: %1: %2").arg(pathText(result.path), fromUtf8(result.error)));
    return;
  }
  status_->setText(tr("已保存 %1").arg(pathText(result.path)));
  if (openFile_) openFile_(pathText(result.path));
}

}  // namespace varnodek
