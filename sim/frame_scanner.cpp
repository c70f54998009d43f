// Request framing on a byte stream: slide over the bytes until eight of them carry a good CRC.
// Bytes that start no frame are skipped one at a time, so a frame right after noise is still found.
#include "sim/frame_scanner.h"

namespace varnodek::sim {

ScanResult FrameScanner::feed(std::span<const std::uint8_t> bytes, std::int64_t nowMs) {
  ScanResult result;
  if (!pending_.empty() && nowMs - lastMs_ > kStaleFrameMs) {
    result.skipped = pending_;
    pending_.clear();
  }
  lastMs_ = nowMs;
  pending_.insert(pending_.end(), bytes.begin(), bytes.end());

  std::size_t at = 0;
  while (pending_.size() - at >= kRequestFrameSize) {
    if (auto frame = parseRequest(std::span(pending_).subspan(at, kRequestFrameSize))) {
      result.frames.push_back(*frame);
      at += kRequestFrameSize;
    } else {
      result.skipped.push_back(pending_[at]);
      ++at;
    }
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(at));
  return result;
}

}  // namespace varnodek::sim
