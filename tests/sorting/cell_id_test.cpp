// Cell IDs: the counter format, advancing typed and scanned IDs, the one rule every ID is
// checked by.
#include "sorting/cell_id.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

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

// Each row: what was typed or scanned, the ID taken (empty: none), and the problem said
// (its Chinese text, arguments in place; empty: none).
struct IdCase {
  const char* name;
  std::string text;
  std::string id;
  std::string problem;
};

std::string repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

const std::string k64(64, 'x');
const std::string k64Chinese = repeated("电", 64);

const IdCase kIdCases[] = {
    {"ScannerSuffixAndBlanksAround", "  8801234567890\r", "8801234567890", ""},
    {"SpacesInsideStay", " LOT 42 A\r\n", "LOT 42 A", ""},
    {"Chinese", "电池-01", "电池-01", ""},
    {"LooksLikeATimeADateANumber", "1:2:3", "1:2:3", ""},
    {"NegativeNumber", "-1", "-1", ""},
    {"FormulaLooking", "=HYPERLINK(\"x\")", "=HYPERLINK(\"x\")", ""},
    {"OutsideTheBasicPlane", "\xF0\x9F\x94\x8B-1", "\xF0\x9F\x94\x8B-1", ""},
    {"SixtyFourCharacters", k64, k64, ""},
    {"SixtyFourChineseCharacters", k64Chinese, k64Chinese, ""},
    {"NothingButBlanks", " \t\r\n ", "", ""},
    {"Empty", "", "", ""},
    {"SixtyFiveCharacters", k64 + "y", "", "有 65 个字符，最多 64 个"},
    {"SixtyFiveChineseCharacters", k64Chinese + "电", "", "有 65 个字符，最多 64 个"},
    {"TabInside", "B01\t-0001", "", "含有控制字符 U+0009"},
    {"EscapeAmongBlanks", " \x1b ", "", "含有控制字符 U+001B"},
    {"Nul", std::string("B01\0-1", 6), "", "含有控制字符 U+0000"},
    {"Delete", "B01\x7F", "", "含有控制字符 U+007F"},
    {"C1Control", "B01\xC2\x9B", "", "含有控制字符 U+009B"},
    {"LineSeparator", "B01\xE2\x80\xA8", "", "含有控制字符 U+2028"},
    {"RightToLeftOverride", "B01-\xE2\x80\xAE" "1000", "", "含有改变文字方向的字符 U+202E"},
    {"RightToLeftMark", "\xE2\x80\x8F" "B01", "", "含有改变文字方向的字符 U+200F"},
    {"Isolate", "B01\xE2\x81\xA6", "", "含有改变文字方向的字符 U+2066"},
    {"ArabicLetterMark", "B01\xD8\x9C", "", "含有改变文字方向的字符 U+061C"},
    {"ZeroWidthSpace", "A\xE2\x80\x8B" "1", "", "含有看不见的字符 U+200B"},
    {"ZeroWidthJoiner", "A\xE2\x80\x8D" "1", "", "含有看不见的字符 U+200D"},
    {"WordJoiner", "A\xE2\x81\xA0" "1", "", "含有看不见的字符 U+2060"},
    {"ByteOrderMarkInFront", "\xEF\xBB\xBF" "B01-0001", "", "含有看不见的字符 U+FEFF"},
    {"SoftHyphen", "B01\xC2\xAD" "1", "", "含有看不见的字符 U+00AD"},
    {"TagCharacter", "B01\xF3\xA0\x80\x81", "", "含有看不见的字符 U+E0001"},
    {"NoBreakSpace", "LOT\xC2\xA0" "42", "", "含有普通空格以外的空白 U+00A0"},
    {"FullWidthSpace", "LOT\xE3\x80\x80" "42", "", "含有普通空格以外的空白 U+3000"},
    {"InvalidUtf8", "B01\xFF", "", "不是有效的文字（UTF-8）"},
    {"Surrogate", "B01\xED\xA0\x80", "", "不是有效的文字（UTF-8）"},
};

TEST(CellId, OneRuleForEveryIdTypedScannedOrRead) {
  for (const IdCase& c : kIdCases) {
    SCOPED_TRACE(c.name);
    const CellIdCheck check = checkCellId(c.text);
    EXPECT_EQ(check.id, c.id);
    EXPECT_EQ(check.problem.text(), c.problem);
    EXPECT_EQ(check.refused(), !c.problem.empty());
    if (check.refused()) {
      EXPECT_STREQ(check.problem.context, "CellId");
    }
  }
}

TEST(CellId, PrefixFollowsTheSameRuleAndLeavesRoomForTheCounter) {
  EXPECT_FALSE(checkCellIdPrefix("").refused());
  EXPECT_EQ(checkCellIdPrefix(" LOT ").id, "LOT ") << "an ID never starts with a blank; a space before the counter is the operator's";
  const std::string longest(kMaxCellIdPrefixCharacters, 'p');
  EXPECT_FALSE(checkCellIdPrefix(longest).refused());
  EXPECT_EQ(checkCellIdPrefix(longest + "p").problem.text(), "有 57 个字符，最多 56 个");
  EXPECT_EQ(checkCellIdPrefix("B\xE2\x80\xAE").problem.text(), "含有改变文字方向的字符 U+202E");
  // The longest prefix with the largest counter is still an ID.
  EXPECT_FALSE(checkCellId(formatCellId(longest, 99999999)).refused());
}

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
