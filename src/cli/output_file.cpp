// The command line's end of the export: the export layer does every file step (a scratch
// file, the check, a name that is never replaced); this picks the save and words the result.
#include "cli/output_file.h"

#include <fcntl.h>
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

// Both ends count, so the history is saved without column 0. The workbook saves of the history
// take no range; this one serves the CSV file and standard output.
constexpr ColumnRange kHistoryColumns{1, kGridColumns - 1};

// The tail must be given in lower case, since just the text's letters are folded: "OUT.CSV" ends
// with ".csv", while a tail of ".CSV" would match nothing.
bool endsWithNoCase(const std::string& s, const std::string& tail) {
  // The sizes are unsigned: with a shorter text the subtraction below would wrap round and index
  // far outside it.
  if (s.size() < tail.size()) return false;
  for (std::size_t i = 0; i < tail.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[s.size() - tail.size() + i])) != tail[i]) return false;
  return true;
}

// A table the log failed under: the log's words, not the file's.
bool unread(const CellSource& table) {
  if (table.readFailure().empty()) return false;
  complain("measurement log: " + std::string(table.readFailure()) + "; nothing written");
  return true;
}

// libxlsxwriter says its own failures on stderr before it returns them; our one line says
// them once. The descriptor is put back at the end of the scope.
class QuietStderr {
 public:
  // Flushed first, so that text already waiting goes to the real stderr and not to /dev/null.
  QuietStderr() {
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    // Redirected when the copy was made and not otherwise: without it the destructor could not
    // bring stderr back, and later complaints would be lost.
    if (saved_ >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
    // Descriptor 2 now holds /dev/null open by itself.
    if (null >= 0) ::close(null);
  }
  // The flush comes before the descriptor is put back, so leftover library text still ends in
  // /dev/null.
  ~QuietStderr() {
    std::fflush(stderr);
    if (saved_ < 0) return;
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
  }
  // A copy would restore and close the same saved descriptor a second time.
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;
};

// Runs the save, then turns its result into one line and an exit code. The save comes as a
// callable so that it runs inside the quiet scope.
template <typename Save>
int reported(const CellSource& table, const Save& save) {
  ExportResult result;
  {
    // The inner block ends before anything is complained about; our own line would otherwise be
    // swallowed too.
    const QuietStderr quiet;
    result = save();
  }
  if (!result.ok) {
    // Asked before the file is blamed: a save can fail because its cells could not be read.
    if (unread(table)) return kExitFile;
    complain("cannot write " + result.path.string() + ": " + result.error);
    return kExitFile;
  }
  // The file is in place by now. If this line cannot be delivered the exit code is still
  // kExitFile, although the save succeeded.
  std::printf("%s\n", result.path.string().c_str());
  return stdoutFinished();
}

int toStdout(const CellSource& table, ColumnRange columns) {
  // writeCsv writes to the descriptor, past stdio's buffer. Flushing first keeps earlier printed
  // lines ahead of the table and stops here if they cannot go out.
  if (stdoutFinished() != kExitOk) return kExitFile;
  const int err = writeCsv(table, columns, STDOUT_FILENO);
  if (err == 0) return kExitOk;
  if (unread(table)) return kExitFile;
  complain(std::string("cannot write standard output: ") + std::strerror(err));
  return kExitFile;
}

}  // namespace

OutputTarget outputTarget(const std::string& option) {
  if (option.empty()) return {};
  if (option == "-") return {OutputTarget::Kind::Stdout, {}};
  // "out.CSV" becomes a CSV file; any other name, such as "out.xlsx" or plain "out", becomes a
  // workbook with its path kept as typed.
  if (endsWithNoCase(option, ".csv")) return {OutputTarget::Kind::Csv, option};
  return {OutputTarget::Kind::Workbook, option};
}

