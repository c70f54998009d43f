// The log window: a filter bar, the list of sessions and downloads, the detail table and
// two export buttons. Every read goes through the log's own API.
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
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "export/csv_export.h"
#include "export/workbook_export.h"
#include "log/stored_reply.h"
#include "table/log_tables.h"
#include "ui/cells_table_model.h"
#include "ui/table_texts.h"
#include "ui/trend_chart.h"
#include "ui/window_state.h"

namespace varnodek {

namespace {

constexpr int kListColumns = 6;
// Its size, place and splitters, under window/log.
const QString kStateName = QStringLiteral("log");
// Ten minutes at the workbench's fastest poll, 250 ms.
constexpr int kTrendReadings = 2400;

QString fromUtf8(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

QString stamp(log::TimeMs ms) { return fromUtf8(localStampText(ms)); }

QString pathText(const std::filesystem::path& path) {
  const std::u8string utf8 = path.u8string();
  return QString::fromUtf8(reinterpret_cast<const char*>(utf8.data()), static_cast<qsizetype>(utf8.size()));
}

log::TimeMs startOfDay(const QDate& d) { return QDateTime(d, QTime(0, 0)).toMSecsSinceEpoch(); }

}  // namespace

QString memoryLetter(int memory) {
  return memory >= 0 && memory < 10 ? QString(QChar(u'A' + memory)) : QStringLiteral("?");
}

QString downloadEndText(const std::optional<log::DownloadEnd>& end) {
  if (!end) return LogWindow::tr("进行中");
  switch (*end) {
    case log::DownloadEnd::kComplete: return LogWindow::tr("完成");
    case log::DownloadEnd::kCleared: return LogWindow::tr("已清空");
    case log::DownloadEnd::kAbandoned: return LogWindow::tr("已中止");
    case log::DownloadEnd::kLineLost: return LogWindow::tr("线路中断");
    case log::DownloadEnd::kInterrupted: return LogWindow::tr("未完成");
  }
  return LogWindow::tr("未完成");
}

LogWindow::LogWindow(LogWindowSeams seams, QWidget* parent) : QMainWindow(parent), seams_(std::move(seams)) {
  setObjectName(QStringLiteral("LogWindow"));
  texts_.add(this, kLogWindowTitleSource, [this](const QString& t) { setWindowTitle(t); });
  buildControls();
  resize(1000, 620);
  restoreWindowState(seams_.settings, kStateName, this);
  refresh();
}

void LogWindow::closeEvent(QCloseEvent* event) {
  saveWindowState(seams_.settings, kStateName, this);
  QMainWindow::closeEvent(event);
}

void LogWindow::buildControls() {
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);

  auto* bar = new QHBoxLayout;
  byDate_ = new QCheckBox(central);
  texts_.text(byDate_, QT_TR_NOOP("日期"));
  byDate_->setObjectName(QStringLiteral("ByDate"));
  from_ = new QDateEdit(QDate::currentDate().addDays(-30), central);
  from_->setObjectName(QStringLiteral("FromDate"));
  to_ = new QDateEdit(QDate::currentDate(), central);
  to_->setObjectName(QStringLiteral("ToDate"));
  for (QDateEdit* d : {from_, to_}) {
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    d->setEnabled(false);
  }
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

