// The workbook export: the numbered DataN.xlsx in the export folder, written from the
// history table's cells. Knows no widget; the window opens the file afterwards.
#pragma once

#include <filesystem>
#include <functional>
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

// First line of the box shown when the workbook cannot be written.
inline constexpr const char* kExportFailureMessage = "无法创建Xls文件，请确认是否安装EXCEL";

// The box text for a failed export: the message above, then "<path>: <reason>" on a
// second line. Empty for a successful one.
std::string exportFailureText(const ExportResult& result);

// c:\Varnodek on Windows, $HOME/Varnodek elsewhere (without a usable HOME, the account's
// home directory from the user database).
std::filesystem::path defaultExportFolder();

// Creates the folder with parents, creates the smallest free DataN.xlsx exclusively and
// writes the table into it. Never overwrites and never leaves a partial file. On failure
// the result names the folder or file that could not be made and the system's reason.
ExportResult SaveDateToExcel(const CellSource& table, const std::filesystem::path& folder);

// Stand-ins for the file-system steps of a save, so that tests can make them fail or race.
// Each returns 0 or an errno value; an empty member means the real step.
struct ExportFileHooks {
  using Write = std::function<int()>;
  // Writes the workbook into the temporary file temp; write is the real writer.
  std::function<int(const std::filesystem::path& temp, const Write& write)> writeWorkbook;
  // Gives temp the additional name target; EEXIST when that name is taken.
  std::function<int(const std::filesystem::path& temp, const std::filesystem::path& target)> link;
  // Renames temp to target unless target exists; used where hard links are not supported.
  std::function<int(const std::filesystem::path& temp, const std::filesystem::path& target)> renameNoReplace;
};

// The same export with some file-system steps replaced (tests).
ExportResult SaveDateToExcel(const CellSource& table, const std::filesystem::path& folder,
                             const ExportFileHooks& hooks);

}  // namespace varnodek
