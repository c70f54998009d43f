// The MeasurementLog over an open SQLite connection whose schema is current; openSqliteLog
// makes one after its checks and migrations.
#pragma once

#include <cstdint>
#include <memory>

#include "log/measurement_log.h"
#include "log/sqlite_db.h"

namespace varnodek::log::sqlite {

enum class StoreMode : std::uint8_t {
  // The schema is current: every statement is prepared, and downloads left without an end
  // are marked interrupted.
  kReadWrite,
  // Nothing is changed. Only the queries whose tables the file's schema has are prepared;
  // the others list nothing.
  kReadOnly,
};

LogResult<std::unique_ptr<MeasurementLog>> makeSqliteStore(Database db, StoreMode mode);

}  // namespace varnodek::log::sqlite
