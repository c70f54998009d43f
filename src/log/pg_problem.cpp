// Sorting libpq's connection failures into the classes an operator acts on.
#include "log/pg_problem.h"

#include <array>
#include <cctype>

namespace varnodek::log::pg {

namespace {

// Reduces libpq's connection error text, often several lines, to one ServerProblem and the line
// that best supports it. classifyConnectFailure walks the lines, passes over continuations, and
// gets a Reading for each of the others: from the SQLSTATE where sqlStateAt finds one, otherwise
// from libpq's wording. The highest rank wins, since an attempt over several hosts or addresses
// can fail differently at each. The matching is case-sensitive and looks for English phrases; a
// line that fits none becomes kOther.
bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

bool containsAny(std::string_view text, std::initializer_list<std::string_view> parts) {
  for (const std::string_view part : parts)
    if (contains(text, part)) return true;
  return false;
}

// Capitals and digits only, so an ordinary lower-case word followed by a colon is not taken for a
// code.
bool isSqlStateChar(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'); }

// Verbose errors put the code between the severity and the message: "FATAL:  28P01: ...".
// Returns where "28P01: " starts, or npos.
std::size_t sqlStateAt(std::string_view line) {
  for (std::size_t at = line.find(":  "); at != std::string_view::npos; at = line.find(":  ", at + 1)) {
    const std::size_t code = at + 3;
    // Seven characters are the code and its ": ", so the reads below stay inside the line; a later
    // match would have even less room. In "FATAL:  28P01: ..." the separator is at 5, the code at
    // 8 and its colon at 13.
    if (code + 7 > line.size()) break;
    bool all = true;
    for (std::size_t i = 0; i < 5; ++i) all = all && isSqlStateChar(line[code + i]);
    if (all && line[code + 5] == ':' && line[code + 6] == ' ') return code;
  }
  return std::string_view::npos;
}

// Higher ranks got further: the server's own answer, then the TLS or password exchange, then
// a TCP connection that never answered, one refused, and last a name that did not resolve.
struct Reading {
  ServerProblem problem = ServerProblem::kOther;
  int rank = 0;
};

Reading readServerCode(std::string_view code) {
  if (code.substr(0, 2) == "28") return {ServerProblem::kAuthentication, 6};  // invalid authorization
  if (code == "57P03") return {ServerProblem::kRefused, 6};                   // starting up, shutting down
  // Any other code still ranks 6, because the server itself answered: 3D000 from one host outranks
  // a refused connection at another.
  return {ServerProblem::kOther, 6};
}

// The order of the tests decides lines that fit several: a missing certificate file also says "No
// such file or directory", and must read as kTls, not kRefused.
Reading readLibpqLine(std::string_view line) {
  if (containsAny(line, {"SSL", "TLS", "certificate"})) return {ServerProblem::kTls, 5};
  if (containsAny(line, {"fe_sendauth", "password", "authentication", "SCRAM"}))
    return {ServerProblem::kAuthentication, 5};
  if (containsAny(
          line, {"timeout expired", "timed out", "No route to host", "Network is unreachable", "Host is unreachable"}))
    return {ServerProblem::kNoAnswer, 3};
  if (containsAny(line, {"Connection refused", "No such file or directory"})) return {ServerProblem::kRefused, 2};
  if (contains(line, "could not translate host name")) return {ServerProblem::kHostNotFound, 1};
  return {ServerProblem::kOther, 0};
}

// Lines that only add to the one before: libpq's hints are indented, verbose errors add labelled lines.
bool isContinuation(std::string_view line) {
  // The empty test comes first because front() needs at least one character.
  if (line.empty() || line.front() == ' ' || line.front() == '\t') return true;
  for (const std::string_view label : {"DETAIL:", "HINT:", "LOCATION:", "CONTEXT:"})
    if (line.substr(0, label.size()) == label) return true;
  return false;
}

// Returns a view into the caller's text. The casts are needed because isspace is undefined for
// negative values, which UTF-8 bytes can give as plain char.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

}  // namespace

const char* problemSummary(ServerProblem problem) {
  switch (problem) {
    case ServerProblem::kNone: return "connected";
    case ServerProblem::kHostNotFound: return "server host not found";
    case ServerProblem::kRefused: return "server refused the connection (not running, or a wrong port)";
    case ServerProblem::kNoAnswer: return "server does not answer";
    case ServerProblem::kAuthentication: return "authentication failed";
    case ServerProblem::kTls: return "TLS problem";
    case ServerProblem::kNewerSchema: return "the server's schema is newer than this program";
    case ServerProblem::kBenchElsewhere: return "this bench's ID is in use on another machine";
    case ServerProblem::kOther: return "cannot use the server";
  }
  // Reached only for a value outside the enumerators, since the switch has no default.
  return "cannot use the server";
}

// Keeps the summary from being shown twice: for kNoAnswer, "server does not answer: timeout
// expired" becomes "timeout expired". A message without that exact prefix is returned whole.
std::string problemDetail(ServerProblem problem, const std::string& message) {
  const std::string prefix = std::string(problemSummary(problem)) + ": ";
  return message.starts_with(prefix) ? message.substr(prefix.size()) : message;
}

ConnectFailure classifyConnectFailure(std::string_view message, bool passwordNeeded) {
  ConnectFailure out;
  // Below the lowest rank, so that even an unrecognised line of rank 0 is kept as the reason.
  int bestRank = -1;
  std::size_t start = 0;
  while (start <= message.size()) {
    std::size_t end = message.find('\n', start);
    if (end == std::string_view::npos) end = message.size();
    const std::string_view raw = message.substr(start, end - start);
    // Also ends the loop: after the last line end is message.size(), so start moves past it.
    start = end + 1;
    if (isContinuation(raw)) continue;
    const std::string_view line = trimmed(raw);
    if (line.empty()) continue;

    Reading reading;
    std::string text(line);
    if (const std::size_t code = sqlStateAt(line); code != std::string_view::npos) {
      reading = readServerCode(line.substr(code, 5));
      // Drops the code and its ": ", leaving "FATAL:  password ..." for the operator. The offset
      // found in line holds for text, which is a copy of it.
      text.erase(code, 7);
    } else {
      reading = readLibpqLine(line);
    }
    // Strictly greater, so the first of several equally ranked lines stays.
    if (reading.rank > bestRank) {
      bestRank = reading.rank;
      out.problem = reading.problem;
      out.line = std::move(text);
    }
  }
  // passwordNeeded overrides whatever class the lines gave, but a line already chosen is kept as
  // the detail.
  if (passwordNeeded && out.problem != ServerProblem::kAuthentication) {
    out.problem = ServerProblem::kAuthentication;
    if (out.line.empty()) out.line = "the server asks for a password and none was found";
  }
  if (out.line.empty()) out.line = "no reason given";
  return out;
}

}  // namespace varnodek::log::pg
