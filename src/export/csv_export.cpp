// CSV encoding in bounded chunks, and its file steps through file_publish: the writer keeps
// the size and CRC-32 of what it wrote, the check reads the file back and compares.
#include "export/csv_export.h"

#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <vector>

#include "export/cell_typing.h"
#include "export/file_publish.h"
#include "export/utf8.h"
#include "protocol/value_text.h"

namespace varnodek {

namespace {

namespace fs = std::filesystem;

constexpr const char* kCsvExtension = ".csv";
constexpr std::string_view kRecordEnd = "\r\n";
constexpr char kSeparator = ',';
constexpr char kQuote = '"';
constexpr std::string_view kQuotedChars = ",\"\r\n";
constexpr std::string_view kFormulaLeads = "=+-@\t\r";
constexpr char kFormulaEscape = '\'';
// Encoded bytes gathered before each write.
constexpr std::size_t kChunk = std::size_t{64} * 1024;

bool needsQuotes(std::string_view text) {
  return text.find_first_of(kQuotedChars) != std::string_view::npos ||
         (!text.empty() && (text.front() == ' ' || text.back() == ' '));
}

bool isBlank(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

std::string_view trimmedSpaces(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// "-1.5", "20", "0.050": the way our tables write a number.
bool isPlainNumber(std::string_view text) {
  std::size_t at = !text.empty() && text[0] == '-' ? 1 : 0;
  const auto digits = [&] {
    const std::size_t start = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    return at > start;
  };
  if (!digits()) return false;
  if (at < text.size() && text[at] == '.') {
    ++at;
    if (!digits()) return false;
  }
  return at == text.size();
}

// A spreadsheet takes a field starting with one of these for a formula (and runs it), so a
// text field that does gets a leading apostrophe, as OWASP advises for CSV files.
bool startsLikeAFormula(std::string_view text) {
  return !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
}

void appendQuoted(std::string_view text, std::string& out) {
  if (!needsQuotes(text)) {
    out += text;
    return;
  }
  out += kQuote;
  for (const char c : text) {
    if (c == kQuote) out += kQuote;
    out += c;
  }
  out += kQuote;
}

void appendText(std::string_view text, std::string& out) {
  if (!startsLikeAFormula(text)) {
    appendQuoted(text, out);
    return;
  }
  std::string guarded = "'";
  guarded += text;
  appendQuoted(guarded, out);
}

// The field of a cell by its kind. A number column holds its number without padding, or
// nothing where the cell has none (blank, the instrument's "-----"), and is never guarded:
// -1.5 stays -1.5. Any other text is a text field: nothing when it is blanks alone, guarded
// when it starts like a formula. A cell of a table that says nothing (kEntered) keeps its
// text as it is, guarded unless the workbook would type it as a number.
void appendField(std::string_view text, ColumnKind kind, std::string& out) {
  switch (kind) {
    case ColumnKind::kNumber:
    case ColumnKind::kCount: {
      const std::string_view number = trimmedSpaces(text);
      if (number.empty() || number == kTextNoReading) return;
      if (isPlainNumber(number)) {
        out += number;
        return;
      }
      appendText(number, out);
      return;
    }
    case ColumnKind::kEntered:
      if (typeCell(text).kind == TypedCell::Kind::kNumber)
        appendQuoted(text, out);
      else
        appendText(text, out);
      return;
    case ColumnKind::kId:
    case ColumnKind::kText:
    case ColumnKind::kDate:
    case ColumnKind::kTime:
    case ColumnKind::kDateTime:
      if (!isBlank(text)) appendText(text, out);
      return;
  }
}

// Encodes the table into out; drain empties out whenever it holds a chunk, and once at
// the end. Stops at the first non-zero result of drain and returns it, and with EIO at the
// first row the table could not read (the rows before it are not drained).
using Drain = std::function<int(std::string& out)>;
int encode(const CellSource& table, ColumnRange columns, std::string& out, const Drain& drain) {
  out += kUtf8Bom;
  std::string scratch;
  const int rows = table.rowCount();
  for (int r = 0; r < rows; ++r) {
    if (!table.readFailure().empty()) return EIO;
    for (int c = columns.first; c <= columns.last; ++c) {
      if (c > columns.first) out += kSeparator;
      appendField(validUtf8(table.cell(c, r), scratch), table.kind(c, r), out);
    }
    if (!table.readFailure().empty()) return EIO;
    out += kRecordEnd;
    if (drain && out.size() >= kChunk)
      if (const int err = drain(out)) return err;
  }
  if (!table.readFailure().empty()) return EIO;
  return drain ? drain(out) : 0;
}

// The table's own reason wins over the errno it ended the file with.
ExportResult withReadFailure(ExportResult result, const CellSource& table) {
  if (!result.ok && !table.readFailure().empty()) result.error = std::string(table.readFailure());
  return result;
}

// What went into a file: its length and CRC-32.
struct Digest {
  std::uint64_t size = 0;
  uLong crc = crc32(0, nullptr, 0);

  void add(const char* data, std::size_t n) {
    crc = crc32_z(crc, reinterpret_cast<const Bytef*>(data), n);
    size += n;
  }
  bool operator==(const Digest&) const = default;
};

int writeCsvCounting(const CellSource& table, ColumnRange columns, int fd, Digest& digest) {
  if (!columns.valid()) return EINVAL;
  std::string out;
  out.reserve(kChunk * 2);
  return encode(table, columns, out, [&](std::string& chunk) {
    digest.add(chunk.data(), chunk.size());
    const int err = writeAllBytes(fd, chunk);
    chunk.clear();
    return err;
  });
}

// Reads the whole file back from its start; 0 when it holds exactly what was written.
int checkCsv(int fd, const Digest& written) {
  Digest read;
  std::vector<char> buf(kChunk);
  off_t offset = 0;
  for (;;) {
    const ssize_t got = ::pread(fd, buf.data(), buf.size(), offset);
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (got == 0) break;
    read.add(buf.data(), static_cast<std::size_t>(got));
    offset += got;
  }
  return read == written ? 0 : EIO;
}

// Writes the table into a scratch file and checks it against the digest of what was
// written; publish gives the file its name.
template <typename Publish>
ExportResult saveCsv(const CellSource& table, ColumnRange columns, const Publish& publish) {
  Digest digest;
  const ContentWriter write = [&](const ScratchFile& scratch) {
    return writeCsvCounting(table, columns, scratch.fd, digest);
  };
  const ContentCheck check = [&](const ScratchFile& scratch) { return checkCsv(scratch.fd, digest); };
  return publish(write, check);
}

}  // namespace

std::string csvText(const CellSource& table, ColumnRange columns) {
  std::string out;
  if (columns.valid() && encode(table, columns, out, {}) != 0) out.clear();
  return out;
}

int writeCsv(const CellSource& table, ColumnRange columns, int fd) {
  Digest unused;
  return writeCsvCounting(table, columns, fd, unused);
}

ExportResult SaveTableCsv(const CellSource& table, ColumnRange columns, const fs::path& folder,
                          std::string_view baseName, const ExportFileHooks& hooks) {
  if (!columns.valid()) return {false, folder, kInvalidColumnsReason};
  return withReadFailure(saveCsv(table, columns,
                                 [&](const ContentWriter& write, const ContentCheck& check) {
                                   return writeNumberedFile(folder, baseName, kCsvExtension, write, check, hooks);
                                 }),
                         table);
}

ExportResult SaveTableCsvToPath(const CellSource& table, ColumnRange columns, const fs::path& file,
                                const ExportFileHooks& hooks) {
  if (!columns.valid()) return {false, file, kInvalidColumnsReason};
  return withReadFailure(saveCsv(table, columns,
                                 [&](const ContentWriter& write, const ContentCheck& check) {
                                   return writeFileAt(file, write, check, hooks);
                                 }),
                         table);
}

}  // namespace varnodek
