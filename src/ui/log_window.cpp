// The log window: a filter bar, the list of sessions, downloads and sorting sessions, the
// detail table with a trend or the packs beside it, and two export buttons. Every read goes
// through the log's own API; a sorting session is read and exported by the workbench's rules.
#include "ui/log_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDateEdit>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "export/csv_export.h"
#include "export/workbook_export.h"
#include "log/stored_reply.h"
#include "records/battery_labels.h"
#include "records/session_report.h"
#include "ui/label_print_dialog.h"
#include "ui/server_banner.h"
#include "table/log_tables.h"
#include "ui/cells_table_model.h"
#include "ui/date_range.h"
#include "ui/table_texts.h"
#include "ui/trend_chart.h"
#include "ui/window_state.h"
#include "workbench/profile_json.h"
#include "workbench/session_tables.h"

namespace varnodek {

namespace {

// Must equal the number of header texts given in buildControls and of cells that listTexts
// returns; kBenchColumn, 8, is the last of these nine.
constexpr int kListColumns = 9;
// The bench's name, shown when every bench's rows are read from the server.
constexpr int kBenchColumn = 8;
// The detail's verdict column among the shown ones (the table's column 0 is the row header):
// the history table's and the readings' last, the captures' seventh.
constexpr int kCaptureVerdictColumn = 6;
// Its size, place and splitters, under window/log.
const QString kStateName = QStringLiteral("log");
// Ten minutes at the workbench's fastest poll, 250 ms.
constexpr int kTrendReadings = 2400;

// The length is passed on, so a text is not cut at a zero byte inside it.
QString fromUtf8(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

QString stamp(log::TimeMs ms) { return fromUtf8(localStampText(ms)); }

// u8string() gives UTF-8 on every platform, where string() on Windows goes through the narrow code
// page and can fail on a folder name with characters outside it.
QString pathText(const std::filesystem::path& path) {
  const std::u8string utf8 = path.u8string();
  return QString::fromUtf8(reinterpret_cast<const char*>(utf8.data()), static_cast<qsizetype>(utf8.size()));
}

}  // namespace

QString memoryLetter(int memory) {
  return memory >= 0 && memory < 10 ? QString(QChar(u'A' + memory)) : QStringLiteral("?");
}

QString downloadEndText(const std::optional<log::DownloadEnd>& end) {
  // An end that is not stored yet reads as still running, which is not the same as kInterrupted
  // below.
  if (!end) return LogWindow::tr("进行中");
  switch (*end) {
    case log::DownloadEnd::kComplete: return LogWindow::tr("完成");
    case log::DownloadEnd::kCleared: return LogWindow::tr("已清空");
    case log::DownloadEnd::kAbandoned: return LogWindow::tr("已中止");
    case log::DownloadEnd::kLineLost: return LogWindow::tr("线路中断");
    case log::DownloadEnd::kInterrupted: return LogWindow::tr("未完成");
  }
  // Reached only by a value outside the listed cases; it gets the same words as kInterrupted.
  return LogWindow::tr("未完成");
}

// The order matters: the controls must exist before the saved state is put back, because that
// state includes the splitters. The size set in between is the one used when nothing was saved.
// The first listing comes last, since it writes to the list, the banner and the status line.
LogWindow::LogWindow(LogWindowSeams seams, QWidget* parent) : QMainWindow(parent), seams_(std::move(seams)) {
  setObjectName(QStringLiteral("LogWindow"));
  texts_.add(this, kLogWindowTitleSource, [this](const QString& t) { setWindowTitle(t); });
  buildControls();
  resize(1000, 620);
  restoreWindowState(seams_.settings, kStateName, this);
  refresh();
}

// Saved before the base class handles the close, while the window still has its size and place.
void LogWindow::closeEvent(QCloseEvent* event) {
  saveWindowState(seams_.settings, kStateName, this);
  QMainWindow::closeEvent(event);
}

// Builds the widgets from top to bottom and connects their signals only at the end, so no value
// set on the way can start a refresh on a half-built window. Texts go through texts_, which keeps
// the source strings so that retranslateUi can set them again.
void LogWindow::buildControls() {
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  banner_ = makeServerBanner(central);
  layout->addWidget(banner_);

  auto* bar = new QHBoxLayout;
  byDate_ = new QCheckBox(central);
  texts_.text(byDate_, QT_TR_NOOP("日期"));
  byDate_->setObjectName(QStringLiteral("ByDate"));
  const DateRangeEdits dates = makeDateRange(central);
  from_ = dates.from;
  to_ = dates.to;
  text_ = new QLineEdit(central);
  text_->setObjectName(QStringLiteral("FilterText"));
  texts_.placeholder(text_, QT_TR_NOOP("存储器、端口或电池编号"));
  text_->setClearButtonEnabled(true);
  refreshButton_ = new QPushButton(central);
  texts_.text(refreshButton_, QT_TR_NOOP("查询"));
  refreshButton_->setObjectName(QStringLiteral("Refresh"));
  bar->addWidget(byDate_);
  bar->addWidget(from_);
  auto* toLabel = new QLabel(central);
  texts_.text(toLabel, QT_TR_NOOP("至"));
  bar->addWidget(toLabel);
  bar->addWidget(to_);
  bar->addSpacing(12);
  auto* findLabel = new QLabel(central);
  texts_.text(findLabel, QT_TR_NOOP("查找:"));
  bar->addWidget(findLabel);
  bar->addWidget(text_, 1);
  bar->addWidget(refreshButton_);
  layout->addLayout(bar);

  // The list above, the detail below: both get the window's width.
  splitter_ = new QSplitter(Qt::Vertical, central);
  splitter_->setObjectName(QStringLiteral("LogSplitter"));
  list_ = new QTableWidget(0, kListColumns, splitter_);
  list_->setObjectName(QStringLiteral("LogList"));
  texts_.headers(list_, {QT_TR_NOOP("开始时间"), QT_TR_NOOP("类别"), QT_TR_NOOP("端口/名称"),
                         QT_TR_NOOP("存储器/方案"), QT_TR_NOOP("数量"), QT_TR_NOOP("状态"), QT_TR_NOOP("结束时间"),
                         QT_TR_NOOP("组包"), QT_TR_NOOP("工作台")});
  // Shown again by refresh() when the rows come from the server.
  list_->setColumnHidden(kBenchColumn, true);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  // One row at most, because shown_ holds a single index and the exports act on that entry.
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->verticalHeader()->hide();
  list_->horizontalHeader()->setStretchLastSection(true);
  model_ = new CellsTableModel(this);
  auto* right = new QSplitter(Qt::Horizontal, splitter_);
  detailSplitter_ = right;
  right->setObjectName(QStringLiteral("DetailSplitter"));
  detail_ = new QTableView(right);
  detail_->setObjectName(QStringLiteral("LogDetail"));
  detail_->setModel(model_);
  detail_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Fixed row heights spare the view from measuring rows, which would mean reading the cells of a
  // long table.
  detail_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  detail_->verticalHeader()->setDefaultSectionSize(22);
  detail_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // Column widths from the first rows: the texts of a column have one shape, and a
  // 65535-row download must not be measured row by row.
  detail_->horizontalHeader()->setResizeContentsPrecision(64);
  trend_ = new TrendChart(right);
  trend_->setMinimumWidth(280);
  trend_->setWindowMs(sorting::kTrendKeepMs);
  trend_->hide();
  packsModel_ = new CellsTableModel(this);
  packs_ = new QTableView(right);
  packs_->setObjectName(QStringLiteral("LogPacks"));
  packs_->setModel(packsModel_);
  packs_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  packs_->verticalHeader()->setDefaultSectionSize(22);
  packs_->hide();
  // Fixes the order of the panes: 0 the detail, 1 the trend, 2 the packs. The stretch factors
  // below and the setSizes call in showSortSession count by it.
  right->addWidget(detail_);
  right->addWidget(trend_);
  right->addWidget(packs_);
  right->setStretchFactor(0, 3);
  right->setStretchFactor(1, 2);
  right->setStretchFactor(2, 2);
  splitter_->addWidget(list_);
  splitter_->addWidget(right);
  splitter_->setStretchFactor(0, 2);
  splitter_->setStretchFactor(1, 5);
  layout->addWidget(splitter_, 1);

  auto* buttons = new QHBoxLayout;
  workbookButton_ = new QPushButton(central);
  texts_.text(workbookButton_, QT_TR_NOOP("导出工作簿"));
  workbookButton_->setObjectName(QStringLiteral("ExportWorkbook"));
  csvButton_ = new QPushButton(central);
  texts_.text(csvButton_, QT_TR_NOOP("导出CSV"));
  csvButton_->setObjectName(QStringLiteral("ExportCsv"));
  reportButton_ = new QPushButton(central);
  texts_.text(reportButton_, QT_TR_NOOP("分选报告PDF"));
  reportButton_->setObjectName(QStringLiteral("SessionReport"));
  buttons->addStretch(1);
  buttons->addWidget(workbookButton_);
  buttons->addWidget(csvButton_);
  buttons->addWidget(reportButton_);
  labelsButton_ = new QPushButton(central);
  texts_.text(labelsButton_, QT_TR_NOOP("打印标签..."));
  labelsButton_->setObjectName(QStringLiteral("SessionLabels"));
  buttons->addWidget(labelsButton_);
  layout->addLayout(buttons);
  setCentralWidget(central);

  // Made after the other widgets: changeEvent takes a non-null status_ as the sign that the
  // controls are all there.
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("LogStatus"));
  statusBar()->addWidget(status_, 1);

