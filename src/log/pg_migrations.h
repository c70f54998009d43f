// The server's schema as numbered steps recorded in a version table: each step one
// transaction, and benches that upgrade the same server at once taking turns on a lock.
#pragma once

#include <cstdint>
#include <span>

#include "log/pg_db.h"

namespace varnodek::log::pg {

// One step: the SQL that takes the schema from version - 1 to version. Steps are numbered
// 1, 2, 3 ... without gaps; a step, once released, never changes.
struct MigrationStep {
  int version = 0;
  Sql sql;
};

// The transaction-level advisory lock every migration holds while it reads the version and
// applies a step: "VNKL" and 1. Advisory locks are per database, so one key is enough.
inline constexpr std::int64_t kMigrationLockKey = 0x564E4B4C00000001;

// The server's schema version: the highest step in varnodek_schema_version, 0 when there is
// no such table yet. Reads only.
LogResult<int> serverSchemaVersion(Connection& db);

// For a program that only reads: the server's version, refused (kNewerSchema) when it is
// newer than programVersion. Changes nothing.
ServerResult<int> checkServerSchema(Connection& db, int programVersion);

// Brings the server up to the last step's version and returns the version it is at. Each step
// runs in its own transaction that first takes kMigrationLockKey and reads the version again,
// so of two benches upgrading at once exactly one applies each step and the other finds it
// done. A server already up to date is only read (a role without the right to create tables
// can use it). A server newer than the steps is refused with kNewerSchema and left as it is;
// a failing step leaves the server at the step before it.
ServerResult<int> migrateServer(Connection& db, std::span<const MigrationStep> steps);

}  // namespace varnodek::log::pg
