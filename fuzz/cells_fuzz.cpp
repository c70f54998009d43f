// Fuzz target for the capacity-file reader: any bytes read through any mapping, options and
// limits the fuzzer picks, with what the reader promises checked on every result.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_set>

#include "cells/capacity_file.h"
#include "cells/unicode_text.h"

namespace {

using namespace varnodek::cells;

// Reports the broken promise's line before stopping the run.
void check(bool ok, int line = __builtin_LINE()) {
  // As a default argument, __builtin_LINE() gives the caller's line; a helper wrapped around check
  // would have to pass its own caller's line on.
  if (ok) return;
  std::fprintf(stderr, "cells_fuzz: invariant broken at line %d\n", line);
  std::abort();
}

// Validates the whole text before decoding, so the loop can step by each code point's length.
// Empty text passes.
bool safeToShow(std::string_view text) {
  if (!isValidUtf8(text)) return false;
  for (std::size_t i = 0; i < text.size();) {
    const CodePoint cp = codePointAt(text, i);
    if (isHiddenOrControl(cp.value)) return false;
    i += cp.length;
  }
  return true;
}

// Picks no choice, a number from 0 to 8, or a text of up to 12 bytes, never number and text
// together.
ColumnChoice column(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange(0, 2)) {
    case 0: return {};
    case 1: return {{}, in.ConsumeIntegralInRange<std::size_t>(0, 8)};
    default: return {in.ConsumeRandomLengthString(12), {}};
  }
}

// A draw of -1 means no unit; 0 to 7 are cast unchecked, so this range has to follow the enum.
std::optional<Unit> unit(FuzzedDataProvider& in) {
  const int u = in.ConsumeIntegralInRange(-1, 7);
  if (u < 0) return std::nullopt;
  return static_cast<Unit>(u);
}

// An absent value passes, as does zero; NaN and infinity fail.
bool nonNegativeFinite(const std::optional<double>& x) { return !x || (std::isfinite(*x) && *x >= 0); }

}  // namespace

// The order of the draws decides how a saved input is decoded, so reordering them changes what
// existing inputs exercise.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  CapacityMapping m;
  m.read.encoding = static_cast<TextEncoding>(in.ConsumeIntegralInRange(0, 3));
  m.read.separator = static_cast<Separator>(in.ConsumeIntegralInRange(0, 3));
  m.read.header = static_cast<HeaderRow>(in.ConsumeIntegralInRange(0, 2));
  m.id = column(in);
  m.capacity = column(in);
  m.capacityUnit = unit(in);
  m.dcResistance = column(in);
  m.dcResistanceUnit = unit(in);
  m.endVoltage = column(in);
  m.endVoltageUnit = unit(in);
  m.testDate = column(in);
  m.decimalMark = static_cast<DecimalMarkChoice>(in.ConsumeIntegralInRange(0, 2));
  ReadLimits limits;
  // Small limits, zero included, let short inputs reach the cut-offs; otherwise the defaults stay.
  if (in.ConsumeBool()) {
    limits.maxBytes = in.ConsumeIntegralInRange<std::size_t>(0, 1 << 16);
    limits.maxRows = in.ConsumeIntegralInRange<std::size_t>(0, 64);
    limits.maxColumns = in.ConsumeIntegralInRange<std::size_t>(0, 16);
    limits.maxCells = in.ConsumeIntegralInRange<std::size_t>(0, 256);
    limits.maxFieldBytes = in.ConsumeIntegralInRange<std::size_t>(0, 64);
  }
  // Takes everything left, so any new draw belongs above this line.
  const std::string bytes = in.ConsumeRemainingBytesAsString();

  const CsvTable table = readTable(bytes, m.read, limits);
  check(table.rowCount() <= limits.maxRows);
  int lastLine = 0;
  for (std::size_t r = 0; r < table.rowCount(); ++r) {
    // Lines count from 1 and may skip but not repeat: 1, 2, 5 passes, 2, 2 aborts.
    check(table.lineOf(r) > lastLine);
    lastLine = table.lineOf(r);
    // Even with maxColumns at 0, a row may hold one field.
    check(table.fieldCount(r) <= std::max<std::size_t>(limits.maxColumns, 1));
    for (std::size_t c = 0; c < table.fieldCount(r); ++c) {
      const std::string_view f = table.field(r, c);
      check(f.size() <= limits.maxFieldBytes);
      check(isValidUtf8(f));
      if (r < 4) {
        (void)readNumber(f, c % 2 == 0);
        (void)readDateTime(f);
      }
    }
  }
  // The peek has to agree with the full read under the same options and limits.
  check(shapeOf(table) == peekShape(bytes, m.read, limits));
  (void)mappingFits(m, bytes, limits);

  const CapacityFile file = readCapacities(table, m, {fixedUtcOffset(480)});
  // Problems past the cap are still counted, so problemCount may exceed the kept list.
  check(file.problems.size() <= kMaxKeptProblems && file.problems.size() <= file.problemCount);
  check(file.verdict().importable == (file.problemCount == 0));
  // A file that yields no rows must report at least one problem.
  check(file.problemCount > 0 || !file.rows.empty());
  // Equal neighbours pass; only a later problem that sorts strictly earlier aborts.
  for (std::size_t i = 1; i < file.problems.size(); ++i) check(!comesBefore(file.problems[i], file.problems[i - 1]));
  for (const ReadProblem& p : file.problems) {
    check(safeToShow(p.shown) && safeToShow(p.header));
    check(!problemMessage(p).empty());
    // A chosen mark refuses the other at once; only a detected one is outvoted.
    check(m.decimalMark == DecimalMarkChoice::Detect || p.kind != ReadProblemKind::MixedDecimalMarks);
  }
  lastLine = 0;
  std::unordered_set<std::string> ids;
  for (const CapacityRow& row : file.rows) {
    check(row.line > lastLine);
    lastLine = row.line;
    check(nonNegativeFinite(row.capacityMilliampHour) && nonNegativeFinite(row.energyWattHour) &&
          nonNegativeFinite(row.dcResistanceMilliohm) && nonNegativeFinite(row.endVoltageVolt));
    if (!row.id.empty()) {
      // The length limit counts code points, not bytes.
      check(safeToShow(row.id) && trimBlanks(row.id) == row.id && codePointCount(row.id) <= kMaxIdCharacters);
      ids.insert(row.id);
    }
    // This holds one way only: a row with an ID and a capacity may still be unreadable.
    if (row.readable) check(!row.id.empty() && (row.capacityMilliampHour || row.energyWattHour));
  }
  for (const RepeatedId& r : file.repeats) {
    // The ID must match one collected from the rows above, so this loop has to run after that one.
    check(r.lines.size() >= 2 && ids.count(r.id) == 1);
    for (std::size_t i = 1; i < r.lines.size(); ++i) check(r.lines[i] > r.lines[i - 1]);
  }
  return 0;
}
