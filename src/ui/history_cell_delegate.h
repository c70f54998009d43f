// Paints every cell of the history table the same way, header included: white, the text
// centred on one line in the drawing font, no selection highlight, no focus frame.
#pragma once

#include <QColor>
#include <QFont>
#include <QStyledItemDelegate>

namespace varnodek {

class HistoryCellDelegate : public QStyledItemDelegate {
 public:
  explicit HistoryCellDelegate(QObject* parent = nullptr);

  // The table's drawing font; the view's own font is left alone.
  void setDrawingFont(const QFont& font, const QColor& colour);
  const QFont& drawingFont() const { return font_; }
  const QColor& drawingColour() const { return colour_; }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  // One cell's face inside rect (grid line excluded): the header views draw with it too.
  void paintCell(QPainter* painter, const QRect& rect, const QString& text) const;

 private:
  QFont font_;
  QColor colour_;
};

}  // namespace varnodek