  connectDateRange(byDate_, {from_, to_}, this, [this] { refresh(); });
  connect(text_, &QLineEdit::returnPressed, this, [this] { refresh(); });
  connect(refreshButton_, &QPushButton::clicked, this, [this] { refresh(); });
  // The signal carries four numbers and the slot takes the first, the new current row. It is -1
  // when no cell is current, which showEntry answers by emptying the detail.
  connect(list_, &QTableWidget::currentCellChanged, this, [this](int row) { showEntry(row); });
  connect(workbookButton_, &QPushButton::clicked, this, [this] { exportWorkbook(); });
  connect(csvButton_, &QPushButton::clicked, this, [this] { exportCsv(); });
  connect(reportButton_, &QPushButton::clicked, this, [this] { exportReport(); });
  connect(labelsButton_, &QPushButton::clicked, this, [this] { printLabels(); });
}

// A language change can arrive while the window is still being built; without the check on
// status_, retranslateUi would use a list that does not exist yet.
void LogWindow::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange && status_ != nullptr) retranslateUi();
  QMainWindow::changeEvent(event);
}

// Rewrites the list's cells in place from entries_, so the log is not searched again and the
// selected row stays. The entry shown is then read again through showEntry; it takes the row by
// value, so resetting shown_ there does not lose it.
void LogWindow::retranslateUi() {
  texts_.retranslate();
  retranslateServerBanner(banner_);
  for (int r = 0; r < list_->rowCount() && r < static_cast<int>(entries_.size()); ++r) {
    const QStringList cells = listTexts(entries_[static_cast<std::size_t>(r)]);
    for (int c = 0; c < cells.size(); ++c)
      if (QTableWidgetItem* item = list_->item(r, c)) item->setText(cells[c]);
  }
  // What is shown is drawn again with its header and status in the new language.
  if (shown_ >= 0) showEntry(shown_);
}

