// The header views paint each section as a table cell: white face, centred text in the
// drawing font, and the grid line on its right and bottom edge, where the view draws it.
#include "ui/history_header_view.h"

#include <QPainter>
#include <QPaintEvent>
#include <QStyleOptionViewItem>
#include <QTableView>

#include "ui/history_cell_delegate.h"

namespace varnodek {

QColor gridColour(QTableView* table) {
  QStyleOptionViewItem option;
  option.initFrom(table);
  const int hint = table->style()->styleHint(QStyle::SH_Table_GridLineColor, &option, table);
  return QColor::fromRgba(static_cast<QRgb>(hint));
}

HistoryHeaderView::HistoryHeaderView(Qt::Orientation orientation, QTableView* table,
                                     const HistoryCellDelegate* painter)
    : QHeaderView(orientation, table), table_(table), painter_(painter) {
  setSectionsClickable(false);
  setHighlightSections(false);
  setFrameShape(QFrame::NoFrame);
}

void HistoryHeaderView::paintEvent(QPaintEvent* event) {
  QHeaderView::paintEvent(event);
  // Past the last section the table shows its empty background, not a header's.
  const int end = length() - offset();
  QRect rest = orientation() == Qt::Horizontal ? QRect(end, 0, viewport()->width() - end, viewport()->height())
                                               : QRect(0, end, viewport()->width(), viewport()->height() - end);
  rest &= event->rect();
  if (!rest.isEmpty()) QPainter(viewport()).fillRect(rest, table_->palette().color(QPalette::Base));
}

void HistoryHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
  if (!rect.isValid()) return;
  const QString text =
      model() ? model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString() : QString();
  paintGridCell(painter, rect, text, table_, *painter_);
}

void paintGridCell(QPainter* painter, const QRect& rect, const QString& text, QTableView* table,
                   const HistoryCellDelegate& cellPainter) {
  // The cell face leaves its last column and row of pixels to the grid line.
  const bool grid = table->showGrid();
  cellPainter.paintCell(painter, grid ? rect.adjusted(0, 0, -1, -1) : rect, text);
  if (!grid) return;
  painter->save();
  painter->setPen(QPen(gridColour(table), 1, table->gridStyle()));
  painter->drawLine(rect.topRight(), rect.bottomRight());
  painter->drawLine(rect.bottomLeft(), rect.bottomRight());
  painter->restore();
}

}  // namespace varnodek
