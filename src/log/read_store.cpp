// The choice of the store to read: the server is tried, checked with one cheap read before
// each use, and after a failure left alone for a while; the bench's own log stands in.
#include "log/read_store.h"

#include "log/pg_store.h"

namespace varnodek::log {

ReadStore::ReadStore(std::string conninfo, int timeoutMs) : conninfo_(std::move(conninfo)), timeoutMs_(timeoutMs) {}

ReadStore::~ReadStore() = default;

void ReadStore::setServer(std::string conninfo) {
  if (conninfo == conninfo_) return;
  conninfo_ = std::move(conninfo);
  retired_ = std::move(server_);
  retryAtMs_ = 0;
  problem_ = pg::ServerProblem::kNone;
  line_.clear();
}

ReadChoice ReadStore::fallback(MeasurementLog* local) const {
  return ReadChoice{local, ReadSource::kLocalFallback, problem_, line_};
}

ReadChoice ReadStore::choose(MeasurementLog* local, TimeMs nowMs) {
  if (conninfo_.empty()) return ReadChoice{local, ReadSource::kLocal, pg::ServerProblem::kNone, {}};
  if (server_ != nullptr) {
    // A session id no row has: one round trip that finds a stopped server or a lost network.
    if (server_->readingCount(0).ok()) return ReadChoice{server_.get(), ReadSource::kServer, {}, {}};
    // Gone since the last choice: tried again at once, so the reason is the connect's own.
    retired_ = std::move(server_);
    retryAtMs_ = 0;
  }
  if (retryAtMs_ != 0 && nowMs < retryAtMs_) return fallback(local);
  auto opened = pg::openServerReader(conninfo_, timeoutMs_);
  if (!opened.ok()) {
    problem_ = opened.problem == pg::ServerProblem::kNone ? pg::ServerProblem::kOther : opened.problem;
    line_ = opened.error->message;
    retryAtMs_ = nowMs + kReadRetryMs;
    return fallback(local);
  }
  server_ = std::move(opened.value);
  problem_ = pg::ServerProblem::kNone;
  line_.clear();
  retryAtMs_ = 0;
  return ReadChoice{server_.get(), ReadSource::kServer, {}, {}};
}

}  // namespace varnodek::log
