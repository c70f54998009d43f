// The server's schema: the same data as the bench's SQLite log, every bench's rows side by side,
// each row carrying its bench and its row ID in that bench's log under a unique key.
#pragma once

#include <span>

#include "log/pg_migrations.h"

namespace varnodek::log::pg {

// The steps in order; the last one's version is the schema this program writes.
std::span<const MigrationStep> serverMigrations();
int serverSchemaVersionOfProgram();

}  // namespace varnodek::log::pg
