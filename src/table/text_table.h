// A table of texts of any shape, for sheets made on the fly (a session's cells, its
// summary, a pack's groups): row 0 is the header. Cells past a row's end read as empty.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "export/cell_source.h"

namespace varnodek {

class TextTable final : public CellSource {
 public:
  using Row = std::vector<std::string>;

  TextTable() = default;
  explicit TextTable(Row header) { rows_.push_back(std::move(header)); }

  void addRow(Row row) { rows_.push_back(std::move(row)); }
  int rowCount() const override { return static_cast<int>(rows_.size()); }
  std::string_view cell(int column, int row) const override {
    if (row < 0 || row >= rowCount() || column < 0) return {};
    const Row& r = rows_[static_cast<std::size_t>(row)];
    return column < static_cast<int>(r.size()) ? std::string_view(r[static_cast<std::size_t>(column)]) : std::string_view();
  }
  void setTextColumns(std::vector<int> columns) { textColumns_ = std::move(columns); }
  bool textColumn(int column) const override {
    return std::find(textColumns_.begin(), textColumns_.end(), column) != textColumns_.end();
  }
  // The widest row's column count.
  int columnCount() const {
    std::size_t n = 0;
    for (const Row& r : rows_) n = std::max(n, r.size());
    return static_cast<int>(n);
  }

 private:
  std::vector<Row> rows_;
  std::vector<int> textColumns_;
};

}  // namespace varnodek
