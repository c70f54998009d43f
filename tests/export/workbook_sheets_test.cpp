// Workbooks of any table: chosen columns, a file base name, several sheets in one file,
// sheet names, and the arguments refused before anything is made; read back by openpyxl.
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <vector>

#include "export/export_fixture.h"
#include "export/workbook_export.h"
#include "support/workbook_readback.h"

using namespace varnodek;
using namespace varnodek::testing;

namespace {

// What a sheet cell must read back as: openpyxl's type ("number" for int or float), its
// value as text (ISO for dates and times) and the number format.
struct Want {
  std::string type;
  std::string value;
  // Text cells keep this default, so a text that was given a number or date format by mistake
  // fails the format check.
  std::string format = "General";
};

Want str(std::string text) { return {"str", std::move(text)}; }
Want num(std::string value, std::string format) { return {"number", std::move(value), std::move(format)}; }

// Unescaped, the format is " "0.000;-0.000: the section for positive numbers begins with a quoted
// space where the negative one has its minus sign. 0.123 is thus shown as " 0.123", the text it
// was made from, and the digits of both signs line up.
const char* const kSignSlot3 = "\" \"0.000;-0.000";
const char* const kSignSlot1 = "\" \"0.0;-0.0";

// Takes column and row from 0, so (1, 2) gives "B3". With one letter it reaches column 25, Z, and
// no further.
std::string cellRef(int column, int row) {
  return std::string(1, static_cast<char>('A' + column)) + std::to_string(row + 1);
}

// The sheet holds exactly these cells, row by row from A1, each centred.
void expectSheet(const SheetCells& cells, const std::vector<std::vector<Want>>& rows, const std::string& raw) {
  // Counts the expected cells over rows that may differ in length, for the size comparison at the
  // end.
  std::size_t count = 0;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t c = 0; c < rows[r].size(); ++c, ++count) {
      const std::string ref = cellRef(static_cast<int>(c), static_cast<int>(r));
      SCOPED_TRACE(ref);
      const auto it = cells.find(ref);
      // A failed ASSERT leaves this helper only: the remaining cells go unchecked, but the calling
      // test carries on with its next line.
      ASSERT_NE(it, cells.end()) << "missing cell\n" << raw;
      const SheetCell& got = it->second;
      const Want& want = rows[r][c];
      EXPECT_EQ(got.align, "center");
      EXPECT_EQ(got.format, want.format);
      // Numbers are compared as doubles, not as text, because openpyxl may return an int or a
      // float: "-20" and "-20.0" count as equal. The decimals shown are covered by the format
      // check above.
      if (want.type == "number") {
        EXPECT_TRUE(got.type == "int" || got.type == "float") << got.type;
        EXPECT_DOUBLE_EQ(std::stod(got.value), std::stod(want.value));
      } else {
        EXPECT_EQ(got.type, want.type);
        EXPECT_EQ(got.value, want.value);
      }
    }
  }
  // The loop finds missing and wrong cells; this finds surplus ones, such as a column written from
  // outside the chosen range.
  EXPECT_EQ(cells.size(), count) << raw;
}

// The centred sheet columns, from 1.
std::set<int> centredColumns(const std::vector<ColumnStyle>& columns) {
  // Styles come as ranges with both ends included. Expanding them into a set makes one range 1 to
  // 6 equal to six ranges of one column, so the tests don't depend on how the writer groups
  // columns.
  std::set<int> centred;
  for (const auto& c : columns)
    if (c.align == "center")
      for (int i = c.min; i <= c.max; ++i) centred.insert(i);
  return centred;
}

std::set<int> columnsUpTo(int last) {
  std::set<int> s;
  for (int i = 1; i <= last; ++i) s.insert(i);
  return s;
}

// Five columns, typed cells of each kind.
const TextTable kCells({
    {"编号", "日期", "内阻(mΩ)", "备注", "判定结果"},
    {"1", "21-1-30", " 0.123", "OL", "Pass"},
    {"2", "9:5:0", "-20.0", "两行\n文字", "Fail"},
});

