// What the capacity reader could not read, and where: one value per cell (or per file) for a
// preview to mark and an import to refuse, with its operator texts as data.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "util/operator_text.h"

namespace varnodek::cells {

// What a mapped column is for.
enum class MappedColumn { None, Id, Capacity, DcResistance, EndVoltage, TestDate };

enum class ReadProblemKind {
  // The file as a whole, or what its size and shape exceed.
  FileTooLarge,         // detail: the limit in MiB; nothing is read
  EncodingUnavailable,  // detail: the encoding; the C library has no converter for it
  NoDataRows,
  TooManyRows,     // detail: the limit; the rows after it are not read
  TooManyCells,    // detail: the limit
  TooManyColumns,  // detail: the limit; the columns after it are not read
  FieldTooLong,    // detail: the limit in bytes; the rest of the field is not read
  UnclosedQuote,   // the field runs to the end of the file
  // The mapping against this file (line 0; `role` says which of its columns).
  ColumnNotChosen,
  ColumnNotFound,       // detail: the header text asked for
  ColumnAmbiguous,      // detail: the header text, found more than once
  ColumnOutOfRange,     // shown: the column number asked for; detail: the file's column count
  ColumnUsedTwice,      // detail: the column number
  CapacityUnitUnknown,  // neither chosen nor in the header
  UnitNotForColumn,     // detail: the unit chosen
  // One cell.
  MissingCell,  // the row ends before this column
  Undecodable,  // detail: the encoding; the cell holds bytes that are not text in it
  IdEmpty,
  IdTooLong,          // detail: the limit in characters
  IdHiddenCharacter,  // a control, bidirectional or invisible character
  CapacityEmpty,
  NotANumber,
  ThousandsSeparator,  // a digit group mark, or a comma that may be one
  MixedDecimalMarks,   // detail: the mark the rest of the file uses ("." or ",")
  OtherDecimalMark,    // detail: the mark chosen ("." or ","); the number uses the other
  UnknownUnit,
  WrongUnit,  // a unit of another quantity (mV in a capacity column)
  Negative,
  OutOfRange,
  NotADate,
  DateOrderUnclear,  // 05/06/2026: day and month cannot be told apart
  TimeNotLocal,      // the local time does not exist (a clock change) or cannot be converted
};

struct ReadProblem {
  ReadProblemKind kind = ReadProblemKind::NotANumber;
  int line = 0;                       // 1-based line of the file; 0 for the file as a whole
  std::optional<std::size_t> column;  // 0-based
  MappedColumn role = MappedColumn::None;
  std::string header;  // the column's header text, when the file has one
  std::string shown;   // the cell as read, through shownText (safe to print)
  std::string detail;  // see the kinds
  bool operator==(const ReadProblem&) const = default;
};

// File order: the file itself first, then by line and column.
bool comesBefore(const ReadProblem& a, const ReadProblem& b);

// Where: "文件", "容量列" (the mapping), "第3行", "第3行，第2列", "第3行，第2列（容量(mAh)）"
// (columns 1-based).
OperatorText placeText(const ReadProblem& problem);
// Why, with the cell's text where it helps: "“3,012.5”含有千位分隔符，无法确定数值".
OperatorText reasonText(const ReadProblem& problem);

// The whole message, place and reason joined, in the language `say` speaks: OperatorText::text
// (Chinese) by default, a window passes its translation.
using Say = std::function<std::string(const OperatorText&)>;
std::string problemMessage(const ReadProblem& problem, const Say& say = {});

}  // namespace varnodek::cells
