// Which store the windows and the command line read from: the server's, holding every bench's
// rows, when one is configured and answers; the bench's own log otherwise, saying why.
#pragma once

#include <memory>
#include <string>

#include "log/measurement_log.h"
#include "log/pg_problem.h"

namespace varnodek::log {

// How long a reader waits for the server before it shows the bench's own data instead.
inline constexpr int kReadConnectTimeoutMs = 3000;
// After the server was away, the next choice tries it again no sooner than this: a window
// refreshed again and again must not wait for an absent server each time.
inline constexpr TimeMs kReadRetryMs = 15000;

enum class ReadSource : std::uint8_t {
  kLocal = 0,     // no server is configured: the bench's own log
  kServer,        // every bench's rows, from the server
  kLocalFallback  // a server is configured but cannot be used: the bench's own log for now
};

struct ReadChoice {
  MeasurementLog* store = nullptr;  // what to read; null when not even the bench's log is open
  ReadSource source = ReadSource::kLocal;
  // Why the server is not used (kLocalFallback): its class and libpq's or the server's line.
  pg::ServerProblem problem = pg::ServerProblem::kNone;
  std::string line{};
};

// One reader's hold on the server: connected at the first choice and kept, checked again at
// each choice, given up when it fails. For one thread, as the store it holds.
class ReadStore {
 public:
  // conninfo empty: no server, the bench's own log always.
  explicit ReadStore(std::string conninfo = {}, int timeoutMs = kReadConnectTimeoutMs);
  ~ReadStore();
  ReadStore(const ReadStore&) = delete;
  ReadStore& operator=(const ReadStore&) = delete;

  // Another server (or none): the connection to the old one is dropped.
  void setServer(std::string conninfo);
  bool hasServer() const { return !conninfo_.empty(); }

  // The server's store when it answers, else local (which may be null) with the reason.
  // What an earlier choice gave may be gone after this call.
  ReadChoice choose(MeasurementLog* local, TimeMs nowMs);

 private:
  ReadChoice fallback(MeasurementLog* local) const;

  std::string conninfo_;
  int timeoutMs_;
  std::unique_ptr<MeasurementLog> server_;
  std::unique_ptr<MeasurementLog> retired_;  // the store an earlier choice gave, kept for one more
  TimeMs retryAtMs_ = 0;
  pg::ServerProblem problem_ = pg::ServerProblem::kNone;
  std::string line_;
};

}  // namespace varnodek::log
