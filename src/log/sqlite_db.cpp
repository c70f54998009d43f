// The RAII layer over SQLite's C API: ownership, binding, stepping, transactions.
#include "log/sqlite_db.h"

#include <sqlite3.h>

#include <cstring>
#include <utility>

namespace varnodek::log::sqlite {

namespace {

// Codes where the operating system's own reason says more than SQLite's words.
bool hasSystemReason(int primaryCode) {
  return primaryCode == SQLITE_CANTOPEN || primaryCode == SQLITE_IOERR || primaryCode == SQLITE_FULL ||
         primaryCode == SQLITE_READONLY || primaryCode == SQLITE_PERM;
}

std::string messageOf(sqlite3* db) {
  if (db == nullptr) return sqlite3_errstr(SQLITE_NOMEM);
  std::string message = sqlite3_errmsg(db);
  const int system = sqlite3_system_errno(db);
  if (system != 0 && hasSystemReason(sqlite3_errcode(db) & 0xFF)) {
    message += " (";
    message += std::strerror(system);
    message += ")";
  }
  return message;
}

}  // namespace

// --- Statement ---

Statement::~Statement() { sqlite3_finalize(stmt_); }

Statement::Statement(Statement&& other) noexcept
    : stmt_(std::exchange(other.stmt_, nullptr)), operation_(other.operation_), bindFailure_(other.bindFailure_) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    sqlite3_finalize(stmt_);
    stmt_ = std::exchange(other.stmt_, nullptr);
    operation_ = other.operation_;
    bindFailure_ = other.bindFailure_;
  }
  return *this;
}

LogResult<Statement> Statement::prepare(Database& db, const char* sql, const char* operation) {
  LogResult<Statement> out;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v3(db.handle(), sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
    sqlite3_finalize(stmt);
    out.error = db.error(operation);
    return out;
  }
  out.value.stmt_ = stmt;
  out.value.operation_ = operation;
  return out;
}

void Statement::bind(int position, std::int64_t value) {
  const int rc = sqlite3_bind_int64(stmt_, position, value);
  if (rc != SQLITE_OK && bindFailure_ == SQLITE_OK) bindFailure_ = rc;
}

void Statement::bind(int position, double value) {
  const int rc = sqlite3_bind_double(stmt_, position, value);
  if (rc != SQLITE_OK && bindFailure_ == SQLITE_OK) bindFailure_ = rc;
}

void Statement::bind(int position, std::optional<double> value) {
  if (value) {
    bind(position, *value);
  } else {
    bindNull(position);
  }
}

void Statement::bind(int position, std::optional<std::int64_t> value) {
  if (value) {
    bind(position, *value);
  } else {
    bindNull(position);
  }
}

void Statement::bind(int position, std::string_view text) {
  // A null data pointer would bind NULL instead of an empty text.
  const char* data = text.data() != nullptr ? text.data() : "";
  const int rc = sqlite3_bind_text64(stmt_, position, data, text.size(), SQLITE_STATIC, SQLITE_UTF8);
  if (rc != SQLITE_OK && bindFailure_ == SQLITE_OK) bindFailure_ = rc;
}

void Statement::bindBlob(int position, std::span<const std::uint8_t> bytes) {
  // sqlite3_bind_blob with no data binds NULL; an empty blob must stay an empty blob.
  const int rc = bytes.empty() ? sqlite3_bind_zeroblob(stmt_, position, 0)
                               : sqlite3_bind_blob64(stmt_, position, bytes.data(), bytes.size(), SQLITE_STATIC);
  if (rc != SQLITE_OK && bindFailure_ == SQLITE_OK) bindFailure_ = rc;
}

void Statement::bindNull(int position) {
  const int rc = sqlite3_bind_null(stmt_, position);
  if (rc != SQLITE_OK && bindFailure_ == SQLITE_OK) bindFailure_ = rc;
}

LogError Statement::failure(int code) const {
  if (code != SQLITE_OK) return LogError{operation_, sqlite3_errstr(code)};
  return LogError{operation_, messageOf(sqlite3_db_handle(stmt_))};
}

LogResult<bool> Statement::step() {
  LogResult<bool> out;
  if (bindFailure_ != SQLITE_OK) {
    out.error = failure(bindFailure_);
    return out;
  }
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) {
    out.value = true;
  } else if (rc != SQLITE_DONE) {
    out.error = failure(SQLITE_OK);
  }
  return out;
}

LogStatus Statement::run() {
  LogStatus out;
  out.error = step().error;
  return out;
}

