// The history table's cells as plain UTF-8 strings, with the table's set-up, record and
// blanking steps; the window's model shows it and the workbook export reads it.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "export/workbook_export.h"
#include "protocol/value_text.h"
#include "util/operator_text.h"

namespace varnodek {

// The row-number column, then one column for each of a record's texts.
inline constexpr int kGridColumns = static_cast<int>(kRecordColumns) + 1;
inline constexpr int kGridRows = 14;
// Record numbers are 16-bit, so no download has more rows than this.
inline constexpr int kMaxRecordRow = 65535;

inline constexpr std::string_view kBlankCell = " ";
// The header row in Chinese; a window writes its translation into row 0 (context
// "HistoryTable").
inline constexpr std::array<std::string_view, kGridColumns> kHeaderTexts = {
    " ",
    VARNODEK_TEXT("HistoryTable", "编号"),
    VARNODEK_TEXT("HistoryTable", "日期"),
    VARNODEK_TEXT("HistoryTable", "时间"),
    VARNODEK_TEXT("HistoryTable", "内阻(mΩ)"),
    VARNODEK_TEXT("HistoryTable", "电压(V)"),
    VARNODEK_TEXT("HistoryTable", "温度(℃)"),
    VARNODEK_TEXT("HistoryTable", "R_FW阈值"),
    VARNODEK_TEXT("HistoryTable", "R_WP阈值"),
    VARNODEK_TEXT("HistoryTable", "V_WP阈值"),
    VARNODEK_TEXT("HistoryTable", "判定结果")};

// What each column holds below the header: the row number, the record's number, its date
// and time as the instrument gives them, three measured values, three thresholds, the verdict.
inline constexpr std::array<ColumnKind, kGridColumns> kHistoryColumnKinds = {
    ColumnKind::kCount,  ColumnKind::kCount,  ColumnKind::kDate,  ColumnKind::kTime,
    ColumnKind::kNumber, ColumnKind::kNumber, ColumnKind::kNumber, ColumnKind::kCount,
    ColumnKind::kCount,  ColumnKind::kCount,  ColumnKind::kText};

class HistoryCells final : public CellSource {
 public:
  using Row = std::array<std::string, kGridColumns>;

  // Starts as initgrid leaves the table.
  HistoryCells();

  int rowCount() const override { return rowCount_; }
  int columnCount() const { return kGridColumns; }

  // Any cell that was written, including one stored past the last row (the next row's
  // label); an empty text for a cell never written or out of range.
  std::string_view cell(int column, int row) const override;
  // The header is text; below it kHistoryColumnKinds.
  ColumnKind kind(int column, int row) const override {
    if (row == 0 || column < 0 || column >= kGridColumns) return ColumnKind::kText;
    return kHistoryColumnKinds[static_cast<std::size_t>(column)];
  }

  // Writes a cell; a row past the last one is kept without showing it, and comes into
  // view when the table grows over it. Negative or out-of-range addresses are ignored.
  void setCell(int column, int row, std::string text);

  // Grows with empty rows (keeping a row already stored past the end) or drops the rows
  // from `rows` on. Clamped to 0..kMaxRecordRow + 1.
  void setRowCount(int rows);

  // 14 rows, every cell " ", the header row, and the labels "1" and "2".
  void initgrid();
  // Every cell of the current rows becomes " ".
  void clearingrid();

  // Record row `row` (1..kMaxRecordRow): the table ends with this row, the texts go to
  // columns 1..10, and the next row's label is stored. False (nothing changed) for a row
  // outside that range.
  static bool isRecordRow(int row) { return row >= 1 && row <= kMaxRecordRow; }
  bool ingrid(int row, RecordTexts texts);

 private:
  std::vector<Row> rows_;  // may hold one more row than rowCount_: the stored label
  int rowCount_ = 0;
};

}  // namespace varnodek
