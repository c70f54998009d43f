// Why the server cannot be used, as an operator can act on it: a class (host not found,
// refused, no answer, authentication, TLS, a newer schema) and one line in libpq's or the server's words.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "log/measurement_log.h"

namespace varnodek::log::pg {

enum class ServerProblem : std::uint8_t {
  kNone = 0,
  kHostNotFound,    // the host name does not resolve (a typing error, or no name service)
  kRefused,         // nothing listens there (server not running, wrong port), or it is starting or stopping
  kNoAnswer,        // nothing came back in time: a host that is off, a firewall that drops
  kAuthentication,  // wrong or missing password, an unknown role, no pg_hba.conf line lets it in
  kTls,             // TLS demanded but not offered, a certificate not trusted, a certificate file missing
  kNewerSchema,     // the server's schema was made by a newer program
  kBenchElsewhere,  // this bench's ID forwards from another machine already (a copied settings folder)
  kOther,           // anything else (no such database, too many connections ...): the words say
};

// A few words naming the class, in English, for the command line and the program's own log;
// the windows show their own translated text for each class.
const char* problemSummary(ServerProblem problem);
// A failure's message without the class's words in front ("server does not answer: no answer
// from ..." -> "no answer from ..."), for a window that says the class in its own words.
std::string problemDetail(ServerProblem problem, const std::string& message);

// A value, or why not: the error's message is one line, the class is what to tell the operator.
template <typename T>
struct ServerResult {
  T value{};
  std::optional<LogError> error;
  ServerProblem problem = ServerProblem::kNone;
  bool ok() const { return !error.has_value(); }
};

struct ConnectFailure {
  ServerProblem problem = ServerProblem::kOther;
  std::string line;  // the attempt that says the most, without its SQLSTATE
};

// Sorts libpq's message for a failed connection. The message must have been made in English
// (libpq translates it into the process's language) with verbose errors, so that each error
// the server sent carries its SQLSTATE ("FATAL:  28P01: password ..."). libpq reports one
// attempt per address tried; the attempt that got furthest decides: one that reached the
// server outranks TLS, which outranks no answer, refused, then a name that did not resolve.
// passwordNeeded is PQconnectionNeedsPassword: the server asked and none was to be had.
ConnectFailure classifyConnectFailure(std::string_view message, bool passwordNeeded);

}  // namespace varnodek::log::pg
