// CRC unit: the known check value, the table heads, and agreement with a plain bitwise
// CRC-16/MODBUS over random buffers.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "protocol/unit_crc16.h"

using namespace varnodek;

namespace {

// Fixed values pin CRC16 on their own, and this bit-by-bit computation covers inputs that reach
// past the few table entries checked directly. It starts at 0xFFFF, XORs each byte into the low
// end and shifts right eight times, applying 0xA001 whenever a 1 drops out. With no bytes it
// returns 0xFFFF, as CRC16 must.
std::uint16_t bitwiseCrc(const std::vector<std::uint8_t>& bytes) {
  std::uint16_t reg = 0xFFFF;
  for (auto b : bytes) {
    reg ^= b;
    for (int i = 0; i < 8; ++i) reg = (reg & 1) ? static_cast<std::uint16_t>((reg >> 1) ^ 0xA001) : static_cast<std::uint16_t>(reg >> 1);
  }
  return reg;
}

}  // namespace

TEST(Crc16, CheckValueOfTheNineDigits) {
  constexpr std::uint8_t digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(CRC16(digits, 9), 0x4B37);
  static_assert(CRC16(digits, 9) == 0x4B37, "usable at compile time");
}

TEST(Crc16, TablesStartWithTheStandardEntries) {
  // Index 1 works out bitwise to 0xC0C1: the high table holds its low-order byte 0xC1, the low
  // table 0xC0.
  const std::uint8_t high[] = {0x00, 0xC1, 0x81, 0x40, 0x01, 0xC0, 0x80, 0x41};
  const std::uint8_t low[] = {0x00, 0xC0, 0xC1, 0x01, 0xC3, 0x03, 0x02, 0xC2};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(kCrcHighTable[i], high[i]) << i;
    EXPECT_EQ(kCrcLowTable[i], low[i]) << i;
  }
}

TEST(Crc16, EmptyOrNegativeCountGivesInitialValue) {
  const std::uint8_t byte = 0x42;
  EXPECT_EQ(CRC16(&byte, 0), 0xFFFF);
  EXPECT_EQ(CRC16(&byte, -5), 0xFFFF);
}

TEST(Crc16, AgreesWithBitwiseReferenceOnRandomBuffers) {
  // The fixed seed repeats the same buffers every run; lengths range from 0 to 299.
  std::mt19937 rng(20261231);
  for (int round = 0; round < 500; ++round) {
    std::vector<std::uint8_t> bytes(rng() % 300);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
    ASSERT_EQ(CRC16(bytes.data(), static_cast<int>(bytes.size())), bitwiseCrc(bytes)) << "length " << bytes.size();
  }
}

TEST(Crc16, CheckComparesLowThenHighByte) {
  const std::uint8_t digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  // For 0x4B37 the low byte 0x37 comes first; swapped bytes or one digit fewer must fail.
  EXPECT_TRUE(CRC16Check(digits, 9, 0x37, 0x4B));
  EXPECT_FALSE(CRC16Check(digits, 9, 0x4B, 0x37));
  EXPECT_FALSE(CRC16Check(digits, 8, 0x37, 0x4B));
}
