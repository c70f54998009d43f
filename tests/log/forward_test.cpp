// The forwarder's engine against a real PostgreSQL and a real bench log: a backlog drained
// after an outage, a lost acknowledgement sent again without doubling, the connection ended in
// the middle of a batch, rows that change after they were sent, a newer server schema refused
// while the bench's log goes on, two benches forwarding at once, and the forwarder's thread
// (an outage waited out, its count of rows waiting, a commit waking it, a stop that never waits).
#include "log/forward_engine.h"
#include "log/forwarder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <tuple>

#include "forward_fixture.h"
#include "support/loopback_socket.h"
#include "log/pg_migrations.h"
#include "log/pg_schema.h"

namespace varnodek::log::testing {

namespace {

using forward::ForwardEngine;

TEST_F(ForwardTest, ABacklogLoggedWhileTheServerIsAwayDrainsOnceInBatches) {
  Bench bench(conninfo(), kBenchA);
  server().stop();
  bench.measure(12000, 300);  // more than two batches of readings
  const auto away = bench.engine().step(kNowMs);
  ASSERT_FALSE(away.ok());
  EXPECT_EQ(away.problem, pg::ServerProblem::kRefused);
  EXPECT_EQ(away.error->message.find('\n'), std::string::npos) << away.error->message;
  EXPECT_EQ(bench.pending(), 1 + 12000 + 1 + 300);
  ASSERT_TRUE(bench.log().readingCount(1).ok()) << "the bench's log goes on";

  ASSERT_TRUE(server().start()) << server().failure();
  drained(bench);
  expectMeasured(12000, 300);
  EXPECT_EQ(value("SELECT name FROM bench"), "工位A");
  EXPECT_EQ(value("SELECT max(local_id) FROM reading"), "12000");
}

TEST_F(ForwardTest, ALostAcknowledgementSendsTheBatchAgainWithoutDoublingIt) {
  Bench bench(conninfo(), kBenchA);
  bench.measure(50, 20);
  drained(bench);
  // The server committed, the bench never heard: its cursors are where they were.
  {
    auto db = sqlite::Database::open(bench.path());
    ASSERT_TRUE(db.ok());
    ASSERT_TRUE(db.value.exec("DELETE FROM forward_cursor", "lose the acknowledgement").ok());
  }
  EXPECT_GT(bench.pending(), 0);
  drained(bench);
  expectMeasured(50, 20);
}

TEST_F(ForwardTest, AConnectionEndedInTheMiddleOfABatchKeepsNothingAndTheNextStepSendsAll) {
  Bench bench(conninfo(), kBenchA);
  bench.measure(2000, 100);
  bool ended = false;
  bench.engine().setBeforeCommit([&] {
    if (!ended) ended = server().terminateBackend(bench.engine().backendPid());
  });
  const auto cut = bench.engine().step(kNowMs);
  ASSERT_TRUE(ended);
  ASSERT_FALSE(cut.ok());
  EXPECT_EQ(value("SELECT count(*) FROM reading"), "0");
  EXPECT_EQ(bench.pending(), 1 + 2000 + 1 + 100);
  drained(bench);
  expectMeasured(2000, 100);
}

TEST_F(ForwardTest, RowsThatChangeAfterTheyWereSentAreSentAgain) {
  Bench bench(conninfo(), kBenchA);
  const RowId session = bench.log().beginSession({kNowMs, "COM3", ""}).value;
  const RowId download = bench.log().beginDownload(session, {kNowMs, 0, 2}).value;
  ASSERT_TRUE(bench.log().appendRecord(download, record(1)).ok());
  const RowId sort = bench.log().beginSortSession({"s", "{}", kNowMs}).value;
  Capture c;
  c.cellId = "C1";
  c.capturedMs = kNowMs;
  c.resistanceMilliohm = 20;
  c.voltageVolt = 3.6;
  c.grade = "A";
  const RowId first = bench.log().appendCapture(sort, c).value;
  drained(bench);
  EXPECT_EQ(value("SELECT coalesce(end_kind, 0) FROM download"), "0");

  ASSERT_TRUE(bench.log().appendRecord(download, record(2)).ok());
  ASSERT_TRUE(bench.log().endDownload(download, kNowMs + 5, DownloadEnd::kCleared).ok());
  c.capturedMs += 10;
  c.resistanceMilliohm = 21;
  const RowId retest = bench.log().appendCapture(sort, c).value;  // the first one replaced
  ASSERT_TRUE(bench.log().removeCapture(retest).ok());            // and current again
  ASSERT_TRUE(bench.log().finishSortSession(sort, kNowMs + 20).ok());
  EXPECT_GT(bench.pending(), 0);
  drained(bench);

  EXPECT_EQ(value("SELECT end_kind FROM download"), std::to_string(static_cast<int>(DownloadEnd::kCleared)));
  EXPECT_EQ(value("SELECT record_count FROM download"), "2");
  EXPECT_EQ(value("SELECT finished_ms FROM sort_session"), std::to_string(kNowMs + 20));
  EXPECT_EQ(value("SELECT local_id || ':' || removed || replaced FROM capture ORDER BY local_id"),
            std::to_string(first) + ":falsefalse," + std::to_string(retest) + ":truefalse");
  // The battery's record on the server has both captures, its summary the current one's.
  EXPECT_EQ(value("SELECT count(*) FROM capture WHERE battery_id = (SELECT id FROM battery WHERE cell_id = 'C1')"),
            "2");
  EXPECT_EQ(value("SELECT r FROM battery WHERE cell_id = 'C1'"), "20");
}

// The outbox's changes, as local ids in the order they were made.
std::string changesIn(const std::string& path) {
  auto db = sqlite::Database::open(path);
  if (!db.ok()) return "cannot open";
  auto q = sqlite::Statement::prepare(db.value, "SELECT kind, local_id FROM forward_change ORDER BY seq", "read");
  if (!q.ok()) return q.error->message;
  std::string out;
  for (;;) {
    const auto row = q.value.step();
    if (!row.ok() || !row.value) break;
    out += (out.empty() ? "" : ",") + std::to_string(q.value.int64(0)) + ":" + std::to_string(q.value.int64(1));
  }
  return out;
}

TEST_F(ForwardTest, WithoutAServerChangesOfUnsentRowsAreDroppedAndTheRowsStillGoWhole) {
  {
    Bench never(conninfo(), kBenchB);
    never.measure(2, 3);
    ASSERT_EQ(changesIn(never.path()), "1:1") << "the download's end";
    ASSERT_TRUE(forward::dropChangesOfUnsentRows(never.path()).ok());
    EXPECT_EQ(changesIn(never.path()), "");
    EXPECT_EQ(never.pending(), 1 + 2 + 1 + 3) << "the rows themselves still wait";
  }
  Bench bench(conninfo(), kBenchA);
  bench.measure(2, 3);
  drained(bench);
  // Then the server goes from the settings: a download the server has is changed again, and a
  // new one begins and ends.
  {
    auto db = sqlite::Database::open(bench.path());
    ASSERT_TRUE(db.ok());
    ASSERT_TRUE(db.value.exec("UPDATE download SET end_kind = end_kind WHERE id = 1", "change a sent row").ok());
  }
  bench.measure(1, 2);
  ASSERT_EQ(changesIn(bench.path()), "1:1,1:2");
  ASSERT_TRUE(forward::dropChangesOfUnsentRows(bench.path()).ok());
  EXPECT_EQ(changesIn(bench.path()), "1:1") << "the server's row keeps its change for when it comes back";
  drained(bench);
  EXPECT_EQ(value("SELECT count(*) FROM download WHERE ended_ms IS NOT NULL AND end_kind = " +
                  std::to_string(static_cast<int>(DownloadEnd::kComplete))),
            "2");
  EXPECT_EQ(value("SELECT count(*) FROM record"), "5");
}

TEST_F(ForwardTest, ANewerServerSchemaIsRefusedInOneLineWhileTheBenchLogsOn) {
  Bench bench(conninfo(), kBenchA);
  bench.measure(3, 1);
  drained(bench);
  ASSERT_EQ(server().admin(database(), "INSERT INTO varnodek_schema_version (version) VALUES (99)"), "");
  bench.engine().disconnect();
  bench.measure(3, 1);
  const auto refused = bench.engine().step(kNowMs);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.problem, pg::ServerProblem::kNewerSchema);
  EXPECT_EQ(refused.error->message.find('\n'), std::string::npos) << refused.error->message;
  EXPECT_EQ(bench.pending(), 1 + 3 + 1 + 1);
  EXPECT_EQ(value("SELECT count(*) FROM reading"), "3") << "nothing more sent";
}

TEST_F(ForwardTest, TwoBenchesForwardingAtOnceKeepTheirOwnRows) {
  Bench a(conninfo(), kBenchA);
  Bench b(conninfo(), kBenchB);
  a.measure(3000, 200);
  b.measure(2500, 150);
  auto first = std::async(std::launch::async, [&] { return a.engine().drain(kNowMs); });
  auto second = std::async(std::launch::async, [&] { return b.engine().drain(kNowMs); });
  const auto doneA = first.get();
  const auto doneB = second.get();
  ASSERT_TRUE(doneA.ok()) << doneA.error->message;
  ASSERT_TRUE(doneB.ok()) << doneB.error->message;
  EXPECT_EQ(value("SELECT b.name || '=' || count(*) FROM reading AS r JOIN bench AS b ON b.id = r.bench_id"
                  " GROUP BY b.name ORDER BY b.name"),
            "工位A=3000,工位B=2500");
  EXPECT_EQ(value("SELECT reading_count FROM session ORDER BY reading_count"), "2500,3000");
  EXPECT_EQ(value("SELECT record_count FROM download ORDER BY record_count"), "150,200");
}

// The thread ships what is logged while the bench goes on logging, through a stop of the
// server, and says where it is.
TEST_F(ForwardTest, TheForwarderThreadShipsWhileTheBenchLogsAndWaitsOutAnOutage) {
  Bench bench(conninfo(), kBenchA);
  const auto until = [](auto done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return done();
  };
  forward::Forwarder forwarder(bench.path(), conninfo(), kBenchA);
  bench.measure(500, 50);
  forwarder.nudge();
  ASSERT_TRUE(until([&] { return forwarder.status().state == forward::ForwardState::kSynced; }));
  expectMeasured(500, 50);

  server().stop();
  bench.measure(500, 50);
  forwarder.nudge();
  ASSERT_TRUE(until([&] {
    const auto now = forwarder.status();
    return now.state == forward::ForwardState::kOffline && now.pending == 1 + 500 + 1 + 50 && !now.line.empty();
  }));
  ASSERT_TRUE(server().start()) << server().failure();
  ASSERT_TRUE(until([&] { return forwarder.status().state == forward::ForwardState::kSynced; }));
  EXPECT_EQ(value("SELECT count(*) FROM reading"), "1000");
  EXPECT_EQ(value("SELECT sum(reading_count) FROM session"), "1000");
  EXPECT_EQ(value("SELECT sum(record_count) FROM download"), "100");
}

// While the server is away the next try may be half a minute off; the count of rows waiting
// still follows what the bench logs meanwhile (here the next try is an hour away).
TEST_F(ForwardTest, WhileTheServerIsAwayTheCountWaitingFollowsTheCommits) {
  Bench bench(conninfo(), kBenchA);
  bench.measure(3, 1);
  const std::string nowhere = "host=127.0.0.1 port=1 dbname=x connect_timeout=5";
  forward::Forwarder forwarder(bench.path(), nowhere, kBenchA, nullptr, forward::kIdleLook, std::chrono::hours(1));
  const auto until = [&](std::int64_t pending) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      const auto now = forwarder.status();
      if (now.state == forward::ForwardState::kOffline && now.pending == pending) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  };
  ASSERT_TRUE(until(bench.pending())) << forwarder.status().pending;
  bench.measure(5, 2);
  EXPECT_TRUE(until(bench.pending())) << "still says " << forwarder.status().pending;
  bench.measure(1, 0);
  EXPECT_TRUE(until(bench.pending())) << "still says " << forwarder.status().pending;
}

