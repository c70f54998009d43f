// SerialComm: opens the mapped device, cuts the incoming bytes into chunks on the owning
// thread, and after an I/O failure closes the port and tries the same path again.
#include "serial/serial_comm.h"

#include <poll.h>

#include <cerrno>
#include <string_view>
#include <utility>

#include "protocol/unit_crc16.h"

namespace varnodek {

namespace {
constexpr std::string_view kHungUp = "Device hung up";
}  // namespace

SerialComm::SerialComm(QObject* parent) : QObject(parent) {
  chunkTimer_.setSingleShot(true);
  chunkTimer_.setTimerType(Qt::PreciseTimer);
  reopenTimer_.setInterval(kReopenInterval);
  connect(&chunkTimer_, &QTimer::timeout, this, &SerialComm::silenceTimerFired);
  connect(&reopenTimer_, &QTimer::timeout, this, &SerialComm::reopenTick);
  connect(&port_, &QSerialPort::readyRead, this, &SerialComm::readPort);
  connect(&port_, &QSerialPort::errorOccurred, this, &SerialComm::portError);
}

SerialComm::~SerialComm() {
  // The port is destroyed after the timers; it must not call back into a half-gone object.
  QObject::disconnect(&port_, nullptr, this, nullptr);
  StopComm();
}

void SerialComm::setCommName(const std::string& name) { name_ = name; }

std::string SerialComm::CommName() const { return name_; }

void SerialComm::setReceiveHandler(ReceiveHandler handler) { handler_ = std::move(handler); }

std::string SerialComm::devicePath() const { return devicePath_; }

std::string SerialComm::lastError() const { return lastError_; }

void SerialComm::setPortRoots(PortRoots roots) { roots_ = std::move(roots); }

void SerialComm::StartComm() {
  StopComm();
  devicePath_ = !deviceOverride_.empty() ? deviceOverride_
                                          : devicePathFor(name_, roots_ ? *roots_ : PortRoots::fromEnvironment());
  if (devicePath_.empty()) {
    lastError_ = portSlot(name_) ? "no serial device for " + name_ : "not a port name: " + name_;
    return;
  }
  openDevice();
}

void SerialComm::StopComm() {
  reopenTimer_.stop();
  chunkTimer_.stop();
  // A partial read belongs to this port; it must not reach the host as if the next
  // port had sent it.
  pending_.clear();
  // Closed first: whatever the port reports while closing is not a lost device.
  state_ = State::Closed;
  ++generation_;
  if (port_.isOpen()) port_.close();
  port_.clearError();
}

bool SerialComm::WriteCommData(const std::uint8_t* pDataToWrite, std::uint16_t dwSizeofDataToWrite) {
  if (state_ != State::Open) return false;
  if (dwSizeofDataToWrite == 0) return true;
  if (pDataToWrite == nullptr) return false;
  if (port_.write(reinterpret_cast<const char*>(pDataToWrite), dwSizeofDataToWrite) != dwSizeofDataToWrite) return false;
  // write() only buffers: the bytes would leave on a later turn of the event loop, after
  // whatever else is queued there (a window's repaint). flush() hands them to the line now.
  port_.flush();
  return true;
}

void SerialComm::expectReply(std::size_t length) { expected_ = length; }

void SerialComm::clearExpectation() { expected_.reset(); }

bool SerialComm::isAwaitedReply() const {
  if (!expected_ || *expected_ < 2 || static_cast<std::size_t>(pending_.size()) != *expected_) return false;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(pending_.constData());
  const int n = static_cast<int>(pending_.size());
  return CRC16Check(bytes, n - 2, bytes[n - 2], bytes[n - 1]);
}

bool SerialComm::openDevice() {
  port_.clearError();
  port_.setPortName(QString::fromStdString(devicePath_));
  port_.setBaudRate(QSerialPort::Baud115200);
  port_.setDataBits(QSerialPort::Data8);
  port_.setParity(QSerialPort::NoParity);
  port_.setStopBits(QSerialPort::OneStop);
  port_.setFlowControl(QSerialPort::NoFlowControl);
  if (!port_.open(QIODevice::ReadWrite)) {
    lastError_ = port_.errorString().toStdString();
    port_.clearError();
    return false;
  }
  // A pseudo-terminal has no modem lines and refuses these; the line works without them.
  // The refusal is reported while the state is not yet Open, so it is not taken as a loss.
  port_.setDataTerminalReady(true);
  port_.setRequestToSend(true);
  port_.clearError();
  lastError_.clear();
  state_ = State::Open;
  ++generation_;
  return true;
}

void SerialComm::readPort() {
  if (state_ != State::Open) return;
  collect(port_.readAll());
}

void SerialComm::collect(const QByteArray& bytes) {
  if (bytes.isEmpty()) return;
  pending_.append(bytes);
  // Every batch restarts the silence: a read ends once the line has been quiet that long.
  // The timer is set a little early (an event loop's wait may end up to a millisecond
  // late); the rest is waited for precisely when it fires.
  lastBatch_.start();
  chunkTimer_.start(chunkSilence_ > kSilenceEarly ? chunkSilence_ - kSilenceEarly : chunkSilence_);
  // The handler may stop or restart the port; whatever is left then is not ours to deliver.
  const unsigned generation = generation_;
  while (generation == generation_ && pending_.size() >= kMaxChunk) deliver(kMaxChunk);
  // Counted from the read's start: a reply that follows stray bytes, or a longer read, is
  // not the awaited one and waits for the silence as before.
  if (generation == generation_ && isAwaitedReply()) deliver(pending_.size());
  if (pending_.isEmpty()) chunkTimer_.stop();
}

void SerialComm::silenceTimerFired() {
  const std::chrono::nanoseconds left = chunkSilence_ - std::chrono::nanoseconds(lastBatch_.nsecsElapsed());
  if (left > std::chrono::nanoseconds::zero() && port_.isOpen()) {
    pollfd p{port_.handle(), POLLIN, 0};
    const timespec wait{0, static_cast<long>(left.count())};
    int ready;
    do {
      ready = ::ppoll(&p, 1, &wait, nullptr);
    } while (ready < 0 && errno == EINTR);
    // A byte came after all: the read goes on, and its arrival starts the silence again.
    if (ready > 0 && (p.revents & POLLIN) != 0 && (p.revents & (POLLHUP | POLLERR)) == 0) {
      chunkTimer_.start(chunkSilence_);
      return;
    }
  }
  chunkTimeout();
}

void SerialComm::chunkTimeout() {
  if (!pending_.isEmpty()) deliver(pending_.size());
}

void SerialComm::deliver(qsizetype length) {
  const QByteArray chunk = pending_.left(length);
  pending_.remove(0, length);
  // A copy: the handler may replace itself while it runs.
  const ReceiveHandler handler = handler_;
  if (handler) {
    handler(reinterpret_cast<const std::uint8_t*>(chunk.constData()), static_cast<std::uint16_t>(chunk.size()));
  }
}

void SerialComm::portError(QSerialPort::SerialPortError error) {
  if (state_ != State::Open) return;
  switch (error) {
    case QSerialPort::ReadError:
    case QSerialPort::WriteError:
    case QSerialPort::ResourceError: break;
    default: return;
  }
  // Writes are dropped from here on. The port is closed from the event loop, not inside
  // the port's own notification that reported the failure.
  state_ = State::Lost;
  // A hang-up shows as a zero-byte read, and errno then still holds an older reason.
  lastError_ = error == QSerialPort::ReadError ? std::string(kHungUp) : port_.errorString().toStdString();
  QMetaObject::invokeMethod(
      this, [this, generation = generation_] { portLost(generation); }, Qt::QueuedConnection);
}

void SerialComm::portLost(unsigned generation) {
  if (generation != generation_ || state_ != State::Lost) return;
  // Bytes that arrived before the failure still make up the current chunk.
  const QByteArray rest = port_.readAll();
  port_.close();
  port_.clearError();
  collect(rest);
  if (state_ == State::Lost) reopenTimer_.start();
}

void SerialComm::reopenTick() {
  if (state_ != State::Lost) {
    reopenTimer_.stop();
    return;
  }
  if (port_.isOpen()) return;  // the loss is still being handled
  if (openDevice()) reopenTimer_.stop();
}

}  // namespace varnodek
