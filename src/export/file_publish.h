// New files of the export: written into a scratch file, checked, then given the first free
// numbered name, or one given path, without replacing anything. Every file-system step of
// the export is here (POSIX; a port to another system changes this file and nothing else).
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace varnodek {

struct ExportResult {
  bool ok = false;
  std::filesystem::path path;  // the file written (or the one that could not be)
  std::string error;           // the system's reason when !ok
};

// c:\Varnodek on Windows, $HOME/Varnodek elsewhere (without a usable HOME, the account's
// home directory from the user database); empty when no home is known.
std::filesystem::path defaultExportFolder();

// Stand-ins for the file-system steps of a save, so that tests can make them fail or race.
// Each returns 0 or an errno value; an empty member means the real step.
struct ExportFileHooks {
  using Write = std::function<int()>;
  // Writes the content (a workbook or a CSV file) into the temporary file temp; write is
  // the real writer.
  std::function<int(const std::filesystem::path& temp, const Write& write)> writeWorkbook;
  // Gives temp the additional name target; EEXIST when that name is taken.
  std::function<int(const std::filesystem::path& temp, const std::filesystem::path& target)> link;
  // Renames temp to target unless target exists; used where hard links are not supported.
  std::function<int(const std::filesystem::path& temp, const std::filesystem::path& target)> renameNoReplace;
};

// The scratch file the content goes into: its path, and a descriptor open for reading and
// writing. A writer may write through either.
struct ScratchFile {
  std::filesystem::path path;
  int fd = -1;
};

// Fills the scratch file; 0 or an errno value.
using ContentWriter = std::function<int(const ScratchFile& scratch)>;
// Reads the written file back; 0 when it is whole, else an errno value (EIO when damaged).
using ContentCheck = std::function<int(const ScratchFile& scratch)>;

// The system's text for an errno value.
std::string reasonText(int err);

// A base name the export accepts for its numbered files: not empty, valid UTF-8, not
// hidden (no leading '.'), and free of control characters and of / \ : * ? " < > |, so
// that it names a file in the folder and nothing else, here and on Windows.
bool isPlainBaseName(std::string_view baseName);

// The reason an export gives for a base name that isPlainBaseName() refuses.
inline constexpr const char* kInvalidBaseNameReason = "invalid file base name";
// The reason for a numbered save into no folder (no home folder known).
inline constexpr const char* kNoFolderReason = "no home folder known";

// Creates the folder with parents, writes the content into a scratch file there, syncs it,
// checks it (when check is set), then names it folder/<baseName>N<extension> (extension
// with its dot) for the smallest n from 1 whose name is free. Never overwrites and never
// leaves a partial file; on failure the result names the folder or file that could not be
// made and the system's reason. A base name isPlainBaseName refuses fails before anything
// is created, with the folder as the path. hooks.writeWorkbook wraps write.
ExportResult writeNumberedFile(const std::filesystem::path& folder, std::string_view baseName,
                               std::string_view extension, const ContentWriter& write, const ContentCheck& check = {},
                               const ExportFileHooks& hooks = {});

// Writes the content into a scratch file in file's folder, syncs and checks it, then gives
// it exactly the name file without replacing anything. The folder must exist (it is not
// created); a name already taken, a dangling link included, fails with EEXIST and is left
// as it was, whether it was there before the write or appeared during it. Never leaves a
// partial file or a scratch file.
ExportResult writeFileAt(const std::filesystem::path& file, const ContentWriter& write, const ContentCheck& check = {},
                         const ExportFileHooks& hooks = {});

}  // namespace varnodek
