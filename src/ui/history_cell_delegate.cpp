// The cell painter: ignores the item state on purpose, so a selected or current cell
// looks like any other.
#include "ui/history_cell_delegate.h"

#include <QPainter>

#include "ui/window_style.h"

namespace varnodek {

HistoryCellDelegate::HistoryCellDelegate(QObject* parent) : QStyledItemDelegate(parent), colour_(QColor(kColourBlue)) {}

void HistoryCellDelegate::setDrawingFont(const QFont& font, const QColor& colour) {
  font_ = font;
  colour_ = colour;
}

void HistoryCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  paintCell(painter, option.rect, index.data(Qt::DisplayRole).toString());
}

void HistoryCellDelegate::paintCell(QPainter* painter, const QRect& rect, const QString& text) const {
  painter->save();
  painter->setClipRect(rect, Qt::IntersectClip);
  painter->fillRect(rect, QColor(kColourWhite));
  painter->setFont(font_);
  painter->setPen(colour_);
  // One line: a text with a line break would otherwise spill over the next row.
  painter->drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, text);
  painter->restore();
}

}  // namespace varnodek
