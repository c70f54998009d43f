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

namespace varnodek::e2e {
namespace {

constexpr int kMemoryE = 4;

struct SheetCell {
  std::string type;  // the Python type openpyxl gives: str, int, float, datetime, time
  std::string value;
  std::string format;
};

std::string unescaped(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    const char c = s[++i];
    out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
  }
  return out;
}

std::vector<std::string> splitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', start);
    fields.push_back(unescaped(line.substr(start, tab - start)));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

// The workbook's cells by reference ("A1"), as dump_workbook.py lists them.
struct Readback {
  int status = -1;
  std::string raw;
  std::map<std::string, SheetCell> cells;
};

Readback readBack(const QString& path) {
  Readback rb;
  QString quoted = path;
  quoted.replace(QStringLiteral("'"), QStringLiteral("'\\''"));
  const std::string cmd =
      std::string(VARNODEK_SYSTEM_PYTHON) + " " + VARNODEK_DUMP_WORKBOOK + " '" + quoted.toStdString() + "' 2>&1";
  FILE* pipe = ::popen(cmd.c_str(), "r");
  if (pipe == nullptr) return rb;
  std::array<char, 4096> buf;
  std::size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) rb.raw.append(buf.data(), n);
  const int status = ::pclose(pipe);
  rb.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::istringstream lines(rb.raw);
  std::string line;
  while (std::getline(lines, line)) {
    const auto f = splitTabs(line);
    if (f[0] == "CELL" && f.size() == 6) rb.cells[f[1]] = {f[2], f[3], f[4]};
  }
  return rb;
}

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
  EXPECT_EQ(state().ExcelApp, path.toStdString());

  const Readback rb = readBack(path);
  ASSERT_EQ(rb.status, 0) << rb.raw;
  // Sheet row r + 1, column c holds table cell (c, r) for c 1..10; the row numbers stay out.
  const HistoryCells& table = window->cells();
  EXPECT_EQ(rb.cells.size(), static_cast<std::size_t>(table.rowCount()) * kRecordTextColumns) << rb.raw;
  std::map<TypedCell::Kind, int> kinds;
  for (int r = 0; r < table.rowCount(); ++r) {
    for (int c = 1; c <= kRecordTextColumns; ++c) {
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
  // The records exercise every kind of cell.
  for (const auto kind :
       {TypedCell::Kind::kText, TypedCell::Kind::kNumber, TypedCell::Kind::kDate, TypedCell::Kind::kTime})
    EXPECT_GT(kinds[kind], 0) << static_cast<int>(kind);
}

}  // namespace
}  // namespace varnodek::e2e
