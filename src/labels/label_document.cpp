// Label pages onto a QPagedPaintDevice; the PDF's page size set exactly, never matched to a
// standard paper that is near it.
#include "labels/label_document.h"

#include <QCoreApplication>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

#include "util/translated_text.h"

namespace varnodek::labels {

namespace {

// Checks a label job in full, then paints it page by page. prepareLabels settles the template, the
// page geometry and one fitted symbol a label; paintLabelPages then walks labels and symbols by
// the same index. Both PDF writers prepare first and return the problem before the publishing code
// is called. That code gets a page setup and a paint callback built from the same prepared data.
struct LabelDocument {
  Q_DECLARE_TR_FUNCTIONS(LabelDocument)
};

QString documentTitle(const LabelJob& job) {
  return LabelDocument::tr("标签：%1").arg(QString::fromStdString(job.labelTemplate.name));
}

report::PdfSetup pdfSetup(const LabelJob& job, const PreparedLabels& prepared) {
  report::PdfSetup setup;
  setup.layout = labelPageLayout(prepared.geometry);
  setup.title = documentTitle(job);
  return setup;
}

// The callback holds references to job and prepared, so it must not outlive them. Both writers
// keep the two alive until the publishing call returns.
report::PdfPaint pdfPaint(const LabelJob& job, const PreparedLabels& prepared) {
  return [&job, &prepared](QPdfWriter& writer, QPainter& painter) {
    return paintLabelPages(writer, painter, job, prepared);
  };
}

}  // namespace

PreparedLabels prepareLabels(const LabelJob& job) {
  PreparedLabels out;
  const LabelTemplate& t = job.labelTemplate;
  if (const OperatorText bad = templateProblemText(t); !bad.empty()) {
    out.problem = translated(bad);
    return out;
  }
  if (job.labels.empty()) {
    out.problem = LabelDocument::tr("没有要打印的标签");
    return out;
  }
  if (job.sheet) {
    const std::optional<PageGeometry> g = sheetPages(t, *job.sheet);
    if (!g) {
      out.problem = LabelDocument::tr("模板“%1”的标签在这种纸上按这样的页边距和间距一张也排不下")
                        .arg(QString::fromStdString(t.name));
      return out;
    }
    out.geometry = *g;
  } else {
    out.geometry = rollPages(t);
  }
  out.symbols.reserve(job.labels.size());
  // The first failing label ends the job. Symbols already made are dropped, so a failed result
  // never holds a partial list, and the message counts labels from 1 where i counts from 0.
  for (std::size_t i = 0; i < job.labels.size(); ++i) {
    LabelPreparation p = prepareLabel(t, job.labels[i], job.printDpi);
    if (!p.symbol) {
      out.symbols.clear();
      out.problem = LabelDocument::tr("第 %1 张标签：%2").arg(i + 1).arg(translated(p.problem));
      return out;
    }
    out.symbols.push_back(std::move(*p.symbol));
  }
  return out;
}

QPageLayout labelPageLayout(const PageGeometry& g) {
  const QPageSize size(QSizeF(g.pageWidthMm, g.pageHeightMm), QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
  return QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

QString paintLabelPages(QPagedPaintDevice& device, QPainter& painter, const LabelJob& job,
                        const PreparedLabels& prepared) {
  if (!prepared.ok() || prepared.symbols.size() != job.labels.size()) return LabelDocument::tr("标签未准备好");
  // The begun painter already stands on page 0, so newPage is called only when the page number
  // changes. Indices rise by one, so the page never jumps by more than one: with 27 labels a page,
  // index 26 is still on page 0 and index 27 starts page 1.
  int page = 0;
  for (std::size_t i = 0; i < job.labels.size(); ++i) {
    const LabelSpot spot = spotOf(prepared.geometry, static_cast<int>(i));
    if (spot.page != page) {
      if (!device.newPage()) return LabelDocument::tr("无法开始新的一页");
      page = spot.page;
    }
    paintLabel(painter, QPointF(spot.xMm, spot.yMm), job.labelTemplate, job.labels[i], prepared.symbols[i],
               job.printDpi);
  }
  return {};
}

report::PdfResult writeLabelsPdf(const std::filesystem::path& file, const LabelJob& job) {
  const PreparedLabels prepared = prepareLabels(job);
  if (!prepared.ok()) return {false, file, prepared.problem};
  return report::publishPdfAt(file, pdfSetup(job, prepared), pdfPaint(job, prepared));
}

report::PdfResult writeNumberedLabelsPdf(const std::filesystem::path& folder, std::string_view baseName,
                                         const LabelJob& job) {
  const PreparedLabels prepared = prepareLabels(job);
  if (!prepared.ok()) return {false, folder, prepared.problem};
  return report::publishNumberedPdf(folder, baseName, pdfSetup(job, prepared), pdfPaint(job, prepared));
}

}  // namespace varnodek::labels
