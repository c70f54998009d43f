// The workbook export: the numbered DataN.xlsx in the export folder, written from the
// history table's cells. Knows no widget; the window opens the file afterwards.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace varnodek {

// The table as the export reads it: rowCount() rows (header included), cells by
// (column, row) from 0, texts in UTF-8.
class CellSource {
 public:
  virtual ~CellSource() = default;
  virtual int rowCount() const = 0;
  virtual std::string_view cell(int column, int row) const = 0;
};

struct ExportResult {
  bool ok = false;
  std::filesystem::path path;  // the file written (or the one that could not be)
  std::string error;           // the system's reason when !ok
};

// c:\Varnodek on Windows, $HOME/Varnodek elsewhere.
std::filesystem::path defaultExportFolder();

// Creates the folder with parents, creates the smallest free DataN.xlsx exclusively and
// writes the table into it. Never overwrites and never leaves a partial file.
ExportResult SaveDateToExcel(const CellSource& table, const std::filesystem::path& folder);

}  // namespace varnodek
