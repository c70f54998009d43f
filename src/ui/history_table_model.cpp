// Row inserts and removals instead of resets, so the view keeps up with a long download;
// rows appended in one burst are announced to the view once, on the next event-loop turn.
#include "ui/history_table_model.h"

#include <QStringEncoder>
#include <algorithm>

namespace varnodek {

HistoryTableModel::HistoryTableModel(QObject* parent) : QAbstractTableModel(parent), shown_(cells_.rowCount()) {}

namespace {
// The header row and the number column are the header sections, not body cells.
constexpr int kFixedRows = 1;
constexpr int kFixedColumns = 1;
}  // namespace

QString HistoryTableModel::text(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

int HistoryTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : std::max(0, shown_ - kFixedRows);
}

int HistoryTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : cells_.columnCount() - kFixedColumns;
}

QVariant HistoryTableModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount()) return {};
  return text(cells_.cell(index.column() + kFixedColumns, index.row() + kFixedRows));
}

QVariant HistoryTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole || section < 0) return {};
  if (orientation == Qt::Horizontal) {
    if (section >= columnCount()) return {};
    return text(cells_.cell(section + kFixedColumns, 0));
  }
  if (section >= rowCount()) return {};
  return text(cells_.cell(0, section + kFixedRows));
}

Qt::ItemFlags HistoryTableModel::flags(const QModelIndex& index) const {
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void HistoryTableModel::initgrid() {
  // Rare (start and the clear command): a reset is simplest and the view rebuilds once.
  beginResetModel();
  cells_.initgrid();
  writeHeader();
  shown_ = cells_.rowCount();
  endResetModel();
}

void HistoryTableModel::writeHeader() {
  if (!header_) return;
  for (int c = 0; c < kGridColumns; ++c) cells_.setCell(c, 0, (*header_)[static_cast<std::size_t>(c)]);
}

void HistoryTableModel::setHeader(const std::array<std::string, kGridColumns>& header) {
  header_ = header;
  writeHeader();
  emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

void HistoryTableModel::flushRows() {
  queued_ = false;
  if (cells_.rowCount() <= shown_) return;
  beginInsertRows(QModelIndex(), shown_ - kFixedRows, cells_.rowCount() - 1 - kFixedRows);
  shown_ = cells_.rowCount();
  endInsertRows();
}

void HistoryTableModel::clearingrid() {
  flushRows();
  cells_.clearingrid();
  if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
  emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
  if (rowCount() > 0) emit headerDataChanged(Qt::Vertical, 0, rowCount() - 1);
}

void HistoryTableModel::ingrid(int row, const RecordRowTexts& texts) {
  if (!HistoryCells::isRecordRow(row)) return;
  RecordTexts utf8;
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
    beginRemoveRows(QModelIndex(), after - kFixedRows, shown_ - 1 - kFixedRows);
    cells_.setRowCount(after);
    shown_ = after;
    endRemoveRows();
  }
  cells_.ingrid(row, std::move(utf8));
  if (after <= shown_) {
    emit dataChanged(index(row - kFixedRows, 0), index(row - kFixedRows, columnCount() - 1));
  } else if (!queued_) {
    queued_ = true;
    QMetaObject::invokeMethod(
        this, [this] { flushRows(); }, Qt::QueuedConnection);
  }
}

}  // namespace varnodek