// A settings folder copied to a second machine: the same bench ID forwarding from two
// machines. The first keeps forwarding; the second is refused in one line, its rows never
// merged into the first's, while its own log goes on.
TEST_F(ForwardTest, ASecondMachineWithTheSameBenchIdIsRefusedInOneLine) {
  pg::BenchIdentity original = kBenchA;
  original.machine = "machine-one";
  original.host = "bench-1";
  pg::BenchIdentity copy = kBenchA;
  copy.machine = "machine-two";
  copy.host = "bench-2";
  Bench first(conninfo(), original);
  Bench second(conninfo(), copy);
  first.measure(3, 1);
  second.measure(4, 2);
  drained(first);
  const auto refused = second.engine().step(kNowMs);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.problem, pg::ServerProblem::kBenchElsewhere);
  EXPECT_EQ(refused.error->message.find('\n'), std::string::npos) << refused.error->message;
  EXPECT_NE(refused.error->message.find("bench-1"), std::string::npos) << refused.error->message;
  EXPECT_EQ(second.pending(), 1 + 4 + 1 + 2) << "kept for when the bench has an ID of its own";
  EXPECT_EQ(value("SELECT machine || ':' || host FROM bench"), "machine-one:bench-1");
  EXPECT_EQ(value("SELECT count(*) FROM reading"), "3");

  // The forwarder's status says it as an error, not as an outage to wait out.
  forward::Forwarder forwarder(second.path(), conninfo(), copy);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (forwarder.status().problem == pg::ServerProblem::kNone && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(forwarder.status().state, forward::ForwardState::kError);
  EXPECT_EQ(forwarder.status().problem, pg::ServerProblem::kBenchElsewhere);

  // The first machine goes on; a bench recorded before machines were takes the first that comes.
  first.measure(1, 0);
  drained(first);
  ASSERT_EQ(server().admin(database(), "UPDATE bench SET machine = '', host = ''"), "");
  second.engine().disconnect();
  drained(second);
  EXPECT_EQ(value("SELECT machine FROM bench"), "machine-two");
}

