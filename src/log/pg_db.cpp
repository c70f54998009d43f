// The RAII layer over libpq: a bounded, classified connect, bound statements, results,
// transactions and pipelined batches.
#include "log/pg_db.h"

#include <libpq-fe.h>
#include <locale.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <utility>

namespace varnodek::log::pg {

namespace {

void ignoreNotice(void*, const char*) {}  // "table already exists, skipping" and the like

// libpq's lines joined into one: newlines and tabs become "; " and spaces.
std::string oneLine(const char* text) {
  // Breaks at the start and end leave nothing behind: "a\n\tb\n" gives "a; b". A null text gives
  // an empty string.
  std::string out;
  if (text == nullptr) return out;
  bool pendingBreak = false;
  for (const char* p = text; *p != '\0'; ++p) {
    const char c = *p;
    if (c == '\n' || c == '\r') {
      // Only noted here, so several breaks in a row make one separator and a trailing one is never
      // written.
      pendingBreak = !out.empty();
      continue;
    }
    if (pendingBreak) {
      out += "; ";
      pendingBreak = false;
      // The separator already ends in a space, so one indenting tab or space after the break is
      // dropped.
      if (c == '\t' || c == ' ') continue;
    }
    out += c == '\t' ? ' ' : c;
  }
  return out;
}

// libpq and the C library translate their messages into the process's language; a message
// read for its class must be in English. uselocale changes this thread alone.
class EnglishMessages {
 public:
  // When newlocale fails, c_ stays null and the thread keeps its own locale; messages may then be
  // translated, but nothing else changes.
  EnglishMessages() : c_(::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr))) {
    if (c_ != static_cast<locale_t>(nullptr)) old_ = ::uselocale(c_);
  }
  ~EnglishMessages() {
    // The old locale goes back before the new one is freed, since a locale still in use by the
    // thread must not be freed.
    if (c_ == static_cast<locale_t>(nullptr)) return;
    ::uselocale(old_);
    ::freelocale(c_);
  }
  // A copy would restore and free the same locale twice.
  EnglishMessages(const EnglishMessages&) = delete;
  EnglishMessages& operator=(const EnglishMessages&) = delete;

 private:
  locale_t c_;
  locale_t old_ = LC_GLOBAL_LOCALE;
};

// libpq's own rule for connect_timeout: seconds, 0 or none for no limit, below 2 taken as 2.
int timeoutOf(PGconn* conn, int fallbackMs) {
  // Read from the connection itself, so a value that came from the environment or a service file
  // counts too. "10" gives 10000 ms and "1" gives 2000; "0", a negative number or text that is no
  // number gives fallbackMs.
  int seconds = 0;
  if (PQconninfoOption* options = PQconninfo(conn)) {
    for (PQconninfoOption* o = options; o->keyword != nullptr; ++o) {
      if (std::strcmp(o->keyword, "connect_timeout") != 0 || o->val == nullptr) continue;
      const char* end = o->val + std::strlen(o->val);
      std::from_chars(o->val, end, seconds);
    }
    PQconninfoFree(options);
  }
  if (seconds <= 0) return fallbackMs;
  return std::max(seconds, 2) * 1000;
}

// One decimal only when the time is not a whole number of seconds: 5000 gives "5", 2500 gives
// "2.5".
std::string secondsText(int ms) {
  char buf[32];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, ms / 1000.0, std::chars_format::fixed, ms % 1000 ? 1 : 0);
  return ec == std::errc() ? std::string(buf, end) : std::to_string(ms / 1000);
}

// The three arrays libpq takes, one entry per parameter. The pointers in values lead into the
// strings of the Params they were made from, so that object must stay alive and unchanged until
// the call returns.
struct ParamArrays {
  std::vector<const char*> values;
  std::vector<int> lengths;
  std::vector<int> formats;
};

}  // namespace

// --- Params ---

void Params::add(std::string value, bool isNull, bool binary) {
  // The three vectors grow together: index i in each describes parameter $(i + 1).
  values_.push_back(std::move(value));
  isNull_.push_back(isNull ? 1 : 0);
  binary_.push_back(binary ? 1 : 0);
}

Params& Params::integer(std::int64_t value) {
  // Sent as text. The statements are prepared without parameter types, so the server picks the
  // type from where the parameter stands in the SQL.
  add(std::to_string(value), false, false);
  return *this;
}

