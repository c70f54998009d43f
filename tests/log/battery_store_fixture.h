// The stores the battery-record cases run on: each makes a fresh store, opens it again, opens
// it for reading only, and opens a log an older program left. The SQLite store is the one
// today; a server store adds its own maker and runs the same cases (battery_store_test.cpp).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "log/battery_records.h"
#include "log_fixture.h"

namespace varnodek::log::testing {

class SqliteBatteryStore {
 public:
  SqliteBatteryStore() : path_(folder_.file("log.sqlite")) {}

  std::unique_ptr<MeasurementLog> open() {
    auto opened = openSqliteLog(path_, kNowMs);
    EXPECT_TRUE(opened.log) << opened.detail;
    return std::move(opened.log);
  }
  std::unique_ptr<MeasurementLog> openForReading() {
    auto opened = openSqliteLogForReading(path_);
    EXPECT_TRUE(opened.log) << opened.detail;
    return std::move(opened.log);
  }
  // (Each of these replaces the store's log: close it first.)
  // The committed log of an older schema (3, 4 or 5), made by that program, opened and upgraded.
  std::unique_ptr<MeasurementLog> openOlder(int version) {
    const std::string fixture = std::string(VARNODEK_LOG_FIXTURES) + "/log-v" + std::to_string(version) + ".sqlite";
    removeLog();
    std::filesystem::copy_file(fixture, path_);
    return open();
  }
  // An older log (schema 3) holding packs: two of one session, the second leaving a cell out.
  std::unique_ptr<MeasurementLog> openOlderWithPacks() {
    removeLog();
    makeVersionFile(path_, 3, R"sql(
INSERT INTO sort_session (id, name, profile_json, started_ms) VALUES (1, 'old', '{}', 100);
INSERT INTO capture (id, sort_session_id, cell_id, captured_ms, r, v, t, instrument_verdict, grade, manual)
VALUES (1, 1, 'P1', 110, 20.0, 3.6, NULL, 1, 'A', 0), (2, 1, 'P2', 120, 21.0, 3.6, NULL, 1, 'A', 0),
       (3, 1, 'P3', 130, 22.0, 3.6, NULL, 1, 'A', 0), (4, 1, '', 140, 23.0, 3.6, NULL, 1, 'A', 0);
INSERT INTO pack (id, sort_session_id, made_ms, series, parallel, match_voltage, voltage_limit, spread_mohm, spread_pct)
VALUES (1, 1, 200, 3, 1, 0, 0, 0, 0), (2, 1, 300, 2, 1, 0, 0, 0, 0);
INSERT INTO pack_cell (pack_id, grp, position, capture_id, cell_id, r, v)
VALUES (1, 1, 1, 1, 'P1', 20.0, 3.6), (1, 2, 1, 2, 'P2', 21.0, 3.6), (1, 3, 1, 3, 'P3', 22.0, 3.6),
       (2, 1, 1, 1, 'P1', 20.0, 3.6), (2, 2, 1, 3, 'P3', 22.0, 3.6);
)sql");
    return open();
  }

 private:
  // The caller has closed it.
  void removeLog() {
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path_ + suffix);
  }

  TempFolder folder_;
  std::string path_;
};

}  // namespace varnodek::log::testing
