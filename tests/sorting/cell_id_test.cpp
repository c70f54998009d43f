// Cell IDs: the counter format, advancing typed and scanned IDs, cleaning what a scanner
// typed.
#include "sorting/cell_id.h"

#include <gtest/gtest.h>

namespace varnodek::sorting {
namespace {

TEST(CellId, FormatPadsTheCounter) {
  EXPECT_EQ(formatCellId("B01-", 1), "B01-0001");
  EXPECT_EQ(formatCellId("B01-", 12345), "B01-12345");
  EXPECT_EQ(formatCellId("", 7, 2), "07");
}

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
  EXPECT_EQ(cleanCellId("电池-01"), "电池-01");
}

}  // namespace
}  // namespace varnodek::sorting
