// Opening the log file: checks that never change a file we will not use, the pragmas, the
// migrations, and a damaged file renamed aside (never overwritten) before a new one is made.
#include "log/sqlite_log.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>
#include <optional>
#include <thread>
#include <vector>

#include "log/sqlite_db.h"
#include "log/sqlite_schema.h"
#include "log/sqlite_store.h"
#include "util/user_folders.h"

namespace varnodek::log {

namespace {

namespace fs = std::filesystem;
using sqlite::Database;
using sqlite::Statement;
using sqlite::StatementScope;

// A writer holding the file (another program, a checkpoint) is waited for this long.
constexpr int kBusyTimeoutMs = 5000;

// Pause between tries of the switch to WAL while another program holds the new file.
constexpr int kWalRetryMs = 10;

// Every SQLite file starts with these 16 bytes, the terminating zero included.
constexpr char kSqliteMagic[] = "SQLite format 3";
constexpr std::size_t kMagicSize = sizeof kSqliteMagic;
static_assert(kMagicSize == 16);

// Names tried for a damaged file moved aside within the same second.
constexpr int kMaxAsideNames = 100;

constexpr const char* kFolderName = "varnodek";
constexpr const char* kFileName = "log.sqlite";
constexpr const char* kWalSuffix = "-wal";
constexpr const char* kShmSuffix = "-shm";

OpenedLog problem(OpenProblem kind, const std::string& path, const std::string& reason) {
  OpenedLog out;
  out.problem = kind;
  out.detail = path + ": " + reason;
  return out;
}


std::string systemReason(int error) { return std::strerror(error); }

bool isDamage(int primaryCode) { return primaryCode == SQLITE_CORRUPT || primaryCode == SQLITE_NOTADB; }

enum class Header { kMissing, kEmpty, kSqlite, kOther, kNotRegular, kUnreadable };

// What kind of file it is, for a detail: "a FIFO", "a character device" ...
std::string kindOfFile(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

// What is at the path, by stat alone, before SQLite opens it. Not by opening it: opening a
// FIFO waits for a writer, and closing a descriptor of our own would drop every POSIX lock
// this process holds on the file (another connection's included), so a second program would
// take the log for unused and delete its WAL under that connection. kSqlite here means only
// "a regular file with bytes in it"; readHeader then reads them through SQLite. A folder is
// left to SQLite, which names it.
Header statPath(const std::string& path, int& error, std::string& kind) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    error = errno;
    return error == ENOENT ? Header::kMissing : Header::kUnreadable;
  }
  if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
    kind = kindOfFile(st.st_mode);
    return Header::kNotRegular;
  }
  return S_ISREG(st.st_mode) && st.st_size == 0 ? Header::kEmpty : Header::kSqlite;
}

