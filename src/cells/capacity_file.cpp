// Two passes over the rows: the first reads every chosen cell and counts the decimal marks
// the file uses (a mark the mapping chooses refuses the other at once), the second turns what
// could not be read into problems in file order, merged with the table's own, and keeps the
// first kMaxKeptProblems of them.
#include "cells/capacity_file.h"

#include <algorithm>
#include <array>
#include <limits>
#include <unordered_map>

#include "cells/unicode_text.h"

namespace varnodek::cells {

namespace {

// Indexes kRoles, the choices in resolve, Resolved::column and RowOutcome, so all must keep this
// order. The columns up to kCapacity are required and the later ones optional, which the code
// tests by comparing s with kCapacity.
enum Slot : std::size_t { kId, kCapacity, kDcResistance, kEndVoltage, kTestDate, kSlots };
constexpr MappedColumn kRoles[kSlots] = {MappedColumn::Id, MappedColumn::Capacity, MappedColumn::DcResistance,
                                         MappedColumn::EndVoltage, MappedColumn::TestDate};
constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";
constexpr int kPastTheEnd = std::numeric_limits<int>::max();

// The units apply to cells that carry none of their own. Those for resistance and voltage stay at
// these defaults if neither mapping nor header names one; capacity has no such fallback, because
// resolve reports a problem instead.
struct Resolved {
  std::array<std::optional<std::size_t>, kSlots> column;
  Unit capacityUnit = Unit::MilliampHour;
  Unit resistanceUnit = Unit::Milliohm;
  Unit voltageUnit = Unit::Volt;
};

// At most one of the two is set: readRow notes the mark only after its checks have passed, so a
// cell that could not be read has no say in which mark the file uses.
struct CellOutcome {
  std::optional<ReadProblemKind> problem;
  DecimalMark mark = DecimalMark::None;
};
using RowOutcome = std::array<CellOutcome, kSlots>;

ReadProblem mappingProblem(ReadProblemKind kind, Slot slot, std::string detail = {}, std::string shown = {}) {
  ReadProblem p;
  p.kind = kind;
  p.role = kRoles[slot];
  p.detail = std::move(detail);
  p.shown = std::move(shown);
  return p;
}

// The mapping's columns and units in a file of this shape; problems when it does not fit.
std::vector<ReadProblem> resolve(const CapacityMapping& m, const FileShape& shape, Resolved& out) {
  std::vector<ReadProblem> problems;
  const ColumnChoice* choices[kSlots] = {&m.id, &m.capacity, &m.dcResistance, &m.endVoltage, &m.testDate};
  for (std::size_t s = 0; s < kSlots; ++s) {
    const Slot slot = static_cast<Slot>(s);
    if (s > kCapacity && !choices[s]->chosen()) continue;
    const ColumnLookup found = findColumn(*choices[s], shape);
    if (found.index) {
      out.column[s] = found.index;
      continue;
    }
    const ReadProblemKind kind = *found.problem;
    if (kind == ReadProblemKind::ColumnOutOfRange)
      problems.push_back(
          mappingProblem(kind, slot, std::to_string(shape.columnCount), std::to_string(*choices[s]->index + 1)));
    else
      problems.push_back(mappingProblem(kind, slot, shownText(choices[s]->header)));
  }
  // Each column is compared with the earlier ones, and the break reports it once even if two of
  // them match. The first test is needed because two empty optionals are equal, and unmapped
  // columns would count as the same one.
  for (std::size_t s = 1; s < kSlots; ++s)
    for (std::size_t t = 0; t < s; ++t)
      if (out.column[s] && out.column[s] == out.column[t]) {
        problems.push_back(
            mappingProblem(ReadProblemKind::ColumnUsedTwice, static_cast<Slot>(s), std::to_string(*out.column[s] + 1)));
        break;
      }
  const auto headerOf = [&](Slot s) -> std::string_view {
    return out.column[s] && *out.column[s] < shape.headers.size() ? std::string_view(shape.headers[*out.column[s]])
                                                                  : std::string_view();
  };
  if (m.capacityUnit) {
    const Quantity q = quantityOf(*m.capacityUnit);
    if (q == Quantity::Capacity || q == Quantity::Energy)
      out.capacityUnit = *m.capacityUnit;
    else
      problems.push_back(mappingProblem(ReadProblemKind::UnitNotForColumn, kCapacity, unitName(*m.capacityUnit)));
  } else if (out.column[kCapacity]) {
    const auto capacity = unitInHeader(headerOf(kCapacity), Quantity::Capacity);
    const auto energy = unitInHeader(headerOf(kCapacity), Quantity::Energy);
    // Exactly one kind of unit must be found. With neither, or with both a capacity and an energy
    // unit in the header, there is no telling which is meant, so the mapping has to say.
    if (capacity.has_value() != energy.has_value())
      out.capacityUnit = capacity ? *capacity : *energy;
    else
      problems.push_back(mappingProblem(ReadProblemKind::CapacityUnitUnknown, kCapacity));
  }
  // A unit chosen in the mapping goes before the header's, and is checked even if its column is
  // not mapped. With no unit from either, the default in Resolved stands without a problem.
  const auto otherUnit = [&](Slot s, const std::optional<Unit>& chosen, Quantity q, Unit& unit) {
    if (chosen) {
      if (quantityOf(*chosen) == q)
        unit = *chosen;
      else
        problems.push_back(mappingProblem(ReadProblemKind::UnitNotForColumn, s, unitName(*chosen)));
    } else if (const auto inHeader = unitInHeader(headerOf(s), q)) {
      unit = *inHeader;
    }
  };
  otherUnit(kDcResistance, m.dcResistanceUnit, Quantity::Resistance, out.resistanceUnit);
  otherUnit(kEndVoltage, m.endVoltageUnit, Quantity::Voltage, out.voltageUnit);
  std::stable_sort(problems.begin(), problems.end(),
                   [](const ReadProblem& a, const ReadProblem& b) { return a.role < b.role; });
  return problems;
}

bool blankRow(const CsvTable& table, std::size_t r) {
  for (std::size_t c = 0; c < table.fieldCount(r); ++c)
    if (!trimBlanks(table.field(r, c)).empty()) return false;
  return true;
}

bool hasHiddenCharacter(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const CodePoint cp = codePointAt(text, i);
    if (!cp.valid || isHiddenOrControl(cp.value)) return true;
    i += cp.length;
  }
  return false;
}

// Reads one row's chosen cells into `row`; what could not be read goes into `outcome`.
void readRow(const CsvTable& table, std::size_t r, const Resolved& columns, DecimalMarkChoice decimalMark,
             const TypingOptions& options, CapacityRow& row, RowOutcome& outcome) {
  // A comma chosen as the decimal mark is one, also before three digits in a comma file.
  const bool commaMayGroup = table.separator == Separator::Comma && decimalMark != DecimalMarkChoice::Comma;
  // With a mark chosen, the other one is refused cell by cell. Otherwise this stays None, and both
  // marks are counted for readCapacities to decide.
  const DecimalMark otherMark = decimalMark == DecimalMarkChoice::Point   ? DecimalMark::Comma
                                : decimalMark == DecimalMarkChoice::Comma ? DecimalMark::Point
                                                                          : DecimalMark::None;
  for (std::size_t s = 0; s < kSlots; ++s) {
    if (!columns.column[s]) continue;
    const std::size_t col = *columns.column[s];
    CellOutcome& cell = outcome[s];
    if (col >= table.fieldCount(r)) {
      if (s <= kCapacity) cell.problem = ReadProblemKind::MissingCell;
      continue;
    }
    const std::string_view field = table.field(r, col);
    if (field.find(kReplacementUtf8) != std::string_view::npos) {
      cell.problem = ReadProblemKind::Undecodable;
      continue;
    }
    if (s == kId) {
      const std::string_view id = trimBlanks(field);
      // A refused id is not stored, so row.id stays empty and repeatsOf skips the row; otherwise
      // unreadable ids would be grouped as one.
      if (id.empty())
        cell.problem = ReadProblemKind::IdEmpty;
      else if (hasHiddenCharacter(id))
        cell.problem = ReadProblemKind::IdHiddenCharacter;
      else if (codePointCount(id) > kMaxIdCharacters)
        cell.problem = ReadProblemKind::IdTooLong;
      else
        row.id = id;
      continue;
    }
    if (s == kTestDate) {
      const DateReading date = readDateTime(field);
      // A reading with neither problem nor date leaves the row without one and without complaint.
      // When the date reads but epochMsOf finds no local time for it, the problem is TimeNotLocal.
      if (date.problem) {
        cell.problem = date.problem;
      } else if (date.when) {
        row.testedAtMs = epochMsOf(*date.when, options.localTime);
        if (!row.testedAtMs) cell.problem = ReadProblemKind::TimeNotLocal;
      }
      continue;
    }
    const Unit columnUnit = s == kCapacity       ? columns.capacityUnit
                            : s == kDcResistance ? columns.resistanceUnit
                                                 : columns.voltageUnit;
    const NumberReading n = readNumber(field, commaMayGroup);
    if (n.empty()) {
      if (s == kCapacity) cell.problem = ReadProblemKind::CapacityEmpty;
      continue;
    }
    if (n.problem) {
      cell.problem = n.problem;
      continue;
    }
    if (otherMark != DecimalMark::None && n.mark == otherMark) {
      cell.problem = ReadProblemKind::OtherDecimalMark;
      continue;
    }
    // A unit in the cell overrides the column's, as long as it measures the same quantity: a
    // voltage is refused in a resistance column, and an energy in a column of capacities.
    const Unit unit = n.unit.value_or(columnUnit);
    if (quantityOf(unit) != quantityOf(columnUnit)) {
      cell.problem = ReadProblemKind::WrongUnit;
      continue;
    }
    if (*n.value < 0) {
      cell.problem = ReadProblemKind::Negative;
      continue;
    }
    cell.mark = n.mark;
    const double value = inBaseUnit(*n.value, unit);
    // One column feeds either of two fields, by the quantity of its unit, so a row never has both
    // a capacity and an energy.
    if (s == kCapacity && quantityOf(unit) == Quantity::Capacity)
      row.capacityMilliampHour = value;
    else if (s == kCapacity)
      row.energyWattHour = value;
    else if (s == kDcResistance)
      row.dcResistanceMilliohm = value;
    else
      row.endVoltageVolt = value;
  }
}

// The id and the date need no case, since readRow notes a decimal mark only for the three number
// columns.
void forget(CapacityRow& row, std::size_t slot) {
  if (slot == kCapacity) {
    row.capacityMilliampHour.reset();
    row.energyWattHour.reset();
  } else if (slot == kDcResistance) {
    row.dcResistanceMilliohm.reset();
  } else if (slot == kEndVoltage) {
    row.endVoltageVolt.reset();
  }
}

// Values missing on both sides are equal, and one missing on a single side is a difference.
// Numbers must match exactly. The id and line are left out.
bool sameValues(const CapacityRow& a, const CapacityRow& b) {
  return a.capacityMilliampHour == b.capacityMilliampHour && a.energyWattHour == b.energyWattHour &&
         a.dcResistanceMilliohm == b.dcResistanceMilliohm && a.endVoltageVolt == b.endVoltageVolt &&
         a.testedAtMs == b.testedAtMs;
}

// Groups rows by id, then walks the rows again so that the result follows first appearances, which
// the unordered map would not give. The keys are views into the rows' ids, so rows must not change
// meanwhile. For ids A, B, A the result is one entry for A with the lines of the first and third
// rows.
std::vector<RepeatedId> repeatsOf(const std::vector<CapacityRow>& rows) {
  std::unordered_map<std::string_view, std::vector<std::size_t>> byId;
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (!rows[i].id.empty()) byId[rows[i].id].push_back(i);
  std::vector<RepeatedId> out;
  for (const CapacityRow& row : rows) {
    if (row.id.empty()) continue;
    const auto it = byId.find(row.id);
    if (it == byId.end() || it->second.size() < 2) continue;
    RepeatedId r{row.id, {}, true};
    for (std::size_t i : it->second) {
      r.lines.push_back(rows[i].line);
      r.sameValues = r.sameValues && sameValues(rows[i], row);
    }
    out.push_back(std::move(r));
    // Erasing the group is what keeps later rows of the same id from reporting it again; they then
    // find nothing and are passed over.
    byId.erase(it);
  }
  return out;
}

}  // namespace

