// The workbook export: builds the sheets with libxlsxwriter in a scratch file, checks it,
// then gives it its name (the first free numbered one, or the one asked for) without
// replacing anything.
#include "export/workbook_export.h"

#include <xlsxwriter.h>

#include <cerrno>
#include <string>
#include <unordered_map>

#include "export/cell_typing.h"
#include "export/utf8.h"
#include "export/workbook_check.h"
#include "protocol/value_text.h"
#include "util/printable_text.h"

namespace varnodek {

namespace {

namespace fs = std::filesystem;

constexpr const char* kWorkbookExtension = ".xlsx";
constexpr const char* kHistoryBaseName = "Data";
constexpr ColumnRange kHistoryColumns{1, static_cast<int>(kRecordColumns)};  // column 0 holds the row numbers
// The history table's sheet always centred one column more than its texts fill (A..K);
// every sheet keeps that look.
constexpr int kExtraCentredColumns = 1;
constexpr double kColumnWidth = 12;
constexpr int kMaxSheetColumns = LXW_COL_MAX;
constexpr std::size_t kMaxSheetNameUnits = LXW_SHEETNAME_MAX;
constexpr std::string_view kSheetNameForbidden = "[]:*?/\\";
constexpr std::string_view kReservedSheetName = "History";
// A cell holds at most this many characters (UTF-16 units, as spreadsheet programs count).
constexpr std::size_t kMaxCellUnits = 32767;
constexpr const char* kShortenedMark = "\xE2\x80\xA6";  // …
constexpr const char* kReplacementChar = "\xEF\xBF\xBD";

std::string pathText(const fs::path& p) {
  const std::u8string s = p.u8string();
  return std::string(s.begin(), s.end());
}

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

// The reason these sheets cannot be saved, or nullptr when they can.
const char* refusal(std::span<const SheetSpec> sheets) {
  if (sheets.empty()) return kNoSheetsReason;
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    const SheetSpec& s = sheets[i];
    if (s.cells == nullptr || !isValidSheetName(s.name)) return kInvalidSheetReason;
    if (!s.columns.valid() || s.columns.count() > kMaxSheetColumns) return kInvalidColumnsReason;
    for (std::size_t j = 0; j < i; ++j)
      if (equalIgnoringAsciiCase(sheets[j].name, s.name)) return kInvalidSheetReason;
  }
  return nullptr;
}

// The history table's rule: its header row alone exports no cells.
class WithoutLoneHeader final : public CellSource {
 public:
  explicit WithoutLoneHeader(const CellSource& table) : table_(table) {}
  int rowCount() const override { return table_.rowCount() <= 1 ? 0 : table_.rowCount(); }
  std::string_view cell(int column, int row) const override { return table_.cell(column, row); }
  ColumnKind kind(int column, int row) const override { return table_.kind(column, row); }
  std::string_view readFailure() const override { return table_.readFailure(); }

 private:
  const CellSource& table_;
};

// One centred format per distinct number format; libxlsxwriter owns them.
class FormatCache {
 public:
  explicit FormatCache(lxw_workbook* wb) : wb_(wb) {}

  lxw_format* get(const std::string& numberFormat) {
    auto it = formats_.find(numberFormat);
    if (it != formats_.end()) return it->second;
    lxw_format* f = workbook_add_format(wb_);
    format_set_align(f, LXW_ALIGN_CENTER);
    if (!numberFormat.empty()) format_set_num_format(f, numberFormat.c_str());
    formats_.emplace(numberFormat, f);
    return f;
  }

