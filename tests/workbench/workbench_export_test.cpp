// The session's exports read back by independent readers: SortN.xlsx with its cells and
// summary sheets (openpyxl), SortN.csv (Python's csv module); numbered, never overwriting.
#include "support/csv_readback.h"
#include "support/workbook_readback.h"
#include "workbench_fixture.h"

namespace varnodek::testing {
namespace {

TEST_F(WorkbenchTest, WorkbookHoldsTheCellsAsNumbersAndTheSummary) {
  controller->newSession(testProfile());
  cell(20000, 4150);
  cell(32000, 3980);
  const std::filesystem::path folder = std::filesystem::path(dir.path().toStdString()) / "Varnodek";
  const ExportResult first = controller->exportWorkbook(folder);
  ASSERT_TRUE(first.ok) << first.error;
  EXPECT_EQ(first.path.filename(), "Sort1.xlsx");
  EXPECT_EQ(controller->exportWorkbook(folder).path.filename(), "Sort2.xlsx");

  const Readback rb = readBack(first.path.string());
  ASSERT_EQ(rb.status, 0) << rb.raw;
  ASSERT_EQ(rb.sheets, (std::vector<std::string>{"电池", "统计"}));
  const auto& cells = rb.cellsBySheet.at("电池");
  EXPECT_EQ(cells.at("A1").value, "电池编号");
  EXPECT_EQ(cells.at("A2").value, "B01-0001");
  // Numbers, shown with the table's decimals.
  EXPECT_EQ(cells.at("D2").type, "int");
  EXPECT_EQ(cells.at("D2").value, "20");
  EXPECT_EQ(cells.at("D2").format, "0.000");
  EXPECT_EQ(cells.at("D3").value, "32");
  EXPECT_EQ(cells.at("E3").type, "float");
  EXPECT_EQ(cells.at("E3").value, "3.98");
  EXPECT_EQ(cells.at("E3").format, "0.000");
  EXPECT_EQ(cells.at("H2").value, "A");
  EXPECT_EQ(cells.at("H3").value, "Reject");
  const auto& summary = rb.cellsBySheet.at("统计");
  bool count = false, profile = false;
  for (const auto& [ref, c] : summary) {
    if (c.value == "电池数") count = summary.at("B" + ref.substr(1)).value == "2";
    if (c.value == "分选方案") profile = summary.at("B" + ref.substr(1)).value == "Test";
  }
  EXPECT_TRUE(count);
  EXPECT_TRUE(profile);
}

TEST_F(WorkbenchTest, CsvGivesTheSameTexts) {
  controller->newSession(testProfile());
  cell(20000, 4150);
  const std::filesystem::path folder = std::filesystem::path(dir.path().toStdString()) / "Varnodek";
  const ExportResult result = controller->exportCsv(folder);
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.path.filename(), "Sort1.csv");
  const CsvReadback csv = readCsvBack(result.path.string());
  ASSERT_EQ(csv.status, 0) << csv.raw;
  EXPECT_TRUE(csv.bom);
  ASSERT_EQ(csv.rows.size(), 2u);
  EXPECT_EQ(csv.rows[0].at(0), "电池编号");
  EXPECT_EQ(csv.rows[1].at(0), "B01-0001");
  EXPECT_EQ(csv.rows[1].at(3), "20.000");
  EXPECT_EQ(csv.rows[1].at(4), "4.150");
}

}  // namespace
}  // namespace varnodek::testing
