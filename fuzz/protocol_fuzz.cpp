// Fuzz target for the protocol: take-in of an arbitrary chunk, then every decoder and
// every text formatter over whatever RxBuf holds, with the take-in invariants checked.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "protocol/frames.h"
#include "protocol/reply.h"
#include "protocol/unit_crc16.h"
#include "protocol/value_text.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace varnodek;

  RxBuffer RxBuf;
  RxBuf.fill(0xAA);
  const bool accepted = takeIn(RxBuf, data, size);

  // Never more than the limit is copied; every byte past the chunk (up to 254) is zero.
  const std::size_t copied = size <= kRxMaxLen ? size : 0;
  for (std::size_t i = copied; i < kRxBufSize - 1; ++i) check(RxBuf[i] == 0);
  if (accepted) {
    check(size >= 2 && size <= kRxMaxLen);
    check(CRC16Check(data, static_cast<int>(size - 2), data[size - 2], data[size - 1]));
  }

  for (std::uint8_t fun = 0; fun <= FunClock + 1; ++fun) (void)replyFits(size, fun);
  (void)isLinkEcho(RxBuf, kDeviceAddr);
  (void)decodeCounts(RxBuf);
  (void)decodeRecord(RxBuf);
  (void)decodeLive(RxBuf);
  (void)decodeClockAck(RxBuf);
  for (int num = kNumResistance; num <= kNumTemperature; ++num) {
    (void)dispprocessDATA(RxBuf, num);
    (void)dispprocessDATA2(RxBuf, num);
  }
  (void)recordCellTexts(RxBuf);
  if (size >= 3) (void)HexNumToStrings(data[0], data[1], data[2]);

  // The instrument side reads requests out of the same bytes: exactly the 8-byte frames
  // with a good CRC, and building a frame from what was read gives back those bytes.
  const auto req = parseRequest({data, size});
  check(req.has_value() == (size == kRequestFrameSize && CRC16Check(data, 6, data[6], data[7])));
  if (req) {
    const RequestFrame frame = req->frame();
    check(std::equal(frame.begin(), frame.end(), data));
  }
  return 0;
}
