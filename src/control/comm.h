// The serial line as the controller uses it: name a port, start and stop it, write
// bytes, and receive each completed read as one chunk on the GUI thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace varnodek {

class Comm {
 public:
  // Called once per completed read (120 ms of silence or 1024 bytes); the bytes are
  // valid only during the call.
  using ReceiveHandler = std::function<void(const std::uint8_t* Buffer, std::uint16_t BufferLength)>;

  virtual ~Comm() = default;

  // "COMn" or "//./COMn"; takes effect at the next StartComm.
  virtual void setCommName(const std::string& name) = 0;
  virtual std::string CommName() const = 0;

  // Opens the named device. Never throws and never asks the operator: a port that
  // cannot be opened simply drops writes and never delivers.
  virtual void StartComm() = 0;
  // Closes the port if one is open.
  virtual void StopComm() = 0;
  // Hands a copy of the bytes to the line at once; false when nothing could be written
  // (no port open).
  virtual bool WriteCommData(const std::uint8_t* pDataToWrite, std::uint16_t dwSizeofDataToWrite) = 0;

  // The reply now awaited is `length` bytes with a CRC: a read may end as soon as it holds
  // exactly that and passes the CRC, before the silence. Anything else ends as before.
  virtual void expectReply(std::size_t length) = 0;
  // No reply length is known any more: reads end by silence or size alone.
  virtual void clearExpectation() = 0;

  virtual void setReceiveHandler(ReceiveHandler handler) = 0;

  // For the port box's tooltip: the device the name maps to (empty when none) and the
  // reason the last open failed (empty when it succeeded).
  virtual std::string devicePath() const = 0;
  virtual std::string lastError() const = 0;
};

}  // namespace varnodek
