// A pass-through in front of the real serial port: the host's calls and the chunks it
// receives go through unchanged, and the test sees the port names, frames and chunks.
#pragma once

#include <cstdint>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "control/comm.h"

namespace varnodek::e2e {

using Bytes = std::vector<std::uint8_t>;

class TapComm : public Comm {
 public:
  // Called around each chunk's delivery to the host: before (the host's state as the
  // chunk finds it) and after (what the host made of it).
  using ChunkObserver = std::function<void(const Bytes& chunk)>;

  explicit TapComm(Comm& port) : port_(port) {
    port_.setReceiveHandler([this](const std::uint8_t* Buffer, std::uint16_t BufferLength) {
      const Bytes chunk(Buffer, Buffer + BufferLength);
      received.push_back(chunk);
      if (beforeChunk) beforeChunk(chunk);
      // A copy: the host may replace its handler while it runs.
      const ReceiveHandler handler = handler_;
      if (handler) handler(Buffer, BufferLength);
      if (afterChunk) afterChunk(chunk);
    });
  }
  ~TapComm() override { port_.setReceiveHandler(nullptr); }

  TapComm(const TapComm&) = delete;
  TapComm& operator=(const TapComm&) = delete;

  std::vector<std::string> names;  // every CommName the host set, in order
  std::vector<Bytes> written;      // every frame the host wrote while a port was open
  std::vector<Bytes> received;     // every chunk delivered to the host
  ChunkObserver beforeChunk;
  ChunkObserver afterChunk;

  void setCommName(const std::string& name) override {
    names.push_back(name);
    port_.setCommName(name);
  }
  std::string CommName() const override { return port_.CommName(); }
  void StartComm() override { port_.StartComm(); }
  void StopComm() override { port_.StopComm(); }
  bool WriteCommData(const std::uint8_t* pDataToWrite, std::uint16_t dwSizeofDataToWrite) override {
    const bool queued = port_.WriteCommData(pDataToWrite, dwSizeofDataToWrite);
    if (queued && pDataToWrite != nullptr) written.emplace_back(pDataToWrite, pDataToWrite + dwSizeofDataToWrite);
    return queued;
  }
  void setReceiveHandler(ReceiveHandler handler) override { handler_ = std::move(handler); }
  void expectReply(std::size_t length) override {
    expected = length;
    port_.expectReply(length);
  }
  void clearExpectation() override {
    expected.reset();
    port_.clearExpectation();
  }
  std::optional<std::size_t> expected;  // what the host last said it awaits
  std::string devicePath() const override { return port_.devicePath(); }
  std::string lastError() const override { return port_.lastError(); }

 private:
  Comm& port_;
  ReceiveHandler handler_;
};

}  // namespace varnodek::e2e