// Reads at most the first 16 bytes, through the connection's own file handle (see statPath).
Header readHeader(const std::string& path, Database& db, int& error) {
  sqlite3_file* file = nullptr;
  if (sqlite3_file_control(db.handle(), "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || file == nullptr ||
      file->pMethods == nullptr) {
    error = EIO;
    return Header::kUnreadable;
  }
  // The size as the file system has it (SQLite reports a one-byte file as empty).
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  if (ec) {
    error = ec.value();
    return Header::kUnreadable;
  }
  if (size == 0) return Header::kEmpty;
  char bytes[kMagicSize] = {};
  const int rc = file->pMethods->xRead(file, bytes, kMagicSize, 0);
  if (rc == SQLITE_IOERR_SHORT_READ) return Header::kOther;
  if (rc != SQLITE_OK) {
    error = EIO;
    return Header::kUnreadable;
  }
  return std::memcmp(bytes, kSqliteMagic, kMagicSize) == 0 ? Header::kSqlite : Header::kOther;
}

// One attempt at opening; damaged says the file must be moved aside before the next.
struct Attempt {
  OpenedLog result;
  bool damaged = false;
  std::string damage;
};

Attempt cannotOpen(const std::string& path, const std::string& reason) {
  return Attempt{problem(OpenProblem::kCannotOpen, path, reason), false, {}};
}

// A failure of SQLite during the checks: damage when SQLite says so, otherwise unusable.
Attempt failure(const std::string& path, const Database& db, const LogError& error) {
  const std::string reason = error.operation + ": " + error.message;
  if (isDamage(db.lastErrorCode())) return Attempt{{}, true, reason};
  return cannotOpen(path, reason);
}

// The first text column of each row, for pragmas that answer in rows.
LogResult<std::vector<std::string>> pragmaRows(Database& db, const char* sql, const char* operation) {
  auto statement = Statement::prepare(db, sql, operation);
  if (!statement.ok()) return {{}, statement.error};
  StatementScope scope(statement.value);
  LogResult<std::vector<std::string>> out;
  for (;;) {
    const auto row = statement.value.step();
    if (!row.ok()) return {{}, row.error};
    if (!row.value) return out;
    out.value.push_back(statement.value.text(0));
  }
}

constexpr std::uintmax_t kFullCheckBytes = 32ull * 1024 * 1024;

// Looks at the file without changing it, in one read transaction so a second program
// migrating meanwhile is seen either before or after. Empty when the file is a usable log.
std::optional<Attempt> inspect(const std::string& path, Database& db) {
  sqlite::Transaction snapshot(db, "look at the file");
  if (auto begun = snapshot.beginRead(); !begun.ok()) return failure(path, db, *begun.error);

  // Reads only the file header: a newer program's schema is never parsed, so a form this
  // SQLite does not know cannot look like damage.
  const auto version = sqlite::schemaVersion(db);
  if (!version.ok()) return failure(path, db, *version.error);
  if (version.value > sqlite::kSchemaVersion) {
    return Attempt{problem(OpenProblem::kNewerSchema, path,
                           "written by a newer program (schema " + std::to_string(version.value) +
                               ", this one knows up to " + std::to_string(sqlite::kSchemaVersion) + "); left as it is"),
                   false,
                   {}};
  }

  const auto tables = pragmaRows(db, "SELECT count(*) FROM sqlite_schema", "read the schema");
  if (!tables.ok()) return failure(path, db, *tables.error);
  const auto appId = pragmaRows(db, "PRAGMA application_id", "read the application id");
  if (!appId.ok()) return failure(path, db, *appId.error);
  const bool empty = tables.value.empty() || tables.value.front() == "0";
  const bool ours = appId.value.empty() ? false : appId.value.front() == std::to_string(sqlite::kApplicationId);
  if (version.value == 0 ? !empty : !ours) {
    return Attempt{
        problem(OpenProblem::kNotALog, path, "an SQLite database of another program; left as it is"), false, {}};
  }

  // The whole file is checked while that takes a moment (about 3 ms a megabyte). A larger log
  // has its small tables checked only, so a start never waits seconds for a year of readings;
  // damage among the readings or records then shows as the error of the query that meets it.
  std::error_code ec;
  const auto bytes = fs::file_size(path, ec);
  const bool whole = ec || bytes <= kFullCheckBytes;
  static constexpr const char* kSmallTableChecks[] = {"PRAGMA quick_check(session)", "PRAGMA quick_check(download)"};
  std::vector<const char*> checks;
  if (whole) {
    checks.push_back("PRAGMA quick_check");
  } else {
    checks.assign(std::begin(kSmallTableChecks), std::end(kSmallTableChecks));
  }
  for (const char* sql : checks) {
    const auto check = pragmaRows(db, sql, "check the file");
    if (!check.ok()) return failure(path, db, *check.error);
    if (check.value.size() != 1 || check.value.front() != "ok") {
      return Attempt{
          {}, true, "quick_check: " + (check.value.empty() ? std::string("no answer") : check.value.front())};
    }
  }
  return std::nullopt;
}

// The folder of path, "." for a bare name.
fs::path folderOf(const std::string& path) {
  const fs::path folder = fs::path(path).parent_path();
  return folder.empty() ? fs::path(".") : folder;
}

// A log that cannot be opened gets what the operator can do about it, when this user's
// permissions are the reason (judged by the effective IDs, as the open itself was).
OpenedLog withRemedy(OpenedLog out, const std::string& path) {
  if (out.problem != OpenProblem::kCannotOpen || path.empty()) return out;
  const fs::path folder = folderOf(path);
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return out;
  if (::access(path.c_str(), F_OK) == 0 && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
    out.remedy = OpenRemedy::kMakeFileWritable;
    out.remedyPath = path;
    out.remedyText = "the file is read-only for this user: make it writable (chmod u+w " + path + ")";
  } else if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    out.remedy = OpenRemedy::kMakeFolderWritable;
    out.remedyPath = folder.string();
    out.remedyText = "the folder " + folder.string() + " is not writable for this user: make it writable (chmod u+w " +
                     folder.string() + ") or choose another place for the log";
  }
  return out;
}

