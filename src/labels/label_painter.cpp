// Painting a label: millimetres to device units through the device's resolution, fonts in
// points (which the device converts the same way), modules as runs of filled rectangles.
#include "labels/label_painter.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <cmath>

#include "report/document_font.h"

namespace varnodek::labels {

namespace {

// Takes a label from checked data to drawn output. prepareLabel yields either a fitted symbol or a
// problem, and paintLabel needs that symbol together with the print resolution it was fitted for.
// Texts are placed straight from millimetres, while the symbol is placed in whole printer dots and
// scaled to device units last. renderLabelImage runs both steps on an image of its own.
constexpr const char* kTextContext = "Labels";
constexpr double kMmPerInch = 25.4;
// An image of a label larger than this (400 MB at 4 bytes a pixel) is refused, not tried.
constexpr double kMaxLabelImagePixels = 100e6;

Qt::Alignment alignment(FieldAlign a) {
  switch (a) {
    case FieldAlign::kLeft: return Qt::AlignLeft | Qt::AlignVCenter;
    case FieldAlign::kCentre: return Qt::AlignHCenter | Qt::AlignVCenter;
    case FieldAlign::kRight: return Qt::AlignRight | Qt::AlignVCenter;
  }
  return Qt::AlignLeft | Qt::AlignVCenter;
}

// The text in its box: shrunk to the box's width down to the smallest font size, past
// that cut with an ellipsis.
void paintField(QPainter& painter, const QRectF& box, const LabelField& field, const QString& text) {
  QFont font = report::documentFont(field.fontSizePt, field.bold);
  // Measured against the painter's device, because the same point size covers a different number
  // of units on an image than on a PDF page.
  const double width = QFontMetricsF(font, painter.device()).horizontalAdvance(text);
  QString shown = text;
  if (width > box.width() && width > 0) {
    // Scales the font by the box to text ratio, less two percent: a 12 pt text 40 units wide in a
    // 30 unit box becomes 12 * 30 / 40 * 0.98 = 8.82 pt. The text is measured again afterwards,
    // since the minimum size may have stopped the shrinking.
    font.setPointSizeF(std::max(kMinFontSizePt, field.fontSizePt * box.width() / width * 0.98));
    const QFontMetricsF smaller(font, painter.device());
    if (smaller.horizontalAdvance(text) > box.width()) shown = smaller.elidedText(text, Qt::ElideRight, box.width());
  }
  painter.setFont(font);
  painter.drawText(box, static_cast<int>(alignment(field.align)) | Qt::TextSingleLine, shown);
}

// Dark modules, one rectangle per run in a row (fewer drawing operations, no seams
// between neighbours).
void paintSymbol(QPainter& painter, QPointF originDots, double unitsPerDot, const FittedSymbol& s) {
  const SymbolMatrix& m = s.matrix;
  const SymbolPlacement& p = s.placement;
  const double module = p.moduleDots * unitsPerDot;
  // A Code 128 matrix has a single row, so that row takes the bars' full height; the other kinds
  // have square modules.
  const double rowHeight = m.kind == SymbolKind::kCode128 ? p.heightDots * unitsPerDot : module;
  const double x0 = (originDots.x() + p.xDots) * unitsPerDot;
  const double y0 = (originDots.y() + p.yDots) * unitsPerDot;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::black);
  for (int r = 0; r < m.rows; ++r) {
    // The loop header has no step because the body moves c itself, by one over a light module or
    // past a whole dark run. Dark columns 3 to 5 become one rectangle at 3, three modules wide.
    for (int c = 0; c < m.columns;) {
      if (!m.isDark(r, c)) {
        ++c;
        continue;
      }
      const int start = c;
      while (c < m.columns && m.isDark(r, c)) ++c;
      painter.drawRect(QRectF(x0 + start * module, y0 + r * rowHeight, (c - start) * module, rowHeight));
    }
  }
  painter.restore();
}

}  // namespace