// What kCells must become. The format follows the source text: "21-1-30" has no leading zeros and
// gets yy-m-d, " 0.123" gets three decimals and "-20.0" one. "OL" is no number and stays text.
// Tests that export part of kCells pick their expected cells from here by the same row and column.
const std::vector<std::vector<Want>> kCellsSheet = {
    {str("编号"), str("日期"), str("内阻(mΩ)"), str("备注"), str("判定结果")},
    {num("1", "0"), {"datetime", "2021-01-30T00:00:00", "yy-m-d"}, num("0.123", kSignSlot3), str("OL"), str("Pass")},
    {num("2", "0"), {"time", "09:05:00", "h:m:s"}, num("-20", kSignSlot1), str("两行\n文字"), str("Fail")},
};

class SheetExportTest : public ScratchFolderTest {
 protected:
  // Hides the free function of the same name, hence the qualified call inside; without it the
  // member would be looked up first.
  static Readback readBack(const fs::path& workbook) { return varnodek::testing::readBack(workbook.string()); }
};

// ---- one table ----

TEST_F(SheetExportTest, FiveColumnTableReadsBackTypedAndCentred) {
  // The column range counts from 0 and includes both ends, so {0, 4} is all five columns.
  const ExportResult result = SaveTableWorkbook(kCells, {0, 4}, folder_, "Cells");

  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.path, folder_ / "Cells1.xlsx");
  const Readback rb = readBack(result.path);
  // Stops here if the workbook could not be read, so that the output of the reader is reported
  // instead of a row of missing cells.
  ASSERT_EQ(rb.status, 0) << rb.raw;
  EXPECT_EQ(rb.sheets, std::vector<std::string>{kTableSheetName});
  expectSheet(rb.cells, kCellsSheet, rb.raw);
  // The filled columns and the one after them, as the history table's sheet has.
  EXPECT_EQ(centredColumns(rb.columns), columnsUpTo(6)) << rb.raw;
}

// Source columns 2 and 3 must land in A and B with their types and formats unchanged. The centring
// follows the number of columns written, two and the one after, not their place in the table.
TEST_F(SheetExportTest, ChosenColumnsStartAtColumnA) {
  const ExportResult result = SaveTableWorkbook(kCells, {2, 3}, folder_, "Cells");

  ASSERT_TRUE(result.ok) << result.error;
  const Readback rb = readBack(result.path);
  ASSERT_EQ(rb.status, 0) << rb.raw;
  expectSheet(rb.cells,
              {{kCellsSheet[0][2], kCellsSheet[0][3]},
               {kCellsSheet[1][2], kCellsSheet[1][3]},
               {kCellsSheet[2][2], kCellsSheet[2][3]}},
              rb.raw);
  EXPECT_EQ(centredColumns(rb.columns), columnsUpTo(3)) << rb.raw;
}

// An ID column stays text: "12345" and "1" are cell IDs, not numbers; the other columns are
// typed as ever.
TEST_F(SheetExportTest, TextColumnsAreWrittenAsTheirTexts) {
  TextTable ids({{"编号", "内阻(mΩ)"}, {"12345", " 0.123"}, {"1", "-20.0"}});
  // Without this, "1" would become the number 1 with format "0", as it does in kCellsSheet.
  ids.textColumns = {0};
  const ExportResult result = SaveTableWorkbook(ids, {0, 1}, folder_, "Cells");

  ASSERT_TRUE(result.ok) << result.error;
  const Readback rb = readBack(result.path);
  ASSERT_EQ(rb.status, 0) << rb.raw;
  expectSheet(rb.cells,
              {{str("编号"), str("内阻(mΩ)")},
               {str("12345"), num("0.123", kSignSlot3)},
               {str("1"), num("-20", kSignSlot1)}},
              rb.raw);
}

// Unlike the history table's export, a table of its header alone still shows the header.
TEST_F(SheetExportTest, HeaderAloneIsWritten) {
  const TextTable header({kCells.rows[0]});
  const ExportResult result = SaveTableWorkbook(header, {0, 4}, folder_, "Cells");

  ASSERT_TRUE(result.ok) << result.error;
  const Readback rb = readBack(result.path);
  ASSERT_EQ(rb.status, 0) << rb.raw;
  expectSheet(rb.cells, {kCellsSheet[0]}, rb.raw);
}

