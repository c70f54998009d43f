// Reply take-in, layout checks, field decoders and the instrument-side encoders.
#include "protocol/reply.h"

#include <algorithm>

#include "protocol/frames.h"
#include "protocol/unit_crc16.h"

namespace varnodek {

// Takes received bytes into a fixed buffer, decodes them by function code, and builds the same
// replies for the instrument's side. takeIn clears the buffer before it checks anything, so a
// rejected chunk also wipes the previous reply. The decoders read fixed offsets without knowing
// the received length, so takeIn and replyFits have to succeed first. The encoders start from
// payload, fill fields at the same layout offsets and finish with appendCrc.
bool takeIn(RxBuffer& RxBuf, const std::uint8_t* chunk, std::size_t n, std::uint8_t RxMaxLen) {
  // Byte 255 is never written by a chunk; it keeps whatever it held.
  std::fill(RxBuf.begin(), RxBuf.begin() + (kRxBufSize - 1), std::uint8_t{0});
  // RxMaxLen is at most 255, so an accepted chunk ends at index 254 or earlier. A chunk refused
  // here leaves those bytes zero.
  if (n > RxMaxLen || chunk == nullptr) return false;
  std::copy(chunk, chunk + n, RxBuf.begin());
  // With 0 or 1 bytes, n - 2 would wrap round to a huge index.
  if (n < 2) return false;
  // A chunk with a wrong CRC stays in RxBuf, so callers must go by the return value and not by the
  // content.
  return CRC16Check(RxBuf.data(), static_cast<int>(n - 2), RxBuf[n - 2], RxBuf[n - 1]);
}

std::size_t replyLayoutSize(std::uint8_t FunCode) {
  switch (FunCode) {
    case FunLink: return layout::link::kSize;
    case FunCounts: return layout::counts::kSize;
    case FunRecord: return layout::record::kSize;
    case FunLive: return layout::live::kSize;
    case FunClock: return layout::clock::kSize;
    default: return 0;
  }
}

// An unknown function code has size 0 and never fits. A longer reply is accepted, since the
// decoders read only their own layout.
bool replyFits(std::size_t length, std::uint8_t FunCode) {
  const std::size_t need = replyLayoutSize(FunCode);
  return need != 0 && length >= need;
}

// Expects the address, function, zero address field and pattern that linkRequest sends; the CRC is
// left to takeIn.
bool isLinkEcho(const RxBuffer& RxBuf, std::uint8_t DevAddr) {
  using namespace layout::link;
  return RxBuf[kDevAddr] == DevAddr && RxBuf[kFunCode] == FunLink && RxBuf[kAddr1] == 0 && RxBuf[kAddr0] == 0 &&
         RxBuf[kPatternHigh] == (LinkPattern >> 8) && RxBuf[kPatternLow] == (LinkPattern & 0xFF);
}

std::array<int, layout::counts::kMemories> decodeCounts(const RxBuffer& RxBuf) {
  std::array<int, layout::counts::kMemories> counts{};
  for (std::size_t k = 0; k < counts.size(); ++k) counts[k] = u16At(RxBuf, layout::counts::kFirst + 2 * k);
  return counts;
}

// Fields stay raw: signs, decimals and no-reading values are not interpreted here, and
// recordValues does that from the same buffer.
RecordFields decodeRecord(const RxBuffer& RxBuf) {
  using namespace layout::record;
  RecordFields r;
  r.number = u16At(RxBuf, kNumber);
  r.year = RxBuf[kYear];
  r.month = RxBuf[kMonth];
  r.day = RxBuf[kDay];
  r.hour = RxBuf[kHour];
  r.minute = RxBuf[kMinute];
  r.second = RxBuf[kSecond];
  r.resistance = u16At(RxBuf, kResistance);
  r.rangeCode = RxBuf[kRangeCode];
  r.voltage = u16At(RxBuf, kVoltage);
  r.voltageFlag = RxBuf[kVoltageFlag];
  r.temperature = u16At(RxBuf, kTemperature);
  r.rFw = u16At(RxBuf, kRFw);
  r.rWp = u16At(RxBuf, kRWp);
  r.vWp = u16At(RxBuf, kVWp);
  r.verdict = RxBuf[kVerdict];
  return r;
}

LiveFields decodeLive(const RxBuffer& RxBuf) {
  using namespace layout::live;
  LiveFields l;
  l.resistance = u16At(RxBuf, kResistance);
  l.rangeCode = RxBuf[kRangeCode];
  l.voltage = u16At(RxBuf, kVoltage);
  l.voltageDecimals = RxBuf[kVoltageDecimals];
  l.temperature = u16At(RxBuf, kTemperature);
  l.verdict = RxBuf[kVerdict];
  return l;
}

ClockAck decodeClockAck(const RxBuffer& RxBuf) {
  using namespace layout::clock;
  // Acceptance needs both status bytes to be zero; the step is handed back for the caller to
  // compare.
  return {RxBuf[kZero] == 0, RxBuf[kStep], RxBuf[kStatus] == 0 && RxBuf[kStatus + 1] == 0};
}

// Must come last: the CRC covers every byte present now, so a later change to a field would make
// takeIn reject the reply.
void appendCrc(std::vector<std::uint8_t>& bytes) {
  const std::uint16_t c = CRC16(bytes.data(), static_cast<int>(bytes.size()));
  bytes.push_back(static_cast<std::uint8_t>(c % 256));
  bytes.push_back(static_cast<std::uint8_t>(c / 256));
}

namespace {

// High byte first, the opposite of the CRC: 300 is written as 1, 44. The vector must already reach
// offset + 1.
void put16(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint16_t v) {
  bytes[offset] = static_cast<std::uint8_t>(v >> 8);
  bytes[offset + 1] = static_cast<std::uint8_t>(v & 0xFF);
}

std::vector<std::uint8_t> payload(std::size_t layoutSize, std::uint8_t DevAddr, std::uint8_t FunCode) {
  // The layout size includes the two CRC bytes, which appendCrc adds later. Zero filling means
  // that fields an encoder does not set go out as 0.
  std::vector<std::uint8_t> bytes(layoutSize - 2, 0);
  bytes[0] = DevAddr;
  bytes[1] = FunCode;
  return bytes;
}

}  // namespace

std::vector<std::uint8_t> encodeLinkReply(std::uint8_t DevAddr) {
  auto bytes = payload(layout::link::kSize, DevAddr, FunLink);
  put16(bytes, layout::link::kPatternHigh, LinkPattern);
  appendCrc(bytes);
  return bytes;
}

std::vector<std::uint8_t> encodeCountsReply(std::uint8_t DevAddr, std::span<const int> counts) {
  auto bytes = payload(layout::counts::kSize, DevAddr, FunCounts);
  bytes[2] = 2 * layout::counts::kMemories;  // byte count, as a Modbus-style reply carries
  // Missing counts stay 0 and surplus ones are ignored, so the reply keeps its fixed length.
  for (std::size_t k = 0; k < layout::counts::kMemories && k < counts.size(); ++k)
    put16(bytes, layout::counts::kFirst + 2 * k, static_cast<std::uint16_t>(counts[k]));
  appendCrc(bytes);
  return bytes;
}

// The inverse of decodeRecord: a field added to one needs the same offset in the other.
std::vector<std::uint8_t> encodeRecordReply(std::uint8_t DevAddr, const RecordFields& r) {
  using namespace layout::record;
  auto bytes = payload(kSize, DevAddr, FunRecord);
  put16(bytes, kNumber, r.number);
  bytes[kYear] = r.year;
  bytes[kMonth] = r.month;
  bytes[kDay] = r.day;
  bytes[kHour] = r.hour;
  bytes[kMinute] = r.minute;
  bytes[kSecond] = r.second;
  put16(bytes, kResistance, r.resistance);
  bytes[kRangeCode] = r.rangeCode;
  put16(bytes, kVoltage, r.voltage);
  bytes[kVoltageFlag] = r.voltageFlag;
  put16(bytes, kTemperature, r.temperature);
  put16(bytes, kRFw, r.rFw);
  put16(bytes, kRWp, r.rWp);
  put16(bytes, kVWp, r.vWp);
  bytes[kVerdict] = r.verdict;
  appendCrc(bytes);
  return bytes;
}

std::vector<std::uint8_t> encodeLiveReply(std::uint8_t DevAddr, const LiveFields& l) {
  using namespace layout::live;
  auto bytes = payload(kSize, DevAddr, FunLive);
  put16(bytes, kResistance, l.resistance);
  bytes[kRangeCode] = l.rangeCode;
  put16(bytes, kVoltage, l.voltage);
  bytes[kVoltageDecimals] = l.voltageDecimals;
  put16(bytes, kTemperature, l.temperature);
  bytes[kVerdict] = l.verdict;
  appendCrc(bytes);
  return bytes;
}

std::vector<std::uint8_t> encodeClockReply(std::uint8_t DevAddr, std::uint8_t step, bool accepted) {
  using namespace layout::clock;
  auto bytes = payload(kSize, DevAddr, FunClock);
  bytes[kStep] = step;
  // A refusal sets only the first status byte, which is enough for decodeClockAck to report it as
  // not accepted.
  bytes[kStatus] = accepted ? 0 : 0x01;
  appendCrc(bytes);
  return bytes;
}

}  // namespace varnodek
