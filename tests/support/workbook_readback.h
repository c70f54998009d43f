// A workbook read back by openpyxl, an independent reader: dump_workbook.py lists sheets,
// column styles and every cell; this parses its tab-separated lines.
// The test target defines VARNODEK_SYSTEM_PYTHON and VARNODEK_DUMP_WORKBOOK.
#pragma once

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/python_run.h"

namespace varnodek::testing {

struct SheetCell {
  std::string type;  // the Python type openpyxl gives: str, int, float, datetime, time
  std::string value;
  std::string format;
  std::string align;
};

struct ColumnStyle {
  int min = 0, max = 0;
  std::string align;
};

using SheetCells = std::map<std::string, SheetCell>;  // by reference ("A1")

// The workbook's sheets in order; columns and cells are the first sheet's, the ...BySheet
// maps hold every sheet's by its name.
struct Readback {
  int status = -1;  // the reader's exit status
  std::string raw;  // everything it printed, for failure messages
  std::vector<std::string> sheets;
  std::vector<ColumnStyle> columns;
  SheetCells cells;
  std::map<std::string, std::vector<ColumnStyle>> columnsBySheet;
  std::map<std::string, SheetCells> cellsBySheet;
};

namespace readback_detail {

inline std::string unescaped(const std::string& s) {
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

inline std::vector<std::string> splitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', start);
    fields.push_back(unescaped(line.substr(start, tab - start)));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

}  // namespace readback_detail

inline Readback readBack(const std::string& workbook) {
  using namespace readback_detail;
  Readback rb;
  const ScriptOutput run = runPythonScript(VARNODEK_SYSTEM_PYTHON, VARNODEK_DUMP_WORKBOOK, {workbook});
  rb.status = run.status;
  rb.raw = run.output;
  std::istringstream lines(rb.raw);
  std::string line;
  std::string sheet;
  while (std::getline(lines, line)) {
    const auto f = splitTabs(line);
    if (f[0] == "SHEETS") rb.sheets.assign(f.begin() + 1, f.end());
    if (f[0] == "SHEET" && f.size() == 2) sheet = f[1];
    if (f[0] == "COLUMN" && f.size() == 4) rb.columnsBySheet[sheet].push_back({std::stoi(f[1]), std::stoi(f[2]), f[3]});
    if (f[0] == "CELL" && f.size() == 6) rb.cellsBySheet[sheet][f[1]] = {f[2], f[3], f[4], f[5]};
  }
  if (!rb.sheets.empty()) {
    rb.columns = rb.columnsBySheet[rb.sheets.front()];
    rb.cells = rb.cellsBySheet[rb.sheets.front()];
  }
  return rb;
}

}  // namespace varnodek::testing
