// Loading a string: the store's rows turned into the rounds' plain data, once per string.
#include "maintenance/string_rounds.h"

#include <QDate>
#include <QDateTime>
#include <algorithm>

namespace varnodek::maintenance {

namespace {

// Reads one string from the store into a LoadedString and converts its stored alarm limits to and
// from the rules' settings. loadString reads the string row first, then blocks, rounds, takes and
// references, and each failed read returns its error with no partly filled string. Takes are
// joined to rounds by id, so the rounds must be built before them. historyOf is a separate step
// that builds a history from rounds and leaves out those that makeHistory refuses by id. levelOf
// accepts only the stored numbers of Check and Replace; an empty or other number gives the
// caller's fallback.
rounds::AlarmLevel levelOf(std::optional<int> stored, rounds::AlarmLevel fallback) {
  if (stored == static_cast<int>(rounds::AlarmLevel::Check)) return rounds::AlarmLevel::Check;
  if (stored == static_cast<int>(rounds::AlarmLevel::Replace)) return rounds::AlarmLevel::Replace;
  return fallback;
}

}  // namespace

// Counts whole dates, not 24-hour spans, so two times on the same local date give the same number.
// At UTC+8, 57,600,000 ms is midnight on 1970-01-02 and gives 1, while one millisecond earlier
// gives 0.
std::int64_t localCalendarDay(log::TimeMs ms) {
  return QDate(1970, 1, 1).daysTo(QDateTime::fromMSecsSinceEpoch(ms).date());
}

rounds::AlarmSettings alarmSettingsOf(const log::StringAlarms& stored) {
  rounds::AlarmSettings s;
  // An empty percentage keeps the default of AlarmSettings, whereas the median deviation and
  // voltage limits below are copied even when empty.
  if (stored.checkPercent) s.checkPercent = *stored.checkPercent;
  if (stored.replacePercent) s.replacePercent = *stored.replacePercent;
  s.medianDeviationPercent = stored.medianDeviationPercent;
  s.medianDeviationLevel = levelOf(stored.medianDeviationLevel, s.medianDeviationLevel);
  s.minVoltageVolt = stored.minVoltageVolt;
  s.maxVoltageVolt = stored.maxVoltageVolt;
  s.voltageLevel = levelOf(stored.voltageLevel, s.voltageLevel);
  return s;
}

log::StringAlarms storedAlarms(const rounds::AlarmSettings& s) {
  log::StringAlarms a;
  a.checkPercent = s.checkPercent;
  a.replacePercent = s.replacePercent;
  a.medianDeviationPercent = s.medianDeviationPercent;
  a.medianDeviationLevel = static_cast<int>(s.medianDeviationLevel);
  a.minVoltageVolt = s.minVoltageVolt;
  a.maxVoltageVolt = s.maxVoltageVolt;
  a.voltageLevel = static_cast<int>(s.voltageLevel);
  return a;
}

// The rounds come by value, so erasing here leaves the caller's list as it was.
std::optional<rounds::StringHistory> historyOf(int blockCount, std::vector<rounds::Round> all,
                                               std::vector<std::int64_t>* dropped) {
  // Each pass drops the round named in the refusal: at most one pass a round.
  for (std::size_t pass = 0; pass <= all.size() + 1; ++pass) {
    auto made = rounds::makeHistory(blockCount, all);
    if (made.ok()) return std::move(made.history);
    // A refusal that names no round cannot be cured by dropping one.
    if (!made.problemRoundId) return std::nullopt;
    const auto bad = std::find_if(all.begin(), all.end(), [&](const rounds::Round& r) { return r.id == *made.problemRoundId; });
    if (bad == all.end()) return std::nullopt;
    // The id is noted before the erase, which invalidates the iterator.
    if (dropped) dropped->push_back(bad->id);
    all.erase(bad);
  }
  return std::nullopt;
}

log::LogResult<std::optional<LoadedString>> loadString(log::MaintenanceRounds& store, log::RowId string,
                                                        const DayOf& dayOf) {
  using Result = log::LogResult<std::optional<LoadedString>>;
  const auto row = store.string(string);
  if (!row.ok()) return Result{std::nullopt, row.error};
  // An unknown string is not an error: the result is empty and carries none.
  if (!row.value) return {};
  LoadedString out;
  out.row = *row.value;
  const int count = out.row.string.blockCount;
  // A negative block count becomes an empty list instead of a huge size. Positions without a
  // battery keep an empty id.
  out.batteryAt.assign(static_cast<std::size_t>(std::max(count, 0)), std::string());
  const auto blocks = store.blocks(string);
  if (!blocks.ok()) return Result{std::nullopt, blocks.error};
  for (const auto& b : blocks.value)
    if (!b.removedMs && b.position >= 1 && b.position <= count)
      out.batteryAt[static_cast<std::size_t>(b.position - 1)] = b.batteryId;
  const auto roundRows = store.rounds(string);
  if (!roundRows.ok()) return Result{std::nullopt, roundRows.error};
  out.roundRows = roundRows.value;
  const auto takes = store.stringTakes(string);
  if (!takes.ok()) return Result{std::nullopt, takes.error};
  // next only moves forward, so both lists must share one order. With rounds 4, 7, 9 and takes of
  // 4, 4, 9 it stays at 0 for two takes, passes 7, which keeps no readings, and stops at 2.
  std::size_t next = 0;
  for (const auto& r : out.roundRows) {
    rounds::Round round;
    round.id = r.id;
    round.dateDays = dayOf(r.startedMs);
    round.figures = rounds::StringFigures{r.figures.floatVoltageVolt, r.figures.floatCurrentAmpere,
                                          r.figures.roomTemperatureCelsius};
    out.rounds.push_back(std::move(round));
  }
  // The takes come by round in the same order as the rounds; match them by id.
  for (const auto& t : takes.value) {
    while (next < out.rounds.size() && out.rounds[next].id != t.round) ++next;
    if (next == out.rounds.size()) break;
    // The battery id comes from the take, not from batteryAt, so a reading stays with the battery
    // it was stored for after a block is exchanged.
    out.rounds[next].readings.push_back(rounds::BlockReading{t.take.position, t.batteryId, t.take.resistanceMilliohm,
                                                             t.take.voltageVolt, t.take.temperatureCelsius});
  }
  out.baselines.baselineRoundId = out.row.baselineRound;
  const auto refs = store.references(string);
  if (!refs.ok()) return Result{std::nullopt, refs.error};
  for (const auto& r : refs.value) out.baselines.referenceMilliohm[r.batteryId] = r.resistanceMilliohm;
  out.alarms = alarmSettingsOf(out.row.alarms);
  out.alarmsProblem = rounds::alarmSettingsProblem(out.alarms);
  // One refused limit resets all of them, and alarmsProblem keeps the reason.
  if (!out.alarmsProblem.empty()) out.alarms = rounds::AlarmSettings{};
  return Result{std::move(out), std::nullopt};
}

}  // namespace varnodek::maintenance
