// Finding the program that holds a serial device: each process's fd links compared by
// device identity, then the lock files; every text read is only ever shown.
#include "serial/port_holder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <fstream>
#include <system_error>

namespace varnodek {

namespace {

namespace fs = std::filesystem;

// A comm name is at most 15 bytes; a lock file line not much longer.
constexpr std::size_t kMaxNameBytes = 64;

struct Identity {
  bool isDevice = false;
  dev_t device = 0;  // st_rdev of a device, st_dev of a file
  ino_t inode = 0;   // files only
  bool operator==(const Identity&) const = default;
};

std::optional<Identity> identityOf(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  if (S_ISCHR(st.st_mode)) return Identity{true, st.st_rdev, 0};
  return Identity{false, st.st_dev, st.st_ino};
}

std::optional<long> plainPid(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return std::nullopt;
  text.remove_prefix(first);
  const auto end = text.find_first_not_of("0123456789");
  const std::string_view digits = text.substr(0, end);
  if (digits.empty() || digits.size() > 9) return std::nullopt;
  long pid = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), pid);
  return pid > 0 ? std::optional<long>(pid) : std::nullopt;
}

std::string firstLine(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string line;
  if (!in) return line;
  char c = 0;
  while (line.size() < kMaxNameBytes && in.get(c) && c != '\n') line.push_back(c);
  return line;
}

// Printable ASCII only: a name is put on screen and nothing else.
std::string shownName(const std::string& raw) {
  std::string name;
  for (const char c : raw)
    if (c >= 0x20 && c < 0x7F) name.push_back(c);
  return name;
}

PortHolder holderOf(const fs::path& procDir, long pid) {
  return PortHolder{pid, shownName(firstLine(procDir / std::to_string(pid) / "comm"))};
}

bool alive(const fs::path& procDir, long pid) {
  std::error_code ec;
  return fs::is_directory(procDir / std::to_string(pid), ec);
}

std::optional<PortHolder> byOpenFiles(const Identity& wanted, const HolderSearch& where, long self) {
  std::error_code ec;
  fs::directory_iterator procs(where.procDir, ec);
  if (ec) return std::nullopt;
  for (const fs::directory_iterator end; procs != end; procs.increment(ec)) {
    if (ec) return std::nullopt;
    const auto pid = plainPid(procs->path().filename().string());
    if (!pid || *pid == self || procs->path().filename().string() != std::to_string(*pid)) continue;
    std::error_code fdError;
    fs::directory_iterator fds(procs->path() / "fd", fdError);
    if (fdError) continue;  // another user's process, or gone meanwhile
    for (const fs::directory_iterator fdEnd; fds != fdEnd; fds.increment(fdError)) {
      if (fdError) break;
      // stat follows the link to the open file itself, whatever path it was opened by.
      if (identityOf(fds->path()) == wanted) return holderOf(where.procDir, *pid);
    }
  }
  return std::nullopt;
}

std::optional<PortHolder> byLockFiles(const fs::path& device, const HolderSearch& where, long self) {
  std::vector<std::string> names = {lockFileName(device.string())};
  std::error_code ec;
  const fs::path resolved = fs::canonical(device, ec);
  if (!ec && resolved != device) names.push_back(lockFileName(resolved.string()));
  for (const fs::path& dir : where.lockDirs) {
    for (const std::string& name : names) {
      const auto pid = plainPid(firstLine(dir / name));
      // A lock whose writer is gone is stale: nobody holds the port by it.
      if (pid && *pid != self && alive(where.procDir, *pid)) return holderOf(where.procDir, *pid);
    }
  }
  return std::nullopt;
}

}  // namespace

std::string lockFileName(const std::string& path) {
  std::string name = path.starts_with("/dev/") ? path.substr(5) : path;
  for (char& c : name)
    if (c == '/') c = '_';
  return "LCK.." + name;
}

bool sameDevice(const fs::path& a, const fs::path& b) {
  const auto x = identityOf(a);
  return x && x == identityOf(b);
}

std::optional<PortHolder> findPortHolder(const fs::path& device, const HolderSearch& where) {
  const long self = where.selfPid >= 0 ? where.selfPid : static_cast<long>(::getpid());
  if (const auto wanted = identityOf(device))
    if (auto holder = byOpenFiles(*wanted, where, self)) return holder;
  return byLockFiles(device, where, self);
}

}  // namespace varnodek
