// The server's settings made into a connection string, and the dialog's trial connect.
#include "log/pg_settings.h"

#include <algorithm>
#include <charconv>

#include "log/pg_db.h"
#include "log/pg_migrations.h"
#include "log/pg_schema.h"

namespace varnodek::log::pg {

namespace {

// libpq's quoting: the value in single quotes, a quote or a backslash in it escaped.
void appendValue(std::string& out, std::string_view keyword, std::string_view value) {
  // An empty value adds no keyword at all, so libpq goes on to its service entry, environment or
  // default for it.
  if (value.empty()) return;
  if (!out.empty()) out += ' ';
  out += keyword;
  out += "='";
  // For example, the value it's comes out as 'it\'s', so the quote does not end the value early.
  for (const char c : value) {
    if (c == '\'' || c == '\\') out += '\\';
    out += c;
  }
  out += '\'';
}

// The result is a view into the caller's text, so that text must outlive it; text of blanks alone
// gives an empty view. For " 5432 " first is 1 and the last kept character is at 4, which gives a
// length of 4.
std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

bool isConfigured(const ServerSettings& settings) {
  return !trimmed(settings.host).empty() || !trimmed(settings.service).empty();
}

std::string settingsProblem(const ServerSettings& settings) {
  const std::string_view port = trimmed(settings.port);
  if (!port.empty()) {
    // The whole text must be one number: "54x" stops before the end, "70000" parses but is out of
    // range, and a figure too large for an int comes back as an error.
    int value = 0;
    const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
    if (error != std::errc() || end != port.data() + port.size() || value < 1 || value > 65535)
      return "port must be a number from 1 to 65535";
  }
  const std::string_view mode = trimmed(settings.sslmode);
  if (!mode.empty() && std::find(kSslModes.begin(), kSslModes.end(), mode) == kSslModes.end())
    return "unknown TLS mode";
  // A connection string is read as a C string, which ends at the first NUL and would lose the
  // settings after it.
  for (const std::string* field : {&settings.host, &settings.port, &settings.database, &settings.user,
                                   &settings.passfile, &settings.service, &settings.sslmode})
    if (field->find('\0') != std::string::npos) return "a setting holds a NUL character";
  return {};
}

std::string composeConninfo(const ServerSettings& settings) {
  std::string out;
  appendValue(out, "service", trimmed(settings.service));
  appendValue(out, "host", trimmed(settings.host));
  appendValue(out, "port", trimmed(settings.port));
  appendValue(out, "dbname", trimmed(settings.database));
  appendValue(out, "user", trimmed(settings.user));
  // A file's name may start or end with a space: kept as it is.
  appendValue(out, "passfile", settings.passfile);
  appendValue(out, "sslmode", trimmed(settings.sslmode));
  return out;
}

ConnectionTrial tryConnection(const std::string& conninfo, int timeoutMs) {
  ConnectionTrial out;
  ServerResult<Connection> db = Connection::open(conninfo, timeoutMs);
  if (!db.ok()) {
    // A failure without a kind of its own becomes kOther, so a trial whose problem is kNone is one
    // that succeeded.
    out.problem = db.problem == ServerProblem::kNone ? ServerProblem::kOther : db.problem;
    out.line = problemDetail(out.problem, db.error->message);
    return out;
  }
  // Reached only with an open connection, which closes when db goes out of scope.
  const ServerResult<int> schema = checkServerSchema(db.value, serverSchemaVersionOfProgram());
  if (!schema.ok()) {
    out.problem = schema.problem == ServerProblem::kNone ? ServerProblem::kOther : schema.problem;
    out.line = problemDetail(out.problem, schema.error->message);
    return out;
  }
  out.schemaVersion = schema.value;
  return out;
}

}  // namespace varnodek::log::pg