// The header's verdict as a problem, or nothing when SQLite is to read on.
std::optional<Attempt> headerProblem(const std::string& path, Header header, int error, const std::string& kind) {
  switch (header) {
    case Header::kUnreadable: return cannotOpen(path, "cannot read the file: " + systemReason(error));
    case Header::kOther:
      return Attempt{problem(OpenProblem::kNotALog, path, "not an SQLite file; left as it is"), false, {}};
    case Header::kNotRegular:
      return Attempt{problem(OpenProblem::kNotALog, path, kind + ", not a log file; left as it is"), false, {}};
    case Header::kMissing:
    case Header::kEmpty:
    case Header::kSqlite: break;
  }
  return std::nullopt;
}

Attempt tryOpen(const std::string& path) {
  if (path.empty()) return cannotOpen("(no path)", "no folder for the log is known (HOME is not set)");

  const fs::path folder = fs::path(path).parent_path();
  std::error_code ec;
  if (!folder.empty() && !fs::is_directory(folder, ec)) {
    fs::create_directories(folder, ec);
    if (ec) return cannotOpen(path, "cannot create the folder " + folder.string() + ": " + ec.message());
  }

  int error = 0;
  std::string kind;
  if (auto refused = headerProblem(path, statPath(path, error, kind), error, kind)) return std::move(*refused);

  auto opened = Database::open(path);
  if (!opened.ok()) return cannotOpen(path, opened.error->message);
  Database db = std::move(opened.value);
  db.setBusyTimeout(kBusyTimeoutMs);
  db.setLeaveWalOnClose(true);
  if (auto refused = headerProblem(path, readHeader(path, db, error), error, kind)) return std::move(*refused);

  if (auto found = inspect(path, db)) return std::move(*found);
  if (db.isReadOnly()) return cannotOpen(path, "the file can only be read");
  db.setLeaveWalOnClose(false);

  auto mode = pragmaRows(db, "PRAGMA journal_mode = WAL", "set the journal mode");
  // Two programs creating the file at once: the switch to WAL needs the file alone, and SQLite
  // reports busy without waiting when both hold a read lock. Try again for the busy timeout.
  for (int waited = 0; !mode.ok() && db.lastErrorCode() == SQLITE_BUSY && waited < kBusyTimeoutMs;
       waited += kWalRetryMs) {
    std::this_thread::sleep_for(std::chrono::milliseconds(kWalRetryMs));
    mode = pragmaRows(db, "PRAGMA journal_mode = WAL", "set the journal mode");
  }
  if (!mode.ok()) return failure(path, db, *mode.error);
  if (mode.value.empty() || mode.value.front() != "wal") {
    return cannotOpen(path, "the journal mode stayed " + (mode.value.empty() ? std::string("?") : mode.value.front()));
  }
  // Statement journals in memory: each write of a battery row inside an import's transaction
  // keeps the old content of every page it changes (the table and its indexes) for its own
  // rollback, and in a temporary file that was a write to disk for each (100,000 rows: 36 s).
  if (auto set = db.exec("PRAGMA synchronous = NORMAL; PRAGMA foreign_keys = ON; PRAGMA temp_store = MEMORY;",
                         "set the pragmas");
      !set.ok()) {
    return failure(path, db, *set.error);
  }

  if (auto migrated = sqlite::migrate(db, sqlite::kSchemaVersion); !migrated.ok()) {
    return failure(path, db, *migrated.error);
  }

  auto store = sqlite::makeSqliteStore(std::move(db), sqlite::StoreMode::kReadWrite);
  if (!store.ok()) return cannotOpen(path, store.error->operation + ": " + store.error->message);
  Attempt out;
  out.result.log = std::move(store.value);
  return out;
}