// Returns the cells in the order of the list's headers. A column that means nothing for the kind
// of entry gets an empty string, because leaving it out would shift the cells after it.
QStringList LogWindow::listTexts(const Entry& entry) const {
  if (const auto* s = std::get_if<SessionEntry>(&entry)) {
    return {stamp(s->row.startedMs), tr("实时测量"), fromUtf8(s->row.port), QString(),
            QString::number(s->row.readingCount), QString(), QString(), QString(), fromUtf8(s->row.bench)};
  }
  if (const auto* x = std::get_if<SortEntry>(&entry)) {
    const log::SortSessionRow& r = x->row;
    QString problem;
    // The profile is parsed only for its name. When it cannot be read the session is still listed,
    // with a note in place of the name; the reason is given once the session is shown.
    const auto profile = profileFromJson(r.profileJson, &problem);
    return {stamp(r.startedMs),
            tr("电池分选"),
            fromUtf8(r.name),
            profile ? fromUtf8(profile->name) : tr("（方案无法读取）"),
            QString::number(r.captureCount),
            r.finishedMs ? tr("已结束") : tr("未结束"),
            r.finishedMs ? stamp(*r.finishedMs) : QString(),
            r.packCount > 0 ? QString::number(r.packCount) : QString(),
            fromUtf8(r.bench)};
  }
  // The two tests above leave only a download, so this get cannot throw.
  const auto& d = std::get<DownloadEntry>(entry).row;
  // The amount is what is stored against what was asked for: recordCount 120 and countAsked 500
  // read 120/500.
  return {stamp(d.startedMs),
          tr("下载"),
          fromUtf8(d.port),
          memoryLetter(d.memory),
          QString::number(d.recordCount) + QStringLiteral("/") + QString::number(d.countAsked),
          downloadEndText(d.end),
          d.endedMs ? stamp(*d.endedMs) : QString(),
          QString(),
          fromUtf8(d.bench)};
}

