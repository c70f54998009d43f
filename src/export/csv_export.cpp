// CSV encoding in bounded chunks, and its file steps through file_publish: the writer keeps
// the size and CRC-32 of what it wrote, the check reads the file back and compares.
#include "export/csv_export.h"

#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <vector>

#include "export/utf8.h"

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

// A plain number: an optional sign, digits, at most one point. "-20.0" is a value, "-1+2" a
// formula to a spreadsheet program.
bool plainNumber(std::string_view text) {
  std::size_t i = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
  bool digit = false, point = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  return digit;
}

// A text a spreadsheet program would run as a formula (a cell ID or a model from a scanner or
// an imported file): an apostrophe before it keeps it text.
bool startsAFormula(std::string_view text) {
  return !text.empty() && kFormulaLeads.find(text.front()) != std::string_view::npos && !plainNumber(text);
}

void appendField(std::string_view text, std::string& out) {
  std::string escaped;
  if (startsAFormula(text)) {
    escaped.reserve(text.size() + 1);
    escaped += kFormulaEscape;
    escaped += text;
    text = escaped;
  }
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
      appendField(validUtf8(table.cell(c, r), scratch), out);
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

int writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return 0;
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
    const int err = writeAll(fd, chunk);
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