OpenedLog openForReading(const std::string& path) {
  if (path.empty()) return problem(OpenProblem::kCannotOpen, "(no path)", "no folder for the log is known (HOME is not set)");
  int error = 0;
  std::string kind;
  const Header header = statPath(path, error, kind);
  if (header == Header::kMissing) return problem(OpenProblem::kCannotOpen, path, "does not exist");
  if (auto refused = headerProblem(path, header, error, kind)) return std::move(refused->result);

  auto opened = Database::open(path, Database::Mode::kReadOnly);
  if (!opened.ok()) return problem(OpenProblem::kCannotOpen, path, opened.error->message);
  Database db = std::move(opened.value);
  db.setBusyTimeout(kBusyTimeoutMs);
  if (auto refused = headerProblem(path, readHeader(path, db, error), error, kind)) return std::move(refused->result);
  if (auto found = inspect(path, db)) {
    if (!found->damaged) return std::move(found->result);
    return problem(OpenProblem::kDamaged, path, "damaged (" + found->damage + "); left as it is");
  }
  auto store = sqlite::makeSqliteStore(std::move(db), sqlite::StoreMode::kReadOnly);
  if (!store.ok()) return problem(OpenProblem::kCannotOpen, path, store.error->operation + ": " + store.error->message);
  OpenedLog out;
  out.log = std::move(store.value);
  return out;
}

std::string localStamp(TimeMs nowMs) {
  const std::time_t seconds = static_cast<std::time_t>(nowMs >= 0 ? nowMs / 1000 : (nowMs - 999) / 1000);
  std::tm local{};
  char text[32] = "00000000-000000";
  if (::localtime_r(&seconds, &local) != nullptr) std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

// Renames without replacing: an earlier file moved aside is never lost.
int renameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without the flag: check, then rename (a race here needs two programs
  // moving the same damaged file in the same second).
  if (::access(to.c_str(), F_OK) == 0) return EEXIST;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// Moves the file and its -wal and -shm aside together: a WAL left behind would be applied
// to the new log. Returns the new name, or the reason it could not be moved.
LogResult<std::string> moveAside(const std::string& path, TimeMs nowMs) {
  const std::string base = path + ".corrupt-" + localStamp(nowMs);
  for (int i = 0; i < kMaxAsideNames; ++i) {
    const std::string target = i == 0 ? base : base + "-" + std::to_string(i + 1);
    const int error = renameNoReplace(path, target);
    if (error == EEXIST) continue;
    if (error != 0) return {{}, LogError{"move the damaged file aside", systemReason(error)}};
    for (const char* suffix : {kWalSuffix, kShmSuffix}) {
      const std::string from = path + suffix;
      if (::access(from.c_str(), F_OK) != 0) continue;
      if (::rename(from.c_str(), (target + suffix).c_str()) != 0) {
        return {target, LogError{std::string("move ") + from + " aside", systemReason(errno)}};
      }
    }
    return {target, std::nullopt};
  }
  return {{}, LogError{"move the damaged file aside", "too many damaged files moved aside this second"}};
}

OpenedLog openOrMoveAside(const std::string& path, TimeMs nowMs) {
  Attempt first = tryOpen(path);
  if (!first.damaged) return std::move(first.result);

  const auto moved = moveAside(path, nowMs);
  if (!moved.ok()) {
    OpenedLog out =
        problem(OpenProblem::kCannotOpen, path,
                "damaged (" + first.damage + ") and " + moved.error->operation + " failed: " + moved.error->message);
    out.movedAside = moved.value;
    return out;
  }
  Attempt second = tryOpen(path);
  if (second.damaged) {
    OpenedLog out = problem(OpenProblem::kCannotOpen, path, "a new log is damaged at once: " + second.damage);
    out.movedAside = moved.value;
    return out;
  }
  OpenedLog out = std::move(second.result);
  out.movedAside = moved.value;
  if (out.log) {
    out.problem = OpenProblem::kCorruptMovedAside;
    out.detail = path + ": damaged (" + first.damage + "); moved to " + moved.value + " and a new log made";
  }
  return out;
}

}  // namespace

std::string defaultLogPath() {
  const fs::path data = dataHome();
  return data.empty() ? std::string() : (data / kFolderName / kFileName).string();
}

OpenedLog openSqliteLog(const std::string& path, TimeMs nowMs) {
  try {
    return withRemedy(openOrMoveAside(path, nowMs), path);
  } catch (const std::exception& e) {
    return problem(OpenProblem::kCannotOpen, path, e.what());
  }
}

OpenedLog openSqliteLogForReading(const std::string& path) {
  try {
    return openForReading(path);
  } catch (const std::exception& e) {
    return problem(OpenProblem::kCannotOpen, path, e.what());
  }
}

}  // namespace varnodek::log
