// The item model the table view shows: the cell store's records as the body, its header
// row and row-number column as the header sections, so those stay in view while the
// records scroll. Row changes are announced row by row, so adding a record costs the same
// at row 3 as at row 65535.
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <array>
#include <optional>
#include <string>

#include "control/host_view.h"
#include "table/history_cells.h"

namespace varnodek {

class HistoryTableModel : public QAbstractTableModel {
 public:
  explicit HistoryTableModel(QObject* parent = nullptr);

  // Body row r and column c are the store's cell (c + 1, r + 1); the horizontal header's
  // section c is (c + 1, 0) and the vertical header's section r is (0, r + 1).
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // The store's cell (0, 0), above the number column.
  QString cornerText() const { return text(cells_.cell(0, 0)); }

  // The cell steps of the history table; see HistoryCells.
  void initgrid();
  void clearingrid();
  void ingrid(int row, const RecordRowTexts& texts);
  // The header row's texts from now on (the table's own Chinese ones until then), written
  // into the store so the export carries what the operator sees.
  void setHeader(const std::array<std::string, kGridColumns>& header);

  const HistoryCells& cells() const { return cells_; }

 private:
  void flushRows();
  void writeHeader();
  std::optional<std::array<std::string, kGridColumns>> header_;
  static QString text(std::string_view utf8);
  HistoryCells cells_;
  int shown_ = 0;  // store rows the view knows of, header row included
  bool queued_ = false;
};

}  // namespace varnodek
