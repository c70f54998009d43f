// The server this bench forwards to and the bench's identity, kept in the program's settings:
// the fields of the connection (never a password) and the bench's name and UUID.
#pragma once

#include <QString>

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
// Stores the connection and the name; the UUID is kept as it is.
void saveServerSettings(QSettings& settings, const BenchServerSettings& values);

log::pg::BenchIdentity benchIdentity(const BenchServerSettings& values);

}  // namespace varnodek
