// The session's exports read back by independent readers: SortN.xlsx with its cells and
// summary sheets (openpyxl), SortN.csv (Python's csv module); numbered, never overwriting.
#include <regex>

#include "support/csv_readback.h"
#include "support/workbook_readback.h"
#include "workbench_fixture.h"

namespace varnodek::testing {
namespace {

// The target folder is not made here, so the export has to create it. A second export of the same
// session takes the next number and leaves Sort1.xlsx as it was.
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
  // The cell holds the number itself, so 20.0 reads back as the integer 20 and 3.98 as a float.
  // The three decimals come from the cell format alone.
  EXPECT_EQ(cells.at("D2").value, "20");
  EXPECT_EQ(cells.at("D2").format, "0.000");
  EXPECT_EQ(cells.at("D3").value, "32");
  EXPECT_EQ(cells.at("E3").type, "float");
  EXPECT_EQ(cells.at("E3").value, "3.98");
  EXPECT_EQ(cells.at("E3").format, "0.000");
  EXPECT_EQ(cells.at("H2").value, "A");
  // This cell fails both bins twice over: 32 mΩ is above B's limit of 30, and 3.98 V is below its
  // minimum of 4.00.
  EXPECT_EQ(cells.at("H3").value, "Reject");
  const auto& summary = rb.cellsBySheet.at("统计");
  bool count = false, profile = false;
  // The rows are found by their label, so the sheet may be reordered freely. substr(1) drops the
  // column letter, turning a label at "A7" into a value at "B7"; this holds only while labels stay
  // in single-letter columns. A missing label leaves its flag false.
  for (const auto& [ref, c] : summary) {
    if (c.value == "电池数") count = summary.at("B" + ref.substr(1)).value == "2";
    if (c.value == "分选方案") profile = summary.at("B" + ref.substr(1)).value == "Test";
  }
  EXPECT_TRUE(count);
  EXPECT_TRUE(profile);
}

// The 统计 sheet's figures against Python's statistics module over the 电池 sheet's cells.
TEST_F(WorkbenchTest, SummarySheetAgreesWithFiguresComputedAnotherWay) {
  controller->newSession(testProfile());
  // The strides 3547 and 71 share no factor with 12800 and 290, so no resistance or voltage
  // repeats within the 37 cells. For i = 4 the cell reads 19600 + 14188 % 12800 = 20988 µΩ and
  // 3950 + 284 = 4234 mV.
  for (int i = 0; i < 37; ++i) {
    // 19.6 .. 32.4 mΩ and 3.95 .. 4.24 V, so every grade (and Reject) gets cells.
    cell(static_cast<std::uint16_t>(19600 + (i * 3547) % 12800), static_cast<std::uint16_t>(3950 + (i * 71) % 290));
  }
  controller->setTypedId("B01-0005");
  cell(24400, 4180);  // a retest: its old reading leaves the figures
  // The first undo takes back the retest, the second the 37th cell. The book then covers 36 cells,
  // with B01-0005 back at its first reading of 20.988 mΩ, so the figures must have followed both
  // steps.
  ASSERT_TRUE(undo());
  ASSERT_TRUE(undo());
  const ExportResult book = controller->exportWorkbook(std::filesystem::path(dir.path().toStdString()) / "Varnodek");
  ASSERT_TRUE(book.ok) << book.error;
  // Interpreter and script paths come from the build as macros. Both the exit status and the exact
  // output are checked, so a script that ends early without its "ok" also fails.
  const ScriptOutput checked = runPythonScript(VARNODEK_SYSTEM_PYTHON, VARNODEK_CHECK_SUMMARY, {book.path.string()});
  EXPECT_EQ(checked.status, 0) << checked.output;
  EXPECT_EQ(checked.output, "ok\n");
}

// A CSV file has no cell formats, so the decimals must be in the text itself: "20.000" here, where
// the workbook holds the number 20 with a format.
TEST_F(WorkbenchTest, CsvGivesTheSameTexts) {
  controller->newSession(testProfile());
  cell(20000, 4150);
  const std::filesystem::path folder = std::filesystem::path(dir.path().toStdString()) / "Varnodek";
  const ExportResult result = controller->exportCsv(folder);
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.path.filename(), "Sort1.csv");
  const CsvReadback csv = readCsvBack(result.path.string());
  ASSERT_EQ(csv.status, 0) << csv.raw;
  // The byte order mark lets spreadsheet programs recognise the file as UTF-8, which the Chinese
  // headings need.
  EXPECT_TRUE(csv.bom);
  ASSERT_EQ(csv.rows.size(), 2u);
  EXPECT_EQ(csv.rows[0].at(0), "电池编号");
  EXPECT_EQ(csv.rows[1].at(0), "B01-0001");
  // One ISO 8601 column, local time with its offset, where the workbook has a date and a time.
  EXPECT_EQ(csv.rows[0].at(1), "时间");
  // regex_match has to cover the whole field, so fractions of a second, a trailing "Z" or a
  // missing offset would all fail.
  EXPECT_TRUE(std::regex_match(csv.rows[1].at(1), std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d)")))
      << csv.rows[1].at(1);
  EXPECT_EQ(csv.rows[1].at(2), "20.000");
  EXPECT_EQ(csv.rows[1].at(3), "4.150");
}

// IDs a spreadsheet would take for a number, a date, a time or a formula: the workbook holds
// them as text, the CSV file guards the formulas and keeps the numbers beside them bare.
TEST_F(WorkbenchTest, IdsThatLookLikeNumbersDatesOrFormulasStayTheirText) {
  controller->newSession(testProfile());
  const std::vector<std::string> ids = {"-1", "1:2:3", "24-01-05", "0012", "=HYPERLINK(\"http://x\")", "@SUM(A1)"};
  for (const std::string& id : ids) {
    // setTypedId can refuse an ID, so its result is checked first; a refused one would leave the
    // cell to the counter and shift the comparison below. The six IDs differ, so none of them
    // becomes a retest.
    ASSERT_TRUE(controller->setTypedId(id)) << id;
    cell(20000, 4150);
  }
  const std::filesystem::path folder = std::filesystem::path(dir.path().toStdString()) / "Varnodek";
  const ExportResult book = controller->exportWorkbook(folder);
  ASSERT_TRUE(book.ok) << book.error;
  const Readback rb = readBack(book.path.string());
  ASSERT_EQ(rb.status, 0) << rb.raw;
  const ExportResult file = controller->exportCsv(folder);
  ASSERT_TRUE(file.ok) << file.error;
  const CsvReadback csv = readCsvBack(file.path.string());
  ASSERT_EQ(csv.rows.size(), ids.size() + 1) << csv.raw;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    SCOPED_TRACE(ids[i]);
    // Row 1 is the heading, so the first ID is in A2, hence i + 2; the CSV rows count from 0 and
    // need only i + 1.
    const SheetCell& id = rb.cells.at("A" + std::to_string(i + 2));
    EXPECT_EQ(id.type, "str");
    EXPECT_EQ(id.value, ids[i]);
    // Only the first character decides. "-1" becomes "'-1" in the CSV, while "24-01-05", whose
    // minus signs come later, is written as it is. The workbook needs no such guard, because its
    // cells are typed as strings.
    const bool formulaLike = std::string("=+-@").find(ids[i].front()) != std::string::npos;
    EXPECT_EQ(csv.rows[i + 1].at(0), formulaLike ? "'" + ids[i] : ids[i]);
    EXPECT_EQ(csv.rows[i + 1].at(2), "20.000");
  }
}

}  // namespace
}  // namespace varnodek::testing

