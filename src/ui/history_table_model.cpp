// Row inserts and removals instead of resets, so the view keeps up with a long download.
#include "ui/history_table_model.h"

namespace varnodek {

HistoryTableModel::HistoryTableModel(QObject* parent) : QAbstractTableModel(parent) {}

int HistoryTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : cells_.rowCount(); }

int HistoryTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : cells_.columnCount();
}

QVariant HistoryTableModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid() || index.row() >= cells_.rowCount()) return {};
  const std::string_view text = cells_.cell(index.column(), index.row());
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

Qt::ItemFlags HistoryTableModel::flags(const QModelIndex& index) const {
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void HistoryTableModel::initgrid() {
  // Rare (start and the clear command): a reset is simplest and the view rebuilds once.
  beginResetModel();
  cells_.initgrid();
  endResetModel();
}

void HistoryTableModel::clearingrid() {
  cells_.clearingrid();
  if (cells_.rowCount() > 0) emit dataChanged(index(0, 0), index(cells_.rowCount() - 1, kGridColumns - 1));
}

void HistoryTableModel::ingrid(int row, const std::array<QString, kRecordTextColumns>& texts) {
  if (!HistoryCells::isRecordRow(row)) return;
  HistoryCells::RecordTexts utf8;
  for (std::size_t c = 0; c < utf8.size(); ++c) utf8[c] = texts[c].toStdString();

  const int before = cells_.rowCount();
  const int after = row + 1;
  if (after > before) {
    beginInsertRows(QModelIndex(), before, after - 1);
    cells_.setRowCount(after);
    endInsertRows();
  } else if (after < before) {
    beginRemoveRows(QModelIndex(), after, before - 1);
    cells_.setRowCount(after);
    endRemoveRows();
  }
  cells_.ingrid(row, utf8);
  emit dataChanged(index(row, 1), index(row, kRecordTextColumns));
}

}  // namespace varnodek
