// The forwarder: a thread of its own that ships the bench's log to the server while the
// program measures. Its own thread, not a timer in the event loop, because a connect may wait
// seconds for a server that does not answer and a backlog's batch takes a while: neither may
// hold up the line's replies or the window.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "log/commit_signal.h"
#include "log/forward_engine.h"

namespace varnodek::log::forward {

// After a failure the next try waits this long, doubled each failure up to the longest;
// meanwhile the status's count follows what the bench logs.
inline constexpr std::chrono::milliseconds kFirstRetry{1000};
inline constexpr std::chrono::milliseconds kLongestRetry{30000};
// With nothing to ship, it looks again this often (or at once when nudged).
inline constexpr std::chrono::milliseconds kIdleLook{1000};
// Nudged, it ships at most this often: the commits of a fast download go a batch at a time, so
// its acknowledgements take the log's write lock a few times a second, not once a record.
inline constexpr std::chrono::milliseconds kGatherCommits{100};
// Away, a commit only changes how many rows wait: counted again at most this often, so the
// status bar's count follows the bench while the next try is still far off.
inline constexpr std::chrono::milliseconds kRecountWhileAway{1000};

// The wait before the next try after failures failures in a row (0: none), the first wait
// being first (doubled up to kLongestRetry, or first when that is longer).
std::chrono::milliseconds retryDelay(int failures, std::chrono::milliseconds first = kFirstRetry);

// The state after a step and the count still pending, as the status bar and the command line
// say it: a server that is away is offline, one that answers and refuses is an error.
ForwardStatus statusAfterStep(const pg::ServerResult<std::int64_t>& stepped, const LogResult<std::int64_t>& pending);

class Forwarder {
 public:
  // grader: the rules for the combined grades the server works out again; used on the
  // forwarder's thread only, so give it one of its own (nullptr: those grades marked stale).
  // idleLook: how often it looks with nothing to ship and no nudge; firstRetry: the wait
  // after a first failure.
  Forwarder(std::string logPath, std::string conninfo, pg::BenchIdentity bench,
            std::shared_ptr<BatteryGrader> grader = nullptr, std::chrono::milliseconds idleLook = kIdleLook,
            std::chrono::milliseconds firstRetry = kFirstRetry);
  // Stops and joins the thread without waiting on the server: a connect in progress is
  // abandoned, a batch waiting on the server cut off (the server keeps none of it).
  ~Forwarder();
  Forwarder(const Forwarder&) = delete;
  Forwarder& operator=(const Forwarder&) = delete;

  // Something was committed to the log: look now instead of at the next idle look. Every
  // commit this process makes to a log calls it.
  void nudge();
  ForwardStatus status() const;

 private:
  void run();

  ForwardEngine engine_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  bool nudged_ = false;
  std::chrono::milliseconds idleLook_;
  std::chrono::milliseconds firstRetry_;
  ForwardStatus status_;
  std::thread thread_;
  std::unique_ptr<CommitSubscription> commits_;
};

}  // namespace varnodek::log::forward
