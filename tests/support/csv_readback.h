// A CSV file read back by Python's csv module, an independent reader: read_csv.py prints
// JSON lines (the BOM flag, then one list of strings a record); this parses them.
// The test target defines VARNODEK_SYSTEM_PYTHON and VARNODEK_READ_CSV.
#pragma once

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/python_run.h"

namespace varnodek::testing {

struct CsvReadback {
  int status = -1;  // the reader's exit status
  std::string raw;  // everything it printed, for failure messages
  bool bom = false;
  std::vector<std::vector<std::string>> rows;
  bool parsed = true;  // false when a line was not what the reader prints
};

namespace csv_detail {

inline void appendUtf8(unsigned long cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | cp >> 6);
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | cp >> 12);
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | cp >> 18);
    out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// A JSON string at line[pos] (the opening quote), as json.dumps writes it: ASCII only,
// everything else as \uXXXX, pairs for characters past U+FFFF.
inline std::optional<std::string> jsonString(const std::string& line, std::size_t& pos) {
  if (pos >= line.size() || line[pos] != '"') return std::nullopt;
  std::string out;
  auto hex4 = [&](std::size_t at) -> std::optional<unsigned long> {
    if (at + 4 > line.size()) return std::nullopt;
    return std::stoul(line.substr(at, 4), nullptr, 16);
  };
  for (++pos; pos < line.size(); ++pos) {
    const char c = line[pos];
    if (c == '"') {
      ++pos;
      return out;
    }
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++pos >= line.size()) return std::nullopt;
    switch (line[pos]) {
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'u': {
        auto cp = hex4(pos + 1);
        if (!cp) return std::nullopt;
        pos += 4;
        if (*cp >= 0xD800 && *cp <= 0xDBFF && pos + 2 < line.size() && line[pos + 1] == '\\' && line[pos + 2] == 'u') {
          const auto low = hex4(pos + 3);
          if (!low) return std::nullopt;
          cp = 0x10000 + ((*cp - 0xD800) << 10) + (*low - 0xDC00);
          pos += 6;
        }
        appendUtf8(*cp, out);
        break;
      }
      default: out += line[pos];
    }
  }
  return std::nullopt;
}

// ["a", "b"] -> {"a", "b"}.
inline std::optional<std::vector<std::string>> jsonStringList(const std::string& line) {
  std::vector<std::string> items;
  std::size_t pos = 0;
  if (line.empty() || line[pos++] != '[') return std::nullopt;
  if (pos < line.size() && line[pos] == ']') return items;
  for (;;) {
    auto item = jsonString(line, pos);
    if (!item) return std::nullopt;
    items.push_back(std::move(*item));
    if (line.compare(pos, 2, ", ") == 0) {
      pos += 2;
      continue;
    }
    if (pos + 1 == line.size() && line[pos] == ']') return items;
    return std::nullopt;
  }
}

}  // namespace csv_detail

// The field a table's cell becomes in our CSV files: nothing for a cell of spaces alone, and
// a number without the spaces that align it on screen.
inline std::string csvFieldOf(const std::string& cell, bool number) {
  const std::size_t first = cell.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  if (!number) return cell;
  return cell.substr(first, cell.find_last_not_of(' ') - first + 1);
}

inline CsvReadback readCsvBack(const std::string& file) {
  CsvReadback rb;
  const ScriptOutput run = runPythonScript(VARNODEK_SYSTEM_PYTHON, VARNODEK_READ_CSV, {file});
  rb.status = run.status;
  rb.raw = run.output;
  std::istringstream lines(rb.raw);
  std::string line;
  if (!std::getline(lines, line) || (line != R"({"bom": true})" && line != R"({"bom": false})")) {
    rb.parsed = false;
    return rb;
  }
  rb.bom = line == R"({"bom": true})";
  while (std::getline(lines, line)) {
    auto row = csv_detail::jsonStringList(line);
    if (!row) {
      rb.parsed = false;
      return rb;
    }
    rb.rows.push_back(std::move(*row));
  }
  return rb;
}

}  // namespace varnodek::testing
