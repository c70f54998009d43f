// Printing prepared labels on a QPrinter: the page layout set before painting begins, as
// QPrinter only takes it then.
#include "labels/label_printing.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPrinter>

namespace varnodek::labels {

namespace {

struct LabelPrinting {
  Q_DECLARE_TR_FUNCTIONS(LabelPrinting)
};

}  // namespace

QString printLabels(QPrinter& printer, const LabelJob& job) {
  LabelJob fitted = job;
  const int dpi = printer.resolution();
  // A PDF "printer" has no dots of its own; a real one gets modules of its own size.
  if (printer.outputFormat() == QPrinter::NativeFormat && dpi >= kMinPrintDpi && dpi <= kMaxPrintDpi)
    fitted.printDpi = dpi;
  const PreparedLabels prepared = prepareLabels(fitted);
  if (!prepared.ok()) return prepared.problem;

  printer.setFullPage(true);
  if (!printer.setPageLayout(labelPageLayout(prepared.geometry)))
    return LabelPrinting::tr("打印机不接受 %1×%2 毫米的页面")
        .arg(prepared.geometry.pageWidthMm)
        .arg(prepared.geometry.pageHeightMm);
  printer.setDocName(LabelPrinting::tr("标签：%1").arg(QString::fromStdString(job.labelTemplate.name)));
  QPainter painter;
  if (!painter.begin(&printer)) return LabelPrinting::tr("无法开始打印");
  const QString problem = paintLabelPages(printer, painter, fitted, prepared);
  painter.end();
  return problem;
}

}  // namespace varnodek::labels
