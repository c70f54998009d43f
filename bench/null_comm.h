// A port for the window benchmarks: always open, drops what is written, and hands the
// chunks a benchmark pushes to the host as if they had arrived.
#pragma once

#include <string>
#include <vector>

#include "control/comm.h"

namespace varnodek::bench {

class NullComm : public Comm {
 public:
  void setCommName(const std::string& name) override { name_ = name; }
  std::string CommName() const override { return name_; }
  void StartComm() override {}
  void StopComm() override {}
  bool WriteCommData(const std::uint8_t*, std::uint16_t) override { return true; }
  void setReceiveHandler(ReceiveHandler handler) override { handler_ = std::move(handler); }
  void expectReply(std::size_t) override {}
  void clearExpectation() override {}
  std::string devicePath() const override { return "/dev/null"; }
  std::string lastError() const override { return {}; }

  void push(const std::vector<std::uint8_t>& chunk) {
    if (handler_) handler_(chunk.data(), static_cast<std::uint16_t>(chunk.size()));
  }

 private:
  std::string name_ = "COM1";
  ReceiveHandler handler_;
};

}  // namespace varnodek::bench
