// One cell's text read as a number with its unit, or as a date and time: the rules for
// decimal marks, thousands separators, glued units and date formats a capacity file uses.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "cells/read_problem.h"

namespace varnodek::cells {

enum class Quantity { Capacity, Energy, Resistance, Voltage };

enum class Unit { MilliampHour, AmpHour, WattHour, MilliwattHour, Milliohm, Ohm, Volt, Millivolt };

Quantity quantityOf(Unit unit);
const char* unitName(Unit unit);  // "mAh", "Ah", "Wh", "mWh", "mΩ", "Ω", "V", "mV"
// A value in `unit` in its quantity's own unit: mAh, Wh, mΩ or V.
double inBaseUnit(double value, Unit unit);

// A unit as written after a number: "mAh", "mah", "Ah", "Wh", "mΩ", "mohm", "Ω", "ohm",
// "V", "mV" and the Chinese 毫安时, 安时, 瓦时, 毫瓦时, 毫欧, 欧, 伏, 毫伏. ASCII letters
// in any case ("MAH" is mAh: nobody writes mega-ampere-hours); Ω as U+03A9 or U+2126.
std::optional<Unit> unitFromText(std::string_view text);

// The unit a header names for a quantity ("容量(mAh)", "Capacity [Ah]", "Energy(Wh)",
// "内阻/mΩ"): a unit word standing apart from letters around it. A header that names two
// different units of the quantity names none.
std::optional<Unit> unitInHeader(std::string_view header, Quantity quantity);

enum class DecimalMark { None, Point, Comma };

struct NumberReading {
  std::optional<double> value;  // set when read, in the text's own unit
  std::optional<Unit> unit;     // the unit glued on, if any
  DecimalMark mark = DecimalMark::None;
  std::optional<ReadProblemKind> problem;  // why not read; neither value nor problem: empty
  bool empty() const { return !value && !problem; }
};

// Digits with at most one decimal mark ('.' or ','), an optional sign, blanks around and a
// unit after. The comma is a decimal mark when the file's separator is not a comma or the
// field is quoted; in a comma-separated file a comma before exactly three digits ("3,012")
// may as well be a thousands separator, and is refused. A second mark ("1.234,5",
// "1,234,567"), a blank or apostrophe between digits ("3 012", "3'012") are thousands
// separators: refused, never misread. No exponents, "inf" or "nan".
NumberReading readNumber(std::string_view text, bool commaSeparatedFile);

// True when the text reads as a number, bare or with a known unit (header detection).
bool looksNumeric(std::string_view text);

struct LocalDateTime {
  int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0, millisecond = 0;
  std::optional<int> utcOffsetMinutes;  // written in the text ("Z", "+08:00"); else local time
  bool operator==(const LocalDateTime&) const = default;
};

struct DateReading {
  std::optional<LocalDateTime> when;
  std::optional<ReadProblemKind> problem;  // neither: empty
};

// 2026-12-31, 2026/12/31, 2026.12.31, 2026年12月31日, 31.12.2026, 31-12-2026; then
// optionally a time after a blank or 'T': 13:05, 13:05:07, 13:05:07.250, and a "Z" or
// "+08:00" offset. Day/month/year with slashes (05/06/2026) is refused as unclear.
DateReading readDateTime(std::string_view text);

// Wall-clock time to ms since the epoch; nullopt for a time that does not exist there.
using LocalTimeToEpochMs = std::function<std::optional<std::int64_t>(const LocalDateTime&)>;

// The machine's own time zone, through the C library (TZ, /etc/localtime). A time that
// occurs twice at a clock change is taken as the earlier (daylight saving) one.
std::optional<std::int64_t> systemLocalTimeToEpochMs(const LocalDateTime& when);
// A fixed offset from UTC, for a zone without clock changes and for tests.
LocalTimeToEpochMs fixedUtcOffset(int minutes);
// The same zone with each local hour's offset from UTC remembered after its first use: the
// C library's conversion costs tens of microseconds (it looks at /etc/localtime each time),
// and a file's rows fall into a few hours. An hour is remembered only when its first and
// last second convert exactly 3599 s apart; an hour that holds a clock change is asked of
// the zone time by time.
LocalTimeToEpochMs rememberingHours(LocalTimeToEpochMs zone);
// An explicit offset in the text wins over the zone.
std::optional<std::int64_t> epochMsOf(const LocalDateTime& when, const LocalTimeToEpochMs& zone);

}  // namespace varnodek::cells
