// Reply take-in (size limit, CRC acceptance, what RxBuf holds afterwards), the layout
// length check, and the decoders against the instrument-side encoders.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "hex.h"
#include "protocol/frames.h"
#include "protocol/reply.h"

using namespace varnodek;

namespace {

// Puts byte chunks through takeIn, which copies them into a fixed buffer and judges them by size
// and CRC, and then reads the buffer with the decoders. The decoders get the buffer without a
// length, so whether a reply was long enough is a separate question for replyFits. Chunks are
// either written by hand and closed with appendCrc or come from the encoders.
std::vector<std::uint8_t> withCrc(std::vector<std::uint8_t> bytes) {
  appendCrc(bytes);
  return bytes;
}

// Starts from 0xAA rather than zero, so that bytes takeIn clears can be told from bytes it leaves
// alone.
RxBuffer dirtyBuffer() {
  RxBuffer buf;
  buf.fill(0xAA);
  return buf;
}

}  // namespace

TEST(TakeIn, AcceptsGoodFrameAndRejectsChangedLastByte) {
  RxBuffer buf = dirtyBuffer();
  auto chunk = hexBytes("01 04 00 00 00 01 31 CA");
  EXPECT_TRUE(takeIn(buf, chunk.data(), chunk.size()));
  EXPECT_EQ(buf[1], 0x04);
  EXPECT_EQ(buf[8], 0x00) << "the rest of the buffer is zeroed";
  chunk[7] = 0xCB;
  EXPECT_FALSE(takeIn(buf, chunk.data(), chunk.size()));
  EXPECT_EQ(buf[7], 0xCB) << "a rejected chunk still sits in RxBuf";
}

TEST(TakeIn, ChunkSizes) {
  struct Case { std::size_t size; bool validCrc; bool accepted; };
  // Two bytes are the smallest chunk that can hold a CRC and 196 the largest one accepted; 197 is
  // refused although its CRC is right.
  for (const Case c : {Case{0, false, false}, Case{1, false, false}, Case{2, true, true}, Case{196, true, true},
                       Case{196, false, false}, Case{197, true, false}}) {
    std::vector<std::uint8_t> chunk;
    if (c.size >= 2) {
      chunk.assign(c.size - 2, 0x5A);
      // Neighbouring bytes differ by 7 modulo 256, so a copy shifted by one place would not
      // compare equal.
      for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<std::uint8_t>(i * 7);
      appendCrc(chunk);
      if (!c.validCrc) chunk.back() ^= 0xFF;
    } else {
      chunk.assign(c.size, 0x01);
    }
    RxBuffer buf = dirtyBuffer();
    EXPECT_EQ(takeIn(buf, chunk.data(), chunk.size()), c.accepted) << c.size;
    EXPECT_EQ(buf[255], 0xAA) << "byte 255 is never written";
    // An oversized chunk is not copied even in part: for 197 bytes the buffer is expected to be
    // zero from 0 to 254.
    const std::size_t copied = c.size <= kRxMaxLen ? c.size : 0;
    EXPECT_TRUE(std::equal(chunk.begin(), chunk.begin() + static_cast<long>(copied), buf.begin())) << c.size;
    EXPECT_TRUE(std::all_of(buf.begin() + static_cast<long>(copied), buf.begin() + 255, [](auto b) { return b == 0; }))
        << c.size;
  }
}

TEST(TakeIn, TwoBytesFFFFIsAnEmptyReplyWithZeroFields) {
  RxBuffer buf = dirtyBuffer();
  const std::uint8_t chunk[] = {0xFF, 0xFF};
  // A CRC over no bytes is still its starting value, 0xFFFF, so these two bytes pass the check.
  // Acceptance therefore does not prove that a reply has any content.
  EXPECT_TRUE(takeIn(buf, chunk, 2));
  EXPECT_EQ(buf[0], 0xFF);
  EXPECT_EQ(buf[2], 0x00);
  EXPECT_FALSE(replyFits(2, FunClock)) << "too short to be a clock acknowledgement";
}

