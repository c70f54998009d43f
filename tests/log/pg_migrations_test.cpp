// Migrating the server's schema: a fresh server reaches the last step, a current one is only
// read, a newer one is refused and left alone, a failing step is undone whole, and benches
// upgrading at once apply each step exactly once.
#include "log/pg_migrations.h"

#include <gtest/gtest.h>

#include <chrono>
#include <latch>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "support/pg_test.h"

namespace varnodek::log::pg {

namespace {

using varnodek::testing::kPassword;
using varnodek::testing::kPasswordRole;
using varnodek::testing::PgServerTest;

// Each step notes which backend applied it, so a step run twice shows.
constexpr MigrationStep kSteps[] = {
    {1,
     "CREATE TABLE applied (step integer NOT NULL, backend integer NOT NULL);"
     "INSERT INTO applied VALUES (1, pg_backend_pid())"},
    {2,
     "CREATE TABLE bench (id uuid PRIMARY KEY, name text NOT NULL);"
     "INSERT INTO applied VALUES (2, pg_backend_pid())"},
    {3,
     "ALTER TABLE bench ADD COLUMN seen_at timestamptz;"
     "INSERT INTO applied VALUES (3, pg_backend_pid())"},
};

// Gives the tests two views of one migration: applied, which the steps themselves write to, and
// varnodek_schema_version, the record of versions. Comparing both shows whether what was done and
// what was recorded agree.
class PgMigrationsTest : public PgServerTest {
 protected:
  // The first column of each row of a query of the test's own, joined with commas.
  std::string column(const std::string& sql) {
    // The query becomes a subquery whose first column is renamed x and cast to text, so numbers,
    // names and counts all compare as strings. Values are joined in the order the subquery yields
    // them, which is why callers put their ORDER BY inside sql.
    std::string value;
    const std::string error =
        server().admin(database(), "SELECT string_agg(x::text, ',') FROM (" + sql + ") AS q(x)", {}, &value);
    EXPECT_EQ(error, "");
    return value;
  }
  // applied has no key, so a step run twice is not refused but shows as 1,1,2,3.
  std::string appliedSteps() { return column("SELECT step FROM applied ORDER BY step"); }
  std::string versionRows() { return column("SELECT version FROM varnodek_schema_version ORDER BY version"); }
};

TEST_F(PgMigrationsTest, AFreshServerReachesTheLastStep) {
  Connection db = connect();
  const LogResult<int> before = serverSchemaVersion(db);
  ASSERT_TRUE(before.ok()) << before.error->message;
  // A database that has never been migrated reads as version 0, not as an error.
  EXPECT_EQ(before.value, 0);

  const ServerResult<int> migrated = migrateServer(db, kSteps);
  ASSERT_TRUE(migrated.ok()) << migrated.error->message;
  EXPECT_EQ(migrated.value, 3);
  EXPECT_EQ(appliedSteps(), "1,2,3");
  EXPECT_EQ(versionRows(), "1,2,3");
  EXPECT_EQ(serverSchemaVersion(db).value, 3);
  // id and name come from step 2 and seen_at from step 3, so the list shows that the later step
  // changed the table the earlier one made. ORDER BY 1 sorts the names alphabetically.
  EXPECT_EQ(column("SELECT column_name FROM information_schema.columns WHERE table_name = 'bench' ORDER BY 1"),
            "id,name,seen_at");
}

TEST_F(PgMigrationsTest, ACurrentServerIsOnlyReadAndAnOlderOneGetsTheMissingSteps) {
  Connection db = connect();
  // Only steps 1 and 2 are offered, as by a program one version behind. The next call, with all
  // three, has step 3 alone left to run.
  const auto firstTwo = migrateServer(db, std::span(kSteps).first(2));
  ASSERT_TRUE(firstTwo.ok()) << firstTwo.error->message;
  EXPECT_EQ(firstTwo.value, 2);
  const auto all = migrateServer(db, kSteps);
  ASSERT_TRUE(all.ok()) << all.error->message;
  EXPECT_EQ(all.value, 3);
  const auto again = migrateServer(db, kSteps);
  ASSERT_TRUE(again.ok()) << again.error->message;
  EXPECT_EQ(again.value, 3);
  EXPECT_EQ(appliedSteps(), "1,2,3") << "no step ran twice";

  // A bench's role that may read and write but not create tables opens a current server.
  ASSERT_EQ(server().admin(database(), std::string("GRANT SELECT ON varnodek_schema_version TO ") + kPasswordRole), "");
  auto bench = Connection::open(conninfo(kPasswordRole) + " password='" + kPassword + "'");
  ASSERT_TRUE(bench.ok()) << bench.error->message;
  // Reading the version table is the one right granted here, so this call succeeds only as long as
  // migrateServer writes nothing and creates nothing on a server that is already current.
  const auto asBench = migrateServer(bench.value, kSteps);
  ASSERT_TRUE(asBench.ok()) << asBench.error->message;
  EXPECT_EQ(asBench.value, 3);
  // The same role cannot upgrade an older server, and says so.
  const std::string otherDatabase = server().freshDatabase();
  // The other database is empty, so here migrating has to create tables, which this role may not
  // do.
  auto older = Connection::open(server().conninfo(otherDatabase, kPasswordRole) + " password='" + kPassword + "'");
  ASSERT_TRUE(older.ok()) << older.error->message;
  const auto refused = migrateServer(older.value, kSteps);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.problem, ServerProblem::kOther);
  EXPECT_NE(refused.error->message.find("permission denied"), std::string::npos) << refused.error->message;
}

TEST_F(PgMigrationsTest, ANewerServerIsRefusedInOneLineAndLeftAlone) {
  Connection db = connect();
  ASSERT_TRUE(migrateServer(db, kSteps).ok());
  const std::string expected =
      "the server's schema is version 3, newer than this program's 2: update the program on this bench";

  // With two steps the caller is a program of version 2 facing a server at 3. It has to be turned
  // down although it has no step left to apply.
  const auto older = migrateServer(db, std::span(kSteps).first(2));
  ASSERT_FALSE(older.ok());
  EXPECT_EQ(older.problem, ServerProblem::kNewerSchema);
  EXPECT_EQ(older.error->message, expected);
  // A refusal must not leave a transaction open, since the same connection goes on to serve the
  // calls below.
  EXPECT_FALSE(db.inTransaction());

  // checkServerSchema is given only a version number, no steps, yet must refuse in the same words.
  // When the versions are equal it returns the server's version.
  const auto reader = checkServerSchema(db, 2);
  ASSERT_FALSE(reader.ok());
  EXPECT_EQ(reader.problem, ServerProblem::kNewerSchema);
  EXPECT_EQ(reader.error->message, expected);
  const auto current = checkServerSchema(db, 3);
  ASSERT_TRUE(current.ok()) << current.error->message;
  EXPECT_EQ(current.value, 3);

  EXPECT_EQ(versionRows(), "1,2,3");
  EXPECT_EQ(appliedSteps(), "1,2,3");
}

TEST_F(PgMigrationsTest, AFailingStepIsUndoneWholeAndTheServerStaysAtTheStepBefore) {
  // Step 2 fails in its last statement, after it has made a table and noted itself in applied, so
  // there is real work to undo.
  const MigrationStep broken[] = {
      kSteps[0],
      {2,
       "CREATE TABLE half_made (x integer); INSERT INTO applied VALUES (2, pg_backend_pid());"
       "SELECT no_such_function()"},
  };
  Connection db = connect();
  const auto failed = migrateServer(db, broken);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.problem, ServerProblem::kOther);
  EXPECT_EQ(failed.error->message.rfind("step 2: ", 0), 0u) << failed.error->message;
  EXPECT_NE(failed.error->message.find("no_such_function"), std::string::npos) << failed.error->message;
  // Step 1 stays: the undo covers the failing step and not the whole run, so a later attempt
  // starts from version 1.
  EXPECT_EQ(serverSchemaVersion(db).value, 1);
  EXPECT_EQ(appliedSteps(), "1");
  EXPECT_EQ(column("SELECT count(*) FROM pg_tables WHERE tablename = 'half_made'"), "0");

