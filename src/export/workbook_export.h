// The workbook export: the numbered DataN.xlsx in the export folder, written from the
// history table's cells. Knows no widget; the window opens the file afterwards.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "export/file_publish.h"

namespace varnodek {

// The table as the export reads it: rowCount() rows (header included), cells by
// (column, row) from 0, texts in UTF-8.
class CellSource {
 public:
  virtual ~CellSource() = default;
  virtual int rowCount() const = 0;
  virtual std::string_view cell(int column, int row) const = 0;
};

// First line of the box shown when the workbook cannot be written.
inline constexpr const char* kExportFailureMessage = "无法创建Xls文件，请确认是否安装EXCEL";

// The box text for a failed export: the message above, then "<path>: <reason>" on a
// second line. Empty for a successful one.
std::string exportFailureText(const ExportResult& result);

// Creates the folder with parents, creates the smallest free DataN.xlsx exclusively and
// writes the table into it. Never overwrites and never leaves a partial file. On failure
// the result names the folder or file that could not be made and the system's reason.
ExportResult SaveDateToExcel(const CellSource& table, const std::filesystem::path& folder);

// The same export with some file-system steps replaced (tests).
ExportResult SaveDateToExcel(const CellSource& table, const std::filesystem::path& folder,
                             const ExportFileHooks& hooks);

}  // namespace varnodek
