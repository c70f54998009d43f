// Connecting to the server: every way it fails comes back as one line and the class an
// operator acts on (host not found, refused, no answer, authentication, TLS), a host that
// never answers cannot hold a bench past the timeout, and passwords and sslmode are libpq's.
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <locale.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "log/pg_db.h"
#include "support/loopback_socket.h"
#include "support/pg_test.h"
#include "support/scoped_env.h"

namespace varnodek::log::pg {

namespace {

using varnodek::testing::kPassword;
using varnodek::testing::LoopbackSocket;
using varnodek::testing::kPasswordRole;
using varnodek::testing::PgServerTest;
using varnodek::testing::ScopedEnv;


// A server that answers a TLS request with "N", as PostgreSQL built or set up without TLS does.
class NoTlsServer {
 public:
  NoTlsServer() : socket_(true) {
    thread_ = std::thread([this] {
      pollfd wait{socket_.fd(), POLLIN, 0};
      if (::poll(&wait, 1, 10000) != 1) return;
      const int client = ::accept4(socket_.fd(), nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) return;
      char request[8];
      if (::recv(client, request, sizeof request, MSG_WAITALL) == sizeof request) (void)::send(client, "N", 1, 0);
      pollfd closed{client, POLLIN, 0};
      (void)::poll(&closed, 1, 10000);  // until the client gives up
      ::close(client);
    });
  }
  ~NoTlsServer() { thread_.join(); }
  NoTlsServer(const NoTlsServer&) = delete;
  NoTlsServer& operator=(const NoTlsServer&) = delete;

  std::string conninfo() const { return socket_.conninfo(); }

