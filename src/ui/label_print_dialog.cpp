// The label dialog: the preview paints the job through the same printing call a printer
// gets, so what is shown is what comes out.
#include "ui/label_print_dialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

#include "labels/label_printing.h"
#include "labels/label_template_file.h"

namespace varnodek {

namespace {

// The size goes along with the pointer, so an embedded null character does not cut the text short.
QString fromUtf8(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Goes through u8string() because the narrow string() of a path follows the system's encoding on
// Windows. The cast is needed since QString::fromUtf8 takes char, not char8_t.
QString pathText(const std::filesystem::path& path) {
  const auto utf8 = path.u8string();
  return QString::fromUtf8(reinterpret_cast<const char*>(utf8.data()), static_cast<qsizetype>(utf8.size()));
}

}  // namespace

LabelPrintDialog::LabelPrintDialog(LabelPrintSeams seams, std::vector<labels::LabelData> labels, const QString& what,
                                   QWidget* parent)
    : QDialog(parent), seams_(std::move(seams)), labels_(std::move(labels)) {
  setObjectName(QStringLiteral("LabelPrintDialog"));
  setWindowTitle(tr("打印标签"));
  labels::TemplatesLoaded loaded;
  // Without a path nothing is loaded, so loaded.problem stays empty and the status line starts
  // blank.
  if (seams_.templatesPath.empty())
    loaded.templates = labels::exampleTemplates();
  else
    loaded = labels::loadLabelTemplates(seams_.templatesPath);
  templates_ = loaded.templates;

  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  form->addRow(tr("标签"), new QLabel(tr("%1，共 %2 张").arg(what).arg(labels_.size()), this));
  template_ = new QComboBox(this);
  template_->setObjectName(QStringLiteral("LabelTemplate"));
  // Items are added in the order of templates_, so a combo box index is also an index into that
  // vector; job() and chooseTemplate() depend on this.
  for (const labels::LabelTemplate& t : templates_)
    template_->addItem(
        tr("%1（%2×%3 毫米，%4）")
            .arg(fromUtf8(t.name))
            .arg(t.widthMm)
            .arg(t.heightMm)
            .arg(QString::fromLatin1(labels::symbolKindName(t.symbol.kind).data(),
                                     static_cast<qsizetype>(labels::symbolKindName(t.symbol.kind).size()))));
  form->addRow(tr("模板"), template_);
  layout_ = new QComboBox(this);
  layout_->setObjectName(QStringLiteral("LabelLayout"));
  // The order is fixed by job(), which reads 0 as no sheet, 1 as A4 and anything higher as Letter.
  layout_->addItems({tr("每页一张（标签打印机）"), tr("A4 纸排列"), tr("Letter 纸排列")});
  form->addRow(tr("排列"), layout_);
  layout->addLayout(form);

  // A printer of its own for the preview: the one printed on is chosen in the print dialog.
  preview_ = new QPrintPreviewWidget(this);
  preview_->setObjectName(QStringLiteral("LabelPreview"));
  preview_->setMinimumSize(520, 360);
  layout->addWidget(preview_, 1);
  // job() is called at each paint request, so the preview follows the current choices. The handler
  // writes to status_, which is made further down: no preview may be requested before then. A
  // successful paint leaves the status line as it was.
  connect(preview_, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* printer) {
    const QString problem = labels::printLabels(*printer, job());
    if (!problem.isEmpty()) showStatus(problem);
  });

  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("LabelStatus"));
  status_->setWordWrap(true);
  layout->addWidget(status_);
  if (!loaded.problem.isEmpty())
    showStatus(
        tr("标签模板文件 %1 不能使用（%2），用的是示例模板。").arg(pathText(seams_.templatesPath), loaded.problem));

  auto* buttons = new QHBoxLayout;
  auto* printButton = new QPushButton(tr("打印..."), this);
  printButton->setObjectName(QStringLiteral("PrintLabels"));
  auto* pdfButton = new QPushButton(tr("保存为PDF"), this);
  pdfButton->setObjectName(QStringLiteral("LabelsPdf"));
  auto* close = new QPushButton(tr("关闭"), this);
  buttons->addWidget(printButton);
  buttons->addWidget(pdfButton);
  buttons->addStretch(1);
  buttons->addWidget(close);
  layout->addLayout(buttons);

