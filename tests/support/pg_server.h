// A real PostgreSQL 15 server of the test program's own, from Debian's postgresql-15: initdb
// into a temporary folder, postgres on a free loopback port, with TLS and its socket there.
//
// PostgreSQL refuses to run as root. As root (CI) every server program (initdb, postgres,
// openssl for the certificate) runs as the unprivileged account "postgres" that Debian's
// packages make, or "nobody", and the folder is theirs, under /tmp; as any other user they run
// as that user, under $TMPDIR. The server dies with the program that started it.
//
// Use: GoogleTest suites derive from PgServerTest (pg_test.h), which starts the program's one
// server at its first test and gives each test a fresh database. A test may stop() and
// start() the server, or end a backend with terminateBackend(); the next test finds it
// running again. Benchmarks and tools make a PgServer and call start() themselves.
// Connections: conninfo(database) as kAdminRole (a superuser, trusted on loopback), or
// conninfo(database, kPasswordRole), which must give kPassword. The server offers TLS with
// serverCertificate() (self-signed, for 127.0.0.1) and does not demand it.
// The test target defines VARNODEK_PG_BINDIR (the server programs' folder); the environment
// variable of that name overrides it.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace varnodek::testing {

inline constexpr const char* kAdminRole = "varnodek_admin";
inline constexpr const char* kPasswordRole = "varnodek_pw";
inline constexpr const char* kPassword = "correct horse 7";

class PgServer {
 public:
  enum class Stop : std::uint8_t {
    kFast,       // SIGINT: sessions are ended, everything committed is on disk
    kImmediate,  // SIGQUIT: as a crash would leave it; the next start recovers
  };

  enum class Durability : std::uint8_t {
    kTestSpeed,  // fsync off: nothing waits for the disk; a killed server still recovers, a lost machine not
    kDurable,    // as a real server runs, for benchmarks of commits
  };

  // settings: more "name=value" for the server's command line (a benchmark's own limits).
  explicit PgServer(Durability durability = Durability::kTestSpeed, std::vector<std::string> settings = {})
      : durability_(durability), settings_(std::move(settings)) {}
  ~PgServer() {
    stop(Stop::kFast);
    std::error_code ec;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
  }
  PgServer(const PgServer&) = delete;
  PgServer& operator=(const PgServer&) = delete;

  // Makes the cluster on the first call, then starts the server and waits until it accepts
  // connections. True at once when it is running; false with failure() saying why.
  bool start() {
    if (running()) return true;
    if (!initialized_ && !initialize()) return false;
    // A first start picks a free port and tries again if another program takes it meanwhile;
    // later starts keep the port the clients already know.
    const int tries = port_ == 0 ? 5 : 1;
    for (int attempt = 0; attempt < tries; ++attempt) {
      if (port_ == 0 || attempt > 0) port_ = freePort();
      if (launch()) {
        if (!roleMade_) {
          const std::string made =
              admin("postgres", "CREATE ROLE " + std::string(kPasswordRole) + " LOGIN PASSWORD '" + kPassword + "'");
          if (!made.empty()) return fail("cannot make the password role: " + made);
          roleMade_ = true;
        }
        return true;
      }
    }
    return false;
  }

  // Stops the server and waits until it has ended. Nothing when it is not running.
  void stop(Stop how = Stop::kFast) {
    if (pid_ <= 0) return;
    ::kill(pid_, how == Stop::kFast ? SIGINT : SIGQUIT);
    if (!waitExit(pid_, 60000)) {
      ::kill(pid_, SIGKILL);
      waitExit(pid_, 10000);
    }
    pid_ = -1;
  }

  bool running() {
    if (pid_ <= 0) return false;
    if (::waitpid(pid_, nullptr, WNOHANG) == pid_) pid_ = -1;
    return pid_ > 0;
  }

  const std::string& failure() const { return failure_; }
  int port() const { return port_; }
  const std::filesystem::path& folder() const { return folder_; }
  std::string serverCertificate() const { return (folder_ / "server.crt").string(); }
  // A CA certificate the server's certificate was not signed by.
  std::string otherCertificate() const { return (folder_ / "other.crt").string(); }

  // A libpq connection string for database as user, over TCP on loopback.
  std::string conninfo(const std::string& database, const std::string& user = kAdminRole) const {
    return "host=127.0.0.1 port=" + std::to_string(port_) + " dbname=" + database + " user=" + user;
  }

  // A new empty database for one test; its name, or empty with failure() saying why.
  std::string freshDatabase() {
    const std::string name = "t" + std::to_string(++databases_);
    const std::string made = admin("postgres", "CREATE DATABASE " + name + " TEMPLATE template0");
    if (!made.empty()) {
      fail("cannot make database " + name + ": " + made);
      return {};
    }
    return name;
  }

