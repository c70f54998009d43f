// Shared pieces of the CSV, sheet and explicit-path export tests: a table of any columns,
// a scratch folder per test, and small file helpers.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>

#include <filesystem>
#include <initializer_list>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "export/cell_source.h"

namespace varnodek::testing {

namespace fs = std::filesystem;

using TextRows = std::vector<std::vector<std::string>>;

// A table given row by row; a cell outside it reads as "", so a wrong range shows up as
// missing texts instead of a crash.
class TextTable final : public CellSource {
 public:
  TextTable() = default;
  TextTable(std::initializer_list<std::vector<std::string>> rows) : rows(rows) {}
  int rowCount() const override { return static_cast<int>(rows.size()); }
  std::string_view cell(int column, int row) const override {
    if (row < 0 || row >= rowCount() || column < 0) return {};
    const auto& r = rows[static_cast<std::size_t>(row)];
    return static_cast<std::size_t>(column) < r.size() ? std::string_view(r[static_cast<std::size_t>(column)])
                                                       : std::string_view();
  }

  // The columns named here hold IDs; the rest are typed from their texts.
  ColumnKind kind(int column, int /*row*/) const override {
    return std::find(textColumns.begin(), textColumns.end(), column) != textColumns.end() ? ColumnKind::kId
                                                                                         : ColumnKind::kEntered;
  }

  TextRows rows;
  std::vector<int> textColumns;
};

inline std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline void writeFile(const fs::path& p, const std::string& content) {
  std::ofstream out(p, std::ios::binary);
  out << content;
}

// Every name in the folder, hidden ones (scratch files) included.
inline std::set<std::string> entries(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

// A scratch root per test; folder_ is the export folder inside it, not yet created.
class ScratchFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "varnodek-export-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    folder_ = root_ / "Varnodek";
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  fs::path root_;
  fs::path folder_;
};

}  // namespace varnodek::testing