std::string cannotWrite(const OutputTarget& target) {
  // The other two kinds have no chosen name to test.
  if (target.kind != OutputTarget::Kind::Workbook && target.kind != OutputTarget::Kind::Csv) return {};
  const std::string file = target.path.string();
  struct stat st {};
  // lstat: a dangling link still takes the name.
  if (::lstat(file.c_str(), &st) == 0) return "cannot write " + file + ": " + std::strerror(EEXIST);
  std::filesystem::path folder = target.path.parent_path();
  // A bare "out.csv" has an empty parent, which stat would refuse; it means the current folder.
  if (folder.empty()) folder = ".";
  if (::stat(folder.c_str(), &st) != 0) return "cannot write " + file + ": " + std::strerror(errno);
  if (!S_ISDIR(st.st_mode)) return "cannot write " + file + ": " + std::strerror(ENOTDIR);
  // Making a new file takes both write and search permission on the folder.
  if (::access(folder.c_str(), W_OK | X_OK) != 0) return "cannot write " + file + ": " + std::strerror(errno);
  return {};
}

int writeHistoryTable(const CellSource& table, const OutputTarget& target) {
  switch (target.kind) {
    case OutputTarget::Kind::Numbered:
      return reported(table, [&] { return SaveDateToExcel(table, defaultExportFolder()); });
    case OutputTarget::Kind::Workbook: return reported(table, [&] { return SaveDateToExcelAt(table, target.path); });
    case OutputTarget::Kind::Csv:
      return reported(table, [&] { return SaveTableCsvToPath(table, kHistoryColumns, target.path); });
    case OutputTarget::Kind::Stdout: return toStdout(table, kHistoryColumns);
  }
  // Reached just when kind holds none of the listed values.
  return kExitFile;
}

int writeTable(const CellSource& table, ColumnRange columns, const OutputTarget& target, std::string_view baseName) {
  switch (target.kind) {
    case OutputTarget::Kind::Numbered:
      return reported(table, [&] { return SaveTableWorkbook(table, columns, defaultExportFolder(), baseName); });
    case OutputTarget::Kind::Workbook:
      return reported(table, [&] { return SaveTableWorkbookToPath(table, columns, target.path); });
    case OutputTarget::Kind::Csv:
      return reported(table, [&] { return SaveTableCsvToPath(table, columns, target.path); });
    case OutputTarget::Kind::Stdout: return toStdout(table, columns);
  }
  return kExitFile;
}

int stdoutFinished() {
  // Cleared so that a code left by some earlier call is not reported as the reason.
  errno = 0;
  // Both tests are needed: the flush can succeed with nothing left to write while the stream still
  // remembers an earlier failed write. In that case errno stays 0 and EIO stands in for the lost
  // reason.
  const bool failed = std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
  if (!failed) return kExitOk;
  const int err = errno != 0 ? errno : EIO;
  // Forgets the failure, so a later call does not report it again.
  std::clearerr(stdout);
  complain(std::string("cannot write standard output: ") + std::strerror(err));
  return kExitFile;
}

int writeNumberedCsv(const CellSource& table, ColumnRange columns, std::string_view baseName) {
  return reported(table, [&] { return SaveTableCsv(table, columns, defaultExportFolder(), baseName); });
}

int writeSheets(std::span<const SheetSpec> sheets, std::string_view baseName, const OutputTarget& target) {
  // front() needs at least one sheet.
  if (sheets.empty()) return kExitFile;
  const SheetSpec& first = sheets.front();
  switch (target.kind) {
    // The sheets are read whole before they are written: no log read fails on the way.
    case OutputTarget::Kind::Numbered:
      return reported(*first.cells, [&] { return SaveWorkbook(sheets, defaultExportFolder(), baseName); });
    case OutputTarget::Kind::Workbook:
      return reported(*first.cells, [&] { return SaveWorkbookToPath(sheets, target.path); });
    case OutputTarget::Kind::Csv:
      return reported(*first.cells, [&] { return SaveTableCsvToPath(*first.cells, first.columns, target.path); });
    case OutputTarget::Kind::Stdout: return toStdout(*first.cells, first.columns);
  }
  return kExitFile;
}

}  // namespace varnodek::cli
