// A scripted crate of cells for the live reading: each cell held on the probes for a few
// seconds with a little noise, open probes (OL) between them. Pure and repeatable.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <optional>

#include "protocol/reply.h"

namespace varnodek::sim {

struct ScriptedCell {
  double resistanceMilliohm = 0;
  double voltageVolt = 0;
  double holdSeconds = 0;
};

inline constexpr double kDefaultHoldSeconds = 4.0;
inline constexpr double kDefaultGapSeconds = 2.0;

struct CellScript {
  std::vector<ScriptedCell> cells;
  double gapSeconds = kDefaultGapSeconds;  // open probes before each cell
  double leadSeconds = 0;                  // open probes once, before the first gap
  bool loop = false;                       // start again after the last cell
};

// The re-measured crate's open probes: time at the start to choose 自放电复测 and type the
// first ID, and between cells to type the next.
inline constexpr double kRemeasureLeadSeconds = 20.0;
inline constexpr double kRemeasureGapSeconds = 6.0;

struct CellScriptParse {
  std::optional<CellScript> script;
  std::string error;
};

// Lines "R V [HOLD]": resistance in mΩ, voltage in V, hold in seconds (default 4); blank
// lines and lines starting with # are skipped; "gap S" sets the open-probe time and "loop"
// plays the list again and again. Errors name the line.
CellScriptParse parseCellScript(std::string_view text);

// A demonstration crate: count 18650 cells with a realistic spread, looped. restDays later
// the same crate (same order, same resistances) has lost each cell's own self-discharge:
// about 0.5 mV a day, a tired cell several; each cell is then scanned before it is measured,
// so the probes stay open longer (kRemeasureLeadSeconds, kRemeasureGapSeconds).
CellScript demoCellScript(std::uint64_t seed, int count, double restDays = 0);

// The live reading msSinceStart after the script began: the held cell's values with a
// few tenths of a percent of noise (falling from a little high over the first half second
// of each hold, as a contact settles), OL while the probes are open, OL for good after the
// last cell unless the script loops.
LiveFields scriptedLiveAt(const CellScript& script, std::uint64_t seed, std::int64_t msSinceStart);

}  // namespace varnodek::sim
