// The table algorithms on plain strings: set-up, record rows with the label stored for
// the next row, blanking.
#include "table/history_cells.h"

#include <algorithm>

namespace varnodek {

// Keeps the history table as rows of strings, from the blank set-up through one record at a time.
// Storage may run one row past the shown count: ingrid leaves the next row's label there, and the
// following call's setRowCount brings it into view before that row's texts go in.
HistoryCells::HistoryCells() { initgrid(); }

std::string_view HistoryCells::cell(int column, int row) const {
  if (column < 0 || column >= kGridColumns || row < 0 || row >= static_cast<int>(rows_.size())) return {};
  return rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

void HistoryCells::setCell(int column, int row, std::string text) {
  if (column < 0 || column >= kGridColumns || row < 0 || row > kMaxRecordRow + 1) return;
  const auto r = static_cast<std::size_t>(row);
  if (r >= rows_.size()) rows_.resize(r + 1);
  rows_[r][static_cast<std::size_t>(column)] = std::move(text);
}

void HistoryCells::setRowCount(int rows) {
  rows = std::clamp(rows, 0, kMaxRecordRow + 1);
  const auto n = static_cast<std::size_t>(rows);
  // With rows equal to rowCount_ nothing is dropped, so a label stored past the end survives.
  if (n < rows_.size() && rows < rowCount_) {
    rows_.resize(n);
  } else if (n > rows_.size()) {
    rows_.resize(n);
  }
  rowCount_ = rows;
}

void HistoryCells::initgrid() {
  setRowCount(kGridRows);
  // When the count is already 14, setRowCount keeps a label row stored past the end; this resize
  // drops it.
  rows_.resize(static_cast<std::size_t>(kGridRows));
  for (Row& row : rows_) row.fill(std::string(kBlankCell));
  for (int c = 0; c < kGridColumns; ++c) rows_[0][static_cast<std::size_t>(c)] = kHeaderTexts[c];
  rows_[1][0] = "1";
  rows_[2][0] = "2";
}

void HistoryCells::clearingrid() {
  for (int r = 0; r < rowCount_; ++r) rows_[static_cast<std::size_t>(r)].fill(std::string(kBlankCell));
}

bool HistoryCells::ingrid(int row, RecordTexts texts) {
  if (!isRecordRow(row)) return false;
  // This also cuts: record 1 after initgrid leaves rows 0 and 1, then the label "2" is stored in
  // row 2.
  setRowCount(row + 1);
  for (int c = 1; c < kGridColumns; ++c) setCell(c, row, std::move(texts[static_cast<std::size_t>(c - 1)]));
  setCell(0, row + 1, std::to_string(row + 1));
  return true;
}

}  // namespace varnodek
