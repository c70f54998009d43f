// Opening the measurement log's SQLite file: where it lives, what is done with a file that is
// not a log, a newer program's log or a damaged one, and the reason when none can be opened.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "log/measurement_log.h"

namespace varnodek::log {

// $XDG_DATA_HOME/varnodek/log.sqlite when XDG_DATA_HOME is an absolute path, otherwise under
// $HOME/.local/share (or the account's home directory when HOME is not set). Empty when no
// home is known.
std::string defaultLogPath();

enum class OpenProblem : std::uint8_t {
  kNone = 0,
  kNotALog,            // not an SQLite file, or another program's: left as it is, no log
  kNewerSchema,        // written by a newer program: left as it is, no log
  kCorruptMovedAside,  // damaged: renamed to movedAside, and a new log made
  kCannotOpen,         // the folder or file cannot be made, read or written: no log
};

struct OpenedLog {
  std::unique_ptr<MeasurementLog> log;  // null unless the log can be used
  OpenProblem problem = OpenProblem::kNone;
  std::string detail;      // one line: the file and the reason
  std::string movedAside;  // where a damaged file was put
};

// Opens (creating the folder and the file when needed) the log at path and brings its schema
// up to date. nowMs names a damaged file moved aside, in local time. Downloads left without
// an end by a program that was killed are marked interrupted. One log is for one thread.
OpenedLog openSqliteLog(const std::string& path, TimeMs nowMs);

}  // namespace varnodek::log
