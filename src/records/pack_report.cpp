// A pack's report: its figures read again against the records as they are now (a cell taken
// out leaves its place empty), the bench that of the session the pack is kept under, and the
// cells taken out or put in since it was made.
#include "records/pack_report.h"

#include <QCoreApplication>
#include <QDateTime>

#include "log/battery_records.h"
#include "log/pack_id.h"
#include "records/battery_tables.h"
#include "records/report_text.h"

namespace varnodek::records {

namespace {

// Builds the report document of one kept pack. packReport loads the pack and its history from the
// battery records, settles the title, then has the helpers append their sections in printing
// order: figures, placement map, groups, cells, moves. The helpers keep no state; each reads the
// loaded pack and adds to the document it is given. Groups name their cells by index into the
// pack's battery list, so that list must stay in the order it was loaded in. Figures that are not
// known are left blank or out rather than printed as zero in the tables.
struct PackReport {
  // The free functions take their translations from this context, "PackReport".
  Q_DECLARE_TR_FUNCTIONS(PackReport)
};

using report_text::fixed;
using report_text::fromUtf8;
using report_text::timeText;
// A missing value becomes an empty string, so its table cell prints blank and cannot be read as a
// measured 0.
QString optionalFixed(const std::optional<double>& v, int decimals) { return v ? fixed(*v, decimals) : QString(); }
// "12.5 mAh（0.042%）"
QString spreadText(double value, int decimals, const char* unit, double percent) {
  return PackReport::tr("%1 %2（%3%）").arg(fixed(value, decimals), QString::fromUtf8(unit), fixed(percent, 3));
}

// Compares the batteries present with the places the layout has, and leaves out the figures that
// would mean nothing for a pack with gaps or unknown capacities.
void addFigures(report::ReportDocument& doc, const KeptPack& pack) {
  const log::PackRecord& p = pack.row.pack;
  // Each factor is raised to at least 0 before the cast, since a negative int would become a huge
  // size_t. 13S4P gives 52 places.
  const std::size_t places =
      static_cast<std::size_t>(std::max(p.series, 0)) * static_cast<std::size_t>(std::max(p.parallel, 0));
  std::vector<std::pair<QString, QString>> facts = {
      {PackReport::tr("规格"), QStringLiteral("%1S%2P").arg(p.series).arg(p.parallel)},
      {PackReport::tr("电池数"), QStringLiteral("%1 / %2").arg(pack.batteries.size()).arg(places)},
      {PackReport::tr("保存时间"), timeText(p.madeMs)}};
  // With 51 batteries for 52 places the count prints as "51 / 52", the bounds and ideal figures
  // are left out, and a paragraph below the facts says why.
  const bool full = pack.batteries.size() == places;
  // One battery without a capacity makes the sums incomparable, so the report says the spread is
  // unknown instead of giving a number.
  if (pack.capacityKnown) {
    facts.push_back(
        {PackReport::tr("组间容量差"), spreadText(pack.spreads.capacityMah, 0, "mAh", pack.spreads.capacityPercent)});
    if (full) {
      facts.push_back(
          {PackReport::tr("容量差下界"), spreadText(pack.bounds.capacityMah, 0, "mAh", pack.bounds.capacityPercent)});
      facts.push_back(
          {PackReport::tr("每组理想容量"), fixed(pack.bounds.idealCapacityMah, 0) + QStringLiteral(" mAh")});
    }
  } else {
    facts.push_back({PackReport::tr("组间容量差"), PackReport::tr("未知：有的电池没有容量")});
  }
  facts.push_back({PackReport::tr("组间并联内阻差"),
                   spreadText(pack.spreads.resistanceMilliohm, 4, "mΩ", pack.spreads.resistancePercent)});
  if (full) {
    facts.push_back({PackReport::tr("内阻差下界"),
                     spreadText(pack.bounds.resistanceMilliohm, 4, "mΩ", pack.bounds.resistancePercent)});
    facts.push_back(
        {PackReport::tr("每组理想并联内阻"), fixed(pack.bounds.idealParallelMilliohm, 4) + QStringLiteral(" mΩ")});
  }
  // The limit is listed only for a pack made with voltage matching. It is held in volts and
  // printed in millivolts: 0.005 becomes "5.0 mV".
  if (p.matchVoltage)
    facts.push_back({PackReport::tr("组内电压差上限"), fixed(p.voltageLimitVolt * 1000, 1) + QStringLiteral(" mV")});
  doc.addHeading(PackReport::tr("组包"));
  doc.addKeyValues(std::move(facts));
  if (!full) doc.addParagraph(PackReport::tr("有的位置已取出电池，尚未换上；下界只对装满的电池组计算。"));
}

// Prints a row for each group, also an empty one: the label comes from the index, so skipping
// groups[1] would lose S2 from the table while groups[2] stays S3.
void addGroups(report::ReportDocument& doc, const KeptPack& pack) {
  doc.addHeading(PackReport::tr("各组"));
  report::ReportTable t;
  t.columns = {{PackReport::tr("组"), 1},
               {PackReport::tr("并联内阻(mΩ)"), 2, Qt::AlignRight},
               {PackReport::tr("容量和(mAh)"), 2, Qt::AlignRight},
               {PackReport::tr("平均电压(V)"), 2, Qt::AlignRight},
               {PackReport::tr("电压差(mV)"), 2, Qt::AlignRight},
               {PackReport::tr("电池"), 6}};
  for (std::size_t g = 0; g < pack.groups.size(); ++g) {
    const sorting::PackGroup& group = pack.groups[g];
    QStringList ids;
    // Starts false for an empty group, so that its capacity is left blank; after that a single
    // cell without a capacity is enough to blank the sum, which would otherwise pass for the whole
    // group's.
    bool allCapacity = !group.cells.empty();
    for (std::size_t i : group.cells) {
      ids << fromUtf8(pack.batteries[i].cellId);
      if (!pack.batteries[i].capacityMilliampHour) allCapacity = false;
    }
    // An empty group has no resistance, mean or spread to show, and these cells stay blank instead
    // of printing 0.
    const bool any = !group.cells.empty();
    t.rows.push_back({QStringLiteral("S%1").arg(g + 1), any ? fixed(group.parallelMilliohm, 4) : QString(),
                      allCapacity ? fixed(group.capacityMah, 0) : QString(), any ? fixed(group.meanVolt, 3) : QString(),
                      any ? fixed(group.voltageSpreadVolt * 1000, 1) : QString(), ids.join(QStringLiteral(", "))});
  }
  doc.addTable(std::move(t));
}

void addCells(report::ReportDocument& doc, const KeptPack& pack) {
  doc.addHeading(PackReport::tr("电池"));
  report::ReportTable t;
  t.columns = {{PackReport::tr("组"), 1},
               {PackReport::tr("位置"), 1, Qt::AlignRight},
               {PackReport::tr("电池编号"), 4},
               {PackReport::tr("内阻(mΩ)"), 2, Qt::AlignRight},
               {PackReport::tr("电压(V)"), 2, Qt::AlignRight},
               {PackReport::tr("容量(mAh)"), 2, Qt::AlignRight},
               {PackReport::tr("等级"), 2},
               {PackReport::tr("状态"), 2}};
  for (std::size_t i = 0; i < pack.batteries.size(); ++i) {
    const log::BatterySummary& b = pack.batteries[i];
    // The pack's cell entries and its batteries are two lists matched by index: entry i must be
    // the place of battery i, and there must be at least as many entries as batteries.
    const log::PackCellEntry& place = pack.row.pack.cells[i];
    t.rows.push_back({QStringLiteral("S%1").arg(place.group), QString::number(place.position), fromUtf8(b.cellId),
                      optionalFixed(b.resistanceMilliohm, 3), optionalFixed(b.voltageVolt, 3),
                      optionalFixed(b.capacityMilliampHour, 0), fromUtf8(b.grade.value_or(std::string())),
                      fromUtf8(stateText(b.state))});
  }
  doc.addTable(std::move(t));
}

// The moves since the pack was made: the cells it was made with joined then, as the cell table
// shows, so only what came after is listed.
void addMoves(report::ReportDocument& doc, const std::vector<log::PackHistoryRow>& all, log::TimeMs madeMs) {
  // With a pack made at 1000, a cell joined at 1000 is dropped, while one taken out at 1000 or
  // joined at 5000 is listed. The match is exact to the millisecond.
  std::vector<log::PackHistoryRow> moves;
  for (const log::PackHistoryRow& m : all)
    if (!m.joined || m.atMs != madeMs) moves.push_back(m);
  // A pack with no later moves gets no heading either, rather than an empty table.
  if (moves.empty()) return;
  doc.addHeading(PackReport::tr("电池进出"));
  report::ReportTable t;
  t.columns = {{PackReport::tr("时间"), 3},
               {PackReport::tr("电池编号"), 3},
               {PackReport::tr("变动"), 2},
               {PackReport::tr("位置"), 2}};
  for (const log::PackHistoryRow& m : moves)
    t.rows.push_back({timeText(m.atMs), fromUtf8(m.cellId), m.joined ? PackReport::tr("组入") : PackReport::tr("取出"),
                      QStringLiteral("S%1-%2").arg(m.group).arg(m.position)});
  doc.addTable(std::move(t));
}

}  // namespace

// The groups keep their order. Each index in a group must lie within batteries; it is used without
// a check.
report::PlacementMap placementMapOf(const std::vector<log::BatterySummary>& batteries,
                                    const std::vector<sorting::PackGroup>& groups) {
  report::PlacementMap map;
  for (const sorting::PackGroup& group : groups) {
    report::PlacementGroup drawn;
    drawn.parallelMilliohm = group.parallelMilliohm;
    bool allCapacity = !group.cells.empty();
    for (std::size_t member : group.cells) {
      const log::BatterySummary& b = batteries[member];
      // A missing resistance is handed over as 0, while a missing capacity stays an empty
      // optional.
      drawn.cells.push_back({fromUtf8(b.cellId), b.resistanceMilliohm.value_or(0), b.capacityMilliampHour});
      if (!b.capacityMilliampHour) allCapacity = false;
    }
    // Otherwise drawn.capacityMah keeps its default, so a sum that lacks a cell is not passed on.
    if (allCapacity) drawn.capacityMah = group.capacityMah;
    map.groups.push_back(std::move(drawn));
  }
  return map;
}

// Has three outcomes: an error when the records cannot be read, success with an empty value when
// there is no such pack, and success with the document. Callers need to test both the error and
// the value.
log::LogResult<std::optional<report::ReportDocument>> packReport(log::MeasurementLog& log, log::RowId packId,
                                                                 const ReportFacts& facts) {
  log::LogResult<std::optional<report::ReportDocument>> out;
  log::BatteryRecords* records = log.batteryRecords();
  if (records == nullptr) return {{}, log::LogError{"read the pack", "the log holds no battery records"}};
  const auto kept = loadKeptPack(*records, packId, sorting::PackRequest{});
  if (!kept.ok()) return {{}, kept.error};
  if (!kept.value) return out;
  // Refers into kept, which therefore has to live until the document is built.
  const KeptPack& pack = *kept.value;
  // Read before the document is started, so a failure here returns an error and no half-built
  // report.
  const auto moves = records->packHistory(packId);
  if (!moves.ok()) return {{}, moves.error};

  report::ReportTitle title;
  title.what = PackReport::tr("组包 %1").arg(fromUtf8(log::packIdText(packId)));
  title.when = QDateTime::fromMSecsSinceEpoch(pack.row.pack.madeMs);
  title.bench = facts.bench;
  // A bench given by the caller wins, and the session list is read only without one. If no session
  // has the pack's session id, the bench stays empty and the report is still made.
  if (title.bench.isEmpty()) {
    const auto sessions = log.sortSessions(log::LogFilter{});
    if (!sessions.ok()) return {{}, sessions.error};
    for (const log::SortSessionRow& s : sessions.value)
      if (s.id == pack.row.sortSession) title.bench = fromUtf8(s.bench);
  }
  title.operatorName = facts.operatorName;
  report::ReportDocument doc(title, facts.paper);
  addFigures(doc, pack);
  doc.addHeading(PackReport::tr("排布图"));
  doc.addPlacementMap(placementMapOf(pack.batteries, pack.groups));
  addGroups(doc, pack);
  addCells(doc, pack);
  addMoves(doc, moves.value, pack.row.pack.madeMs);
  out.value = std::move(doc);
  return out;
}

}  // namespace varnodek::records
