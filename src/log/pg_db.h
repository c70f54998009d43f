// A small RAII layer over libpq's C API for the server store: a connection whose opening is
// bounded in time and sorted into a class when it fails, constant SQL run with bound values
// only, results freed by their holder, a transaction that rolls back unless committed, and
// many rows a round trip. Failures come back as LogError, as in the SQLite layer beside it.
//
// Why libpq's C API and not libpqxx: libpqxx reports every failure by throwing, and the
// store's callers want values (nothing may be thrown through Qt's event loop), so each call
// would be wrapped to catch again; the C API is also what pipelining, the connection's state
// and a connect that can be bounded and classified are made of, and it keeps the SQLite and
// the server layer the same shape. One connection belongs to one thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "log/measurement_log.h"
#include "log/pg_problem.h"

struct pg_conn;
struct pg_result;

namespace varnodek::log::pg {

// SQL text fixed when the program is built. The constructor is consteval, so text made at
// run time (a cell ID, a file's contents, a setting) cannot become a statement: values go in
// Params, always.
class Sql {
 public:
  consteval Sql(const char* text) : text_(text) {}  // implicit: Sql is written as a literal
  const char* text() const { return text_; }

 private:
  const char* text_;
};

// The values of one statement, for $1, $2 ... in order; copied in, so temporaries are fine.
// Numbers and text go as text and the server reads them as the column's type; bytes go in
// binary, so they need no escaping.
class Params {
 public:
  Params& integer(std::int64_t value);
  Params& integer(std::optional<std::int64_t> value);
  Params& real(double value);  // NaN and the infinities as PostgreSQL spells them
  Params& real(std::optional<double> value);
  // PostgreSQL text cannot hold a NUL byte: a statement given one is refused, nothing sent.
  Params& text(std::string_view value);
  Params& bytes(std::span<const std::uint8_t> value);
  Params& null();

  int size() const { return static_cast<int>(values_.size()); }

 private:
  friend class Connection;
  void add(std::string value, bool isNull, bool binary);

  std::vector<std::string> values_;
  std::vector<char> isNull_;
  std::vector<char> binary_;
  int firstNulText_ = 0;  // the position (from 1) of the first text holding a NUL, 0 if none
};

// One statement's result, freed in the destructor. Values are read in text form; a NULL, a
// row or column out of range, or a number that does not parse reads as empty or zero.
class Result {
 public:
  Result() = default;
  explicit Result(pg_result* result) : result_(result) {}
  ~Result();
  Result(Result&& other) noexcept;
  Result& operator=(Result&& other) noexcept;
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;

  int rows() const;
  int columns() const;
  bool isNull(int row, int column) const;
  std::string text(int row, int column) const;
  std::int64_t int64(int row, int column) const;
  std::optional<std::int64_t> optionalInt64(int row, int column) const;
  double real(int row, int column) const;
  std::optional<double> optionalReal(int row, int column) const;
  std::vector<std::uint8_t> bytes(int row, int column) const;  // a bytea column
  // Rows an INSERT, UPDATE or DELETE touched (0 for a row ON CONFLICT DO NOTHING skipped).
  std::int64_t affectedRows() const;

  pg_result* get() const { return result_; }

 private:
  pg_result* result_ = nullptr;
};

// Five seconds: long enough for a server across a slow site network, short enough that a
// bench whose server is away learns it soon.
inline constexpr int kConnectTimeoutMs = 5000;
// How often a connect in progress looks whether it is to be abandoned.
inline constexpr int kStopLookMs = 50;

// Rows sent before the replies are read back. Their replies (a few dozen bytes each) must fit
// in the socket buffers, or the server would wait for us to read while we wait for it to read.
inline constexpr int kBatchChunkRows = 500;

// One connection, closed in the destructor. Statements are prepared on first use and reused
// for the connection's life; a new connection (after a loss) prepares them again.
class Connection {
 public:
  Connection() = default;
  ~Connection();
  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Connects with a libpq connection string or URI ("host=db1 dbname=varnodek sslmode=require",
  // "postgresql://bench@db1/varnodek"), everything in it passed to libpq as it is. A password
  // comes from libpq's own places (~/.pgpass, a service file, PGPASSWORD): nothing here keeps
  // one. The attempt gives up after the string's connect_timeout (or PGCONNECT_TIMEOUT),
  // otherwise after timeoutMs, over every host and address it names; a name lookup is the
  // system's and is not bounded by it. Text is exchanged in UTF-8 whatever the string says.
  // With stop given, the attempt is abandoned within kStopLookMs of it becoming true.
  static ServerResult<Connection> open(const std::string& conninfo, int timeoutMs = kConnectTimeoutMs,
                                       const std::atomic<bool>* stop = nullptr);

  // One statement with its values bound; prepared the first time this connection runs it.
  LogResult<Result> run(Sql sql, const Params& params, const char* operation);
  LogResult<Result> run(Sql sql, const char* operation) { return run(sql, Params(), operation); }
  // Constant SQL without values, several statements allowed (schema changes).
  LogStatus exec(Sql script, const char* operation);
  // One statement for many rows, pipelined: a round trip for each kBatchChunkRows rows instead
  // of each row. Inside a Transaction it is part of it; outside one it makes its own, so the
  // rows are stored all or none. The value is each row's affectedRows(). The first failing
  // row is named in the error, and then nothing of the transaction is kept.
  LogResult<std::vector<std::int64_t>> runBatch(Sql sql, std::span<const Params> rows, const char* operation);

  bool isOpen() const { return conn_ != nullptr; }
  // The connection is lost (server stopped, backend ended, network gone): open a new one.
  bool broken() const;
  bool inTransaction() const;
  // The SQLSTATE of the last failed statement ("23505"), empty when it succeeded or the
  // server sent none.
  const std::string& lastSqlState() const { return lastSqlState_; }
  // The server process serving this connection (pg_terminate_backend takes it).
  int backendPid() const;
  pg_conn* handle() const { return conn_; }

 private:
  friend class Transaction;
  void close();
  void rollback(const char* operation);
  // The prepared statement's name, preparing it on first use; empty after a failure (in *error).
  std::string prepared(Sql sql, const char* operation, std::optional<LogError>* error);
  // The value of a result that should have succeeded: ok, or the server's or libpq's words.
  std::optional<LogError> check(pg_result* result, const char* operation);
  LogError failure(const char* operation, pg_result* result);

  pg_conn* conn_ = nullptr;
  std::unordered_map<const char*, std::string> statements_;  // SQL text (static) -> name
  std::string lastSqlState_;
};

// BEGIN on begin(), COMMIT on commit(); rolled back when the scope ends first. A transaction
// that a failed statement has aborted is not committed: commit() rolls it back and says so
// (PostgreSQL would answer COMMIT with a silent ROLLBACK).
class Transaction {
 public:
  Transaction(Connection& db, const char* operation) : db_(db), operation_(operation) {}
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  LogStatus begin();
  LogStatus commit();

 private:
  Connection& db_;
  const char* operation_;
  bool open_ = false;
};

// What a connection string says before it is tried: whether libpq can read it, and whether a
// password is written into it (the settings must not keep one).
struct ConninfoCheck {
  bool valid = false;
  std::string error;  // libpq's words when not valid
  bool hasPassword = false;
};
ConninfoCheck checkConninfo(const std::string& conninfo);

}  // namespace varnodek::log::pg
