// A maintenance round of a battery string as plain data: the date, each block's reading in
// the order taken, the string's typed figures; and the checks a reading must pass to count.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "util/operator_text.h"

namespace varnodek::rounds {

// The most blocks a string may have: a 600 V string of 2 V cells has 300, so this leaves
// room for any real string while keeping a damaged count from sizing tables by it.
inline constexpr int kMaxBlocks = 2000;

// One take of one block. A block is the battery at a position: a replaced block carries
// the new battery's ID at the same position.
struct BlockReading {
  int position = 0;       // 1..N
  std::string batteryId;  // the battery record measured there
  double resistanceMilliohm = 0;
  double voltageVolt = 0;
  std::optional<double> temperatureCelsius;
};

// What the operator types for the whole string during a round; each may be left out.
struct StringFigures {
  std::optional<double> floatVoltageVolt;
  std::optional<double> floatCurrentAmpere;
  std::optional<double> roomTemperatureCelsius;
};

struct Round {
  std::int64_t id = 0;        // the store's; names a round chosen as the baseline
  std::int64_t dateDays = 0;  // days since 1970-01-01, as util/calendar.h counts them
  // In the order taken: a block measured again comes later and its last take counts; a
  // skipped block has none.
  std::vector<BlockReading> readings;
  StringFigures figures;
};

// What keeps a reading from counting, empty when it may: the position within 1..blockCount,
// an ID, a positive finite resistance, a finite voltage not below zero (a reversed probe),
// a finite temperature. As data for a window to translate.
OperatorText readingProblem(const BlockReading& reading, int blockCount);

// The typed figures: finite, the float voltage not below zero.
OperatorText figuresProblem(const StringFigures& figures);

}  // namespace varnodek::rounds