QString LogWindow::statusText() const { return status_->text(); }
void LogWindow::showStatus(const QString& text) { status_->setText(text); }

// Setting the text from code does not emit returnPressed, so the search is started here.
void LogWindow::setFilterText(const QString& text) {
  text_->setText(text);
  refresh();
}

// Signals are blocked so that the whole change costs one search instead of one for each control.
// Nothing connected to the box hears of the change either, so the two edits are enabled by hand.
void LogWindow::setDateRange(const QDate& from, const QDate& to) {
  const QSignalBlocker a(from_), b(to_), c(byDate_);
  from_->setDate(from);
  to_->setDate(to);
  byDate_->setChecked(true);
  from_->setEnabled(true);
  to_->setEnabled(true);
  refresh();
}

// The dates stay in their edits; filter() ignores them while the box is unchecked.
void LogWindow::clearDateRange() {
  const QSignalBlocker c(byDate_);
  byDate_->setChecked(false);
  from_->setEnabled(false);
  to_->setEnabled(false);
  refresh();
}

// With the box unchecked, the time limits keep the defaults of LogFilter. The text is trimmed, so
// spaces around a pasted cell ID do not spoil the search, and is passed on as UTF-8.
log::LogFilter LogWindow::filter() const {
  log::LogFilter f;
  if (byDate_->isChecked()) {
    const auto [fromMs, toMs] = dayRangeMs(from_->date(), to_->date());
    f.fromMs = fromMs;
    f.toMs = toMs;
  }
  f.text = text_->text().trimmed().toStdString();
  return f;
}

// Empties the detail, settles which store to read, then reads the three kinds of entry and merges
// them into entries_ and the list. Nothing is selected afterwards, so the operator has to choose a
// row again.
void LogWindow::refresh() {
  // What is shown may read from the log: it goes before the log may be opened anew (after a
  // failed write the keeper replaces the log object).
  showNothing();
  // Without an openLog seam, the log of the last refresh is used again. Without chooseStore, the
  // local log is what gets read, and either way log_ may end up null.
  log::MeasurementLog* const local = seams_.openLog ? seams_.openLog() : log_;
  const log::ReadChoice choice = seams_.chooseStore ? seams_.chooseStore(local) : log::ReadChoice{local};
  log_ = choice.store;
  source_ = choice.source;
  showServerBanner(banner_, choice);
  list_->setColumnHidden(kBenchColumn, source_ != log::ReadSource::kServer);
  // Held to the end of the method: otherwise emptying and filling the list could call showEntry
  // while entries_ and the rows do not match.
  const QSignalBlocker block(list_);
  // Emptied before the log is checked, so no rows of an earlier search stay when there is no log
  // or a read fails.
  list_->setRowCount(0);
  entries_.clear();
  if (log_ == nullptr) {
    showStatus(seams_.problem ? seams_.problem() : tr("测量记录不可用"));
    return;
  }
  const log::LogFilter f = filter();
  const auto sessions = log_->sessions(f);
  const auto downloads = log_->downloads(f);
  const auto sorting = log_->sortSessions(f);
  // One failed read leaves the whole list empty; a list without one of the three kinds would look
  // complete.
  for (const auto* e : {&sessions.error, &downloads.error, &sorting.error}) {
    if (!*e) continue;
    showStatus(tr("读取测量记录失败: %1").arg(fromUtf8((*e)->message)));
    return;
  }
  // The order of these loops settles ties, since the sort below is stable and treats equal starts
  // as equal. A session and a download that both start at 900, with another session at 500, come
  // out as session 900, download 900, session 500.
  for (const auto& s : sessions.value) entries_.push_back(SessionEntry{s});
  for (const auto& d : downloads.value) entries_.push_back(DownloadEntry{d});
  for (const auto& x : sorting.value) entries_.push_back(SortEntry{x});
  // Works for the three kinds alike because each has a row with startedMs; a new kind of entry
  // needs the same.
  const auto startOf = [](const Entry& e) {
    return std::visit([](const auto& x) { return x.row.startedMs; }, e);
  };
  // Newest first; a download after the session it belongs to when they start together.
  std::stable_sort(entries_.begin(), entries_.end(),
                   [&](const Entry& a, const Entry& b) { return startOf(a) > startOf(b); });

  // Row r of the list is entries_[r]. showEntry and retranslateUi rely on this, so the list must
  // not be sorted on its own.
  list_->setRowCount(static_cast<int>(entries_.size()));
  for (int r = 0; r < static_cast<int>(entries_.size()); ++r) {
    const QStringList cells = listTexts(entries_[static_cast<std::size_t>(r)]);
    for (int c = 0; c < cells.size(); ++c) list_->setItem(r, c, new QTableWidgetItem(cells[c]));
  }
  list_->resizeColumnsToContents();
  showStatus(tr("%1 个会话, %2 次下载, %3 个分选会话")
                 .arg(sessions.value.size())
                 .arg(downloads.value.size())
                 .arg(sorting.value.size()));
}

