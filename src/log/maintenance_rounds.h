// Maintenance rounds as their callers see them: sites, their battery strings, each string's
// blocks (battery records of their own), the rounds walked over a string with every block's
// takes, the maker's reference values and the string's baseline round. The SQLite store
// implements it beside the battery records; a server database would be a second one.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "log/measurement_log.h"

namespace varnodek::log {

// The most blocks a string may have (the rounds' own limit is the same).
inline constexpr int kMaxStringBlocks = 2000;
// A block's ID is SITE-STRING-NNN: at least this many digits, more for a longer string.
inline constexpr int kBlockNumberDigits = 3;

inline std::string blockBatteryId(const std::string& site, const std::string& string, int position, int blockCount) {
  const std::size_t digits = std::max<std::size_t>(kBlockNumberDigits, std::to_string(blockCount).size());
  std::string number = std::to_string(position);
  if (number.size() < digits) number.insert(0, digits - number.size(), '0');
  return site + "-" + string + "-" + number;
}

// A block's place as its battery record's location: "SITE / STRING #N".
inline std::string blockLocation(const std::string& site, const std::string& string, int position) {
  return site + " / " + string + " #" + std::to_string(position);
}

// The most replacements a store looks past for a free generated ID (-Rk) before giving up.
inline constexpr int kMaxReplacementTries = 1000;

struct SiteRecord {
  std::string name;  // unique among sites
  std::string address;
  std::string notes;
  TimeMs createdMs = 0;
};

struct SiteRow {
  RowId id = 0;
  SiteRecord site;
  std::int64_t stringCount = 0;
};

struct StringRecord {
  RowId site = 0;
  std::string name;  // unique within its site
  int blockCount = 0;  // 1..kMaxStringBlocks
  std::string blockModel;
  std::optional<double> nominalVoltageVolt;  // of one block
  std::string chemistry;
  std::optional<std::int64_t> installDays;  // days since 1970-01-01
  TimeMs createdMs = 0;
};

// A string's alarm limits as kept; an unset one is the rounds' default. Levels: 1 check,
// 2 replace.
struct StringAlarms {
  std::optional<double> checkPercent;
  std::optional<double> replacePercent;
  std::optional<double> medianDeviationPercent;  // none: not judged on it
  std::optional<int> medianDeviationLevel;
  std::optional<double> minVoltageVolt;
  std::optional<double> maxVoltageVolt;
  std::optional<int> voltageLevel;
  bool operator==(const StringAlarms&) const = default;
};

struct StringRow {
  RowId id = 0;
  StringRecord string;
  std::string siteName;
  // The round chosen as the baseline; none: the first complete round counts.
  std::optional<RowId> baselineRound;
  StringAlarms alarms;
  std::int64_t roundCount = 0;
};

// One battery's stay at one position of a string.
struct StringBlock {
  RowId id = 0;
  int position = 0;
  RowId battery = 0;
  std::string batteryId;  // the battery record's cell ID
  TimeMs installedMs = 0;
  std::optional<TimeMs> removedMs;  // set when it was replaced
};

enum class RoundState : std::uint8_t {
  kRunning = 1,   // being walked, or left so by a crash
  kPaused = 2,    // set aside by the operator, to be resumed
  kFinished = 3,  // done: no more takes
};
inline bool isRoundState(int value) { return value >= 1 && value <= 3; }

struct RoundStart {
  RowId string = 0;
  TimeMs startedMs = 0;
  std::string operatorName;
};

// What is typed for the whole string; each may be left out.
struct RoundFigures {
  std::optional<double> floatVoltageVolt;
  std::optional<double> floatCurrentAmpere;
  std::optional<double> roomTemperatureCelsius;
};

struct RoundRow {
  RowId id = 0;
  RowId string = 0;
  std::string siteName;
  std::string stringName;
  TimeMs startedMs = 0;
  std::optional<TimeMs> endedMs;
  RoundState state = RoundState::kRunning;
  std::string operatorName;
  RoundFigures figures;
  int nextPosition = 1;  // the block offered next, kept for a resume
  std::int64_t takenCount = 0;  // positions with a current take
};

// One take of one block.
struct BlockTake {
  int position = 0;
  TimeMs takenMs = 0;
  double resistanceMilliohm = 0;
  double voltageVolt = 0;
  std::optional<double> temperatureCelsius;
  bool manual = false;
};

struct TakeRow {
  RowId id = 0;
  RowId round = 0;
  RowId battery = 0;
  std::string batteryId;
  BlockTake take;
  bool current = true;  // false: measured again later in the same round
  std::string bench{};  // where it was taken, in a store of several benches (batteryTakes); empty in a bench's own log
};

struct BlockReference {
  std::string batteryId;
  double resistanceMilliohm = 0;
  TimeMs setMs = 0;
};

class MaintenanceRounds {
 public:
  virtual ~MaintenanceRounds() = default;