TEST(ReplyFits, EachKindNeedsItsWholeLayout) {
  struct Case { std::uint8_t fun; std::size_t size; };
  // The counts reply, for example, is 3 leading bytes, 10 counts of 2 bytes and 2 CRC bytes, which
  // makes 25.
  for (const Case c : {Case{FunLink, 8}, Case{FunCounts, 25}, Case{FunRecord, 28}, Case{FunLive, 14}, Case{FunClock, 8}}) {
    EXPECT_TRUE(replyFits(c.size, c.fun)) << int(c.fun);
    EXPECT_TRUE(replyFits(c.size + 10, c.fun)) << "longer replies are read as they are";
    EXPECT_FALSE(replyFits(c.size - 1, c.fun)) << int(c.fun);
  }
  // 28 bytes would be enough for each known layout, so it is the function code that is refused
  // here.
  EXPECT_FALSE(replyFits(28, 0));
  EXPECT_FALSE(replyFits(28, 6));
}

TEST(Decode, CountsAreBigEndianPerMemory) {
  RxBuffer buf{};
  // The third byte, 0x14, is 20, the length of the ten two-byte counts; 01 2C is 300.
  auto chunk = withCrc(hexBytes("01 02 14 01 2C 00 00 00 03 00 00 00 00 00 00 00 00 00 00 00 00 FF FF"));
  ASSERT_TRUE(takeIn(buf, chunk.data(), chunk.size()));
  const auto counts = decodeCounts(buf);
  EXPECT_EQ(counts[0], 300);
  EXPECT_EQ(counts[1], 0);
  EXPECT_EQ(counts[2], 3);
  EXPECT_EQ(counts[9], 65535);
}

TEST(Decode, LinkEchoNeedsAddressFunctionZerosAndPattern) {
  RxBuffer buf{};
  auto good = encodeLinkReply(1);
  ASSERT_TRUE(takeIn(buf, good.data(), good.size()));
  EXPECT_TRUE(isLinkEcho(buf, 1));
  EXPECT_FALSE(isLinkEcho(buf, 2));
  for (std::size_t offset = 0; offset < 6; ++offset) {
    auto bad = good;
    bad[offset] ^= 0x10;
    // Cuts off the old CRC so that a fresh one can be added. The changed frame then passes takeIn,
    // and only isLinkEcho is left to refuse it.
    bad.resize(6);
    appendCrc(bad);
    ASSERT_TRUE(takeIn(buf, bad.data(), bad.size()));
    EXPECT_FALSE(isLinkEcho(buf, 1)) << "byte " << offset;
  }
}

TEST(Decode, RecordLiveAndClockRoundTripThroughEncoders) {
  RxBuffer buf{};
  const RecordFields record{300, 21, 1, 30, 9, 5, 0, 0x04D2, 5, 0x0FA0, 1, 0xFF38, 1000, 2000, 3000, 2};
  auto bytes = encodeRecordReply(1, record);
  ASSERT_EQ(bytes.size(), layout::record::kSize);
  ASSERT_TRUE(takeIn(buf, bytes.data(), bytes.size()));
  EXPECT_EQ(decodeRecord(buf), record);

  const LiveFields live{0x007B, 9, 0x0FA0, 3, 0xFF38, 3};
  bytes = encodeLiveReply(1, live);
  ASSERT_EQ(bytes.size(), layout::live::kSize);
  ASSERT_TRUE(takeIn(buf, bytes.data(), bytes.size()));
  EXPECT_EQ(decodeLive(buf), live);

  // A refused clock step is still a well-formed reply: the decoder reports the step and the zero
  // byte as usual, and only accepted turns false.
  bytes = encodeClockReply(1, 2, false);
  ASSERT_EQ(bytes.size(), layout::clock::kSize);
  ASSERT_TRUE(takeIn(buf, bytes.data(), bytes.size()));
  const auto ack = decodeClockAck(buf);
  EXPECT_TRUE(ack.zeroByteOk);
  EXPECT_EQ(ack.step, 2);
  EXPECT_FALSE(ack.accepted);
}
