// A session's report: the cells it holds now (neither taken back nor retested since), graded
// as captured; the grades in the profile's order with Reject last.
#include "records/session_report.h"

#include <QCoreApplication>
#include <algorithm>
#include <utility>
#include <vector>

#include "records/report_text.h"
#include "sorting/histogram.h"
#include "sorting/statistics.h"
#include "workbench/profile_json.h"

namespace varnodek::records {

namespace {

// Turns one logged session into a printable document; this struct only lends tr() its translation
// context. sessionReport finds the session, keeps its current captures and adds the sections in
// printed order, with addSummary writing the statistics and addHistogramBars the chart's bars. Two
// sets of parallel vectors tie it together: resistances, voltages and grades share the index of a
// cell, and grade names, colours and chart series share the index of a grade.
struct SessionReport {
  Q_DECLARE_TR_FUNCTIONS(SessionReport)
};

using report_text::fixed;
using report_text::fromUtf8;
using report_text::timeText;

void addSummary(report::ReportDocument& doc, const log::SortSessionRow& row, const std::vector<double>& r,
                const std::vector<double>& v) {
  std::vector<std::pair<QString, QString>> facts = {
      {SessionReport::tr("开始"), timeText(row.startedMs)},
      {SessionReport::tr("结束"), row.finishedMs ? timeText(*row.finishedMs) : SessionReport::tr("未结束")},
      {SessionReport::tr("电池数"), QString::number(r.size())}};
  // A session without cells has no mean or extremes, so it shows only its times and a count of 0.
  if (!r.empty()) {
    const sorting::Summary sr = sorting::summarize(r);
    const sorting::Summary sv = sorting::summarize(v);
    // The sample deviation is optional, since a single value has none; a dash then stands in its
    // place.
    const QString sd = sr.sampleSd ? fixed(*sr.sampleSd, 3) : QStringLiteral("—");
    facts.push_back({SessionReport::tr("内阻 平均 / 标准差 (mΩ)"), fixed(sr.mean, 3) + QStringLiteral(" / ") + sd});
    facts.push_back(
        {SessionReport::tr("内阻 最小 / 最大 / 极差 (mΩ)"),
         fixed(sr.min, 3) + QStringLiteral(" / ") + fixed(sr.max, 3) + QStringLiteral(" / ") + fixed(sr.range, 3)});
    facts.push_back(
        {SessionReport::tr("电压 平均 / 最小 / 最大 (V)"),
         fixed(sv.mean, 3) + QStringLiteral(" / ") + fixed(sv.min, 3) + QStringLiteral(" / ") + fixed(sv.max, 3)});
  }
  doc.addHeading(SessionReport::tr("统计"));
  doc.addKeyValues(std::move(facts));
}

}  // namespace

// The chart's series must be in place before the call, with no edges or values yet: the bars are
// appended to the series found there. Afterwards each series has one value fewer than there are
// edges.
void addHistogramBars(report::BarChart& chart, const sorting::Histogram& h) {
  // Far values' own bins sit at the ends, as the workbench shows them. A far bin spans only its
  // own values (one value: no width at all), so it is drawn at least a bulk bin wide, outwards.
  std::vector<std::pair<double, double>> spans;
  std::vector<const sorting::HistogramBin*> bins;
  if (h.below) {
    bins.push_back(&*h.below);
    // The outer edge moves left when the bin is too narrow: a lone value at 10 with a bulk width
    // of 0.5 is drawn from 9.5 to 10.
    spans.emplace_back(std::min(h.below->from, h.below->to - h.width), h.below->to);
  }
  for (const sorting::HistogramBin& b : h.bins) {
    bins.push_back(&b);
    spans.emplace_back(b.from, b.to);
  }
  if (h.above) {
    bins.push_back(&*h.above);
    // The mirror of the lower bin: a lone value at 30 with a width of 0.5 is drawn from 30 to
    // 30.5.
    spans.emplace_back(h.above->from, std::max(h.above->to, h.above->from + h.width));
  }
  for (std::size_t i = 0; i < bins.size(); ++i) {
    const auto [from, to] = spans[i];
    if (chart.binEdges.empty()) {
      // With edges 9.5 and 10 so far and the next bin starting at 12, this adds the edge 12 and a
      // zero in each series for the stretch from 10 to 12. Bins that touch share their edge and
      // add nothing here.
      chart.binEdges.push_back(from);
    } else if (chart.binEdges.back() < from) {
      // The gap between the bulk and a far bin: an empty bar, so the axis stays true.
      chart.binEdges.push_back(from);
      for (report::BarSeries& s : chart.series) s.values.push_back(0);
    }
    // Edges never run backwards, even if rounding puts a bin's end just below the last edge.
    chart.binEdges.push_back(std::max(to, chart.binEdges.back()));
    // A series whose grade has no count in this bin still gets a 0; skipping it would shift its
    // later bars to the left.
    for (std::size_t g = 0; g < chart.series.size(); ++g)
      chart.series[g].values.push_back(g < bins[i]->counts.size() ? static_cast<double>(bins[i]->counts[g]) : 0);
  }
}

log::LogResult<std::optional<report::ReportDocument>> sessionReport(log::MeasurementLog& log, log::RowId session,
                                                                    const ReportFacts& facts) {
  log::LogResult<std::optional<report::ReportDocument>> out;
  const auto sessions = log.sortSessions(log::LogFilter{});
  if (!sessions.ok()) return {{}, sessions.error};
  const log::SortSessionRow* row = nullptr;
  // Points into sessions.value, so that result has to stay alive for as long as row is used.
  for (const log::SortSessionRow& s : sessions.value)
    if (s.id == session) row = &s;
  // An unknown session is an empty value without an error, unlike a failed read of the log.
  if (row == nullptr) return out;
  const auto captures = log.captures(session);
  if (!captures.ok()) return {{}, captures.error};

  // Pointers into captures.value, which must outlive them; the order of the log's answer is kept
  // for the list at the end.
  std::vector<const log::Capture*> cells;
  for (const log::CaptureRow& c : captures.value)
    if (!c.removed && !c.replaced) cells.push_back(&c.capture);

  report::ReportTitle title;
  title.what = SessionReport::tr("分选记录 %1：%2").arg(session).arg(fromUtf8(row->name));
  title.when = QDateTime::fromMSecsSinceEpoch(row->startedMs);
  title.bench = facts.bench.isEmpty() ? fromUtf8(row->bench) : facts.bench;
  title.operatorName = facts.operatorName;
  report::ReportDocument doc(title, facts.paper);

  std::vector<double> r, v;
  std::vector<std::string> grades;
  for (const log::Capture* c : cells) {
    r.push_back(c->resistanceMilliohm);
    v.push_back(c->voltageVolt);
    grades.push_back(c->grade);
  }
  addSummary(doc, *row, r, v);

  // The grades in the profile's order; a grade the profile no longer has follows, then Reject.
  const std::optional<sorting::GradeProfile> profile = profileFromJson(row->profileJson);
  // order and colours grow together, one entry each time: the series below take both by the same
  // index.
  std::vector<std::string> order;
  std::vector<QColor> colours;
  if (profile)
    for (const sorting::GradeBin& b : profile->bins) {
      order.push_back(b.name);
      colours.push_back(QColor(QString::fromStdString(b.colour)));
    }
  // Each such grade is added once, where it first appears among the cells, so that its cells are
  // still counted. Without a readable profile, this is how every grade but Reject gets its row.
  for (const std::string& g : grades)
    if (g != sorting::kRejectGrade && std::find(order.begin(), order.end(), g) == order.end()) {
      order.push_back(g);
      colours.push_back(QColor(Qt::darkGray));
    }
  // Added even when no cell was rejected, so the table always has its row.
  order.push_back(sorting::kRejectGrade);
  colours.push_back(QColor(Qt::red));
  if (profile) doc.addParagraph(SessionReport::tr("分选方案：%1").arg(fromUtf8(profile->name)));

  doc.addHeading(SessionReport::tr("等级"));
  report::ReportTable gradeTable;
  gradeTable.columns = {{SessionReport::tr("等级"), 2},
                        {SessionReport::tr("数量"), 1, Qt::AlignRight},
                        {SessionReport::tr("占比"), 1, Qt::AlignRight}};
  // The share is a fraction: 0.25 prints as 25.0%.
  for (const sorting::GradeCount& g : sorting::gradeCounts(order, grades))
    gradeTable.rows.push_back(
        {fromUtf8(g.grade), QString::number(g.count), fixed(g.share * 100, 1) + QStringLiteral("%")});
  doc.addTable(std::move(gradeTable));

  if (!r.empty()) {
    std::vector<int> gradeIndex;
    // The search always succeeds, because each grade found in the cells was put into order above;
    // the index therefore stays below order.size().
    for (const std::string& g : grades)
      gradeIndex.push_back(static_cast<int>(std::find(order.begin(), order.end(), g) - order.begin()));
    const sorting::Histogram h = sorting::buildHistogram(r, gradeIndex, static_cast<int>(order.size()));
    report::BarChart chart;
    chart.title = SessionReport::tr("内阻分布");
    chart.xTitle = SessionReport::tr("内阻 (mΩ)");
    chart.yTitle = SessionReport::tr("电池数");
    // One series for each grade, in the order the indexes were made with, so that counts[g] of a
    // bin belongs to series g. Their values start empty and are filled by addHistogramBars.
    for (std::size_t g = 0; g < order.size(); ++g) chart.series.push_back({fromUtf8(order[g]), colours[g], {}});
    addHistogramBars(chart, h);
    doc.addBarChart(std::move(chart));
  }

  doc.addHeading(SessionReport::tr("电池"));
  report::ReportTable list;
  list.columns = {{SessionReport::tr("电池编号"), 3},
                  {SessionReport::tr("时间"), 3},
                  {SessionReport::tr("内阻(mΩ)"), 2, Qt::AlignRight},
                  {SessionReport::tr("电压(V)"), 2, Qt::AlignRight},
                  {SessionReport::tr("温度(°C)"), 2, Qt::AlignRight},
                  {SessionReport::tr("等级"), 2}};
  for (const log::Capture* c : cells)
    list.rows.push_back({fromUtf8(c->cellId), timeText(c->capturedMs), fixed(c->resistanceMilliohm, 3),
                         fixed(c->voltageVolt, 3), c->temperatureCelsius ? fixed(*c->temperatureCelsius, 1) : QString(),
                         fromUtf8(c->grade)});
  doc.addTable(std::move(list));
  out.value = std::move(doc);
  return out;
}

}  // namespace varnodek::records
