// Finding the instrument the way the window's scan does, with the command line's bounds:
// each port once a round, a port that cannot be opened skipped at once, and a deadline.
#include "cli/cli_link.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>

#include "serial/port_name.h"

namespace varnodek::cli {

void complain(const std::string& text) {
  std::fprintf(stderr, "varnodek-cli: %s\n", text.c_str());
  std::fflush(stderr);
}

WatchedComm::WatchedComm(SerialComm& port) : port_(port) {
  port_.setReceiveHandler([this](const std::uint8_t* buffer, std::uint16_t length) {
    chunkLength_ = length;
    const ReceiveHandler handler = handler_;
    if (handler) handler(buffer, length);
    if (afterChunk) afterChunk(buffer, length);
  });
}

WatchedComm::~WatchedComm() { port_.setReceiveHandler(nullptr); }

std::string WatchedComm::CommName() const { return nameOverride_.empty() ? port_.CommName() : nameOverride_; }

bool WatchedComm::WriteCommData(const std::uint8_t* data, std::uint16_t size) {
  if (onWrite && data != nullptr) onWrite(data, size);
  return port_.WriteCommData(data, size);
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs, const std::function<bool()>& stop) {
  QElapsedTimer clock;
  clock.start();
  // Wakes the loop at the deadline even when nothing else happens; armed again after each
  // event, as a timer may fire a little before its time.
  QTimer deadline;
  deadline.setSingleShot(true);
  deadline.setTimerType(Qt::PreciseTimer);
  while (!done()) {
    if (stop && stop()) return false;
    if (timeoutMs >= 0) {
      const qint64 left = timeoutMs - clock.elapsed();
      if (left <= 0) return false;
      deadline.start(static_cast<int>(left));
    }
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return true;
}

InstrumentLink::InstrumentLink(const CliOptions& options) : options_(options) {
  if (!options.device.empty()) {
    serial_.setDeviceOverride(options.device);
    comm_.setNameOverride(options.device);
  }
  controller_ = std::make_unique<HostController>(comm_, view_);
  controller_->recorder().setProblemHandler([this](const log::LogError& error) { logFailed(error); });
}

void InstrumentLink::logFailed(const log::LogError& error) {
  if (error.kind != log::LogErrorKind::kGone) {
    complain("measurement log: " + error.operation + ": " + error.message + "; going on without it");
    return;
  }
  // Deleted or replaced under us: what comes from now on goes into a log at the same path.
  complain("measurement log: " + logPath() + " was deleted or replaced while in use; a new log is started there");
  // The old log lives until the recorder has the new one; what waited goes into that.
  const std::unique_ptr<log::MeasurementLog> gone = std::move(log_);
  openLog();
  if (!log_) controller_->recorder().setLog(nullptr);
}

InstrumentLink::~InstrumentLink() {
  close();
  controller_->recorder().setLog(nullptr);
  controller_.reset();
}

std::string InstrumentLink::logPath() const {
  return options_.logPath.empty() ? log::defaultLogPath() : options_.logPath;
}

void InstrumentLink::openLog() {
  if (options_.noLog) return;
  const std::string path = logPath();
  if (path.empty()) {
    complain("measurement log: no home folder known; going on without it");
    return;
  }
  log::OpenedLog opened = log::openSqliteLog(path, QDateTime::currentMSecsSinceEpoch());
  if (opened.problem == log::OpenProblem::kCorruptMovedAside)
    complain("measurement log: " + path + " was damaged; moved to " + opened.movedAside + " and a new one made");
  if (!opened.log) {
    const std::string remedy = opened.remedyText.empty() ? std::string() : "; " + opened.remedyText;
    complain("measurement log: " + opened.detail + remedy + "; going on without it");
    return;
  }
  log_ = std::move(opened.log);
  controller_->recorder().setLog(log_.get());
}

std::string InstrumentLink::where() const {
  const auto slot = portSlot(serial_.CommName());
  const std::string port = slot ? portLabel(*slot) : serial_.CommName();
  return serial_.devicePath().empty() ? port : port + " (" + serial_.devicePath() + ")";
}

int InstrumentLink::connect(const std::function<bool()>& stop) {
  openLog();
  HostController& c = *controller_;
  c.FormCreate();
  // The command drives the probes itself: a port that cannot be opened takes no 600 ms.
  c.ComFind().stop();
  const bool one = options_.slot || !options_.device.empty();
  const int first = options_.slot.value_or(kFirstSlot);
  const int last = one ? first : kLastSlot;
  const int timeoutMs = options_.timeoutS * 1000;
  QElapsedTimer clock;
  clock.start();
  const auto stopping = [&] { return stop && stop(); };
  const auto left = [&] { return stopping() ? 0 : std::max<qint64>(0, timeoutMs - clock.elapsed()); };
  std::string lastProblem;
  while (left() > 0) {
    bool opened = false;
    for (int slot = first; slot <= last && left() > 0; ++slot) {
      c.state().ComScanNum = static_cast<std::uint8_t>(slot);
      c.ComFindTimer();
      if (!serial_.isOpen()) {
        lastProblem = "cannot open " + where() + ": " + serial_.lastError();
        continue;
      }
      opened = true;
      if (waitUntil([&] { return c.state().Connected; }, static_cast<int>(std::min<qint64>(kScanInterval, left())),
                    stop))
        return kExitOk;
      lastProblem = where() + ": no instrument answered the link request";
    }
    // Nothing to wait on this round: try again a scan interval later.
    if (!opened) waitUntil([] { return false; }, static_cast<int>(std::min<qint64>(kScanInterval, left())), stop);
  }
  serial_.StopComm();
  if (stopping()) {
    message_ = "stopped before an instrument answered";
  } else if (one) {
    message_ = lastProblem.empty() ? "no instrument found" : lastProblem;
  } else {
    message_ = "no instrument found on COM1..COM16 within " + std::to_string(options_.timeoutS) + " s";
  }
  return kExitNoInstrument;
}

int InstrumentLink::waitCounts() {
  if (waitUntil([&] { return controller_->state().CountsReady; }, options_.timeoutS * 1000)) return kExitOk;
  message_ = where() + ": no answer to the counts request within " + std::to_string(options_.timeoutS) + " s";
  return kExitLine;
}

void InstrumentLink::close() {
  if (!controller_) return;
  controller_->closePort();
  HostController& c = *controller_;
  for (QTimer* timer : {&c.ComFind(), &c.comunication(), &c.Readdata(), &c.SetTimeError(), &c.liveWatch()})
    timer->stop();
}

}  // namespace varnodek::cli
