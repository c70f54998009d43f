// The exchange with the instrument, kept apart from the window: the serial Comm and the host
// controller with its timers on a thread of their own, so that no window activity stands
// between a reply and the next request. The window's commands reach the controller in the
// order given; what the controller shows reaches the window queued, in the order shown.
// Tests may run the same on their own thread instead, driving the controller directly.
#pragma once

#include <QString>
#include <QThread>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>

#include "control/call_queue.h"
#include "control/comm.h"
#include "control/host_controller.h"
#include "control/host_view.h"
#include "control/queued_host_view.h"
#include "log/measurement_log.h"

namespace varnodek {

class HostLink {
 public:
  using CommFactory = std::function<std::unique_ptr<Comm>()>;
  using Command = std::function<void(HostController&)>;
  using ViewCommand = std::function<void(HostController&, HostView&)>;
  // Runs on the link's thread and opens the log connection the recorder writes through
  // there (one connection a thread); null when the log cannot be opened.
  using LogOpener = std::function<std::unique_ptr<log::MeasurementLog>()>;

  // On a thread of its own: the Comm is made there by makeComm; the view is reached on the
  // thread this link is made on, which must run an event loop.
  HostLink(CommFactory makeComm, HostView& view);
  // On the caller's thread, with a Comm and a view the caller owns: every command runs at
  // once, as a direct call.
  HostLink(Comm& comm, HostView& view);
  // The thread, if any, is stopped; the controller and the Comm go with it.
  ~HostLink();
  HostLink(const HostLink&) = delete;
  HostLink& operator=(const HostLink&) = delete;

  bool ownThread() const { return thread_ != nullptr; }

  // Hands a command to the controller; on its own thread the caller does not wait.
  void run(Command command);
  // The same with the view the controller shows through (queued on its own thread).
  void runWithView(ViewCommand command);
  // A command given with the memory selector as the window had it then.
  void runWithSelection(int index, const QString& text, Command command);
  // The window's own status text, in order with the controller's.
  void showStatus(const QString& text);

  // Waits for the answer of f on the controller's thread. After the link has stopped,
  // the answer is a default value and f is not called.
  template <typename F>
  std::invoke_result_t<F, HostController&> query(F f);

  // From the controller's side: runs call on the view's thread after every view change
  // made before it (listeners that feed other windows).
  void toView(std::function<void()> call);

  // The log the recorder writes to. On the caller's thread: the window's own log object.
  // On its own thread: a connection of its own, opened there by open (none without one).
  void setLog(log::MeasurementLog* sameThreadLog, LogOpener open);
  // On its own thread, from the controller's side (the recorder found its file gone): the
  // recorder's connection is opened anew at once with the last opener, the old one kept
  // until the next change, as the recorder may still hold it in the call that found it gone.
  void reopenLogHere();

  // The controller itself: only on the caller's thread (a link of its own thread keeps it
  // to itself, reachable through run and query).
  HostController& controller() { return *controller_; }

 private:
  class Thread;

  void post(std::function<void()> call);
  void setUpOnThread(CallQueue& queue);
  void tearDownOnThread();

  CommFactory makeComm_;
  HostView& view_;
  std::unique_ptr<CallQueue> viewQueue_;  // on the view's thread
  std::unique_ptr<Thread> thread_;
  // Made and used on the link's thread only.
  CallQueue* queue_ = nullptr;
  std::unique_ptr<Comm> comm_;
  std::unique_ptr<QueuedHostView> queuedView_;
  std::unique_ptr<log::MeasurementLog> log_;
  std::unique_ptr<log::MeasurementLog> retiredLog_;
  LogOpener opener_;
  std::unique_ptr<HostController> controller_;
  // Set by the thread that owns the link.
  bool stopped_ = false;
};

template <typename F>
std::invoke_result_t<F, HostController&> HostLink::query(F f) {
  using R = std::invoke_result_t<F, HostController&>;
  if (!ownThread()) return f(*controller_);
  if (stopped_) return R();
  std::mutex mutex;
  std::condition_variable answered;
  bool done = false;
  if constexpr (std::is_void_v<R>) {
    post([&] {
      f(*controller_);
      const std::lock_guard lock(mutex);
      done = true;
      answered.notify_one();
    });
    std::unique_lock lock(mutex);
    answered.wait(lock, [&] { return done; });
  } else {
    std::optional<R> answer;
    post([&] {
      R value = f(*controller_);
      const std::lock_guard lock(mutex);
      answer = std::move(value);
      done = true;
      answered.notify_one();
    });
    std::unique_lock lock(mutex);
    answered.wait(lock, [&] { return done; });
    return std::move(*answer);
  }
}

}  // namespace varnodek
