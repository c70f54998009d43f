// GoogleTest glue for the test server (pg_server.h): the program's one server, started at
// the first test that needs it, and a base class that gives each test a fresh database.
// Register a program of such tests with one add_test (not gtest_discover_tests), so the
// server starts once for the program instead of once for every test.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "log/pg_db.h"
#include "support/pg_server.h"

namespace varnodek::log::pg {

// A failed expectation names the class instead of a byte.
inline void PrintTo(ServerProblem problem, std::ostream* os) { *os << problemSummary(problem); }

}  // namespace varnodek::log::pg

namespace varnodek::testing {

// Stopped and removed when the program ends.
inline PgServer& testServer() {
  static PgServer server;
  return server;
}

// The server is running (started again if an earlier test stopped it) and database() is new
// and empty. A server that cannot start fails the test: these tests never skip.
class PgServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PgServer& server = testServer();
    ASSERT_TRUE(server.start()) << server.failure();
    database_ = server.freshDatabase();
    ASSERT_FALSE(database_.empty()) << server.failure();
  }

  PgServer& server() { return testServer(); }
  const std::string& database() const { return database_; }
  std::string conninfo(const std::string& user = kAdminRole) const { return testServer().conninfo(database_, user); }

  // A connection to the test's database as the superuser; a failure fails the test.
  log::pg::Connection connect() {
    auto opened = log::pg::Connection::open(conninfo());
    EXPECT_TRUE(opened.ok()) << opened.error->message;
    return std::move(opened.value);
  }

 private:
  std::string database_;
};

}  // namespace varnodek::testing