 private:
  lxw_workbook* wb_;
  std::unordered_map<std::string, lxw_format*> formats_;
};

bool isBlank(std::string_view text) {
  return !text.empty() && text.find_first_not_of(' ') == std::string_view::npos;
}

// IDs, names and notes are written as the strings they are, whatever they look like.
bool isText(ColumnKind kind) { return kind == ColumnKind::kId || kind == ColumnKind::kText; }

std::size_t utf16Units(char32_t c) { return c > 0xFFFF ? 2 : 1; }

// The text of a string cell in out: valid UTF-8, a NUL (which would end the C string early)
// as U+FFFD, and, when shorten is set, at most kMaxCellUnits UTF-16 units: a longer text
// (libxlsxwriter would refuse it, and with it the workbook) is cut to end in "…". Returns
// whether it was cut. An ID or a name is shortened; a table that does not say what its cells
// are keeps libxlsxwriter's refusal.
bool stringCell(std::string_view cell, bool shorten, std::string& out, std::string& scratch) {
  const std::string_view valid = validUtf8(cell, scratch);
  std::size_t total = 0;
  for (std::size_t at = 0; at < valid.size(); at += decodeUtf8(valid, at).length)
    total += utf16Units(decodeUtf8(valid, at).codePoint);
  const bool cut = shorten && total > kMaxCellUnits;
  const std::size_t room = cut ? kMaxCellUnits - 1 : total;
  out.clear();
  std::size_t units = 0;
  for (std::size_t at = 0; at < valid.size();) {
    const Utf8Char ch = decodeUtf8(valid, at);
    units += utf16Units(ch.codePoint);
    if (units > room) break;
    if (ch.codePoint == 0)
      out += kReplacementChar;
    else
      out.append(valid.substr(at, ch.length));
    at += ch.length;
  }
  if (cut) out += kShortenedMark;
  return cut;
}

lxw_error writeSheet(lxw_workbook* wb, FormatCache& formats, const SheetSpec& sheet, int& shortened) {
  lxw_worksheet* ws = workbook_add_worksheet(wb, sheet.name.c_str());
  if (ws == nullptr) return LXW_ERROR_MEMORY_MALLOC_FAILED;
  lxw_format* centred = formats.get("");
  const ColumnRange columns = sheet.columns;
  const int centredColumns = std::min(columns.count() + kExtraCentredColumns, kMaxSheetColumns);
  if (lxw_error err = worksheet_set_column(ws, 0, static_cast<lxw_col_t>(centredColumns - 1), kColumnWidth, centred))
    return err;

  const CellSource& table = *sheet.cells;
  const int rows = table.rowCount();
  std::string text;
  std::string scratch;
  for (int r = 0; r < rows; ++r) {
    // A row the table could not read ends the sheet: nothing of it may look complete.
    if (!table.readFailure().empty()) return LXW_ERROR_PARAMETER_VALIDATION;
    for (int c = columns.first; c <= columns.last; ++c) {
      const std::string_view cell = table.cell(c, r);
      const ColumnKind kind = table.kind(c, r);
      const auto row = static_cast<lxw_row_t>(r);
      const auto col = static_cast<lxw_col_t>(c - columns.first);
      lxw_error err = LXW_NO_ERROR;
      if (isBlank(cell)) {
        // A text of spaces alone (the table's empty cell) is an empty cell, not a string.
        err = worksheet_write_blank(ws, row, col, centred);
      } else if (const TypedCell typed = isText(kind) ? TypedCell{} : typeCell(cell);
                 typed.kind != TypedCell::Kind::kText) {
        err = worksheet_write_number(ws, row, col, typed.value, formats.get(typed.numberFormat));
      } else {
        if (stringCell(cell, isText(kind), text, scratch)) ++shortened;
        err = worksheet_write_string(ws, row, col, text.c_str(), centred);
      }
      if (err != LXW_NO_ERROR) return err;
    }
  }
  if (!table.readFailure().empty()) return LXW_ERROR_PARAMETER_VALIDATION;
  return LXW_NO_ERROR;
}

// Writes the workbook into the scratch file; a cell libxlsxwriter refuses (a long text of a
// table that does not say what it holds, a row past the sheet's limit) leaves its message in
// cellsError; shortened counts the IDs and names cut to fit a cell.
ContentWriter workbookWriter(std::span<const SheetSpec> sheets, std::string& cellsError, int& shortened) {
  return [sheets, &cellsError, &shortened](const ScratchFile& scratch) -> int {
    shortened = 0;
    // Constant memory: each row goes to the file as it is finished (rows come in order),
    // instead of every cell being held until the close; strings are written inline.
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* wb = workbook_new_opt(scratch.path.c_str(), &options);
    if (wb == nullptr) return ENOMEM;
    FormatCache formats(wb);
    for (const SheetSpec& sheet : sheets) {
      if (const lxw_error err = writeSheet(wb, formats, sheet, shortened); err != LXW_NO_ERROR) {
        lxw_workbook_free(wb);
        const std::string_view unread = sheet.cells->readFailure();
        cellsError = unread.empty() ? std::string(lxw_strerror(err)) : std::string(unread);
        return EIO;
      }
    }
    errno = 0;
    const lxw_error err = workbook_close(wb);
    const int sysErr = errno;
    if (err != LXW_NO_ERROR) return sysErr != 0 ? sysErr : EIO;
    return 0;
  };
}

// libxlsxwriter reports success even when one of its scratch files ran short.
int checkWorkbook(const ScratchFile& scratch) { return checkWorkbookFile(scratch.fd); }

ExportResult withCellsError(ExportResult result, const std::string& cellsError, int shortened) {
  if (!result.ok && !cellsError.empty()) result.error = cellsError;
  if (result.ok) result.shortenedCells = shortened;
  return result;
}

}  // namespace

