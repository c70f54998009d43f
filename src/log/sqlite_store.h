// The MeasurementLog over an open SQLite connection whose schema is current; openSqliteLog
// makes one after its checks and migrations.
#pragma once

#include <memory>

#include "log/measurement_log.h"
#include "log/sqlite_db.h"

namespace varnodek::log::sqlite {

// Prepares every statement once and marks downloads left without an end as interrupted.
LogResult<std::unique_ptr<MeasurementLog>> makeSqliteStore(Database db);

}  // namespace varnodek::log::sqlite
