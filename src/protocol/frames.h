// Request frames: the five function codes and the fixed 8-byte frame the host sends
// (address, function, two big-endian 16-bit fields, CRC low byte first).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace varnodek {

inline constexpr std::uint8_t FunLink = 1;
inline constexpr std::uint8_t FunCounts = 2;
inline constexpr std::uint8_t FunRecord = 3;
inline constexpr std::uint8_t FunLive = 4;
inline constexpr std::uint8_t FunClock = 5;

// Echoed by the instrument in the link reply; identifies it on a probed port.
inline constexpr std::uint16_t LinkPattern = 0xA55A;

// The only device address the host ever uses.
inline constexpr std::uint8_t kDeviceAddr = 1;

inline constexpr std::size_t kRequestFrameSize = 8;
using RequestFrame = std::array<std::uint8_t, kRequestFrameSize>;

namespace request {
inline constexpr std::size_t kDevAddr = 0;
inline constexpr std::size_t kFunCode = 1;
inline constexpr std::size_t kAddr1 = 2;
inline constexpr std::size_t kAddr0 = 3;
inline constexpr std::size_t kDat1 = 4;
inline constexpr std::size_t kDat0 = 5;
inline constexpr std::size_t kCrcLow = 6;
inline constexpr std::size_t kCrcHigh = 7;
}  // namespace request

// Bytes 0..5 as given, then the CRC of those six bytes, low byte first.
RequestFrame buildRequest(std::uint8_t DevAddr, std::uint8_t FunCode, std::uint8_t Addr1, std::uint8_t Addr0,
                          std::uint8_t Dat1, std::uint8_t Dat0);

// The argument bytes of each request kind (what the controller hands to SendDat).
struct RequestFields {
  std::uint8_t DevAddr = kDeviceAddr;
  std::uint8_t FunCode = 0;
  std::uint8_t Addr1 = 0;
  std::uint8_t Addr0 = 0;
  std::uint8_t Dat1 = 0;
  std::uint8_t Dat0 = 0;

  std::uint16_t address() const { return static_cast<std::uint16_t>(Addr1 * 256 + Addr0); }
  std::uint16_t data() const { return static_cast<std::uint16_t>(Dat1 * 256 + Dat0); }
  RequestFrame frame() const { return buildRequest(DevAddr, FunCode, Addr1, Addr0, Dat1, Dat0); }
  bool operator==(const RequestFields&) const = default;
};

RequestFields linkRequest(std::uint8_t DevAddr);
RequestFields countsRequest(std::uint8_t DevAddr);
// Record numbers start at 1 and go out as number div 256, number mod 256.
RequestFields recordRequest(std::uint8_t DevAddr, std::uint8_t MemIndex, int recordNumber);
RequestFields liveRequest(std::uint8_t DevAddr);
// step 0: (two-digit year, month); 1: (day, hour); 2: (minute, second).
RequestFields clockRequest(std::uint8_t DevAddr, std::uint8_t step, std::uint8_t first, std::uint8_t second);

// The instrument's side: an 8-byte frame with a correct CRC, else nothing.
std::optional<RequestFields> parseRequest(std::span<const std::uint8_t> bytes);

}  // namespace varnodek
