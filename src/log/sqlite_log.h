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
  kDamaged,            // damaged, found by a reader: left as it is, no log
};

// What the operator can do about a log that cannot be opened.
enum class OpenRemedy : std::uint8_t {
  kNone = 0,
  kMakeFolderWritable,  // the folder does not let this user make or change files
  kMakeFileWritable,    // the file is read-only for this user
};

struct OpenedLog {
  std::unique_ptr<MeasurementLog> log;  // null unless the log can be used
  OpenProblem problem = OpenProblem::kNone;
  std::string detail;      // one line: the file and the reason
  std::string movedAside;  // where a damaged file was put
  OpenRemedy remedy = OpenRemedy::kNone;
  std::string remedyPath;  // the folder or file the remedy names
  std::string remedyText;  // the remedy in words, for the command line
};

// Opens (creating the folder and the file when needed) the log at path and brings its schema
// up to date. nowMs names a damaged file moved aside, in local time. Downloads left without
// an end by a program that was killed are marked interrupted. Only a regular file is opened:
// anything else there (a FIFO, a device) is not a log and is left alone. One log is for one
// thread.
OpenedLog openSqliteLog(const std::string& path, TimeMs nowMs);

// Opens an existing log for reading only: no WAL switch, no migration, no interrupted marks,
// nothing moved aside, and the -wal and -shm SQLite makes to read it removed again when the
// log is closed. A file that is missing, not a regular file, not a log, damaged or newer is
// a problem, left exactly as it is. An older log is read as it is: what its schema does not
// have yet (sorting sessions in a first log) lists as nothing. Every write fails.
OpenedLog openSqliteLogForReading(const std::string& path);

}  // namespace varnodek::log
