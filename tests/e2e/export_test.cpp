// Export after a real download: the workbook TForm1 saves, read back by openpyxl (an
// independent reader), holds the table cell for cell, typed by the export's own rules.
#include <stdio.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>

#include "e2e/e2e_fixture.h"
#include "export/cell_typing.h"
#include "support/workbook_readback.h"

namespace varnodek::e2e {
namespace {

constexpr int kMemoryE = 4;

using testing::Readback;
using testing::SheetCell;

Readback readBack(const QString& path) { return testing::readBack(path.toStdString()); }

// "21-1-30" -> 2021-01-30T00:00:00 and "9:5:0" -> 09:05:00, as openpyxl shows them.
std::string isoOf(const std::string& text, TypedCell::Kind kind) {
  int a = 0, b = 0, c = 0;
  char buf[32];
  if (kind == TypedCell::Kind::kDate) {
    std::sscanf(text.c_str(), "%d-%d-%d", &a, &b, &c);
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT00:00:00", 2000 + a, b, c);
  } else {
    std::sscanf(text.c_str(), "%d:%d:%d", &a, &b, &c);
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", a, b, c);
  }
  return buf;
}

TEST_F(HostOnSimTest, SavedWorkbookHoldsTheDownloadedTable) {
  startSim({});
  startHost();
  waitLinked();
  const int count = sim::kDefaultRecordCounts[kMemoryE];
  startDownload(kMemoryE);
  ASSERT_TRUE(waitDownloadDone());
  expectTableHolds(sim::kDefaultSeed, kMemoryE, count);

  click("BitBtn2");
  const QString path = work.filePath(QStringLiteral("Varnodek/Data1.xlsx"));
  ASSERT_EQ(opened, std::vector<QString>{path});
  EXPECT_EQ(window->lastWorkbook(), path);

  const Readback rb = readBack(path);
  ASSERT_EQ(rb.status, 0) << rb.raw;
  // Sheet row r + 1, column c holds table cell (c, r) for c 1..10; the row numbers stay out.
  const HistoryCells& table = window->cells();
  EXPECT_EQ(rb.cells.size(), static_cast<std::size_t>(table.rowCount()) * kRecordColumns) << rb.raw;
  std::map<TypedCell::Kind, int> kinds;
  for (int r = 0; r < table.rowCount(); ++r) {
    for (int c = 1; c < kGridColumns; ++c) {
      const std::string ref = std::string(1, static_cast<char>('A' + c - 1)) + std::to_string(r + 1);
      SCOPED_TRACE(ref);
      const std::string text(table.cell(c, r));
      const auto it = rb.cells.find(ref);
      ASSERT_NE(it, rb.cells.end());
      const SheetCell& cell = it->second;
      const TypedCell typed = typeCell(text);
      ++kinds[typed.kind];
      switch (typed.kind) {
        case TypedCell::Kind::kText:
          EXPECT_EQ(cell.type, "str");
          EXPECT_EQ(cell.value, text);
          break;
        case TypedCell::Kind::kNumber:
          EXPECT_TRUE(cell.type == "int" || cell.type == "float") << cell.type;
          EXPECT_DOUBLE_EQ(std::stod(cell.value), std::stod(text));
          EXPECT_EQ(cell.format, typed.numberFormat);
          break;
        case TypedCell::Kind::kDate:
          EXPECT_EQ(cell.type, "datetime");
          EXPECT_EQ(cell.value, isoOf(text, typed.kind));
          EXPECT_EQ(cell.format, typed.numberFormat);
          break;
        case TypedCell::Kind::kTime:
          EXPECT_EQ(cell.type, "time");
          EXPECT_EQ(cell.value, isoOf(text, typed.kind));
          EXPECT_EQ(cell.format, typed.numberFormat);
          break;
      }
    }
  }
  // Record 1 as the reader sees it, written out: the loop above types each cell with the
  // export's own rules, so a typing fault would pass there.
  const std::map<std::string, SheetCell> record1 = {
      {"A2", {"int", "1", "0", ""}},
      {"B2", {"datetime", "2022-06-03T00:00:00", "yy-m-d", ""}},
      {"C2", {"time", "08:07:27", "h:m:s", ""}},
      {"D2", {"float", "27.771", "\" \"0.000;-0.000", ""}},
      {"E2", {"float", "3.576", "\" \"0.000;-0.000", ""}},
      {"F2", {"float", "17.6", "\" \"0.0;-0.0", ""}},
      {"G2", {"int", "27000", "0", ""}},
      {"H2", {"int", "22000", "0", ""}},
      {"I2", {"int", "3400", "0", ""}},
      {"J2", {"str", "Fail", "General", ""}},
  };
  for (const auto& [ref, want] : record1) {
    const auto it = rb.cells.find(ref);
    ASSERT_NE(it, rb.cells.end()) << ref;
    EXPECT_EQ(it->second.type, want.type) << ref;
    EXPECT_EQ(it->second.value, want.value) << ref;
    EXPECT_EQ(it->second.format, want.format) << ref;
  }
  // The records exercise every kind of cell.
  for (const auto kind :
       {TypedCell::Kind::kText, TypedCell::Kind::kNumber, TypedCell::Kind::kDate, TypedCell::Kind::kTime})
    EXPECT_GT(kinds[kind], 0) << static_cast<int>(kind);
}

}  // namespace
}  // namespace varnodek::e2e
