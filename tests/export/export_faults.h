// Faults the export tests inject through the file hooks: failed and lying writes, a refused
// name, and a forced way of publishing with a moment to take the name just before it.
#pragma once

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "export/file_publish.h"

namespace varnodek::testing {

// ---- failed writes ----

struct FaultCase {
  const char* name;
  std::function<ExportFileHooks()> hooks;
  const char* reason;
};

inline void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

inline void truncateToHalf(const std::filesystem::path& p) {
  std::filesystem::resize_file(p, std::filesystem::file_size(p) / 2);
}

inline ExportFileHooks writeHook(std::function<int(const std::filesystem::path&, const ExportFileHooks::Write&)> hook) {
  ExportFileHooks hooks;
  hooks.writeWorkbook = std::move(hook);
  return hooks;
}

// The faults every format must survive; `damage` is written over the file a third of the
// way in by a writer that claims success.
inline std::vector<FaultCase> writeFaults(std::string damage) {
  namespace fs = std::filesystem;
  return {
      {"DiskFullMidSave",
       [] {
         return writeHook([](const fs::path& temp, const ExportFileHooks::Write& write) {
           EXPECT_EQ(write(), 0);
           truncateToHalf(temp);
           return ENOSPC;
         });
       },
       "No space left on device"},
      {"IoErrorBeforeAnyByte",
       [] { return writeHook([](const fs::path&, const ExportFileHooks::Write&) { return EIO; }); },
       "Input/output error"},
      {"WriterClaimsSuccessButFileIsShort",
       [] {
         return writeHook([](const fs::path& temp, const ExportFileHooks::Write& write) {
           const int rc = write();
           truncateToHalf(temp);
           return rc;
         });
       },
       "Input/output error"},
      {"WriterClaimsSuccessButBytesAreDamaged",
       [damage] {
         return writeHook([damage](const fs::path& temp, const ExportFileHooks::Write& write) {
           const int rc = write();
           std::fstream f(temp, std::ios::in | std::ios::out | std::ios::binary);
           f.seekp(static_cast<std::streamoff>(fs::file_size(temp) / 3));
           f.write(damage.data(), static_cast<std::streamsize>(damage.size()));
           return rc;
         });
       },
       "Input/output error"},
      {"NamingFailsWithDiskFull",
       [] {
         ExportFileHooks hooks;
         hooks.link = [](const fs::path&, const fs::path&) { return ENOSPC; };
         return hooks;
       },
       "No space left on device"},
  };
}

// ---- the name is taken while the file is written ----

// How the finished file gets its name: a hard link, an exclusive rename where hard links
// are refused, an exclusive create and copy where neither works.
enum class Publish { kLink, kRename, kCopy };

inline std::string publishName(Publish p) {
  return p == Publish::kLink ? "Link" : p == Publish::kRename ? "Rename" : "Copy";
}

inline int sysLink(const std::filesystem::path& from, const std::filesystem::path& to) {
  return ::link(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}
inline int sysRename(const std::filesystem::path& from, const std::filesystem::path& to) {
  return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0 ? 0 : errno;
}

// Hooks that force the given way and call beforePublish(target) just before each attempt.
inline ExportFileHooks publishHooks(Publish how, std::function<void(const std::filesystem::path&)> beforePublish) {
  ExportFileHooks hooks;
  hooks.link = [=](const std::filesystem::path& temp, const std::filesystem::path& target) {
    if (how != Publish::kLink) return EPERM;
    beforePublish(target);
    return sysLink(temp, target);
  };
  hooks.renameNoReplace = [=](const std::filesystem::path& temp, const std::filesystem::path& target) {
    beforePublish(target);
    return how == Publish::kRename ? sysRename(temp, target) : EINVAL;
  };
  return hooks;
}

}  // namespace varnodek::testing
