// Pages of labels: every label's symbol made first (one that cannot be printed stops the
// job before any paper or file is used), then painted onto a paged device: a PDF file
// through the export's publishing, or a printer (label_printing.h).
#pragma once

#include <QPageLayout>
#include <QString>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "labels/barcode_symbol.h"
#include "labels/label_data.h"
#include "labels/label_pages.h"
#include "labels/label_painter.h"
#include "labels/label_template.h"
#include "report/pdf_publish.h"

class QPagedPaintDevice;
class QPainter;

namespace varnodek::labels {

struct LabelJob {
  LabelTemplate labelTemplate;
  std::vector<LabelData> labels;
  std::optional<LabelSheet> sheet;  // none: one label a page, for a label printer
  int printDpi = kDefaultPrintDpi;
};

// A job ready to paint: its page geometry and every label's symbol, or the first reason
// it cannot be printed (naming the label).
struct PreparedLabels {
  PageGeometry geometry;
  std::vector<FittedSymbol> symbols;  // one a label
  QString problem;
  bool ok() const { return problem.isEmpty(); }
};

PreparedLabels prepareLabels(const LabelJob& job);

// The page every page of the job has: the label's size for a roll, the paper for a sheet;
// no margins (the geometry keeps the sheet's own).
QPageLayout labelPageLayout(const PageGeometry& geometry);

// Paints the prepared job onto the device, whose page layout is already labelPageLayout
// and the painter begun on it. Empty when done, else the reason.
QString paintLabelPages(QPagedPaintDevice& device, QPainter& painter, const LabelJob& job,
                        const PreparedLabels& prepared);

// The job as a PDF published exactly at file, never replacing one; nothing is written
// when a label cannot be printed.
report::PdfResult writeLabelsPdf(const std::filesystem::path& file, const LabelJob& job);

// The job as folder/<baseName>N.pdf for the first free N.
report::PdfResult writeNumberedLabelsPdf(const std::filesystem::path& folder, std::string_view baseName,
                                         const LabelJob& job);

}  // namespace varnodek::labels
