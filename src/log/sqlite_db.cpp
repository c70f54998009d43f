// The RAII layer over SQLite's C API: ownership, binding, stepping, transactions.
#include "log/sqlite_db.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <utility>

#include "log/commit_signal.h"

namespace varnodek::log::sqlite {

namespace {

// Codes where the operating system's own reason says more than SQLite's words.
bool hasSystemReason(int primaryCode) {
  return primaryCode == SQLITE_CANTOPEN || primaryCode == SQLITE_IOERR || primaryCode == SQLITE_FULL ||
         primaryCode == SQLITE_READONLY || primaryCode == SQLITE_PERM;
}

// Another connection holds the lock: the same step later will do.
LogErrorKind kindOf(int primaryCode) {
  return primaryCode == SQLITE_BUSY || primaryCode == SQLITE_LOCKED ? LogErrorKind::kBusy : LogErrorKind::kFailed;
}

// The byte range SQLite's unix locks use: the pending and reserved bytes, then the shared
// range. A write lock over all of it is what SQLite itself takes before it removes a WAL.
constexpr off_t kLockFirstByte = 0x40000000;
constexpr off_t kLockBytes = 2 + 510;

bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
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
  if (stmt_ == nullptr) return;
  const int rc = sqlite3_bind_int64(stmt_, position, value);
  if (rc != SQLITE_OK && bindFailure_ == SQLITE_OK) bindFailure_ = rc;
}

void Statement::bind(int position, double value) {
  if (stmt_ == nullptr) return;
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
  if (stmt_ == nullptr) return;
  // A null data pointer would bind NULL instead of an empty text.
  const char* data = text.data() != nullptr ? text.data() : "";
  const int rc = sqlite3_bind_text64(stmt_, position, data, text.size(), SQLITE_STATIC, SQLITE_UTF8);
  if (rc != SQLITE_OK && bindFailure_ == SQLITE_OK) bindFailure_ = rc;
}

void Statement::bindBlob(int position, std::span<const std::uint8_t> bytes) {
  if (stmt_ == nullptr) return;
  // sqlite3_bind_blob with no data binds NULL; an empty blob must stay an empty blob.
  const int rc = bytes.empty() ? sqlite3_bind_zeroblob(stmt_, position, 0)
                               : sqlite3_bind_blob64(stmt_, position, bytes.data(), bytes.size(), SQLITE_STATIC);
  if (rc != SQLITE_OK && bindFailure_ == SQLITE_OK) bindFailure_ = rc;
}

void Statement::bindNull(int position) {
  if (stmt_ == nullptr) return;
  const int rc = sqlite3_bind_null(stmt_, position);
  if (rc != SQLITE_OK && bindFailure_ == SQLITE_OK) bindFailure_ = rc;
}

LogError Statement::failure(int code) const {
  if (code != SQLITE_OK) return LogError{operation_, sqlite3_errstr(code), kindOf(code & 0xFF)};
  sqlite3* db = sqlite3_db_handle(stmt_);
  return LogError{operation_, messageOf(db), kindOf(sqlite3_errcode(db) & 0xFF)};
}

LogResult<bool> Statement::step() {
  LogResult<bool> out;
  if (stmt_ == nullptr) return out;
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
  if (stmt_ == nullptr) return;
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

std::optional<std::string> Statement::optionalText(int column) const {
  if (sqlite3_column_type(stmt_, column) == SQLITE_NULL) return std::nullopt;
  return text(column);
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
  const bool wasOpen = db_ != nullptr;
  sqlite3_close_v2(db_);
  db_ = nullptr;
  if (wasOpen && !readOnlyPath_.empty()) removeCompanionsItMade();
  readOnlyPath_.clear();
}

void Database::removeCompanionsItMade() const {
  if (walWasThere_ && shmWasThere_) return;
  const std::string wal = readOnlyPath_ + "-wal";
  const std::string shm = readOnlyPath_ + "-shm";
  // A WAL that holds anything (another program wrote while we read) is that program's data.
  struct stat st {};
  if (walWasThere_ || ::stat(wal.c_str(), &st) != 0 || st.st_size != 0) return;
  const int fd = ::open(readOnlyPath_.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return;
  // Held by no connection anywhere (every WAL connection holds a shared lock while open):
  // nobody can be using the two files while this lock is ours.
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = kLockFirstByte;
  lock.l_len = kLockBytes;
  if (::fcntl(fd, F_SETLK, &lock) == 0) {
    ::unlink(wal.c_str());
    if (!shmWasThere_) ::unlink(shm.c_str());
  }
  ::close(fd);  // releases the lock
}

Database::Database(Database&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)),
      busyTimeoutMs_(other.busyTimeoutMs_),
      readOnlyPath_(std::exchange(other.readOnlyPath_, {})),
      walWasThere_(other.walWasThere_),
      shmWasThere_(other.shmWasThere_),
      begin_(std::move(other.begin_)),
      beginRead_(std::move(other.beginRead_)),
      commit_(std::move(other.commit_)),
      rollback_(std::move(other.rollback_)) {}

Database& Database::operator=(Database&& other) noexcept {
  if (this != &other) {
    close();
    db_ = std::exchange(other.db_, nullptr);
    busyTimeoutMs_ = other.busyTimeoutMs_;
    readOnlyPath_ = std::exchange(other.readOnlyPath_, {});
    walWasThere_ = other.walWasThere_;
    shmWasThere_ = other.shmWasThere_;
    begin_ = std::move(other.begin_);
    beginRead_ = std::move(other.beginRead_);
    commit_ = std::move(other.commit_);
    rollback_ = std::move(other.rollback_);
  }
  return *this;
}

namespace {

// Every commit of a connection that writes says so (commit_signal.h). The WAL hook is the one
// place SQLite calls after the commit with its write lock released; taking it over replaces
// the automatic checkpoint, so this does what that did: a passive checkpoint once the WAL
// holds a thousand pages.
int afterCommit(void*, sqlite3* db, const char* name, int pages) {
  constexpr int kCheckpointPages = 1000;
  if (pages >= kCheckpointPages) sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  notifyCommitted();
  return SQLITE_OK;
}

}  // namespace

LogResult<Database> Database::open(const std::string& path, Mode mode) {
  LogResult<Database> out;
  const bool readOnly = mode == Mode::kReadOnly;
  if (readOnly) {
    out.value.walWasThere_ = exists(path + "-wal");
    out.value.shmWasThere_ = exists(path + "-shm");
  }
  sqlite3* db = nullptr;
  const int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  const int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  out.value.db_ = db;  // closed by the value's destructor, also on failure
  if (readOnly) out.value.readOnlyPath_ = path;
  if (rc != SQLITE_OK) out.error = out.value.error("open");
  if (out.ok()) sqlite3_extended_result_codes(db, 1);
  if (out.ok() && !readOnly) sqlite3_wal_hook(db, afterCommit, nullptr);
  return out;
}

void Database::setBusyTimeout(int milliseconds) {
  busyTimeoutMs_ = milliseconds;
  sqlite3_busy_timeout(db_, milliseconds);
}

bool Database::hasMoved() const {
  int moved = 0;
  if (db_ == nullptr || sqlite3_file_control(db_, "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK) return false;
  return moved != 0;
}

void Database::setLeaveWalOnClose(bool on) {
  int flag = on ? 1 : 0;
  sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, flag, nullptr);
  sqlite3_file_control(db_, "main", SQLITE_FCNTL_PERSIST_WAL, &flag);
}

bool Database::isReadOnly() const { return sqlite3_db_readonly(db_, "main") == 1; }

std::int64_t Database::lastInsertedRowId() const { return sqlite3_last_insert_rowid(db_); }

LogStatus Database::exec(const char* sql, const char* operation) {
  LogStatus out;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) out.error = error(operation);
  return out;
}

LogError Database::error(const char* operation) const {
  return LogError{operation, messageOf(db_), kindOf(lastErrorCode())};
}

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
  if (db_.hasMoved()) {
    return LogStatus{LogError{operation_, "the log file was deleted or replaced since it was opened", LogErrorKind::kGone}};
  }
  // SQLite would begin it and let each statement fail; a statement never prepared would not.
  if (db_.handle() != nullptr && db_.isReadOnly()) {
    return LogStatus{LogError{operation_, "the log is open for reading only"}};
  }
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
