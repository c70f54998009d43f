// Tables made from what the measurement log holds, with the texts the operator knows: a
// download as the history table shows it, a session's live readings a row each.
#pragma once

#include <array>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "export/workbook_export.h"
#include "log/measurement_log.h"
#include "table/history_cells.h"
#include "util/operator_text.h"

namespace varnodek {

// The download's records drawn into a fresh table exactly as ingrid draws them during the
// download, so the export of it equals the main window's export of the same download.
HistoryCells recordsTable(const std::vector<log::StoredRecord>& records);

// The numbers of the records whose stored values do not match their raw reply (a byte changed
// on the disk): such a download is damage to report, never a table to show or export.
std::vector<int> damagedRecords(const std::vector<log::StoredRecord>& records);

// At most this many rows are named in a message; the rest are counted.
inline constexpr std::size_t kNamedRows = 10;
// "5, 17, 30" or "5, 17, ... 30 (and 4 more)": the rows a message names.
std::string rowList(const std::vector<int>& rows);

// The texts of one live reading, decoded again from its raw reply by the live display's
// rules: date and time (host, local), resistance, its unit, voltage, temperature, verdict.
inline constexpr int kReadingColumns = 8;  // the row number, then seven texts
// In Chinese; a window gives the table its translation (context "ReadingsTable").
inline constexpr std::array<std::string_view, kReadingColumns> kReadingHeaderTexts = {
    " ",
    VARNODEK_TEXT("ReadingsTable", "日期"),
    VARNODEK_TEXT("ReadingsTable", "时间"),
    VARNODEK_TEXT("ReadingsTable", "内阻"),
    VARNODEK_TEXT("ReadingsTable", "单位"),
    VARNODEK_TEXT("ReadingsTable", "电压(V)"),
    VARNODEK_TEXT("ReadingsTable", "温度(℃)"),
    VARNODEK_TEXT("ReadingsTable", "判定结果")};
using ReadingHeader = std::array<std::string, kReadingColumns>;
using ReadingTexts = std::array<std::string, kReadingColumns - 1>;
ReadingTexts readingTexts(const log::LiveReading& reading);

// "26-12-31" and "8:25:20" in local time, the style of the instrument's own records.
std::string localDateText(log::TimeMs ms);
std::string localTimeText(log::TimeMs ms);
// "2026-12-31 08:25:20" in local time, for lists.
std::string localStampText(log::TimeMs ms);

// A session's readings as a table for the export: row 0 the header, then one row a
// reading, read from the log a page at a time as the export walks down the rows. Each page
// is checked against the readings' raw replies. The first failure (the log's error, damaged
// readings, fewer readings than the count said) is kept and ends the reading: from then on
// no query is made and every reading's cell is empty.
class ReadingsTable final : public CellSource {
 public:
  // Told the failure once, when it happens (a window shows it).
  using FailureShown = std::function<void()>;

  // The log must outlive the table. rowCount() is the count the log gave at the start.
  ReadingsTable(log::MeasurementLog& log, log::RowId session);

  int rowCount() const override { return rows_ + 1; }
  // Row 0's texts, kReadingHeaderTexts unless a window gives its own.
  void setHeader(ReadingHeader header) { header_ = std::move(header); }
  std::string_view cell(int column, int row) const override;
  std::string_view readFailure() const override { return failure_; }
  void setFailureShown(FailureShown shown) { shown_ = std::move(shown); }
  // The readings (table rows, from 1) found damaged, if that was it.
  const std::vector<int>& damagedRows() const { return damaged_; }

 private:
  bool load(int row) const;
  bool fetch(int pageIndex) const;
  void fail(std::string text) const;

  static constexpr int kPage = 4096;
  log::MeasurementLog& log_;
  log::RowId session_;
  ReadingHeader header_;
  int rows_ = 0;
  mutable int firstRow_ = 0;                     // reading index of page_[0]
  mutable std::vector<std::array<std::string, kReadingColumns>> page_;
  mutable log::RowId lastId_ = 0;                // the last reading id of the page
  mutable std::vector<log::RowId> pageStarts_{0};  // the reading id before page k
  mutable std::vector<int> damaged_;
  mutable std::string failure_;
  FailureShown shown_;
};

}  // namespace varnodek
