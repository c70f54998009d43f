// The log's schema as numbered migrations: user_version is the schema number, and each
// migration takes a file from version n to n + 1 inside one transaction.
#pragma once

#include <cstdint>

#include "log/sqlite_db.h"

namespace varnodek::log::sqlite {

// The schema this program writes; a file with a higher user_version is a newer program's.
inline constexpr int kSchemaVersion = 8;

// Marks a file as a measurement log ("VNKL"), so another program's SQLite file is told apart.
inline constexpr std::int32_t kApplicationId = 0x564E4B4C;

// Brings the file up to targetVersion, one committed migration at a time. A version already
// reached (another program may have migrated meanwhile) is skipped.
LogStatus migrate(Database& db, int targetVersion);

// The file's user_version, or the failure that stopped reading it.
LogResult<int> schemaVersion(Database& db);

}  // namespace varnodek::log::sqlite