// A commit wakes the forwarder: with its idle look an hour away, what is logged still goes.
TEST_F(ForwardTest, ACommitWakesTheForwarderWithoutItsNextLook) {
  Bench bench(conninfo(), kBenchA);
  bench.measure(2, 1);
  forward::Forwarder forwarder(bench.path(), conninfo(), kBenchA, nullptr, std::chrono::hours(1));
  const auto until = [](auto done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
  };
  ASSERT_TRUE(until([&] { return forwarder.status().state == forward::ForwardState::kSynced; }));
  const RowId session = bench.log().beginSession({kNowMs, "COM3", ""}).value;
  ASSERT_TRUE(bench.log().appendReading(session, reading(kNowMs, 21)).ok());
  EXPECT_TRUE(until([&] { return value("SELECT count(*) FROM reading") == "3"; }));
}

// Stopping never waits on the server: not on a connect to a host that takes the connection
// and never answers, nor on a batch whose statement waits for a lock another holds (the
// server keeps none of that batch).
TEST_F(ForwardTest, StoppingTheForwarderAbandonsAConnectOrABatchInProgress) {
  Bench bench(conninfo(), kBenchA);
  bench.measure(20, 5);
  using Clock = std::chrono::steady_clock;
  {
    // A listener whose backlog takes the connection and which never says a word.
    const varnodek::testing::LoopbackSocket silent(true);
    ASSERT_GT(silent.port(), 0);
    const std::string nowhere = silent.conninfo() + " connect_timeout=60";
    auto forwarder = std::make_unique<forward::Forwarder>(bench.path(), nowhere, kBenchA);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // let it get into the connect
    const auto before = Clock::now();
    forwarder.reset();
    EXPECT_LT(Clock::now() - before, std::chrono::seconds(5)) << "a 60 s connect waited out";
  }
  {
    pg::Connection holder = connect();
    ASSERT_TRUE(pg::migrateServer(holder, pg::serverMigrations()).ok());
    pg::Transaction hold(holder, "hold the readings");
    ASSERT_TRUE(hold.begin().ok());
    const auto locked = holder.exec("LOCK TABLE reading IN ACCESS EXCLUSIVE MODE", "hold the readings");
    ASSERT_TRUE(locked.ok()) << locked.error->message;
    auto forwarder = std::make_unique<forward::Forwarder>(bench.path(), conninfo(), kBenchA);
    std::string waiting;
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (waiting.empty() && Clock::now() < deadline) {
      server().admin(database(),
                     "SELECT a.pid FROM pg_stat_activity AS a WHERE a.datname = current_database()"
                     " AND a.wait_event_type = 'Lock'",
                     {}, &waiting);
      if (waiting.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_FALSE(waiting.empty()) << "the batch never waited on the lock";
    const auto before = Clock::now();
    forwarder.reset();
    EXPECT_LT(Clock::now() - before, std::chrono::seconds(5)) << "stopping waited on the server";
  }
  EXPECT_EQ(value("SELECT count(*) FROM session"), "0") << "nothing of the cut batch kept";
  drained(bench);
  expectMeasured(20, 5);
}

// What the panel and --verbose say after a step: only a server that could not be reached is
// offline; one that took a batch with rows still to go (a backlog, commits made meanwhile) is
// online, and one that answers and refuses is an error.
TEST(ForwardStatusAfterStep, OfflineOnlyWhenTheServerWasNotReached) {
  struct Case {
    std::optional<pg::ServerProblem> failed;  // none: the step reached the server
    std::int64_t pending;
    forward::ForwardState state;
  };
  const Case cases[] = {
      {std::nullopt, 0, forward::ForwardState::kSynced},
      {std::nullopt, 4000, forward::ForwardState::kOnline},
      {pg::ServerProblem::kRefused, 12, forward::ForwardState::kOffline},
      {pg::ServerProblem::kNoAnswer, 12, forward::ForwardState::kOffline},
      {pg::ServerProblem::kHostNotFound, 0, forward::ForwardState::kOffline},
      {pg::ServerProblem::kAuthentication, 12, forward::ForwardState::kError},
      {pg::ServerProblem::kNewerSchema, 12, forward::ForwardState::kError},
  };
  for (const Case& c : cases) {
    pg::ServerResult<std::int64_t> stepped;
    if (c.failed) {
      stepped.error = LogError{"forward", "the words"};
      stepped.problem = *c.failed;
    }
    LogResult<std::int64_t> pending;
    pending.value = c.pending;
    const forward::ForwardStatus now = forward::statusAfterStep(stepped, pending);
    EXPECT_EQ(now.state, c.state) << c.pending;
    EXPECT_EQ(now.pending, c.pending);
    EXPECT_EQ(now.line.empty(), !c.failed.has_value());
  }
}

TEST(ForwardRetry, WaitsLongerAfterEachFailureUpToTheLongest) {
  using std::chrono::milliseconds;
  const std::pair<int, milliseconds> cases[] = {{0, milliseconds(0)},     {1, milliseconds(1000)},
                                                {2, milliseconds(2000)},  {5, milliseconds(16000)},
                                                {6, milliseconds(30000)}, {1000, milliseconds(30000)}};
  for (const auto& [failures, delay] : cases) EXPECT_EQ(forward::retryDelay(failures), delay) << failures;
  // Another first wait: doubled up to the same longest, or kept when it is longer already.
  const std::tuple<milliseconds, int, milliseconds> others[] = {{milliseconds(500), 1, milliseconds(500)},
                                                                {milliseconds(500), 3, milliseconds(2000)},
                                                                {milliseconds(500), 9, milliseconds(30000)},
                                                                {milliseconds(3600000), 1, milliseconds(3600000)},
                                                                {milliseconds(3600000), 4, milliseconds(3600000)}};
  for (const auto& [first, failures, delay] : others)
    EXPECT_EQ(forward::retryDelay(failures, first), delay) << first.count() << " ms, " << failures;
}

}  // namespace

}  // namespace varnodek::log::testing
