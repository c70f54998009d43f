// Small pieces the SQLite store's files share: those of both stores (store_helpers.h), a
// RETURNING id, rows collected from a statement, a capture row.
#pragma once

#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "log/measurement_log.h"
#include "log/sqlite_db.h"
#include "log/store_helpers.h"

namespace varnodek::log::sqlite {

using log::failed;
using log::guarded;
using log::likePattern;
using log::notFound;

// The id a RETURNING statement gave, or 0 when it returned no row.
inline LogResult<RowId> returnedId(Statement& statement) {
  const auto row = statement.step();
  if (!row.ok()) return failed<RowId>(row.error);
  return LogResult<RowId>{row.value ? statement.int64(0) : 0, std::nullopt};
}

inline int intAt(const Statement& statement, int column) { return static_cast<int>(statement.int64(column)); }

template <typename Row, typename Read>
LogResult<std::vector<Row>> collect(Statement& statement, Read read) {
  LogResult<std::vector<Row>> out;
  for (;;) {
    const auto row = statement.step();
    if (!row.ok()) return failed<std::vector<Row>>(row.error);
    if (!row.value) return out;
    out.value.push_back(read(statement));
  }
}

// The columns id, sort_session_id, cell_id, captured_ms, r, v, t, instrument_verdict, grade,
// manual, removed, replaced, replaces from `first` on.
inline CaptureRow captureRowAt(const Statement& s, int first = 0) {
  CaptureRow row;
  row.id = s.int64(first + 0);
  row.sortSession = s.int64(first + 1);
  row.capture.cellId = s.text(first + 2);
  row.capture.capturedMs = s.int64(first + 3);
  row.capture.resistanceMilliohm = s.real(first + 4);
  row.capture.voltageVolt = s.real(first + 5);
  row.capture.temperatureCelsius = s.optionalReal(first + 6);
  row.capture.instrumentVerdict = intAt(s, first + 7);
  row.capture.grade = s.text(first + 8);
  row.capture.manual = s.int64(first + 9) != 0;
  row.removed = s.int64(first + 10) != 0;
  row.replaced = s.int64(first + 11) != 0;
  row.replaces = s.optionalInt64(first + 12);
  return row;
}

}  // namespace varnodek::log::sqlite
