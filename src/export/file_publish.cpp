// The export's file steps: an exclusive scratch file, fsync, and a publication that never
// replaces a file (a hard link, else an exclusive rename, else an exclusive copy).
#include "export/file_publish.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <random>
#include <system_error>
#include <vector>

#include "export/utf8.h"
#include "util/user_folders.h"

namespace varnodek {

namespace {

namespace fs = std::filesystem;

constexpr const char* kFolderName = "Varnodek";
// Names taken between the free-name check and the creation before we give up.
constexpr int kMaxTakenNames = 1000;
constexpr int kMaxTempAttempts = 100;
constexpr std::size_t kCopyChunk = 64 * 1024;
// Bytes of the target's name kept in a scratch name, so that the random part and ".tmp"
// still fit in the longest file name the system allows.
constexpr std::size_t kMaxScratchNamePart = 96;
// Characters Windows refuses in file names; refused here too, the Windows folder is kept.
constexpr std::string_view kForbiddenNameChars = "/\\:*?\"<>|";

// Names a file by its number: for example folder/"Data3.xlsx" for 3.
using NumberedName = std::function<fs::path(int n)>;

ExportResult failure(fs::path path, std::string reason) { return {false, std::move(path), std::move(reason)}; }

int realLink(const fs::path& from, const fs::path& to) { return ::link(from.c_str(), to.c_str()) == 0 ? 0 : errno; }

int realRenameNoReplace(const fs::path& from, const fs::path& to) {
  return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0 ? 0 : errno;
}

// errno values that mean "this file system cannot do that", not "that failed".
bool unsupported(int err) {
  return err == EPERM || err == ENOTSUP || err == EOPNOTSUPP || err == ENOSYS || err == EINVAL;
}

// The smallest n whose name does not exist; a dangling link counts as taken.
int firstFreeNumber(const NumberedName& nameFor, std::error_code& ec) {
  for (int n = 1;; ++n) {
    const fs::file_status st = fs::symlink_status(nameFor(n), ec);
    if (ec && ec != std::errc::no_such_file_or_directory) return n;
    if (!fs::exists(st)) {
      ec.clear();
      return n;
    }
  }
}

// At most max bytes of text, cut before a UTF-8 continuation byte.
std::string shortened(std::string text, std::size_t max) {
  if (text.size() <= max) return text;
  std::size_t cut = max;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  text.resize(cut);
  return text;
}

// A hidden scratch file in the export folder, removed again unless it was renamed away.
class TempFile {
 public:
  ~TempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!path_.empty()) ::unlink(path_.c_str());
  }

  // A hidden name next to the target: "." + base + "-" + random + extension + ".tmp".
  int create(const fs::path& folder, const std::string& fullBase, const std::string& fullExtension) {
    const std::string base = shortened(fullBase, kMaxScratchNamePart);
    const std::string extension = shortened(fullExtension, kMaxScratchNamePart);
    std::random_device seed;
    std::mt19937_64 gen(seed());
    for (int attempt = 0; attempt < kMaxTempAttempts; ++attempt) {
      const fs::path candidate =
          folder / ("." + base + "-" + std::to_string(gen() % 1000000000000ULL) + extension + ".tmp");
      // 0666 and the umask: the published file gets the usual permissions.
      const int fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd >= 0) {
        fd_ = fd;
        path_ = candidate;
        return 0;
      }
      if (errno != EEXIST) return errno;
    }
    return EEXIST;
  }

  int fd() const { return fd_; }
  const fs::path& path() const { return path_; }
  void forget() { path_.clear(); }

 private:
  int fd_ = -1;
  fs::path path_;
};

int fsyncFd(int fd) {
  while (::fsync(fd) != 0) {
    if (errno == EINTR) continue;
    // Some file systems (and pipes) cannot sync; nothing is wrong with the data then.
    return errno == EINVAL || errno == ENOTSUP ? 0 : errno;
  }
  return 0;
}

void syncFolder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Last resort for file systems with neither hard links nor an exclusive rename: an exclusive
// create and a copy. The target is ours alone, so a failed copy removes it again.
int copyExclusive(int fromFd, const fs::path& to) {
  const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  std::vector<char> buf(kCopyChunk);
  off_t offset = 0;
  int err = 0;
  while (err == 0) {
    const ssize_t got = ::pread(fromFd, buf.data(), buf.size(), offset);
    if (got < 0) {
      if (errno != EINTR) err = errno;
      continue;
    }
    if (got == 0) break;
    for (ssize_t done = 0; done < got && err == 0;) {
      const ssize_t put = ::write(fd, buf.data() + done, static_cast<std::size_t>(got - done));
      if (put < 0) {
        if (errno != EINTR) err = errno;
        continue;
      }
      done += put;
    }
    offset += got;
  }
  if (err == 0) err = fsyncFd(fd);
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err != 0) ::unlink(to.c_str());
  return err;
}

enum class Publish { kLink, kRename, kCopy };

