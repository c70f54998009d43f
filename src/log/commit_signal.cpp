// The process's commit listeners, under one lock.
#include "log/commit_signal.h"

#include <map>
#include <mutex>
#include <utility>

namespace varnodek::log {

namespace {

struct Listeners {
  std::mutex mutex;
  std::map<int, std::function<void()>> byId;
  // The first id given is 1; 0 marks a subscription without a listener.
  int last = 0;
};

Listeners& listeners() {
  static Listeners all;
  return all;
}

}  // namespace

CommitSubscription::CommitSubscription(std::function<void()> listener) {
  Listeners& all = listeners();
  std::lock_guard lock(all.mutex);
  id_ = ++all.last;
  all.byId.emplace(id_, std::move(listener));
}

CommitSubscription::~CommitSubscription() {
  if (id_ == 0) return;
  Listeners& all = listeners();
  // Waits out a running notifyCommitted, so the listener is never called once this returns.
  std::lock_guard lock(all.mutex);
  all.byId.erase(id_);
}

void notifyCommitted() {
  Listeners& all = listeners();
  // Held through the calls: a listener must not make or destroy a subscription, which would lock
  // this mutex again.
  std::lock_guard lock(all.mutex);
  for (const auto& [id, listener] : all.byId) listener();
}

}  // namespace varnodek::log
