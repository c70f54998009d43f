// The server store: the shared store suites on a real PostgreSQL, then what only a server of
// several benches has: every bench's rows in the lists with its name, one battery's history
// from two benches, edits resolved by time, a newer schema refused, two benches upgrading at
// once, and a server connection lost in the middle of a write reported as a value.
#include "log/pg_store.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "log/battery_records.h"
#include "log/pg_schema.h"
#include "store_fixture.h"
#include "support/pg_test.h"

namespace varnodek::log::testing {

namespace {

using varnodek::testing::testServer;

constexpr TimeMs kOpenedMs = 1709600523000;
// A bench is known by its id, and the name is only what lists show: a later test opens the id of
// kBench2 under another name.
const pg::BenchIdentity kBench1{"11111111-1111-4111-8111-111111111111", "工位1"};
const pg::BenchIdentity kBench2{"22222222-2222-4222-8222-222222222222", "bench 2"};

// A failed open is recorded but does not stop the test, so callers assert that the pointer is set
// before they use it.
std::unique_ptr<MeasurementLog> openAs(const std::string& conninfo, const pg::BenchIdentity& bench) {
  auto opened = pg::openServerStore(conninfo, bench, kOpenedMs);
  EXPECT_TRUE(opened.ok()) << (opened.error ? opened.error->message : "");
  return std::move(opened.value);
}

// A fresh database of the program's one test server, opened as bench 1.
class ServerUnderTest final : public StoreUnderTest {
 public:
  // ASSERT macros return from their function and cannot be used in a constructor, so failures are
  // recorded with EXPECT and an empty database_ tells open to give up.
  ServerUnderTest() {
    EXPECT_TRUE(testServer().start()) << testServer().failure();
    database_ = testServer().freshDatabase();
    EXPECT_FALSE(database_.empty()) << testServer().failure();
  }
  // Each call opens the same database, so a suite that closes its store and opens it again finds
  // the rows it wrote before.
  std::unique_ptr<MeasurementLog> open() override {
    if (database_.empty()) return nullptr;
    return openAs(testServer().conninfo(database_), kBench1);
  }
  std::string integrity() override { return "ok"; }

