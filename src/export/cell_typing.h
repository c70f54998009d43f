// How one table text goes into a workbook cell: as a number, a date or a time whose number
// format shows exactly that text, or as the text itself.
#pragma once

#include <string>
#include <string_view>

namespace varnodek {

struct TypedCell {
  enum class Kind { kText, kNumber, kDate, kTime };
  Kind kind = Kind::kText;
  // The number, or the date or time as a spreadsheet serial (days since 1899-12-30).
  double value = 0;
  // Empty for kText; the caller writes the original text then.
  std::string numberFormat;
};

// Types a text as a spreadsheet types an entry, but only where a number format can show
// the value as exactly the same text: " 0.050", "-20.0", "12", "21-1-30" (20yy), "9:5:0".
// Anything else ("OL", "-----", " ", "Pass", "12 ", "007", "21-13-1") stays text.
TypedCell typeCell(std::string_view text);

}  // namespace varnodek
