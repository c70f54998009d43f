// Replies: taking a received chunk into RxBuf, accepting it by its CRC, and the byte
// layouts of the five reply kinds (read by the host, written by the simulator).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace varnodek {

inline constexpr std::size_t kRxBufSize = 256;
// Largest chunk that is taken in; longer chunks are rejected untouched.
inline constexpr std::uint8_t kRxMaxLen = 196;
using RxBuffer = std::array<std::uint8_t, kRxBufSize>;

// Zeroes the first 255 bytes, copies a chunk of at most RxMaxLen bytes, and accepts it
// when it has at least 2 bytes and its last two bytes are the CRC of the rest.
bool takeIn(RxBuffer& RxBuf, const std::uint8_t* chunk, std::size_t n, std::uint8_t RxMaxLen = kRxMaxLen);

namespace layout {

namespace link {
inline constexpr std::size_t kSize = 8;
inline constexpr std::size_t kDevAddr = 0;
inline constexpr std::size_t kFunCode = 1;
inline constexpr std::size_t kAddr1 = 2;
inline constexpr std::size_t kAddr0 = 3;
inline constexpr std::size_t kPatternHigh = 4;
inline constexpr std::size_t kPatternLow = 5;
}  // namespace link

namespace counts {
inline constexpr std::size_t kSize = 25;
inline constexpr std::size_t kFirst = 3;  // memory k at kFirst + 2k, big-endian
inline constexpr std::size_t kMemories = 10;
}  // namespace counts

namespace record {
inline constexpr std::size_t kSize = 28;
inline constexpr std::size_t kNumber = 3;
inline constexpr std::size_t kYear = 5;
inline constexpr std::size_t kMonth = 6;
inline constexpr std::size_t kDay = 7;
inline constexpr std::size_t kHour = 8;
inline constexpr std::size_t kMinute = 9;
inline constexpr std::size_t kSecond = 10;
inline constexpr std::size_t kResistance = 11;
inline constexpr std::size_t kRangeCode = 13;
inline constexpr std::size_t kVoltage = 14;
inline constexpr std::size_t kVoltageFlag = 16;
inline constexpr std::size_t kTemperature = 17;
inline constexpr std::size_t kRFw = 19;
inline constexpr std::size_t kRWp = 21;
inline constexpr std::size_t kVWp = 23;
inline constexpr std::size_t kVerdict = 25;
}  // namespace record

namespace live {
inline constexpr std::size_t kSize = 14;
inline constexpr std::size_t kResistance = 3;
inline constexpr std::size_t kRangeCode = 5;
inline constexpr std::size_t kVoltage = 6;
inline constexpr std::size_t kVoltageDecimals = 8;
inline constexpr std::size_t kTemperature = 9;
inline constexpr std::size_t kVerdict = 11;
}  // namespace live

namespace clock {
inline constexpr std::size_t kSize = 8;
inline constexpr std::size_t kZero = 2;
inline constexpr std::size_t kStep = 3;
inline constexpr std::size_t kStatus = 4;  // two bytes, both 0 when the step was accepted
}  // namespace clock

}  // namespace layout

// Length of the layout a reply to FunCode is read with; 0 for an unknown code.
std::size_t replyLayoutSize(std::uint8_t FunCode);
// A reply shorter than its layout would read fields past its end as zero: reject it.
bool replyFits(std::size_t length, std::uint8_t FunCode);

// Big-endian 16-bit field at offset (offset + 1 must be inside the buffer).
inline std::uint16_t u16At(const RxBuffer& RxBuf, std::size_t offset) {
  return static_cast<std::uint16_t>(RxBuf[offset] * 256 + RxBuf[offset + 1]);
}

// Raw 16-bit measurement sentinels.
inline constexpr std::uint16_t kRawOverload = 0xFFFF;
inline constexpr std::uint16_t kRawNoReading = 0xFFFE;
inline constexpr std::uint16_t kRawVoltageOverload = 12345;      // 30 39
inline constexpr std::uint16_t kRawTemperatureNoReading = 22222; // 56 CE

// True when bytes 0..5 are DevAddr, 1, 0, 0 and LinkPattern.
bool isLinkEcho(const RxBuffer& RxBuf, std::uint8_t DevAddr);

std::array<int, layout::counts::kMemories> decodeCounts(const RxBuffer& RxBuf);

// The fields of a stored record, raw as on the wire.
struct RecordFields {
  std::uint16_t number = 0;
  std::uint8_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  std::uint16_t resistance = 0;
  std::uint8_t rangeCode = 0;
  std::uint16_t voltage = 0;
  std::uint8_t voltageFlag = 0;
  std::uint16_t temperature = 0;
  std::uint16_t rFw = 0, rWp = 0, vWp = 0;
  std::uint8_t verdict = 0;
  bool operator==(const RecordFields&) const = default;
};
RecordFields decodeRecord(const RxBuffer& RxBuf);

struct LiveFields {
  std::uint16_t resistance = 0;
  std::uint8_t rangeCode = 0;
  std::uint16_t voltage = 0;
  std::uint8_t voltageDecimals = 3;
  std::uint16_t temperature = 0;
  std::uint8_t verdict = 0;
  bool operator==(const LiveFields&) const = default;
};
LiveFields decodeLive(const RxBuffer& RxBuf);

struct ClockAck {
  bool zeroByteOk = false;  // byte 2 is 0
  std::uint8_t step = 0;
  bool accepted = false;    // status bytes both 0
};
ClockAck decodeClockAck(const RxBuffer& RxBuf);

// The instrument's side: complete replies with their CRC appended.
std::vector<std::uint8_t> encodeLinkReply(std::uint8_t DevAddr);
std::vector<std::uint8_t> encodeCountsReply(std::uint8_t DevAddr, std::span<const int> counts);
std::vector<std::uint8_t> encodeRecordReply(std::uint8_t DevAddr, const RecordFields& r);
std::vector<std::uint8_t> encodeLiveReply(std::uint8_t DevAddr, const LiveFields& l);
std::vector<std::uint8_t> encodeClockReply(std::uint8_t DevAddr, std::uint8_t step, bool accepted);

// Appends the CRC of everything in bytes, low byte first.
void appendCrc(std::vector<std::uint8_t>& bytes);

}  // namespace varnodek
