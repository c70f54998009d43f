// The item model the table view shows: the cell store with the row changes announced
// row by row, so adding a record costs the same at row 3 as at row 65535.
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <array>

#include "ui/history_cells.h"

namespace varnodek {

class HistoryTableModel : public QAbstractTableModel {
 public:
  explicit HistoryTableModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // The cell steps of the history table; see HistoryCells.
  void initgrid();
  void clearingrid();
  void ingrid(int row, const std::array<QString, kRecordTextColumns>& texts);

  const HistoryCells& cells() const { return cells_; }

 private:
  void flushRows();
  HistoryCells cells_;
  int shown_ = 0;
  bool queued_ = false;
};

}  // namespace varnodek
