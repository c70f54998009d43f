// A round's report: every figure comes from the rounds' rules through the judged round; this
// file only lays them out. Blocks are listed by position, as they are walked; those to act
// on come first, worst first, as the window's overview lists them.
#include "maintenance/round_report.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <algorithm>
#include <map>

#include "rounds/rounds_text.h"
#include "util/translated_text.h"

namespace varnodek::maintenance {

namespace {

// Holds nothing. It gives the free functions here a translation context, which tr needs a class
// for.
struct RoundReport {
  Q_DECLARE_TR_FUNCTIONS(RoundReport)
};

QString fromUtf8(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
QString fixed(double v, int decimals) { return QString::fromStdString(rounds::fixedText(v, decimals)); }
// The unit is added only to a value that is there; a missing one becomes a dash alone. Table cells
// pass an empty unit, which still picks this overload, because their unit stands in the column
// heading.
QString fixed(const std::optional<double>& v, int decimals, const QString& unit) {
  return v ? fixed(*v, decimals) + unit : QStringLiteral("—");
}
// The plus is chosen by the value before rounding, and zero gets one as well.
QString signedPercent(double v) {
  return (v >= 0 ? QStringLiteral("+") : QString()) + fixed(v, 1) + QStringLiteral(" %");
}
QString timeText(log::TimeMs ms) {
  return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}
QString dayText(std::int64_t days) { return QString::fromStdString(rounds::dayText(static_cast<double>(days))); }
QString levelText(rounds::AlarmLevel level) { return translated(rounds::levelName(level)); }

QColor levelColour(rounds::AlarmLevel level) {
  switch (level) {
    case rounds::AlarmLevel::Ok: return {60, 150, 60};
    case rounds::AlarmLevel::Check: return {230, 140, 20};
    case rounds::AlarmLevel::Replace: return {210, 30, 30};
  }
  // Reached only by a value outside the three levels, which is then coloured as Ok.
  return {60, 150, 60};
}

QString stateText(log::RoundState state) {
  switch (state) {
    case log::RoundState::kRunning: return RoundReport::tr("进行中");
    case log::RoundState::kPaused: return RoundReport::tr("已暂停");
    // Breaks to the return below, so a state value outside the enum also reads as completed.
    case log::RoundState::kFinished: break;
  }
  return RoundReport::tr("已完成");
}

QString countsText(const rounds::LevelCounts& c) {
  return RoundReport::tr("OK %1，注意 %2，更换 %3，未测 %4").arg(c.ok).arg(c.check).arg(c.replace).arg(c.skipped);
}

// The findings keep the order the rules gave them. A judgement without findings gives an empty
// text.
QString whyText(const rounds::Judgement& j) {
  QStringList parts;
  for (const rounds::Finding& f : j.findings) parts << translated(f.text());
  return parts.join(QStringLiteral("；"));
}

// Reads j.loaded without a test, as addBlocks and the others read their parts: roundReport has to
// check the judged round before it calls any of them. A round with no end time shows its state in
// the end row instead.
void addString(report::ReportDocument& doc, const JudgedRound& j) {
  const log::StringRow& s = j.loaded->row;
  const log::RoundRow& r = j.round;
  const rounds::AlarmSettings& a = j.loaded->alarms;
  std::vector<std::pair<QString, QString>> pairs = {
      {RoundReport::tr("站点"), fromUtf8(s.siteName)},
      {RoundReport::tr("电池组"), fromUtf8(s.string.name)},
      {RoundReport::tr("节数"), QString::number(s.string.blockCount)},
      {RoundReport::tr("型号"), s.string.blockModel.empty() ? QStringLiteral("—") : fromUtf8(s.string.blockModel)},
      {RoundReport::tr("标称电压"), fixed(s.string.nominalVoltageVolt, 2, QStringLiteral(" V"))},
      {RoundReport::tr("开始"), timeText(r.startedMs)},
      {RoundReport::tr("结束"), r.endedMs ? timeText(*r.endedMs) : stateText(r.state)},
      {RoundReport::tr("浮充电压"), fixed(r.figures.floatVoltageVolt, 2, QStringLiteral(" V"))},
      {RoundReport::tr("浮充电流"), fixed(r.figures.floatCurrentAmpere, 2, QStringLiteral(" A"))},
      {RoundReport::tr("室温"), fixed(r.figures.roomTemperatureCelsius, 1, QStringLiteral(" °C"))},
      {RoundReport::tr("报警限"), RoundReport::tr("注意：高于基准 %1 %，更换：高于基准 %2 %")
                                      .arg(fixed(a.checkPercent, 1), fixed(a.replacePercent, 1))},
      {RoundReport::tr("结果"), countsText(j.overview.counts)},
      {RoundReport::tr("本次中位数"), fixed(j.overview.medianMilliohm, 3, QStringLiteral(" mΩ"))},
  };
  doc.addKeyValues(std::move(pairs));
}

void addToActOn(report::ReportDocument& doc, const JudgedRound& j) {
  doc.addHeading(RoundReport::tr("需检查或更换的电池"));
  report::ReportTable t;
  t.columns = {{RoundReport::tr("节"), 1, Qt::AlignRight},
               {RoundReport::tr("电池编号"), 3},
               {RoundReport::tr("内阻(mΩ)"), 2, Qt::AlignRight},
               {RoundReport::tr("高于基准"), 2, Qt::AlignRight},
               {RoundReport::tr("状态"), 1.5},
               {RoundReport::tr("原因"), 7}};
  // Filtered but not sorted here, so the order is the overview's own. Skipped blocks are not among
  // these rows and appear in the full list alone.
  for (const rounds::BlockRow& b : j.overview.rows)
    if (b.judgement.level != rounds::AlarmLevel::Ok)
      t.rows.push_back({QString::number(b.position), fromUtf8(b.batteryId), fixed(b.resistanceMilliohm, 3),
                        signedPercent(b.percentAboveBaseline), levelText(b.judgement.level), whyText(b.judgement)});
  // A sentence takes the place of a table that would have headings and no rows.
  if (t.rows.empty()) {
    doc.addParagraph(RoundReport::tr("没有需要检查或更换的电池。"));
    return;
  }
  doc.addTable(std::move(t));
}

void addBlocks(report::ReportDocument& doc, const JudgedRound& j) {
  doc.addHeading(RoundReport::tr("各节电池"));
  report::ReportTable t;
  t.columns = {{RoundReport::tr("节"), 1, Qt::AlignRight},           {RoundReport::tr("电池编号"), 2.8},
               {RoundReport::tr("内阻(mΩ)"), 2, Qt::AlignRight},     {RoundReport::tr("电压(V)"), 2, Qt::AlignRight},
               {RoundReport::tr("基准(mΩ)"), 2, Qt::AlignRight},     {RoundReport::tr("高于基准"), 2, Qt::AlignRight},
               {RoundReport::tr("高于中位数"), 2.4, Qt::AlignRight}, {RoundReport::tr("状态"), 1.5},
               {RoundReport::tr("上次(mΩ)"), 2, Qt::AlignRight},     {RoundReport::tr("基准来源"), 2.3}};
  // The map brings measured and skipped blocks together and sorts them by position: rows for 7 and
  // 2 with block 4 skipped come out as 2, 4, 7.
  std::map<int, QStringList> byPosition;
  for (const rounds::BlockRow& b : j.overview.rows)
    byPosition[b.position] = {QString::number(b.position),
                              fromUtf8(b.batteryId),
                              fixed(b.resistanceMilliohm, 3),
                              fixed(b.voltageVolt, 3),
                              fixed(b.baseline.resistanceMilliohm, 3),
                              signedPercent(b.percentAboveBaseline),
                              signedPercent(b.percentAboveMedian),
                              levelText(b.judgement.level),
                              fixed(b.previousResistanceMilliohm, 3, QString()),
                              translated(rounds::baselineSourceName(b.baseline.source))};
  // The five empty cells after the battery's ID stand for resistance, voltage, baseline and the
  // two percentages, which puts the not-measured mark under the state column. A column added
  // before that one needs another empty cell here.
  for (const rounds::SkippedBlock& s : j.overview.skipped)
    byPosition[s.position] = {
        QString::number(s.position), fromUtf8(s.batteryId), QString(), QString(), QString(), QString(), QString(),
        RoundReport::tr("未测")};
  for (auto& [position, row] : byPosition) t.rows.push_back(std::move(row));
  doc.addTable(std::move(t));
}

void addComparison(report::ReportDocument& doc, const JudgedRound& j) {
  doc.addHeading(RoundReport::tr("与上次巡检比较"));
  if (!j.previous || !j.overview.previousRound) {
    doc.addParagraph(RoundReport::tr("这是该电池组的第一次巡检。"));
    return;
  }
  const rounds::RoundOverview& before = *j.previous;
  // previousRound is an index into this history, not a round id, so it has to be looked up in the
  // same j.history the overview was made from.
  const rounds::Round& round = j.history->round(*j.overview.previousRound);
  doc.addKeyValues({{RoundReport::tr("上次巡检"), dayText(round.dateDays)},
                    {RoundReport::tr("上次结果"), countsText(before.counts)},
                    {RoundReport::tr("上次中位数"), fixed(before.medianMilliohm, 3, QStringLiteral(" mΩ"))}});
  // The blocks whose level moved or whose battery was replaced, worst first.
  report::ReportTable t;
  t.columns = {{RoundReport::tr("节"), 1, Qt::AlignRight},
               {RoundReport::tr("电池编号"), 3},
               {RoundReport::tr("上次(mΩ)"), 2, Qt::AlignRight},
               {RoundReport::tr("本次(mΩ)"), 2, Qt::AlignRight},
               {RoundReport::tr("变化(mΩ)"), 2, Qt::AlignRight},
               {RoundReport::tr("上次状态"), 1.5},
               {RoundReport::tr("本次状态"), 1.5},
               {RoundReport::tr("说明"), 3}};
  for (const rounds::BlockRow& b : j.overview.rows) {
    // A block with no previous level cannot have moved, so it is listed only if its battery was
    // replaced. A block whose resistance changed within the same level is left out.
    const bool moved = b.previousLevel && *b.previousLevel != b.judgement.level;
    if (!moved && !b.replacedSinceLastRound) continue;
    // The change gets a plus from zero upwards and a dash when there is none, and a missing
    // previous level is a dash too, so a replaced battery can be listed without earlier figures.
    t.rows.push_back({QString::number(b.position), fromUtf8(b.batteryId),
                      fixed(b.previousResistanceMilliohm, 3, QString()), fixed(b.resistanceMilliohm, 3),
                      b.changeMilliohm
                          ? (*b.changeMilliohm >= 0 ? QStringLiteral("+") : QString()) + fixed(*b.changeMilliohm, 3)
                          : QStringLiteral("—"),
                      b.previousLevel ? levelText(*b.previousLevel) : QStringLiteral("—"), levelText(b.judgement.level),
                      b.replacedSinceLastRound ? RoundReport::tr("上次后已更换") : QString()});
  }
  if (t.rows.empty()) {
    doc.addParagraph(RoundReport::tr("与上次相比，没有电池的状态改变。"));
    return;
  }
  doc.addTable(std::move(t));
}

}  // namespace

// Makes one series for each level, all as long as the string, and puts a block's resistance into
// the series of its level alone, so the bar takes that level's colour. The other two series stay 0
// at that place.
report::BarChart roundBarChart(const rounds::RoundOverview& overview, int blockCount) {
  report::BarChart chart;
  chart.title = RoundReport::tr("本次巡检各节内阻");
  chart.xTitle = RoundReport::tr("节");
  chart.yTitle = RoundReport::tr("内阻 (mΩ)");
  // Held to the range the rules allow: a negative count gives an empty chart, and one above
  // kMaxBlocks is cut to it.
  const int count = std::clamp(blockCount, 0, rounds::kMaxBlocks);
  // The level's numeric value is used below as the index into chart.series, so this order has to
  // match the enum's. A new level needs its place in this list as well.
  for (const rounds::AlarmLevel level :
       {rounds::AlarmLevel::Ok, rounds::AlarmLevel::Check, rounds::AlarmLevel::Replace})
    chart.series.push_back(
        {levelText(level), levelColour(level), std::vector<double>(static_cast<std::size_t>(count), 0)});
  // A block that was not measured keeps 0 here and in the three series, but still has its
  // category.
  chart.marks.assign(static_cast<std::size_t>(count), 0);
  chart.marksName = RoundReport::tr("基准");
  chart.marksColour = QColor(40, 40, 40);
  for (int p = 1; p <= count; ++p) chart.categories.push_back(QString::number(p));
  for (const rounds::BlockRow& b : overview.rows) {
    // Rows outside the chart are left out, as they would write past the series. Position 5 goes to
    // index 4.
    if (b.position < 1 || b.position > count) continue;
    const auto at = static_cast<std::size_t>(b.position - 1);
    chart.series[static_cast<std::size_t>(b.judgement.level)].values[at] = b.resistanceMilliohm;
    chart.marks[at] = b.baseline.resistanceMilliohm;
  }
  return chart;
}

report::ReportDocument roundReport(const JudgedRound& j, const RoundReportFacts& facts) {
  report::ReportTitle title;
  title.what =
      RoundReport::tr("巡检 %1/%2（%3）").arg(fromUtf8(j.round.siteName), fromUtf8(j.round.stringName)).arg(j.round.id);
  title.when = QDateTime::fromMSecsSinceEpoch(j.round.startedMs);
  title.bench = facts.bench;
  // A name given with the facts goes before the one stored with the round.
  title.operatorName = facts.operatorName.isEmpty() ? fromUtf8(j.round.operatorName) : facts.operatorName;
  report::ReportDocument doc(title, facts.paper);
  // The title is made before this test, so an unreadable round still gives a document that says
  // so. Past it, loaded and history are there for the sections below to read directly.
  if (!j.ok() || !j.loaded || !j.history) {
    doc.addParagraph(RoundReport::tr("该巡检无法读取。"));
    return doc;
  }
  addString(doc, j);
  // The block count comes from the history and not from the overview's rows, so skipped blocks
  // keep their place on the axis.
  doc.addBarChart(roundBarChart(j.overview, j.history->blockCount()));
  addToActOn(doc, j);
  addComparison(doc, j);
  addBlocks(doc, j);
  return doc;
}

}  // namespace varnodek::maintenance