  // Runs SQL of the test's own as the superuser: "" when it worked, else the server's words.
  // params are bound ($1 ...); only the test's own names and statements go into sql.
  std::string admin(const std::string& database, const std::string& sql, const std::vector<std::string>& params = {},
                    std::string* firstValue = nullptr) {
    PGconn* conn = PQconnectdb((conninfo(database) + " sslmode=disable connect_timeout=10").c_str());
    std::string error;
    if (PQstatus(conn) != CONNECTION_OK) {
      error = PQerrorMessage(conn);
    } else {
      std::vector<const char*> values;
      for (const auto& p : params) values.push_back(p.c_str());
      PGresult* result =
          PQexecParams(conn, sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(), nullptr, nullptr, 0);
      const ExecStatusType status = PQresultStatus(result);
      if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        error = PQresultErrorMessage(result);
        if (error.empty()) error = "no reason given";
      } else if (firstValue != nullptr) {
        *firstValue = PQntuples(result) > 0 && PQnfields(result) > 0 ? PQgetvalue(result, 0, 0) : "";
      }
      PQclear(result);
    }
    PQfinish(conn);
    return error;
  }

  // Waits until count sessions of database wait for an advisory lock: the moment a test that
  // holds one knows the others are queued behind it. False when they did not in time.
  bool waitForLockWaiters(const std::string& database, int count, int timeoutMs = 20000) {
    const std::string wanted = std::to_string(count);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (std::string waiting; std::chrono::steady_clock::now() < deadline;) {
      admin(database, "SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND NOT granted", {}, &waiting);
      if (waiting == wanted) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  // Ends the server process of one connection, as an administrator would, and waits until it
  // has gone. False when there was no such backend.
  bool terminateBackend(int backendPid) {
    std::string ended;
    const std::string error =
        admin("postgres", "SELECT pg_terminate_backend($1::int, 10000)", {std::to_string(backendPid)}, &ended);
    return error.empty() && ended == "t";
  }

 private:
  bool fail(const std::string& why) {
    failure_ = why;
    return false;
  }

  static std::string bindir() {
    if (const char* env = std::getenv("VARNODEK_PG_BINDIR"); env != nullptr && *env != '\0') return env;
#ifdef VARNODEK_PG_BINDIR
    return VARNODEK_PG_BINDIR;
#else
    return "/usr/lib/postgresql/15/bin";
#endif
  }

  static int freePort() {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (s >= 0 && ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0)
      port = ntohs(address.sin_port);
    if (s >= 0) ::close(s);
    return port;
  }

  std::string logTail() const {
    std::ifstream in(folder_ / "server.log");
    std::deque<std::string> lines;
    for (std::string line; std::getline(in, line);) {
      lines.push_back(line);
      if (lines.size() > 12) lines.pop_front();
    }
    std::string out;
    for (const auto& line : lines) out += "\n  " + line;
    return out;
  }

  // The account the server programs run as: this one, or an unprivileged one for root.
  bool chooseAccount() {
    if (::geteuid() != 0) return true;
    for (const char* name : {"postgres", "nobody"}) {
      if (const passwd* account = ::getpwnam(name)) {
        uid_ = account->pw_uid;
        gid_ = account->pw_gid;
        return true;
      }
    }
    return fail("running as root, and neither a postgres nor a nobody account exists to run the server as");
  }

  bool initialize() {
    if (initializeFailed_) return false;
    initializeFailed_ = true;  // a failure is final: no second initdb for every test
    if (!std::filesystem::exists(bindir() + "/postgres"))
      return fail("no PostgreSQL server in " + bindir() + ": install postgresql-15 (scripts/deps.sh)");
    if (!chooseAccount()) return false;
    std::error_code ec;
    const std::filesystem::path base = ::geteuid() == 0 ? "/tmp" : std::filesystem::temp_directory_path(ec);
    std::string pattern = (base / "varnodek-pg-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return fail("cannot make a folder in " + base.string());
    folder_ = pattern;
    if (::geteuid() == 0 && ::chown(folder_.c_str(), uid_, gid_) != 0)
      return fail("cannot give " + folder_.string() + " to the server's account: " + std::strerror(errno));

    const std::string data = (folder_ / "data").string();
    if (!runTool({bindir() + "/initdb", "-D", data, "-U", kAdminRole, "-A", "trust", "-E", "UTF8", "--no-locale",
                  "--no-sync", "--no-instructions"},
                 "initdb"))
      return false;
    // Loopback only. The password role must give its password; the superuser is trusted.
    std::ofstream hba(data + "/pg_hba.conf", std::ios::trunc);
    hba << "local all all trust\n"
        << "host all " << kPasswordRole << " 127.0.0.1/32 scram-sha-256\n"
        << "host all all 127.0.0.1/32 trust\n";
    hba.close();
    if (!hba) return fail("cannot write pg_hba.conf");
    for (const char* name : {"server", "other"}) {
      const std::string stem = (folder_ / name).string();
      if (!runTool({"/usr/bin/openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                    "-nodes", "-days", "30", "-subj", std::string("/CN=varnodek test ") + name, "-addext",
                    "subjectAltName=IP:127.0.0.1", "-keyout", stem + ".key", "-out", stem + ".crt"},
                   "openssl"))
        return false;
    }
    initializeFailed_ = false;
    initialized_ = true;
    return true;
  }

  // Starts argv[0] as the server's account with stdout and stderr appended to the log. The
  // child gets deathSignal when this process ends, so no server outlives a crashed test.
  pid_t spawn(const std::vector<std::string>& args, int deathSignal) {
    std::vector<std::string> envText;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      if (entry.rfind("PG", 0) == 0 || entry.rfind("LC_", 0) == 0 || entry.rfind("LANG", 0) == 0) continue;
      envText.push_back(entry);
    }
    envText.push_back("LC_ALL=C");
    std::vector<char*> envp, argv;
    for (auto& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argText = args;
    for (auto& a : argText) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int log = ::open((folder_ / "server.log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (log < 0) return -1;
    const pid_t parent = ::getpid();
    const bool root = ::geteuid() == 0;
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (root && (::setgroups(0, nullptr) != 0 || ::setgid(gid_) != 0 || ::setuid(uid_) != 0)) ::_exit(126);
      // After the change of account: a change of credentials clears the death signal.
      ::prctl(PR_SET_PDEATHSIG, deathSignal);
      if (::getppid() != parent) ::_exit(125);
      ::umask(077);
      if (::chdir(folder_.c_str()) != 0) ::_exit(124);
      const int devNull = ::open("/dev/null", O_RDONLY);
      ::dup2(devNull, STDIN_FILENO);
      ::dup2(log, STDOUT_FILENO);
      ::dup2(log, STDERR_FILENO);
      ::close_range(STDERR_FILENO + 1, ~0U, 0);
      ::execve(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
    ::close(log);
    return pid;
  }

  // Waits for a child; its wait status, or nothing when it has not ended in time.
  static std::optional<int> waitExit(pid_t pid, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
      int status = 0;
      const pid_t done = ::waitpid(pid, &status, WNOHANG);
      if (done == pid) return status;
      if (done < 0) return 0;  // not our child any more
      if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  bool runTool(const std::vector<std::string>& args, const char* what) {
    const pid_t pid = spawn(args, SIGKILL);
    if (pid < 0) return fail(std::string("cannot start ") + what);
    const std::optional<int> status = waitExit(pid, 120000);
    if (!status) {
      ::kill(pid, SIGKILL);
      waitExit(pid, 10000);
      return fail(std::string(what) + " did not finish" + logTail());
    }
    if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0)
      return fail(std::string(what) + " failed (status " + std::to_string(*status) + "):" + logTail());
    return true;
  }

  bool launch() {
    const std::string ssl = "ssl_cert_file=" + serverCertificate();
    const std::string key = "ssl_key_file=" + (folder_ / "server.key").string();
    std::vector<std::string> args = {
        bindir() + "/postgres", "-D", (folder_ / "data").string(), "-p", std::to_string(port_), "-k", folder_.string()};
    for (const std::string& setting : {std::string("listen_addresses=127.0.0.1"), std::string("shared_buffers=16MB"),
                                       std::string("max_connections=40"), std::string("ssl=on"), ssl, key})
      args.insert(args.end(), {"-c", setting});
    if (durability_ == Durability::kTestSpeed)
      args.insert(args.end(), {"-c", "fsync=off", "-c", "full_page_writes=off"});
    for (const std::string& setting : settings_) args.insert(args.end(), {"-c", setting});
    pid_ = spawn(args, SIGQUIT);
    if (pid_ < 0) return fail("cannot start postgres");
    const std::string ping = conninfo("postgres") + " sslmode=disable connect_timeout=2";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      if (PQping(ping.c_str()) == PQPING_OK) return true;
      if (!running()) return fail("postgres ended while starting:" + logTail());
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    stop(Stop::kImmediate);
    return fail("postgres did not accept connections within 60 s:" + logTail());
  }

  Durability durability_;
  std::vector<std::string> settings_;
  std::filesystem::path folder_;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
  pid_t pid_ = -1;
  int port_ = 0;
  int databases_ = 0;
  bool initialized_ = false;
  bool initializeFailed_ = false;
  bool roleMade_ = false;
  std::string failure_;
};

}  // namespace varnodek::testing
