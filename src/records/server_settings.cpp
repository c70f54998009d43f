// The server's settings in QSettings, under server/ and bench/, and the command line's server.
#include "records/server_settings.h"

#include <QSettings>
#include <QSysInfo>
#include <QUuid>

#include "log/pg_db.h"

namespace varnodek {

namespace {

// Carries the connection fields and the bench's name and UUID between QSettings and plain structs,
// and picks the server for the command line. Loading and saving go through the same keys, so a key
// renamed here leaves its stored value unread. chooseServer takes fields already loaded and
// composes a connection string from them only when no other source is given.
const QString kHost = QStringLiteral("server/host");
const QString kPort = QStringLiteral("server/port");
const QString kDatabase = QStringLiteral("server/database");
const QString kUser = QStringLiteral("server/user");
const QString kPassfile = QStringLiteral("server/passfile");
const QString kService = QStringLiteral("server/service");
const QString kSslMode = QStringLiteral("server/sslmode");
const QString kBenchName = QStringLiteral("bench/name");
const QString kBenchId = QStringLiteral("bench/id");

// A key that is not stored reads as an empty string, so saving can remove the key of an empty
// field and loading still gives the same field back.
std::string text(const QSettings& settings, const QString& key) { return settings.value(key).toString().toStdString(); }

}  // namespace

log::pg::ServerSettings loadServerFields(const QSettings& settings) {
  log::pg::ServerSettings out;
  out.host = text(settings, kHost);
  out.port = text(settings, kPort);
  out.database = text(settings, kDatabase);
  out.user = text(settings, kUser);
  out.passfile = text(settings, kPassfile);
  out.service = text(settings, kService);
  out.sslmode = text(settings, kSslMode);
  return out;
}

BenchServerSettings loadServerSettings(QSettings& settings) {
  BenchServerSettings out;
  out.server = loadServerFields(settings);
  out.benchName = settings.value(kBenchName).toString();
  // The host name is filled in for the caller but not stored here, so it follows a renamed machine
  // until a name is saved.
  if (out.benchName.trimmed().isEmpty()) out.benchName = QSysInfo::machineHostName();
  // A stored ID that is not a UUID (edited by hand) is made again rather than sent as it is.
  const QUuid stored = QUuid::fromString(settings.value(kBenchId).toString());
  if (stored.isNull()) {
    out.benchId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    settings.setValue(kBenchId, out.benchId);
    // Written out at once: if the program died before a later write, the next start would make
    // another ID.
    settings.sync();
  } else {
    out.benchId = stored.toString(QUuid::WithoutBraces);
  }
  return out;
}

void saveServerSettings(QSettings& settings, const BenchServerSettings& values) {
  const auto put = [&settings](const QString& key, const std::string& value) {
    if (value.empty())
      settings.remove(key);
    else
      settings.setValue(key, QString::fromStdString(value));
  };
  put(kHost, values.server.host);
  put(kPort, values.server.port);
  put(kDatabase, values.server.database);
  put(kUser, values.server.user);
  put(kPassfile, values.server.passfile);
  put(kService, values.server.service);
  put(kSslMode, values.server.sslmode);
  // A blank name is stored empty, and the next load puts the host name in its place.
  settings.setValue(kBenchName, values.benchName.trimmed());
  settings.sync();
}

log::pg::BenchIdentity benchIdentity(const BenchServerSettings& values) {
  return {values.benchId.toStdString(), values.benchName.trimmed().toStdString()};
}

std::unique_ptr<QSettings> openProgramSettings() {
  return std::make_unique<QSettings>(QStringLiteral("varnodek"), QStringLiteral("varnodek"));
}

// The first source given wins, with no falling back: an unreadable --server reports its problem
// even when the environment holds a good string.
ChosenServer chooseServer(const std::string& given, const char* environment, const log::pg::ServerSettings& settings) {
  ChosenServer out;
  if (!given.empty()) {
    out = {given, "--server", {}};
  } else if (environment != nullptr && *environment != '\0') {
    out = {environment, kServerVariable, {}};
  } else if (log::pg::isConfigured(settings)) {
    out.from = "settings";
    out.problem = log::pg::settingsProblem(settings);
    if (out.problem.empty()) out.conninfo = log::pg::composeConninfo(settings);
    return out;
  } else {
    // Neither a string nor a problem, which lets the caller tell no server from an unusable one.
    return out;
  }
  const log::pg::ConninfoCheck check = log::pg::checkConninfo(out.conninfo);
  if (!check.valid) {
    out.problem = check.error.empty() ? "libpq cannot read it" : check.error;
  } else if (check.hasPassword) {
    out.problem = "it holds a password: give it in ~/.pgpass, a service file or PGPASSWORD instead";
  }
  // A refused string is not handed on, while from still says where it came from.
  if (!out.problem.empty()) out.conninfo.clear();
  return out;
}

}  // namespace varnodek