// Also takes the table out of the model. A ReadingsTable reads from *log_ as its rows are shown,
// so it has to go before the log object behind it may be replaced.
void LogWindow::showNothing() {
  shown_ = -1;
  sortShown_.reset();
  model_->setTable(nullptr);
  packsModel_->setTable(nullptr);
  packs_->hide();
  // A past session's trend goes with its selection.
  trend_->clear();
  trend_->hide();
}

// verdictColumn counts the shown columns. When it is outside the model, the columns keep the
// widths measured from their texts.
void LogWindow::fitColumns(int verdictColumn) {
  detail_->resizeColumnsToContents();
  // The widths come from the first rows only; a verdict word further down must fit too.
  if (verdictColumn < 0 || verdictColumn >= model_->columnCount()) return;
  // Both spellings are measured, because which one is wider depends on the font.
  const QFontMetrics metrics(detail_->font());
  int widest = 0;
  for (const char* word : {"WARNING", "Warning"}) widest = std::max(widest, metrics.horizontalAdvance(QLatin1String(word)));
  // The room a cell needs around its word: a widest word of 60 pixels with a margin of 3 gives 60
  // + 6 + 12 = 78. A column of 70 is widened to 78, one of 90 is left alone.
  const int needed = widest + 2 * detail_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 12;
  if (detail_->columnWidth(verdictColumn) < needed) detail_->setColumnWidth(verdictColumn, needed);
}

