// Stored replies are decoded again with the protocol's own decoders, so what the log
// window shows is by construction what the main window showed when it arrived.
#include "table/log_tables.h"

#include <algorithm>

#include "log/stored_reply.h"
#include "protocol/value_text.h"

namespace varnodek {

namespace {

// Turns stored raw replies back into display texts, as a whole record table or as a session's
// readings paged from the log. For ReadingsTable, cell asks load for a row, load finds the page's
// starting id by walking the pages before it, and fetch queries, checks and decodes one page.
// These const methods share mutable page state, and the first call to fail ends all further
// queries.
RxBuffer bufferOf(const std::vector<std::uint8_t>& raw) {
  RxBuffer buf{};
  std::copy_n(raw.begin(), std::min(raw.size(), buf.size() - 1), buf.begin());
  return buf;
}

std::tm localTm(log::TimeMs ms) {
  // Rounds down before 1970 too: -1 ms gives -1000 / 1000 = -1 s, where plain division would give
  // 0.
  const std::time_t seconds = static_cast<std::time_t>(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
  std::tm tm{};
  localtime_r(&seconds, &tm);
  return tm;
}

}  // namespace

// An empty download keeps the 14 rows of a fresh table, since only ingrid changes the row count
// here.
HistoryCells recordsTable(const std::vector<log::StoredRecord>& records) {
  HistoryCells cells;
  int row = 0;
  for (const log::StoredRecord& r : records) {
    // Rows follow one another as the download drew them, whatever their numbers.
    if (!HistoryCells::isRecordRow(++row)) break;
    cells.ingrid(row, recordCellTexts(bufferOf(r.raw)));
  }
  return cells;
}

std::vector<int> damagedRecords(const std::vector<log::StoredRecord>& records) {
  std::vector<int> damaged;
  for (const log::StoredRecord& r : records)
    if (!log::matchesRawReply(r)) damaged.push_back(r.number);
  return damaged;
}

std::string rowList(const std::vector<int>& rows) {
  std::string text;
  const std::size_t named = std::min(rows.size(), kNamedRows);
  for (std::size_t i = 0; i < named; ++i) {
    if (i > 0) text += ", ";
    text += std::to_string(rows[i]);
  }
  if (rows.size() > named) text += " (and " + std::to_string(rows.size() - named) + " more)";
  return text;
}

std::string localDateText(log::TimeMs ms) {
  const std::tm tm = localTm(ms);
  // tm_year counts from 1900, so 2026 is 126 and % 100 gives 26; nothing is padded, so 2005 gives
  // "5".
  return std::to_string(tm.tm_year % 100) + "-" + std::to_string(tm.tm_mon + 1) + "-" + std::to_string(tm.tm_mday);
}

std::string localTimeText(log::TimeMs ms) {
  const std::tm tm = localTm(ms);
  return std::to_string(tm.tm_hour) + ":" + std::to_string(tm.tm_min) + ":" + std::to_string(tm.tm_sec);
}

std::string localStampText(log::TimeMs ms) {
  const std::tm tm = localTm(ms);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

ReadingTexts readingTexts(const log::LiveReading& reading) {
  const RxBuffer buf = bufferOf(reading.raw);
  // The unit comes from the same decode as the value; a missing unit becomes a single space.
  const LiveText resistance = dispprocessDATA(buf, kNumResistance);
  return {localDateText(reading.hostTimeMs),
          localTimeText(reading.hostTimeMs),
          resistance.text,
          resistance.unit.value_or(" "),
          dispprocessDATA(buf, kNumVoltage).text,
          dispprocessDATA(buf, kNumTemperature).text,
          reading.verdict == 0 ? std::string(" ") : verdictText(reading.verdict)};
}

ReadingsTable::ReadingsTable(log::MeasurementLog& log, log::RowId session) : log_(log), session_(session) {
  std::copy(kReadingHeaderTexts.begin(), kReadingHeaderTexts.end(), header_.begin());
  const auto count = log_.readingCount(session_);
  if (!count.ok()) {
    // rows_ stays 0, leaving a table with just its header. No callback can be set this early, so
    // the caller learns of the failure from readFailure().
    fail(count.error->operation + ": " + count.error->message);
    return;
  }
  // One below the int maximum, because rowCount() adds the header row.
  rows_ = static_cast<int>(std::min<std::int64_t>(count.value, 0x7FFFFFFF - 1));
}

void ReadingsTable::fail(std::string text) const {
  if (!failure_.empty()) return;
  failure_ = std::move(text);
  page_.clear();
  if (shown_) shown_();
}

bool ReadingsTable::load(int row) const {
  // Once failed, always failed: no query again, and no half of a table.
  if (!failure_.empty()) return false;
  const auto pageOf = [](int r) { return r / kPage; };
  if (!page_.empty() && pageOf(row) == pageOf(firstRow_)) return row - firstRow_ < static_cast<int>(page_.size());
  // Pages are fixed blocks of kPage readings; the id before each one found so far is kept,
  // so scrolling back is one query and walking forward is one query a page.
  while (static_cast<int>(pageStarts_.size()) <= pageOf(row)) {
    // Reading index 5000 on a fresh table: only page 0's start is known, so page 0 is fetched, its
    // last id becomes page 1's start, and the loop ends. The fetch must come before the push, as
    // lastId_ belongs to the page held.
    const int k = static_cast<int>(pageStarts_.size()) - 1;
    if (!fetch(k)) return false;
    // A short page is the session's last, so there is no later page whose start could be recorded.
    if (static_cast<int>(page_.size()) < kPage) return pageOf(row) == k && row - firstRow_ < static_cast<int>(page_.size());
    pageStarts_.push_back(lastId_);
  }
  if (!fetch(pageOf(row))) return false;
  return row - firstRow_ < static_cast<int>(page_.size());
}

bool ReadingsTable::fetch(int pageIndex) const {
  // Walking forward, the page before is usually still held and costs no second query.
  if (!page_.empty() && firstRow_ == pageIndex * kPage) return true;
  const auto got = log_.readings(session_, pageStarts_[static_cast<std::size_t>(pageIndex)], kPage);
  if (!got.ok()) {
    fail(got.error->operation + ": " + got.error->message);
    return false;
  }
  const int first = pageIndex * kPage;
  std::vector<int> damaged;
  for (std::size_t i = 0; i < got.value.size(); ++i)
    if (!log::matchesRawReply(got.value[i].reading)) damaged.push_back(first + static_cast<int>(i) + 1);
  if (!damaged.empty()) {
    damaged_ = damaged;
    fail("session " + std::to_string(session_) + ": readings " + rowList(damaged) +
         " do not match their raw reply (the log is damaged there)");
    return false;
  }
  // Fewer readings than counted (and than this page must hold): rows would be missing.
  const int expected = std::min(kPage, rows_ - first);
  // With 5000 readings, page 1 starts at 4096 and must hold 904.
  if (static_cast<int>(got.value.size()) < expected) {
    fail("session " + std::to_string(session_) + ": " + std::to_string(first + static_cast<int>(got.value.size())) +
         " of its " + std::to_string(rows_) + " readings could be read");
    return false;
  }
  firstRow_ = first;
  page_.clear();
  for (const log::ReadingRow& r : got.value) {
    std::array<std::string, kReadingColumns> texts;
    // page_.size() is the place of the reading about to be added, so the first one on page 1 gets
    // 4097.
    texts[0] = std::to_string(firstRow_ + static_cast<int>(page_.size()) + 1);
    const ReadingTexts t = readingTexts(r.reading);
    std::copy(t.begin(), t.end(), texts.begin() + 1);
    page_.push_back(std::move(texts));
    lastId_ = r.id;
  }
  return !page_.empty();
}

std::string_view ReadingsTable::cell(int column, int row) const {
  if (column < 0 || column >= kReadingColumns || row < 0 || row > rows_) return {};
  if (row == 0) return header_[static_cast<std::size_t>(column)];
  // Table row r is the r-th reading, page row r - 1.
  if (!load(row - 1)) return {};
  // The view points into page_, so it holds until another page is loaded or reading fails.
  return page_[static_cast<std::size_t>(row - 1 - firstRow_)][static_cast<std::size_t>(column)];
}

}  // namespace varnodek