Params& Params::integer(std::optional<std::int64_t> value) { return value ? integer(*value) : null(); }

Params& Params::real(double value) {
  // Values that are not finite go out in PostgreSQL's own spelling, which optionalReal() reads
  // back.
  if (std::isnan(value)) {
    add("NaN", false, false);
  } else if (std::isinf(value)) {
    add(value > 0 ? "Infinity" : "-Infinity", false, false);
  } else {
    char buf[32];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);  // shortest text that reads back exactly
    add(ec == std::errc() ? std::string(buf, end) : std::string("NaN"), false, false);
  }
  return *this;
}

Params& Params::real(std::optional<double> value) { return value ? real(*value) : null(); }

Params& Params::text(std::string_view value) {
  // Taken before add(), so size() + 1 is this value's own $ number; 0 means no NUL was found, and
  // only the first one is kept. libpq reads a text parameter as a C string, so without this check
  // the value would be cut at the NUL.
  if (firstNulText_ == 0 && value.find('\0') != std::string_view::npos) firstNulText_ = size() + 1;
  add(std::string(value), false, false);
  return *this;
}

Params& Params::bytes(std::span<const std::uint8_t> value) {
  // Binary format takes the length from the array and needs no escaping, so NUL bytes are fine
  // here.
  add(std::string(reinterpret_cast<const char*>(value.data()), value.size()), false, true);
  return *this;
}

Params& Params::null() {
  // The empty string only holds the slot; arraysOf() turns it into a null pointer, which libpq
  // sends as SQL NULL. An empty text keeps its pointer and stays an empty text.
  add({}, true, false);
  return *this;
}

namespace {

ParamArrays arraysOf(const std::vector<std::string>& values, const std::vector<char>& isNull,
                     const std::vector<char>& binary) {
  ParamArrays out;
  out.values.reserve(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    out.values.push_back(isNull[i] ? nullptr : values[i].c_str());
    out.lengths.push_back(static_cast<int>(values[i].size()));
    // 0 is libpq's text format, 1 its binary one.
    out.formats.push_back(binary[i]);
  }
  return out;
}

LogError nulTextError(const char* operation, int position) {
  return LogError{operation, "value $" + std::to_string(position) +
                                 " holds a NUL byte, which PostgreSQL text cannot store; nothing was sent"};
}

}  // namespace

// --- Result ---

Result::~Result() { PQclear(result_); }

// The source is left holding null, which PQclear accepts, so each PGresult is freed once.
Result::Result(Result&& other) noexcept : result_(std::exchange(other.result_, nullptr)) {}

Result& Result::operator=(Result&& other) noexcept {
  if (this != &other) {
    PQclear(result_);
    result_ = std::exchange(other.result_, nullptr);
  }
  return *this;
}

int Result::rows() const { return result_ == nullptr ? 0 : PQntuples(result_); }

int Result::columns() const { return result_ == nullptr ? 0 : PQnfields(result_); }

bool Result::isNull(int row, int column) const {
  // A cell outside the result counts as null, and a Result without a PGresult has no rows. The
  // readers below start with this test, so they give their empty value instead of reaching libpq
  // with a bad index.
  if (row < 0 || row >= rows() || column < 0 || column >= columns()) return true;
  return PQgetisnull(result_, row, column) == 1;
}

std::string Result::text(int row, int column) const {
  if (isNull(row, column)) return {};
  return std::string(PQgetvalue(result_, row, column), static_cast<std::size_t>(PQgetlength(result_, row, column)));
}

std::optional<std::int64_t> Result::optionalInt64(int row, int column) const {
  if (isNull(row, column)) return std::nullopt;
  const char* begin = PQgetvalue(result_, row, column);
  const char* end = begin + PQgetlength(result_, row, column);
  std::int64_t value = 0;
  const auto [at, ec] = std::from_chars(begin, end, value);
  // The whole cell must be a number that fits: "12.5" stops at the point and gives nothing, not
  // 12.
  if (ec != std::errc() || at != end) return std::nullopt;
  return value;
}

// Null, unreadable and a stored 0 all look the same here; optionalInt64() keeps the stored 0
// apart.
std::int64_t Result::int64(int row, int column) const { return optionalInt64(row, column).value_or(0); }

