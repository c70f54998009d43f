// The workbook export: builds the sheet with libxlsxwriter in a temporary file next to the
// target, checks it, then gives it the first free DataN.xlsx name without replacing anything.
#include "export/workbook_export.h"

#include <fcntl.h>
#include <pwd.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <cerrno>
#include <cstdlib>
#include <random>
#include <string>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "export/cell_typing.h"
#include "export/workbook_check.h"

namespace varnodek {

namespace {

namespace fs = std::filesystem;

constexpr int kFirstExportedColumn = 1;  // column 0 holds the row numbers
constexpr int kLastExportedColumn = 10;
constexpr lxw_col_t kCentredColumns = 11;
constexpr double kColumnWidth = 12;
constexpr const char* kSheetName = "Sheet1";
constexpr const char* kFolderName = "Varnodek";
// Names taken between the free-name check and the creation before we give up.
constexpr int kMaxTakenNames = 1000;
constexpr int kMaxTempAttempts = 100;
constexpr std::size_t kCopyChunk = 64 * 1024;
constexpr const char* kReplacementChar = "\xEF\xBF\xBD";

std::string reasonText(int err) { return std::generic_category().message(err); }

std::string pathText(const fs::path& p) {
  const std::u8string s = p.u8string();
  return std::string(s.begin(), s.end());
}

fs::path dataPath(const fs::path& folder, int n) { return folder / ("Data" + std::to_string(n) + ".xlsx"); }

ExportResult failure(fs::path path, std::string reason) { return {false, std::move(path), std::move(reason)}; }

int realLink(const fs::path& from, const fs::path& to) { return ::link(from.c_str(), to.c_str()) == 0 ? 0 : errno; }

int realRenameNoReplace(const fs::path& from, const fs::path& to) {
  return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0 ? 0 : errno;
}

// errno values that mean "this file system cannot do that", not "that failed".
bool unsupported(int err) {
  return err == EPERM || err == ENOTSUP || err == EOPNOTSUPP || err == ENOSYS || err == EINVAL;
}

// The smallest n whose DataN.xlsx does not exist; a dangling link counts as taken.
int firstFreeNumber(const fs::path& folder, std::error_code& ec) {
  for (int n = 1;; ++n) {
    const fs::file_status st = fs::symlink_status(dataPath(folder, n), ec);
    if (ec && ec != std::errc::no_such_file_or_directory) return n;
    if (!fs::exists(st)) {
      ec.clear();
      return n;
    }
  }
}

// A hidden scratch file in the export folder, removed again unless it was renamed away.
class TempFile {
 public:
  ~TempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!path_.empty()) ::unlink(path_.c_str());
  }

  int create(const fs::path& folder) {
    std::random_device seed;
    std::mt19937_64 gen(seed());
    for (int attempt = 0; attempt < kMaxTempAttempts; ++attempt) {
      const fs::path candidate = folder / (".Data-" + std::to_string(gen() % 1000000000000ULL) + ".xlsx.tmp");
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

// Gives the finished temporary file the first free name from n on. Returns 0 and the name,
// or the error and the name it failed on.
int publish(TempFile& temp, const fs::path& folder, int n, const ExportFileHooks& hooks, fs::path& target) {
  Publish how = Publish::kLink;
  for (int taken = 0; taken <= kMaxTakenNames;) {
    target = dataPath(folder, n);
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

fs::path defaultExportFolder() {
#ifdef _WIN32
  return fs::path("c:\\Varnodek");
#else
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return fs::path(home) / kFolderName;
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buf(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd pw{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && found->pw_dir[0] == '/')
    return fs::path(found->pw_dir) / kFolderName;
  std::error_code ec;
  const fs::path tmp = fs::temp_directory_path(ec);
  return (ec ? fs::path("/tmp") : tmp) / kFolderName;
#endif
}

ExportResult SaveDateToExcel(const CellSource& table, const fs::path& folder) {
  return SaveDateToExcel(table, folder, ExportFileHooks{});
}

ExportResult SaveDateToExcel(const CellSource& table, const fs::path& folder, const ExportFileHooks& hooks) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (!ec && !fs::is_directory(folder, ec) && !ec) ec = std::make_error_code(std::errc::not_a_directory);
  if (ec) return failure(folder, ec.message());

  const int n = firstFreeNumber(folder, ec);
  fs::path target = dataPath(folder, n);
  if (ec) return failure(target, ec.message());

  TempFile temp;
  if (const int err = temp.create(folder)) return failure(target, reasonText(err));

  lxw_workbook* wb = workbook_new(temp.path().c_str());
  if (wb == nullptr) return failure(target, reasonText(ENOMEM));
  lxw_worksheet* ws = workbook_add_worksheet(wb, kSheetName);
  const lxw_error cellsErr = ws == nullptr ? LXW_ERROR_MEMORY_MALLOC_FAILED : writeCells(wb, ws, table);
  if (cellsErr != LXW_NO_ERROR) {
    lxw_workbook_free(wb);
    return failure(target, lxw_strerror(cellsErr));
  }

  bool written = false;
  const ExportFileHooks::Write write = [&]() -> int {
    if (written) return EALREADY;
    written = true;
    errno = 0;
    const lxw_error err = workbook_close(wb);
    const int sysErr = errno;
    return err == LXW_NO_ERROR ? 0 : (sysErr != 0 ? sysErr : EIO);
  };
  int err = hooks.writeWorkbook ? hooks.writeWorkbook(temp.path(), write) : write();
  if (!written) lxw_workbook_free(wb);
  if (err == 0) err = fsyncFd(temp.fd());
  // libxlsxwriter reports success even when one of its scratch files ran short.
  if (err == 0) err = checkWorkbookFile(temp.fd());
  if (err != 0) return failure(target, reasonText(err));

  if (const int pubErr = publish(temp, folder, n, hooks, target)) return failure(target, reasonText(pubErr));
  syncFolder(folder);
  return {true, target, {}};
}

}  // namespace varnodek