TEST_F(SheetExportTest, NumbersItsOwnBaseNameAndLeavesOtherFilesAlone) {
  fs::create_directories(folder_);
  const std::set<std::string> existing = {"Cells1.xlsx", "Cells1.csv", "Data1.xlsx", "Data2.xlsx"};
  for (const std::string& name : existing) writeFile(folder_ / name, name);

  const ExportResult result = SaveTableWorkbook(kCells, {0, 4}, folder_, "Cells");

  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.path, folder_ / "Cells2.xlsx");
  for (const std::string& name : existing) EXPECT_EQ(readFile(folder_ / name), name);
  std::set<std::string> expected = existing;
  expected.insert("Cells2.xlsx");
  EXPECT_EQ(entries(folder_), expected);
}

// ---- several sheets ----

TEST_F(SheetExportTest, TwoSheetsReadBackPerSheet) {
  // The third column lies outside the range {0, 1} used below; if its cells were written, the cell
  // count in expectSheet would not match.
  const TextTable summary({{"项目", "值", "unused"}, {"数量", "2", "x"}, {"平均内阻", " 0.100", "x"}});
  // The specs point to their tables rather than hold them, so the tables must outlive the save.
  // This also lets one table serve two sheets.
  const std::array<SheetSpec, 3> sheets = {
      SheetSpec{"cells", &kCells, {0, 4}},
      SheetSpec{"summary", &summary, {0, 1}},
      // The same table again, other columns.
      SheetSpec{"判定", &kCells, {4, 4}},
  };

  const ExportResult result = SaveWorkbook(sheets, folder_, "Workbench");

  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.path, folder_ / "Workbench1.xlsx");
  const Readback rb = readBack(result.path);
  ASSERT_EQ(rb.status, 0) << rb.raw;
  EXPECT_EQ(rb.sheets, (std::vector<std::string>{"cells", "summary", "判定"}));
  ASSERT_EQ(rb.cellsBySheet.size(), 3u) << rb.raw;
  expectSheet(rb.cellsBySheet.at("cells"), kCellsSheet, rb.raw);
  // Cells are typed by their own text, not by column: "2" gets format "0" and " 0.100" below it
  // three decimals.
  expectSheet(rb.cellsBySheet.at("summary"),
              {{str("项目"), str("值")}, {str("数量"), num("2", "0")}, {str("平均内阻"), num("0.1", kSignSlot3)}},
              rb.raw);
  expectSheet(rb.cellsBySheet.at("判定"), {{str("判定结果")}, {str("Pass")}, {str("Fail")}}, rb.raw);
  EXPECT_EQ(centredColumns(rb.columnsBySheet.at("cells")), columnsUpTo(6));
  EXPECT_EQ(centredColumns(rb.columnsBySheet.at("summary")), columnsUpTo(3));
  EXPECT_EQ(centredColumns(rb.columnsBySheet.at("判定")), columnsUpTo(2));
  // The first sheet is also what callers of the one-sheet interface see.
  EXPECT_EQ(rb.cells.size(), rb.cellsBySheet.at("cells").size());
}

// ---- sheet names ----

