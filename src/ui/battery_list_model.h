// The 电池档案 list as an item model: the count first, then pages of the store's list read as
// they are shown, so 100,000 batteries open as fast as a hundred. Sorting asks the store again.
#pragma once

#include <QAbstractTableModel>
#include <functional>
#include <list>
#include <optional>
#include <string>
#include <vector>

#include "log/battery_records.h"
#include "table/text_table.h"

namespace varnodek {

class BatteryListModel : public QAbstractTableModel {
 public:
  // Rows read at a time, and pages kept.
  static constexpr int kPageRows = 200;
  static constexpr std::size_t kKeptPages = 16;

  explicit BatteryListModel(QObject* parent = nullptr);

  // Told when a read failed (the text is the log's message); the list is then empty.
  void setFailureShown(std::function<void(const QString&)> shown) { failureShown_ = std::move(shown); }

  // Counts the batteries the filter lets through, in the order asked; null shows nothing.
  // withBench: a 工作台 column after the others (every bench's list, from the server).
  void show(log::BatteryRecords* records, const log::BatteryFilter& filter, const log::BatterySort& sort,
            bool withBench = false);
  bool withBench() const { return withBench_; }
  // The same list read again (after an edit or an import).
  void reload();
  const log::BatteryFilter& filter() const { return filter_; }
  const log::BatterySort& order() const { return sort_; }
  std::int64_t total() const { return total_; }
  const QString& failure() const { return failure_; }

  // The row's battery, read if its page is not at hand; none past the end or after a failure.
  std::optional<log::BatterySummary> battery(int row) const;
  // The row showing this cell ID among those read so far, or -1.
  int rowOf(const std::string& cellId) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  // A click on a header: the store sorts, the view shows page by page again.
  void sort(int column, Qt::SortOrder order) override;

  // Pages read from the store since the list was shown (tests: rows are read as shown).
  int pagesRead() const { return pagesRead_; }

 private:
  struct Page {
    int index = 0;
    std::vector<log::BatterySummary> batteries;
    TextTable texts;
  };
  const Page* page(int index) const;
  void fail(const QString& text) const;

  log::BatteryRecords* records_ = nullptr;
  log::BatteryFilter filter_;
  log::BatterySort sort_;
  bool withBench_ = false;
  std::int64_t total_ = 0;
  TextTable header_;
  mutable std::list<Page> pages_;  // the most recently used first
  mutable int pagesRead_ = 0;
  mutable QString failure_;
  std::function<void(const QString&)> failureShown_;
};

}  // namespace varnodek
