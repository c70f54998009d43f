// Packs from the records: candidates read page by page, the builder's cells, and a kept pack
// read back against the records as they are now.
#include "records/battery_pack.h"

#include <algorithm>
#include <unordered_set>

#include "sorting/pack_figures.h"

namespace varnodek::records {

namespace {

// Also the end test in candidatesByFilter: a page with fewer rows than this is taken as the last.
constexpr int kCandidatePage = 5000;

// Sorts a battery into what can be used and why not.
void takeCandidate(PackCandidates& out, log::BatterySummary battery) {
  // The first matching test decides, so each battery lands in exactly one list: a scrapped battery
  // that still has a pack is listed as scrapped only. What reaches the usable list has both
  // resistance and voltage, but its capacity may be missing.
  if (battery.state == log::BatteryState::kScrapped) {
    out.scrapped.push_back(battery.cellId);
  } else if (battery.packId) {
    out.inPack.push_back(battery.cellId);
  } else if (!battery.resistanceMilliohm || !battery.voltageVolt) {
    out.unmeasured.push_back(battery.cellId);
  } else {
    out.batteries.push_back(std::move(battery));
  }
}

}  // namespace

PackCandidates candidatesByFilter(log::BatteryRecords& records, const log::BatteryFilter& filter) {
  PackCandidates out;
  // Paging by offset needs the same order on every call, or rows could repeat or be missed between
  // pages.
  const log::BatterySort order{log::BatteryColumn::kCellId, false};
  for (std::int64_t offset = 0;; offset += kCandidatePage) {
    auto page = records.batteryPage(filter, order, offset, kCandidatePage);
    if (!page.ok()) {
      // Candidates from earlier pages stay in the result beside the error, so the error must be
      // checked first.
      out.error = page.error;
      return out;
    }
    for (std::size_t i = 0; i < page.value.size(); ++i) {
      // The limit counts every battery read, including scrapped, packed and unmeasured ones. It is
      // tested before taking, so exactly kMaxPackCandidates matches do not set the cut flag; one
      // more does.
      if (static_cast<std::size_t>(offset) + i >= kMaxPackCandidates) {
        out.cut = true;
        return out;
      }
      takeCandidate(out, std::move(page.value[i]));
    }
    // With 12000 matches and no cut, the pages hold 5000, 5000 and 2000 rows and the third ends
    // the loop. With exactly 10000, a further empty page ends it.
    if (page.value.size() < static_cast<std::size_t>(kCandidatePage)) return out;
  }
}

PackCandidates candidatesByIds(log::BatteryRecords& records, const std::vector<std::string>& cellIds) {
  PackCandidates out;
  std::unordered_set<std::string> seen;
  for (const std::string& id : cellIds) {
    // A repeated ID counts once, at its first place; otherwise one battery could be offered twice
    // for the same pack.
    if (!seen.insert(id).second) continue;
    auto found = records.battery(id);
    if (!found.ok()) {
      out.error = found.error;
      return out;
    }
    if (!found.value) {
      out.unknown.push_back(id);
      continue;
    }
    takeCandidate(out, std::move(*found.value));
  }
  return out;
}

// Entry i of the result is battery i, so one index serves both lists. A missing resistance or
// voltage becomes 0, while a missing capacity stays missing.
std::vector<sorting::PackCell> packCellsOf(const std::vector<log::BatterySummary>& batteries) {
  std::vector<sorting::PackCell> out;
  out.reserve(batteries.size());
  for (const auto& b : batteries)
    out.push_back({b.resistanceMilliohm.value_or(0), b.voltageVolt.value_or(0), b.capacityMilliampHour});
  return out;
}

// The groups in the result hold indexes into the batteries, so this must be the same list, in the
// same order, that the result was computed from.
log::BatteryPackRequest packToKeep(const std::vector<log::BatterySummary>& batteries,
                                   const sorting::PackResult& result, const sorting::PackRequest& request,
                                   log::TimeMs madeMs, std::string holderName, std::string holderProfileJson) {
  log::BatteryPackRequest out;
  out.madeMs = madeMs;
  out.holderName = std::move(holderName);
  out.holderProfileJson = std::move(holderProfileJson);
  out.series = request.series;
  out.parallel = request.parallel;
  out.matchVoltage = request.matchVoltage;
  out.voltageLimitVolt = request.voltageLimitVolt;
  out.spreadMilliohm = result.spreadMilliohm;
  out.spreadPercent = result.spreadPercent;
  // Indexes from 0 become groups and positions from 1: the third member of groups[0] is stored as
  // group 1, position 3. loadKeptPack subtracts the 1 from the group again.
  for (std::size_t g = 0; g < result.groups.size(); ++g) {
    const auto& members = result.groups[g].cells;
    for (std::size_t k = 0; k < members.size(); ++k)
      out.cells.push_back({static_cast<int>(g) + 1, static_cast<int>(k) + 1, batteries[members[k]].cellId});
  }
  return out;
}

log::LogResult<std::optional<KeptPack>> loadKeptPack(log::BatteryRecords& records, log::RowId packId,
                                                     const sorting::PackRequest& request) {
  log::LogResult<std::optional<KeptPack>> out;
  auto row = records.packById(packId);
  if (!row.ok()) return {{}, row.error};
  // A pack that does not exist is not an error: the caller gets an empty value.
  if (!row.value) return out;
  KeptPack pack;
  pack.row = std::move(*row.value);
  // At least one group, because a negative count cast to size_t would ask resize for an enormous
  // vector.
  const int series = std::max(pack.row.pack.series, 1);
  pack.groups.resize(static_cast<std::size_t>(series));
  // Assumed true until a cell without a capacity clears it.
  pack.capacityKnown = true;
  for (const log::PackCellEntry& c : pack.row.pack.cells) {
    auto found = records.battery(c.cellId);
    if (!found.ok()) return {{}, found.error};
    // A cell of an older pack without a record keeps the figures the pack was made with.
    log::BatterySummary b = found.value.value_or(log::BatterySummary{});
    if (!found.value) {
      b.cellId = c.cellId;
      b.resistanceMilliohm = c.resistanceMilliohm;
      b.voltageVolt = c.voltageVolt;
      b.grade = c.grade;
    }
    if (!b.capacityMilliampHour) pack.capacityKnown = false;
    // The index stored is the one the battery receives in the push just below, so this must come
    // first. A cell whose group is outside 1..series joins no group but is still kept in the
    // batteries, which keeps them aligned with the stored cells.
    if (c.group >= 1 && c.group <= series)
      pack.groups[static_cast<std::size_t>(c.group - 1)].cells.push_back(pack.batteries.size());
    pack.batteries.push_back(std::move(b));
  }
  // Converted only after the loop has filled the batteries, since the group indexes are used on
  // these cells from here on.
  pack.cells = packCellsOf(pack.batteries);
  // The loop never clears the flag for a pack without cells, so it is cleared here.
  if (pack.batteries.empty()) pack.capacityKnown = false;
  std::vector<std::vector<std::size_t>> members;
  for (const auto& g : pack.groups) members.push_back(g.cells);
  for (auto& g : pack.groups) {
    // An empty group keeps its initial figures; going on would divide by zero in the mean voltage.
    if (g.cells.empty()) continue;
    g.parallelMilliohm = sorting::parallelResistance(pack.cells, g.cells);
    const auto sums = sorting::detail::sumsOf(pack.cells, pack.capacityKnown, g.cells);
    g.capacityMah = sums.capacity;
    g.voltageSpreadVolt = sums.voltageSpread;
    double volts = 0;
    for (std::size_t i : g.cells) volts += pack.cells[i].voltageVolt;
    g.meanVolt = volts / static_cast<double>(g.cells.size());
  }
  // Spreads compare the groups with each other, so they are worked out only when every group has
  // at least one cell.
  const bool complete = std::all_of(members.begin(), members.end(), [](const auto& m) { return !m.empty(); });
  if (complete) {
    pack.spreads = sorting::detail::spreadsOf(pack.cells, request, pack.capacityKnown, members);
    // The bounds hold for full groups of P usable cells only.
    const bool full = pack.cells.size() ==
                      static_cast<std::size_t>(series) * static_cast<std::size_t>(std::max(pack.row.pack.parallel, 1));
    if (full && std::all_of(pack.cells.begin(), pack.cells.end(), sorting::detail::cellValuesUsable)) {
      // The bounds are taken over the whole pack, so the list simply names every cell: 0, 1, 2 and
      // so on.
      std::vector<std::size_t> all(pack.cells.size());
      for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
      pack.bounds = sorting::detail::boundsOf(pack.cells, all, series, pack.row.pack.parallel, pack.capacityKnown);
    }
  }
  out.value = std::move(pack);
  return out;
}

SpareRanking rankSpares(const KeptPack& pack, const std::string& failedCellId,
                        const std::vector<log::BatterySummary>& spares, const sorting::PackRequest& request) {
  SpareRanking out;
  // A copy that the spares are appended to, so pack cells and spares share one index range: with 8
  // pack cells, indexes 0 to 7 are the pack and the first spare is 8.
  std::vector<sorting::PackCell> cells = pack.cells;
  std::size_t failed = cells.size();
  for (std::size_t i = 0; i < pack.batteries.size(); ++i)
    if (pack.batteries[i].cellId == failedCellId) failed = i;
  std::vector<std::size_t> spareIndexes;
  for (const auto& s : spares) {
    // The failed cell cannot replace itself. Skipping it before both pushes keeps out.spares[i]
    // and spareIndexes[i] on the same battery.
    if (s.cellId == failedCellId) continue;
    spareIndexes.push_back(cells.size());
    out.spares.push_back(s);
    cells.push_back({s.resistanceMilliohm.value_or(0), s.voltageVolt.value_or(0), s.capacityMilliampHour});
  }
  // The layout comes from the kept pack, whatever the caller's request says; the other settings of
  // the request are used as given.
  sorting::PackRequest asked = request;
  asked.series = pack.row.pack.series;
  asked.parallel = pack.row.pack.parallel;
  out.result = sorting::rankReplacements(cells, asked, pack.groups, failed, spareIndexes);
  return out;
}

}  // namespace varnodek::records
