// CRC-16/MODBUS as the instrument computes it: two 256-byte lookup tables and a short loop.
// The CRC goes on the wire low byte first; every other 16-bit field is big-endian.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace varnodek {

namespace crc_detail {

// Table entry i is the register after shifting byte i through the reflected polynomial;
// the high table feeds the new low register byte, the low table the new high byte.
constexpr std::uint16_t kPolynomial = 0xA001;

constexpr std::uint16_t shiftedByte(std::uint8_t index) {
  std::uint16_t reg = index;
  for (int bit = 0; bit < 8; ++bit) reg = (reg & 1) ? static_cast<std::uint16_t>((reg >> 1) ^ kPolynomial) : static_cast<std::uint16_t>(reg >> 1);
  return reg;
}

constexpr std::array<std::uint8_t, 256> makeTable(bool highTable) {
  std::array<std::uint8_t, 256> table{};
  for (int i = 0; i < 256; ++i) {
    const std::uint16_t reg = shiftedByte(static_cast<std::uint8_t>(i));
    table[static_cast<std::size_t>(i)] = highTable ? static_cast<std::uint8_t>(reg & 0xFF) : static_cast<std::uint8_t>(reg >> 8);
  }
  return table;
}

}  // namespace crc_detail

// The standard tables of table-driven CRC-16/MODBUS (high table starts 00 C1 81 40 ...,
// low table starts 00 C0 C1 01 ...).
inline constexpr std::array<std::uint8_t, 256> kCrcHighTable = crc_detail::makeTable(true);
inline constexpr std::array<std::uint8_t, 256> kCrcLowTable = crc_detail::makeTable(false);

// Register value over the first n bytes; n <= 0 gives the initial value 0xFFFF.
constexpr std::uint16_t CRC16(const std::uint8_t* bytes, int n) {
  std::uint8_t lo = 0xFF;
  std::uint8_t hi = 0xFF;
  for (int i = 0; i < n; ++i) {
    const std::uint8_t index = static_cast<std::uint8_t>(bytes[i] ^ lo);
    lo = static_cast<std::uint8_t>(kCrcHighTable[index] ^ hi);
    hi = kCrcLowTable[index];
  }
  return static_cast<std::uint16_t>(hi * 256 + lo);
}

inline std::uint16_t CRC16(std::span<const std::uint8_t> bytes) {
  return CRC16(bytes.data(), static_cast<int>(bytes.size()));
}

// True when the CRC over the first n bytes equals crcHigh * 256 + crcLow.
constexpr bool CRC16Check(const std::uint8_t* bytes, int n, std::uint8_t crcLow, std::uint8_t crcHigh) {
  return CRC16(bytes, n) == static_cast<std::uint16_t>(crcHigh * 256 + crcLow);
}

}  // namespace varnodek
