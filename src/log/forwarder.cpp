// The forwarder's thread: step, and after a failure wait longer each time; the status the
// window and the command line read is kept under a lock.
#include "log/forwarder.h"

#include <algorithm>

namespace varnodek::log::forward {

namespace {

// The forwarder's own commits (its cursors moved on) are no news to it.
thread_local bool onForwarderThread = false;

TimeMs nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

std::chrono::milliseconds retryDelay(int failures, std::chrono::milliseconds first) {
  if (failures <= 0) return std::chrono::milliseconds(0);
  const auto longest = std::max(first, kLongestRetry);
  auto delay = first;
  for (int i = 1; i < failures && delay < longest; ++i) delay *= 2;
  return std::min(delay, longest);
}

ForwardStatus statusAfterStep(const pg::ServerResult<std::int64_t>& stepped, const LogResult<std::int64_t>& pending) {
  ForwardStatus now;
  now.pending = pending.ok() ? pending.value : 0;
  if (stepped.ok()) {
    // Reached: a backlog still draining, or commits made during the step, is not an outage.
    now.state = now.pending == 0 ? ForwardState::kSynced : ForwardState::kOnline;
    return now;
  }
  now.problem = stepped.problem;
  now.line = stepped.error->message;
  // A server that answers and refuses is an error to show; one that is away is offline.
  const bool away = stepped.problem == pg::ServerProblem::kRefused || stepped.problem == pg::ServerProblem::kNoAnswer ||
                    stepped.problem == pg::ServerProblem::kHostNotFound;
  now.state = away ? ForwardState::kOffline : ForwardState::kError;
  return now;
}

Forwarder::Forwarder(std::string logPath, std::string conninfo, pg::BenchIdentity bench,
                     std::shared_ptr<BatteryGrader> grader, std::chrono::milliseconds idleLook,
                     std::chrono::milliseconds firstRetry)
    : engine_(std::move(logPath), std::move(conninfo), std::move(bench)), idleLook_(idleLook), firstRetry_(firstRetry) {
  engine_.setGrader(std::move(grader));
  // The first connect may wait seconds on a server that does not answer: meanwhile the status
  // counts what already waits instead of nothing. Counted before the thread takes the engine.
  if (const auto waiting = engine_.pending(); waiting.ok()) status_.pending = waiting.value;
  thread_ = std::thread([this] { run(); });
  commits_ = std::make_unique<CommitSubscription>([this] { nudge(); });
}

Forwarder::~Forwarder() {
  commits_.reset();
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  engine_.requestStop();
  wake_.notify_all();
  thread_.join();
}

void Forwarder::nudge() {
  if (onForwarderThread) return;
  {
    std::lock_guard lock(mutex_);
    nudged_ = true;
  }
  wake_.notify_all();
}

ForwardStatus Forwarder::status() const {
  std::lock_guard lock(mutex_);
  return status_;
}

void Forwarder::run() {
  onForwarderThread = true;
  int failures = 0;
  for (;;) {
    const auto stepped = engine_.step(nowMs());
    const ForwardStatus now = statusAfterStep(stepped, engine_.pending());
    if (stepped.ok()) {
      failures = 0;
    } else {
      ++failures;
      engine_.disconnect();
    }
    // A full batch: a backlog, go on at once. Otherwise what comes next is new commits.
    const bool more = stepped.ok() && stepped.value >= kBatchRows;
    std::unique_lock lock(mutex_);
    status_ = now;
    if (stopping_) return;
    if (more) continue;
    using Clock = std::chrono::steady_clock;
    const auto lookAt = Clock::now() + (failures > 0 ? retryDelay(failures, firstRetry_) : idleLook_);
    for (;;) {
      wake_.wait_until(lock, lookAt, [&] { return stopping_ || nudged_; });
      if (stopping_) return;
      if (failures == 0 || !nudged_ || Clock::now() >= lookAt) break;
      // Away: the next try keeps its time, but the count of rows waiting follows the commits.
      nudged_ = false;
      lock.unlock();
      const auto waiting = engine_.pending();
      lock.lock();
      if (waiting.ok()) status_.pending = waiting.value;
      wake_.wait_until(lock, std::min(lookAt, Clock::now() + kRecountWhileAway), [&] { return stopping_; });
    }
    const bool wasNudged = nudged_;
    nudged_ = false;
    if (stopping_) return;
    if (wasNudged) {
      // The commits that follow the first for a moment go in the same batch.
      wake_.wait_for(lock, kGatherCommits, [&] { return stopping_; });
      nudged_ = false;
      if (stopping_) return;
    }
  }
}

}  // namespace varnodek::log::forward
