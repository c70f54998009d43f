// The workbook export: numbered <base>N.xlsx files in a folder, or a file at a given path,
// of one table or of several sheets. Knows no widget; the window opens the file afterwards.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "export/cell_source.h"
#include "export/file_publish.h"
#include "util/operator_text.h"

namespace varnodek {

// First line of the box shown when the workbook cannot be written.
inline constexpr const char* kExportFailureMessage = VARNODEK_TEXT("Export", "无法创建Xls文件，请确认是否安装EXCEL");

// The box text for a failed export: the message above, then "<path>: <reason>" on a
// second line. Empty for a successful one.
std::string exportFailureText(const ExportResult& result);

// One sheet of a workbook: its tab name and the table columns it shows. Table row r
// becomes sheet row r + 1 (the header row 1), table column columns.first sheet column A.
// The cells are typed by typeCell and centred, as are the sheet columns they fill and the
// one after them (the history table's look). cells must stay alive until the save returns.
struct SheetSpec {
  std::string name;
  const CellSource* cells = nullptr;
  ColumnRange columns;
};

// The reasons a save gives for sheets it refuses before creating anything.
inline constexpr const char* kNoSheetsReason = "no sheets to save";
inline constexpr const char* kInvalidSheetReason = "invalid sheet";

// A sheet name a workbook can hold: 1..31 characters (UTF-16 units, as spreadsheet
// programs count), valid UTF-8, no control characters, none of [ ] : * ? / \, no leading
// or trailing apostrophe, and not "History" (reserved by Excel).
bool isValidSheetName(std::string_view name);

// The sheets, in this order, as the smallest free folder/<baseName>N.xlsx; the folder is
// created with its parents. Never overwrites and never leaves a partial file. Fails
// before creating anything when there is no sheet, a sheet has no cells, an invalid name
// or column range, two names are equal ignoring ASCII case, or the base name is refused
// by isPlainBaseName. On failure the result names the folder or file and the reason; a
// sheet whose cells could not all be read stops the save, its readFailure() the reason.
ExportResult SaveWorkbook(std::span<const SheetSpec> sheets, const std::filesystem::path& folder,
                          std::string_view baseName, const ExportFileHooks& hooks = {});

// The same sheets as a new file at exactly `file` (see writeFileAt): an existing file there
// is refused (EEXIST) and left alone, a missing folder is refused and not created.
ExportResult SaveWorkbookToPath(std::span<const SheetSpec> sheets, const std::filesystem::path& file,
                                const ExportFileHooks& hooks = {});

// The name of the one sheet of a table workbook.
inline constexpr const char* kTableSheetName = "Sheet1";

// One table, its columns `columns`, as the sheet kTableSheetName of <baseName>N.xlsx.
ExportResult SaveTableWorkbook(const CellSource& table, ColumnRange columns, const std::filesystem::path& folder,
                               std::string_view baseName, const ExportFileHooks& hooks = {});

// One table as the sheet kTableSheetName of a new file at exactly `file`.
ExportResult SaveTableWorkbookToPath(const CellSource& table, ColumnRange columns, const std::filesystem::path& file,
                                     const ExportFileHooks& hooks = {});

// The history table's export: columns 1..10 (the row numbers stay out) as the smallest
// free DataN.xlsx in the folder, which is created with its parents; a table that is its
// header row alone gives the sheet's formatting without cells. Never overwrites and
// never leaves a partial file. On failure the result names the folder or file that could
// not be made and the system's reason.
ExportResult SaveDateToExcel(const CellSource& table, const std::filesystem::path& folder);

// The same export with some file-system steps replaced (tests).
ExportResult SaveDateToExcel(const CellSource& table, const std::filesystem::path& folder,
                             const ExportFileHooks& hooks);

// The history table's export as a new file at exactly `file` (see writeFileAt): the same
// cells as SaveDateToExcel; an existing file is refused (EEXIST) and left alone.
ExportResult SaveDateToExcelAt(const CellSource& table, const std::filesystem::path& file,
                               const ExportFileHooks& hooks = {});

}  // namespace varnodek
