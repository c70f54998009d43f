// The server's settings: each field reaches libpq as the operator typed it (a space, a quote,
// a backslash included), bad fields are said before a connect, and the trial connect reports
// the class and one line, reading the password from a passfile and changing nothing.
#include "log/pg_settings.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "log/pg_migrations.h"
#include "log/pg_schema.h"
#include "support/pg_test.h"

namespace varnodek::log::pg {

namespace {

using varnodek::testing::kPassword;
using varnodek::testing::kPasswordRole;
using varnodek::testing::PgServerTest;

// What libpq reads from a connection string: each keyword that has a value.
std::map<std::string, std::string> parsed(const std::string& conninfo) {
  // PQconninfoParse looks only at the string and fills in nothing from the environment or the
  // defaults, so the map holds just what composeConninfo wrote.
  std::map<std::string, std::string> out;
  char* error = nullptr;
  PQconninfoOption* options = PQconninfoParse(conninfo.c_str(), &error);
  if (options == nullptr) {
    // A string that does not parse becomes an entry named error, so comparing the maps fails and
    // shows libpq's reason. The message is allocated by libpq and must go back through PQfreemem.
    out["error"] = error != nullptr ? error : "?";
    PQfreemem(error);
    return out;
  }
  // The array ends at a null keyword. Unset and empty values are both skipped, so the map cannot
  // tell them apart.
  for (PQconninfoOption* o = options; o->keyword != nullptr; ++o)
    if (o->val != nullptr && *o->val != '\0') out[o->keyword] = o->val;
  // The map holds copies of the values, so the array can be freed before it is returned.
  PQconninfoFree(options);
  return out;
}

TEST(ServerSettingsText, EveryFieldReachesLibpqAsTyped) {
  ServerSettings s;
  // Spaces around the whole field are dropped, the one after the comma is kept: the expected host
  // is "db1.example, db2".
  s.host = " db1.example, db2 ";
  s.port = "5433";
  s.database = "bench's log";
  s.user = "o'brien \\ x=y";
  s.passfile = "/home/op/my pgpass";
  s.service = "site";
  s.sslmode = "verify-full";
  const auto options = parsed(composeConninfo(s));
  EXPECT_EQ(options, (std::map<std::string, std::string>{{"host", "db1.example, db2"},
                                                         {"port", "5433"},
                                                         {"dbname", "bench's log"},
                                                         {"user", "o'brien \\ x=y"},
                                                         {"passfile", "/home/op/my pgpass"},
                                                         {"service", "site"},
                                                         {"sslmode", "verify-full"}}));
}

TEST(ServerSettingsText, EmptyFieldsAreLeftToLibpqAndNoPasswordIsWritten) {
  ServerSettings s;
  s.host = "db1";
  // A field cannot smuggle a keyword of its own in.
  s.database = "x password=secret";
  const std::string conninfo = composeConninfo(s);
  // The database field must be quoted as one value. Unquoted, libpq would split it at the space
  // and read password as a keyword.
  EXPECT_EQ(parsed(conninfo), (std::map<std::string, std::string>{{"host", "db1"}, {"dbname", "x password=secret"}}));
  EXPECT_FALSE(checkConninfo(conninfo).hasPassword);
  // With no field filled in, the string is empty, so libpq falls back on its environment and
  // defaults.
  EXPECT_EQ(composeConninfo(ServerSettings{}), "");
}

TEST(ServerSettingsText, ConfiguredAndProblems) {
  const auto with = [](std::string host, std::string port = {}, std::string sslmode = {}, std::string service = {}) {
    ServerSettings s;
    s.host = std::move(host);
    s.port = std::move(port);
    s.sslmode = std::move(sslmode);
    s.service = std::move(service);
    return s;
  };
  struct Case {
    ServerSettings settings;
    bool configured;
    bool problem;
  };
  // The two flags are independent: port 0 is configured and still a problem. A host or a service
  // is enough to count as configured, while blanks are not. The last good port is 65535, so 65536
  // fails. The last host holds a NUL, so its length, 5, is given explicitly.
  const Case cases[] = {
      {with(""), false, false},
      {with("  "), false, false},
      {with("db1"), true, false},
      {with("", "", "", "site"), true, false},
      {with("db1", "65535"), true, false},
      {with("db1", "0"), true, true},
      {with("db1", "65536"), true, true},
      {with("db1", "54x"), true, true},
      {with("db1", "-1"), true, true},
      {with("db1", "", "require"), true, false},
      {with("db1", "", "always"), true, true},
      {with(std::string("db\0 1", 5)), true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(composeConninfo(c.settings));
    EXPECT_EQ(isConfigured(c.settings), c.configured);
    EXPECT_EQ(!settingsProblem(c.settings).empty(), c.problem) << settingsProblem(c.settings);
  }
}

class ServerTrialTest : public PgServerTest {
 protected:
  // The settings of the password role on the test server, its password in a passfile.
  ServerSettings withPassfile(const std::string& password) {
    // The database name is part of the file name, so tests using different databases do not
    // overwrite each other's passfile.
    passfile_ = std::filesystem::path(::testing::TempDir()) / ("pgpass-" + database());
    {
      std::ofstream out(passfile_);
      // libpq's line format is host:port:database:user:password, and it uses the password only if
      // the first four match the connection, so they repeat the settings filled in below.
      out << "127.0.0.1:" << server().port() << ":" << database() << ":" << kPasswordRole << ":" << password << "\n";
    }
    // On Unix libpq ignores a passfile that group or others can read, and the trial would then
    // fail for want of a password.
    std::filesystem::permissions(passfile_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    ServerSettings s;
    s.host = "127.0.0.1";
    s.port = std::to_string(server().port());
    s.database = database();
    s.user = kPasswordRole;
    s.passfile = passfile_.string();
    return s;
  }
  void TearDown() override {
    // The path is empty when a test never asked for a passfile.
    if (!passfile_.empty()) std::filesystem::remove(passfile_);
  }

 private:
  std::filesystem::path passfile_;
};

TEST_F(ServerTrialTest, ThePasswordComesFromThePassfileAndNothingChanges) {
  const ConnectionTrial trial = tryConnection(composeConninfo(withPassfile(kPassword)), 5000);
  EXPECT_EQ(trial.problem, ServerProblem::kNone) << trial.line;
  EXPECT_EQ(trial.schemaVersion, 0);
  // admin returns the error text, so finding these words means that the table is missing and the
  // trial did not create it.
  EXPECT_NE(server().admin(database(), "SELECT 1 FROM varnodek_schema_version").find("does not exist"),
            std::string::npos)
      << "a trial makes no schema";
}

TEST_F(ServerTrialTest, EachFailureIsItsClassAndOneLine) {
  {
    const ConnectionTrial wrong = tryConnection(composeConninfo(withPassfile("wrong")), 5000);
    EXPECT_EQ(wrong.problem, ServerProblem::kAuthentication);
    EXPECT_EQ(wrong.line.find('\n'), std::string::npos) << wrong.line;
    // The password tried is the word itself, so the line must not contain it in any sense, not
    // even to say that the password is wrong.
    EXPECT_EQ(wrong.line.find("wrong"), std::string::npos) << "the password is not shown: " << wrong.line;
  }
  Connection db = connect();
  ASSERT_TRUE(migrateServer(db, serverMigrations()).ok());
  const ConnectionTrial current = tryConnection(conninfo(), 5000);
  EXPECT_EQ(current.problem, ServerProblem::kNone) << current.line;
  EXPECT_EQ(current.schemaVersion, serverSchemaVersionOfProgram());
  // Puts a version above the program's own on record, which makes the server look as if a later
  // program had upgraded it.
  ASSERT_EQ(server().admin(database(), "INSERT INTO varnodek_schema_version (version) VALUES (99)"), "");
  const ConnectionTrial newer = tryConnection(conninfo(), 5000);
  EXPECT_EQ(newer.problem, ServerProblem::kNewerSchema);
  EXPECT_NE(newer.line.find("99"), std::string::npos) << newer.line;
  EXPECT_EQ(newer.line.find(problemSummary(ServerProblem::kNewerSchema)), std::string::npos)
      << "the class's words are not repeated: " << newer.line;
}

}  // namespace

}  // namespace varnodek::log::pg
