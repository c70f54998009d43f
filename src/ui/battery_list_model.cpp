// Pages are read on demand from the log's connection on this thread; a failed read empties
// the list once and says why, instead of asking the store again for every cell painted.
#include "ui/battery_list_model.h"

#include <QMetaObject>
#include <limits>

#include "records/battery_tables.h"

namespace varnodek {

namespace {

// Feeds a table view from the log's battery list, a page at a time. show sets records, filter and
// sort, counts the matches and drops the held pages; data and battery then get rows through page,
// which keeps recently used pages and queries for the others. A failed read sets failure_, which
// blocks further reads until show runs again. reload and sort both go through show, so they reset
// the view.
QString fromUtf8(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Numbers are read down their right edge.
bool numeric(log::BatteryColumn c) {
  switch (c) {
    case log::BatteryColumn::kResistance:
    case log::BatteryColumn::kVoltage:
    case log::BatteryColumn::kTemperature:
    case log::BatteryColumn::kCapacity:
    case log::BatteryColumn::kSelfDischarge: return true;
    default: return false;
  }
}

}  // namespace

BatteryListModel::BatteryListModel(QObject* parent) : QAbstractTableModel(parent) {
  header_ = records::batteryListTable({});
}

void BatteryListModel::show(log::BatteryRecords* records, const log::BatteryFilter& filter,
                            const log::BatterySort& sort, bool withBench) {
  beginResetModel();
  records_ = records;
  withBench_ = withBench;
  filter_ = filter;
  sort_ = sort;
  pages_.clear();
  pagesRead_ = 0;
  failure_.clear();
  total_ = 0;
  // The header in the language shown now.
  header_ = records::batteryListTable({}, withBench_);
  if (records_ != nullptr) {
    const auto count = records_->batteryCount(filter_);
    if (count.ok()) {
      total_ = count.value;
    } else {
      failure_ = fromUtf8(count.error->message);
    }
  }
  endResetModel();
  // Called after the reset has ended, so a handler that asks the model sees its final state.
  if (!failure_.isEmpty() && failureShown_) failureShown_(failure_);
}

void BatteryListModel::reload() { show(records_, filter_, sort_, withBench_); }

void BatteryListModel::fail(const QString& text) const {
  // Set at once, so page() refuses the remaining cells of this paint while the reset waits in the
  // queue.
  failure_ = text;
  // The view is told after the paint that met the failure, never inside it.
  auto* self = const_cast<BatteryListModel*>(this);
  // Passing self as the context drops the queued call if the model is destroyed first.
  QMetaObject::invokeMethod(
      self,
      [self] {
        self->beginResetModel();
        self->total_ = 0;
        self->pages_.clear();
        self->endResetModel();
        if (self->failureShown_) self->failureShown_(self->failure_);
      },
      Qt::QueuedConnection);
}

const BatteryListModel::Page* BatteryListModel::page(int index) const {
  if (records_ == nullptr || !failure_.isEmpty()) return nullptr;
  for (auto it = pages_.begin(); it != pages_.end(); ++it) {
    if (it->index != index) continue;
    // The front is the page used last; splice moves the node without copying the page.
    if (it != pages_.begin()) pages_.splice(pages_.begin(), pages_, it);
    return &pages_.front();
  }
  // The offset is widened before multiplying, so it can't overflow an int far down a long list.
  auto read = records_->batteryPage(filter_, sort_, static_cast<std::int64_t>(index) * kPageRows, kPageRows);
  if (!read.ok()) {
    fail(fromUtf8(read.error->message));
    return nullptr;
  }
  ++pagesRead_;
  Page p;
  p.index = index;
  // The texts must be built before the next line moves the batteries out of read.value.
  p.texts = records::batteryListTable(read.value, withBench_);
  p.batteries = std::move(read.value);
  pages_.push_front(std::move(p));
  // Drops the page unused for longest, so a returned pointer should be used up before page() is
  // called again.
  if (pages_.size() > kKeptPages) pages_.pop_back();
  return &pages_.front();
}

std::optional<log::BatterySummary> BatteryListModel::battery(int row) const {
  if (row < 0 || row >= rowCount()) return std::nullopt;
  const Page* p = page(row / kPageRows);
  const auto at = static_cast<std::size_t>(row % kPageRows);
  if (p == nullptr || at >= p->batteries.size()) return std::nullopt;
  return p->batteries[at];
}

int BatteryListModel::rowOf(const std::string& cellId) const {
  // Searches just the pages held now and reads none, so -1 doesn't mean the battery is missing
  // from the log.
  for (const Page& p : pages_)
    for (std::size_t i = 0; i < p.batteries.size(); ++i)
      if (p.batteries[i].cellId == cellId) return p.index * kPageRows + static_cast<int>(i);
  return -1;
}

int BatteryListModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  // A view holds rows as ints; a list past that is shown to its first 2^31 - 1 rows.
  return static_cast<int>(std::min<std::int64_t>(total_, std::numeric_limits<int>::max()));
}

int BatteryListModel::columnCount(const QModelIndex& parent) const {
  // With withBench_ set, one more column follows the kBatteryColumnCount that sort accepts.
  return parent.isValid() ? 0 : log::kBatteryColumnCount + (withBench_ ? 1 : 0);
}

QVariant BatteryListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  // Answered without page(), so asking for alignment never causes a read.
  if (role == Qt::TextAlignmentRole) {
    const bool right =
        index.column() < log::kBatteryColumnCount && numeric(static_cast<log::BatteryColumn>(index.column()));
    return QVariant::fromValue(Qt::AlignVCenter | (right ? Qt::AlignRight : Qt::AlignLeft));
  }
  if (role != Qt::DisplayRole) return {};
  const Page* p = page(index.row() / kPageRows);
  if (p == nullptr) return {};
  // Row 0 of a page's table is its header and column 0 is not shown, so view cell (0, 0) is table
  // cell (1, 1).
  return fromUtf8(p->texts.cell(index.column() + 1, index.row() % kPageRows + 1));
}

QVariant BatteryListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Vertical) return section + 1;
  return fromUtf8(header_.cell(section + 1, 0));
}

void BatteryListModel::sort(int column, Qt::SortOrder order) {
  if (column < 0 || column >= log::kBatteryColumnCount) return;
  log::BatterySort s;
  s.column = static_cast<log::BatteryColumn>(column);
  s.descending = order == Qt::DescendingOrder;
  show(records_, filter_, s, withBench_);
}

}  // namespace varnodek
