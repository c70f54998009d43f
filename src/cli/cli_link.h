// One run's hold on the instrument: the serial port, the controller and the command
// line's view, the measurement log, and waits that keep the event loop turning.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "cli/cli_view.h"
#include "control/comm.h"
#include "control/host_controller.h"
#include "log/sqlite_log.h"
#include "serial/serial_comm.h"

namespace varnodek::cli {

// A pass-through in front of the serial port that lets the command see each request
// written and each chunk the controller has handled.
class WatchedComm : public Comm {
 public:
  explicit WatchedComm(SerialComm& port);
  ~WatchedComm() override;
  WatchedComm(const WatchedComm&) = delete;
  WatchedComm& operator=(const WatchedComm&) = delete;

  std::function<void(const std::uint8_t* bytes, std::size_t length)> onWrite;
  std::function<void(const std::uint8_t* bytes, std::size_t length)> afterChunk;
  // The length of the chunk being handled (or last handled).
  std::size_t chunkLength() const { return chunkLength_; }

  void setCommName(const std::string& name) override { port_.setCommName(name); }
  // A line given by its device path is named by that path (the controller logs it so),
  // not by the slot the scan used to open it.
  void setNameOverride(std::string name) { nameOverride_ = std::move(name); }
  std::string CommName() const override;
  void StartComm() override { port_.StartComm(); }
  void StopComm() override { port_.StopComm(); }
  bool WriteCommData(const std::uint8_t* data, std::uint16_t size) override;
  void setReceiveHandler(ReceiveHandler handler) override { handler_ = std::move(handler); }
  void expectReply(std::size_t length) override { port_.expectReply(length); }
  void clearExpectation() override { port_.clearExpectation(); }
  std::string devicePath() const override { return port_.devicePath(); }
  std::string lastError() const override { return port_.lastError(); }

 private:
  SerialComm& port_;
  std::string nameOverride_;
  ReceiveHandler handler_;
  std::size_t chunkLength_ = 0;
};

// Runs the event loop until done() holds, stop() holds, or timeoutMs have passed (never
// when negative). True when done() held.
bool waitUntil(const std::function<bool()>& done, int timeoutMs, const std::function<bool()>& stop = {});

class InstrumentLink {
 public:
  explicit InstrumentLink(const CliOptions& options);
  ~InstrumentLink();

  // Opens the log (unless --no-log), then finds the instrument: the given port or device,
  // else the scan. kExitOk, or kExitNoInstrument with message() set; also when stop()
  // held before an instrument answered (the caller knows it asked to stop).
  int connect(const std::function<bool()>& stop = {});
  // After connect(): until the counts have come; kExitLine on time-out.
  int waitCounts();
  // The way out: a running download is ended in the log as the window ends it.
  void close();

  HostController& controller() { return *controller_; }
  CliView& view() { return view_; }
  SerialComm& serial() { return serial_; }
  WatchedComm& comm() { return comm_; }
  const std::string& message() const { return message_; }
  // "COM3 (/dev/ttyUSB0)": where the instrument answered, for messages.
  std::string where() const;

 private:
  void openLog();
  std::string logPath() const;
  void logFailed(const log::LogError& error);

  const CliOptions& options_;
  SerialComm serial_;
  WatchedComm comm_{serial_};
  CliView view_;
  std::unique_ptr<log::MeasurementLog> log_;
  std::unique_ptr<HostController> controller_;
  std::string message_;
};

// One line on standard error: "varnodek-cli: " and the text.
void complain(const std::string& text);

}  // namespace varnodek::cli