  splitter_ = new QSplitter(Qt::Horizontal, central);
  splitter_->setObjectName(QStringLiteral("LogSplitter"));
  list_ = new QTableWidget(0, kListColumns, splitter_);
  list_->setObjectName(QStringLiteral("LogList"));
  texts_.headers(list_, {QT_TR_NOOP("开始时间"), QT_TR_NOOP("类别"), QT_TR_NOOP("端口"), QT_TR_NOOP("存储器"),
                         QT_TR_NOOP("数量"), QT_TR_NOOP("状态")});
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->verticalHeader()->hide();
  list_->horizontalHeader()->setStretchLastSection(true);
  model_ = new CellsTableModel(this);
  auto* right = new QSplitter(Qt::Vertical, splitter_);
  right->setObjectName(QStringLiteral("DetailSplitter"));
  detail_ = new QTableView(right);
  detail_->setObjectName(QStringLiteral("LogDetail"));
  detail_->setModel(model_);
  detail_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  detail_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  detail_->verticalHeader()->setDefaultSectionSize(22);
  detail_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // Column widths from the first rows: the texts of a column have one shape, and a
  // 65535-row download must not be measured row by row.
  detail_->horizontalHeader()->setResizeContentsPrecision(64);
  trend_ = new TrendChart(right);
  trend_->setMinimumHeight(160);
  trend_->setWindowMs(sorting::kTrendKeepMs);
  trend_->hide();
  right->addWidget(detail_);
  right->addWidget(trend_);
  right->setStretchFactor(0, 3);
  right->setStretchFactor(1, 2);
  splitter_->addWidget(list_);
  splitter_->addWidget(right);
  splitter_->setStretchFactor(0, 2);
  splitter_->setStretchFactor(1, 3);
  layout->addWidget(splitter_, 1);

  auto* buttons = new QHBoxLayout;
  workbookButton_ = new QPushButton(central);
  texts_.text(workbookButton_, QT_TR_NOOP("导出工作簿"));
  workbookButton_->setObjectName(QStringLiteral("ExportWorkbook"));
  csvButton_ = new QPushButton(central);
  texts_.text(csvButton_, QT_TR_NOOP("导出CSV"));
  csvButton_->setObjectName(QStringLiteral("ExportCsv"));
  buttons->addStretch(1);
  buttons->addWidget(workbookButton_);
  buttons->addWidget(csvButton_);
  layout->addLayout(buttons);
  setCentralWidget(central);

  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("LogStatus"));
  statusBar()->addWidget(status_, 1);

  connect(byDate_, &QCheckBox::toggled, this, [this](bool on) {
    from_->setEnabled(on);
    to_->setEnabled(on);
    refresh();
  });
  connect(from_, &QDateEdit::dateChanged, this, [this] { refresh(); });
  connect(to_, &QDateEdit::dateChanged, this, [this] { refresh(); });
  connect(text_, &QLineEdit::returnPressed, this, [this] { refresh(); });
  connect(refreshButton_, &QPushButton::clicked, this, [this] { refresh(); });
  connect(list_, &QTableWidget::currentCellChanged, this, [this](int row) { showEntry(row); });
  connect(workbookButton_, &QPushButton::clicked, this, [this] { exportWorkbook(); });
  connect(csvButton_, &QPushButton::clicked, this, [this] { exportCsv(); });
}

void LogWindow::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange && status_ != nullptr) retranslateUi();
  QMainWindow::changeEvent(event);
}

void LogWindow::retranslateUi() {
  texts_.retranslate();
  for (int r = 0; r < list_->rowCount() && r < static_cast<int>(entries_.size()); ++r) {
    const QStringList cells = listTexts(entries_[static_cast<std::size_t>(r)]);
    for (int c = 0; c < cells.size(); ++c)
      if (QTableWidgetItem* item = list_->item(r, c)) item->setText(cells[c]);
  }
  // What is shown is drawn again with its header and status in the new language.
  if (shown_ >= 0) showEntry(shown_);
}

QStringList LogWindow::listTexts(const Entry& entry) const {
  if (const auto* s = std::get_if<SessionEntry>(&entry)) {
    return {stamp(s->row.startedMs), tr("实时测量"), fromUtf8(s->row.port), QString(),
            QString::number(s->row.readingCount), QString()};
  }
  const auto& d = std::get<DownloadEntry>(entry).row;
  return {stamp(d.startedMs),
          tr("下载"),
          fromUtf8(d.port),
          memoryLetter(d.memory),
          QString::number(d.recordCount) + QStringLiteral("/") + QString::number(d.countAsked),
          downloadEndText(d.end)};
}

QString LogWindow::statusText() const { return status_->text(); }
void LogWindow::showStatus(const QString& text) { status_->setText(text); }

void LogWindow::setFilterText(const QString& text) {
  text_->setText(text);
  refresh();
}

