// A workbook read back by openpyxl, an independent reader: dump_workbook.py lists sheets,
// column styles and every cell; this parses its tab-separated lines.
// The test target defines VARNODEK_SYSTEM_PYTHON and VARNODEK_DUMP_WORKBOOK.
#pragma once

#include <stdio.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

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

// The workbook's cells by reference ("A1").
struct Readback {
  int status = -1;  // the reader's exit status
  std::string raw;  // everything it printed, for failure messages
  std::vector<std::string> sheets;
  std::vector<ColumnStyle> columns;
  std::map<std::string, SheetCell> cells;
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

inline std::string shellQuoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace readback_detail

inline Readback readBack(const std::string& workbook) {
  using namespace readback_detail;
  Readback rb;
  const std::string cmd =
      std::string(VARNODEK_SYSTEM_PYTHON) + " " + VARNODEK_DUMP_WORKBOOK + " " + shellQuoted(workbook) + " 2>&1";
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
    if (f[0] == "SHEETS") rb.sheets.assign(f.begin() + 1, f.end());
    if (f[0] == "COLUMN" && f.size() == 4) rb.columns.push_back({std::stoi(f[1]), std::stoi(f[2]), f[3]});
    if (f[0] == "CELL" && f.size() == 6) rb.cells[f[1]] = {f[2], f[3], f[4], f[5]};
  }
  return rb;
}

}  // namespace varnodek::testing
