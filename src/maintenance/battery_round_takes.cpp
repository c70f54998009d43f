// Each string the battery stood in is loaded once and each of its rounds judged once, so a
// block measured every month for years costs one read of its string, not one a round.
#include "maintenance/battery_round_takes.h"

#include <algorithm>
#include <map>
#include <optional>

#include "rounds/round_overview.h"

namespace varnodek::maintenance {

namespace {

// One string's history and settings, with the overviews made from them so far. An empty loaded or
// history is kept as well, so a string that gave none is not asked for again.
struct JudgedString {
  std::optional<LoadedString> loaded;
  std::optional<rounds::StringHistory> history;
  rounds::BaselineSettings baselines;
  std::map<log::RowId, std::optional<rounds::RoundOverview>> overviews;  // by round id
};

}  // namespace

// New events gather in a list of their own and the caller's list is replaced only at the end, so a
// store error on the way returns with events as it came in. The merge needs events already sorted
// by atMs, oldest first.
log::LogStatus addRoundTakes(log::MaintenanceRounds& store, const std::string& cellId, const DayOf& dayOf,
                             std::vector<log::BatteryEvent>& events) {
  const auto takes = store.batteryTakes(cellId);
  if (!takes.ok()) return log::LogStatus{takes.error};
  if (takes.value.empty()) return {};
  std::map<log::RowId, std::optional<log::RoundRow>> roundRows;
  std::map<log::RowId, JudgedString> strings;
  std::vector<log::BatteryEvent> added;
  for (const log::TakeRow& t : takes.value) {
    auto row = roundRows.find(t.round);
    if (row == roundRows.end()) {
      const auto found = store.round(t.round);
      if (!found.ok()) return log::LogStatus{found.error};
      row = roundRows.emplace(t.round, found.value).first;
    }
    log::BatteryEvent e;
    e.kind = log::BatteryEventKind::kRoundTake;
    e.id = t.id;
    e.atMs = t.take.takenMs;
    e.bench = t.bench;
    log::RoundTakeEvent& r = e.roundTake;
    r.round = t.round;
    r.position = t.take.position;
    r.resistanceMilliohm = t.take.resistanceMilliohm;
    r.voltageVolt = t.take.voltageVolt;
    r.temperatureCelsius = t.take.temperatureCelsius;
    r.manual = t.take.manual;
    r.current = t.current;
    // A take whose round has no row still becomes an event, but without names or a level.
    if (row->second) {
      r.siteName = row->second->siteName;
      r.stringName = row->second->stringName;
      // fresh is true only for the first take that meets this string id; later takes reuse the
      // entry, whatever the load gave.
      auto [s, fresh] = strings.try_emplace(row->second->string);
      JudgedString& js = s->second;
      if (fresh) {
        auto loaded = loadString(store, row->second->string, dayOf);
        if (!loaded.ok()) return log::LogStatus{loaded.error};
        js.loaded = std::move(loaded.value);
        if (js.loaded) {
          js.history = historyOf(js.loaded->row.string.blockCount, js.loaded->rounds);
          js.baselines = js.loaded->baselines;
          // A baseline choice that does not suit this history is dropped from the copy in js, so
          // the rounds are judged without it.
          if (js.history && !rounds::baselineSettingsProblem(*js.history, js.baselines).empty())
            js.baselines.baselineRoundId.reset();
        }
      }
      auto o = js.overviews.find(t.round);
      if (o == js.overviews.end()) {
        std::optional<rounds::RoundOverview> overview;
        // history is set only after loaded, so a found index also means js.loaded can be read
        // below.
        const auto index = js.history ? js.history->roundIndexOf(t.round) : std::nullopt;
        if (index) {
          auto made = rounds::roundOverview(*js.history, *index, js.baselines, js.loaded->alarms);
          if (made.ok()) overview = std::move(made);
        }
        o = js.overviews.emplace(t.round, std::move(overview)).first;
      }
      // Position and battery must both match, since the round's row at that position may name
      // another battery. Without a match the level keeps its initial value.
      if (t.current && o->second)
        for (const rounds::BlockRow& b : o->second->rows)
          if (b.position == t.take.position && b.batteryId == cellId) r.level = static_cast<int>(b.judgement.level);
    }
    added.push_back(std::move(e));
  }
  // Both lists are in time order: merged so, the round takes after the events of their moment.
  std::vector<log::BatteryEvent> merged;
  merged.reserve(events.size() + added.size());
  // Events at 100 and 200 with takes at 200 and 300 give 100, 200 (event), 200 (take), 300.
  std::merge(std::make_move_iterator(events.begin()), std::make_move_iterator(events.end()),
             std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()), std::back_inserter(merged),
             [](const log::BatteryEvent& a, const log::BatteryEvent& b) { return a.atMs < b.atMs; });
  events = std::move(merged);
  return {};
}

}  // namespace varnodek::maintenance
