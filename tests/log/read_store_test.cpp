// What the windows and the command line read with a server: every bench's rows with the bench's
// name while it answers, the bench's own log and the reason while it does not, and the server
// tried again only after a wait; nothing written through the reader.
#include "log/read_store.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "log/battery_records.h"
#include "log/sqlite_log.h"
#include "support/pg_test.h"
#include "support/two_benches.h"

namespace varnodek::log {
namespace {

using testing::kBenchOne;
using testing::kBenchTwo;
using testing::kSharedCell;

class ReadStoreTest : public testing::PgServerTest {
 protected:
  void SetUp() override {
    PgServerTest::SetUp();
    folder_ =
        std::filesystem::temp_directory_path() / ("varnodek-read-" + std::to_string(::getpid()) + "-" + database());
    std::filesystem::create_directories(folder_);
    local_ = openSqliteLog((folder_ / "log.sqlite").string(), 0).log;
    ASSERT_TRUE(local_);
  }
  void TearDown() override {
    local_.reset();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }

  std::filesystem::path folder_;
  std::unique_ptr<MeasurementLog> local_;
};

TEST_F(ReadStoreTest, WithoutAServerTheBenchsOwnLogIsRead) {
  ReadStore reads;
  const ReadChoice choice = reads.choose(local_.get(), 0);
  EXPECT_EQ(choice.source, ReadSource::kLocal);
  EXPECT_EQ(choice.store, local_.get());
  EXPECT_FALSE(reads.hasServer());
}

TEST_F(ReadStoreTest, TheServerListsEveryBenchsRowsWithTheBenchsNameAndTakesNoWrite) {
  ASSERT_EQ(testing::writeTwoBenches(conninfo()), "");
  ReadStore reads(conninfo());
  const ReadChoice choice = reads.choose(local_.get(), 0);
  ASSERT_EQ(choice.source, ReadSource::kServer) << choice.line;
  MeasurementLog& reader = *choice.store;

  const auto sessions = reader.sessions({});
  ASSERT_TRUE(sessions.ok());
  ASSERT_EQ(sessions.value.size(), 2u);
  EXPECT_EQ(sessions.value[0].bench, kBenchTwo.name) << "newest first, whichever bench";
  EXPECT_EQ(sessions.value[1].bench, kBenchOne.name);
  const auto downloads = reader.downloads({});
  ASSERT_TRUE(downloads.ok());
  ASSERT_EQ(downloads.value.size(), 2u);
  EXPECT_EQ(downloads.value[1].bench, kBenchOne.name);
  EXPECT_EQ(downloads.value[1].recordCount, 2);
  const auto sorting = reader.sortSessions({});
  ASSERT_TRUE(sorting.ok());
  ASSERT_EQ(sorting.value.size(), 2u);
  EXPECT_EQ(sorting.value[0].bench, kBenchTwo.name);

  // The battery both benches measured: one record, its history from both, its bench the latest's.
  BatteryRecords& records = *reader.batteryRecords();
  const auto shared = records.battery(kSharedCell);
  ASSERT_TRUE(shared.ok() && shared.value);
  EXPECT_EQ(shared.value->bench, kBenchTwo.name);
  const auto history = records.batteryHistory(kSharedCell);
  ASSERT_TRUE(history.ok());
  ASSERT_EQ(history.value.size(), 2u);
  EXPECT_EQ(history.value[0].bench, kBenchOne.name);
  EXPECT_EQ(history.value[1].bench, kBenchTwo.name);
  const auto page = records.batteryPage({}, {}, 0, 10);
  ASSERT_TRUE(page.ok());
  ASSERT_EQ(page.value.size(), 3u);  // OWN-1, OWN-2, SHARED-7
  EXPECT_EQ(page.value[0].bench, kBenchOne.name);
  EXPECT_EQ(page.value[1].bench, kBenchTwo.name);

  // A bench writes to its own log first: a write through the reader is refused, nothing stored.
  EXPECT_FALSE(reader.beginSession({5, "COM7", ""}).ok());
  EXPECT_FALSE(records.editBatteries({kSharedCell}, {.location = std::string("shelf")}, 5).ok());
  EXPECT_EQ(reader.sessions({}).value.size(), 2u);
  EXPECT_EQ(records.battery(kSharedCell).value->location, "");
  // The reader recorded no bench of its own.
  std::string benches;
  ASSERT_EQ(server().admin(database(), "SELECT count(*) FROM bench", {}, &benches), "");
  EXPECT_EQ(benches, "2");
}

TEST_F(ReadStoreTest, AServerThatStopsIsReplacedByTheBenchsLogUntilTheWaitIsOver) {
  ASSERT_EQ(testing::writeTwoBenches(conninfo()), "");
  ASSERT_TRUE(local_->beginSession({7, "COM9", ""}).ok());
  ReadStore reads(conninfo(), 2000);
  ASSERT_EQ(reads.choose(local_.get(), 1000).source, ReadSource::kServer);

  server().stop();
  const ReadChoice away = reads.choose(local_.get(), 2000);
  EXPECT_EQ(away.source, ReadSource::kLocalFallback);
  EXPECT_EQ(away.store, local_.get());
  EXPECT_EQ(away.problem, pg::ServerProblem::kRefused) << away.line;
  EXPECT_FALSE(away.line.empty());
  EXPECT_EQ(away.store->sessions({}).value.size(), 1u) << "the bench's own session";

  ASSERT_TRUE(server().start()) << server().failure();
  // Within the wait the server is not asked again: the reason stays the last one found.
  const ReadChoice waiting = reads.choose(local_.get(), 2000 + kReadRetryMs - 1);
  EXPECT_EQ(waiting.source, ReadSource::kLocalFallback);
  EXPECT_EQ(waiting.problem, pg::ServerProblem::kRefused);
  const ReadChoice back = reads.choose(local_.get(), 2000 + kReadRetryMs);
  ASSERT_EQ(back.source, ReadSource::kServer) << back.line;
  EXPECT_EQ(back.store->sessions({}).value.size(), 2u);

  // Another server chosen (none here) is read from at once.
  reads.setServer({});
  EXPECT_EQ(reads.choose(local_.get(), 0).source, ReadSource::kLocal);
}

TEST_F(ReadStoreTest, AServerOfANewerProgramIsNotReadAndSaysSo) {
  ASSERT_EQ(testing::writeTwoBenches(conninfo()), "");
  ASSERT_EQ(server().admin(database(), "INSERT INTO varnodek_schema_version (version) VALUES (99)"), "");
  ReadStore reads(conninfo());
  const ReadChoice choice = reads.choose(local_.get(), 0);
  EXPECT_EQ(choice.source, ReadSource::kLocalFallback);
  EXPECT_EQ(choice.problem, pg::ServerProblem::kNewerSchema);
  EXPECT_EQ(choice.store, local_.get());
}

}  // namespace
}  // namespace varnodek::log
