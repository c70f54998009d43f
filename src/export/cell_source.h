// What the export reads: a table of UTF-8 texts by (column, row), and the range of its
// columns that goes into a file.
#pragma once

#include <string_view>

namespace varnodek {

// What a cell holds, for the rules of the files it goes into (see the workbook and CSV
// exports): IDs, names and notes stay text as they are in every file; numbers are written as
// numbers; kEntered, for a table that does not say, is typed as a spreadsheet types an entry.
enum class ColumnKind {
  kEntered,
  kId,        // a cell ID: text, whatever it looks like ("1:2:3", "-1", "=A1")
  kText,      // a name, a note, a verdict, a header: text
  kDate,      // a date in the table's style ("26-12-31")
  kTime,      // a time of day in the table's style ("8:25:20")
  kDateTime,  // an ISO 8601 stamp with its offset ("2026-12-31T08:25:20+08:00")
  kNumber,    // a measured or computed value ("-1.500", " 4.150"), or nothing
  kCount,     // a whole number: a row, a group, a retest count
};

// The table as the export reads it: rowCount() rows (header included), cells by
// (column, row) from 0, texts in UTF-8.
class CellSource {
 public:
  virtual ~CellSource() = default;
  virtual int rowCount() const = 0;
  virtual std::string_view cell(int column, int row) const = 0;
  // What the cell holds.
  virtual ColumnKind kind(int /*column*/, int /*row*/) const { return ColumnKind::kEntered; }
  // Why cells could not be read (the store under a table failed), empty while all could.
  // Once set it stays: an export that meets it stops at once, publishes nothing and gives
  // this text as its reason.
  virtual std::string_view readFailure() const { return {}; }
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
