// The record reader is one pass over the decoded text; separators and quotes are ASCII, so
// working on bytes never splits a character.
#include "cells/csv_table.h"

#include <algorithm>
#include <map>

#include "cells/unicode_text.h"
#include "cells/value_reading.h"

namespace varnodek::cells {

namespace {

// begin counts from the start of scratch_ for a quoted field and of the source text for any other.
// An offset is kept instead of a view because scratch_ may reallocate while the record is still
// being read.
struct Piece {
  std::size_t begin = 0, length = 0;
  bool quoted = false;
  bool unclosed = false;
};

// Records one after another; a record's fields are views valid until the next call.
class RecordReader {
 public:
  // The text is only viewed, so it must outlive the reader.
  RecordReader(std::string_view text, char separator) : text_(text), sep_(separator) {}

  // False at the end. Lines that hold nothing are skipped.
  bool next() {
    for (;;) {
      if (pos_ >= text_.size()) return false;
      line = line_;
      pieces_.clear();
      scratch_.clear();
      readRecord();
      // Only a line with no bytes at all is skipped here. A quoted empty field or a line of spaces
      // is still a record.
      const bool blank = pieces_.size() == 1 && !pieces_[0].quoted && pieces_[0].length == 0;
      if (!blank) return true;
    }
  }

  int line = 0;  // where the current record starts
  std::size_t fieldCount() const { return pieces_.size(); }
  std::string_view field(std::size_t i) const {
    const Piece& p = pieces_[i];
    return std::string_view(p.quoted ? scratch_ : text_).substr(p.begin, p.length);
  }
  bool quoted(std::size_t i) const { return pieces_[i].quoted; }
  bool unclosed(std::size_t i) const { return pieces_[i].unclosed; }

