// Pieces the server store's files share: the connection that comes back after a loss, a
// RETURNING id, rows read from a result, a capture row.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "log/pg_db.h"
#include "log/store_helpers.h"

namespace varnodek::log::pg {

// The store's one connection, made again at the start of a call after it was lost.
class StoreConnection {
 public:
  StoreConnection(std::string conninfo, Connection db) : conninfo_(std::move(conninfo)), db_(std::move(db)) {}

  // The connection to run a call on: the same one, or a new one when it was lost.
  LogResult<Connection*> ready(const char* operation) {
    if (!db_.broken()) return {&db_, std::nullopt};
    auto opened = Connection::open(conninfo_);
    if (!opened.ok()) return {nullptr, LogError{operation, opened.error->message}};
    db_ = std::move(opened.value);
    return {&db_, std::nullopt};
  }
  Connection& db() { return db_; }

 private:
  std::string conninfo_;
  Connection db_;
};

// The id a RETURNING statement gave, or 0 when it returned no row.
inline LogResult<RowId> returnedId(LogResult<Result> result) {
  if (!result.ok()) return failed<RowId>(result.error);
  return {result.value.rows() > 0 ? result.value.int64(0, 0) : 0, std::nullopt};
}

inline int intAt(const Result& r, int row, int column) { return static_cast<int>(r.int64(row, column)); }
inline bool boolAt(const Result& r, int row, int column) { return r.text(row, column) == "t"; }

template <typename Row, typename Read>
LogResult<std::vector<Row>> collect(LogResult<Result> result, Read read) {
  if (!result.ok()) return failed<std::vector<Row>>(result.error);
  LogResult<std::vector<Row>> out;
  out.value.reserve(static_cast<std::size_t>(result.value.rows()));
  for (int i = 0; i < result.value.rows(); ++i) out.value.push_back(read(result.value, i));
  return out;
}

// The columns id, sort_session_id, cell_id, captured_ms, r, v, t, instrument_verdict, grade,
// manual, removed, replaced, replaces from `first` on.
inline CaptureRow captureRowAt(const Result& s, int i, int first = 0) {
  CaptureRow row;
  row.id = s.int64(i, first + 0);
  row.sortSession = s.int64(i, first + 1);
  row.capture.cellId = s.text(i, first + 2);
  row.capture.capturedMs = s.int64(i, first + 3);
  row.capture.resistanceMilliohm = s.real(i, first + 4);
  row.capture.voltageVolt = s.real(i, first + 5);
  row.capture.temperatureCelsius = s.optionalReal(i, first + 6);
  row.capture.instrumentVerdict = intAt(s, i, first + 7);
  row.capture.grade = s.text(i, first + 8);
  row.capture.manual = boolAt(s, i, first + 9);
  row.removed = boolAt(s, i, first + 10);
  row.replaced = boolAt(s, i, first + 11);
  row.replaces = s.optionalInt64(i, first + 12);
  return row;
}

// A new row's id, taken from its table's sequence, is also its local id when the store itself
// is the bench's log: VNK_NEW_ROW("session") after the SELECT list of an INSERT ... SELECT.
#define VNK_NEW_ROW(table) " FROM (SELECT nextval(pg_get_serial_sequence('" table "', 'id')) AS id) AS n"

}  // namespace varnodek::log::pg
