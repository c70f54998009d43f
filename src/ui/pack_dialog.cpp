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

namespace varnodek {

namespace {

QString fromUtf8(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
QString pathText(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

}  // namespace

PackDialog::PackDialog(WorkbenchController& controller, std::filesystem::path exportFolder, FileOpener openFile,
                       QWidget* parent)
    : QDialog(parent), controller_(controller), exportFolder_(std::move(exportFolder)), openFile_(std::move(openFile)) {
  setObjectName(QStringLiteral("PackDialog"));
  setWindowTitle(QStringLiteral("组包"));
  auto* layout = new QVBoxLayout(this);

  auto* gradeBox = new QGroupBox(QStringLiteral("使用的等级"), this);
  auto* gradeRow = new QHBoxLayout(gradeBox);
  for (const auto& bin : controller_.profile().bins) {
    auto* box = new QCheckBox(fromUtf8(bin.name), gradeBox);
    box->setChecked(true);
    grades_.push_back(box);
    gradeRow->addWidget(box);
  }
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
  form->addRow(QStringLiteral("串联 × 并联"), sp);
  mode_ = new QComboBox(this);
  mode_->addItems({QStringLiteral("仅按内阻"), QStringLiteral("按内阻和电压")});
  form->addRow(QStringLiteral("匹配"), mode_);
  limit_ = new QDoubleSpinBox(this);
  limit_->setRange(0, 1000);
  limit_->setDecimals(1);
  limit_->setValue(sorting::kDefaultGroupVoltageLimitVolt * 1000);
  limit_->setSuffix(QStringLiteral(" mV"));
  limit_->setEnabled(false);
  form->addRow(QStringLiteral("组内电压差上限"), limit_);
  layout->addLayout(form);
  connect(mode_, &QComboBox::currentIndexChanged, this, [this](int i) { limit_->setEnabled(i == 1); });

  auto* buttons = new QHBoxLayout;
  buildButton_ = new QPushButton(QStringLiteral("生成"), this);
  buildButton_->setObjectName(QStringLiteral("BuildPack"));
  csvButton_ = new QPushButton(QStringLiteral("导出CSV"), this);
  csvButton_->setObjectName(QStringLiteral("ExportPackCsv"));
  csvButton_->setEnabled(controller_.pack().has_value());
  auto* close = new QPushButton(QStringLiteral("关闭"), this);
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
  groups_->setHorizontalHeaderLabels({QStringLiteral("组"), QStringLiteral("并联内阻(mΩ)"),
                                      QStringLiteral("平均电压(V)"), QStringLiteral("电压差(mV)"),
                                      QStringLiteral("电池")});
  groups_->verticalHeader()->hide();
  groups_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  groups_->horizontalHeader()->setStretchLastSection(true);
  layout->addWidget(groups_, 1);
  resize(760, 520);
}

void PackDialog::setChoice(int series, int parallel, bool matchVoltage, double limitMillivolt) {
  series_->setValue(series);
  parallel_->setValue(parallel);
  mode_->setCurrentIndex(matchVoltage ? 1 : 0);
  limit_->setValue(limitMillivolt);
}

void PackDialog::setGradeChosen(const QString& grade, bool chosen) {
  for (QCheckBox* box : grades_)
    if (box->text() == grade) box->setChecked(chosen);
}

QString PackDialog::summaryText() const { return summary_->text(); }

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
  request.voltageLimitVolt = limit_->value() / 1000.0;
  const auto outcome = controller_.buildPack(chosenGrades(), request);
  groups_->setRowCount(0);
  if (!outcome.result.ok()) {
    summary_->setText(fromUtf8(outcome.result.problem));
    return;
  }
  const auto& cells = controller_.cells();
  const auto& r = outcome.result;
  groups_->setRowCount(static_cast<int>(r.groups.size()));
  for (int g = 0; g < static_cast<int>(r.groups.size()); ++g) {
    const sorting::PackGroup& group = r.groups[static_cast<std::size_t>(g)];
    QStringList ids;
    for (std::size_t member : group.cells)
      ids << fromUtf8(cells[static_cast<std::size_t>(outcome.rows[member])].cellId);
    const QString texts[] = {QString::number(g + 1), QString::number(group.parallelMilliohm, 'f', 3),
                             QString::number(group.meanVolt, 'f', 3),
                             QString::number(group.voltageSpreadVolt * 1000, 'f', 1), ids.join(QStringLiteral(", "))};
    for (int c = 0; c < 5; ++c) groups_->setItem(g, c, new QTableWidgetItem(texts[c]));
  }
  groups_->resizeColumnsToContents();
  QString text = QStringLiteral("%1S%2P：组间并联内阻差 %3 mΩ（%4%），%5 节备用")
                     .arg(request.series)
                     .arg(request.parallel)
                     .arg(r.spreadMilliohm, 0, 'f', 3)
                     .arg(r.spreadPercent, 0, 'f', 2)
                     .arg(r.spares.size());
  if (request.matchVoltage)
    text += r.voltageLimitMet ? QStringLiteral("；各组电压差都在上限内")
                              : QStringLiteral("；有的组电压差超过上限，无法通过交换满足");
  summary_->setText(text + (controller_.sessionId() ? QStringLiteral("。已保存到测量记录。") : QStringLiteral("。")));
  csvButton_->setEnabled(true);
}

void PackDialog::exportCsv() {
  const ExportResult result = controller_.exportPackCsv(exportFolder_);
  if (!result.ok) {
    summary_->setText(QStringLiteral("无法保存: ") + pathText(result.path) + QStringLiteral(": ") +
                      fromUtf8(result.error));
    return;
  }
  if (openFile_) openFile_(pathText(result.path));
}

}  // namespace varnodek
