// The command line's end of the export: the export layer does every file step (a scratch
// file, the check, a name that is never replaced); this picks the save and words the result.
#include "cli/output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/cli_link.h"
#include "cli/cli_options.h"
#include "export/csv_export.h"
#include "export/workbook_export.h"
#include "table/history_cells.h"

namespace varnodek::cli {

namespace {

constexpr const char* kBaseName = "Data";
constexpr ColumnRange kHistoryColumns{1, kGridColumns - 1};

bool endsWithNoCase(const std::string& s, const std::string& tail) {
  if (s.size() < tail.size()) return false;
  for (std::size_t i = 0; i < tail.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[s.size() - tail.size() + i])) != tail[i]) return false;
  return true;
}

int reported(const ExportResult& result) {
  if (!result.ok) {
    complain("cannot write " + result.path.string() + ": " + result.error);
    return kExitFile;
  }
  std::printf("%s\n", result.path.string().c_str());
  std::fflush(stdout);
  return kExitOk;
}

int toStdout(const CellSource& table, ColumnRange columns) {
  std::fflush(stdout);
  const int err = writeCsv(table, columns, STDOUT_FILENO);
  if (err == 0) return kExitOk;
  complain(std::string("cannot write standard output: ") + std::strerror(err));
  return kExitFile;
}

}  // namespace

OutputTarget outputTarget(const std::string& option) {
  if (option.empty()) return {};
  if (option == "-") return {OutputTarget::Kind::Stdout, {}};
  if (endsWithNoCase(option, ".csv")) return {OutputTarget::Kind::Csv, option};
  return {OutputTarget::Kind::Workbook, option};
}

std::string cannotWrite(const OutputTarget& target) {
  if (target.kind != OutputTarget::Kind::Workbook && target.kind != OutputTarget::Kind::Csv) return {};
  const std::string file = target.path.string();
  struct stat st {};
  // lstat: a dangling link still takes the name.
  if (::lstat(file.c_str(), &st) == 0) return "cannot write " + file + ": " + std::strerror(EEXIST);
  std::filesystem::path folder = target.path.parent_path();
  if (folder.empty()) folder = ".";
  if (::stat(folder.c_str(), &st) != 0) return "cannot write " + file + ": " + std::strerror(errno);
  if (!S_ISDIR(st.st_mode)) return "cannot write " + file + ": " + std::strerror(ENOTDIR);
  if (::access(folder.c_str(), W_OK | X_OK) != 0) return "cannot write " + file + ": " + std::strerror(errno);
  return {};
}

int writeHistoryTable(const CellSource& table, const OutputTarget& target) {
  switch (target.kind) {
    case OutputTarget::Kind::Numbered: return reported(SaveDateToExcel(table, defaultExportFolder()));
    case OutputTarget::Kind::Workbook: return reported(SaveDateToExcelAt(table, target.path));
    case OutputTarget::Kind::Csv: return reported(SaveTableCsvToPath(table, kHistoryColumns, target.path));
    case OutputTarget::Kind::Stdout: return toStdout(table, kHistoryColumns);
  }
  return kExitFile;
}

int writeTable(const CellSource& table, ColumnRange columns, const OutputTarget& target) {
  switch (target.kind) {
    case OutputTarget::Kind::Numbered:
      return reported(SaveTableWorkbook(table, columns, defaultExportFolder(), kBaseName));
    case OutputTarget::Kind::Workbook: return reported(SaveTableWorkbookToPath(table, columns, target.path));
    case OutputTarget::Kind::Csv: return reported(SaveTableCsvToPath(table, columns, target.path));
    case OutputTarget::Kind::Stdout: return toStdout(table, columns);
  }
  return kExitFile;
}

int writeSheets(std::span<const SheetSpec> sheets, std::string_view baseName, const OutputTarget& target) {
  if (sheets.empty()) return kExitFile;
  const SheetSpec& first = sheets.front();
  switch (target.kind) {
    case OutputTarget::Kind::Numbered: return reported(SaveWorkbook(sheets, defaultExportFolder(), baseName));
    case OutputTarget::Kind::Workbook: return reported(SaveWorkbookToPath(sheets, target.path));
    case OutputTarget::Kind::Csv: return reported(SaveTableCsvToPath(*first.cells, first.columns, target.path));
    case OutputTarget::Kind::Stdout: return toStdout(*first.cells, first.columns);
  }
  return kExitFile;
}

}  // namespace varnodek::cli