// Clears first and checks the row after, so a row out of range, such as -1, leaves the detail
// empty. shown_ is set before anything is read; after a failed read it still names the entry while
// the model has no table, and the workbook and CSV exports check for both.
void LogWindow::showEntry(int row) {
  showNothing();
  if (row < 0 || row >= static_cast<int>(entries_.size()) || log_ == nullptr) return;
  shown_ = row;
  const Entry& e = entries_[static_cast<std::size_t>(row)];
  if (const auto* x = std::get_if<SortEntry>(&e)) {
    showSortSession(x->row);
    return;
  }
  if (const auto* d = std::get_if<DownloadEntry>(&e)) {
    const auto records = log_->records(d->row.id);
    if (!records.ok()) {
      showStatus(tr("读取测量记录失败: %1").arg(fromUtf8(records.error->message)));
      model_->setTable(nullptr);
      return;
    }
    // One damaged record holds back the whole download. With no table in the model, exportWorkbook
    // and exportCsv have nothing to write either.
    if (const auto damaged = damagedRecords(records.value); !damaged.empty()) {
      // Shown as they are stored they would pass for what the instrument sent.
      showStatus(tr("测量记录已损坏：存储器%1 的第 %2 条记录与其原始数据不符，未显示，也不能导出。")
                     .arg(memoryLetter(d->row.memory), fromUtf8(rowList(damaged))));
      model_->setTable(nullptr);
      return;
    }
    // Row 0 of the table is its header, which is filled in below.
    auto cells = std::make_shared<HistoryCells>(recordsTable(records.value));
    // The header the main window shows, so the two exports of a download stay equal.
    const auto header = historyHeaderTexts();
    for (int c = 0; c < kGridColumns; ++c) cells->setCell(c, 0, header[static_cast<std::size_t>(c)]);
    model_->setTable(std::move(cells), kGridColumns);
    // The last column as the view counts it. Table column 0 is the row header, so a table of 8
    // columns shows 7, numbered 0 to 6, and the last is 8 - 2 = 6.
    fitColumns(kGridColumns - 2);
    showStatus(tr("存储器%1: %2 条记录").arg(memoryLetter(d->row.memory)).arg(records.value.size()));
    return;
  } else {
    const auto& s = std::get<SessionEntry>(e);
    auto readings = std::make_shared<ReadingsTable>(*log_, s.row.id);
    readings->setHeader(readingHeaderTexts());
    // Said when the table meets it (the rows are read as they are shown), after the paint.
    const std::weak_ptr<ReadingsTable> failed = readings;
    // The callback is kept by the table itself, so it holds the table weakly; a shared pointer
    // here would keep the table alive for good.
    readings->setFailureShown([this, failed] {
      // The call is queued, and by the time it runs another entry may be shown. The message is
      // then dropped, because the table is gone or is no longer the model's.
      QMetaObject::invokeMethod(
          this,
          [this, failed] {
            if (const auto table = failed.lock(); table && model_->table() == table) showStatus(readFailureText(*table));
          },
          Qt::QueuedConnection);
    });
    model_->setTable(readings, kReadingColumns);
    showStatus(tr("%1 条实时数据").arg(s.row.readingCount));
    // Comes after the count, so that a failure met while the model took the table is not
    // overwritten by it.
    if (!readings->readFailure().empty()) showStatus(readFailureText(*readings));
    // The trend of the session's end: as many readings as ten minutes hold at the fastest poll;
    // a reading that does not match its raw reply is not drawn.
    std::vector<std::pair<sorting::TrendTimeMs, std::pair<std::optional<double>, std::optional<double>>>> points;
    // 2400 readings at 250 ms are 600 seconds. At a slower poll they reach further back: at one
    // reading a second, 40 minutes.
    if (const auto last = log_->lastReadings(s.row.id, kTrendReadings); last.ok()) {
      for (const auto& r : last.value) {
        if (!log::matchesRawReply(r.reading)) continue;
        // Either value may be missing; the point is still handed over with its time and the other
        // value.
        points.push_back({r.reading.hostTimeMs,
                          {r.reading.values.resistanceMilliohm.value, r.reading.values.voltageVolt.value}});
      }
    }
    trend_->setReadings(points);
    trend_->show();
    trend_->redrawTick();
    fitColumns(kReadingColumns - 2);
  }
}