std::string exportFailureText(const ExportResult& result) {
  if (result.ok) return {};
  return std::string(kExportFailureMessage) + "\n" + pathText(result.path) + ": " + result.error;
}

bool isValidSheetName(std::string_view name) {
  if (name.empty() || !isValidUtf8(name) || name.front() == '\'' || name.back() == '\'') return false;
  std::size_t units = 0;
  for (const char c : name) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F || kSheetNameForbidden.find(c) != std::string_view::npos) return false;
    // One unit per character; a four-byte sequence is a surrogate pair, two units.
    if ((b & 0xC0) != 0x80) ++units;
    if (b >= 0xF0) ++units;
  }
  return units <= kMaxSheetNameUnits && !equalIgnoringAsciiCase(name, kReservedSheetName);
}

ExportResult SaveWorkbook(std::span<const SheetSpec> sheets, const fs::path& folder, std::string_view baseName,
                          const ExportFileHooks& hooks) {
  if (const char* reason = refusal(sheets)) return {false, folder, reason};
  std::string cellsError;
  int shortened = 0;
  // The counts are read once the file is written.
  ExportResult result = writeNumberedFile(folder, baseName, kWorkbookExtension,
                                          workbookWriter(sheets, cellsError, shortened), checkWorkbook, hooks);
  return withCellsError(std::move(result), cellsError, shortened);
}

ExportResult SaveWorkbookToPath(std::span<const SheetSpec> sheets, const fs::path& file, const ExportFileHooks& hooks) {
  if (const char* reason = refusal(sheets)) return {false, file, reason};
  std::string cellsError;
  int shortened = 0;
  ExportResult result = writeFileAt(file, workbookWriter(sheets, cellsError, shortened), checkWorkbook, hooks);
  return withCellsError(std::move(result), cellsError, shortened);
}

ExportResult SaveTableWorkbook(const CellSource& table, ColumnRange columns, const fs::path& folder,
                               std::string_view baseName, const ExportFileHooks& hooks) {
  const SheetSpec sheet{kTableSheetName, &table, columns};
  return SaveWorkbook({&sheet, 1}, folder, baseName, hooks);
}

ExportResult SaveTableWorkbookToPath(const CellSource& table, ColumnRange columns, const fs::path& file,
                                     const ExportFileHooks& hooks) {
  const SheetSpec sheet{kTableSheetName, &table, columns};
  return SaveWorkbookToPath({&sheet, 1}, file, hooks);
}

ExportResult SaveDateToExcel(const CellSource& table, const fs::path& folder) {
  return SaveDateToExcel(table, folder, ExportFileHooks{});
}

ExportResult SaveDateToExcel(const CellSource& table, const fs::path& folder, const ExportFileHooks& hooks) {
  return SaveTableWorkbook(WithoutLoneHeader(table), kHistoryColumns, folder, kHistoryBaseName, hooks);
}

ExportResult SaveDateToExcelAt(const CellSource& table, const fs::path& file, const ExportFileHooks& hooks) {
  return SaveTableWorkbookToPath(WithoutLoneHeader(table), kHistoryColumns, file, hooks);
}

}  // namespace varnodek
