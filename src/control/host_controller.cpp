// The controller's core: timer set-up, the request sender, the receive dispatch, window
// creation and the mode commands. The exchanges live in their own files.
#include "control/host_controller.h"

#include <QEventLoop>
#include <QThread>

#include "protocol/frames.h"
#include "protocol/reply.h"

namespace varnodek {

HostController::HostController(Comm& comm, HostView& view, QObject* parent)
    : QObject(parent),
      comm_(comm),
      view_(view),
      clock_([] { return QDateTime::currentDateTime(); }),
      // pause_ sleeps on the GUI thread; settle_ keeps its event loop running.
      pause_([](int ms) { QThread::msleep(static_cast<unsigned long>(ms)); }),
      settle_([](int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
      }) {
  const struct {
    QTimer& timer;
    int interval;
    void (HostController::*tick)();
  } timers[] = {
      {comFind_, kScanInterval, &HostController::ComFindTimer},
      {comunication_, kPollInterval, &HostController::comunicationTimer},
      {readdata_, kResendInterval, &HostController::ReaddataTimer},
      {setTimeError_, kClockTimeout, &HostController::SetTimeErrorTimer},
      {liveWatch_, kLiveStaleAfter, &HostController::liveWatchTimer},
  };
  for (const auto& t : timers) {
    t.timer.setInterval(t.interval);
    t.timer.setTimerType(Qt::PreciseTimer);
    connect(&t.timer, &QTimer::timeout, this, t.tick);
  }
  liveWatch_.setSingleShot(true);
  comm_.setReceiveHandler(
      [this](const std::uint8_t* Buffer, std::uint16_t BufferLength) { Comm1ReceiveData(Buffer, BufferLength); });
}

HostController::~HostController() {
  // The port may outlive us; it must not call into a destroyed controller.
  comm_.setReceiveHandler(nullptr);
}

void HostController::setClock(ClockSource clock) {
  if (clock) clock_ = std::move(clock);
}

void HostController::setPause(Pause pause) {
  if (pause) pause_ = std::move(pause);
}

void HostController::setSettle(Settle settle) {
  if (settle) settle_ = std::move(settle);
}

void HostController::setTimerEnabled(QTimer& timer, bool enabled) {
  if (!enabled) {
    timer.stop();
  } else if (!timer.isActive()) {
    timer.start();
  }
}

void HostController::FormCreate() {
  state_.initForWindow();
  state_.GridRow = 0;
  setTimerEnabled(comunication_, false);
  setTimerEnabled(comFind_, true);
}

void HostController::SendDat(std::uint8_t DevAddr, std::uint8_t FunCode, std::uint8_t Addr1, std::uint8_t Addr0,
                             std::uint8_t Dat1, std::uint8_t Dat0) {
  // Recorded before the write: it decides how the next reply is read, sent or not.
  state_.LastFunCode = FunCode;
  // Every request says what its reply will be: only a record request of a fast download
  // has one whose end the line may detect early.
  if (FunCode == FunRecord && fastPace_ && state_.Reading == 1) {
    comm_.expectReply(layout::record::kSize);
  } else {
    comm_.clearExpectation();
  }
  const RequestFrame frame = buildRequest(DevAddr, FunCode, Addr1, Addr0, Dat1, Dat0);
  // A lost write is repeated by the caller's timer, if it has one.
  (void)comm_.WriteCommData(frame.data(), static_cast<std::uint16_t>(frame.size()));
}

void HostController::sendRequest(const RequestFields& r) {
  SendDat(r.DevAddr, r.FunCode, r.Addr1, r.Addr0, r.Dat1, r.Dat0);
}

void HostController::Comm1ReceiveData(const std::uint8_t* Buffer, std::uint16_t BufferLength) {
  if (!takeIn(state_.RxBuf, Buffer, BufferLength, state_.RxMaxLen)) return;
  const std::size_t length = BufferLength;
  if (!state_.Connected && state_.LastFunCode == FunLink) {
    linkCheck(length);
    return;
  }
  // No pairing of replies with requests: the newest request decides the layout.
  switch (state_.LastFunCode) {
    case FunCounts: countsReply(length); break;
    case FunRecord: recordReply(length); break;
    case FunLive: InputData(length); break;
    case FunClock: clockReply(length); break;
    default: break;
  }
}

void HostController::modeTrue() {
  state_.RealTimeMode = true;
  setTimerEnabled(comunication_, true);
  view_.showLivePanel(true);
  if (state_.Reading == 1) {
    state_.Reading = 0;
    endFastPace();
    recorder_.downloadEnded(log::DownloadEnd::kAbandoned);
  }
  // Readings left from before history mode are as old as the watch says they are.
  if (liveOverdue_) markLiveStale();
  tellLiveMode();
}

void HostController::modeFalse() {
  state_.RealTimeMode = false;
  setTimerEnabled(comunication_, false);
  view_.showLivePanel(false);
  tellLiveMode();
}

void HostController::showLive() {
  modeTrue();
  for (auto b : {HostButton::BitBtn1, HostButton::BitBtn2, HostButton::BitBtn3}) view_.setButtonEnabled(b, false);
}

void HostController::showHistory() {
  modeFalse();
  for (auto b : {HostButton::BitBtn1, HostButton::BitBtn2, HostButton::BitBtn3}) view_.setButtonEnabled(b, true);
}

void HostController::clearTable() {
  if (state_.RealTimeMode) return;
  if (state_.Reading == 1) {
    // Abandons the download: late record replies are ignored from now on.
    state_.ReadIndex = 0;
    state_.Reading = 0;
    endFastPace();
    recorder_.downloadEnded(log::DownloadEnd::kCleared);
  }
  view_.setStatusText(QStringLiteral("  "));
  view_.resetTable();
  state_.RxBuf.fill(0);
}

void HostController::endFastPace() {
  fastPace_ = false;
  comm_.clearExpectation();
}

void HostController::closePort() {
  if (state_.Reading == 1)
    recorder_.downloadEnded(resendsSinceRecord_ > 0 ? log::DownloadEnd::kLineLost : log::DownloadEnd::kInterrupted);
  // What waited for a busy log gets its last try before the program ends.
  recorder_.finish();
  // A ports check that ends after this must not start the scan again.
  scanPaused_ = false;
  comm_.StopComm();
}

}  // namespace varnodek
