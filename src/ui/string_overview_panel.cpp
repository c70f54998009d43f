// The overview's figures all come from the rounds' rules (round_overview, block_trend); this
// file only reads the string and draws: the list, and a chart of the block's readings, its
// fitted line and the replace level over the rounds' dates.
#include "ui/string_overview_panel.h"

#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QScatterSeries>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>

#include "maintenance/round_report.h"
#include "rounds/rounds_text.h"
#include "ui/round_bar_chart.h"
#include "ui/round_levels.h"
#include "util/translated_text.h"

namespace varnodek {

namespace {

// Loads one battery string's rounds, picks the newest round with readings and shows it as a
// summary, bars and a table, with the trend of one chosen block charted below. Data flows one way:
// show() fills the loaded string, its history and the overview, chooseRow derives the trend from
// them, and showRows and showTrend draw whatever is held, or an empty state. A change of language
// redraws from the same members without reading the store. Table rows and overview rows share
// their index, and the column order here is also that of the headers and cells.
enum OverviewColumn { kColPosition, kColBattery, kColR, kColPercent, kColMedian, kColLevel, kColLast, kColumnCount };

QString fromUtf8(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

StringOverviewPanel::StringOverviewPanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("StringOverview"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  summary_ = new QLabel(this);
  summary_->setObjectName(QStringLiteral("OverviewSummary"));
  summary_->setWordWrap(true);
  layout->addWidget(summary_);
  // The round's bars on top, the list worst first, the chosen block's trend below.
  auto* split = new QSplitter(Qt::Vertical, this);
  bars_ = new RoundBarChart(split);
  split->addWidget(bars_);
  table_ = new QTableWidget(0, kColumnCount, split);
  table_->setObjectName(QStringLiteral("OverviewBlocks"));
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setWordWrap(false);
  table_->verticalHeader()->hide();
  table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
  table_->horizontalHeader()->setStretchLastSection(true);
  // The captions must stand in the order of OverviewColumn, since headers assigns them by
  // position.
  texts_.headers(table_, {QT_TR_NOOP("节"), QT_TR_NOOP("电池编号"), QT_TR_NOOP("内阻 (mΩ)"), QT_TR_NOOP("高于基准"),
                          QT_TR_NOOP("高于中位数"), QT_TR_NOOP("状态"), QT_TR_NOOP("上次 (mΩ)")});
  split->addWidget(table_);
  auto* trendBox = new QWidget(split);
  auto* trendLayout = new QVBoxLayout(trendBox);
  trendLayout->setContentsMargins(0, 0, 0, 0);
  trendLabel_ = new QLabel(trendBox);
  trendLabel_->setObjectName(QStringLiteral("OverviewTrend"));
  trendLabel_->setWordWrap(true);
  trendLayout->addWidget(trendLabel_);
  chart_ = new QChartView(new QChart, trendBox);
  chart_->setRenderHint(QPainter::Antialiasing);
  chart_->setMinimumHeight(200);
  chart_->chart()->legend()->hide();
  trendLayout->addWidget(chart_, 1);
  split->addWidget(trendBox);
  split->setStretchFactor(0, 3);
  split->setStretchFactor(1, 3);
  split->setStretchFactor(2, 4);
  layout->addWidget(split, 1);
  // Connected while the table is still empty; from here on a change of the current cell, by mouse,
  // keyboard or code, redraws the trend.
  connect(table_, &QTableWidget::currentCellChanged, this, [this](int row) { chooseRow(row); });
  // Needs the table, bars and chart to exist. With nothing loaded yet, it also puts the panel into
  // its empty state.
  retranslate();
}

StringOverviewPanel::~StringOverviewPanel() = default;

void StringOverviewPanel::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange && summary_ != nullptr) retranslate();
  QWidget::changeEvent(event);
}

void StringOverviewPanel::retranslate() {
  texts_.retranslate();
  showRows();
  showTrend();
}

// Leaves chosenPosition_ alone, so the next show() tries to return to the same position.
void StringOverviewPanel::clear() {
  loaded_.reset();
  history_.reset();
  overview_.reset();
  trend_.reset();
  showRows();
  showTrend();
}

// Everything held is dropped first, so a null store, a failed load or a string that is not found
// all end in the empty state and not in the previous string's figures. Whenever overview_ is set,
// history_ and loaded_ are set too; chooseRow relies on that when it reads the alarms.
void StringOverviewPanel::show(log::MaintenanceRounds* store, log::RowId string, const maintenance::DayOf& dayOf) {
  overview_.reset();
  trend_.reset();
  history_.reset();
  loaded_.reset();
  if (store != nullptr) {
    auto loaded = maintenance::loadString(*store, string, dayOf);
    if (loaded.ok() && loaded.value) {
      loaded_ = std::move(*loaded.value);
      history_ = maintenance::historyOf(loaded_->row.string.blockCount, loaded_->rounds);
    }
  }
  if (history_ && history_->roundCount() > 0) {
    // A copy, so that dropping the chosen round below leaves the loaded settings as they were.
    // chooseRow uses the same copy, which keeps table and trend on one baseline.
    baselines_ = loaded_->baselines;
    // A chosen round no longer readable: the first complete round stands in, as in the walk.
    if (!rounds::baselineSettingsProblem(*history_, baselines_).empty()) baselines_.baselineRoundId.reset();
    // The newest round that measured something.
    for (std::size_t i = history_->roundCount(); i-- > 0;) {
      // With three rounds i runs 2, 1, 0; testing before the decrement keeps the unsigned index
      // from wrapping. A round that fails or has no rows is passed over for the next older one,
      // and if none qualifies overview_ stays empty.
      auto o = rounds::roundOverview(*history_, i, baselines_, loaded_->alarms);
      if (o.ok() && !o.rows.empty()) {
        overview_ = std::move(o);
        break;
      }
    }
  }
  showRows();
  // The block chosen before, or the worst.
  int row = overview_ && !overview_->rows.empty() ? 0 : -1;
  // If the position is not in this overview, row 0 stands, and chooseRow then records that row's
  // position as the chosen one.
  if (overview_ && chosenPosition_) {
    for (std::size_t r = 0; r < overview_->rows.size(); ++r)
      if (overview_->rows[r].position == *chosenPosition_) row = static_cast<int>(r);
  }
  // The table's signal is held back and chooseRow called directly: the trend is worked out once,
  // and also when the current cell does not change or there is no row to select.
  const QSignalBlocker quiet(table_);
  if (row >= 0) table_->setCurrentCell(row, 0);
  chooseRow(row);
}

// A negative row, which the table may report while it is being emptied, drops the trend but leaves
// chosenPosition_. That is how show() can still find the block after showRows has cleared the
// table.
void StringOverviewPanel::chooseRow(int row) {
  trend_.reset();
  if (overview_ && history_ && row >= 0 && row < static_cast<int>(overview_->rows.size())) {
    const auto& r = overview_->rows[static_cast<std::size_t>(row)];
    chosenPosition_ = r.position;
    // Asks by position and battery number together. If the calculation fails, trend_ stays empty
    // and showTrend falls back to its prompt.
    auto t =
        rounds::blockTrend(*history_, r.position, r.batteryId, baselines_, loaded_->alarms, rounds::TrendSettings{});
    if (t.ok()) trend_ = std::move(t);
  }
  showTrend();
}

void StringOverviewPanel::showRows() {
  // Comes before the early return so that old rows vanish when there is nothing to show; the table
  // deletes their items itself.
  table_->setRowCount(0);
  if (!overview_ || !history_) {
    summary_->setText(tr("还没有巡检数据。"));
    bars_->show(std::nullopt);
    return;
  }
  bars_->show(maintenance::roundBarChart(*overview_, history_->blockCount()));
  const auto& o = *overview_;
  // The overview names its round by index into the history it was made from, so the two must be
  // replaced together.
  const auto& round = history_->round(o.round);
  summary_->setText(tr("%1 的巡检：OK %2 节，注意 %3 节，更换 %4 节，未测 %5 节；中位数 %6 mΩ")
                        .arg(QString::fromStdString(rounds::dayText(static_cast<double>(round.dateDays))))
                        .arg(o.counts.ok)
                        .arg(o.counts.check)
                        .arg(o.counts.replace)
                        .arg(o.counts.skipped)
                        .arg(o.medianMilliohm ? QString::number(*o.medianMilliohm, 'f', 3) : QStringLiteral("-")));
  table_->setRowCount(static_cast<int>(o.rows.size()));
  // Table row i must remain overview row i, because chooseRow uses the row number as an index.
  // Sorting in the table would break this.
  for (std::size_t i = 0; i < o.rows.size(); ++i) {
    const auto& r = o.rows[i];
    // The order follows OverviewColumn, which the alignment and colour tests below rely on. A
    // block without an earlier reading gets an empty last cell, not a zero.
    const QString cells[kColumnCount] = {
        QString::number(r.position),
        fromUtf8(r.batteryId),
        QString::number(r.resistanceMilliohm, 'f', 3),
        signedPercentText(r.percentAboveBaseline),
        signedPercentText(r.percentAboveMedian),
        translated(rounds::levelName(r.judgement.level)),
        r.previousResistanceMilliohm ? QString::number(*r.previousResistanceMilliohm, 'f', 3) : QString()};
    for (int c = 0; c < kColumnCount; ++c) {
      auto* item = new QTableWidgetItem(cells[c]);
      item->setTextAlignment(c == kColBattery || c == kColLevel ? Qt::AlignLeft | Qt::AlignVCenter
                                                                : Qt::AlignRight | Qt::AlignVCenter);
      if (c == kColLevel) item->setForeground(QColor(levelTextColour(r.judgement.level)));
      table_->setItem(static_cast<int>(i), c, item);
    }
  }
  table_->resizeColumnsToContents();
}

// Rebuilds the chart from nothing at each call, so no series or axis of the previous block can
// linger.
void StringOverviewPanel::showTrend() {
  QChart* chart = chart_->chart();
  chart->removeAllSeries();
  // axes() returns a list of its own, so removing while looping is fine. removeAxis hands the axis
  // back to the caller, hence the delete; removeAllSeries deletes the series itself.
  for (QAbstractAxis* axis : chart->axes()) {
    chart->removeAxis(axis);
    delete axis;
  }
  if (!trend_) {
    trendLabel_->setText(overview_ ? tr("选择一节电池查看其趋势。") : QString());
    return;
  }
  const auto& t = *trend_;
  QString text = tr("第 %1 节 %2：%3 次巡检").arg(t.position).arg(fromUtf8(t.batteryId)).arg(t.points.size());
  // The slope is held per day and shown per month of 30.4375 days, which is 365.25 / 12. A slope
  // of 0.002 mΩ a day gives 0.060875 and reads 0.061.
  if (t.fit)
    text += tr("；拟合最近 %1 次，每月 %2 mΩ")
                .arg(t.fit->points)
                .arg(QString::number(t.fit->slopeMilliohmPerDay * 30.4375, 'f', 3));
  text += QStringLiteral("\n") + translated(t.forecastText());
  trendLabel_->setText(text);

  // Days since 1970 on the time axis at noon UTC: the axis shows local time, and noon is
  // the same date in every time zone but the farthest ones.
  const auto ms = [](double days) { return (days + 0.5) * 86'400'000.0; };
  auto* axisX = new QDateTimeAxis;
  auto* axisY = new QValueAxis;
  axisX->setFormat(QStringLiteral("yyyy-MM-dd"));
  axisY->setTitleText(tr("内阻 (mΩ)"));
  // The chart takes ownership of both axes here. They have to be in the chart before a series can
  // be attached to them.
  chart->addAxis(axisX, Qt::AlignBottom);
  chart->addAxis(axisY, Qt::AlignLeft);
  double minX = 0, maxX = 0, minY = 0, maxY = 0;
  bool any = false;
  // Grows the bounds of what is drawn, with x in days; ms() converts only when a value goes to the
  // chart. The first call sets both ends, so the initial zeros never count as data.
  const auto extend = [&](double x, double y) {
    if (!any) {
      minX = maxX = x;
      minY = maxY = y;
      any = true;
    }
    minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
  };
  auto* dots = new QScatterSeries;
  dots->setMarkerSize(9);
  dots->setColor(QColor(0, 90, 200));
  for (const auto& p : t.points) {
    dots->append(ms(static_cast<double>(p.dateDays)), p.resistanceMilliohm);
    extend(static_cast<double>(p.dateDays), p.resistanceMilliohm);
  }
  // The line from its first point to the crossing when one is dated, else to its last point.
  if (t.fit && t.fitFrom < t.points.size()) {
    const double from = static_cast<double>(t.points[t.fitFrom].dateDays);
    double to = static_cast<double>(t.points.back().dateDays);
    // Taking the later of the two dates keeps the line from stopping short of the last reading.
    // With the last reading on day 20000 and a crossing on day 20400, it runs to 20400; if the
    // level is already crossed, it ends at 20000.
    if (t.crossing && t.crossing->status == rounds::CrossingStatus::Found && !t.crossedAlready)
      to = std::max(to, t.crossing->days);
    auto* line = new QLineSeries;
    line->setColor(QColor(90, 90, 90));
    line->append(ms(from), t.fit->at(from));
    line->append(ms(to), t.fit->at(to));
    // Brings a future crossing into view. The near end needs no call for its date, which is that
    // of a reading already counted.
    extend(to, t.fit->at(to));
    chart->addSeries(line);
    line->attachAxis(axisX);
    line->attachAxis(axisY);
  }
  // Drawn after the readings and the fit have set the bounds, so the dashed level spans the full
  // width, up to a dated crossing. Being flat, it needs only one call to extend.
  if (t.replaceLevelMilliohm && any) {
    auto* level = new QLineSeries;
    QPen pen(QColor(levelTextColour(rounds::AlarmLevel::Replace)));
    pen.setStyle(Qt::DashLine);
    level->setPen(pen);
    level->append(ms(minX), *t.replaceLevelMilliohm);
    level->append(ms(maxX), *t.replaceLevelMilliohm);
    extend(minX, *t.replaceLevelMilliohm);
    chart->addSeries(level);
    level->attachAxis(axisX);
    level->attachAxis(axisY);
  }
  // Added after the lines so that the dots lie on top of them. A series must be in the chart
  // before attachAxis can work.
  chart->addSeries(dots);
  dots->attachAxis(axisX);
  dots->attachAxis(axisY);
  // The margin is 5% of the span on each side, and the floor of 30 days keeps a single date from
  // giving an axis of no width: one reading on day 20000 is shown from 19998.5 to 20001.5.
  const double spanX = std::max(maxX - minX, 30.0);
  axisX->setRange(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(ms(minX - spanX * 0.05)), Qt::UTC),
                  QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(ms(maxX + spanX * 0.05)), Qt::UTC));
  axisX->setTickCount(5);
  // Same idea with 10% margins and a floor of 0.1 mΩ: values from 0.3 to 0.5 give an axis from
  // 0.28 to 0.52, and a lone 0.3 gives 0.29 to 0.31. The lower end is never set below zero.
  const double spanY = std::max(maxY - minY, 0.1);
  axisY->setRange(std::max(0.0, minY - spanY * 0.1), maxY + spanY * 0.1);
}

QString StringOverviewPanel::summaryText() const { return summary_->text(); }
QString StringOverviewPanel::trendText() const { return trendLabel_->text(); }

}  // namespace varnodek
