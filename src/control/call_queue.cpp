// The hand-over queue: a mutex-guarded list of calls and an empty posted event that wakes
// the receiving thread; the event carries nothing, so all data passes through the mutex.
#include "control/call_queue.h"

#include <QCoreApplication>
#include <QEvent>
#include <chrono>

namespace varnodek {

namespace {

const QEvent::Type kWakeUp = static_cast<QEvent::Type>(QEvent::registerEventType());
// The longest a wake-up runs calls in a row before the event loop gets a turn.
constexpr std::chrono::milliseconds kSlice{5};

}  // namespace

CallQueue::CallQueue(QObject* parent) : QObject(parent) {}

CallQueue::~CallQueue() = default;

void CallQueue::post(Call call) {
  const std::lock_guard lock(mutex_);
  calls_.push_back(std::move(call));
  if (held_ == 0) postWakeUp();
}

void CallQueue::postWakeUp() {
  if (wakeUpPosted_ || calls_.empty()) return;
  wakeUpPosted_ = true;
  QCoreApplication::postEvent(this, new QEvent(kWakeUp));
}

void CallQueue::hold() {
  const std::lock_guard lock(mutex_);
  ++held_;
}

void CallQueue::release() {
  const std::lock_guard lock(mutex_);
  if (held_ > 0) --held_;
  if (held_ == 0) postWakeUp();
}

bool CallQueue::event(QEvent* event) {
  if (event->type() != kWakeUp) return QObject::event(event);
  {
    const std::lock_guard lock(mutex_);
    wakeUpPosted_ = false;
  }
  runPending();
  return true;
}

void CallQueue::runPending() {
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    Call call;
    {
      const std::lock_guard lock(mutex_);
      if (held_ > 0 || calls_.empty()) return;
      call = std::move(calls_.front());
      calls_.pop_front();
      // Posted before the call runs: a nested event loop inside it goes on with the rest.
      postWakeUp();
    }
    call();
    // A turn of the event loop now and then, so the thread still paints and takes input.
    if (std::chrono::steady_clock::now() - start >= kSlice) return;
  }
}

}  // namespace varnodek
