// Draws one label onto any QPaintDevice (an image, a PDF page, a printer's page) at the
// device's own resolution: the fields' texts in their boxes, the symbol's modules in whole
// dots of the printer it is meant for. Qt Gui only.
#pragma once

#include <QImage>
#include <QPointF>
#include <optional>

#include "labels/barcode_symbol.h"
#include "labels/label_data.h"
#include "labels/label_template.h"
#include "util/operator_text.h"

class QPainter;

namespace varnodek::labels {

// The printer resolution a label is laid out for when none is known: the common one of
// thermal label printers; a 203 dpi printer still gets whole 2-dot modules from it.
inline constexpr int kDefaultPrintDpi = 300;

struct LabelPreparation {
  std::optional<FittedSymbol> symbol;
  OperatorText problem;  // why the label cannot be printed, when there is no symbol
};

// The label's symbol, encoded and fitted for a printer of printDpi; or the reason (the
// template fails its checks, the ID cannot be carried or does not fit).
LabelPreparation prepareLabel(const LabelTemplate& t, const LabelData& data, int printDpi = kDefaultPrintDpi);

// Paints the label with its top-left corner at originMm on the painter's device. The
// symbol's dots are counted from the device's origin, so a label anywhere on a page keeps
// them on the printer's grid.
void paintLabel(QPainter& painter, QPointF originMm, const LabelTemplate& t, const LabelData& data,
                const FittedSymbol& symbol, int printDpi = kDefaultPrintDpi);

struct LabelImage {
  QImage image;  // white, the label's size at dpi, with the resolution set
  OperatorText problem;
};

// The label alone as an image at dpi (laid out for a printer of that resolution): for the
// preview and for scanning it back.
LabelImage renderLabelImage(const LabelTemplate& t, const LabelData& data, int dpi = kDefaultPrintDpi);

}  // namespace varnodek::labels