LabelPreparation prepareLabel(const LabelTemplate& t, const LabelData& data, int printDpi) {
  LabelPreparation out;
  // Checked before anything else, so a zero or negative resolution never reaches the fitting or
  // the division by printDpi in paintLabel.
  if (printDpi < kMinPrintDpi || printDpi > kMaxPrintDpi) {
    out.problem = {kTextContext,
                   VARNODEK_TEXT("Labels", "打印分辨率须在 %1 到 %2 dpi 之间"),
                   {std::to_string(kMinPrintDpi), std::to_string(kMaxPrintDpi)}};
    return out;
  }
  if (OperatorText bad = templateProblemText(t); !bad.empty()) {
    out.problem = std::move(bad);
    return out;
  }
  SymbolResult r = makeSymbol(t.symbol, data.id, printDpi);
  if (!r.ok()) {
    out.problem = symbolProblemText(r, t.symbol, data.id);
    return out;
  }
  out.symbol = std::move(r.symbol);
  return out;
}

void paintLabel(QPainter& painter, QPointF originMm, const LabelTemplate& t, const LabelData& data,
                const FittedSymbol& symbol, int printDpi) {
  const QPaintDevice* device = painter.device();
  const double unitsPerMm = device->logicalDpiX() / kMmPerInch;
  // Device units for one printer dot: a 600 dpi device showing a label laid out for 300 dpi uses 2
  // units a dot.
  const double unitsPerDot = static_cast<double>(device->logicalDpiX()) / printDpi;
  const auto rect = [&](const BoxMm& b) {
    return QRectF((originMm.x() + b.xMm) * unitsPerMm, (originMm.y() + b.yMm) * unitsPerMm, b.widthMm * unitsPerMm,
                  b.heightMm * unitsPerMm);
  };

  painter.save();
  painter.setPen(Qt::black);
  for (const LabelField& f : t.fields) {
    const std::string value = fieldValueText(f.kind, data);
    if (value.empty()) continue;  // no capacity yet, not in a pack: no caption alone either
    paintField(painter, rect(f.box), f, QString::fromStdString(f.caption + value));
  }
  painter.restore();

  // The corner is rounded once, to a whole dot, and the modules are counted from there in whole
  // dots. An area starting 12 mm from the device's edge at 300 dpi is at 141.73 dots and moves to
  // 142; rounding each module separately would give them uneven widths.
  const QPointF areaDots(std::round((originMm.x() + t.symbol.box.xMm) * printDpi / kMmPerInch),
                         std::round((originMm.y() + t.symbol.box.yMm) * printDpi / kMmPerInch));
  paintSymbol(painter, areaDots, unitsPerDot, symbol);
}

LabelImage renderLabelImage(const LabelTemplate& t, const LabelData& data, int dpi) {
  LabelImage out;
  LabelPreparation prepared = prepareLabel(t, data, dpi);
  if (!prepared.symbol) {
    out.problem = std::move(prepared.problem);
    return out;
  }
  const int w = static_cast<int>(std::lround(t.widthMm * dpi / kMmPerInch));
  const int h = static_cast<int>(std::lround(t.heightMm * dpi / kMmPerInch));
  // Multiplied as double, so that a large width and height cannot overflow int before the
  // comparison.
  if (static_cast<double>(w) * h > kMaxLabelImagePixels) {
    out.problem = {kTextContext, VARNODEK_TEXT("Labels", "标签图像太大：请用较低的分辨率"), {}};
    return out;
  }
  out.image = QImage(w, h, QImage::Format_RGB32);
  // paintLabel reads its scale from the image's resolution, so this must be set before painting.
  // 300 dpi is stored as 11811 dots a metre, which Qt turns back into 300.
  const int dotsPerMetre = static_cast<int>(std::lround(dpi / 0.0254));
  out.image.setDotsPerMeterX(dotsPerMetre);
  out.image.setDotsPerMeterY(dotsPerMetre);
  if (out.image.isNull()) {
    out.problem = {kTextContext, VARNODEK_TEXT("Labels", "内存不足，无法生成标签图像"), {}};
    return out;
  }
  // A new QImage has uninitialised pixels, and paintLabel draws only the dark parts.
  out.image.fill(Qt::white);
  QPainter painter(&out.image);
  paintLabel(painter, QPointF(0, 0), t, data, *prepared.symbol, dpi);
  return out;
}

}  // namespace varnodek::labels