// Gives the finished temporary file the first free name from n on, trying at most
// maxTaken names after the first. Returns 0 and the name, or the error and the name it
// failed on.
int publish(TempFile& temp, const NumberedName& nameFor, int n, int maxTaken, const ExportFileHooks& hooks,
            fs::path& target) {
  Publish how = Publish::kLink;
  for (int taken = 0; taken <= maxTaken;) {
    target = nameFor(n);
    int err = 0;
    switch (how) {
      case Publish::kLink: err = hooks.link ? hooks.link(temp.path(), target) : realLink(temp.path(), target); break;
      case Publish::kRename:
        err = hooks.renameNoReplace ? hooks.renameNoReplace(temp.path(), target)
                                    : realRenameNoReplace(temp.path(), target);
        if (err == 0) temp.forget();
        break;
      case Publish::kCopy: err = copyExclusive(temp.fd(), target); break;
    }
    if (err == 0) return 0;
    if (err == EEXIST) {
      ++n;
      ++taken;
      continue;
    }
    if (how != Publish::kCopy && unsupported(err)) {
      how = how == Publish::kLink ? Publish::kRename : Publish::kCopy;
      continue;
    }
    return err;
  }
  return EEXIST;
}

// Writes the content into temp through the hooks, syncs it and checks it; 0 or an errno.
int fillScratch(const TempFile& temp, const ContentWriter& write, const ContentCheck& check,
                const ExportFileHooks& hooks) {
  const ScratchFile scratch{temp.path(), temp.fd()};
  bool ran = false;
  const ExportFileHooks::Write run = [&]() -> int {
    if (ran) return EALREADY;
    ran = true;
    return write(scratch);
  };
  int err = hooks.writeWorkbook ? hooks.writeWorkbook(temp.path(), run) : run();
  if (err == 0) err = fsyncFd(temp.fd());
  if (err == 0 && check) err = check(scratch);
  return err;
}

ExportResult writeNumbered(const fs::path& folder, const NumberedName& nameFor, const std::string& scratchBase,
                           const ContentWriter& write, const ContentCheck& check, const ExportFileHooks& hooks) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (!ec && !fs::is_directory(folder, ec) && !ec) ec = std::make_error_code(std::errc::not_a_directory);
  if (ec) return failure(folder, ec.message());

  const int n = firstFreeNumber(nameFor, ec);
  fs::path target = nameFor(n);
  if (ec) return failure(target, ec.message());

  TempFile temp;
  if (const int err = temp.create(folder, scratchBase, target.extension().string()))
    return failure(target, reasonText(err));
  if (const int err = fillScratch(temp, write, check, hooks)) return failure(target, reasonText(err));
  if (const int err = publish(temp, nameFor, n, kMaxTakenNames, hooks, target)) return failure(target, reasonText(err));
  syncFolder(folder);
  return {true, target, {}};
}

}  // namespace

std::string reasonText(int err) { return std::generic_category().message(err); }

fs::path defaultExportFolder() {
#ifdef _WIN32
  return fs::path("c:\\Varnodek");
#else
  // No shared temporary folder as a fall-back: without a home the save fails and says so.
  const fs::path home = homeFolder();
  return home.empty() ? home : home / kFolderName;
#endif
}

bool isPlainBaseName(std::string_view baseName) {
  if (baseName.empty() || baseName.front() == '.' || !isValidUtf8(baseName)) return false;
  for (const char c : baseName) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F || kForbiddenNameChars.find(c) != std::string_view::npos) return false;
  }
  return true;
}

ExportResult writeNumberedFile(const fs::path& folder, std::string_view baseName, std::string_view extension,
                               const ContentWriter& write, const ContentCheck& check, const ExportFileHooks& hooks) {
  if (!isPlainBaseName(baseName)) return failure(folder, kInvalidBaseNameReason);
  if (folder.empty()) return failure(folder, kNoFolderReason);
  const std::string base(baseName);
  const std::string ext(extension);
  const NumberedName nameFor = [&](int n) { return folder / (base + std::to_string(n) + ext); };
  return writeNumbered(folder, nameFor, base, write, check, hooks);
}

ExportResult writeFileAt(const fs::path& file, const ContentWriter& write, const ContentCheck& check,
                         const ExportFileHooks& hooks) {
  const fs::path name = file.filename();
  if (name.empty() || name == "." || name == "..") return failure(file, reasonText(EISDIR));
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");

  std::error_code ec;
  const fs::file_status folderStatus = fs::status(folder, ec);
  if (!ec && !fs::is_directory(folderStatus)) ec = std::make_error_code(std::errc::not_a_directory);
  if (ec) return failure(folder, ec.message());
  // A dangling link counts as taken: publishing through it would create its target.
  const fs::file_status st = fs::symlink_status(file, ec);
  if (ec && ec != std::errc::no_such_file_or_directory) return failure(file, ec.message());
  if (fs::exists(st)) return failure(file, reasonText(EEXIST));

  TempFile temp;
  if (const int err = temp.create(folder, file.stem().string(), file.extension().string()))
    return failure(file, reasonText(err));
  if (const int err = fillScratch(temp, write, check, hooks)) return failure(file, reasonText(err));
  const NumberedName only = [&](int) { return file; };
  fs::path target;
  // No second name to try: a name taken meanwhile is a failure, not a reason to move on.
  if (const int err = publish(temp, only, 1, 0, hooks, target)) return failure(file, reasonText(err));
  syncFolder(folder);
  return {true, file, {}};
}

}  // namespace varnodek
