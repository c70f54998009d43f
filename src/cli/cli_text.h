// What the verbs on the log share: the log opened as the verb needs it, stored text made safe
// for a terminal and a line of columns, and a log failure said in one line.
#pragma once

#include <sys/stat.h>

#include <QDateTime>
#include <string>
#include <string_view>

#include "cli/cli_link.h"
#include "cli/cli_options.h"
#include "log/measurement_log.h"
#include "log/sqlite_log.h"

namespace varnodek::cli {

// Control characters (C0, DEL and C1) shown as \xHH or \u00HH and a backslash doubled, so a
// stored text cannot break the columns or act on the terminal.
inline std::string field(std::string_view s) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    // U+0080..U+009F are C2 80..C2 9F in UTF-8.
    const bool c1 = b == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) >= 0x80 &&
                    static_cast<unsigned char>(s[i + 1]) <= 0x9F;
    if (b < 0x20 || b == 0x7F) {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 0xF];
    } else if (c1) {
      const auto next = static_cast<unsigned char>(s[++i]);
      out += "\\u00";
      out += kHex[next >> 4];
      out += kHex[next & 0xF];
    } else if (b == '\\') {
      out += "\\\\";
    } else {
      out += static_cast<char>(b);
    }
  }
  return out;
}

inline int logFailed(const log::LogError& e) {
  complain("measurement log: " + e.operation + ": " + e.message);
  return kExitFile;
}

struct CliLog {
  log::OpenedLog opened;
  bool missing = false;  // no log yet to read: nothing to list
  int exit = kExitOk;    // else said on stderr already
};

// The log --log names, or the window's: for reading only (one not made yet is an empty one,
// unless named), or opened and upgraded as the window opens it.
inline CliLog openCliLog(const CliOptions& o, bool write) {
  CliLog out;
  const std::string path = o.logPath.empty() ? log::defaultLogPath() : o.logPath;
  if (path.empty()) {
    complain("measurement log: no home folder known");
    out.exit = kExitFile;
    return out;
  }
  struct stat st {};
  if (!write && ::stat(path.c_str(), &st) != 0) {
    if (!o.logPath.empty()) {
      complain("measurement log: " + path + " does not exist");
      out.exit = kExitFile;
    }
    out.missing = true;
    return out;
  }
  out.opened =
      write ? log::openSqliteLog(path, QDateTime::currentMSecsSinceEpoch()) : log::openSqliteLogForReading(path);
  if (!out.opened.log) {
    complain("measurement log: " + out.opened.detail);
    out.exit = kExitFile;
  }
  return out;
}

}  // namespace varnodek::cli