 private:
  LoopbackSocket socket_;
  std::thread thread_;
};

// A label longer than DNS allows: the resolver refuses the name without asking any server.
std::string unresolvableHost() { return std::string(70, 'x') + ".invalid"; }

void expectOneLineOf(const ServerResult<Connection>& opened, ServerProblem problem, const std::string& words) {
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.problem, problem) << opened.error->message;
  EXPECT_FALSE(opened.value.isOpen());
  EXPECT_EQ(opened.error->operation, "connect");
  EXPECT_EQ(opened.error->message.rfind(std::string(problemSummary(problem)) + ": ", 0), 0u) << opened.error->message;
  EXPECT_NE(opened.error->message.find(words), std::string::npos) << opened.error->message;
  EXPECT_EQ(opened.error->message.find('\n'), std::string::npos) << opened.error->message;
  EXPECT_EQ(opened.error->message.find("28P01"), std::string::npos) << "the SQLSTATE is not for the operator";
}

class PgConnectTest : public PgServerTest {};

TEST_F(PgConnectTest, EachFailureIsOneLineOfItsClass) {
  const ScopedEnv noPassword("PGPASSWORD", nullptr);
  const ScopedEnv noPassFile("PGPASSFILE", "/nonexistent/pgpass");
  const LoopbackSocket closed(false);
  const LoopbackSocket silent(true);
  const NoTlsServer noTls;
  const std::string silentPort = silent.conninfo().substr(std::string("host=127.0.0.1 port=").size());
  struct Case {
    const char* name;
    std::string conninfo;
    ServerProblem problem;
    std::string words;
  };
  const Case cases[] = {
      {"wrong password", conninfo(kPasswordRole) + " password=wrong", ServerProblem::kAuthentication,
       "password authentication failed for user \"varnodek_pw\""},
      {"no password to be found", conninfo(kPasswordRole), ServerProblem::kAuthentication, "no password supplied"},
      {"unknown role", conninfo("nobody_here"), ServerProblem::kAuthentication, "role \"nobody_here\" does not exist"},
      {"no such database", server().conninfo("no_such_db"), ServerProblem::kOther,
       "database \"no_such_db\" does not exist"},
      {"nothing listens on the port", closed.conninfo(), ServerProblem::kRefused, "Connection refused"},
      {"host name does not resolve", "host=" + unresolvableHost() + " dbname=x", ServerProblem::kHostNotFound,
       "could not translate host name"},
      {"host does not answer", silent.conninfo(), ServerProblem::kNoAnswer,
       "no answer from 127.0.0.1:" + silentPort.substr(0, silentPort.find(' ')) + " within 0.3 s"},
      {"no answer, and the string asks for no limit", silent.conninfo() + " connect_timeout=0",
       ServerProblem::kNoAnswer, "no answer from"},
      {"certificate not trusted", conninfo() + " sslmode=verify-full sslrootcert=" + server().otherCertificate(),
       ServerProblem::kTls, "certificate verify failed"},
      {"root certificate missing", conninfo() + " sslmode=verify-ca sslrootcert=/nonexistent/root.crt",
       ServerProblem::kTls, "root certificate file \"/nonexistent/root.crt\" does not exist"},
      {"TLS demanded and not offered", noTls.conninfo() + " sslmode=require", ServerProblem::kTls,
       "server does not support SSL, but SSL was required"},
      {"not a connection string", "host=127.0.0.1 port=notaport", ServerProblem::kOther,
       "invalid integer value \"notaport\" for connection option \"port\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto began = std::chrono::steady_clock::now();
    const auto opened = Connection::open(c.conninfo, 300);
    const auto tookMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began).count();
    expectOneLineOf(opened, c.problem, c.words);
    EXPECT_LT(tookMs, 3000) << "no attempt outlasts its bound";
    if (c.problem == ServerProblem::kNoAnswer) {
      EXPECT_GE(tookMs, 300);
    }
  }
}

// libpq speaks the process's language, and a bench runs in Chinese: the class must not
// depend on it.
TEST_F(PgConnectTest, TheClassHoldsWhenLibpqSpeaksChinese) {
  ASSERT_NE(::setlocale(LC_ALL, "C.UTF-8"), nullptr);
  const ScopedEnv language("LANGUAGE", "zh_CN");
  const LoopbackSocket closed(false);
  PGconn* raw = PQconnectdb(closed.conninfo().c_str());
  const std::string rawMessage = PQerrorMessage(raw);
  PQfinish(raw);
  const auto refused = Connection::open(closed.conninfo());
  const auto notFound = Connection::open("host=" + unresolvableHost());
  const auto wrongPassword = Connection::open(conninfo(kPasswordRole) + " password=wrong");
  ::setlocale(LC_ALL, "C");

  ASSERT_EQ(rawMessage.find("Connection refused"), std::string::npos) << "libpq was to speak Chinese: " << rawMessage;
  EXPECT_EQ(refused.problem, ServerProblem::kRefused) << refused.error->message;
  EXPECT_EQ(notFound.problem, ServerProblem::kHostNotFound) << notFound.error->message;
  EXPECT_EQ(wrongPassword.problem, ServerProblem::kAuthentication) << wrongPassword.error->message;
}

TEST_F(PgConnectTest, ThePasswordComesFromLibpqsOwnPlaces) {
  const ScopedEnv noPassword("PGPASSWORD", nullptr);
  const ScopedEnv noPassFile("PGPASSFILE", "/nonexistent/pgpass");
  const std::string role = conninfo(kPasswordRole);
  {
    const auto inString = Connection::open(role + " password='" + kPassword + "'");
    EXPECT_TRUE(inString.ok()) << inString.error->message;
  }
  {
    const ScopedEnv password("PGPASSWORD", kPassword);
    const auto fromEnvironment = Connection::open(role);
    EXPECT_TRUE(fromEnvironment.ok()) << fromEnvironment.error->message;
  }
  {
    const std::string file = (server().folder() / "pgpass").string();
    std::ofstream(file) << "127.0.0.1:" << server().port() << ":" << database() << ":" << kPasswordRole << ":"
                        << kPassword << "\n";
    ::chmod(file.c_str(), 0600);  // libpq ignores a password file others can read
    const ScopedEnv passFile("PGPASSFILE", file.c_str());
    const auto fromFile = Connection::open(role);
    EXPECT_TRUE(fromFile.ok()) << fromFile.error->message;
  }
}

TEST_F(PgConnectTest, SslmodeIsPassedToLibpq) {
  const auto verified =
      Connection::open(conninfo() + " sslmode=verify-full sslrootcert=" + server().serverCertificate());
  ASSERT_TRUE(verified.ok()) << verified.error->message;
  EXPECT_EQ(PQsslInUse(verified.value.handle()), 1);
  const auto plain = Connection::open(conninfo() + " sslmode=disable");
  ASSERT_TRUE(plain.ok()) << plain.error->message;
  EXPECT_EQ(PQsslInUse(plain.value.handle()), 0);
}

TEST(PgConnectFailure, TheAttemptThatGotFurthestDecides) {
  struct Case {
    const char* name;
    const char* message;
    bool passwordNeeded;
    ServerProblem problem;
    const char* line;
  };
  const Case cases[] = {
      {"refused on ::1, then the password on 127.0.0.1",
       "connection to server at \"localhost\" (::1), port 5432 failed: Connection refused\n"
       "\tIs the server running on that host and accepting TCP/IP connections?\n"
       "connection to server at \"localhost\" (127.0.0.1), port 5432 failed: FATAL:  28P01: password authentication "
       "failed for user \"bench\"\nLOCATION:  auth_failed, auth.c:335\n",
       false, ServerProblem::kAuthentication,
       "connection to server at \"localhost\" (127.0.0.1), port 5432 failed: FATAL:  password authentication failed "
       "for user \"bench\""},
      {"the server's code, whatever its language",
       "connection to server at \"db\" (10.0.0.5), port 5432 failed: 致命错误:  3D000: 数据库 \"x\" 不存在\n", false,
       ServerProblem::kOther,
       "connection to server at \"db\" (10.0.0.5), port 5432 failed: 致命错误:  数据库 \"x\" 不存在"},
      {"the server is starting",
       "connection to server at \"db\" (10.0.0.5), port 5432 failed: FATAL:  57P03: the database system is starting up",
       false, ServerProblem::kRefused,
       "connection to server at \"db\" (10.0.0.5), port 5432 failed: FATAL:  the database system is starting up"},
      {"a name that did not resolve, then a host that refused",
       "could not translate host name \"db1\" to address: Name or service not known\n"
       "connection to server at \"db2\" (10.0.0.6), port 5432 failed: Connection refused\n",
       false, ServerProblem::kRefused,
       "connection to server at \"db2\" (10.0.0.6), port 5432 failed: Connection refused"},
      {"a password was asked for and none was found", "", true, ServerProblem::kAuthentication,
       "the server asks for a password and none was found"},
      {"nothing said", "", false, ServerProblem::kOther, "no reason given"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ConnectFailure failure = classifyConnectFailure(c.message, c.passwordNeeded);
    EXPECT_EQ(failure.problem, c.problem);
    EXPECT_EQ(failure.line, c.line);
  }
}

TEST(PgConninfo, TellsAStringLibpqCannotReadAndAPasswordWrittenIntoIt) {
  struct Case {
    const char* conninfo;
    bool valid;
    bool hasPassword;
  };
  const Case cases[] = {
      {"host=db1 dbname=varnodek sslmode=require", true, false},
      {"postgresql://bench@db1:5433/varnodek?sslmode=verify-full", true, false},
      {"service=varnodek", true, false},
      {"", true, false},
      {"host=db1 password=secret", true, true},
      {"postgresql://bench:secret@db1/varnodek", true, true},
      {"host='db1", false, false},
      {"postgresql://[db1/varnodek", false, false},
      {"nosuchoption=1", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.conninfo);
    const ConninfoCheck check = checkConninfo(c.conninfo);
    EXPECT_EQ(check.valid, c.valid) << check.error;
    EXPECT_EQ(check.hasPassword, c.hasPassword);
    EXPECT_EQ(check.error.empty(), c.valid) << check.error;
  }
}

}  // namespace

}  // namespace varnodek::log::pg
