// Cell typing: which table texts become numbers, dates and times, with the number formats
// that show them exactly as written, and which stay text.
#include "export/cell_typing.h"

#include <gtest/gtest.h>

using namespace varnodek;
using Kind = TypedCell::Kind;

namespace {

// One table text with the typing expected for it. Every suite below feeds these to the same test
// body, so a new case needs only a new row.
struct TypingCase {
  const char* text;
  Kind kind;
  // The spreadsheet's own number: a day serial for a date, a fraction of a day for a time. It is
  // not compared when the kind is text.
  double value;
  // A format with two sections covers numbers with a sign slot: the quoted space stands where a
  // minus would, so " 0.05" expects one blank and two decimals, and "-20.0" uses the section after
  // the semicolon.
  const char* format;
};

// GoogleTest finds this through the argument's namespace and names a failing case by its quoted
// text, which keeps leading and trailing blanks visible.
void PrintTo(const TypingCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

// A double on purpose: the time cases divide whole seconds by it, and with an integer 32700 /
// 86400 would give 0 instead of about 0.378.
constexpr double kSecondsPerDay = 86400;

// Expects the text to be left alone. The empty format is still checked, so a text cell must come
// back without a number format.
TypingCase text(const char* t) { return {t, Kind::kText, 0, ""}; }

}  // namespace

class CellTypingTest : public ::testing::TestWithParam<TypingCase> {};

TEST_P(CellTypingTest, TypesLikeASpreadsheetEntryWithoutChangingTheText) {
  const TypingCase& c = GetParam();
  const TypedCell typed = typeCell(c.text);
  EXPECT_EQ(typed.kind, c.kind);
  EXPECT_EQ(typed.numberFormat, c.format);
  if (c.kind != Kind::kText) {
    EXPECT_DOUBLE_EQ(typed.value, c.value);
  }
}

// The record texts as the instrument's values produce them: a sign slot, fixed decimals.
INSTANTIATE_TEST_SUITE_P(SignSlotNumbers, CellTypingTest,
                         ::testing::Values(TypingCase{" 12.345", Kind::kNumber, 12.345, "\" \"0.000;-0.000"},
                                           TypingCase{" 0.050", Kind::kNumber, 0.05, "\" \"0.000;-0.000"},
                                           TypingCase{" 0.000", Kind::kNumber, 0, "\" \"0.000;-0.000"},
                                           TypingCase{" 0.05", Kind::kNumber, 0.05, "\" \"0.00;-0.00"},
                                           TypingCase{"-20.0", Kind::kNumber, -20, "\" \"0.0;-0.0"},
                                           TypingCase{"-0.1", Kind::kNumber, -0.1, "\" \"0.0;-0.0"},
                                           TypingCase{" 1234", Kind::kNumber, 1234, "\" \"0;-0"},
                                           TypingCase{"-32768", Kind::kNumber, -32768, "\" \"0;-0"}));

// Without a leading blank or minus the format has a single section. Fifteen digits are the longest
// number accepted here; the sixteen-digit texts in the next suite stay text, as a double cannot
// hold every such number exactly.
INSTANTIATE_TEST_SUITE_P(PlainNumbers, CellTypingTest,
                         ::testing::Values(TypingCase{"12", Kind::kNumber, 12, "0"},
                                           TypingCase{"0", Kind::kNumber, 0, "0"},
                                           TypingCase{"65535", Kind::kNumber, 65535, "0"},
                                           TypingCase{"0.5", Kind::kNumber, 0.5, "0.0"},
                                           TypingCase{"123456789012345", Kind::kNumber, 123456789012345.0, "0"}));

// No number format would show these as written, or they are not numbers at all.
INSTANTIATE_TEST_SUITE_P(TextsThatStayText, CellTypingTest,
                         ::testing::Values(text(""), text(" "), text("     "), text("       "), text("OL"),
                                           text("-----"), text("Pass"), text("Warning"), text("Fail"), text("编号"),
                                           text("内阻(mΩ)"), text("12 "), text("  12"), text(" 12 "), text("007"),
                                           text(" 007"), text("-"), text("-.5"), text("1."), text(".5"), text("+5"),
                                           text("1e5"), text("1,5"), text("-0.0"), text("-0"), text(" -1"), text("--1"),
                                           text("1234567890123456"), text("12345678901234.56"), text("0x10"),
                                           text("inf"), text("nan")));

// Two-digit years fall in 2000 to 2099, so "99-12-31" is serial 73050. Zero padding selects
// "yy-mm-dd" over "yy-m-d". The day must exist: "24-2-29" is a date, while "23-2-29" stays text.
INSTANTIATE_TEST_SUITE_P(Dates, CellTypingTest,
                         ::testing::Values(TypingCase{"21-1-30", Kind::kDate, 44226, "yy-m-d"},
                                           TypingCase{"24-2-29", Kind::kDate, 45351, "yy-m-d"},
                                           TypingCase{"99-12-31", Kind::kDate, 73050, "yy-m-d"},
                                           TypingCase{"00-1-1", Kind::kDate, 36526, "yy-m-d"},
                                           TypingCase{"05-01-02", Kind::kDate, 38354, "yy-mm-dd"}, text("23-2-29"),
                                           text("21-13-1"), text("21-0-5"), text("21-1-0"), text("21-4-31"),
                                           text("5-1-30"), text("121-1-1"), text("21-1-30 "), text("21-1"),
                                           text("21-1-30-1"), text("21-001-3")));

// All three parts are needed and must be in range: "23:59:59" gives 86399 / 86400, just under a
// full day, while "24:0:0" and "9:5" stay text.
INSTANTIATE_TEST_SUITE_P(
    Times, CellTypingTest,
    ::testing::Values(TypingCase{"9:5:0", Kind::kTime, (9 * 3600 + 5 * 60) / kSecondsPerDay, "h:m:s"},
                      TypingCase{"0:0:0", Kind::kTime, 0, "h:m:s"},
                      TypingCase{"23:59:59", Kind::kTime, 86399 / kSecondsPerDay, "h:m:s"},
                      TypingCase{"09:05:00", Kind::kTime, (9 * 3600 + 5 * 60) / kSecondsPerDay, "hh:mm:ss"},
                      text("24:0:0"), text("9:60:0"), text("9:5:60"), text("9:5"), text("9:5:0:0"), text("9:5:100"),
                      text(" 9:5:0")));