 private:
  // Counts a line end at pos_ (CR LF, LF or a lone CR) and steps over it.
  void stepOverLineEnd() {
    // CR LF must count as one line end, or the line numbers in problems would run ahead of the
    // file.
    if (text_[pos_] == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') ++pos_;
    ++pos_;
    ++line_;
  }

  void readRecord() {
    const std::size_t n = text_.size();
    for (;;) {
      Piece p;
      // A quote opens a quoted field only as the field's first byte; anywhere later in an unquoted
      // field it is plain text.
      if (pos_ < n && text_[pos_] == '"') {
        p.quoted = true;
        // Quoted text is rebuilt in scratch_ because doubled quotes shrink. For "a""b"c the pieces
        // a, a quote mark, b and the tail c are appended in turn, giving a"bc.
        p.begin = scratch_.size();
        std::size_t segment = ++pos_;
        bool closed = false;
        while (pos_ < n) {
          const char c = text_[pos_];
          if (c == '"') {
            scratch_.append(text_.substr(segment, pos_ - segment));
            if (pos_ + 1 < n && text_[pos_ + 1] == '"') {
              scratch_ += '"';
              pos_ += 2;
              // The next segment starts after both quotes; one of them has already been appended.
              segment = pos_;
              continue;
            }
            ++pos_;
            closed = true;
            break;
          }
          if (c == '\n' || c == '\r') {
            // The line end stays in the field as written; only the line count needs it.
            stepOverLineEnd();
            continue;
          }
          ++pos_;
        }
        if (!closed) {
          scratch_.append(text_.substr(segment, pos_ - segment));
          // An unclosed quote has swallowed separators and line ends up to the end of the text, so
          // this is the last field of the last record.
          p.unclosed = true;
        }
        // Text between the closing quote and the separator is kept as written ("ab"c -> abc).
        const std::size_t tail = pos_;
        while (pos_ < n && text_[pos_] != sep_ && text_[pos_] != '\n' && text_[pos_] != '\r') ++pos_;
        scratch_.append(text_.substr(tail, pos_ - tail));
        p.length = scratch_.size() - p.begin;
      } else {
        p.begin = pos_;
        while (pos_ < n && text_[pos_] != sep_ && text_[pos_] != '\n' && text_[pos_] != '\r') ++pos_;
        p.length = pos_ - p.begin;
      }
      pieces_.push_back(p);
      // After a separator another field always follows, even at the end of the text: a line
      // holding a and one separator gives two fields, the second empty.
      if (pos_ < n && text_[pos_] == sep_) {
        ++pos_;
        continue;
      }
      if (pos_ < n) stepOverLineEnd();
      return;
    }
  }

  std::string_view text_;
  char sep_;
  std::size_t pos_ = 0;
  int line_ = 1;
  std::vector<Piece> pieces_;
  std::string scratch_;
};

bool allBlank(const RecordReader& r) {
  for (std::size_t i = 0; i < r.fieldCount(); ++i)
    if (!trimBlanks(r.field(i)).empty()) return false;
  return true;
}

// Reads a sample of the text once per candidate and compares the field counts. Quotes are
// honoured, so a separator inside a quoted field does not count.
Separator detectSeparator(std::string_view text) {
  struct Candidate {
    Separator separator;
    std::size_t sharing = 0;  // records with the most common count of two or more fields
    bool consistent = false;
  };
  Candidate candidates[] = {{Separator::Tab}, {Separator::Semicolon}, {Separator::Comma}};
  for (Candidate& c : candidates) {
    RecordReader reader(text, separatorChar(c.separator));
    std::map<std::size_t, std::size_t> counts;
    std::size_t records = 0;
    while (records < kSampleRecords && reader.next()) {
      if (allBlank(reader)) continue;
      ++records;
      ++counts[reader.fieldCount()];
    }
    // With 2 records of 1 field, 5 of 3 fields and 1 of 4, sharing becomes 5; records of one field
    // say nothing for a separator.
    for (const auto& [fields, n] : counts)
      if (fields >= 2) c.sharing = std::max(c.sharing, n);
    c.consistent = records > 0 && counts.size() == 1 && counts.begin()->first >= 2;
  }
  // The order of the candidates decides when several are consistent. Lines such as 1;2,5;3 split
  // evenly by semicolon (3 fields) and by comma (2 fields), and the semicolon wins because it is
  // tried first.
  for (const Candidate& c : candidates)
    if (c.consistent) return c.separator;
  const Candidate* best = nullptr;
  // No separator splits every record alike, so the one with the most records in agreement is
  // taken. The strict comparison leaves a tie with the earlier candidate.
  for (const Candidate& c : candidates)
    if (c.sharing > 0 && (!best || c.sharing > best->sharing)) best = &c;
  return best ? best->separator : Separator::Comma;
}

// The longest start of `text` within `limit` bytes that does not cut a character.
std::string_view cutAt(std::string_view text, std::size_t limit) {
  // The text is longer than the limit from here on, so text[end] can be read. With a limit of 4,
  // abc followed by a two-byte character is cut to abc, as byte 4 is a continuation byte.
  if (text.size() <= limit) return text;
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

ReadProblem fileProblem(ReadProblemKind kind, int line, std::string detail) {
  ReadProblem p;
  p.kind = kind;
  p.line = line;
  p.detail = std::move(detail);
  return p;
}

}  // namespace

char separatorChar(Separator separator) {
  switch (separator) {
    case Separator::Semicolon: return ';';
    case Separator::Tab: return '\t';
    default: return ',';
  }
}

// The row must exist; a column past the row's end reads as empty, so short rows need no check by
// the caller. The view points into text_ and may not survive a later addField.
std::string_view CsvTable::field(std::size_t row, std::size_t column) const {
  const Row& r = rows_[row];
  if (column >= r.count) return {};
  const Field& f = fields_[r.first + column];
  return std::string_view(text_).substr(f.offset, f.length);
}

bool CsvTable::quoted(std::size_t row, std::size_t column) const {
  const Row& r = rows_[row];
  return column < r.count && fields_[r.first + column].quoted;
}

std::string_view CsvTable::header(std::size_t column) const {
  return hasHeader && !rows_.empty() ? trimBlanks(field(0, column)) : std::string_view();
}

// The offset is taken before the append. The field belongs to no row until endRow is called.
void CsvTable::addField(std::string_view text, bool quoted) {
  fields_.push_back({static_cast<std::uint32_t>(text_.size()), static_cast<std::uint32_t>(text.size()), quoted});
  text_.append(text);
}

// Closes the row over every field added since the last call, so it must run once after a record's
// fields and before the next record's.
void CsvTable::endRow(int line) {
  rows_.push_back(
      {line, static_cast<std::uint32_t>(rowStart_), static_cast<std::uint32_t>(fields_.size() - rowStart_)});
  rowStart_ = fields_.size();
}

CsvTable readTable(std::string_view bytes, const ReadOptions& options, const ReadLimits& limitsAsked,
                   std::size_t maxRecords) {
  // Offsets are 32-bit: the text (at most twice the file once decoded) must stay below 4 GiB.
  ReadLimits limits = limitsAsked;
  // At 1 GiB of input, doubling gives 2 GiB, which a 32-bit offset can hold. The caps apply
  // whatever the caller asked for.
  limits.maxBytes = std::min(limits.maxBytes, std::size_t{1} << 30);
  limits.maxCells = std::min(limits.maxCells, std::size_t{1} << 30);
  limits.maxColumns = std::max<std::size_t>(limits.maxColumns, 1);

  CsvTable table;
  if (bytes.size() > limits.maxBytes) {
    // A limit below 1 MiB would be shown as 0, so the number reported is at least 1.
    const std::size_t mib = std::max<std::size_t>(limits.maxBytes >> 20, 1);
    table.problems.push_back(fileProblem(ReadProblemKind::FileTooLarge, 0, std::to_string(mib)));
    return table;
  }
  DecodedText decoded = decodeText(bytes, options.encoding);
  table.encoding = decoded.encoding;
  table.byteOrderMark = decoded.byteOrderMark;
  table.undecodableBytes = decoded.undecodableBytes;
  table.firstUndecodableLine = decoded.firstUndecodableLine;
  if (decoded.converterMissing) {
    table.problems.push_back(fileProblem(ReadProblemKind::EncodingUnavailable, 0, encodingName(decoded.encoding)));
    return table;
  }
  const std::string_view text = decoded.utf8;
  table.separator = options.separator == Separator::Detect ? detectSeparator(text) : options.separator;
  table.reserveText(std::min(text.size(), limits.maxCells * limits.maxFieldBytes));

  RecordReader reader(text, separatorChar(table.separator));
  std::size_t records = 0;
  // Reaching maxRecords ends the reading without a problem, as the caller asked for no more; the
  // limits below do report one.
  while (records < maxRecords && reader.next()) {
    const int line = reader.line;
    // Tested only once another record has been read, so a file with exactly maxRows records is not
    // reported.
    if (table.rowCount() >= limits.maxRows) {
      table.problems.push_back(fileProblem(ReadProblemKind::TooManyRows, line, std::to_string(limits.maxRows)));
      break;
    }
    const std::size_t kept = std::min(reader.fieldCount(), limits.maxColumns);
    // A record that would pass the cell limit is dropped whole, so no row is stored in part.
    if (table.cellCount() + kept > limits.maxCells) {
      table.problems.push_back(fileProblem(ReadProblemKind::TooManyCells, line, std::to_string(limits.maxCells)));
      break;
    }
    for (std::size_t i = 0; i < kept; ++i) {
      std::string_view f = reader.field(i);
      // f is captured by reference, so a problem shows the field as it stands at the call, after
      // any cut.
      const auto cellProblem = [&](ReadProblemKind kind, std::string detail) {
        ReadProblem p = fileProblem(kind, line, std::move(detail));
        p.column = i;
        p.shown = shownText(f);
        table.problems.push_back(std::move(p));
      };
      if (f.size() > limits.maxFieldBytes) {
        f = cutAt(f, limits.maxFieldBytes);
        cellProblem(ReadProblemKind::FieldTooLong, std::to_string(limits.maxFieldBytes));
      }
      // Separate from the length check, because an unclosed field can also be too long and then
      // gets both problems.
      if (reader.unclosed(i)) cellProblem(ReadProblemKind::UnclosedQuote, {});
      table.addField(f, reader.quoted(i));
    }
    if (reader.fieldCount() > limits.maxColumns) {
      ReadProblem p = fileProblem(ReadProblemKind::TooManyColumns, line, std::to_string(limits.maxColumns));
      // The index of the first column dropped: with a limit of 100, columns 0 to 99 are kept and
      // 100 is named. There is one such problem per row, after those of its cells.
      p.column = limits.maxColumns;
      table.problems.push_back(std::move(p));
    }
    table.endRow(line);
    ++records;
  }

  if (table.rowCount() > 0) {
    // A first row is taken as a header when it has some text and no cell that looks numeric. Blank
    // cells have no say, and a wholly blank row is no header. Either way it stays stored as row 0.
    if (options.header == HeaderRow::Detect) {
      bool anyText = false, anyNumber = false;
      for (std::size_t i = 0; i < table.fieldCount(0); ++i) {
        const std::string_view f = trimBlanks(table.field(0, i));
        if (f.empty()) continue;
        anyText = true;
        anyNumber = anyNumber || looksNumeric(f);
      }
      table.hasHeader = anyText && !anyNumber;
    } else {
      table.hasHeader = options.header == HeaderRow::Present;
    }
  }
  return table;
}

}  // namespace varnodek::cells