namespace varnodek::testing {
namespace {

// Follows a pack from a failed and a successful build through the log, the workbook, its own CSV
// file and a resumed session.
TEST_F(WorkbenchTest, APackIsKeptInTheLogAndItsGroupsGoIntoTheWorkbookAndACsv) {
  controller->newSession(testProfile());
  for (std::uint16_t r : {10000, 20000, 30000, 32000, 21000}) cell(r, 4150);
  // Grade A (≤ 22 mΩ) only: 10, 20, 21; too few for 2S2P.
  auto tooFew = controller->buildPack({"A"}, {2, 2});
  // 2S2P needs 2 × 2 = 4 cells and grade A offers three. A failed build must leave the session
  // without a pack.
  EXPECT_FALSE(tooFew.result.ok());
  EXPECT_FALSE(controller->pack());
  // With B added, the 30 mΩ cell joins 10, 20 and 21, which is exactly the four cells needed.
  auto built = controller->buildPack({"A", "B"}, {2, 2});
  ASSERT_TRUE(built.result.ok()) << built.result.problem;
  ASSERT_TRUE(controller->pack());
  EXPECT_EQ(controller->pack()->cells.size(), 4u);
  // The 32 mΩ cell is a Reject: not offered to the builder.
  EXPECT_EQ(built.rows.size(), 4u);
  const auto saved = store().packs(*controller->sessionId()).value;
  // Two builds were tried, but only the successful one was stored.
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].pack.series, 2);
  for (const auto& c : saved[0].pack.cells) EXPECT_NE(c.captureId, 0) << c.cellId;

  const std::filesystem::path folder = std::filesystem::path(dir.path().toStdString()) / "Varnodek";
  const ExportResult book = controller->exportWorkbook(folder);
  ASSERT_TRUE(book.ok) << book.error;
  const Readback rb = readBack(book.path.string());
  ASSERT_EQ(rb.status, 0) << rb.raw;
  // The 分组 sheet comes with the pack; a session without one exports just the first two sheets.
  ASSERT_EQ(rb.sheets, (std::vector<std::string>{"电池", "统计", "分组"}));
  const auto& groups = rb.cellsBySheet.at("分组");
  EXPECT_EQ(groups.at("A1").value, "组");
  EXPECT_EQ(groups.at("C1").value, "电池编号");
  int rows = 0;
  for (int r = 2; r <= 5; ++r) {
    const std::string n = std::to_string(r);
    ASSERT_TRUE(groups.count("A" + n)) << n;
    ++rows;
    // A whole value such as 20 mΩ reads back as an int and a fractional one as a float; both are
    // numbers. What must not appear here is a string.
    const std::string type = groups.at("D" + n).type;
    EXPECT_TRUE(type == "int" || type == "float") << "R in row " << n << " is " << type;
  }
  EXPECT_EQ(rows, 4);
  EXPECT_FALSE(groups.count("A6"));

