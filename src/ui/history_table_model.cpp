// Row inserts and removals instead of resets, so the view keeps up with a long download;
// rows appended in one burst are announced to the view once, on the next event-loop turn.
#include "ui/history_table_model.h"

#include <QStringEncoder>

namespace varnodek {

HistoryTableModel::HistoryTableModel(QObject* parent) : QAbstractTableModel(parent), shown_(cells_.rowCount()) {}

int HistoryTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : shown_; }

int HistoryTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : cells_.columnCount();
}

QVariant HistoryTableModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid() || index.row() >= shown_) return {};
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
  shown_ = cells_.rowCount();
  endResetModel();
}

void HistoryTableModel::flushRows() {
  queued_ = false;
  if (cells_.rowCount() <= shown_) return;
  beginInsertRows(QModelIndex(), shown_, cells_.rowCount() - 1);
  shown_ = cells_.rowCount();
  endInsertRows();
}

void HistoryTableModel::clearingrid() {
  flushRows();
  cells_.clearingrid();
  if (cells_.rowCount() > 0) emit dataChanged(index(0, 0), index(cells_.rowCount() - 1, kGridColumns - 1));
}

void HistoryTableModel::ingrid(int row, const std::array<QString, kRecordTextColumns>& texts) {
  if (!HistoryCells::isRecordRow(row)) return;
  HistoryCells::RecordTexts utf8;
  QStringEncoder toUtf8(QStringEncoder::Utf8);
  // Cell texts are short: encode on the stack so a text that fits the string's own
  // buffer never touches the heap.
  char buffer[256];
  for (std::size_t c = 0; c < utf8.size(); ++c) {
    std::string& out = utf8[c];
    const auto need = static_cast<std::size_t>(toUtf8.requiredSpace(texts[c].size()));
    if (need <= sizeof buffer) {
      out.assign(buffer, toUtf8.appendToBuffer(buffer, texts[c]));
    } else {
      out.resize(need);
      char* end = toUtf8.appendToBuffer(out.data(), texts[c]);
      out.resize(static_cast<std::size_t>(end - out.data()));
    }
  }

  const int after = row + 1;
  if (after < shown_) {
    beginRemoveRows(QModelIndex(), after, shown_ - 1);
    cells_.setRowCount(after);
    shown_ = after;
    endRemoveRows();
  }
  cells_.ingrid(row, std::move(utf8));
  if (after <= shown_) {
    emit dataChanged(index(row, 1), index(row, kRecordTextColumns));
  } else if (!queued_) {
    queued_ = true;
    QMetaObject::invokeMethod(
        this, [this] { flushRows(); }, Qt::QueuedConnection);
  }
}

}  // namespace varnodek