  // Had the failed step's note survived, this run would leave 1,2,2,3.
  const auto mended = migrateServer(db, kSteps);
  ASSERT_TRUE(mended.ok()) << mended.error->message;
  EXPECT_EQ(appliedSteps(), "1,2,3");
}

TEST_F(PgMigrationsTest, StepsOutOfOrderAreRefusedBeforeAnythingChanges) {
  // The second entry carries version 3, which is what the message complains of. Step 1 would be
  // fine by itself, so a version of 0 afterwards shows that the whole list is checked before the
  // first step runs.
  const MigrationStep gap[] = {kSteps[0], kSteps[2]};
  Connection db = connect();
  const auto refused = migrateServer(db, gap);
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error->message.find("step 2 says version 3"), std::string::npos) << refused.error->message;
  EXPECT_EQ(serverSchemaVersion(db).value, 0);
}

TEST_F(PgMigrationsTest, BenchesUpgradingAtOnceApplyEachStepExactlyOnce) {
  constexpr int kBenches = 3;
  // The test holds the migration lock until every bench is waiting for it, so they all start
  // from version 0 together.
  Connection holder = connect();
  Transaction hold(holder, "hold the migration lock");
  ASSERT_TRUE(hold.begin().ok());
  // kMigrationLockKey is the lock that migrateServer queues for. It is tied to the transaction, so
  // the commit of hold is what lets the benches go.
  ASSERT_TRUE(holder.run("SELECT pg_advisory_xact_lock($1)", Params().integer(kMigrationLockKey), "lock").ok());

  // Sized before any thread starts and never resized after that. Each thread writes only its own
  // element, so no mutex is needed.
  std::vector<ServerResult<int>> results(kBenches);
  std::vector<std::thread> benches;
  std::latch connected(kBenches);
  for (int b = 0; b < kBenches; ++b) {
    benches.emplace_back([&, b] {
      auto opened = Connection::open(conninfo());
      // Counted down before the result is looked at: a bench that failed to connect must still be
      // counted, or the wait below would never end.
      connected.count_down();
      if (!opened.ok()) {
        results[b].error = opened.error;
        return;
      }
      results[b] = migrateServer(opened.value, kSteps);
    });
  }
  connected.wait();
  EXPECT_TRUE(server().waitForLockWaiters(database(), kBenches)) << "every bench waits for the lock";
  // Releases the lock to all three at once. They then pass one by one, and those that come later
  // must look at the version again and find nothing left to do.
  ASSERT_TRUE(hold.commit().ok());
  // The results may be read only after the joins, which also make each thread's writes visible
  // here.
  for (auto& bench : benches) bench.join();

  for (int b = 0; b < kBenches; ++b) {
    ASSERT_TRUE(results[b].ok()) << "bench " << b << ": " << results[b].error->message;
    EXPECT_EQ(results[b].value, 3);
  }
  // Three benches that each ran every step would have left nine rows.
  EXPECT_EQ(appliedSteps(), "1,2,3");
  EXPECT_EQ(versionRows(), "1,2,3");
}

}  // namespace

}  // namespace varnodek::log::pg