std::optional<double> Result::optionalReal(int row, int column) const {
  if (isNull(row, column)) return std::nullopt;
  const std::string value = text(row, column);
  if (value == "NaN") return std::nan("");
  if (value == "Infinity") return HUGE_VAL;
  if (value == "-Infinity") return -HUGE_VAL;
  double out = 0;
  const auto [at, ec] = std::from_chars(value.data(), value.data() + value.size(), out);
  if (ec != std::errc() || at != value.data() + value.size()) return std::nullopt;
  return out;
}

double Result::real(int row, int column) const { return optionalReal(row, column).value_or(0.0); }

std::vector<std::uint8_t> Result::bytes(int row, int column) const {
  if (isNull(row, column)) return {};
  std::size_t length = 0;
  // Results are asked for in text format, so bytea arrives escaped. libpq allocates the decoded
  // buffer, which must go back through PQfreemem once it is copied.
  unsigned char* raw =
      PQunescapeBytea(reinterpret_cast<const unsigned char*>(PQgetvalue(result_, row, column)), &length);
  if (raw == nullptr) return {};
  std::vector<std::uint8_t> out(raw, raw + length);
  PQfreemem(raw);
  return out;
}

std::int64_t Result::affectedRows() const {
  if (result_ == nullptr) return 0;
  // The count comes as text, "3" after an update of three rows. For a command without a count it
  // is empty, and value stays 0.
  const char* tuples = PQcmdTuples(result_);
  std::int64_t value = 0;
  std::from_chars(tuples, tuples + std::strlen(tuples), value);
  return value;
}

// --- Connection ---

Connection::~Connection() { close(); }

void Connection::close() {
  // PQfinish accepts null, so closing twice does no harm. The statement names belong to the server
  // session that ends here; kept, they would name statements the next session does not have.
  PQfinish(conn_);
  conn_ = nullptr;
  statements_.clear();
}

Connection::Connection(Connection&& other) noexcept
    : conn_(std::exchange(other.conn_, nullptr)),
      statements_(std::move(other.statements_)),
      lastSqlState_(std::move(other.lastSqlState_)) {
  // A moved-from map may still hold entries, and those names belong to the session that has just
  // moved away.
  other.statements_.clear();
}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    // The session held so far ends before the other is taken over; otherwise its PGconn would
    // leak.
    close();
    conn_ = std::exchange(other.conn_, nullptr);
    statements_ = std::move(other.statements_);
    other.statements_.clear();
    lastSqlState_ = std::move(other.lastSqlState_);
  }
  return *this;
}

