// The server layer against a real PostgreSQL: values through bound parameters come back as
// they went in, failures are values with the server's words, a transaction is kept only when
// committed, batches are all or nothing, and a connection lost midway is an error, not a hang.
#include "log/pg_db.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "support/pg_test.h"
#include "support/scoped_env.h"

namespace varnodek::log::pg {

namespace {

using varnodek::testing::PgServer;
using varnodek::testing::PgServerTest;

// Shared ground for the tests below. They write through db_ and count through itemCount or labels,
// which go by server().admin instead, so a count shows what other connections can see and still
// works after a test has broken db_.
class PgDbTest : public PgServerTest {
 protected:
  // A fatal assertion returns only from the function it stands in, so a failed base SetUp comes
  // back here as usual; without the check a connect would be tried on a server that never came up.
  void SetUp() override {
    PgServerTest::SetUp();
    if (HasFatalFailure()) return;
    db_ = connect();
    ASSERT_TRUE(db_.isOpen());
    // Later tests trip these constraints on purpose. The check named small lets 999999 and NULL
    // through and turns down 1000000 and above; the two-column key of keyed lets the same local_id
    // stand under different benches.
    const LogStatus made = db_.exec(
        "CREATE TABLE item (id bigserial PRIMARY KEY, label text, amount bigint, ratio double precision,"
        " raw bytea, CONSTRAINT small CHECK (amount IS NULL OR amount < 1000000));"
        "CREATE TABLE keyed (bench text NOT NULL, local_id bigint NOT NULL, label text,"
        " PRIMARY KEY (bench, local_id))",
        "make the test tables");
    ASSERT_TRUE(made.ok()) << made.error->message;
  }

  // The number of rows of item, read on a connection of its own.
  std::int64_t itemCount() {
    std::string count;
    const std::string error = server().admin(database(), "SELECT count(*) FROM item", {}, &count);
    EXPECT_EQ(error, "");
    // stoll throws on an empty string. The -1 matches no count a test expects, so a failed query
    // ends as a failed check and not as an exception.
    return std::stoll(count.empty() ? "-1" : count);
  }

  // The labels of item in the order stored, joined with commas.
  std::string labels() {
    std::string joined;
    // Rows with a NULL label are left out by string_agg. Ids come from the table's sequence, so
    // ordering by id gives the order of insertion.
    EXPECT_EQ(server().admin(database(), "SELECT string_agg(label, ',' ORDER BY id) FROM item", {}, &joined), "");
    return joined;
  }

  // Takes the connection as an argument so that tests can also insert through a reopened one.
  // RETURNING hands back the new id with the insert itself. A failure is recorded without stopping
  // the caller, and gives 0, an id the sequence does not hand out because it starts at 1.
  RowId insertLabel(Connection& db, std::string_view label) {
    auto inserted = db.run("INSERT INTO item (label) VALUES ($1) RETURNING id", Params().text(label), "insert label");
    // gtest evaluates the streamed text only when the check fails, so error is dereferenced only
    // when there is one. The other checks in this form rely on the same.
    EXPECT_TRUE(inserted.ok()) << inserted.error->message;
    return inserted.ok() ? inserted.value.int64(0, 0) : 0;
  }