void LogWindow::setDateRange(const QDate& from, const QDate& to) {
  const QSignalBlocker a(from_), b(to_), c(byDate_);
  from_->setDate(from);
  to_->setDate(to);
  byDate_->setChecked(true);
  from_->setEnabled(true);
  to_->setEnabled(true);
  refresh();
}

void LogWindow::clearDateRange() {
  const QSignalBlocker c(byDate_);
  byDate_->setChecked(false);
  from_->setEnabled(false);
  to_->setEnabled(false);
  refresh();
}

log::LogFilter LogWindow::filter() const {
  log::LogFilter f;
  if (byDate_->isChecked()) {
    f.fromMs = startOfDay(from_->date());
    // The "to" day is included whole.
    f.toMs = startOfDay(to_->date().addDays(1));
  }
  f.text = text_->text().trimmed().toStdString();
  return f;
}

void LogWindow::refresh() {
  // What is shown may read from the log: it goes before the log may be opened anew (after a
  // failed write the keeper replaces the log object).
  model_->setTable(nullptr);
  if (seams_.openLog) log_ = seams_.openLog();
  const QSignalBlocker block(list_);
  list_->setRowCount(0);
  entries_.clear();
  shown_ = -1;
  if (log_ == nullptr) {
    showStatus(seams_.problem ? seams_.problem() : tr("测量记录不可用"));
    return;
  }
  const log::LogFilter f = filter();
  const auto sessions = log_->sessions(f);
  const auto downloads = log_->downloads(f);
  if (!sessions.ok() || !downloads.ok()) {
    const log::LogError& e = sessions.ok() ? *downloads.error : *sessions.error;
    showStatus(tr("读取测量记录失败: %1").arg(fromUtf8(e.message)));
    return;
  }
  for (const auto& s : sessions.value) entries_.push_back(SessionEntry{s});
  for (const auto& d : downloads.value) entries_.push_back(DownloadEntry{d});
  const auto startOf = [](const Entry& e) {
    return std::visit([](const auto& x) { return x.row.startedMs; }, e);
  };
  // Newest first; a download after the session it belongs to when they start together.
  std::stable_sort(entries_.begin(), entries_.end(),
                   [&](const Entry& a, const Entry& b) { return startOf(a) > startOf(b); });

  list_->setRowCount(static_cast<int>(entries_.size()));
  for (int r = 0; r < static_cast<int>(entries_.size()); ++r) {
    const QStringList cells = listTexts(entries_[static_cast<std::size_t>(r)]);
    for (int c = 0; c < cells.size(); ++c) list_->setItem(r, c, new QTableWidgetItem(cells[c]));
  }
  list_->resizeColumnsToContents();
  showStatus(tr("%1 个会话, %2 次下载").arg(sessions.value.size()).arg(downloads.value.size()));
}

