// A large measurement log with one damaged page among its readings, as a disk leaves one:
// past the size the open checks whole, so it opens, and a query fails only once it reaches
// the page. One session of live readings with valid replies; the damage a fraction of the way in.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "log/sqlite_db.h"
#include "log/sqlite_log.h"
#include "log/stored_reply.h"
#include "protocol/reply.h"

namespace varnodek::testing {

struct DamagedLog {
  log::RowId session = 0;
  int readings = 0;
  int firstDamagedReading = 0;  // about where the damage starts, counted from 1
};

// A little more than the 32 MB the open checks whole.
inline constexpr int kLargeLogReadings = 560000;

// The log at path (made new) with its damage at `fraction` of the readings.
inline DamagedLog makeLogWithDamagedPage(const std::string& path, double fraction) {
  DamagedLog out;
  {
    auto opened = log::openSqliteLog(path, 0);
    EXPECT_TRUE(opened.log) << opened.detail;
    if (!opened.log) return out;
    out.session = opened.log->beginSession({1'700'000'000'000, "COM1", "/dev/ttyUSB0"}).value;
  }
  {
    auto db = log::sqlite::Database::open(path);
    EXPECT_TRUE(db.ok());
    auto insert = log::sqlite::Statement::prepare(
        db.value,
        "INSERT INTO reading (session_id, host_ms, r, r_kind, v, v_kind, t, t_kind, verdict, raw) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)",
        "fill the log");
    EXPECT_TRUE(insert.ok());
    EXPECT_TRUE(db.value.exec("BEGIN", "fill the log").ok());
    for (int i = 0; i < kLargeLogReadings; ++i) {
      LiveFields f;
      f.resistance = static_cast<std::uint16_t>(20000 + i % 5000);
      f.voltage = static_cast<std::uint16_t>(3600 + i % 200);
      f.temperature = 250;
      f.verdict = 1;
      const auto raw = encodeLiveReply(1, f);
      RxBuffer buf{};
      takeIn(buf, raw.data(), raw.size());
      const log::LiveReading r = log::liveReadingOf(buf, raw.size(), 1'700'000'000'000 + 1000LL * i);
      log::sqlite::Statement& s = insert.value;
      log::sqlite::StatementScope scope(s);
      s.bind(1, out.session);
      s.bind(2, r.hostTimeMs);
      const Quantity* q[] = {&r.values.resistanceMilliohm, &r.values.voltageVolt, &r.values.temperatureCelsius};
      for (int k = 0; k < 3; ++k) {
        s.bind(3 + 2 * k, q[k]->value);
        s.bind(4 + 2 * k, static_cast<int>(q[k]->sentinel));
      }
      s.bind(9, r.verdict);
      s.bindBlob(10, r.raw);
      EXPECT_TRUE(s.run().ok());
    }
    EXPECT_TRUE(db.value
                    .exec(("UPDATE session SET reading_count = " + std::to_string(kLargeLogReadings)).c_str(),
                          "count the readings")
                    .ok());
    EXPECT_TRUE(db.value.exec("COMMIT", "fill the log").ok());
  }
  out.readings = kLargeLogReadings;
  EXPECT_GT(std::filesystem::file_size(path), 32u * 1024 * 1024);

  // The leaf page of the readings' table the fraction falls on, in the order rows were added.
  std::int64_t page = 0, leaves = 0, pageSize = 4096;
  {
    auto db = log::sqlite::Database::open(path);
    auto count = log::sqlite::Statement::prepare(
        db.value, "SELECT count(*) FROM dbstat WHERE name = 'reading' AND pagetype = 'leaf'", "count the pages");
    EXPECT_TRUE(count.ok() && count.value.step().value);
    leaves = count.value.int64(0);
    count.value.reset();
    auto pick = log::sqlite::Statement::prepare(
        db.value,
        "SELECT pageno FROM dbstat WHERE name = 'reading' AND pagetype = 'leaf' ORDER BY pageno LIMIT 1 OFFSET ?1",
        "pick a page");
    pick.value.bind(1, static_cast<std::int64_t>(static_cast<double>(leaves) * fraction));
    EXPECT_TRUE(pick.value.step().value);
    page = pick.value.int64(0);
    pick.value.reset();
    auto size = log::sqlite::Statement::prepare(db.value, "PRAGMA page_size", "page size");
    EXPECT_TRUE(size.value.step().value);
    pageSize = size.value.int64(0);
    size.value.reset();
  }
  out.firstDamagedReading = static_cast<int>(static_cast<double>(kLargeLogReadings) * fraction);
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(static_cast<std::streamoff>((page - 1) * pageSize));
  const std::string junk(static_cast<std::size_t>(pageSize), '\xEE');
  file.write(junk.data(), static_cast<std::streamsize>(junk.size()));
  EXPECT_TRUE(file.good());
  return out;
}

}  // namespace varnodek::testing