// Judged by problemCount, as the kept list is capped. Repeated ids are not counted as problems and
// do not stop an import.
ImportVerdict CapacityFile::verdict() const {
  ImportVerdict v;
  v.problemCount = problemCount;
  v.importable = problemCount == 0;
  if (!problems.empty()) v.firstProblem = problems.front();
  return v;
}

CapacityFile readCapacities(const CsvTable& table, const CapacityMapping& mapping, const TypingOptions& options) {
  CapacityFile file;
  const auto keep = [&](ReadProblem p) {
    ++file.problemCount;
    if (file.problems.size() < kMaxKeptProblems) file.problems.push_back(std::move(p));
  };
  // The table's problems come in file order; `pending` is the next not yet kept.
  std::size_t pending = 0;
  const auto headerShown = [&](std::size_t column) { return shownText(table.header(column)); };
  const auto keepTableProblem = [&](const ReadProblem& tp) {
    ReadProblem p = tp;
    if (p.column && table.hasHeader && p.line != table.lineOf(0)) p.header = headerShown(*p.column);
    keep(std::move(p));
  };
  const auto keepTableProblemsBefore = [&](int line) {
    // Strictly less, so problems on the row's own line stay pending for the merge below. The index
    // only moves forward, so none is kept twice.
    while (pending < table.problems.size() && table.problems[pending].line < line)
      keepTableProblem(table.problems[pending++]);
  };
  const auto noRows = [&] {
    ReadProblem p;
    p.kind = ReadProblemKind::NoDataRows;
    keep(std::move(p));
  };

  keepTableProblemsBefore(1);
  Resolved columns;
  if (table.rowCount() > table.firstDataRow()) {
    std::vector<ReadProblem> mappingProblems = resolve(mapping, shapeOf(table), columns);
    if (!mappingProblems.empty()) {
      for (ReadProblem& p : mappingProblems) keep(std::move(p));
      keepTableProblemsBefore(kPastTheEnd);
      return file;
    }
  } else {
    if (table.problems.empty()) noRows();
    keepTableProblemsBefore(kPastTheEnd);
    return file;
  }

  const TypingOptions remembering{rememberingHours(options.localTime)};
  // First pass: every row read, the decimal marks counted.
  std::vector<RowOutcome> outcomes;
  std::vector<std::size_t> tableRows;  // the table's row of each typed row
  std::size_t points = 0, commas = 0;
  for (std::size_t r = table.firstDataRow(); r < table.rowCount(); ++r) {
    if (blankRow(table, r)) continue;
    CapacityRow row;
    row.line = table.lineOf(r);
    RowOutcome outcome;
    readRow(table, r, columns, mapping.decimalMark, remembering, row, outcome);
    for (const CellOutcome& c : outcome) {
      points += c.mark == DecimalMark::Point;
      commas += c.mark == DecimalMark::Comma;
    }
    file.rows.push_back(std::move(row));
    outcomes.push_back(outcome);
    tableRows.push_back(r);
  }
  // Before any line's problem: it is the file's.
  if (file.rows.empty()) noRows();
  DecimalMark refused = DecimalMark::None;
  if (points > 0 && commas > 0) {
    // The rarer mark is refused: with 98 points and 2 commas, the 2 cells with commas. On a tie
    // the separator decides: a comma-separated file keeps the point, others the comma. If the
    // mapping chose a mark, readRow has already refused the other, so one count is 0 and this is
    // not reached.
    if (points != commas)
      refused = points < commas ? DecimalMark::Point : DecimalMark::Comma;
    else
      refused = table.separator == Separator::Comma ? DecimalMark::Comma : DecimalMark::Point;
  }
  const std::string keptMark = refused == DecimalMark::Point ? "," : ".";

  // Second pass: the problems in file order, the table's on a row merged by column.
  std::vector<ReadProblem> onRow;
  for (std::size_t i = 0; i < file.rows.size(); ++i) {
    CapacityRow& row = file.rows[i];
    const std::size_t r = tableRows[i];
    keepTableProblemsBefore(row.line);
    onRow.clear();
    while (pending < table.problems.size() && table.problems[pending].line == row.line) {
      onRow.push_back(table.problems[pending++]);
      if (onRow.back().column && table.hasHeader) onRow.back().header = headerShown(*onRow.back().column);
    }
    for (std::size_t s = 0; s < kSlots; ++s) {
      const CellOutcome& cell = outcomes[i][s];
      const bool mixed = refused != DecimalMark::None && cell.mark == refused;
      if (!cell.problem && !mixed) continue;
      // The first pass stored this value before the file's mark was known, so it has to be taken
      // out again.
      if (mixed) forget(row, s);
      const std::size_t col = *columns.column[s];
      ReadProblem p;
      p.kind = mixed ? ReadProblemKind::MixedDecimalMarks : *cell.problem;
      p.line = row.line;
      p.column = col;
      p.role = kRoles[s];
      if (table.hasHeader) p.header = headerShown(col);
      p.shown = shownText(table.field(r, col));
      if (p.kind == ReadProblemKind::Undecodable)
        p.detail = encodingName(table.encoding);
      else if (p.kind == ReadProblemKind::IdTooLong)
        p.detail = std::to_string(kMaxIdCharacters);
      else if (mixed)
        p.detail = keptMark;
      else if (p.kind == ReadProblemKind::OtherDecimalMark)
        p.detail = mapping.decimalMark == DecimalMarkChoice::Comma ? "," : ".";
      onRow.push_back(std::move(p));
    }
    // Stable, and the table's problems went in first, so these stay ahead where comesBefore ranks
    // two alike.
    std::stable_sort(onRow.begin(), onRow.end(), comesBefore);
    // A problem from the table on this line is enough to make the row unreadable, even if each
    // chosen cell was read.
    row.readable = onRow.empty();
    for (ReadProblem& p : onRow) keep(std::move(p));
  }
  keepTableProblemsBefore(kPastTheEnd);
  // Must follow the loop, since forget can clear values that sameValues compares.
  file.repeats = repeatsOf(file.rows);
  return file;
}

CapacityFile readCapacityFile(std::string_view bytes, const CapacityMapping& mapping, const ReadLimits& limits,
                              const TypingOptions& options) {
  return readCapacities(readTable(bytes, mapping.read, limits), mapping, options);
}

}  // namespace varnodek::cells