  // --- reading ---
  // By name.
  virtual LogResult<std::vector<SiteRow>> sites() = 0;
  virtual LogResult<std::optional<SiteRow>> siteByName(const std::string& name) = 0;
  // A site's strings by name; site 0: every string, by site then name.
  virtual LogResult<std::vector<StringRow>> strings(RowId site) = 0;
  virtual LogResult<std::optional<StringRow>> string(RowId id) = 0;
  virtual LogResult<std::optional<StringRow>> stringByName(const std::string& site, const std::string& name) = 0;
  // Every block the string held, by position, then in the order installed.
  virtual LogResult<std::vector<StringBlock>> blocks(RowId string) = 0;
  // The string's rounds, oldest first; string 0: every round, newest first.
  virtual LogResult<std::vector<RoundRow>> rounds(RowId string) = 0;
  virtual LogResult<std::optional<RoundRow>> round(RowId id) = 0;
  // Running and paused rounds, newest first: those to be taken up again.
  virtual LogResult<std::vector<RoundRow>> unfinishedRounds() = 0;
  // Every take of the round in the order taken, those measured again included.
  virtual LogResult<std::vector<TakeRow>> takes(RowId round) = 0;
  // The current takes of every round of the string, by round (oldest first) then position:
  // what a string's history is made of.
  virtual LogResult<std::vector<TakeRow>> stringTakes(RowId string) = 0;
  // The references of the string's blocks (those it holds and held).
  virtual LogResult<std::vector<BlockReference>> references(RowId string) = 0;
  // Every take of one battery (by its cell ID) in every round, in the order taken, those
  // measured again included: its part of the battery's history. A store that keeps no
  // rounds has none.
  virtual LogResult<std::vector<TakeRow>> batteryTakes(const std::string& batteryId) {
    (void)batteryId;
    return {};
  }

  // --- writing: each call one transaction, all of it or nothing ---

  // A name already used, or an empty one, is refused.
  virtual LogResult<RowId> addSite(const SiteRecord& site) = 0;
  // The string and a battery record for each block, SITE-STRING-001 and on (state 已组包, the
  // block model as its model). Refused when a name is empty or taken in the site, the count
  // is outside 1..kMaxStringBlocks, or a block's ID is already a battery's.
  virtual LogResult<RowId> addString(const StringRecord& string) = 0;
  // The block at the position is taken out (its battery 报废, its history kept) and a new
  // battery record put in: newBatteryId, or SITE-STRING-NNN-Rk for the k-th replacement
  // there. The new record's ID, or the refusal (an ID already a battery's, a position outside
  // the string).
  virtual LogResult<std::string> replaceBlock(RowId string, int position, const std::optional<std::string>& newBatteryId,
                                              TimeMs atMs) = 0;
  // The string's baseline round (one of its own), or none for the first complete one.
  virtual LogStatus setBaselineRound(RowId string, std::optional<RowId> round) = 0;
  // The string's alarm limits (checked by the layer above); numbers must be finite.
  virtual LogStatus setStringAlarms(RowId string, const StringAlarms& alarms) = 0;
  // A reference typed from the maker's data for a battery of a string; none removes it.
  // A positive finite value only.
  virtual LogStatus setReference(const std::string& batteryId, std::optional<double> resistanceMilliohm,
                                 TimeMs atMs) = 0;

  virtual LogResult<RowId> beginRound(const RoundStart& start) = 0;
  // The take of the block at the position now (the battery there now), the position's earlier
  // take in this round no longer current, and the block offered next kept. Refused for a
  // finished round, a position outside the string, or a value that is not finite.
  virtual LogResult<RowId> addTake(RowId round, const BlockTake& take, int nextPosition) = 0;
  // The block offered next (back, skip), kept for a resume.
  virtual LogStatus setNextPosition(RowId round, int position) = 0;
  virtual LogStatus setFigures(RowId round, const RoundFigures& figures) = 0;
  // Running <-> paused, or finished (endedMs set). A finished round stays finished.
  virtual LogStatus setRoundState(RowId round, RoundState state, TimeMs atMs) = 0;
};

}  // namespace varnodek::log
