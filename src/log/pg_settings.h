// The server a bench forwards to, as the operator sets it (host, port, database, role, where
// the password comes from, TLS mode), made into a libpq connection string, and a trial connect.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "log/pg_problem.h"

namespace varnodek::log::pg {

// No password among them: libpq takes it from the passfile (~/.pgpass unless one is named), a
// service file's entry or PGPASSWORD, so the program's settings never hold one.
struct ServerSettings {
  std::string host;  // a name, an address or a socket folder; several separated by commas
  std::string port;  // empty: libpq's default (5432)
  std::string database;
  std::string user;
  std::string passfile;  // empty: ~/.pgpass
  std::string service;   // an entry of pg_service.conf, giving what the fields leave out
  std::string sslmode;   // one of kSslModes; empty: libpq's default (prefer)
};

inline constexpr std::array<std::string_view, 6> kSslModes{"disable", "allow",     "prefer",
                                                           "require", "verify-ca", "verify-full"};

// A server is configured when it has somewhere to connect: a host or a service.
bool isConfigured(const ServerSettings& settings);

// Why the settings cannot be used, in English ("port must be 1..65535"), empty when they can.
std::string settingsProblem(const ServerSettings& settings);

// The settings as a connection string, each value quoted so that a space, a quote or an
// equals sign in it stays part of the value. Empty fields are left to libpq's defaults.
std::string composeConninfo(const ServerSettings& settings);

struct ConnectionTrial {
  ServerProblem problem = ServerProblem::kNone;
  std::string line;       // libpq's or the server's words when it failed
  int schemaVersion = 0;  // the server's schema when it succeeded (0: not made yet)
};

// Connects, reads the server's schema version and disconnects: changes nothing on the server.
// A schema newer than the program's is a failure (kNewerSchema), as the forwarder would find.
ConnectionTrial tryConnection(const std::string& conninfo, int timeoutMs);

}  // namespace varnodek::log::pg
