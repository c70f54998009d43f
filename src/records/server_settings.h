// The server this bench forwards to and the bench's identity, kept in the program's settings:
// the fields of the connection (never a password) and the bench's name and UUID; and the
// server the command line uses. Qt Core only: the window and the command line share it.
#pragma once

#include <QString>
#include <memory>
#include <string>

#include "log/pg_settings.h"
#include "log/pg_store.h"

class QSettings;

namespace varnodek {

struct BenchServerSettings {
  log::pg::ServerSettings server;
  QString benchName;  // shown beside this bench's rows on every bench
  QString benchId;    // the bench's UUID, made once
};

// The settings as stored. The bench's UUID is made and stored the first time it is asked for,
// and kept from then on; its name defaults to the machine's host name.
BenchServerSettings loadServerSettings(QSettings& settings);
// The connection alone, changing nothing in the settings (no UUID is made).
log::pg::ServerSettings loadServerFields(const QSettings& settings);
// Stores the connection and the name; the UUID is kept as it is.
void saveServerSettings(QSettings& settings, const BenchServerSettings& values);

log::pg::BenchIdentity benchIdentity(const BenchServerSettings& values);

// The program's own settings (~/.config/varnodek/varnodek.conf), the window's and the command line's.
std::unique_ptr<QSettings> openProgramSettings();

// The environment variable that names the command line's server.
inline constexpr const char* kServerVariable = "VARNODEK_SERVER";

// The server the command line uses and where that came from.
struct ChosenServer {
  std::string conninfo;  // empty: no server
  std::string from;      // "--server", "VARNODEK_SERVER" or "settings"
  std::string problem;   // why it cannot be used (a password written into it, unreadable), empty when it can
};

// --server (given), else VARNODEK_SERVER (environment, unset or empty: not given), else the
// settings' server; a connection string or URI as libpq reads it, which must not hold a
// password: that comes from ~/.pgpass, a service file or PGPASSWORD.
ChosenServer chooseServer(const std::string& given, const char* environment, const log::pg::ServerSettings& settings);

}  // namespace varnodek
