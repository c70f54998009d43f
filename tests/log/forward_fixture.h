// The forwarder's tests' pieces: a bench with its own log file written through the store and
// its engine, and a fixture on a real PostgreSQL that reads what the server holds.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "log/forward_engine.h"
#include "log/sqlite_log.h"
#include "log_fixture.h"
#include "support/pg_test.h"

namespace varnodek::log::testing {

using forward::ForwardEngine;

inline const pg::BenchIdentity kBenchA{"aaaaaaaa-aaaa-4aaa-8aaa-aaaaaaaaaaaa", "工位A"};
inline const pg::BenchIdentity kBenchB{"bbbbbbbb-bbbb-4bbb-8bbb-bbbbbbbbbbbb", "工位B"};

inline LiveReading reading(TimeMs at, double r) {
  LiveReading l;
  l.hostTimeMs = at;
  l.values.resistanceMilliohm.value = r;
  l.verdict = 1;
  l.raw = {0x01, 0x02, 0x03};
  return l;
}

inline StoredRecord record(int number) {
  StoredRecord s;
  s.hostTimeMs = kNowMs + number;
  s.number = number;
  s.year = 24;
  s.month = 3;
  s.day = 5;
  s.values.resistanceMilliohm.value = 20.0 + number / 100.0;
  s.raw = {0xA5, static_cast<std::uint8_t>(number & 0xFF)};
  return s;
}

// One bench: its own log file, written through the store as the program writes it.
class Bench {
 public:
  explicit Bench(const std::string& conninfo, const pg::BenchIdentity& identity)
      : path_(folder_.file("log.sqlite")) {
    auto opened = openSqliteLog(path_, kNowMs);
    EXPECT_TRUE(opened.log) << opened.detail;
    log_ = std::move(opened.log);
    engine_ = std::make_unique<ForwardEngine>(path_, conninfo, identity);
  }
  MeasurementLog& log() { return *log_; }
  ForwardEngine& engine() { return *engine_; }
  const std::string& path() const { return path_; }

  // A session of live readings and a download of records, every row committed locally.
  void measure(int readings, int records) {
    const RowId session = log_->beginSession({kNowMs, "COM3", "/dev/ttyUSB0"}).value;
    for (int i = 0; i < readings; ++i) ASSERT_TRUE(log_->appendReading(session, reading(kNowMs + i, 20 + i % 7)).ok());
    const RowId download = log_->beginDownload(session, {kNowMs, 2, records}).value;
    for (int n = 1; n <= records; ++n) ASSERT_TRUE(log_->appendRecord(download, record(n)).ok());
    ASSERT_TRUE(log_->endDownload(download, kNowMs + records, DownloadEnd::kComplete).ok());
  }

  std::int64_t pending() {
    const auto p = engine_->pending();
    EXPECT_TRUE(p.ok()) << (p.error ? p.error->message : "");
    return p.value;
  }

 private:
  TempFolder folder_;
  std::string path_;
  std::unique_ptr<MeasurementLog> log_;
  std::unique_ptr<ForwardEngine> engine_;
};

class ForwardTest : public varnodek::testing::PgServerTest {
 protected:
  std::string value(const std::string& sql) {
    std::string out;
    EXPECT_EQ(server().admin(database(), "SELECT string_agg(x::text, ',') FROM (" + sql + ") AS q(x)", {}, &out), "");
    return out;
  }
  void drained(Bench& bench) {
    const auto done = bench.engine().drain(kNowMs);
    ASSERT_TRUE(done.ok()) << done.error->message;
    EXPECT_EQ(bench.pending(), 0);
  }
  // What the server holds of the measurements: readings, the sessions' counts, records in
  // order, the downloads' counts and ends.
  void expectMeasured(int readings, int records) {
    EXPECT_EQ(value("SELECT count(*) FROM reading"), std::to_string(readings));
    EXPECT_EQ(value("SELECT count(DISTINCT local_id) FROM reading"), std::to_string(readings));
    EXPECT_EQ(value("SELECT reading_count FROM session"), std::to_string(readings));
    EXPECT_EQ(value("SELECT count(*) FROM record"), std::to_string(records));
    EXPECT_EQ(value("SELECT record_count FROM download"), std::to_string(records));
    EXPECT_EQ(value("SELECT end_kind FROM download"), std::to_string(static_cast<int>(DownloadEnd::kComplete)));
    EXPECT_EQ(value("SELECT count(*) FROM record AS r JOIN record AS s ON s.download_id = r.download_id"
                    " AND s.local_id > r.local_id AND s.number < r.number"),
              "0")
        << "records in order";
  }
};

}  // namespace varnodek::log::testing
