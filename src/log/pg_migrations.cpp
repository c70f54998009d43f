// Migrations of the server's schema: the version table, the lock, one transaction a step.
#include "log/pg_migrations.h"

#include <string>

namespace varnodek::log::pg {

namespace {

// Two ways to look at a server's schema version: compare it with the program's, or raise it step
// by step. Both paths read it through readVersion and turn a version above the program's into the
// same kNewerSchema error. migrateServer loops: a round opens a transaction, takes the advisory
// lock, reads the version under it, then either finishes or applies one step and records it before
// committing. A return before the commit leaves the rollback to the Transaction's destructor.
constexpr const char* kMigrate = "migrate the server's schema";
constexpr const char* kCheck = "check the server's schema";

// Version 0 can mean a missing table or an empty one; tableExists tells them apart, so that
// migrateServer creates the table only when it is missing.
struct Version {
  bool tableExists = false;
  int version = 0;
};

LogResult<Version> readVersion(Connection& db, const char* operation) {
  LogResult<Version> out;
  // to_regclass gives NULL for a missing table instead of an error that would abort the transaction.
  auto exists = db.run("SELECT to_regclass('varnodek_schema_version') IS NOT NULL", operation);
  if (!exists.ok()) {
    out.error = exists.error;
    return out;
  }
  out.value.tableExists = exists.value.text(0, 0) == "t";
  if (!out.value.tableExists) return out;
  // max() over an empty table is NULL; coalesce turns it into 0, which selects the first step.
  auto highest = db.run("SELECT coalesce(max(version), 0) FROM varnodek_schema_version", operation);
  if (!highest.ok()) {
    out.error = highest.error;
    return out;
  }
  out.value.version = static_cast<int>(highest.value.int64(0, 0));
  return out;
}

// Carries an error from a result of one value type into a ServerResult of another; the value stays
// default-constructed.
template <typename T>
ServerResult<T> failed(std::optional<LogError> error, ServerProblem problem = ServerProblem::kOther) {
  ServerResult<T> out;
  out.error = std::move(error);
  out.problem = problem;
  return out;
}

ServerResult<int> newerSchema(const char* operation, int server, int program) {
  return failed<int>(
      LogError{operation, "the server's schema is version " + std::to_string(server) + ", newer than this program's " +
                              std::to_string(program) + ": update the program on this bench"},
      ServerProblem::kNewerSchema);
}

}  // namespace

LogResult<int> serverSchemaVersion(Connection& db) {
  LogResult<int> out;
  const LogResult<Version> read = readVersion(db, kCheck);
  out.error = read.error;
  out.value = read.value.version;
  return out;
}

ServerResult<int> checkServerSchema(Connection& db, int programVersion) {
  const LogResult<int> version = serverSchemaVersion(db);
  if (!version.ok()) return failed<int>(version.error);
  if (version.value > programVersion) return newerSchema(kCheck, version.value, programVersion);
  ServerResult<int> out;
  out.value = version.value;
  return out;
}

ServerResult<int> migrateServer(Connection& db, std::span<const MigrationStep> steps) {
  // Checked before anything is sent, because the version read later serves as an index into steps:
  // versions 1, 2, 3 must sit at indexes 0, 1, 2.
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (steps[i].version == static_cast<int>(i) + 1) continue;
    return failed<int>(LogError{kMigrate, "the program's steps are not numbered 1, 2, 3 ...: step " +
                                              std::to_string(i + 1) + " says version " +
                                              std::to_string(steps[i].version)});
  }
  const int latest = static_cast<int>(steps.size());
  // Each round applies one step or returns; another bench can only move the version forward.
  for (int round = 0; round <= latest; ++round) {
    // Declared inside the loop so that each round's transaction has ended, and its lock is
    // released, before the next begins. With three steps and a server at 0, rounds 0 to 2 apply
    // them and round 3 finds version 3 and returns.
    Transaction step(db, kMigrate);
    if (LogStatus begun = step.begin(); !begun.ok()) return failed<int>(begun.error);
    // Held until this transaction ends: a second bench waits here, then reads the version anew.
    if (auto locked = db.run("SELECT pg_advisory_xact_lock($1)", Params().integer(kMigrationLockKey), kMigrate);
        !locked.ok())
      return failed<int>(locked.error);
    const LogResult<Version> read = readVersion(db, kMigrate);
    if (!read.ok()) return failed<int>(read.error);
    const int version = read.value.version;
    if (version > latest) return newerSchema(kMigrate, version, latest);
    // Tested before the table is created, so an empty list of steps on a server without the table
    // returns 0 and creates nothing.
    if (version == latest) {
      if (LogStatus done = step.commit(); !done.ok()) return failed<int>(done.error);
      ServerResult<int> out;
      out.value = version;
      return out;
    }
    // Part of the first step's transaction: if that step fails, the table goes too.
    if (!read.value.tableExists) {
      LogStatus made = db.exec(
          "CREATE TABLE varnodek_schema_version ("
          " version integer PRIMARY KEY,"
          " applied_at timestamptz NOT NULL DEFAULT now())",
          kMigrate);
      if (!made.ok()) return failed<int>(made.error);
    }
    // At version 2 this is steps[2], the step numbered 3; the tests above leave version below
    // latest.
    const MigrationStep& next = steps[static_cast<std::size_t>(version)];
    // exec, not run, since a step may hold several statements.
    LogStatus applied = db.exec(next.sql, kMigrate);
    if (applied.ok()) {
      applied.error =
          db.run("INSERT INTO varnodek_schema_version (version) VALUES ($1)", Params().integer(next.version), kMigrate)
              .error;
    }
    if (applied.ok()) applied = step.commit();
    if (!applied.ok()) {
      applied.error->message = "step " + std::to_string(next.version) + ": " + applied.error->message;
      return failed<int>(applied.error);
    }
  }
  // Reached only when every round committed a step and none then read the latest version.
  return failed<int>(LogError{kMigrate, "the schema version did not settle"});
}

}  // namespace varnodek::log::pg
