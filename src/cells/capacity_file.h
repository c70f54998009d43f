// A capacity tester's CSV file read through a mapping: each data row's typed values, every
// cell that cannot be read as a problem, the IDs the file repeats, and a verdict for an
// import that takes all rows or none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cells/capacity_mapping.h"
#include "cells/csv_table.h"
#include "cells/read_problem.h"
#include "cells/value_reading.h"

namespace varnodek::cells {

inline constexpr std::size_t kMaxIdCharacters = 64;
// Problems kept for a preview and a report; all of them are counted.
inline constexpr std::size_t kMaxKeptProblems = 10'000;

struct CapacityRow {
  int line = 0;                                // where the row starts in the file, 1-based
  std::string id;                              // trimmed; empty when the ID cannot be read
  std::optional<double> capacityMilliampHour;  // a capacity column in mAh or Ah
  std::optional<double> energyWattHour;        // a capacity column in Wh or mWh
  std::optional<double> dcResistanceMilliohm;
  std::optional<double> endVoltageVolt;
  std::optional<std::int64_t> testedAtMs;  // ms since the epoch
  bool readable = false;                   // no problem on this row: every chosen cell read or empty where it may be
  bool operator==(const CapacityRow&) const = default;
};

struct RepeatedId {
  std::string id;
  std::vector<int> lines;   // every line with it, in file order
  bool sameValues = false;  // all of those rows hold the same values
  bool operator==(const RepeatedId&) const = default;
};

struct ImportVerdict {
  bool importable = false;                  // no problem at all
  std::optional<ReadProblem> firstProblem;  // in file order
  std::size_t problemCount = 0;
};

struct CapacityFile {
  std::vector<CapacityRow> rows;      // data rows in file order; rows with nothing in them are left out
  std::vector<ReadProblem> problems;  // in file order, the first kMaxKeptProblems
  std::size_t problemCount = 0;       // all of them
  std::vector<RepeatedId> repeats;    // by first line
  ImportVerdict verdict() const;
};

struct TypingOptions {
  LocalTimeToEpochMs localTime;  // unset: the machine's time zone
};

// The rules, cell by cell:
// - ID: trimmed of blanks; empty, longer than kMaxIdCharacters characters, or holding a
//   hidden or control character (see isHiddenOrControl) is a problem. Never read as a number.
// - Capacity: a number (see readNumber) in the mapping's unit, or the header's; a unit glued
//   to the value wins when it is of the same quantity ("3.0Ah" in a mAh column is 3000 mAh),
//   one of another quantity is a problem. Empty is a problem; negative too.
// - DC resistance (mΩ), end voltage (V): as capacity, but empty is simply not known.
// - Test date: see readDateTime, local time unless the text says otherwise.
// - A row that ends before an optional column has it empty; before the ID or capacity column,
//   that is a problem.
// - A cell holding bytes the encoding could not decode is a problem, whatever it would read as.
// - Decimal marks: when the numbers of the file use both '.' and ',' as decimal marks, the
//   less frequent mark may be a thousands separator (3.012 beside 2999,5): those cells are
//   problems. On a tie the comma loses in a comma-separated file, the point elsewhere.
// - Rows whose every field is blank are left out. A file without data rows is a problem.
// - Repeated IDs are reported, not refused: the importer decides.
CapacityFile readCapacities(const CsvTable& table, const CapacityMapping& mapping, const TypingOptions& options = {});

// The file read with the mapping's own options, then typed.
CapacityFile readCapacityFile(std::string_view bytes, const CapacityMapping& mapping, const ReadLimits& limits = {},
                              const TypingOptions& options = {});

}  // namespace varnodek::cells