std::string repeated(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

const std::string kBattery = "\xF0\x9F\x94\x8B";  // past U+FFFF: two UTF-16 units

// The limit is 31 UTF-16 units, not bytes or characters: 31 times 内 is 93 bytes and valid, 15
// batteries and "a" make 2 x 15 + 1 = 31, and 16 batteries make 32. An apostrophe is refused only
// at either end, and "History" in either case shown but not as part of "history2". The last two
// names are not valid UTF-8: a byte that never occurs in it, and an encoded surrogate.
TEST(SheetNameTest, NamesASpreadsheetCanHold) {
  const struct {
    std::string name;
    bool valid;
  } cases[] = {
      {"cells", true},
      {"汇总", true},
      {"Sheet 1", true},
      {"a'b", true},
      {"history2", true},
      {repeated("x", 31), true},
      {repeated("内", 31), true},
      {repeated(kBattery, 15) + "a", true},
      {"", false},
      {repeated("x", 32), false},
      {repeated("内", 32), false},
      {repeated(kBattery, 16), false},
      {"a[b", false},
      {"a]b", false},
      {"a:b", false},
      {"a*b", false},
      {"a?b", false},
      {"a/b", false},
      {"a\\b", false},
      {"'a", false},
      {"a'", false},
      {"History", false},
      {"HISTORY", false},
      {"a\tb", false},
      {"a\nb", false},
      {"a\xFF", false},
      {"\xED\xA0\x80", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isValidSheetName(c.name), c.valid) << "\"" << c.name << "\"";
}

// Names at the edge of the rules must come back uncut, unescaped and in the order given. One
// column per sheet is enough, as only the names are compared.
TEST_F(SheetExportTest, SheetNamesReadBackExactly) {
  const std::vector<std::string> names = {"汇总", repeated("内", 31), "a'b", "Sheet 1", repeated(kBattery, 15) + "a"};
  std::vector<SheetSpec> sheets;
  for (const std::string& name : names) sheets.push_back({name, &kCells, {0, 0}});

  const ExportResult result = SaveWorkbook(sheets, folder_, "Names");

  ASSERT_TRUE(result.ok) << result.error;
  const Readback rb = readBack(result.path);
  ASSERT_EQ(rb.status, 0) << rb.raw;
  EXPECT_EQ(rb.sheets, names);
}

// ---- refused before anything is made ----

TEST_F(SheetExportTest, RefusedSheetsCreateNothing) {
  // Every case has a single defect, so the reason it expects is unambiguous. "cells" and "Cells"
  // clash because case is ignored, even with a sheet between them. The range {0, 16384} is 16385
  // columns, one more than an xlsx sheet has.
  const struct {
    const char* name;
    std::vector<SheetSpec> sheets;
    const char* baseName;
    const char* reason;
  } cases[] = {
      {"NoSheets", {}, "Data", kNoSheetsReason},
      {"NoCells", {{"cells", nullptr, {0, 4}}}, "Data", kInvalidSheetReason},
      {"InvalidName", {{"a/b", &kCells, {0, 4}}}, "Data", kInvalidSheetReason},
      {"SameNameTwice",
       {{"cells", &kCells, {0, 4}}, {"summary", &kCells, {0, 1}}, {"Cells", &kCells, {0, 1}}},
       "Data",
       kInvalidSheetReason},
      {"LastColumnBeforeFirst",
       {{"cells", &kCells, {0, 4}}, {"summary", &kCells, {3, 2}}},
       "Data",
       kInvalidColumnsReason},
      {"NegativeColumn", {{"cells", &kCells, {-1, 4}}}, "Data", kInvalidColumnsReason},
      {"MoreColumnsThanASheetHas", {{"cells", &kCells, {0, 16384}}}, "Data", kInvalidColumnsReason},
      {"InvalidBaseName", {{"cells", &kCells, {0, 4}}}, "../Data", kInvalidBaseNameReason},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ExportResult result = SaveWorkbook(c.sheets, folder_, c.baseName);
    EXPECT_FALSE(result.ok);
    // No file name has been chosen yet, so the result names the folder alone.
    EXPECT_EQ(result.path, folder_);
    EXPECT_EQ(result.error, c.reason);
    // Looks in root_ rather than folder_, since a refused export must not even create its folder.
    EXPECT_TRUE(entries(root_).empty());
  }
}

// An xlsx cell holds at most 32767 characters, so 40000 are refused. Unlike the cases above, this
// comes after the file name was chosen, which is why the path is Workbench1.xlsx. The valid first
// sheet must not survive as a partial workbook.
TEST_F(SheetExportTest, CellRefusedInALaterSheetLeavesNoFile) {
  const TextTable tooLong({{"备注"}, {std::string(40000, 'x')}});
  const std::array<SheetSpec, 2> sheets = {SheetSpec{"cells", &kCells, {0, 4}}, SheetSpec{"notes", &tooLong, {0, 0}}};

  const ExportResult result = SaveWorkbook(sheets, folder_, "Workbench");

  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.path, folder_ / "Workbench1.xlsx");
  EXPECT_FALSE(result.error.empty());
  EXPECT_TRUE(entries(folder_).empty());
}

}  // namespace
