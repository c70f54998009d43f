// Which column of a capacity file holds what: a plain value that is saved under a name and
// offered again for the next file of the same shape.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cells/csv_table.h"
#include "cells/value_reading.h"

namespace varnodek::cells {

// A column by its header text (trimmed; exact, else ignoring ASCII case) or, without a
// header text, by its 0-based index. Neither: not chosen.
struct ColumnChoice {
  std::string header;
  std::optional<std::size_t> index;
  bool chosen() const { return !header.empty() || index.has_value(); }
  bool operator==(const ColumnChoice&) const = default;
};

// A file's shape: its column count (the header's, else the first row's) and its header
// texts, trimmed (none without a header).
struct FileShape {
  std::size_t columnCount = 0;
  std::vector<std::string> headers;
  bool operator==(const FileShape&) const = default;
};

// The decimal mark the file's numbers are read with. Detect: either, the rarer one refused
// when both occur; a chosen mark refuses a number written with the other.
enum class DecimalMarkChoice { Detect, Point, Comma };

struct CapacityMapping {
  std::string name;  // what the operator saved it as
  ReadOptions read;
  DecimalMarkChoice decimalMark = DecimalMarkChoice::Detect;
  ColumnChoice id;
  ColumnChoice capacity;
  // mAh, Ah, Wh or mWh; unset: the capacity column's header must name it.
  std::optional<Unit> capacityUnit;
  // Optional columns; a column not chosen is not read.
  ColumnChoice dcResistance;
  std::optional<Unit> dcResistanceUnit;  // unset: the header's, else mΩ
  ColumnChoice endVoltage;
  std::optional<Unit> endVoltageUnit;  // unset: the header's, else V
  ColumnChoice testDate;
  FileShape shape;  // of the file the mapping was made for
  bool operator==(const CapacityMapping&) const = default;
};

FileShape shapeOf(const CsvTable& table);

// The shape as one text, for a store to key saved mappings by: the column count and the
// header texts, separated by U+001F (which a trimmed header never holds once read as text).
std::string shapeSignature(const FileShape& shape);

// The shape of a file read with these options, from its first records only.
FileShape peekShape(std::string_view bytes, const ReadOptions& options = {}, const ReadLimits& limits = {});

// Whether a saved mapping fits a file: the file read with the mapping's own options has the
// mapping's shape, and every column the mapping chooses is there.
bool mappingFits(const CapacityMapping& mapping, std::string_view bytes, const ReadLimits& limits = {});
bool mappingFits(const CapacityMapping& mapping, const FileShape& shapeReadWithItsOptions);

// The column a choice names in a file of this shape; else why not (ColumnNotChosen,
// ColumnNotFound, ColumnAmbiguous, ColumnOutOfRange).
struct ColumnLookup {
  std::optional<std::size_t> index;
  std::optional<ReadProblemKind> problem;
};
ColumnLookup findColumn(const ColumnChoice& choice, const FileShape& shape);

}  // namespace varnodek::cells