ServerResult<Connection> Connection::open(const std::string& conninfo, int timeoutMs, const std::atomic<bool>* stop) {
  ServerResult<Connection> out;
  const EnglishMessages english;
  // Keywords after dbname override what the expanded string says; the fallback name only fills a gap.
  const char* const keywords[] = {"dbname", "client_encoding", "fallback_application_name", nullptr};
  // The trailing 1 in the call below lets dbname hold a full connection string or URI, which libpq
  // expands in place.
  const char* const values[] = {conninfo.c_str(), "UTF8", "varnodek", nullptr};
  PGconn* conn = PQconnectStartParams(keywords, values, 1);
  out.value.conn_ = conn;  // finished by the value's destructor, also on failure
  // The line is built before the close, because libpq's message text belongs to the connection.
  // The value returned with a failure is therefore never connected.
  auto fail = [&](ServerProblem problem, const std::string& line) {
    out.problem = problem;
    out.error = LogError{"connect", std::string(problemSummary(problem)) + ": " + line};
    out.value.close();
    return std::move(out);
  };
  auto failFromLibpq = [&] {
    const ConnectFailure failure = classifyConnectFailure(PQerrorMessage(conn), PQconnectionNeedsPassword(conn) == 1);
    return fail(failure.problem, failure.line);
  };
  if (conn == nullptr) return fail(ServerProblem::kOther, "out of memory");
  // A string libpq cannot use fails right here, before there is a socket to wait on.
  if (PQstatus(conn) == CONNECTION_BAD) return failFromLibpq();
  // The server's errors then carry their SQLSTATE, which the classes are read from.
  PQsetErrorVerbosity(conn, PQERRORS_VERBOSE);
  // Without a processor of its own, libpq prints notices to stderr.
  PQsetNoticeProcessor(conn, ignoreNotice, nullptr);

  // libpq ignores connect_timeout while it is polled, so the limit is kept here.
  const int limitMs = timeoutOf(conn, timeoutMs);
  // One deadline for the whole connect, however many hosts or addresses libpq tries.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  // libpq asks that the first wait be for writing, as if PQconnectPoll had just said so.
  PostgresPollingStatusType state = PGRES_POLLING_WRITING;
  while (state != PGRES_POLLING_OK && state != PGRES_POLLING_FAILED) {
    if (stop != nullptr && stop->load()) return fail(ServerProblem::kOther, "connect abandoned: stopping");
    // Rounded up, so a remaining 0.4 ms still waits 1 ms instead of counting as run out.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    // With a stop flag the wait is cut into slices so the flag is looked at in between; without
    // one, a single wait may last all the time left.
    const auto slice = stop != nullptr ? std::min<std::int64_t>(left, kStopLookMs) : left;
    // The socket is asked for on every turn, since libpq may open another one as it moves to the
    // next address.
    pollfd wait{PQsocket(conn), static_cast<short>(state == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
    // A negative timeout would make poll wait without end, so a time already used up counts as no
    // answer at once.
    const int ready = slice > 0 ? ::poll(&wait, 1, static_cast<int>(slice)) : 0;
    // The time left is worked out anew from the deadline, so signals cannot stretch the limit.
    if (ready < 0 && errno == EINTR) continue;
    // Only the slice ran out, not the limit: look at the stop flag and wait again.
    if (ready == 0 && left > slice) continue;
    if (ready == 0) {
      const char* host = PQhost(conn);
      const char* port = PQport(conn);
      return fail(ServerProblem::kNoAnswer, std::string("no answer from ") + (host ? host : "?") + ":" +
                                                (port ? port : "?") + " within " + secondsText(limitMs) + " s");
    }
    state = PQconnectPoll(conn);
  }
  if (state == PGRES_POLLING_FAILED) return failFromLibpq();
  // Later errors are read field by field in failure(), so the verbose form is needed only while
  // connecting.
  PQsetErrorVerbosity(conn, PQERRORS_DEFAULT);
  return out;
}

bool Connection::broken() const { return conn_ == nullptr || PQstatus(conn_) == CONNECTION_BAD; }

bool Connection::inTransaction() const {
  if (conn_ == nullptr) return false;
  const PGTransactionStatusType status = PQtransactionStatus(conn_);
  // A failed transaction still counts as open, since it needs its ROLLBACK; so does a command
  // still running.
  return status == PQTRANS_INTRANS || status == PQTRANS_INERROR || status == PQTRANS_ACTIVE;
}

int Connection::backendPid() const { return conn_ == nullptr ? 0 : PQbackendPID(conn_); }

// Stores the SQLSTATE for lastSqlState(), empty when there is no result to read it from, as after
// a lost connection. The message is the server's primary line with its detail in brackets, or else
// libpq's own text on one line.
LogError Connection::failure(const char* operation, PGresult* result) {
  const char* state = result == nullptr ? nullptr : PQresultErrorField(result, PG_DIAG_SQLSTATE);
  lastSqlState_ = state == nullptr ? "" : state;
  const char* primary = result == nullptr ? nullptr : PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY);
  std::string message;
  if (primary != nullptr) {
    message = primary;
    if (const char* detail = PQresultErrorField(result, PG_DIAG_MESSAGE_DETAIL))
      message += std::string(" (") + detail + ")";
  } else {
    message = oneLine(conn_ == nullptr ? nullptr : PQerrorMessage(conn_));
  }
  if (message.empty()) message = "no reason given";
  return LogError{operation, message};
}

std::optional<LogError> Connection::check(PGresult* result, const char* operation) {
  // libpq returns no result when it could not send the command or ran out of memory, so null is
  // taken as a fatal error. A success clears the SQLSTATE of an earlier failure.
  const ExecStatusType status = result == nullptr ? PGRES_FATAL_ERROR : PQresultStatus(result);
  if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
    lastSqlState_.clear();
    return std::nullopt;
  }
  return failure(operation, result);
}

std::string Connection::prepared(Sql sql, const char* operation, std::optional<LogError>* error) {
  // Each SQL text is prepared once per session. Prepared statements outlive a rollback on the
  // server, so the map stays right across transactions.
  if (auto known = statements_.find(sql.text()); known != statements_.end()) return known->second;
  // Names run vnk1, vnk2 and so on. A failed prepare adds nothing to the map, so the next attempt
  // takes the same name, which the server has not kept.
  std::string name = "vnk" + std::to_string(statements_.size() + 1);
  Result prepared(PQprepare(conn_, name.c_str(), sql.text(), 0, nullptr));
  *error = check(prepared.get(), operation);
  if (*error) return {};
  statements_.emplace(sql.text(), name);
  return name;
}