  // Connected only after both boxes are filled, because the first item added moves the index from
  // -1 to 0 and would already ask for a preview.
  connect(template_, &QComboBox::currentIndexChanged, preview_, &QPrintPreviewWidget::updatePreview);
  connect(layout_, &QComboBox::currentIndexChanged, preview_, &QPrintPreviewWidget::updatePreview);
  // The printer lives on this handler's stack and is used only within print(). Cancelling the
  // print dialog leaves the status line unchanged.
  connect(printButton, &QPushButton::clicked, this, [this] {
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted) return;
    print(printer);
  });
  connect(pdfButton, &QPushButton::clicked, this, [this] { savePdf(); });
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  printButton->setEnabled(!labels_.empty());
  pdfButton->setEnabled(!labels_.empty());
  resize(720, 600);
}

// An empty template box has index -1, and the job then keeps its default template. Layout index 0
// leaves the sheet unset; index 2, for example, gives Letter. The labels are copied, so the dialog
// can build any number of jobs.
labels::LabelJob LabelPrintDialog::job() const {
  labels::LabelJob j;
  const int t = template_->currentIndex();
  if (t >= 0 && t < static_cast<int>(templates_.size())) j.labelTemplate = templates_[static_cast<std::size_t>(t)];
  j.labels = labels_;
  if (layout_->currentIndex() > 0)
    j.sheet = labels::LabelSheet{layout_->currentIndex() == 1 ? labels::Paper::kA4 : labels::Paper::kLetter};
  return j;
}

// The result and the status line differ on success: the caller gets an empty string while the
// operator reads the count. Without labels the printer is not touched and the reason is returned.
// The check is needed despite the disabled button, as callers can come here directly.
QString LabelPrintDialog::print(QPrinter& printer) {
  if (labels_.empty()) {
    showStatus(tr("没有要打印的标签。"));
    return statusText();
  }
  const QString problem = labels::printLabels(printer, job());
  showStatus(problem.isEmpty() ? tr("%1 张标签已送往打印机。").arg(labels_.size()) : problem);
  return problem;
}

// Without labels no file is written, and the result carries the export folder as its path.
// Otherwise the writer's result is passed on unchanged, failed or not.
report::PdfResult LabelPrintDialog::savePdf() {
  if (labels_.empty()) {
    showStatus(tr("没有要打印的标签。"));
    return {false, seams_.exportFolder, statusText()};
  }
  const report::PdfResult r = labels::writeNumberedLabelsPdf(seams_.exportFolder, "Labels", job());
  if (!r.ok) {
    showStatus(tr("无法保存: %1: %2").arg(pathText(r.path), r.problem));
    return r;
  }
  showStatus(tr("已保存 %1").arg(pathText(r.path)));
  // Reached only after a successful save. The opener is optional, and calling an empty
  // std::function would throw.
  if (seams_.openFile) seams_.openFile(pathText(r.path));
  return r;
}

// An unknown name leaves the choice as it is; among equal names the last one wins. A changed index
// also refreshes the preview through the constructor's connection.
void LabelPrintDialog::chooseTemplate(const QString& name) {
  for (std::size_t i = 0; i < templates_.size(); ++i)
    if (fromUtf8(templates_[i].name) == name) template_->setCurrentIndex(static_cast<int>(i));
}

void LabelPrintDialog::chooseLayout(int index) { layout_->setCurrentIndex(index); }

QStringList LabelPrintDialog::templateNames() const {
  QStringList names;
  for (const labels::LabelTemplate& t : templates_) names << fromUtf8(t.name);
  return names;
}

QString LabelPrintDialog::statusText() const { return status_->text(); }

void LabelPrintDialog::showStatus(const QString& text) { status_->setText(text); }

// When shown is set, exec() is skipped and the callback drives the dialog itself. The status text
// is returned by value before the dialog is destroyed; it can also be a template loading or
// preview problem, not just the outcome of a print or save.
QString runLabelPrintDialog(LabelPrintSeams seams, std::vector<labels::LabelData> labels, const QString& what,
                            QWidget* parent, const std::function<void(LabelPrintDialog&)>& shown) {
  LabelPrintDialog dialog(std::move(seams), std::move(labels), what, parent);
  if (shown) {
    shown(dialog);
  } else {
    dialog.exec();
  }
  return dialog.statusText();
}

}  // namespace varnodek
