// Cell IDs: the counter format, advancing typed and scanned IDs, cleaning what a scanner
// typed.
#include "sorting/cell_id.h"

#include <gtest/gtest.h>

#include <optional>

namespace varnodek::sorting {
namespace {

// Zeros pad the counter to four digits, or to the width in the third argument; 12345 is wider and
// comes out whole.
TEST(CellId, FormatPadsTheCounter) {
  EXPECT_EQ(formatCellId("B01-", 1), "B01-0001");
  EXPECT_EQ(formatCellId("B01-", 12345), "B01-12345");
  EXPECT_EQ(formatCellId("", 7, 2), "07");
}

// Twenty nines do not fit in 64 bits, so a plain integer cannot do this step. The width is kept
// until a carry outgrows it, and an ID without trailing digits gets -2.
TEST(CellId, NextAdvancesTheTrailingNumber) {
  const struct {
    const char* id;
    const char* next;
  } cases[] = {
      {"B01-0001", "B01-0002"},
      {"B01-0009", "B01-0010"},
      {"B01-9999", "B01-10000"},
      {"X99", "X100"},
      {"7", "8"},
      {"12345678901234567890", "12345678901234567891"},
      {"99999999999999999999", "100000000000000000000"},
      {"LOT-A", "LOT-A-2"},
      {"", "-2"},
  };
  for (const auto& c : cases) EXPECT_EQ(nextCellId(c.id), c.next) << c.id;
}

TEST(CellId, CleanRemovesBlanksAndControlCharacters) {
  EXPECT_EQ(cleanCellId("  8801234567890\r"), "8801234567890");
  EXPECT_EQ(cleanCellId("B01\t-0001"), "B01-0001");
  EXPECT_EQ(cleanCellId(" \x1b "), "");
  // These UTF-8 bytes are negative where char is signed and must not pass for control characters.
  EXPECT_EQ(cleanCellId("电池-01"), "电池-01");
  // Barcodes may hold spaces inside: they stay.
  EXPECT_EQ(cleanCellId(" LOT 42 A\r"), "LOT 42 A");
}

// B01-0000 gives 0, which differs from no counter. B01-100000000 is one above the limit passed in,
// and the longer run of nines would overflow a long long.
TEST(CellId, CounterIsReadBackOnlyFromThePrefixAndDigits) {
  const struct {
    const char* id;
    const char* prefix;
    std::optional<long long> counter;
  } cases[] = {
      {"B01-0042", "B01-", 42},      {"B01-0000", "B01-", 0},     {"LOT7-12", "LOT7-", 12},
      {"B01-", "B01-", std::nullopt}, {"B01-12a", "B01-", std::nullopt}, {"X01-0042", "B01-", std::nullopt},
      {"B01- 42", "B01-", std::nullopt}, {"B01-100000000", "B01-", std::nullopt},
      {"B01-99999999999999999999999", "B01-", std::nullopt}, {"7", "", 7},
  };
  for (const auto& c : cases) EXPECT_EQ(counterOf(c.id, c.prefix, 99999999), c.counter) << c.id;
}

}  // namespace
}  // namespace varnodek::sorting