// Reads the session whole and keeps it in sortShown_, which the workbook and CSV exports write
// from without reading the log again. The search text narrows only the captures listed, not the
// packs or the export.
void LogWindow::showSortSession(const log::SortSessionRow& row) {
  const auto loaded = loadSortSession(*log_, row.id);
  // Two cases: the read failed, or it went well but the session is no longer in the log. Both
  // leave the detail as showNothing left it.
  if (!loaded.ok() || !loaded.value) {
    showStatus(tr("读取测量记录失败: %1").arg(loaded.ok() ? tr("没有这个分选会话") : fromUtf8(loaded.error->message)));
    return;
  }
  sortShown_ = *loaded.value;
  // Taken from the search box as it stands now, which may differ from the text of the last
  // refresh.
  const std::string text = filter().text;
  auto captures = std::make_shared<TextTable>(captureHistoryTable(sortShown_->captures, text));
  // Read before the move below, which leaves the pointer empty.
  const int columns = captures->columnCount();
  // Row 0 is the header: a table of 13 rows lists 12 captures.
  const int listed = captures->rowCount() - 1;
  model_->setTable(std::move(captures), columns);
  fitColumns(kCaptureVerdictColumn);
  if (!sortShown_->packs.empty()) {
    auto packs = std::make_shared<TextTable>(packHistoryTable(sortShown_->packs));
    const int packColumns = packs->columnCount();
    packsModel_->setTable(std::move(packs), packColumns);
    packs_->resizeColumnsToContents();
    packs_->show();
    // The captures whole, the packs in what is left (they scroll sideways if need be).
    int needed = detail_->verticalHeader()->width() + 2 * detail_->frameWidth() +
                 detail_->verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < model_->columnCount(); ++c) needed += detail_->columnWidth(c);
    const int total = detailSplitter_->width();
    // The captures get at most three quarters. Of 1000 pixels, a need of 900 is cut to 750 and
    // leaves 250 for the packs; a need of 500 is met and leaves 500.
    const int left = std::min(needed, total * 3 / 4);
    // The 0 is for the trend, hidden while a sorting session is shown.
    detailSplitter_->setSizes({left, 0, total - left});
  }
  const int all = static_cast<int>(sortShown_->captures.size());
  QString status = listed < all ? tr("分选会话 %1: 与“%2”相符的 %3 次采集（共 %4 次）")
                                      .arg(fromUtf8(row.name), fromUtf8(text))
                                      .arg(listed)
                                      .arg(all)
                                : tr("分选会话 %1: %2 次采集，%3 节电池").arg(fromUtf8(row.name)).arg(all).arg(row.captureCount);
  // An unreadable profile does not keep the captures from being shown, only from being exported:
  // exportSortSession refuses and gives the same reason.
  if (!sortShown_->profile) status += tr("；其分选方案无法读取（%1）").arg(sortShown_->profileProblem);
  showStatus(status);
}

// Needs sortShown_ to be set. The callers see to that by checking for a table in the model, which
// a sorting session gets only after sortShown_ is filled.
void LogWindow::exportSortSession(bool workbook) {
  const auto session = exportOf(*sortShown_);
  if (!session) {
    showStatus(tr("无法导出：分选会话的分选方案无法读取（%1）。").arg(sortShown_->profileProblem));
    return;
  }
  saved(workbook ? saveSessionWorkbook(*session, seams_.exportFolder) : saveSessionCsv(*session, seams_.exportFolder));
}

QString LogWindow::readFailureText(const CellSource& table) const {
  // Damaged rows are named before any general error, since their numbers tell the operator where
  // to look. Only a ReadingsTable keeps such a list, hence the cast.
  if (const auto* readings = dynamic_cast<const ReadingsTable*>(&table); readings && !readings->damagedRows().empty()) {
    return tr("测量记录已损坏：第 %1 条实时数据与其原始数据不符，未导出。")
        .arg(fromUtf8(rowList(readings->damagedRows())));
  }
  // A string_view need not end in a zero byte, so its length goes along.
  const std::string_view failure = table.readFailure();
  return tr("读取测量记录失败，未导出: %1").arg(QString::fromUtf8(failure.data(), static_cast<qsizetype>(failure.size())));
}

