// Word of every commit to a log file this process makes, whichever connection made it: what
// wakes the forwarder at once instead of at its next look.
#pragma once

#include <functional>

namespace varnodek::log {

// A listener for as long as the value lives. It is called on the thread that committed, with
// SQLite's connection lock held: it must be quick and must not touch the log itself.
class CommitSubscription {
 public:
  CommitSubscription() = default;
  explicit CommitSubscription(std::function<void()> listener);
  ~CommitSubscription();
  CommitSubscription(const CommitSubscription&) = delete;
  CommitSubscription& operator=(const CommitSubscription&) = delete;

 private:
  int id_ = 0;
};

// Called by the SQLite layer after a write transaction is in the log file's WAL.
void notifyCommitted();

}  // namespace varnodek::log
