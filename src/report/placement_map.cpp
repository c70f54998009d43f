// Placement map painting: a column a group, its cells stacked in position order, the groups
// wrapped into rows and joined by arrows in series order, the whole scaled to the area.
#include "report/placement_map.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "report/document_font.h"

namespace varnodek::report {

namespace {

// Draws a pack's groups as columns of cells on a grid of rows, at the largest scale that fits the
// given area. paintPlacementMap turns the area into millimetres, lets placementLayout try each row
// length, then paints at full size under a scaling transform. Both take the group height from the
// group with the most cells, so the size that was measured is the size that is drawn. Lengths stay
// in millimetres until they are multiplied by the device's dots per millimetre.
constexpr double kMmPerInch = 25.4;
constexpr double kGroupWidthMm = 30;
constexpr double kGapMm = 8;       // between groups: the series arrow
constexpr double kRowGapMm = 8;    // between rows of groups
constexpr double kHeaderMm = 7;
constexpr double kCellMm = 12;
constexpr double kFooterMm = 10;
constexpr double kEndMm = 8;       // the − and + of the pack's ends
constexpr double kIdPt = 7.5;
constexpr double kFigurePt = 6;
const QColor kFrame(60, 60, 60);
const QColor kGroupFill(235, 242, 250);
const QColor kCellFill(255, 255, 255);

// The cell count of the fullest group, which sets one height for every group. Starting at 1 leaves
// room for one cell when the map or its groups are empty.
int maxParallel(const PlacementMap& map) {
  std::size_t p = 1;
  for (const auto& g : map.groups) p = std::max(p, g.cells.size());
  return static_cast<int>(p);
}

// With 2 cells: 7 + 2 * 12 + 10 = 41 mm.
double groupHeightMm(int parallel) { return kHeaderMm + parallel * kCellMm + kFooterMm; }

// Three decimals below 10, two from there on: 8.25 gives "8.250 mΩ", 12.5 gives "12.50 mΩ".
QString milliohmText(double v) { return QString::number(v, 'f', v < 10 ? 3 : 2) + QStringLiteral(" mΩ"); }
QString mahText(double v) { return QString::number(v, 'f', 0) + QStringLiteral(" mAh"); }

// Both back corners of the tip lie to the left of its point, so the head is right only for a line
// that runs left to right, as both callers' last stretch does. The line takes the painter's
// current pen, while the tip is filled with kFrame.
void arrow(QPainter& painter, QPointF from, QPointF to, double unit) {
  painter.drawLine(from, to);
  const double head = 1.2 * unit;
  QPainterPath tip;
  tip.moveTo(to);
  tip.lineTo(to.x() - head, to.y() - head * 0.6);
  tip.lineTo(to.x() - head, to.y() + head * 0.6);
  tip.closeSubpath();
  painter.fillPath(tip, kFrame);
}

}  // namespace

// Tries every row length from one group to all of them. For 4 groups of 2 cells in 180 × 120 mm,
// one a row is 188 mm tall and scales to 0.64; two, three and four a row all fit at 1, and the tie
// goes to four, the last tried.
PlacementLayout placementLayout(const PlacementMap& map, double widthMm, double heightMm) {
  PlacementLayout best;
  // At least one group is assumed, so an empty map still gets a layout with a size above zero to
  // divide by.
  const int series = std::max<int>(1, static_cast<int>(map.groups.size()));
  const double groupHeight = groupHeightMm(maxParallel(map));
  for (int perRow = 1; perRow <= series; ++perRow) {
    PlacementLayout l;
    l.groupsPerRow = perRow;
    // Rounded up, so a partly filled last row counts: 5 groups at 2 a row take (5 + 1) / 2 = 3
    // rows.
    l.rows = (series + perRow - 1) / perRow;
    l.widthMm = 2 * kEndMm + perRow * kGroupWidthMm + (perRow - 1) * kGapMm;
    l.heightMm = l.rows * groupHeight + (l.rows - 1) * kRowGapMm;
    l.scale = std::min({1.0, widthMm / l.widthMm, heightMm / l.heightMm});
    // Among equal sizes, the fewest rows: the series order reads left to right.
    if (perRow == 1 || l.scale >= best.scale - 1e-12) best = l;
  }
  return best;
}

void paintPlacementMap(QPainter& painter, const QRectF& area, const PlacementMap& map) {
  const QPaintDevice* device = painter.device();
  // Device dots for one millimetre, about 3.78 at the 96 dpi assumed when the painter has no
  // device.
  const double dotsPerMm = (device ? device->logicalDpiX() : 96) / kMmPerInch;
  const PlacementLayout layout = placementLayout(map, area.width() / dotsPerMm, area.height() / dotsPerMm);
  painter.save();
  painter.translate(area.topLeft());
  // Scaling the painter shrinks text, pens and boxes together, so everything below is written at
  // full size, from the area's top left corner.
  painter.scale(layout.scale, layout.scale);
  const double u = dotsPerMm;  // one millimetre at full size
  const int parallel = maxParallel(map);
  const double groupHeight = groupHeightMm(parallel);
  QPen pen(kFrame);
  pen.setWidthF(0.25 * u);
  painter.setPen(pen);
  const QFont idFont = documentFont(kIdPt, true);
  const QFont figureFont = documentFont(kFigurePt);
  const QFont endFont = documentFont(12, true);

  // The top left corner of group g. Columns start kEndMm in, which leaves the left margin free for
  // the minus sign and for the links that enter a lower row.
  const auto groupOrigin = [&](int g) {
    const int row = g / layout.groupsPerRow, col = g % layout.groupsPerRow;
    return QPointF((kEndMm + col * (kGroupWidthMm + kGapMm)) * u, row * (groupHeight + kRowGapMm) * u);
  };
  const int series = static_cast<int>(map.groups.size());
  for (int g = 0; g < series; ++g) {
    const PlacementGroup& group = map.groups[static_cast<std::size_t>(g)];
    const QPointF o = groupOrigin(g);
    const QRectF box(o, QSizeF(kGroupWidthMm * u, groupHeight * u));
    painter.fillRect(box, kGroupFill);
    painter.drawRect(box);
    // Set again for each group, because the footer of the group before left the figure font on the
    // painter.
    painter.setFont(idFont);
    painter.drawText(QRectF(o, QSizeF(kGroupWidthMm * u, kHeaderMm * u)), Qt::AlignCenter,
                     QStringLiteral("S%1").arg(g + 1));
    for (std::size_t k = 0; k < group.cells.size(); ++k) {
      const PlacementCell& c = group.cells[k];
      // The box is 1 mm shorter than its 12 mm slot, which leaves a gap between stacked cells, and
      // 1.5 mm in from each side of the group.
      const QRectF cell(o.x() + 1.5 * u, o.y() + (kHeaderMm + static_cast<double>(k) * kCellMm) * u,
                        (kGroupWidthMm - 3) * u, (kCellMm - 1) * u);
      painter.fillRect(cell, kCellFill);
      painter.drawRect(cell);
      painter.setFont(idFont);
      const QRectF idLine(cell.left() + u, cell.top() + 0.5 * u, cell.width() - 2 * u, 4.5 * u);
      // The ID font must already be set, since the painter's own metrics measure the text. Cutting
      // in the middle keeps both the start and the end of a long ID.
      painter.drawText(idLine, Qt::AlignLeft | Qt::AlignVCenter,
                       painter.fontMetrics().elidedText(c.id, Qt::ElideMiddle, static_cast<int>(idLine.width())));
      painter.setFont(figureFont);
      const QRectF figures(cell.left() + u, cell.top() + 5 * u, cell.width() - 2 * u, 5.5 * u);
      painter.drawText(figures, Qt::AlignLeft | Qt::AlignVCenter, milliohmText(c.resistanceMilliohm));
      if (c.capacityMah) painter.drawText(figures, Qt::AlignRight | Qt::AlignVCenter, mahText(*c.capacityMah));
    }
    painter.setFont(figureFont);
    // Placed below the fullest group's last slot rather than this group's own, so that the sums
    // line up across a row.
    const QRectF foot(o.x() + u, o.y() + (kHeaderMm + parallel * kCellMm) * u, (kGroupWidthMm - 2) * u,
                      kFooterMm * u);
    QString sums = QStringLiteral("∥ ") + milliohmText(group.parallelMilliohm);
    if (group.capacityMah) sums += QStringLiteral("\nΣ ") + mahText(*group.capacityMah);
    painter.drawText(foot, Qt::AlignCenter, sums);
    // The series link to the next group: an arrow in the gap, or down to the next row.
    if (g + 1 < series) {
      const double midY = o.y() + groupHeight * u / 2;
      if ((g + 1) % layout.groupsPerRow != 0) {
        arrow(painter, QPointF(box.right() + 1 * u, midY), QPointF(box.right() + (kGapMm - 1) * u, midY), u);
      } else {
        // The last group of a row links to the first of the next: down to the middle of the row
        // gap, left to the middle of the left margin, down to the next group's mid height, then
        // right into its side.
        const QPointF next = groupOrigin(g + 1);
        const double y = box.bottom() + kRowGapMm * u / 2;
        painter.drawLine(QPointF(box.center().x(), box.bottom()), QPointF(box.center().x(), y));
        painter.drawLine(QPointF(box.center().x(), y), QPointF(next.x() - kEndMm * u / 2, y));
        const double nextMid = next.y() + groupHeight * u / 2;
        painter.drawLine(QPointF(next.x() - kEndMm * u / 2, y), QPointF(next.x() - kEndMm * u / 2, nextMid));
        arrow(painter, QPointF(next.x() - kEndMm * u / 2, nextMid), QPointF(next.x() - 0.5 * u, nextMid), u);
      }
    }
  }
  if (series > 0) {
    painter.setFont(endFont);
    const QPointF first = groupOrigin(0);
    painter.drawText(QRectF(first.x() - kEndMm * u, first.y(), kEndMm * u, groupHeight * u), Qt::AlignCenter,
                     QStringLiteral("−"));
    // The last group may end a short row, so the plus sign follows that group and not the right
    // edge of the map.
    const QPointF last = groupOrigin(series - 1);
    painter.drawText(QRectF(last.x() + kGroupWidthMm * u, last.y(), kEndMm * u, groupHeight * u), Qt::AlignCenter,
                     QStringLiteral("+"));
  }
  painter.restore();
}

}  // namespace varnodek::report