LogResult<Result> Connection::run(Sql sql, const Params& params, const char* operation) {
  LogResult<Result> out;
  if (conn_ == nullptr) {
    out.error = LogError{operation, "not connected to the server"};
    return out;
  }
  // Looked at before the statement is prepared, so a refused value leaves an open transaction
  // usable.
  if (params.firstNulText_ != 0) {
    out.error = nulTextError(operation, params.firstNulText_);
    return out;
  }
  const std::string name = prepared(sql, operation, &out.error);
  if (out.error) return out;
  const ParamArrays arrays = arraysOf(params.values_, params.isNull_, params.binary_);
  Result result(PQexecPrepared(conn_, name.c_str(), params.size(), arrays.values.data(), arrays.lengths.data(),
                               arrays.formats.data(), 0));
  out.error = check(result.get(), operation);
  if (!out.error) out.value = std::move(result);
  return out;
}

LogStatus Connection::exec(Sql script, const char* operation) {
  LogStatus out;
  if (conn_ == nullptr) {
    out.error = LogError{operation, "not connected to the server"};
    return out;
  }
  // The simple protocol takes several statements in one script but no parameters. It stops at the
  // first failure, and the result checked is that of the last statement run.
  Result result(PQexec(conn_, script.text()));
  out.error = check(result.get(), operation);
  return out;
}

void Connection::rollback(const char* operation) {
  // The failure that made the rollback needed stays the one lastSqlState() tells.
  const std::string state = lastSqlState_;
  (void)exec("ROLLBACK", operation);
  lastSqlState_ = state;
}

LogResult<std::vector<std::int64_t>> Connection::runBatch(Sql sql, std::span<const Params> rows,
                                                          const char* operation) {
  LogResult<std::vector<std::int64_t>> out;
  if (conn_ == nullptr) {
    out.error = LogError{operation, "not connected to the server"};
    return out;
  }
  // All rows are looked at before the first is sent, so a NUL in the last row leaves nothing half
  // done. Rows are counted from 1 in the messages.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].firstNulText_ == 0) continue;
    out.error = nulTextError(operation, rows[i].firstNulText_);
    out.error->message = "row " + std::to_string(i + 1) + ": " + out.error->message;
    return out;
  }
  if (rows.empty()) return out;
  // Outside a transaction the batch opens its own and calls itself once; the inner call finds it
  // open and goes on to the sending below. On an error the commit is skipped and own's destructor
  // rolls back. Inside the caller's transaction, the rollback is left to the caller.
  if (!inTransaction()) {
    Transaction own(*this, operation);
    if (LogStatus begun = own.begin(); !begun.ok()) {
      out.error = begun.error;
      return out;
    }
    out = runBatch(sql, rows, operation);
    if (out.ok()) out.error = own.commit().error;
    return out;
  }
  // Must come before pipeline mode, in which libpq refuses the blocking PQprepare.
  const std::string name = prepared(sql, operation, &out.error);
  if (out.error) return out;
  if (PQenterPipelineMode(conn_) != 1) {
    out.error = failure(operation, nullptr);
    return out;
  }
  out.value.assign(rows.size(), 0);
  // Each chunk's results are read before the next is sent; with everything sent first, client and
  // server could both end up waiting on full buffers. Five rows in chunks of two would start at 0,
  // 2 and 4, the last holding one row.
  for (std::size_t base = 0; base < rows.size() && !out.error; base += kBatchChunkRows) {
    const std::size_t end = std::min(rows.size(), base + kBatchChunkRows);
    std::size_t sent = 0;
    for (std::size_t i = base; i < end; ++i, ++sent) {
      const Params& row = rows[i];
      const ParamArrays arrays = arraysOf(row.values_, row.isNull_, row.binary_);
      if (PQsendQueryPrepared(conn_, name.c_str(), row.size(), arrays.values.data(), arrays.lengths.data(),
                              arrays.formats.data(), 0) != 1)
        break;
    }
    if (sent < end - base || PQpipelineSync(conn_) != 1) {
      out.error = failure(operation, nullptr);
      break;
    }
    // Each row's result, then the end of that row's results, then the sync point.
    for (std::size_t i = 0; i < sent && !broken(); ++i) {
      Result result(PQgetResult(conn_));
      if (result.get() == nullptr) break;
      const ExecStatusType status = PQresultStatus(result.get());
      if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
        out.value[base + i] = result.affectedRows();
      } else if (status != PGRES_PIPELINE_ABORTED && !out.error) {
        // After a failing row the server skips the rest up to the sync point and reports them as
        // aborted. Those are passed over, so the error names the row that caused it.
        out.error = failure(operation, result.get());
        out.error->message = "row " + std::to_string(base + i + 1) + ": " + out.error->message;
      }
      // In pipeline mode a null ends each statement's results; left unread, it would be taken for
      // the next row's.
      while (!broken()) {
        Result extra(PQgetResult(conn_));
        if (extra.get() == nullptr) break;
      }
    }
    if (!broken()) {
      // The sync point's own result has no null after it. It must be read too, or
      // PQexitPipelineMode would refuse to leave.
      const Result sync(PQgetResult(conn_));
    }
    if (broken() && !out.error) out.error = failure(operation, nullptr);
  }
  // Tried after an error as well, because PQexec, and with it ROLLBACK, does not work in pipeline
  // mode.
  if (!broken() && PQexitPipelineMode(conn_) != 1 && !out.error) out.error = failure(operation, nullptr);
  // The counts are given only when every row went through.
  if (out.error) out.value.clear();
  return out;
}

