// Cells by what their column holds: IDs, names and notes are written as the text they are in a
// workbook, whatever a spreadsheet would take them for; in a CSV file a text that starts like a
// formula is guarded, a number is written bare, an empty cell is an empty field.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/csv_export.h"
#include "export/export_fixture.h"
#include "export/workbook_export.h"
#include "support/workbook_readback.h"
#include "table/text_table.h"

namespace varnodek {
namespace {

using testing::ScratchFolderTest;

const std::string kBom(kUtf8Bom);

// ---- workbooks ----

// An ID column holds what a spreadsheet would take for a time, a date, a number or a formula;
// a note column too; a number column beside them is still a number.
TEST_F(ScratchFolderTest, Workbook_IdAndTextColumnsAreStringsWhateverTheyLookLike) {
  const std::vector<std::string> looks = {"1:2:3", "24-01-05", "123", "-1", "1E5", "0012", "1-2", "=A1", "TRUE"};
  TextTable table({"电池编号", "备注", "内阻(mΩ)"}, {ColumnKind::kId, ColumnKind::kText, ColumnKind::kNumber});
  for (const std::string& text : looks) table.addRow({text, text, "-1.500"});
  const ExportResult result = SaveTableWorkbook(table, {0, 2}, folder_, "Ids");

  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.shortenedCells, 0);
  const testing::Readback rb = testing::readBack(result.path.string());
  ASSERT_EQ(rb.status, 0) << rb.raw;
  EXPECT_EQ(rb.cells.size(), 3 * (looks.size() + 1)) << rb.raw;
  for (std::size_t i = 0; i < looks.size(); ++i) {
    const std::string row = std::to_string(i + 2);
    SCOPED_TRACE(looks[i]);
    for (const char* column : {"A", "B"}) {
      const testing::SheetCell& c = rb.cells.at(column + row);
      EXPECT_EQ(c.type, "str");
      EXPECT_EQ(c.value, looks[i]);
    }
    const testing::SheetCell& r = rb.cells.at("C" + row);
    EXPECT_TRUE(r.type == "float" || r.type == "int") << r.type;
    EXPECT_DOUBLE_EQ(std::stod(r.value), -1.5);
  }
}

// A NUL would end the text early: it is written as U+FFFD. A text past a cell's 32,767
// characters (UTF-16 units) would refuse the whole workbook: it is cut to fit, ends in "…",
// and the result says how many were cut. One that just fits is whole.
TEST_F(ScratchFolderTest, Workbook_NulAndOverlongIdsAreWrittenAndTheCutIsSaid) {
  const std::string nul("B01\0-0001", 9);
  const std::string fits(32767, '7');
  const std::string overlong(32770, '8');
  // A character outside the basic plane is two units: 16,384 of them are 32,768 units.
  const std::string battery = "\xF0\x9F\x94\x8B";
  std::string wide;
  for (int i = 0; i < 16384; ++i) wide += battery;
  TextTable ids({"电池编号"}, {ColumnKind::kId});
  for (const std::string& id : {nul, fits, overlong, wide}) ids.addRow({id});
  const ExportResult result = SaveTableWorkbook(ids, {0, 0}, folder_, "Ids");

  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.shortenedCells, 2);
  const testing::Readback rb = testing::readBack(result.path.string());
  ASSERT_EQ(rb.status, 0) << rb.raw.substr(0, 2000);
  std::string wideCut;
  for (int i = 0; i < 16383; ++i) wideCut += battery;
  EXPECT_EQ(rb.cells.at("A2").value, "B01\xEF\xBF\xBD-0001");
  EXPECT_TRUE(rb.cells.at("A3").value == fits);
  EXPECT_TRUE(rb.cells.at("A4").value == std::string(32766, '8') + "\xE2\x80\xA6");
  EXPECT_TRUE(rb.cells.at("A5").value == wideCut + "\xE2\x80\xA6");
}

// ---- CSV fields by kind ----

struct KindCase {
  const char* name;
  ColumnKind kind;
  std::string text;
  std::string field;
};

const std::vector<KindCase> kKindCases = {
    // A text that a spreadsheet would run gets a leading apostrophe, quoted where it must be.
    {"IdFormula", ColumnKind::kId, "=HYPERLINK(\"http://x\",\"y\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
    {"IdAt", ColumnKind::kId, "@SUM(A1)", "'@SUM(A1)"},
    {"IdPlus", ColumnKind::kId, "+1", "'+1"},
    {"IdMinus", ColumnKind::kId, "-1", "'-1"},
    {"TextTab", ColumnKind::kText, "\tx", "'\tx"},
    {"TextCarriageReturn", ColumnKind::kText, "\rx", "\"'\rx\""},
    {"IdDashInside", ColumnKind::kId, "1-2", "1-2"},
    {"IdLeadingZeros", ColumnKind::kId, "0012", "0012"},
    {"TextOfSpaces", ColumnKind::kText, "     ", ""},
    {"TextInnerSpaces", ColumnKind::kText, " a b ", "\" a b \""},
    // A number is written bare and never guarded, a negative one included.
    {"NegativeNumber", ColumnKind::kNumber, "-1.500", "-1.500"},
    {"PaddedNumber", ColumnKind::kNumber, " 4.150", "4.150"},
    {"NoReading", ColumnKind::kNumber, "-----", ""},
    {"BlankNumber", ColumnKind::kNumber, "   ", ""},
    {"Overload", ColumnKind::kNumber, "OL", "OL"},
    {"FormulaInANumberColumn", ColumnKind::kNumber, "=1+1", "'=1+1"},
    {"Count", ColumnKind::kCount, " 12", "12"},
    {"NegativeCount", ColumnKind::kCount, "-3", "-3"},
    {"IsoTime", ColumnKind::kDateTime, "2026-12-31T08:25:20-05:00", "2026-12-31T08:25:20-05:00"},
    // A table that does not say: a number stays as it is, any other formula-like text is guarded.
    {"EnteredNumber", ColumnKind::kEntered, "-20.0", "-20.0"},
    {"EnteredFormula", ColumnKind::kEntered, "=A1", "'=A1"},
    {"EnteredMinusText", ColumnKind::kEntered, "-x", "'-x"},
};

TEST(CsvKindTest, EachKindOfCellBecomesItsField) {
  for (const KindCase& c : kKindCases) {
    SCOPED_TRACE(c.name);
    TextTable table({"h", "k"});
    table.addRow({c.text, "end"}, {c.kind, ColumnKind::kText});
    EXPECT_EQ(csvText(table, {0, 1}), kBom + "h,k\r\n" + c.field + ",end\r\n");
  }
}

}  // namespace
}  // namespace varnodek
