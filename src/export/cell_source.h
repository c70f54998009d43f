// What the export reads: a table of UTF-8 texts by (column, row), and the range of its
// columns that goes into a file.
#pragma once

#include <string_view>

namespace varnodek {

// The table as the export reads it: rowCount() rows (header included), cells by
// (column, row) from 0, texts in UTF-8.
class CellSource {
 public:
  virtual ~CellSource() = default;
  virtual int rowCount() const = 0;
  virtual std::string_view cell(int column, int row) const = 0;
  // Why cells could not be read (the store under a table failed), empty while all could.
  // Once set it stays: an export that meets it stops at once, publishes nothing and gives
  // this text as its reason.
  virtual std::string_view readFailure() const { return {}; }
  // A column whose cells a workbook keeps as text whatever they hold: IDs ("12345" is a
  // cell, not a number).
  virtual bool textColumn(int /*column*/) const { return false; }
};

// Table columns first..last, both included; file column 1 holds table column `first`.
// The source must have them: the export asks for each of their cells in every row.
struct ColumnRange {
  int first = 0;
  int last = 0;

  bool valid() const { return first >= 0 && last >= first; }
  int count() const { return last - first + 1; }
};

// The reason an export gives for a range that is not valid().
inline constexpr const char* kInvalidColumnsReason = "invalid column range";

}  // namespace varnodek
