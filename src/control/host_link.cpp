// The link's thread: made with its queue, Comm, view and controller before the constructor
// returns; its event loop carries the serial reads, the timers and the window's commands.
#include "control/host_link.h"

#include <QEventLoop>
#include <QTimer>

namespace varnodek {

class HostLink::Thread : public QThread {
 public:
  explicit Thread(HostLink& link) : link_(link) {}

  // Until the controller exists: commands may be handed over from then on.
  void startAndWait() {
    start();
    std::unique_lock lock(mutex_);
    made_.wait(lock, [this] { return ready_; });
  }

 protected:
  void run() override {
    {
      CallQueue queue;
      link_.setUpOnThread(queue);
      {
        const std::lock_guard lock(mutex_);
        ready_ = true;
      }
      made_.notify_one();
      exec();
      // Commands still waiting are dropped with the queue, after the controller.
      link_.tearDownOnThread();
    }
    const std::lock_guard lock(mutex_);
    tornDown_ = true;
    done_.notify_one();
  }

 public:
  // Until everything the thread made is gone. QThread::wait() alone would do, but its own
  // locks are invisible to the thread checker; this hand-over is a plain mutex.
  void waitTornDown() {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return tornDown_; });
  }

 private:
  HostLink& link_;
  std::mutex mutex_;
  std::condition_variable made_;
  std::condition_variable done_;
  bool ready_ = false;
  bool tornDown_ = false;
};

HostLink::HostLink(CommFactory makeComm, HostView& view)
    : makeComm_(std::move(makeComm)), view_(view), viewQueue_(std::make_unique<CallQueue>()) {
  thread_ = std::make_unique<Thread>(*this);
  thread_->setObjectName(QStringLiteral("varnodek link"));
  thread_->startAndWait();
}

HostLink::HostLink(Comm& comm, HostView& view)
    : view_(view), controller_(std::make_unique<HostController>(comm, view)) {}

HostLink::~HostLink() {
  if (!thread_) {
    controller_->recorder().setLog(nullptr);
    controller_.reset();
    return;
  }
  stopped_ = true;
  thread_->quit();
  thread_->waitTornDown();
  thread_->wait();
}

void HostLink::setUpOnThread(CallQueue& queue) {
  queue_ = &queue;
  comm_ = makeComm_();
  queuedView_ = std::make_unique<QueuedHostView>(view_, *viewQueue_);
  controller_ = std::make_unique<HostController>(*comm_, *queuedView_);
  // The clock command's wait keeps this thread's event loop running for the reply still on
  // its way, while the window's commands wait for its end, as operator input waited before.
  controller_->setSettle([this](int ms) {
    queue_->hold();
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
    queue_->release();
  });
}

void HostLink::tearDownOnThread() {
  controller_->recorder().setLog(nullptr);
  controller_.reset();
  comm_.reset();
  log_.reset();
  retiredLog_.reset();
  opener_ = nullptr;
  queuedView_.reset();
  queue_ = nullptr;
}

void HostLink::post(std::function<void()> call) {
  if (stopped_) return;
  queue_->post(std::move(call));
}

void HostLink::run(Command command) {
  if (!ownThread()) {
    command(*controller_);
    return;
  }
  post([this, command = std::move(command)] { command(*controller_); });
}

void HostLink::runWithView(ViewCommand command) {
  if (!ownThread()) {
    command(*controller_, view_);
    return;
  }
  post([this, command = std::move(command)] { command(*controller_, *queuedView_); });
}

void HostLink::runWithSelection(int index, const QString& text, Command command) {
  if (!ownThread()) {
    command(*controller_);
    return;
  }
  post([this, index, text, command = std::move(command)] {
    queuedView_->setSelection(index, text);
    command(*controller_);
  });
}

void HostLink::showStatus(const QString& text) {
  runWithView([text](HostController&, HostView& view) { view.setStatusText(text); });
}

void HostLink::toView(std::function<void()> call) {
  if (!ownThread()) {
    call();
    return;
  }
  viewQueue_->post(std::move(call));
}

void HostLink::setLog(log::MeasurementLog* sameThreadLog, LogOpener open) {
  if (!ownThread()) {
    controller_->recorder().setLog(sameThreadLog);
    return;
  }
  post([this, open = std::move(open)] {
    opener_ = open;
    std::unique_ptr<log::MeasurementLog> fresh = open ? open() : nullptr;
    // The recorder lets go of the old connection before it is closed.
    controller_->recorder().setLog(fresh.get());
    retiredLog_.reset();
    log_ = std::move(fresh);
  });
}

void HostLink::reopenLogHere() {
  std::unique_ptr<log::MeasurementLog> fresh = opener_ ? opener_() : nullptr;
  if (!fresh) return;
  controller_->recorder().setLog(fresh.get());
  retiredLog_ = std::move(log_);
  log_ = std::move(fresh);
}

}  // namespace varnodek