void LogWindow::showEntry(int row) {
  if (row < 0 || row >= static_cast<int>(entries_.size()) || log_ == nullptr) {
    shown_ = -1;
    model_->setTable(nullptr);
    return;
  }
  shown_ = row;
  const Entry& e = entries_[static_cast<std::size_t>(row)];
  if (const auto* d = std::get_if<DownloadEntry>(&e)) {
    trend_->hide();
    const auto records = log_->records(d->row.id);
    if (!records.ok()) {
      showStatus(tr("读取测量记录失败: %1").arg(fromUtf8(records.error->message)));
      model_->setTable(nullptr);
      return;
    }
    if (const auto damaged = damagedRecords(records.value); !damaged.empty()) {
      // Shown as they are stored they would pass for what the instrument sent.
      showStatus(tr("测量记录已损坏：存储器%1 的第 %2 条记录与其原始数据不符，未显示，也不能导出。")
                     .arg(memoryLetter(d->row.memory), fromUtf8(rowList(damaged))));
      model_->setTable(nullptr);
      return;
    }
    auto cells = std::make_shared<HistoryCells>(recordsTable(records.value));
    // The header the main window shows, so the two exports of a download stay equal.
    const auto header = historyHeaderTexts();
    for (int c = 0; c < kGridColumns; ++c) cells->setCell(c, 0, header[static_cast<std::size_t>(c)]);
    model_->setTable(std::move(cells), kGridColumns);
    showStatus(tr("存储器%1: %2 条记录").arg(memoryLetter(d->row.memory)).arg(records.value.size()));
  } else {
    const auto& s = std::get<SessionEntry>(e);
    auto readings = std::make_shared<ReadingsTable>(*log_, s.row.id);
    readings->setHeader(readingHeaderTexts());
    // Said when the table meets it (the rows are read as they are shown), after the paint.
    const std::weak_ptr<ReadingsTable> failed = readings;
    readings->setFailureShown([this, failed] {
      QMetaObject::invokeMethod(
          this,
          [this, failed] {
            if (const auto table = failed.lock(); table && model_->table() == table) showStatus(readFailureText(*table));
          },
          Qt::QueuedConnection);
    });
    model_->setTable(readings, kReadingColumns);
    showStatus(tr("%1 条实时数据").arg(s.row.readingCount));
    if (!readings->readFailure().empty()) showStatus(readFailureText(*readings));
    // The trend of the session's end: as many readings as ten minutes hold at the fastest poll;
    // a reading that does not match its raw reply is not drawn.
    std::vector<std::pair<sorting::TrendTimeMs, std::pair<std::optional<double>, std::optional<double>>>> points;
    if (const auto last = log_->lastReadings(s.row.id, kTrendReadings); last.ok()) {
      for (const auto& r : last.value) {
        if (!log::matchesRawReply(r.reading)) continue;
        points.push_back({r.reading.hostTimeMs,
                          {r.reading.values.resistanceMilliohm.value, r.reading.values.voltageVolt.value}});
      }
    }
    trend_->setReadings(points);
    trend_->show();
    trend_->redrawTick();
  }
  detail_->resizeColumnsToContents();
}

QString LogWindow::readFailureText(const CellSource& table) const {
  if (const auto* readings = dynamic_cast<const ReadingsTable*>(&table); readings && !readings->damagedRows().empty()) {
    return tr("测量记录已损坏：第 %1 条实时数据与其原始数据不符，未导出。")
        .arg(fromUtf8(rowList(readings->damagedRows())));
  }
  const std::string_view failure = table.readFailure();
  return tr("读取测量记录失败，未导出: %1").arg(QString::fromUtf8(failure.data(), static_cast<qsizetype>(failure.size())));
}

void LogWindow::saved(const ExportResult& result, const CellSource& table) {
  if (!result.ok) {
    // The log failed under the table: that is what the operator must hear, not the file.
    if (!table.readFailure().empty()) {
      showStatus(readFailureText(table));
      return;
    }
    showStatus(exportFailureMessage(result).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    return;
  }
  const QString path = pathText(result.path);
  showStatus(tr("已保存 %1").arg(path));
  if (seams_.openFile) seams_.openFile(path);
}

void LogWindow::exportWorkbook() {
  if (shown_ < 0 || !model_->table()) {
    showStatus(tr("请先选择一个会话或一次下载"));
    return;
  }
  const Entry& e = entries_[static_cast<std::size_t>(shown_)];
  if (std::holds_alternative<DownloadEntry>(e)) {
    // The same export as the main window's, so the two workbooks of a download are equal.
    saved(SaveDateToExcel(*model_->table(), seams_.exportFolder), *model_->table());
  } else {
    saved(SaveTableWorkbook(*model_->table(), {1, kReadingColumns - 1}, seams_.exportFolder, "Data"),
          *model_->table());
  }
}

void LogWindow::exportCsv() {
  if (shown_ < 0 || !model_->table()) {
    showStatus(tr("请先选择一个会话或一次下载"));
    return;
  }
  const Entry& e = entries_[static_cast<std::size_t>(shown_)];
  const bool download = std::holds_alternative<DownloadEntry>(e);
  const ColumnRange columns = download ? ColumnRange{1, kGridColumns - 1} : ColumnRange{1, kReadingColumns - 1};
  saved(SaveTableCsv(*model_->table(), columns, seams_.exportFolder, "Data"), *model_->table());
}

}  // namespace varnodek
