// The workbook export: builds the sheet with libxlsxwriter in a scratch file next to the
// target, checks it, then gives it the first free DataN.xlsx name without replacing anything.
#include "export/workbook_export.h"

#include <xlsxwriter.h>

#include <cerrno>
#include <string>
#include <unordered_map>

#include "export/cell_typing.h"
#include "export/workbook_check.h"
#include "protocol/value_text.h"

namespace varnodek {

namespace {

namespace fs = std::filesystem;

constexpr int kFirstExportedColumn = 1;  // column 0 holds the row numbers
constexpr int kLastExportedColumn = static_cast<int>(kRecordColumns);
// Sheet columns A..K: one more than the texts fill, as the table always had.
constexpr lxw_col_t kCentredColumns = kRecordColumns + 1;
constexpr double kColumnWidth = 12;
constexpr const char* kSheetName = "Sheet1";
constexpr const char* kReplacementChar = "\xEF\xBF\xBD";

std::string pathText(const fs::path& p) {
  const std::u8string s = p.u8string();
  return std::string(s.begin(), s.end());
}

fs::path dataPath(const fs::path& folder, int n) { return folder / ("Data" + std::to_string(n) + ".xlsx"); }

// Texts that are not UTF-8 would make the whole workbook unreadable; bad bytes become U+FFFD.
std::string_view validUtf8(std::string_view in, std::string& scratch) {
  auto sequenceLength = [&](std::size_t i) -> std::size_t {
    const auto b = static_cast<unsigned char>(in[i]);
    std::size_t len = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b < 0x80) return 1;
    if (b >= 0xC2 && b <= 0xDF)
      len = 2;
    else if (b >= 0xE0 && b <= 0xEF) {
      len = 3;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      len = 4;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    } else {
      return 0;
    }
    if (i + len > in.size()) return 0;
    for (std::size_t k = 1; k < len; ++k) {
      const auto c = static_cast<unsigned char>(in[i + k]);
      if (c < (k == 1 ? lo : 0x80) || c > (k == 1 ? hi : 0xBF)) return 0;
    }
    return len;
  };
  std::size_t i = 0;
  while (i < in.size()) {
    const std::size_t len = sequenceLength(i);
    if (len == 0) break;
    i += len;
  }
  if (i == in.size()) return in;
  scratch.assign(in.substr(0, i));
  while (i < in.size()) {
    const std::size_t len = sequenceLength(i);
    if (len == 0) {
      scratch += kReplacementChar;
      ++i;
    } else {
      scratch.append(in.substr(i, len));
      i += len;
    }
  }
  return scratch;
}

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

lxw_error writeCells(lxw_workbook* wb, lxw_worksheet* ws, const CellSource& table) {
  FormatCache formats(wb);
  lxw_format* centred = formats.get("");
  if (lxw_error err = worksheet_set_column(ws, 0, kCentredColumns - 1, kColumnWidth, centred)) return err;
  const int rows = table.rowCount();
  // A table that is only its header row exports the formatting alone.
  if (rows <= 1) return LXW_NO_ERROR;

  std::string text;
  std::string scratch;
  for (int r = 0; r < rows; ++r) {
    for (int c = kFirstExportedColumn; c <= kLastExportedColumn; ++c) {
      const std::string_view cell = table.cell(c, r);
      const TypedCell typed = typeCell(cell);
      const auto row = static_cast<lxw_row_t>(r);
      const auto col = static_cast<lxw_col_t>(c - kFirstExportedColumn);
      lxw_error err = LXW_NO_ERROR;
      if (typed.kind == TypedCell::Kind::kText) {
        text.assign(validUtf8(cell, scratch));
        err = worksheet_write_string(ws, row, col, text.c_str(), centred);
      } else {
        err = worksheet_write_number(ws, row, col, typed.value, formats.get(typed.numberFormat));
      }
      if (err != LXW_NO_ERROR) return err;
    }
  }
  return LXW_NO_ERROR;
}

}  // namespace

std::string exportFailureText(const ExportResult& result) {
  if (result.ok) return {};
  return std::string(kExportFailureMessage) + "\n" + pathText(result.path) + ": " + result.error;
}

ExportResult SaveDateToExcel(const CellSource& table, const fs::path& folder) {
  return SaveDateToExcel(table, folder, ExportFileHooks{});
}

ExportResult SaveDateToExcel(const CellSource& table, const fs::path& folder, const ExportFileHooks& hooks) {
  const auto nameFor = [&](int n) { return dataPath(folder, n); };
  std::string cellsError;
  const ContentWriter write = [&](const ScratchFile& scratch) -> int {
    lxw_workbook* wb = workbook_new(scratch.path.c_str());
    if (wb == nullptr) return ENOMEM;
    lxw_worksheet* ws = workbook_add_worksheet(wb, kSheetName);
    const lxw_error cellsErr = ws == nullptr ? LXW_ERROR_MEMORY_MALLOC_FAILED : writeCells(wb, ws, table);
    if (cellsErr != LXW_NO_ERROR) {
      lxw_workbook_free(wb);
      cellsError = lxw_strerror(cellsErr);
      return EIO;
    }
    errno = 0;
    const lxw_error err = workbook_close(wb);
    const int sysErr = errno;
    if (err != LXW_NO_ERROR) return sysErr != 0 ? sysErr : EIO;
    return 0;
  };
  // libxlsxwriter reports success even when one of its scratch files ran short.
  const ContentCheck check = [](const ScratchFile& scratch) { return checkWorkbookFile(scratch.fd); };
  ExportResult result = writeNumberedFile(folder, nameFor, write, check, hooks);
  if (!result.ok && !cellsError.empty()) result.error = cellsError;
  return result;
}

}  // namespace varnodek
