// A battery's report: the record's summary as key-value lines, a chart of R over the current
// captures and one of the capacity results when there are any, then the history's table.
#include "records/battery_report.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <vector>

#include "log/battery_records.h"
#include "log/pack_id.h"
#include "records/battery_tables.h"
#include "records/report_text.h"
#include "table/log_tables.h"

namespace varnodek::records {

namespace {

// Turns one battery's stored record and history into a printable document. batteryReport finishes
// its reads, the session lookup for a bench name included, before the document is made, and leaves
// at the first one that fails, so no half-filled report comes back. Then addRecord, addCharts and
// addHistory each append their part to the same document; the order of the calls is the order on
// paper. The empty struct only lends its tr to the free functions here.
struct BatteryReport {
  Q_DECLARE_TR_FUNCTIONS(BatteryReport)
};

using report_text::fixed;
using report_text::fromUtf8;
// The unit goes through fromUtf8 because "mΩ" and "°C" hold characters outside ASCII, which would
// be garbled if read as Latin-1. The dash depends on the optional, not on the number: a measured 0
// still prints as a figure.
QString withUnit(const std::optional<double>& v, int decimals, const char* unit) {
  return v ? fixed(*v, decimals) + QLatin1Char(' ') + QString::fromUtf8(unit) : QStringLiteral("—");
}
QString timeText(const std::optional<log::TimeMs>& ms) {
  return ms ? fromUtf8(localStampText(*ms)) : QStringLiteral("—");
}
QString shown(const std::string& s) { return s.empty() ? QStringLiteral("—") : fromUtf8(s); }

void addRecord(report::ReportDocument& doc, const log::BatterySummary& b) {
  QString pack = QStringLiteral("—");
  // Group and position mean something only together with a pack ID, so without one the whole entry
  // stays a dash.
  if (b.packId)
    pack = BatteryReport::tr("%1，第 %2 组第 %3 节")
               .arg(fromUtf8(log::packIdText(*b.packId)))
               .arg(b.packGroup)
               .arg(b.packPosition);
  doc.addHeading(BatteryReport::tr("档案"));
  // Where one entry joins three values, each has its own dash: a battery with R and V but no
  // temperature still shows the first two.
  doc.addKeyValues({
      {BatteryReport::tr("电池编号"), fromUtf8(b.cellId)},
      {BatteryReport::tr("型号"), shown(b.model)},
      {BatteryReport::tr("标称容量"), withUnit(b.nominalCapacityMilliampHour, 0, "mAh")},
      {BatteryReport::tr("状态"), fromUtf8(stateText(b.state))},
      {BatteryReport::tr("等级"), b.grade ? shown(*b.grade) : QStringLiteral("—")},
      {BatteryReport::tr("电池组"), pack},
      {BatteryReport::tr("位置"), shown(b.location)},
      {BatteryReport::tr("备注"), shown(b.notes)},
      {BatteryReport::tr("建档时间"), timeText(b.createdMs)},
      {BatteryReport::tr("内阻 / 电压 / 温度"), withUnit(b.resistanceMilliohm, 3, "mΩ") + QStringLiteral(" / ") +
                                                    withUnit(b.voltageVolt, 3, "V") + QStringLiteral(" / ") +
                                                    withUnit(b.temperatureCelsius, 1, "°C")},
      {BatteryReport::tr("最后采集"), timeText(b.capturedMs)},
      {BatteryReport::tr("容量 / 能量 / 直流内阻"), withUnit(b.capacityMilliampHour, 0, "mAh") + QStringLiteral(" / ") +
                                                        withUnit(b.energyWattHour, 2, "Wh") + QStringLiteral(" / ") +
                                                        withUnit(b.dcResistanceMilliohm, 2, "mΩ")},
      {BatteryReport::tr("自放电"), withUnit(b.selfDischargeMillivoltPerDay, 2, "mV/d")},
      {BatteryReport::tr("最后测量"), timeText(b.lastMeasuredMs)},
  });
}

void addCharts(report::ReportDocument& doc, const std::vector<log::BatteryEvent>& events) {
  report::LineSeries r{BatteryReport::tr("内阻"), QColor(21, 101, 192), {}};
  report::LineSeries capacity{BatteryReport::tr("容量"), QColor(46, 125, 50), {}};
  for (const log::BatteryEvent& e : events) {
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(e.atMs);
    // Captures with removed set give no point, nor do capacity events without a capacity value.
    // Resistances from self-discharge checks and round takes are not drawn.
    if (e.kind == log::BatteryEventKind::kCapture && !e.capture.removed)
      r.points.push_back({at, e.capture.capture.resistanceMilliohm});
    else if (e.kind == log::BatteryEventKind::kCapacity && e.capacity.result.capacityMilliampHour)
      capacity.points.push_back({at, *e.capacity.result.capacityMilliampHour});
  }
  doc.addHeading(BatteryReport::tr("变化曲线"));
  report::LineChart rChart{BatteryReport::tr("内阻随时间"), BatteryReport::tr("内阻 (mΩ)"), {std::move(r)}};
  doc.addLineChart(std::move(rChart), 60);
  // Tested before the series is moved into its chart. The R chart is added even without points,
  // the capacity chart only with at least one.
  if (!capacity.points.empty()) {
    report::LineChart cChart{BatteryReport::tr("容量随时间"), BatteryReport::tr("容量 (mAh)"), {std::move(capacity)}};
    doc.addLineChart(std::move(cChart), 60);
  }
}

// The history as 电池档案 shows it, without the row numbers.
void addHistory(report::ReportDocument& doc, const std::vector<log::BatteryEvent>& events) {
  // Events of several benches (read from a server) say which bench, beside their source.
  const bool withBench =
      std::any_of(events.begin(), events.end(), [](const log::BatteryEvent& e) { return !e.bench.empty(); });
  // Built with the same withBench as the shares and the alignment below; all three must agree on
  // whether the extra column is there.
  const TextTable history = batteryHistoryTable(events, withBench);
  // 时间, 事件, 来源, [工作台,] 内阻, 电压, 温度, 容量, 自放电, 等级, 说明
  std::vector<double> shares = {3.2, 2.7, 2.5, 1.6, 1.5, 1.3, 1.6, 1.6, 1.2, 3.2};
  // Shares leave out the row number, so index 3 is table column 4, the one right after the source.
  if (withBench) shares.insert(shares.begin() + 3, 2.2);
  // Five number columns start here, resistance to self-discharge: 4 to 8 without the bench, 5 to 9
  // with it.
  const int firstNumber = withBench ? 5 : 4;
  report::ReportTable t;
  for (int c = 1; c < history.columnCount(); ++c) {
    const bool number = c >= firstNumber && c <= firstNumber + 4;
    // A column added to the table without a share here gets 1 instead of a read past the end.
    const double share = c - 1 < static_cast<int>(shares.size()) ? shares[static_cast<std::size_t>(c - 1)] : 1;
    t.columns.push_back({fromUtf8(history.cell(c, 0)), share, number ? Qt::AlignRight : Qt::AlignLeft});
  }
  // Row 0 is the header, used for the column titles above, so the data starts at 1.
  for (int row = 1; row < history.rowCount(); ++row) {
    QStringList cells;
    for (int c = 1; c < history.columnCount(); ++c) cells << fromUtf8(history.cell(c, row));
    t.rows.push_back(std::move(cells));
  }
  doc.addHeading(BatteryReport::tr("历史"));
  if (t.rows.empty()) {
    doc.addParagraph(BatteryReport::tr("没有记录。"));
    return;
  }
  doc.addTable(std::move(t));
}

}  // namespace

log::LogResult<std::optional<report::ReportDocument>> batteryReport(log::MeasurementLog& log, const std::string& cellId,
                                                                    const ReportFacts& facts, const QDateTime& madeAt) {
  log::LogResult<std::optional<report::ReportDocument>> out;
  log::BatteryRecords* records = log.batteryRecords();
  if (records == nullptr) return {{}, log::LogError{"read the battery", "the log holds no battery records"}};
  const auto battery = records->battery(cellId);
  if (!battery.ok()) return {{}, battery.error};
  // No record is not an error: out still has an empty value and no error, which callers must tell
  // apart from a failed read.
  if (!battery.value) return out;
  const auto events = records->batteryHistory(cellId);
  if (!events.ok()) return {{}, events.error};

  report::ReportTitle title;
  title.what = BatteryReport::tr("电池档案 %1").arg(fromUtf8(cellId));
  title.when = madeAt;
  title.bench = facts.bench;
  // The bench given by the caller wins. Only without one is it looked up from the session that
  // graded the battery; if no session matches, the title has no bench, but a failed lookup fails
  // the report.
  if (title.bench.isEmpty() && battery.value->gradingSession) {
    const auto sessions = log.sortSessions(log::LogFilter{});
    if (!sessions.ok()) return {{}, sessions.error};
    for (const log::SortSessionRow& s : sessions.value)
      if (s.id == *battery.value->gradingSession) title.bench = fromUtf8(s.bench);
  }
  title.operatorName = facts.operatorName;
  // The title is handed over here, so all its fields must be set before this line.
  report::ReportDocument doc(title, facts.paper);
  addRecord(doc, *battery.value);
  addCharts(doc, events.value);
  addHistory(doc, events.value);
  out.value = std::move(doc);
  return out;
}

}  // namespace varnodek::records
