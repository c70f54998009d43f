// A serial Comm for tests and fuzzers: records every open, close, port name and written
// frame, can refuse to open, and hands chunks the test pushes to the receive handler.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "control/comm.h"

namespace varnodek::testing {

class FakeComm : public Comm {
 public:
  // One entry per call, in call order.
  struct Event {
    enum class Kind { SetName, Start, Stop, Write };
    Kind kind;
    std::string name;                 // SetName: the new name; Start/Stop/Write: the name in effect
    std::vector<std::uint8_t> bytes;  // Write only
    bool operator==(const Event&) const = default;
  };

  // Every written buffer, whether or not a port was open to take it.
  struct Write {
    std::string port;  // name of the open port, empty when none was open
    std::vector<std::uint8_t> bytes;
  };

  std::vector<Event> events;
  std::vector<Write> writes;
  int startCount = 0;
  int stopCount = 0;

  // --- what the test sets up ---

  // Names whose StartComm fails quietly, or every name.
  void refuseOpen(const std::string& name) { refused_.insert(name); }
  void refuseAllOpens(bool refuse = true) { refuseAll_ = refuse; }
  // What devicePath()/lastError() report after a successful and a refused open.
  void setDevicePath(std::string path) { devicePath_ = std::move(path); }
  void setOpenError(std::string reason) { openError_ = std::move(reason); }

  // Delivers one chunk as the serial component would; false when no handler is installed.
  bool push(const std::vector<std::uint8_t>& chunk) {
    return push(chunk.data(), static_cast<std::uint16_t>(chunk.size()));
  }
  bool push(const std::uint8_t* bytes, std::uint16_t length) {
    if (!handler_) return false;
    handler_(bytes, length);
    return true;
  }

  // --- what the test reads back ---

  bool isOpen() const { return open_; }
  bool hasHandler() const { return static_cast<bool>(handler_); }
  std::vector<std::string> namesSet() const { return namesOf(Event::Kind::SetName); }
  std::vector<std::string> namesStarted() const { return namesOf(Event::Kind::Start); }
  std::vector<std::vector<std::uint8_t>> frames() const {
    std::vector<std::vector<std::uint8_t>> out;
    for (const auto& w : writes) out.push_back(w.bytes);
    return out;
  }
  std::vector<std::uint8_t> lastFrame() const {
    return writes.empty() ? std::vector<std::uint8_t>{} : writes.back().bytes;
  }
  void clearRecords() {
    events.clear();
    writes.clear();
    startCount = 0;
    stopCount = 0;
  }

  // --- Comm ---

  void setCommName(const std::string& name) override {
    name_ = name;
    events.push_back({Event::Kind::SetName, name, {}});
  }
  std::string CommName() const override { return name_; }

  void StartComm() override {
    ++startCount;
    events.push_back({Event::Kind::Start, name_, {}});
    // Like the real component: starting an open port reopens it under the current name.
    open_ = !refuseAll_ && refused_.count(name_) == 0;
    openName_ = open_ ? name_ : std::string();
    lastError_ = open_ ? std::string() : openError_;
  }

  void StopComm() override {
    ++stopCount;
    events.push_back({Event::Kind::Stop, name_, {}});
    open_ = false;
    openName_.clear();
  }

  bool WriteCommData(const std::uint8_t* pDataToWrite, std::uint16_t dwSizeofDataToWrite) override {
    std::vector<std::uint8_t> bytes;
    if (pDataToWrite != nullptr) bytes.assign(pDataToWrite, pDataToWrite + dwSizeofDataToWrite);
    events.push_back({Event::Kind::Write, name_, bytes});
    writes.push_back({openName_, std::move(bytes)});
    return open_;
  }

  void setReceiveHandler(ReceiveHandler handler) override { handler_ = std::move(handler); }

  // The reply length the controller last said it awaits, if it still does.
  void expectReply(std::size_t length) override { expected = length; }
  void clearExpectation() override { expected.reset(); }
  std::optional<std::size_t> expected;

  std::string devicePath() const override { return devicePath_; }
  std::string lastError() const override { return lastError_; }

 private:
  std::vector<std::string> namesOf(Event::Kind kind) const {
    std::vector<std::string> out;
    for (const auto& e : events)
      if (e.kind == kind) out.push_back(e.name);
    return out;
  }

  ReceiveHandler handler_;
  std::string name_ = "COM1";  // the name the component starts with
  std::string openName_;
  bool open_ = false;
  std::set<std::string> refused_;
  bool refuseAll_ = false;
  std::string devicePath_;
  std::string openError_ = "cannot open port";
  std::string lastError_;
};

}  // namespace varnodek::testing