  Connection db_;
};

// Each text is checked three ways: as it comes back, by the byte count the server holds, and by
// the server's own comparison with the text bound a second time. An alteration on the way in that
// was reversed on the way out would pass the first check but not the byte count.
TEST_F(PgDbTest, HostileTextRoundTripsUnchanged) {
  // Grows by whole copies of the phrase, so no multibyte character is cut and the length ends at
  // or a little over a million bytes.
  std::string longText;
  while (longText.size() < 1'000'000) longText += "电池 O'Brien \\ \"箱3\" ";
  // Several cases are SQL notation held as plain characters: E'\047' would become a quote and
  // U&'\0041' an A if the text were ever parsed as part of a statement. The e followed by a
  // combining accent must stay two code points and not be composed into one.
  const std::vector<std::string> cases = {
      "",
      "plain",
      "O'Brien's cell",
      "\"double\" and `back` quotes",
      "back\\slash \\x41 \\\\ \\'",
      "'); DROP TABLE item; --",
      "$1 $2 ? %s %n :name",
      "tab\tnewline\ncarriage\rend",
      "电池内阻 18650 3000 mAh 箱3 排2 列5",
      "emoji 🔋 and a combining e\xCC\x81",
      "E'\\047' U&'\\0041'",
      longText,
  };
  for (const std::string& text : cases) {
    const RowId id = insertLabel(db_, text);
    // octet_length counts bytes, as std::string::size does; char_length would count characters and
    // differ for every case outside ASCII.
    auto read = db_.run("SELECT label, octet_length(label), label = $2 FROM item WHERE id = $1",
                        Params().integer(id).text(text), "read label");
    ASSERT_TRUE(read.ok()) << read.error->message;
    ASSERT_EQ(read.value.rows(), 1);
    EXPECT_EQ(read.value.text(0, 0), text) << text.substr(0, 60);
    EXPECT_EQ(read.value.int64(0, 1), static_cast<std::int64_t>(text.size())) << text.substr(0, 60);
    // Values are read in PostgreSQL's text form, where a true boolean is the single letter t.
    EXPECT_EQ(read.value.text(0, 2), "t") << "the server compared it equal";
  }
  EXPECT_EQ(itemCount(), static_cast<std::int64_t>(cases.size())) << "the table is still there, every row in it";
}

// Whatever client encoding the string or the environment asks for, the program's UTF-8 text
// must arrive as the same characters.
TEST_F(PgDbTest, TextStaysUtf8WhateverTheStringOrEnvironmentAsk) {
  const std::string text = "已组包 箱3 排2";
  // The lambda limits the life of the ScopedEnv object to the opening of the connection. Two wrong
  // encodings are asked for at once, one in the environment and one in the string, and the
  // connection has to end up with neither.
  auto opened = [&] {
    const varnodek::testing::ScopedEnv encoding("PGCLIENTENCODING", "SQL_ASCII");
    return Connection::open(conninfo() + " client_encoding=LATIN1");
  }();
  ASSERT_TRUE(opened.ok()) << opened.error->message;
  const RowId id = insertLabel(opened.value, text);
  std::string stored;
  // Read by way of admin, not the connection under test: one that took the bytes for Latin-1 in
  // both directions would hand back equal text while the server held the wrong characters.
  EXPECT_EQ(server().admin(database(), "SELECT label FROM item WHERE id = $1", {std::to_string(id)}, &stored), "");
  EXPECT_EQ(stored, text);
  auto length = opened.value.run("SELECT char_length(label) FROM item WHERE id = $1", Params().integer(id), "length");
  ASSERT_TRUE(length.ok());
  // Five Chinese characters of three bytes each and four ASCII ones make 9 characters in 19 bytes,
  // so a Latin-1 reading would give 19.
  EXPECT_EQ(length.value.int64(0, 0), 9) << "nine characters, not the bytes read as Latin-1";
}

TEST_F(PgDbTest, TextWithANulIsRefusedBeforeAnythingIsSent) {
  // The length has to be passed: 6 bytes, the NUL and 5 more make 12. Built from the literal
  // alone, the string would stop at the NUL and hold just the first word.
  const std::string withNul("before\0after", 12);
  // The first value is good and the second holds the NUL, so the message has to name the position,
  // $2, and the operation has to be the words given to run.
  auto inserted =
      db_.run("INSERT INTO item (label, amount) VALUES ($1, $2)", Params().text("fine").text(withNul), "insert");
  ASSERT_FALSE(inserted.ok());
  EXPECT_EQ(inserted.error->operation, "insert");
  EXPECT_NE(inserted.error->message.find("$2"), std::string::npos) << inserted.error->message;
  EXPECT_NE(inserted.error->message.find("NUL"), std::string::npos) << inserted.error->message;

  std::vector<Params> rows(3);
  rows[0].text("a");
  rows[1].text(withNul);
  rows[2].text("c");
  auto batch = db_.runBatch("INSERT INTO item (label) VALUES ($1)", rows, "insert batch");
  ASSERT_FALSE(batch.ok());
  // rfind from position 0 can match only at the start, which makes this a test for a prefix. Rows
  // are counted from one in the message, so rows[1] is row 2.
  EXPECT_EQ(batch.error->message.rfind("row 2: ", 0), 0u) << batch.error->message;

  // The good first row of the batch is not stored either, and the refusal does not count as a
  // broken connection.
  EXPECT_EQ(itemCount(), 0);
  EXPECT_FALSE(db_.broken());
  insertLabel(db_, "still usable");
  EXPECT_EQ(itemCount(), 1);
}

TEST_F(PgDbTest, TextThatIsNotUtf8IsReportedByTheServer) {
  // The bytes FF and FE occur nowhere in valid UTF-8, but neither is a NUL, so this text does
  // reach the server. The space after \xFE is needed: a hex escape runs on over every hex digit
  // that follows, and the b, a and d of the next word are such digits.
  auto inserted = db_.run("INSERT INTO item (label) VALUES ($1)", Params().text("ok \xFF\xFE bad"), "insert");
  ASSERT_FALSE(inserted.ok());
  EXPECT_NE(inserted.error->message.find("invalid byte sequence"), std::string::npos) << inserted.error->message;
  EXPECT_EQ(db_.lastSqlState(), "22021");
  EXPECT_EQ(itemCount(), 0);
}

TEST_F(PgDbTest, NumbersBytesAndNullsRoundTrip) {
  // An empty optional stands for NULL. raw has no optional because an empty vector must come back
  // as zero bytes and not as NULL.
  struct Case {
    std::optional<std::int64_t> amount;
    std::optional<double> ratio;
    std::vector<std::uint8_t> raw;
  };
  std::vector<std::uint8_t> everyByte;
  for (int b = 0; b < 256; ++b) everyByte.push_back(static_cast<std::uint8_t>(b));
  // The amounts have to pass the check small: 999999 is the largest it allows, and the lowest
  // int64 passes because there is no lower bound, while the highest would be turned down. The byte
  // rows include a zero byte, a quote and a backslash, which text escaping would have to treat
  // specially.
  const std::vector<Case> cases = {
      {0, 0.0, {}},
      {-1, -0.5, {0x00}},
      {999999, 0.1, {0xA5, 0x5A, 0x00, 0x5C, 0x27}},
      {std::numeric_limits<std::int64_t>::min(), 1e-300, everyByte},
      {std::nullopt, std::nullopt, {0x5C, 0x78}},  // "\x" as bytes, not an escape
      {12, 123456.789012345678, {}},
      {13, std::numeric_limits<double>::max(), {}},
      {14, std::numeric_limits<double>::quiet_NaN(), {}},
      {15, -std::numeric_limits<double>::infinity(), {}},
  };
  for (const Case& c : cases) {
    auto inserted = db_.run("INSERT INTO item (amount, ratio, raw) VALUES ($1, $2, $3) RETURNING id",
                            Params().integer(c.amount).real(c.ratio).bytes(c.raw), "insert");
    ASSERT_TRUE(inserted.ok()) << inserted.error->message;
    auto read = db_.run("SELECT amount, ratio, raw FROM item WHERE id = $1",
                        Params().integer(inserted.value.int64(0, 0)), "read");
    ASSERT_TRUE(read.ok()) << read.error->message;
    EXPECT_EQ(read.value.optionalInt64(0, 0), c.amount);
    // NaN is unequal to itself, so comparing the optionals would fail even on a perfect round
    // trip.
    if (c.ratio && std::isnan(*c.ratio)) {
      EXPECT_TRUE(std::isnan(read.value.real(0, 1)));
    } else {
      EXPECT_EQ(read.value.optionalReal(0, 1), c.ratio);  // exactly: the shortest text reads back the same
    }
    EXPECT_FALSE(read.value.isNull(0, 2)) << "empty bytes are not NULL";
    EXPECT_EQ(read.value.bytes(0, 2), c.raw);
  }
  // The result has one row and one column. A row or column past its end reads as NULL or as empty
  // text, so callers get a harmless value instead of a read out of bounds.
  auto outOfRange = db_.run("SELECT 1", "one");
  ASSERT_TRUE(outOfRange.ok());
  EXPECT_TRUE(outOfRange.value.isNull(3, 0));
  EXPECT_EQ(outOfRange.value.text(0, 7), "");
}

TEST_F(PgDbTest, AFailingStatementGivesTheServersWordsAndLeavesTheConnectionUsable) {
  // In a fresh table this row takes id 1, the key that the first case below collides with.
  insertLabel(db_, "first");
  // run is a plain function pointer, which works because none of the lambdas captures anything;
  // the connection reaches them as an argument.
  struct Case {
    const char* name;
    LogResult<Result> (*run)(Connection&);
    const char* sqlState;
    const char* words;
  };
  // The words are looked for inside the message, so they need not be all of it. The first case
  // also wants the server's detail in parentheses after the main text, and the last stops inside
  // the statement's name, so only its beginning, vnk, is relied on.
  const Case cases[] = {
      {"unique key", [](Connection& db) { return db.run("INSERT INTO item (id) VALUES (1)", "insert"); }, "23505",
       "duplicate key value violates unique constraint \"item_pkey\" (Key (id)=(1) already exists.)"},
      {"check constraint",
       [](Connection& db) {
         return db.run("INSERT INTO item (amount) VALUES ($1)", Params().integer(5000000), "insert");
       },
       "23514", "violates check constraint \"small\""},
      {"missing table", [](Connection& db) { return db.run("SELECT * FROM no_such_table", "select"); }, "42P01",
       "relation \"no_such_table\" does not exist"},
      {"value not a number",
       [](Connection& db) { return db.run("SELECT $1::bigint", Params().text("twelve"), "select"); }, "22P02",
       "invalid input syntax for type bigint"},
      {"too few values", [](Connection& db) { return db.run("SELECT $1::int + $2::int", Params().integer(1), "add"); },
       "08P01", "bind message supplies 1 parameters, but prepared statement \"vnk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share db_, so each one also shows that the failure before it left the connection
    // working.
    auto result = c.run(db_);
    ASSERT_FALSE(result.ok());
    EXPECT_NE(result.error->message.find(c.words), std::string::npos) << result.error->message;
    // The server gives message and detail as separate parts, and they have to come out joined on
    // one line.
    EXPECT_EQ(result.error->message.find('\n'), std::string::npos) << result.error->message;
    EXPECT_EQ(db_.lastSqlState(), c.sqlState);
    EXPECT_FALSE(db_.broken());
  }
  insertLabel(db_, "after the failures");
  // A success clears the state of the last failure; otherwise a caller that looked at it later
  // would take an old error for a new one.
  EXPECT_EQ(db_.lastSqlState(), "");
  EXPECT_EQ(itemCount(), 2);
}

TEST_F(PgDbTest, ATransactionIsKeptOnlyWhenCommitted) {
  {
    // Nothing commits in this block, so tx is destroyed with its transaction still open, and its
    // destructor has to undo both inserts.
    Transaction tx(db_, "insert two");
    ASSERT_TRUE(tx.begin().ok());
    insertLabel(db_, "one");
    insertLabel(db_, "two");
    EXPECT_EQ(itemCount(), 0) << "not visible to others before commit";
  }
  EXPECT_FALSE(db_.inTransaction());
  EXPECT_EQ(itemCount(), 0) << "rolled back when the scope ended without commit";

  // The same two inserts on the same connection, this time committed. A final count of 2 and not 4
  // shows that the first pair is really gone.
  Transaction tx(db_, "insert two");
  ASSERT_TRUE(tx.begin().ok());
  insertLabel(db_, "one");
  insertLabel(db_, "two");
  const LogStatus committed = tx.commit();
  ASSERT_TRUE(committed.ok()) << committed.error->message;
  EXPECT_EQ(itemCount(), 2);
}

// PostgreSQL answers COMMIT of an aborted transaction with a ROLLBACK and no error: a caller
// that missed a failed statement must not hear "committed".
TEST_F(PgDbTest, ACommitAfterAFailedStatementIsAnErrorAndKeepsNothing) {
  Transaction tx(db_, "insert and fail");
  ASSERT_TRUE(tx.begin().ok());
  insertLabel(db_, "kept only if all is");
  // 9999999 breaks the check small, and PostgreSQL then treats the whole transaction as aborted,
  // the good insert before it included.
  EXPECT_FALSE(db_.run("INSERT INTO item (amount) VALUES ($1)", Params().integer(9999999), "too big").ok());
  const LogStatus committed = tx.commit();
  ASSERT_FALSE(committed.ok());
  // The error carries the name given to the Transaction, not that of the statement that failed
  // inside it.
  EXPECT_EQ(committed.error->operation, "insert and fail");
  EXPECT_NE(committed.error->message.find("rolled back"), std::string::npos) << committed.error->message;
  // The failed commit still ends the transaction on the server, so the connection is free for the
  // next one.
  EXPECT_FALSE(db_.inTransaction());
  EXPECT_EQ(itemCount(), 0);
}

TEST_F(PgDbTest, ABatchStoresEveryRowOnceAndTellsWhichWereNew) {
  insertLabel(db_, "unrelated");
  // Takes the key (bench-1, 7) before the batch does, so that exactly one of its rows runs into a
  // conflict.
  ASSERT_TRUE(db_.run("INSERT INTO keyed VALUES ('bench-1', 7, 'sent before')", "seed").ok());
  constexpr int kRows = 1234;  // more than two chunks
  std::vector<Params> rows;
  for (int i = 1; i <= kRows; ++i)
    rows.push_back(Params().text("bench-1").integer(i).text("电池 " + std::to_string(i)));
  // ON CONFLICT DO NOTHING turns a duplicate key into a success that affects no row. The batch
  // therefore does not fail, and the count returned for each row, 1 or 0, tells new from already
  // there.
  auto stored = db_.runBatch("INSERT INTO keyed VALUES ($1, $2, $3) ON CONFLICT DO NOTHING", rows, "forward");
  ASSERT_TRUE(stored.ok()) << stored.error->message;
  ASSERT_EQ(stored.value.size(), static_cast<std::size_t>(kRows));
  // rows[i - 1] holds local_id i, and the counts come back in the same order: only the one at
  // index 6, for local_id 7, is 0.
  for (int i = 1; i <= kRows; ++i) EXPECT_EQ(stored.value[i - 1], i == 7 ? 0 : 1) << "row " << i;
  EXPECT_FALSE(db_.inTransaction()) << "its own transaction, committed";

  // Sent again, as after a lost acknowledgement: nothing doubles.
  auto again = db_.runBatch("INSERT INTO keyed VALUES ($1, $2, $3) ON CONFLICT DO NOTHING", rows, "forward");
  ASSERT_TRUE(again.ok()) << again.error->message;
  for (const std::int64_t n : again.value) EXPECT_EQ(n, 0);

  std::string summary;
  // One string checks four things: 1234 rows, ids running from 1 to 1234, and 1233 labels that
  // match their own id. The one that does not is row 7, which still says what the seed gave it.
  EXPECT_EQ(server().admin(database(),
                           "SELECT count(*) || ' ' || min(local_id) || ' ' || max(local_id) || ' ' ||"
                           " count(*) FILTER (WHERE label = '电池 ' || local_id) FROM keyed",
                           {}, &summary),
            "");
  EXPECT_EQ(summary, "1234 1 1234 1233") << "every row once; the one sent before kept its own label";
}

TEST_F(PgDbTest, ABatchWithAFailingRowNamesItAndKeepsNothing) {
  std::vector<Params> rows;
  // Row 777 alone goes over the limit of the check small; the others carry their own number, at
  // most 1000. The 776 good rows before it have to be undone as well.
  for (int i = 1; i <= 1000; ++i) rows.push_back(Params().text("row").integer(i == 777 ? 5000000 : i));
  auto alone = db_.runBatch("INSERT INTO item (label, amount) VALUES ($1, $2)", rows, "store rows");
  ASSERT_FALSE(alone.ok());
  EXPECT_EQ(alone.error->operation, "store rows");
  EXPECT_EQ(alone.error->message.rfind("row 777: ", 0), 0u) << alone.error->message;
  EXPECT_EQ(db_.lastSqlState(), "23514");
  EXPECT_FALSE(db_.inTransaction());
  EXPECT_EQ(itemCount(), 0);

  // Inside the caller's transaction the whole transaction goes.
  {
    Transaction tx(db_, "store with a first row");
    ASSERT_TRUE(tx.begin().ok());
    insertLabel(db_, "first");
    // The failing row aborts the transaction the caller opened, so the commit below fails too and
    // the row inserted before the batch is lost with it.
    EXPECT_FALSE(db_.runBatch("INSERT INTO item (label, amount) VALUES ($1, $2)", rows, "store rows").ok());
    EXPECT_FALSE(tx.commit().ok());
  }
  EXPECT_EQ(itemCount(), 0);
  insertLabel(db_, "usable afterwards");
  EXPECT_EQ(itemCount(), 1);
}

TEST_F(PgDbTest, ABackendEndedMidTransactionIsAnErrorAndAReconnectWorks) {
  insertLabel(db_, "committed before");
  Transaction tx(db_, "insert then lose the backend");
  ASSERT_TRUE(tx.begin().ok());
  insertLabel(db_, "never committed");
  // Ends the server side of the connection while the client still takes it for open; the next
  // statement is the first to find out.
  ASSERT_TRUE(server().terminateBackend(db_.backendPid()));

  auto next = db_.run("INSERT INTO item (label) VALUES ($1)", Params().text("after"), "insert after");
  ASSERT_FALSE(next.ok());
  EXPECT_FALSE(next.error->message.empty());
  EXPECT_TRUE(db_.broken());
  // The transaction died with its backend, so a commit has to fail here and must not report
  // success for work the server has dropped.
  EXPECT_FALSE(tx.commit().ok());
  std::vector<Params> rows(2, Params().text("batch"));
  EXPECT_FALSE(db_.runBatch("INSERT INTO item (label) VALUES ($1)", rows, "batch on a lost connection").ok());

  auto reopened = Connection::open(conninfo());
  ASSERT_TRUE(reopened.ok()) << reopened.error->message;
  insertLabel(reopened.value, "after the reconnect");
  // The row written before the transaction and the one written after the reconnect are there. The
  // uncommitted row went when the server rolled back for the ended backend, and the insert and
  // batch tried on the lost connection left nothing.
  EXPECT_EQ(labels(), "committed before,after the reconnect");
}

TEST_F(PgDbTest, ABackendEndedMidBatchIsAnErrorAndKeepsNothing) {
  // The batch's own statement waits on a lock the test holds, so the backend is ended while
  // the pipelined rows are in flight.
  Connection holder = connect();
  Transaction hold(holder, "hold the lock");
  ASSERT_TRUE(hold.begin().ok());
  // A transaction-level advisory lock is held until its transaction ends, and hold stays open to
  // the end of the test, so the batch cannot get past its first row.
  ASSERT_TRUE(holder.run("SELECT pg_advisory_xact_lock(42)", "lock").ok());
  std::vector<Params> rows;
  for (int i = 0; i < 50; ++i) rows.push_back(Params().text("waits").integer(i));
  // Read before the thread starts, so that killer does not touch db_ while runBatch is using it: a
  // libpq connection must not be used from two threads at once.
  const int pid = db_.backendPid();
  // Waits until a backend is seen queuing for a lock and only then ends it. A fixed pause could
  // strike before the batch was sent.
  std::thread killer([&] {
    server().waitForLockWaiters(database(), 1);
    server().terminateBackend(pid);
  });
  // The lock is taken in the FROM part of the INSERT itself, so the wait falls inside the batch's
  // own statement. The parameters are cast because they stand in a SELECT list.
  auto batch = db_.runBatch(
      "INSERT INTO item (label, amount) SELECT $1::text, $2::bigint FROM (SELECT pg_advisory_xact_lock(42)) AS waited",
      rows, "batch");
  // Joined ahead of the assertions: a failed ASSERT returns at once, and destroying a thread that
  // is still joinable ends the whole program.
  killer.join();
  ASSERT_FALSE(batch.ok());
  EXPECT_TRUE(db_.broken());
  EXPECT_EQ(itemCount(), 0);
}

TEST_F(PgDbTest, AServerStoppedAndStartedAgainKeepsWhatWasCommitted) {
  insertLabel(db_, "before the stop");
  server().stop(PgServer::Stop::kImmediate);
  auto during = db_.run("INSERT INTO item (label) VALUES ($1)", Params().text("during"), "insert during");
  ASSERT_FALSE(during.ok());
  EXPECT_TRUE(db_.broken());
  // With the server down a new connect has to fail with a class of its own, so a caller can tell
  // an absent server from, say, a wrong password.
  auto refused = Connection::open(conninfo());
  EXPECT_EQ(refused.problem, ServerProblem::kRefused) << refused.error->message;

  ASSERT_TRUE(server().start()) << server().failure();
  auto reopened = Connection::open(conninfo());
  ASSERT_TRUE(reopened.ok()) << reopened.error->message;
  insertLabel(reopened.value, "after the start");
  // The row tried while the server was down is missing: a failed insert is not kept aside and sent
  // later.
  EXPECT_EQ(labels(), "before the stop,after the start");
}

}  // namespace

}  // namespace varnodek::log::pg