  const ExportResult csv = controller->exportPackCsv(folder);
  ASSERT_TRUE(csv.ok) << csv.error;
  // Pack files have their own numbering: Sort1.xlsx is already in this folder, and the first pack
  // file is still number 1.
  EXPECT_EQ(csv.path.filename(), "Pack1.csv");
  const CsvReadback back = readCsvBack(csv.path.string());
  ASSERT_EQ(back.rows.size(), 5u);
  EXPECT_EQ(back.rows[0], (std::vector<std::string>{"组", "位置", "电池编号", "内阻(mΩ)", "电压(V)"}));

  // Resumed, the session has its pack again.
  const log::RowId id = *controller->sessionId();
  controller.reset();
  RecordingWorkbenchView again;
  WorkbenchController resumed(again);
  resumed.setLog(opened.log.get());
  // The local controller is also called resumed and hides the fixture's helper of that name, so
  // the call needs this->.
  ASSERT_TRUE(this->resumed(resumed, id));
  ASSERT_TRUE(resumed.pack());
  EXPECT_EQ(resumed.pack()->cells.size(), 4u);
}

}  // namespace
}  // namespace varnodek::testing

#include "sim/cell_script.h"

namespace varnodek::testing {
namespace {

// The simulator's demonstration crate played into the workbench as the host would hand it
// over (a reading every 250 ms), then packs built from its cells and exported.
TEST_F(WorkbenchTest, PacksFromTheSimulatorsCratesTwoSTwoPAndFourteenSFiveP) {
  controller->newSession(sorting::exampleProfiles().front());
  const sim::CellScript crate = sim::demoCellScript(3, 90);
  const auto& script = crate;
  std::int64_t cycleMs = 0;
  // Adds up the open gap and the hold time of each cell, which gives the length of one full pass
  // through the crate in milliseconds.
  for (const auto& c : script.cells) cycleMs += static_cast<std::int64_t>((script.gapSeconds + c.holdSeconds) * 1000);
  const log::TimeMs start = nowMs;
  // The controller is told the poll spacing before any reading arrives, because this test feeds
  // four readings a second instead of the fixture's one.
  controller->setPollInterval(250);
  for (std::int64_t t = 0; t < cycleMs; t += 250) {
    // feed() does not move the clock as reply() does. It is set from the same t that picks the
    // scripted reading, so the two cannot drift apart.
    nowMs = start + t;
    feed(sim::scriptedLiveAt(script, 3, t));
  }
  ASSERT_EQ(controller->cells().size(), 90u) << "one capture a scripted cell";

  std::vector<std::string> good;
  for (const auto& b : controller->profile().bins) good.push_back(b.name);
  const auto small = controller->buildPack(good, {2, 2});
  ASSERT_TRUE(small.result.ok()) << small.result.problem;
  EXPECT_EQ(small.result.groups.size(), 2u);
  const auto onResistance = controller->buildPack(good, {14, 5});
  ASSERT_TRUE(onResistance.result.ok()) << onResistance.result.problem;
  EXPECT_LT(onResistance.result.spreadPercent, 1.0) << "matched groups of a realistic crate";
  // The last two arguments turn on the voltage limit and set it to 0.020 V, or 20 mV, within a
  // group.
  const auto big = controller->buildPack(good, {14, 5, true, 0.020});
  ASSERT_TRUE(big.result.ok()) << big.result.problem;
  ASSERT_EQ(big.result.groups.size(), 14u);
  for (const auto& g : big.result.groups) {
    EXPECT_EQ(g.cells.size(), 5u);
    // The builder may return a pack that misses the voltage limit and says so in voltageLimitMet,
    // so the spread is checked only when it claims success. The 1e-9 absorbs floating-point
    // rounding.
    if (big.result.voltageLimitMet) {
      EXPECT_LE(g.voltageSpreadVolt, 0.020 + 1e-9);
    }
  }
  // A new pack does not overwrite the earlier ones in the log: all three builds are kept.
  EXPECT_EQ(store().packs(*controller->sessionId()).value.size(), 3u);

  const ExportResult book = controller->exportWorkbook(std::filesystem::path(dir.path().toStdString()) / "Varnodek");
  ASSERT_TRUE(book.ok) << book.error;
  const Readback rb = readBack(book.path.string());
  ASSERT_EQ(rb.status, 0) << rb.raw;
  const auto& groups = rb.cellsBySheet.at("分组");
  // One heading row and 14 × 5 = 70 cell rows end at row 71. That also shows which pack is
  // exported: the 2S2P one built first would have ended at row 5.
  EXPECT_TRUE(groups.count("A71")) << "70 cells in 14 groups of 5";
  EXPECT_FALSE(groups.count("A72"));
  EXPECT_EQ(groups.at("A71").value, "14");
  EXPECT_EQ(groups.at("B71").value, "5");
}

}  // namespace
}  // namespace varnodek::testing
