// A small RAII layer over SQLite's C API: an owned connection, statements prepared once and
// reused, and a transaction that rolls back unless committed. Failures come back as LogError.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "log/measurement_log.h"

struct sqlite3;
struct sqlite3_stmt;

namespace varnodek::log::sqlite {

class Database;

// A statement prepared once for the connection's life, then bound, stepped and reset.
// Text and blobs are bound without a copy: the values must live until reset().
class Statement {
 public:
  Statement() = default;
  ~Statement();
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // sql is constant text; operation names the step in errors ("append reading").
  static LogResult<Statement> prepare(Database& db, const char* sql, const char* operation);

  // False for a statement never prepared (a table the file's schema does not have yet): it
  // binds nothing and steps to no row.
  bool prepared() const { return stmt_ != nullptr; }

  // Positions count from 1. A failed bind is kept and reported by the next step().
  void bind(int position, std::int64_t value);
  void bind(int position, int value) { bind(position, static_cast<std::int64_t>(value)); }
  void bind(int position, double value);
  void bind(int position, std::optional<double> value);
  void bind(int position, std::optional<std::int64_t> value);
  void bind(int position, std::string_view text);
  void bindBlob(int position, std::span<const std::uint8_t> bytes);
  void bindNull(int position);

  // True with a row to read, false at the end.
  LogResult<bool> step();
  // Steps once for a statement run for its effect; a row it returns is ignored.
  LogStatus run();
  // Ends this use: the read (if any) is released and the bindings cleared.
  void reset();

  std::int64_t int64(int column) const;
  std::optional<std::int64_t> optionalInt64(int column) const;
  double real(int column) const;
  std::optional<double> optionalReal(int column) const;
  std::string text(int column) const;
  std::optional<std::string> optionalText(int column) const;
  std::vector<std::uint8_t> blob(int column) const;

 private:
  friend class Transaction;
  LogError failure(int code) const;

  sqlite3_stmt* stmt_ = nullptr;
  const char* operation_ = "";
  int bindFailure_ = 0;  // the first failed bind's result code since the last reset
};

// Resets a statement when the scope ends, on every path out of a method.
class StatementScope {
 public:
  explicit StatementScope(Statement& statement) : statement_(statement) {}
  ~StatementScope() { statement_.reset(); }
  StatementScope(const StatementScope&) = delete;
  StatementScope& operator=(const StatementScope&) = delete;

 private:
  Statement& statement_;
};

// One connection, closed in the destructor. Holds the transaction statements so every
// transaction reuses them.
class Database {
 public:
  Database() = default;
  ~Database();
  Database(Database&& other) noexcept;
  Database& operator=(Database&& other) noexcept;
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  enum class Mode : std::uint8_t {
    kReadWrite,  // created when it does not exist
    // Never written, never created. SQLite makes the -wal and -shm a WAL file needs to be read;
    // those it made are removed again at the close when no other connection uses the file.
    kReadOnly,
  };
  static LogResult<Database> open(const std::string& path, Mode mode = Mode::kReadWrite);

  sqlite3* handle() const { return db_; }

  // How long a statement waits for another connection's lock before it reports busy.
  void setBusyTimeout(int milliseconds);
  int busyTimeout() const { return busyTimeoutMs_; }
  // True when the file at the path is no longer the one open here (deleted, renamed, replaced).
  bool hasMoved() const;
  // While on, closing neither checkpoints the WAL into the file nor deletes the WAL: a file
  // being looked at before it is known to be ours is left as it was found.
  void setLeaveWalOnClose(bool on);
  // True when SQLite could only open the file for reading.
  bool isReadOnly() const;
  // The rowid of the connection's last successful INSERT: for a table with many indexes,
  // RETURNING made an insert twice as slow.
  std::int64_t lastInsertedRowId() const;

  // Runs constant SQL text that needs no bound values (schema changes, pragmas).
  LogStatus exec(const char* sql, const char* operation);
  // The connection's last failure as a value; the system's reason is added when there is one.
  LogError error(const char* operation) const;
  // The primary result code of the last failure (SQLITE_CORRUPT, SQLITE_FULL, ...).
  int lastErrorCode() const;

 private:
  friend class Transaction;
  void close();
  void removeCompanionsItMade() const;

  sqlite3* db_ = nullptr;
  int busyTimeoutMs_ = 0;
  // A read-only connection's file, and which of its -wal and -shm were there before it.
  std::string readOnlyPath_;
  bool walWasThere_ = true, shmWasThere_ = true;
  Statement begin_, beginRead_, commit_, rollback_;  // prepared on first use
};

// BEGIN IMMEDIATE on begin(), COMMIT on commit(); rolled back when the scope ends first.
// IMMEDIATE takes the write lock at once, so a busy file is waited for at the start (the
// busy timeout) instead of failing at the first write. begin() on a file that is no longer
// at its path fails with kGone: a write there would be on no disk.
class Transaction {
 public:
  Transaction(Database& db, const char* operation) : db_(db), operation_(operation) {}
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  LogStatus begin();
  // A read-only transaction instead: the statements in it see one state of the file.
  LogStatus beginRead();
  LogStatus commit();

 private:
  LogStatus runControl(Statement& statement, const char* sql);

  Database& db_;
  const char* operation_;
  bool open_ = false;
};

}  // namespace varnodek::log::sqlite