 private:
  std::string database_;
};

}  // namespace

// Stands outside the unnamed namespaces so that it can be linked to from other source files. The
// static is built on the first call, which makes it ready even if it is asked for during start-up,
// and its factory makes a new ServerUnderTest, and so a fresh database, each time.
const StoreKind& storeUnderTest() {
  static const StoreKind kind{"Server", [] { return std::make_unique<ServerUnderTest>(); }};
  return kind;
}

namespace {

class ServerStoreTest : public varnodek::testing::PgServerTest {
 protected:
  // Returns the query's first column as one comma-separated string; with several rows the order is
  // up to an ORDER BY in sql.
  std::string column(const std::string& sql) {
    std::string value;
    const std::string error =
        server().admin(database(), "SELECT string_agg(x::text, ',') FROM (" + sql + ") AS q(x)", {}, &value);
    EXPECT_EQ(error, "");
    return value;
  }
  // Only the cell, the time and the resistance vary between tests, as these decide which capture
  // is the latest and how it is recognised.
  Capture capture(const std::string& cell, TimeMs at, double r) {
    Capture c;
    c.cellId = cell;
    c.capturedMs = at;
    c.resistanceMilliohm = r;
    c.voltageVolt = 3.6;
    c.grade = "A";
    return c;
  }
};

TEST_F(ServerStoreTest, ListsGatherEveryBenchsRowsWithItsName) {
  auto one = openAs(conninfo(), kBench1);
  auto two = openAs(conninfo(), kBench2);
  ASSERT_TRUE(one && two);
  // Bench 1 starts at 1000 and bench 2 at 2000, so a list with the newest first has to show bench
  // 2 on top whichever store is asked.
  const RowId s1 = one->beginSession({1000, "COM3", "/dev/ttyUSB0"}).value;
  const RowId s2 = two->beginSession({2000, "COM4", "/dev/ttyUSB1"}).value;
  ASSERT_TRUE(one->beginDownload(s1, {1100, 0, 5}).ok());
  ASSERT_TRUE(two->beginDownload(s2, {2100, 1, 5}).ok());
  ASSERT_TRUE(two->beginSortSession({"crate 7", "{}", 3000}).ok());

  // Newest first, whichever bench it came from; each row names its bench.
  const auto sessions = one->sessions({});
  ASSERT_TRUE(sessions.ok()) << sessions.error->message;
  ASSERT_EQ(sessions.value.size(), 2u);
  EXPECT_EQ(sessions.value[0].bench, "bench 2");
  EXPECT_EQ(sessions.value[1].bench, "工位1");
  const auto downloads = two->downloads({});
  ASSERT_EQ(downloads.value.size(), 2u);
  EXPECT_EQ(downloads.value[0].bench, "bench 2");
  EXPECT_EQ(downloads.value[1].bench, "工位1");
  // The port was given to the session and not to the download, so the list has to fetch it from
  // there.
  EXPECT_EQ(downloads.value[1].port, "COM3");
  const auto sorts = one->sortSessions({});
  ASSERT_EQ(sorts.value.size(), 1u);
  EXPECT_EQ(sorts.value[0].bench, "bench 2");

  // A bench renamed: its rows show the new name everywhere.
  auto renamed = openAs(conninfo(), pg::BenchIdentity{kBench2.id, "bench 2 (east)"});
  ASSERT_TRUE(renamed);
  // The store one was opened before the renaming and has not been opened again, yet it shows the
  // new name for a session begun under the old one.
  EXPECT_EQ(one->sessions({}).value[0].bench, "bench 2 (east)");
}

TEST_F(ServerStoreTest, EveryRowCarriesItsBenchAndALocalIdUnderAUniqueKey) {
  auto one = openAs(conninfo(), kBench1);
  ASSERT_TRUE(one);
  const RowId s = one->beginSession({1000, "COM3", ""}).value;
  ASSERT_TRUE(one->appendReading(s, {}).ok());
  EXPECT_EQ(column("SELECT bench_id FROM reading"), kBench1.id);
  // A row sent again under the same bench and local id is refused by the key, not doubled.
  const std::string error = server().admin(
      database(),
      "INSERT INTO reading (bench_id, local_id, session_id, host_ms, r_kind, v_kind, t_kind, verdict, raw)"
      " SELECT bench_id, local_id, session_id, host_ms, r_kind, v_kind, t_kind, verdict, raw FROM reading");
  // The insert goes around the store, so the refusal comes from the table's own key and would hold
  // against any client.
  EXPECT_NE(error.find("duplicate key"), std::string::npos) << error;
  EXPECT_EQ(column("SELECT count(*) FROM reading"), "1");
}

TEST_F(ServerStoreTest, OpeningMarksOnlyThisBenchsRunningDownloadsInterrupted) {
  auto one = openAs(conninfo(), kBench1);
  auto two = openAs(conninfo(), kBench2);
  ASSERT_TRUE(one && two);
  const RowId d1 = one->beginDownload(one->beginSession({1000, "COM3", ""}).value, {1100, 0, 5}).value;
  const RowId d2 = two->beginDownload(two->beginSession({2000, "COM4", ""}).value, {2100, 0, 5}).value;
  // Drops the store with d1 still running, as when a program ends in the middle of a download. The
  // next open under the same id is what marks it.
  one.reset();
  auto again = openAs(conninfo(), kBench1);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->download(d1).value->end, DownloadEnd::kInterrupted);
  // An end without a value means that the download is still running. Were all open downloads
  // marked, bench 1 starting up would cut off the work of bench 2.
  EXPECT_FALSE(again->download(d2).value->end.has_value()) << "bench 2 is still downloading";
  EXPECT_TRUE(two->appendRecord(d2, StoredRecord{}).ok());
}

TEST_F(ServerStoreTest, OneBatteryCapturedAtTwoBenchesHasBothInItsHistory) {
  auto one = openAs(conninfo(), kBench1);
  auto two = openAs(conninfo(), kBench2);
  ASSERT_TRUE(one && two);
  const RowId sort1 = one->beginSortSession({"in", "{}", 1000}).value;
  const RowId sort2 = two->beginSortSession({"recheck", "{}", 5000}).value;
  ASSERT_TRUE(one->appendCapture(sort1, capture("C-001", 1100, 21.5)).ok());
  ASSERT_TRUE(two->appendCapture(sort2, capture("C-001", 5100, 23.0)).ok());

  // Both stores must give the same answer, oldest capture first: 21.5 at 1100 from bench 1, then
  // 23.0 at 5100 from bench 2.
  for (MeasurementLog* bench : {one.get(), two.get()}) {
    const auto history = bench->batteryRecords()->batteryHistory("C-001");
    ASSERT_TRUE(history.ok()) << history.error->message;
    ASSERT_EQ(history.value.size(), 2u);
    EXPECT_EQ(history.value[0].bench, "工位1");
    EXPECT_EQ(history.value[0].sessionName, "in");
    EXPECT_EQ(history.value[1].bench, "bench 2");
    EXPECT_EQ(history.value[1].capture.capture.resistanceMilliohm, 23.0);
    const auto battery = bench->batteryRecords()->battery("C-001");
    ASSERT_TRUE(battery.value);
    EXPECT_EQ(battery.value->resistanceMilliohm, 23.0) << "the latest capture of either bench";
  }
  // The two captures share a cell id and so belong to one battery row, not to one for each bench.
  EXPECT_EQ(column("SELECT count(*) FROM battery"), "1");
  // Unfinished sessions are each bench's own to take up again.
  ASSERT_EQ(one->unfinishedSortSessions().value.size(), 1u);
  // Bench 2 has an unfinished session too; it must not be offered here, where bench 1 could go on
  // writing to it.
  EXPECT_EQ(one->unfinishedSortSessions().value[0].id, sort1);
}

TEST_F(ServerStoreTest, EditsOfOneFieldFromTwoBenchesResolveByTimeAndBothAreKept) {
  auto one = openAs(conninfo(), kBench1);
  auto two = openAs(conninfo(), kBench2);
  ASSERT_TRUE(one && two);
  ASSERT_TRUE(one->appendCapture(one->beginSortSession({"s", "{}", 1000}).value, capture("C-9", 1100, 20)).ok());
  BatteryEdit toShelf;
  toShelf.location = "箱3";
  BatteryEdit toBin;
  toBin.location = "箱7";
  toBin.notes = "dent";
  // Bench 2's edit was made later but reaches the server first.
  ASSERT_TRUE(two->batteryRecords()->editBatteries({"C-9"}, toBin, 3000).ok());
  // Sent second but stamped 2000, before the 3000 already stored. It must enter the history
  // without replacing the location, and the notes, which it does not set, must stay.
  ASSERT_TRUE(one->batteryRecords()->editBatteries({"C-9"}, toShelf, 2000).ok());

  const auto seen = one->batteryRecords()->battery("C-9");
  ASSERT_TRUE(seen.value);
  EXPECT_EQ(seen.value->location, "箱7") << "the later edit wins, whatever the order of arrival";
  EXPECT_EQ(seen.value->notes, "dent");
  const auto history = two->batteryRecords()->batteryHistory("C-9");
  // Picks only the location changes out of the history, leaving out the capture and the notes.
  // They come in order of edit time, so 箱3 of 2000 stands before 箱7 of 3000 although it arrived
  // later.
  std::vector<std::string> locations;
  for (const BatteryEvent& e : history.value)
    if (e.kind == BatteryEventKind::kChange && e.change.field == BatteryField::kLocation)
      locations.push_back(e.change.newValue + "@" + e.bench);
  EXPECT_EQ(locations, (std::vector<std::string>{"箱3@工位1", "箱7@bench 2"}));
}

TEST_F(ServerStoreTest, AServerWithANewerSchemaIsRefusedAndLeftAlone) {
  // The store returned is a temporary and closes at the end of this statement. What stays is the
  // schema and the row of bench 1.
  ASSERT_TRUE(openAs(conninfo(), kBench1));
  ASSERT_EQ(server().admin(database(), "INSERT INTO varnodek_schema_version (version) VALUES (99)"), "");
  // Opened as the other bench, so a write made before the refusal would show as a second row in
  // bench.
  auto refused = pg::openServerStore(conninfo(), kBench2, kOpenedMs);
  EXPECT_FALSE(refused.ok());
  EXPECT_EQ(refused.problem, pg::ServerProblem::kNewerSchema);
  EXPECT_FALSE(refused.value);
  EXPECT_NE(refused.error->message.find("99"), std::string::npos) << refused.error->message;
  EXPECT_EQ(refused.error->message.find('\n'), std::string::npos) << "one line";
  EXPECT_EQ(column("SELECT count(*) FROM bench"), "1") << "the refused bench wrote nothing";
}

TEST_F(ServerStoreTest, TwoBenchesUpgradingAtOnceMakeTheSchemaOnce) {
  // launch::async makes both opens run at the same time. Under the default policy they could be
  // put off until get and run one after the other.
  auto first = std::async(std::launch::async, [&] { return pg::openServerStore(conninfo(), kBench1, kOpenedMs); });
  auto second = std::async(std::launch::async, [&] { return pg::openServerStore(conninfo(), kBench2, kOpenedMs); });
  const auto a = first.get();
  const auto b = second.get();
  EXPECT_TRUE(a.ok()) << a.error->message;
  EXPECT_TRUE(b.ok()) << b.error->message;
  std::string everyStep;
  // Builds 1,2 and so on up to the program's own version, so the test keeps working when a step is
  // added. A step recorded twice or left out would change the string.
  for (int v = 1; v <= pg::serverSchemaVersionOfProgram(); ++v) everyStep += (v > 1 ? "," : "") + std::to_string(v);
  EXPECT_EQ(column("SELECT version FROM varnodek_schema_version ORDER BY version"), everyStep);
  EXPECT_EQ(column("SELECT count(*) FROM bench"), "2");
}

// The store's backend ended while its write waits inside a transaction: the write is an error
// value, nothing of it is kept, and the next call connects again and works.
TEST_F(ServerStoreTest, AConnectionLostInTheMiddleOfAWriteIsAnErrorAndTheNextCallReconnects) {
  auto store = openAs(conninfo(), kBench1);
  ASSERT_TRUE(store);
  const RowId s = store->beginSession({1000, "COM3", ""}).value;
  pg::Connection holder = connect();
  pg::Transaction hold(holder, "hold the session row");
  ASSERT_TRUE(hold.begin().ok());
  // FOR UPDATE keeps the session row locked until hold ends, which stops the store halfway through
  // its own transaction.
  ASSERT_TRUE(holder.run("SELECT id FROM session WHERE id = $1 FOR UPDATE", pg::Params().integer(s), "lock").ok());

  // The reading is inserted, then its count waits for the row lock the holder has.
  auto append = std::async(std::launch::async, [&] { return store->appendReading(s, {}).error; });
  std::string waiting;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (waiting.empty() && std::chrono::steady_clock::now() < deadline) {
    // The store's backend is found by what it is doing: waiting for a lock in this database. While
    // nobody waits the query has no rows and waiting stays empty, so the loop asks again until the
    // deadline.
    server().admin(database(),
                   "SELECT a.pid FROM pg_stat_activity AS a WHERE a.datname = current_database()"
                   " AND a.wait_event_type = 'Lock'",
                   {}, &waiting);
    if (waiting.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_FALSE(waiting.empty()) << "the write never waited for the lock";
  ASSERT_TRUE(server().terminateBackend(std::stoi(waiting)));
  // get returns once the append has given up, so the checks below look at a finished write.
  const std::optional<LogError> error = append.get();
  ASSERT_TRUE(error.has_value()) << "a lost connection reported as success";
  EXPECT_EQ(error->operation, "append reading");
  // The row must be released before the store tries again, or the next append would wait on the
  // same lock.
  ASSERT_TRUE(hold.commit().ok());

  EXPECT_EQ(column("SELECT count(*) FROM reading"), "0") << "the reading of the lost transaction was kept";
  const auto again = store->appendReading(s, {});
  EXPECT_TRUE(again.ok()) << again.error->message;
  // One reading, the second attempt's: the first was rolled back with its backend and was not sent
  // again on reconnecting.
  EXPECT_EQ(store->readingCount(s).value, 1);
}

TEST_F(ServerStoreTest, AServerThatIsAwayIsAnErrorForEveryCallAndTheStoreComesBackWithIt) {
  auto store = openAs(conninfo(), kBench1);
  ASSERT_TRUE(store);
  const RowId s = store->beginSession({1000, "COM3", ""}).value;
  server().stop();
  // A write, a list and a battery query all have to return an error while the server is down.
  EXPECT_FALSE(store->appendReading(s, {}).ok());
  EXPECT_FALSE(store->sessions({}).ok());
  EXPECT_FALSE(store->batteryRecords()->batteryCount({}).ok());
  ASSERT_TRUE(server().start()) << server().failure();
  // The same store object is used throughout, so it has to connect again by itself. The count of 1
  // shows that the append which failed was not stored afterwards.
  EXPECT_TRUE(store->appendReading(s, {}).ok());
  EXPECT_EQ(store->readingCount(s).value, 1);
}

}  // namespace

}  // namespace varnodek::log::testing