void Statement::reset() {
  // The result of reset repeats the last step's, already reported there.
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
  bindFailure_ = SQLITE_OK;
}

std::int64_t Statement::int64(int column) const { return sqlite3_column_int64(stmt_, column); }

std::optional<std::int64_t> Statement::optionalInt64(int column) const {
  if (sqlite3_column_type(stmt_, column) == SQLITE_NULL) return std::nullopt;
  return sqlite3_column_int64(stmt_, column);
}

double Statement::real(int column) const { return sqlite3_column_double(stmt_, column); }

std::optional<double> Statement::optionalReal(int column) const {
  if (sqlite3_column_type(stmt_, column) == SQLITE_NULL) return std::nullopt;
  return sqlite3_column_double(stmt_, column);
}

std::string Statement::text(int column) const {
  const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  const int size = sqlite3_column_bytes(stmt_, column);
  if (data == nullptr || size <= 0) return {};
  return std::string(data, static_cast<std::size_t>(size));
}

std::vector<std::uint8_t> Statement::blob(int column) const {
  const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, column));
  const int size = sqlite3_column_bytes(stmt_, column);
  if (data == nullptr || size <= 0) return {};
  return std::vector<std::uint8_t>(data, data + size);
}

// --- Database ---

Database::~Database() { close(); }

void Database::close() {
  // Statements first: a connection with live statements would linger as a zombie.
  begin_ = Statement();
  beginRead_ = Statement();
  commit_ = Statement();
  rollback_ = Statement();
  sqlite3_close_v2(db_);
  db_ = nullptr;
}

Database::Database(Database&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)),
      begin_(std::move(other.begin_)),
      beginRead_(std::move(other.beginRead_)),
      commit_(std::move(other.commit_)),
      rollback_(std::move(other.rollback_)) {}

Database& Database::operator=(Database&& other) noexcept {
  if (this != &other) {
    close();
    db_ = std::exchange(other.db_, nullptr);
    begin_ = std::move(other.begin_);
    beginRead_ = std::move(other.beginRead_);
    commit_ = std::move(other.commit_);
    rollback_ = std::move(other.rollback_);
  }
  return *this;
}

LogResult<Database> Database::open(const std::string& path) {
  LogResult<Database> out;
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  out.value.db_ = db;  // closed by the value's destructor, also on failure
  if (rc != SQLITE_OK) out.error = out.value.error("open");
  if (out.ok()) sqlite3_extended_result_codes(db, 1);
  return out;
}

void Database::setBusyTimeout(int milliseconds) { sqlite3_busy_timeout(db_, milliseconds); }

void Database::setLeaveWalOnClose(bool on) {
  int flag = on ? 1 : 0;
  sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, flag, nullptr);
  sqlite3_file_control(db_, "main", SQLITE_FCNTL_PERSIST_WAL, &flag);
}

bool Database::isReadOnly() const { return sqlite3_db_readonly(db_, "main") == 1; }

LogStatus Database::exec(const char* sql, const char* operation) {
  LogStatus out;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) out.error = error(operation);
  return out;
}

LogError Database::error(const char* operation) const { return LogError{operation, messageOf(db_)}; }

int Database::lastErrorCode() const { return db_ == nullptr ? SQLITE_NOMEM : (sqlite3_errcode(db_) & 0xFF); }

// --- Transaction ---

LogStatus Transaction::runControl(Statement& statement, const char* sql) {
  LogStatus out;
  if (db_.handle() == nullptr) {
    out.error = LogError{operation_, "the log is closed"};
    return out;
  }
  if (statement.stmt_ == nullptr) {
    auto prepared = Statement::prepare(db_, sql, operation_);
    if (!prepared.ok()) return LogStatus{prepared.error};
    statement = std::move(prepared.value);
  }
  statement.operation_ = operation_;
  StatementScope scope(statement);
  return statement.run();
}

LogStatus Transaction::begin() {
  LogStatus out = runControl(db_.begin_, "BEGIN IMMEDIATE");
  open_ = out.ok();
  return out;
}

LogStatus Transaction::beginRead() {
  LogStatus out = runControl(db_.beginRead_, "BEGIN DEFERRED");
  open_ = out.ok();
  return out;
}

LogStatus Transaction::commit() {
  LogStatus out = runControl(db_.commit_, "COMMIT");
  if (out.ok()) open_ = false;
  return out;
}

Transaction::~Transaction() {
  // A failed write may already have rolled the transaction back on its own.
  if (open_ && sqlite3_get_autocommit(db_.handle()) == 0) runControl(db_.rollback_, "ROLLBACK");
}

}  // namespace varnodek::log::sqlite
