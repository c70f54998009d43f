// A capacity file's bytes to rows of fields: encodings by their bytes, RFC 4180 quoting and
// line ends, separator and header detection, and the limits a hostile file runs into.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cells/csv_table.h"
#include "cells/text_decoding.h"
#include "cells/unicode_text.h"

namespace varnodek::cells {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// Copies the table into nested vectors so that a case can compare it whole. Each row is walked to
// its own fieldCount, so rows of unequal length stay unequal and a missing field differs from an
// empty one.
Rows rowsOf(const CsvTable& t) {
  Rows out;
  for (std::size_t r = 0; r < t.rowCount(); ++r) {
    out.emplace_back();
    for (std::size_t c = 0; c < t.fieldCount(r); ++c) out.back().emplace_back(t.field(r, c));
  }
  return out;
}

// Gives the file line of each row, kept apart from rowsOf because a row's index and its line part
// ways as soon as a blank line is skipped or a quoted field spans lines.
std::vector<int> linesOf(const CsvTable& t) {
  std::vector<int> out;
  for (std::size_t r = 0; r < t.rowCount(); ++r) out.push_back(t.lineOf(r));
  return out;
}

// Separates the encoding asked for from the one decodeText reports. With Detect the bytes decide;
// with a chosen encoding the choice is reported back even where the bytes would fit several, as
// plain ASCII does.
TEST(Decoding, EncodingsByTheirBytes) {
  const struct {
    const char* what;
    std::string bytes;
    TextEncoding chosen;
    // What decodeText must report; never Detect in these cases, even for empty input, which counts
    // as UTF-8.
    TextEncoding used;
    bool bom;
    std::string text;
  } cases[] = {
      {"UTF-8", "编号,容量", TextEncoding::Detect, TextEncoding::Utf8, false, "编号,容量"},
      {"UTF-8 with BOM", "\xEF\xBB\xBF编号", TextEncoding::Detect, TextEncoding::Utf8, true, "编号"},
      {"GB18030", "\xB1\xE0\xBA\xC5;\xC8\xDD\xC1\xBF", TextEncoding::Detect, TextEncoding::Gb18030, false, "编号;容量"},
      // A four-byte sequence: GB18030 proper, not its GBK subset.
      {"GB18030 four bytes", "\x95\x32\x82\x36", TextEncoding::Detect, TextEncoding::Gb18030, false, "\U00020000"},
      {"GB18030 chosen for ASCII", "ID,1", TextEncoding::Gb18030, TextEncoding::Gb18030, false, "ID,1"},
      {"GB18030 with its BOM", "\x84\x31\x95\x33\xA2\xE3", TextEncoding::Detect, TextEncoding::Gb18030, true, "€"},
      {"UTF-16LE with BOM", std::string("\xFF\xFEI\0D\0,\0\xB9\x5B", 10), TextEncoding::Detect, TextEncoding::Utf16,
       true, "ID,容"},
      {"UTF-16BE with BOM", std::string("\xFE\xFF\0I\0D", 6), TextEncoding::Detect, TextEncoding::Utf16, true, "ID"},
      {"UTF-16LE without BOM", std::string("I\0D\0", 4), TextEncoding::Detect, TextEncoding::Utf16, false, "ID"},
      {"empty", "", TextEncoding::Detect, TextEncoding::Utf8, false, ""},
  };
  // A byte order mark must be reported but must not reach the text: the marked UTF-8 case gives
  // two characters, not three. A clean decode also means no undecodable bytes and no missing
  // converter.
  for (const auto& c : cases) {
    const DecodedText d = decodeText(c.bytes, c.chosen);
    EXPECT_EQ(d.encoding, c.used) << c.what;
    EXPECT_EQ(d.byteOrderMark, c.bom) << c.what;
    EXPECT_EQ(d.utf8, c.text) << c.what;
    EXPECT_EQ(d.undecodableBytes, 0u) << c.what;
    EXPECT_FALSE(d.converterMissing) << c.what;
  }
}

// In the UTF-8 and GB18030 cases each undecodable byte gives one U+FFFD, so the two bytes of a
// cut-off character give two. A lone UTF-16 surrogate is two bytes but one replacement.
TEST(Decoding, BytesThatAreNotTextBecomeReplacementsAndTheirLineIsNamed) {
  const struct {
    const char* what;
    std::string bytes;
    TextEncoding chosen;
    std::string text;
    // Counts bytes, not replacement characters: the lone surrogate case expects 2 here and a
    // single U+FFFD in the text.
    std::size_t bad;
    int line;
  } cases[] = {
      {"GB18030 read as UTF-8", "ID\n\xB1\xE0", TextEncoding::Utf8, "ID\n\uFFFD\uFFFD", 2, 2},
      {"0xFF in GB18030", "a\r\nb\r\n\xFF", TextEncoding::Gb18030, "a\r\nb\r\n\uFFFD", 1, 3},
      {"overlong UTF-8", "x\xC0\xAF", TextEncoding::Utf8, "x\uFFFD\uFFFD", 2, 1},
      {"UTF-8 surrogate", "\xED\xA0\x80", TextEncoding::Utf8, "\uFFFD\uFFFD\uFFFD", 3, 1},
      {"cut off at the end", "a\n\xE5\xAE", TextEncoding::Utf8, "a\n\uFFFD\uFFFD", 2, 2},
      {"odd UTF-16 byte", std::string("\xFF\xFEI\0D", 5), TextEncoding::Detect, "I\uFFFD", 1, 1},
      {"lone UTF-16 surrogate", std::string("\xFF\xFE\x00\xD8I\0", 6), TextEncoding::Detect, "\uFFFDI", 2, 1},
  };
  for (const auto& c : cases) {
    const DecodedText d = decodeText(c.bytes, c.chosen);
    EXPECT_EQ(d.utf8, c.text) << c.what;
    EXPECT_EQ(d.undecodableBytes, c.bad) << c.what;
    EXPECT_EQ(d.firstUndecodableLine, c.line) << c.what;
    // Whatever the input held, the result must be valid UTF-8, since the replacements stand in the
    // text in place of the raw bytes.
    EXPECT_TRUE(isValidUtf8(d.utf8)) << c.what;
  }
}

TEST(CsvTable, QuotesLineEndsAndBlankLines) {
  const struct {
    const char* what;
    std::string text;
    Rows rows;
    std::vector<int> lines;
  } cases[] = {
      {"plain LF", "a,b\nc,d\n", {{"a", "b"}, {"c", "d"}}, {1, 2}},
      {"CR LF without a last line end", "a,b\r\nc,d", {{"a", "b"}, {"c", "d"}}, {1, 2}},
      {"lone CR", "a\rb\rc", {{"a"}, {"b"}, {"c"}}, {1, 2, 3}},
      {"blank lines skipped, lines still counted", "a\n\n\r\nb\n\n", {{"a"}, {"b"}}, {1, 4}},
      {"separator inside quotes", "\"a,b\",c\n", {{"a,b", "c"}}, {1}},
      {"doubled quotes", "\"say \"\"hi\"\"\",x", {{"say \"hi\"", "x"}}, {1}},
      {"line ends inside quotes", "\"1\r\n2\",x\n\"3\n4\",y\nz", {{"1\r\n2", "x"}, {"3\n4", "y"}, {"z"}}, {1, 3, 5}},
      {"empty quoted field", "\"\",a", {{"", "a"}}, {1}},
      {"empty fields", ",a,,\n", {{"", "a", "", ""}}, {1}},
      {"text after a closing quote kept", "\"ab\"c,d", {{"abc", "d"}}, {1}},
      {"a quote inside a field is a character", "ab\"c,d", {{"ab\"c", "d"}}, {1}},
      {"a line of only a quoted empty field is a row", "\"\"\nx", {{""}, {"x"}}, {1, 2}},
  };
  for (const auto& c : cases) {
    // Encoding, separator and header are fixed here, so a failure points to the splitting itself
    // and not to a detection that chose differently.
    const CsvTable t = readTable(c.text, {TextEncoding::Utf8, Separator::Comma, HeaderRow::Absent});
    EXPECT_EQ(rowsOf(t), c.rows) << c.what;
    EXPECT_EQ(linesOf(t), c.lines) << c.what;
    EXPECT_TRUE(t.problems.empty()) << c.what;
  }
  // The quoted flag is kept per field beside the text, because the text alone no longer shows
  // whether quotes stood around it.
  const CsvTable q = readTable("\"a\",b", {TextEncoding::Utf8, Separator::Comma, HeaderRow::Absent});
  EXPECT_TRUE(q.quoted(0, 0));
  EXPECT_FALSE(q.quoted(0, 1));
  // A column past the row's end answers false and an empty text. Code that walks columns over rows
  // of unequal length relies on this.
  EXPECT_FALSE(q.quoted(0, 7));
  EXPECT_EQ(q.field(0, 7), "");
}

// A separator has to split lines to count. In "a;b\nc;d\ne;f;g\nh,i\n" the semicolon gives 2, 2, 3
// and 1 fields, so two rows share a count; the comma gives 1, 1, 1 and 2, and its three unsplit
// rows do not win.
TEST(CsvTable, SeparatorDetectedFromConsistentFieldCounts) {
  const struct {
    const char* what;
    std::string text;
    Separator expected;
  } cases[] = {
      {"comma", "ID,Capacity\nA1,3012.5\nA2,2999\n", Separator::Comma},
      {"semicolon with decimal commas", "ID;Capacity\nA1;3012,5\nA2;2999,1\n", Separator::Semicolon},
      // Both split every line in three: the semicolon is taken, the commas are decimals.
      {"headerless semicolon with a decimal comma in every field", "A1;3012,5;25,3\nA2;2999,1;26,0\n",
       Separator::Semicolon},
      {"tab with commas in the text", "ID\tNote\nA1\ta,b\nA2\tc,d\n", Separator::Tab},
      {"commas quoted in a semicolon file", "\"a,b\";1\n\"c,d,e\";2\n", Separator::Semicolon},
      {"semicolons quoted in a comma file", "\"a;b\",1\n\"c\",2\n", Separator::Comma},
      {"one column", "A1\nA2\n", Separator::Comma},
      {"no consistent one: the most rows sharing a count", "a;b\nc;d\ne;f;g\nh,i\n", Separator::Semicolon},
      {"blank lines do not count", "a\tb\n\n\nc\td\n", Separator::Tab},
  };
  // Called with the default options, so encoding and header are detected as well; only the
  // separator is compared.
  for (const auto& c : cases) EXPECT_EQ(readTable(c.text).separator, c.expected) << c.what;
  // A chosen separator is used as it is.
  EXPECT_EQ(rowsOf(readTable("a;b,c", {TextEncoding::Detect, Separator::Comma})), (Rows{{"a;b", "c"}}));
}

// One field that reads as a number, with or without a unit, makes the first row data: "A1,3012mAh"
// is data, "ID,Capacity" a header. A first row of empty fields is no header either, and a date
// does not count as a number.
TEST(CsvTable, HeaderRowDetectedAsARowWithoutNumbers) {
  const struct {
    const char* what;
    std::string text;
    bool header;
  } cases[] = {
      {"texts", "ID,Capacity(mAh)\nA1,3012\n", true}, {"Chinese texts", "电池编号,容量(mAh)\nA1,3012\n", true},
      {"a data row", "A1,3012\nA2,2999\n", false},    {"a number with a unit", "A1,3012mAh\n", false},
      {"numeric IDs", "10001,3012\n", false},         {"a header only", "ID,Capacity\n", true},
      {"empty first fields", ",\nA1,1\n", false},     {"a date is no number", "Date,ID\n", true},
  };
  for (const auto& c : cases) {
    const CsvTable t = readTable(c.text);
    EXPECT_EQ(t.hasHeader, c.header) << c.what;
    // The header stays in the table as row 0, so code that wants data must begin at firstDataRow:
    // 1 with a header, 0 without.
    EXPECT_EQ(t.firstDataRow(), c.header ? 1u : 0u) << c.what;
  }
  // A stated choice beats the detection both ways: a row of plain texts is taken as data, and a
  // row holding a number as the header.
  EXPECT_FALSE(readTable("ID,Cap\n", {TextEncoding::Detect, Separator::Detect, HeaderRow::Absent}).hasHeader);
  EXPECT_TRUE(readTable("A1,1\n", {TextEncoding::Detect, Separator::Detect, HeaderRow::Present}).hasHeader);
  // Header names come back trimmed, the ideographic space U+3000 included, so a lookup by name
  // does not fail on blanks that cannot be seen.
  const CsvTable t = readTable(" ID , 容量(mAh)\u3000\nA1,1\n");
  EXPECT_EQ(t.header(0), "ID");
  EXPECT_EQ(t.header(1), "容量(mAh)");
  EXPECT_EQ(t.headerCount(), 2u);
}

// Each input below passes one limit and stays within the others, so exactly one problem is
// expected. Nine cells in three rows of three, for example, exceed maxCells of 8 but neither
// maxRows nor maxColumns.
TEST(CsvTable, LimitsStopOrCutAndSaySo) {
  // Reduces the problems to their kinds. Comparing this list with ASSERT_EQ first also ensures
  // that problems[0] exists before it is read.
  const auto kinds = [](const CsvTable& t) {
    std::vector<ReadProblemKind> out;
    for (const auto& p : t.problems) out.push_back(p.kind);
    return out;
  };
  ReadLimits small;
  small.maxBytes = 64;
  small.maxRows = 3;
  small.maxColumns = 3;
  small.maxCells = 8;
  small.maxFieldBytes = 8;

  // One byte over the limit of 64 refuses the file before any row is made, so the problem has no
  // line to name and carries 0.
  const CsvTable big = readTable(std::string(65, 'x'), {}, small);
  EXPECT_EQ(big.rowCount(), 0u);
  ASSERT_EQ(kinds(big), std::vector{ReadProblemKind::FileTooLarge});
  EXPECT_EQ(big.problems[0].line, 0);
  EXPECT_EQ(big.problems[0].detail, "1");  // MiB, never shown as 0

  const CsvTable rows = readTable("a\nb\nc\nd\ne\n", {}, small);
  EXPECT_EQ(rows.rowCount(), 3u);
  ASSERT_EQ(kinds(rows), std::vector{ReadProblemKind::TooManyRows});
  EXPECT_EQ(rows.problems[0].line, 4);

  // Too many columns cut the row but do not stop the reading: "f" still follows. The column is
  // counted from 0, so 3 is the first field dropped, "d".
  const CsvTable columns = readTable("a,b,c,d,e\nf\n", {}, small);
  EXPECT_EQ(rowsOf(columns), (Rows{{"a", "b", "c"}, {"f"}}));
  ASSERT_EQ(kinds(columns), std::vector{ReadProblemKind::TooManyColumns});
  EXPECT_EQ(columns.problems[0].line, 1);
  EXPECT_EQ(columns.problems[0].column, 3u);

  // The third row would bring the count from 6 to 9, past 8. It is left out as a whole, so no
  // partly filled row remains.
  const CsvTable cells = readTable("a,b,c\nd,e,f\ng,h,i\n", {}, small);
  EXPECT_EQ(cells.rowCount(), 2u);
  ASSERT_EQ(kinds(cells), std::vector{ReadProblemKind::TooManyCells});
  EXPECT_EQ(cells.problems[0].line, 3);

  // Cut at a character's start, never inside one: 容 is three bytes.
  const CsvTable field = readTable("x,abc容容\n", {}, small);
  // The field has 3 + 3 + 3 = 9 bytes and the limit is 8. Byte 8 lies inside the second 容, so the
  // cut goes back to byte 6.
  EXPECT_EQ(field.field(0, 1), "abc容");
  ASSERT_EQ(kinds(field), std::vector{ReadProblemKind::FieldTooLong});
  EXPECT_EQ(field.problems[0].column, 1u);
  EXPECT_TRUE(isValidUtf8(field.field(0, 1)));

  const CsvTable open = readTable("a,b\nc,\"d\ne\n");
  EXPECT_EQ(rowsOf(open), (Rows{{"a", "b"}, {"c", "d\ne\n"}}));
  ASSERT_EQ(kinds(open), std::vector{ReadProblemKind::UnclosedQuote});
  EXPECT_EQ(open.problems[0].line, 2);
  EXPECT_EQ(open.problems[0].column, 1u);
}

TEST(UnicodeText, HiddenCharactersAndBlanks) {
  for (char32_t cp : {0x00u, 0x09u, 0x1Bu, 0x7Fu, 0x85u, 0xADu, 0x200Bu, 0x200Eu, 0x202Au, 0x202Eu, 0x2066u, 0x2069u,
                      0xFEFFu, 0xFFFEu, 0xE0041u})
    EXPECT_TRUE(isHiddenOrControl(cp)) << std::hex << static_cast<unsigned>(cp);
  // Blanks such as U+0020 and U+3000 and the private use character U+E000 are not hidden, so text
  // holding them is shown unchanged.
  for (char32_t cp : {0x20u, 0x41u, 0xE9u, 0x4E2Du, 0x3000u, 0x1F50Bu, 0xE000u})
    EXPECT_FALSE(isHiddenOrControl(cp)) << std::hex << static_cast<unsigned>(cp);
  // Blanks go from the two ends; the one between "A" and "1" belongs to the text and stays.
  EXPECT_EQ(trimBlanks("\u3000 \tA 1\u00A0 "), "A 1");
  EXPECT_EQ(trimBlanks("   "), "");
  EXPECT_EQ(shownText("ab\u202Ecd\x01"), "ab<U+202E>cd<U+0001>");
  // A byte that is not UTF-8 has no code point, so it is written as <0xFF>, distinct from the
  // <U+...> form of a hidden character.
  EXPECT_EQ(shownText("x\xFFy"), "x<0xFF>y");
  // The limit counts code points, not bytes: two characters of three bytes each are kept, and the
  // ellipsis comes on top of the limit.
  EXPECT_EQ(shownText("容量容量", 2), "容量…");
  EXPECT_EQ(codePointCount("a容\U0001F50B"), 3u);
}

}  // namespace
}  // namespace varnodek::cells
