// Calls handed over from any thread to the thread of the queue, run there one at a time in
// the order they were handed over; the hand-over is a plain mutex, which race checkers see.
#pragma once

#include <QObject>
#include <deque>
#include <functional>
#include <mutex>

class QEvent;

namespace varnodek {

class CallQueue : public QObject {
 public:
  using Call = std::function<void()>;

  // The calls run on the thread this object lives on.
  explicit CallQueue(QObject* parent = nullptr);
  ~CallQueue() override;

  // Any thread. The call runs on a later turn of the queue's event loop.
  void post(Call call);

  // The queue's own thread: calls handed over meanwhile wait (in order) until the matching
  // release(), even in an event loop run in between.
  void hold();
  void release();

 protected:
  bool event(QEvent* event) override;

 private:
  // The calls waiting, in order, for a few milliseconds at most; a nested event loop in a
  // call goes on with the next ones.
  void runPending();
  // Called with mutex_ held.
  void postWakeUp();

  std::mutex mutex_;
  std::deque<Call> calls_;
  bool wakeUpPosted_ = false;
  int held_ = 0;
};

}  // namespace varnodek
