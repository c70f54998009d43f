// Shapes compare header texts exactly (after trimming): the next file of a tester's own
// export has the same headers, and a file that differs must not be read with a guess.
#include "cells/capacity_mapping.h"

#include "cells/unicode_text.h"

namespace varnodek::cells {

namespace {

// The shape is the first record's; the separator's detection samples on its own.
constexpr std::size_t kPeekRecords = 1;

// Only A to Z are folded. Bytes of other characters must match exactly, so no locale plays a part.
bool equalIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

// Row 0 gives the column count whether it is a header or data. A table without rows keeps the
// default shape of 0 columns, which mappingFits refuses.
FileShape shapeOf(const CsvTable& table) {
  FileShape shape;
  if (table.rowCount() == 0) return shape;
  shape.columnCount = table.fieldCount(0);
  if (table.hasHeader)
    for (std::size_t i = 0; i < shape.columnCount; ++i) shape.headers.emplace_back(table.header(i));
  return shape;
}

// Columns headed ID, mAh and V give the text 3 followed by each header after its own separator;
// three columns without a header give just 3.
std::string shapeSignature(const FileShape& shape) {
  std::string out = std::to_string(shape.columnCount);
  for (const std::string& h : shape.headers) {
    out += '\x1F';
    out += h;
  }
  return out;
}

FileShape peekShape(std::string_view bytes, const ReadOptions& options, const ReadLimits& limits) {
  return shapeOf(readTable(bytes, options, limits, kPeekRecords));
}

ColumnLookup findColumn(const ColumnChoice& choice, const FileShape& shape) {
  ColumnLookup out;
  if (!choice.chosen()) {
    out.problem = ReadProblemKind::ColumnNotChosen;
    return out;
  }
  // The index counts only when there is no header text; a choice holding both is looked up by its
  // text.
  if (choice.header.empty()) {
    if (*choice.index < shape.columnCount)
      out.index = choice.index;
    else
      out.problem = ReadProblemKind::ColumnOutOfRange;
    return out;
  }
  const std::string_view wanted = trimBlanks(choice.header);
  // The exact pass comes first so that headers differing only in case stay selectable: with Cap
  // and CAP, a choice of Cap finds column 0, while cap matches neither exactly, then both, and is
  // ambiguous.
  for (bool exact : {true, false}) {
    std::size_t found = 0;
    for (std::size_t i = 0; i < shape.headers.size(); ++i) {
      const bool same = exact ? shape.headers[i] == wanted : equalIgnoringAsciiCase(shape.headers[i], wanted);
      if (!same) continue;
      if (found++ == 0) out.index = i;
    }
    if (found == 1) return out;
    if (found > 1) {
      out.index.reset();
      out.problem = ReadProblemKind::ColumnAmbiguous;
      return out;
    }
  }
  out.problem = ReadProblemKind::ColumnNotFound;
  return out;
}

bool mappingFits(const CapacityMapping& mapping, const FileShape& shape) {
  // Two empty shapes are equal, so a file that gave no rows has to be refused by its column count.
  if (shape != mapping.shape || shape.columnCount == 0) return false;
  for (const ColumnChoice* c : {&mapping.id, &mapping.capacity})
    if (!findColumn(*c, shape).index) return false;
  for (const ColumnChoice* c : {&mapping.dcResistance, &mapping.endVoltage, &mapping.testDate})
    if (c->chosen() && !findColumn(*c, shape).index) return false;
  return true;
}

bool mappingFits(const CapacityMapping& mapping, std::string_view bytes, const ReadLimits& limits) {
  return mappingFits(mapping, peekShape(bytes, mapping.read, limits));
}

}  // namespace varnodek::cells
