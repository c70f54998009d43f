// Two programs on one log file: two connections opening and writing at the same time, each
// waiting out the other's lock; every row of both must arrive. A lock held past the wait is
// a failure to try again, a file deleted or replaced under the log one that writes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include <functional>

#include "log_fixture.h"

namespace varnodek::log::testing {

// Each writer thread opens its own connection and tags its rows with its own number. Once both
// have ended, a third connection reads everything back and checks counts, order and content for
// each writer.
TEST(LogConcurrency, TwoConnectionsWritingAtOnceLoseNothing) {
  constexpr int kWriters = 2;
  constexpr int kReadings = 400;
  constexpr int kRecords = 200;
  TempFolder folder;
  const std::string path = folder.file("log.sqlite");

  std::latch start(kWriters);
  // Sized before the threads start, and each thread touches only its own element, so no mutex is
  // needed. A failure travels back as text because an ASSERT inside a thread would leave only that
  // thread's lambda, not the test.
  std::vector<std::string> failures(kWriters);
  std::vector<RowId> sessions(kWriters), downloads(kWriters);
  std::vector<std::thread> writers;
  writers.reserve(kWriters);
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&, w] {
      start.arrive_and_wait();  // both open the same new file at once
      auto opened = openSqliteLog(path, kNowMs);
      if (!opened.log) {
        failures[w] = "open: " + opened.detail;
        return;
      }
      MeasurementLog& log = *opened.log;
      sessions[w] = log.beginSession({w, "COM" + std::to_string(w + 1), ""}).value;
      downloads[w] = log.beginDownload(sessions[w], {w, w, kRecords}).value;
      for (int i = 0; i < kReadings && failures[w].empty(); ++i) {
        LiveReading reading;
        reading.hostTimeMs = i;
        // The cast keeps only the low byte, so 300 is stored as 44 and the bytes repeat after 256
        // readings. The check below therefore compares by position, which also proves that each
        // writer's order was kept.
        reading.raw = {static_cast<std::uint8_t>(w), static_cast<std::uint8_t>(i)};
        if (const auto id = log.appendReading(sessions[w], reading); !id.ok()) failures[w] = id.error->message;
        // Records stop after the first 200 turns, so readings and records alternate up to there
        // and readings go on alone.
        if (i < kRecords) {
          StoredRecord record;
          record.number = i;
          if (const auto id = log.appendRecord(downloads[w], record); !id.ok()) failures[w] = id.error->message;
        }
      }
      if (const auto end = log.endDownload(downloads[w], kReadings, DownloadEnd::kComplete); !end.ok())
        failures[w] = end.error->message;
    });
  }
  for (auto& t : writers) t.join();
  for (int w = 0; w < kWriters; ++w) ASSERT_EQ(failures[w], "") << "writer " << w;

  auto opened = openSqliteLog(path, kNowMs);
  ASSERT_TRUE(opened.log) << opened.detail;
  EXPECT_EQ(opened.log->sessions({}).value.size(), static_cast<std::size_t>(kWriters));
  for (int w = 0; w < kWriters; ++w) {
    EXPECT_EQ(opened.log->readingCount(sessions[w]).value, kReadings);
    // Asks for up to 800 rows where 400 are expected, so that doubled rows would show in the size
    // instead of being cut off.
    const auto readings = opened.log->readings(sessions[w], 0, 2 * kReadings);
    ASSERT_EQ(readings.value.size(), static_cast<std::size_t>(kReadings)) << "writer " << w;
    for (int i = 0; i < kReadings; ++i) {
      EXPECT_EQ(readings.value[i].reading.raw,
                (std::vector<std::uint8_t>{static_cast<std::uint8_t>(w), static_cast<std::uint8_t>(i)}));
    }
    const auto download = opened.log->download(downloads[w]).value;
    ASSERT_TRUE(download);
    EXPECT_EQ(download->recordCount, kRecords);
    EXPECT_EQ(download->end, DownloadEnd::kComplete);
    EXPECT_EQ(opened.log->records(downloads[w]).value.size(), static_cast<std::size_t>(kRecords));
  }
  opened.log.reset();
  EXPECT_EQ(integrity(path), "ok");
}

class LogHeldOrGone : public LogTest {};

TEST_F(LogHeldOrGone, ALockHeldPastTheWaitIsBusyAndTheSameWriteLaterGoesIn) {
  const RowId s = session();
  log_->setBusyWaitMs(20);
  EXPECT_EQ(log_->busyWaitMs(), 20);
  auto other = sqlite::Database::open(path_);
  ASSERT_TRUE(other.ok());
  // IMMEDIATE takes the write lock at once. A plain BEGIN would take none until its first write,
  // and the append below would go through.
  ASSERT_TRUE(other.value.exec("BEGIN IMMEDIATE", "hold the lock").ok());
  const LiveReading reading{5, {}, 1, {1}};
  const auto held = log_->appendReading(s, reading);
  ASSERT_FALSE(held.ok());
  EXPECT_EQ(held.error->kind, LogErrorKind::kBusy) << held.error->message;
  const auto record = log_->beginDownload(s, {6, 0, 1});
  ASSERT_FALSE(record.ok());
  EXPECT_EQ(record.error->kind, LogErrorKind::kBusy);

  ASSERT_TRUE(other.value.exec("ROLLBACK", "let go").ok());
  EXPECT_TRUE(log_->appendReading(s, reading).ok());
  // The reading was tried twice, so a count of 1 shows that the busy attempt left no row behind.
  EXPECT_EQ(log_->readingCount(s).value, 1);
}

TEST_F(LogHeldOrGone, AFileDeletedOrReplacedUnderTheLogIsGoneAndNothingIsWritten) {
  struct Case {
    const char* name;
    std::function<void(const std::string& path)> act;
  };
  const Case cases[] = {
      {"deleted", [](const std::string& p) { std::filesystem::remove(p); }},
      {"renamed", [](const std::string& p) { std::filesystem::rename(p, p + ".old"); }},
      {"replaced",
       [](const std::string& p) {
         // Afterwards the path exists again but names a different file, so finding something at
         // the path is not enough to tell that the log's own file is still there.
         std::filesystem::rename(p, p + ".old");
         writeFile(p, "");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reopen();
    const RowId s = session();
    // Checked before the act too, so that the change to true can only come from it.
    EXPECT_FALSE(log_->gone());
    c.act(path_);
    EXPECT_TRUE(log_->gone());
    const auto after = log_->appendReading(s, LiveReading{1, {}, 1, {1}});
    ASSERT_FALSE(after.ok());
    EXPECT_EQ(after.error->kind, LogErrorKind::kGone) << after.error->message;
    EXPECT_EQ(log_->readingCount(s).value, 0) << "nothing went into the file that is on no disk";
    log_.reset();
    std::filesystem::remove(path_);
    // Leftovers of one case must not lie beside the next case's new database, which has the same
    // name. Removing a file that does not exist is no error, so one clean-up serves all three
    // cases.
    for (const char* suffix : {"-wal", "-shm", ".old", ".old-wal", ".old-shm"}) std::filesystem::remove(path_ + suffix);
  }
}

}  // namespace varnodek::log::testing
