// Finds request frames in the byte stream from the host: frames may arrive split over reads or
// several in one read, and noise between them is skipped.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "protocol/frames.h"

namespace varnodek::sim {

// Bytes that wait this long for the rest of a frame are stale (a host that closed mid-frame).
inline constexpr std::int64_t kStaleFrameMs = 500;

struct ScanResult {
  std::vector<RequestFields> frames;
  std::vector<std::uint8_t> skipped;  // bytes that belonged to no frame, in order
};

class FrameScanner {
 public:
  // Takes in the bytes of one read at nowMs. A frame is 8 bytes whose CRC matches; at any other
  // position the first byte is skipped and the search goes on from the next one.
  ScanResult feed(std::span<const std::uint8_t> bytes, std::int64_t nowMs);

  // Forgets a partial frame (the host closed the line).
  void reset() { pending_.clear(); }
  std::size_t pendingBytes() const { return pending_.size(); }

 private:
  std::vector<std::uint8_t> pending_;
  std::int64_t lastMs_ = 0;
};

}  // namespace varnodek::sim
