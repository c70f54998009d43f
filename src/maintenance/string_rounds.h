// A string as the rounds' rules read it, loaded from the store: its blocks now, its rounds
// with their current takes, its baseline choice, references and alarm limits. Shared by the
// round's controller, the command line and the windows.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "log/maintenance_rounds.h"
#include "rounds/alarm_levels.h"
#include "rounds/baseline.h"
#include "rounds/round_data.h"
#include "rounds/string_history.h"
#include "util/operator_text.h"

namespace varnodek::maintenance {

static_assert(log::kMaxStringBlocks == rounds::kMaxBlocks, "the store and the rules agree on a string's size");

// The local calendar day of a time (days since 1970-01-01): a round's date.
using DayOf = std::function<std::int64_t(log::TimeMs)>;
// The DayOf of the windows and the command line: the day in this computer's time zone.
std::int64_t localCalendarDay(log::TimeMs ms);

struct LoadedString {
  log::StringRow row;
  std::vector<std::string> batteryAt;  // by position - 1: the battery there now
  std::vector<log::RoundRow> roundRows;  // oldest first
  std::vector<rounds::Round> rounds;     // the same, as the rules read them
  rounds::BaselineSettings baselines;
  rounds::AlarmSettings alarms;
  // Rounds left out because a take in them cannot be judged (a damaged row), by id.
  std::vector<std::int64_t> unreadableRounds;
  OperatorText alarmsProblem;  // the stored limits refused: the defaults are used instead
};

// Nothing when there is no such string.
log::LogResult<std::optional<LoadedString>> loadString(log::MaintenanceRounds& store, log::RowId string,
                                                        const DayOf& dayOf);

// The history of these rounds; rounds that make it unreadable are dropped one by one (their
// ids added to dropped) so the others still count. Nothing only when the string itself is
// unusable (its block count).
std::optional<rounds::StringHistory> historyOf(int blockCount, std::vector<rounds::Round> rounds,
                                               std::vector<std::int64_t>* dropped = nullptr);

rounds::AlarmSettings alarmSettingsOf(const log::StringAlarms& stored);
log::StringAlarms storedAlarms(const rounds::AlarmSettings& settings);

}  // namespace varnodek::maintenance