// --- Transaction ---

LogStatus Transaction::begin() {
  LogStatus out = db_.exec("BEGIN", operation_);
  // After a failed BEGIN there is nothing to end, so commit() refuses and the destructor does
  // nothing.
  open_ = out.ok();
  return out;
}

LogStatus Transaction::commit() {
  LogStatus out;
  if (!open_ || db_.conn_ == nullptr) {
    out.error = LogError{operation_, "no transaction is open"};
    return out;
  }
  // Cleared first: whatever happens from here, the destructor must not send a second ending.
  open_ = false;
  // The server answers COMMIT in a failed transaction with a rollback and no error, so the failure
  // is told here instead of passing for a success.
  if (PQtransactionStatus(db_.conn_) == PQTRANS_INERROR) {
    db_.rollback(operation_);
    out.error = LogError{operation_, "a statement in the transaction failed, so it was rolled back"};
    return out;
  }
  Result result(PQexec(db_.conn_, "COMMIT"));
  out.error = db_.check(result.get(), operation_);
  // With the connection gone, the answer to COMMIT may have been lost after the server stored the
  // data, so a caller cannot take this as "not stored".
  if (out.error && db_.broken()) {
    out.error->message += " (the connection was lost during COMMIT: the transaction may or may not be stored)";
  } else if (!out.error && std::strcmp(PQcmdStatus(result.get()), "COMMIT") != 0) {
    // The command tag tells what really happened: a COMMIT that ended in a rollback comes back as
    // "ROLLBACK" with a good status.
    out.error = LogError{operation_, "the server rolled the transaction back"};
  }
  return out;
}

Transaction::~Transaction() {
  // Covers each early return between begin() and commit(). A broken connection is left alone,
  // since the server ends its transaction when the session goes.
  if (open_ && !db_.broken() && db_.inTransaction()) db_.rollback(operation_);
}

// --- connection strings ---

ConninfoCheck checkConninfo(const std::string& conninfo) {
  ConninfoCheck out;
  char* error = nullptr;
  // Only parses, without contacting a server, and does not fill in defaults, so hasPassword speaks
  // of the string itself and not of the environment or a password file.
  PQconninfoOption* options = PQconninfoParse(conninfo.c_str(), &error);
  if (options == nullptr) {
    // libpq allocates this text, so it is copied before it is freed; it is null only when memory
    // ran out.
    out.error = error != nullptr ? oneLine(error) : "out of memory";
    PQfreemem(error);
    return out;
  }
  out.valid = true;
  for (PQconninfoOption* o = options; o->keyword != nullptr; ++o)
    if (std::strcmp(o->keyword, "password") == 0 && o->val != nullptr && *o->val != '\0') out.hasPassword = true;
  PQconninfoFree(options);
  return out;
}

}  // namespace varnodek::log::pg
