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
  using Kinds = std::vector<ColumnKind>;

  TextTable() = default;
  // kinds: what each column holds below the header, which is then text. Without kinds every
  // cell is kEntered.
  explicit TextTable(Row header, Kinds kinds = {}) : kinds_(std::move(kinds)) {
    rows_.push_back(std::move(header));
    rowKinds_.emplace_back();
  }

  void addRow(Row row) {
    rows_.push_back(std::move(row));
    rowKinds_.emplace_back();
  }
  // A row whose cells hold other kinds than the columns' (a summary's label and value rows).
  void addRow(Row row, Kinds kinds) {
    rows_.push_back(std::move(row));
    rowKinds_.push_back(std::move(kinds));
  }
  int rowCount() const override { return static_cast<int>(rows_.size()); }
  std::string_view cell(int column, int row) const override {
    if (row < 0 || row >= rowCount() || column < 0) return {};
    const Row& r = rows_[static_cast<std::size_t>(row)];
    return column < static_cast<int>(r.size()) ? std::string_view(r[static_cast<std::size_t>(column)]) : std::string_view();
  }
  ColumnKind kind(int column, int row) const override {
    if (row < 0 || row >= rowCount() || column < 0) return ColumnKind::kEntered;
    const auto c = static_cast<std::size_t>(column);
    if (const Kinds& own = rowKinds_[static_cast<std::size_t>(row)]; !own.empty())
      return c < own.size() ? own[c] : ColumnKind::kText;
    if (kinds_.empty()) return ColumnKind::kEntered;
    if (row == 0) return ColumnKind::kText;
    return c < kinds_.size() ? kinds_[c] : ColumnKind::kText;
  }
  // The widest row's column count.
  int columnCount() const {
    std::size_t n = 0;
    for (const Row& r : rows_) n = std::max(n, r.size());
    return static_cast<int>(n);
  }

 private:
  std::vector<Row> rows_;
  std::vector<Kinds> rowKinds_;  // a row's own kinds, or empty
  Kinds kinds_;
};

}  // namespace varnodek
