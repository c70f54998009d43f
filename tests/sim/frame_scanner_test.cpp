// Tests of request framing on the byte stream: frames split over reads, several in one read,
// noise, damaged and truncated frames, and stale partial frames.
#include "sim/frame_scanner.h"

#include <gtest/gtest.h>

#include "protocol/hex.h"

namespace varnodek::sim {
namespace {

const RequestFields kLive = liveRequest(kDeviceAddr);
const RequestFields kLink = linkRequest(kDeviceAddr);
const RequestFields kRecord = recordRequest(kDeviceAddr, 2, 300);

struct StreamCase {
  const char* name;
  std::vector<std::uint8_t> stream;
  std::vector<RequestFields> frames;
  std::size_t skipped;
};

class Streams : public ::testing::TestWithParam<StreamCase> {};

// Every way of cutting the stream into reads finds the same frames.
TEST_P(Streams, FindTheSameFramesHoweverTheReadsFall) {
  const StreamCase& c = GetParam();
  for (std::size_t cut = 0; cut <= c.stream.size(); ++cut) {
    for (std::size_t piece : {std::size_t{1}, std::size_t{3}, c.stream.size() + 1}) {
      FrameScanner scanner;
      std::vector<RequestFields> frames;
      std::size_t skipped = 0;
      auto feed = [&](std::size_t from, std::size_t to) {
        for (std::size_t at = from; at < to; at += piece) {
          const ScanResult r = scanner.feed(std::span(c.stream).subspan(at, std::min(piece, to - at)), 0);
          frames.insert(frames.end(), r.frames.begin(), r.frames.end());
          skipped += r.skipped.size();
        }
      };
      feed(0, cut);
      feed(cut, c.stream.size());
      EXPECT_EQ(frames, c.frames) << "cut " << cut << " piece " << piece;
      EXPECT_EQ(skipped + scanner.pendingBytes(), c.skipped) << "cut " << cut << " piece " << piece;
    }
  }
}

std::vector<std::uint8_t> prefix(const std::vector<std::uint8_t>& b, std::size_t n) {
  return {b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n)};
}

std::vector<std::uint8_t> damaged(std::vector<std::uint8_t> b) {
  b[6] ^= 0x01;
  return b;
}

INSTANTIATE_TEST_SUITE_P(
    Framing, Streams,
    ::testing::Values(StreamCase{"OneFrame", bytesOf(kLive), {kLive}, 0},
                      StreamCase{"ThreeFramesBackToBack",
                                 bytesOf(kLink) + bytesOf(kLive) + bytesOf(kRecord),
                                 {kLink, kLive, kRecord},
                                 0},
                      StreamCase{"NoiseBeforeAndBetween",
                                 hexBytes("00 FF 13") + bytesOf(kLink) + hexBytes("55") + bytesOf(kLive),
                                 {kLink, kLive},
                                 4},
                      StreamCase{"BadCrcThenGoodFrame", damaged(bytesOf(kLive)) + bytesOf(kRecord), {kRecord}, 8},
                      StreamCase{"TruncatedFrameThenGoodFrame", prefix(bytesOf(kLink), 5) + bytesOf(kLive), {kLive}, 5},
                      StreamCase{"SevenBytesOnly", hexBytes("01 04 00 00 00 01 31"), {}, 7},
                      StreamCase{"NineBytesWithCrcOfEightAtStart", bytesOf(kLive) + hexBytes("01"), {kLive}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FrameScanner, ForgetsAPartialFrameLeftStanding) {
  FrameScanner scanner;
  const auto live = bytesOf(kLive);
  EXPECT_TRUE(scanner.feed(std::span(live).first(5), 1000).frames.empty());
  // The rest of that frame would complete it, but it comes too late: only the fresh frame counts.
  const ScanResult r = scanner.feed(std::span(live).last(3), 1000 + kStaleFrameMs + 1);
  EXPECT_EQ(r.skipped.size(), 5u);
  EXPECT_TRUE(r.frames.empty());
  EXPECT_EQ(scanner.feed(bytesOf(kLink), 1000 + kStaleFrameMs + 2).frames, std::vector<RequestFields>{kLink});
}

// The next host to open the line starts clean: what the last one left half sent is
// forgotten, not skipped as noise in front of the first new frame.
TEST(FrameScanner, ResetDropsAPartialFrame) {
  FrameScanner scanner;
  const auto live = bytesOf(kLive);
  scanner.feed(std::span(live).first(4), 0);
  scanner.reset();
  const ScanResult r = scanner.feed(bytesOf(kLink), 0);
  EXPECT_EQ(r.frames, std::vector<RequestFields>{kLink});
  EXPECT_TRUE(r.skipped.empty()) << hexText(r.skipped);
}

}  // namespace
}  // namespace varnodek::sim
