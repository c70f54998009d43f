// Body cell (r, c) is the table's (c + 1, r + 1); the view only asks for what it shows, so
// a table that reads its rows from the log a page at a time stays cheap.
#include "ui/cells_table_model.h"

#include <algorithm>

namespace varnodek {

CellsTableModel::CellsTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void CellsTableModel::setTable(std::shared_ptr<const CellSource> table, int columns) {
  beginResetModel();
  table_ = std::move(table);
  columns_ = table_ ? columns : 0;
  endResetModel();
}

QString CellsTableModel::text(int column, int row) const {
  if (!table_) return {};
  const std::string_view t = table_->cell(column, row);
  return QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size()));
}

int CellsTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() || !table_ ? 0 : std::max(0, table_->rowCount() - 1);
}

int CellsTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : std::max(0, columns_ - 1);
}

QVariant CellsTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
  if (role != Qt::DisplayRole) return {};
  return text(index.column() + 1, index.row() + 1);
}

QVariant CellsTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole || section < 0) return {};
  if (orientation == Qt::Horizontal) return section < columnCount() ? text(section + 1, 0) : QVariant();
  return section < rowCount() ? text(0, section + 1) : QVariant();
}

}  // namespace varnodek
