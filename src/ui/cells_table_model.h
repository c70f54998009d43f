// A read-only item model over any table of cells: row 0 is the horizontal header, column
// 0 the vertical header, the rest the body (the history table's own arrangement).
#pragma once

#include <QAbstractTableModel>
#include <memory>

#include "export/workbook_export.h"

namespace varnodek {

class CellsTableModel : public QAbstractTableModel {
 public:
  explicit CellsTableModel(QObject* parent = nullptr);

  // Shows this table of `columns` columns (shared from now on); null shows nothing.
  void setTable(std::shared_ptr<const CellSource> table, int columns = 0);
  const std::shared_ptr<const CellSource>& table() const { return table_; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 private:
  QString text(int column, int row) const;
  int columns_ = 0;
  std::shared_ptr<const CellSource> table_;
};

}  // namespace varnodek
