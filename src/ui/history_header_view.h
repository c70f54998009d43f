// The history table's fixed parts: the header row and the row-number column stay in view
// while the records scroll, drawn exactly like the cells they are (no shading, no highlight).
#pragma once

#include <QHeaderView>

class QTableView;

namespace varnodek {

class HistoryCellDelegate;

class HistoryHeaderView : public QHeaderView {
 public:
  // Draws with the table's cell painter and the table's grid colour.
  HistoryHeaderView(Qt::Orientation orientation, QTableView* table, const HistoryCellDelegate* painter);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

 private:
  QTableView* table_;
  const HistoryCellDelegate* painter_;
};

// The table's grid colour, as the table view draws its lines.
QColor gridColour(QTableView* table);

// A whole grid cell at rect as the table view draws one: the face, then the grid line on
// its right and bottom edge. The corner above the number column is drawn with it too.
void paintGridCell(QPainter* painter, const QRect& rect, const QString& text, QTableView* table,
                   const HistoryCellDelegate& cellPainter);

}  // namespace varnodek
