// The serial line over QSerialPort: 115200 8N1, reads cut into chunks by silence or
// size, and a port that lost its device reopened quietly once it is back.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QSerialPort>
#include <QTimer>
#include <chrono>
#include <optional>

#include "control/comm.h"
#include "serial/port_names.h"

namespace varnodek {

// A read ends after this long without a new byte...
inline constexpr std::chrono::milliseconds kChunkSilence{120};
// ...or once it holds this many bytes.
inline constexpr int kMaxChunk = 1024;
// The silence's timer is set this much short of it, and the rest is waited for precisely.
inline constexpr std::chrono::milliseconds kSilenceEarly{1};
// How often a port whose device went away is tried again.
inline constexpr std::chrono::milliseconds kReopenInterval{1000};

class SerialComm : public QObject, public Comm {
 public:
  explicit SerialComm(QObject* parent = nullptr);
  ~SerialComm() override;

  void setCommName(const std::string& name) override;
  std::string CommName() const override;

  void StartComm() override;
  void StopComm() override;
  bool WriteCommData(const std::uint8_t* pDataToWrite, std::uint16_t dwSizeofDataToWrite) override;

  void setReceiveHandler(ReceiveHandler handler) override;

  void expectReply(std::size_t length) override;
  void clearExpectation() override;
  // The length a read may end early at, if any.
  std::optional<std::size_t> expectedReply() const { return expected_; }

  // Every name opens this device instead of its mapped one (the command line's --device);
  // empty: the mapping again.
  void setDeviceOverride(std::string path) { deviceOverride_ = std::move(path); }

  std::string devicePath() const override;
  std::string lastError() const override;

  // Where names are looked up; by default the environment at each StartComm.
  void setPortRoots(PortRoots roots);

  // True while the device is open and delivering.
  bool isOpen() const { return state_ == State::Open; }

  // Exposed so tests can drive and read the timers without waiting for them.
  const QTimer& chunkTimer() const { return chunkTimer_; }
  const QTimer& reopenTimer() const { return reopenTimer_; }
  void chunkTimeout();
  void reopenTick();
  // The silence timer's tick: ends the read once the whole silence has passed without a byte.
  void silenceTimerFired();
  // The silence that ends a read, counted from the next batch of bytes on. Tests make it
  // longer than any test runs, so that a read ends only by size or by their chunkTimeout().
  void setChunkSilence(std::chrono::milliseconds silence) { chunkSilence_ = silence; }
  // Bytes of the read in progress, not yet delivered.
  qsizetype pendingSize() const { return pending_.size(); }

 private:
  enum class State { Closed, Open, Lost };

  bool openDevice();
  void readPort();
  // Adds bytes read from the port to the read in progress; delivers each full chunk, and
  // the read as soon as it is the awaited reply.
  void collect(const QByteArray& bytes);
  bool isAwaitedReply() const;
  void portError(QSerialPort::SerialPortError error);
  void portLost(unsigned generation);
  void deliver(qsizetype length);

  QSerialPort port_;
  QTimer chunkTimer_;
  QTimer reopenTimer_;
  QByteArray pending_;
  ReceiveHandler handler_;
  std::optional<PortRoots> roots_;
  std::chrono::milliseconds chunkSilence_ = kChunkSilence;
  QElapsedTimer lastBatch_;
  std::optional<std::size_t> expected_;
  std::string deviceOverride_;
  std::string name_ = "COM1";
  std::string devicePath_;
  std::string lastError_;
  State state_ = State::Closed;
  // Bumped by every open and close, so a failure queued for an earlier open is ignored.
  unsigned generation_ = 0;
};

}  // namespace varnodek