// The common end of the workbook and CSV exports: puts the outcome in the status line and, after a
// success, opens the file if the program gave a way to do so.
void LogWindow::saved(const ExportResult& result, const CellSource* table) {
  if (!result.ok) {
    // The log failed under the table: that is what the operator must hear, not the file.
    if (table != nullptr && !table->readFailure().empty()) {
      showStatus(readFailureText(*table));
      return;
    }
    // The message may have several lines; the status line has one.
    showStatus(exportFailureMessage(result).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    return;
  }
  const QString path = pathText(result.path);
  showStatus(tr("已保存 %1").arg(path) + shortenedCellsNote(result));
  if (seams_.openFile) seams_.openFile(path);
}

void LogWindow::exportWorkbook() {
  if (shown_ < 0 || !model_->table()) {
    showStatus(tr("请先选择一个会话或一次下载"));
    return;
  }
  const Entry& e = entries_[static_cast<std::size_t>(shown_)];
  if (std::holds_alternative<SortEntry>(e)) {
    // The workbench's own export of the session: the same sheets as its window's.
    exportSortSession(true);
  } else if (std::holds_alternative<DownloadEntry>(e)) {
    // The same export as the main window's, so the two workbooks of a download are equal.
    saved(SaveDateToExcel(*model_->table(), seams_.exportFolder), model_->table().get());
  } else {
    // The range starts at 1 to leave out column 0, the row header.
    saved(SaveTableWorkbook(*model_->table(), {1, kReadingColumns - 1}, seams_.exportFolder, "Data"),
          model_->table().get());
  }
}

// log_ needs no check of its own: shown_ is set only when showEntry found a log, and refresh()
// resets it before it changes log_.
void LogWindow::exportCsv() {
  if (shown_ < 0 || !model_->table()) {
    showStatus(tr("请先选择一个会话或一次下载"));
    return;
  }
  const Entry& e = entries_[static_cast<std::size_t>(shown_)];
  if (std::holds_alternative<SortEntry>(e)) {
    exportSortSession(false);
    return;
  }
  if (std::holds_alternative<DownloadEntry>(e)) {
    saved(SaveTableCsv(*model_->table(), {1, kGridColumns - 1}, seams_.exportFolder, "Data"), model_->table().get());
    return;
  }
  // The readings read again for the file, their time in ISO 8601 for the programs that read it.
  ReadingsTable readings(*log_, std::get<SessionEntry>(e).row.id, ReadingTimes::kIso);
  readings.setHeader(readingHeaderTexts());
  // The table passed along is the one read for this file, so a failure during the export is
  // reported from it and not from the table on screen.
  saved(SaveTableCsv(readings, readings.exportedColumns(), seams_.exportFolder, "Data"), &readings);
}

// Reads the session from the log again instead of using sortShown_, so it does not depend on the
// detail table. This is why it checks log_ and the kind of entry, with shown_ tested first because
// it is used as an index.
void LogWindow::exportReport() {
  if (shown_ < 0 || !std::holds_alternative<SortEntry>(entries_[static_cast<std::size_t>(shown_)]) || log_ == nullptr) {
    showStatus(tr("请先选择一个分选会话"));
    return;
  }
  const log::SortSessionRow& row = std::get<SortEntry>(entries_[static_cast<std::size_t>(shown_)]).row;
  const auto doc = records::sessionReport(*log_, row.id, records::ReportFacts{});
  if (!doc.ok()) {
    showStatus(tr("读取测量记录失败，未导出: %1").arg(fromUtf8(doc.error->message)));
    return;
  }
  // The read went well but found no session: it has gone from the log since the list was filled.
  if (!doc.value) {
    showStatus(tr("测量记录中已没有这个分选会话"));
    return;
  }
  const report::PdfResult r = report::writeNumberedReportPdf(*doc.value, seams_.exportFolder, "Report");
  if (!r.ok) {
    showStatus(tr("无法保存: %1: %2").arg(pathText(r.path), r.problem));
    return;
  }
  showStatus(tr("已保存 %1").arg(pathText(r.path)));
  if (seams_.openFile) seams_.openFile(pathText(r.path));
}

// Like the report, it reads from the log anew, then hands the label data over to the dialog.
void LogWindow::printLabels() {
  if (shown_ < 0 || !std::holds_alternative<SortEntry>(entries_[static_cast<std::size_t>(shown_)]) || log_ == nullptr) {
    showStatus(tr("请先选择一个分选会话"));
    return;
  }
  const log::SortSessionRow& row = std::get<SortEntry>(entries_[static_cast<std::size_t>(shown_)]).row;
  auto labels = records::sessionLabelData(*log_, row.id);
  if (!labels.ok()) {
    showStatus(tr("读取测量记录失败: %1").arg(fromUtf8(labels.error->message)));
    return;
  }
  const QString said =
      runLabelPrintDialog({seams_.labelTemplatesPath, seams_.exportFolder, seams_.openFile}, std::move(labels.value),
                          tr("分选会话 %1").arg(fromUtf8(row.name)), this, labelsShown_);
  // An empty answer leaves the status line as it was.
  if (!said.isEmpty()) showStatus(said);
}

}  // namespace varnodek
