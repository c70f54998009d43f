// A delimited text file read into rows of fields: RFC 4180 quoting, comma, semicolon or tab
// separators (detected or chosen), LF, CR LF or CR line ends, a header row or none, and
// limits that keep a hostile file from taking the machine's memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cells/read_problem.h"
#include "cells/text_decoding.h"

namespace varnodek::cells {

enum class Separator { Detect, Comma, Semicolon, Tab };
enum class HeaderRow { Detect, Present, Absent };

char separatorChar(Separator separator);  // ',' ';' '\t'; ',' for Detect

struct ReadOptions {
  TextEncoding encoding = TextEncoding::Detect;
  Separator separator = Separator::Detect;
  HeaderRow header = HeaderRow::Detect;
  bool operator==(const ReadOptions&) const = default;
};

// What is read at most; past a limit the reader stops (or cuts) and says so as a problem.
// The defaults take a 100,000-row file of 40 columns, or five times the rows with fewer.
struct ReadLimits {
  std::size_t maxBytes = std::size_t{32} << 20;
  std::size_t maxRows = 500'000;
  std::size_t maxColumns = 256;
  std::size_t maxCells = 4'000'000;
  std::size_t maxFieldBytes = 4096;
};

// How the separator is found when not chosen: each candidate splits the first kSampleRecords
// records (quotes honoured, blank lines skipped); a candidate that gives every one of them
// the same count of at least two fields is consistent. The first consistent candidate in the
// order tab, semicolon, comma wins (a semicolon file with decimal commas also splits
// consistently on its commas, the other way round practically never). Without a consistent
// one, the candidate with the most records sharing one count of two or more wins; without
// any, the file is one column.
inline constexpr std::size_t kSampleRecords = 20;

// How a header is found when not chosen: the first row is a header when it has a non-empty
// field and none of its fields reads as a number (bare or with a unit).
class CsvTable {
 public:
  TextEncoding encoding = TextEncoding::Utf8;  // as used
  bool byteOrderMark = false;
  Separator separator = Separator::Comma;  // as used
  bool hasHeader = false;
  std::size_t undecodableBytes = 0;  // see DecodedText
  int firstUndecodableLine = 0;
  std::vector<ReadProblem> problems;  // the file's own: size, limits, quotes

  // Records, the header included. Lines that hold nothing are no records.
  std::size_t rowCount() const { return rows_.size(); }
  std::size_t firstDataRow() const { return hasHeader && !rows_.empty() ? 1 : 0; }
  int lineOf(std::size_t row) const { return rows_[row].line; }  // where the record starts
  std::size_t fieldCount(std::size_t row) const { return rows_[row].count; }
  // Empty past the row's end; quotes removed, doubled quotes made single.
  std::string_view field(std::size_t row, std::size_t column) const;
  bool quoted(std::size_t row, std::size_t column) const;
  // The header's field, trimmed; empty without a header.
  std::string_view header(std::size_t column) const;
  std::size_t headerCount() const { return hasHeader && !rows_.empty() ? rows_[0].count : 0; }

  // Building, for the reader.
  void addField(std::string_view text, bool quoted);
  void endRow(int line);
  std::size_t cellCount() const { return fields_.size(); }
  void reserveText(std::size_t bytes) { text_.reserve(bytes); }

 private:
  struct Field {
    std::uint32_t offset;
    std::uint32_t length;
    bool quoted;
  };
  struct Row {
    int line;
    std::uint32_t first;
    std::uint32_t count;
  };
  std::string text_;
  std::vector<Field> fields_;
  std::vector<Row> rows_;
  std::size_t rowStart_ = 0;
};

// The whole file; `maxRecords` stops after that many records (a peek at the shape).
CsvTable readTable(std::string_view bytes, const ReadOptions& options = {}, const ReadLimits& limits = {},
                   std::size_t maxRecords = SIZE_MAX);

}  // namespace varnodek::cells
