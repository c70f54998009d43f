// Numbers are assembled into plain "digits.digits" before std::from_chars, so neither the
// locale nor a library's idea of thousands separators can change what a cell means.
#include "cells/value_reading.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "cells/unicode_text.h"
#include "util/calendar.h"

namespace varnodek::cells {

namespace {

// Reads the text of one cell as a number with an optional unit, or as a date with an optional time
// and offset, and turns dates into epoch milliseconds. The number and date readers trim the cell,
// walk it once from the left with an index, and stop at the first thing they cannot accept, naming
// it as a problem kind. Text left over at the end is refused and not ignored. Dates stay
// wall-clock fields until epochMsOf applies the offset written in the cell or, without one, a zone
// function.
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::string asciiLower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Pairs one spelling with its unit. unitFromText lowers the cell's ASCII letters before comparing,
// so a word with a capital in it would never match.
struct UnitWord {
  std::string_view word;  // ASCII letters lower case
  Unit unit;
};

// Ω is U+03A9 (Greek) or U+2126 (the ohm sign); both are written.
constexpr UnitWord kUnitWords[] = {
    {"mah", Unit::MilliampHour}, {"ah", Unit::AmpHour},       {"wh", Unit::WattHour},   {"mwh", Unit::MilliwattHour},
    {"m\u03A9", Unit::Milliohm}, {"m\u2126", Unit::Milliohm}, {"mohm", Unit::Milliohm}, {"milliohm", Unit::Milliohm},
    {"\u03A9", Unit::Ohm},       {"\u2126", Unit::Ohm},       {"ohm", Unit::Ohm},       {"v", Unit::Volt},
    {"mv", Unit::Millivolt},
};

// The Chinese unit words, longest first so that a header's 毫安时 is not also read as 安时.
constexpr UnitWord kChineseUnitWords[] = {
    {"毫安时", Unit::MilliampHour},
    {"毫瓦时", Unit::MilliwattHour},
    {"毫欧姆", Unit::Milliohm},
    {"安时", Unit::AmpHour},
    {"瓦时", Unit::WattHour},
    {"毫欧", Unit::Milliohm},
    {"欧姆", Unit::Ohm},
    {"毫伏", Unit::Millivolt},
    {"欧", Unit::Ohm},
    {"伏", Unit::Volt},
};

// Compares UTF-8 bytes: the Greek letter takes two, the ohm sign three. `i` may equal the size,
// where both comparisons fail, but must not pass it, since substr would throw.
bool isOhmAt(std::string_view s, std::size_t i) { return s.substr(i, 2) == "\u03A9" || s.substr(i, 3) == "\u2126"; }

// A blank, an apostrophe or a right single quote: what people put between digit groups.
std::size_t groupMarkLength(std::string_view s, std::size_t i) {
  if (s[i] == '\'') return 1;
  const CodePoint cp = codePointAt(s, i);
  if (cp.valid && (isBlank(cp.value) || cp.value == 0x2019)) return cp.length;
  return 0;
}

// A unit starts with a letter of some script and holds no digit: "-12-31", "%" or "x2"
// after digits make no number with a unit.
bool looksLikeAUnit(std::string_view rest) {
  // The digit test turns away exponents: in "1e5" the rest is "e5", so the cell is not a number,
  // where "1e" would be an unknown unit.
  if (rest.empty() || std::any_of(rest.begin(), rest.end(), isDigit)) return false;
  if (isAsciiLetter(rest[0])) return true;
  const CodePoint cp = codePointAt(rest, 0);
  return cp.valid && cp.value >= 0x80 && !isBlank(cp.value);
}

// Moves `i` and sets `out` only on success. Callers ask for at most four digits, so the int cannot
// overflow.
bool readInt(std::string_view s, std::size_t& i, std::size_t minDigits, std::size_t maxDigits, int& out) {
  std::size_t n = 0;
  int v = 0;
  while (i + n < s.size() && isDigit(s[i + n]) && n < maxDigits) {
    v = v * 10 + (s[i + n] - '0');
    ++n;
  }
  // One digit more than allowed is a failure, not a stop: "123" does not read as the two-digit 12
  // with a 3 left over.
  if (n < minDigits || (i + n < s.size() && isDigit(s[i + n]))) return false;
  i += n;
  out = v;
  return true;
}

// Moves `i` only on a match, so optional parts can be tried without a step back.
bool eat(std::string_view s, std::size_t& i, std::string_view what) {
  if (s.substr(i, what.size()) != what) return false;
  i += what.size();
  return true;
}

std::size_t skipBlanks(std::string_view s, std::size_t i) {
  while (i < s.size()) {
    const CodePoint cp = codePointAt(s, i);
    if (!cp.valid || !isBlank(cp.value)) break;
    i += cp.length;
  }
  return i;
}

// The one range check for all fields, run after parsing. It turns away 31 April, hour 24, second
// 60 and offsets beyond 14 hours either way.
bool validDateTime(const LocalDateTime& w) {
  return w.year >= 1000 && w.year <= 9999 && w.month >= 1 && w.month <= 12 && w.day >= 1 &&
         w.day <= daysInMonth(w.year, w.month) && w.hour <= 23 && w.minute <= 59 && w.second <= 59 &&
         (!w.utcOffsetMinutes || std::abs(*w.utcOffsetMinutes) <= 14 * 60);
}

constexpr std::int64_t kMsPerMinute = 60'000;
constexpr std::int64_t kMsPerDay = 86'400'000;

// Counts the fields as if they were UTC and leaves utcOffsetMinutes out; callers subtract the
// offset themselves.
std::int64_t wallClockMs(const LocalDateTime& w) {
  return daysFromCivil(w.year, w.month, w.day) * kMsPerDay +
         ((w.hour * 60 + w.minute) * 60 + w.second) * std::int64_t{1000} + w.millisecond;
}

}  // namespace

Quantity quantityOf(Unit unit) {
  switch (unit) {
    case Unit::MilliampHour:
    case Unit::AmpHour: return Quantity::Capacity;
    case Unit::WattHour:
    case Unit::MilliwattHour: return Quantity::Energy;
    case Unit::Milliohm:
    case Unit::Ohm: return Quantity::Resistance;
    case Unit::Volt:
    case Unit::Millivolt: break;
  }
  return Quantity::Voltage;
}

const char* unitName(Unit unit) {
  switch (unit) {
    case Unit::MilliampHour: return "mAh";
    case Unit::AmpHour: return "Ah";
    case Unit::WattHour: return "Wh";
    case Unit::MilliwattHour: return "mWh";
    case Unit::Milliohm: return "m\u03A9";
    case Unit::Ohm: return "\u03A9";
    case Unit::Volt: return "V";
    case Unit::Millivolt: break;
  }
  return "mV";
}

// The bases are mAh, Wh, mΩ and V, one for each quantity: 2.5 Ah gives 2500 and 3600 mV gives 3.6.
// Values already in a base unit pass through the default unchanged.
double inBaseUnit(double value, Unit unit) {
  switch (unit) {
    case Unit::AmpHour:
    case Unit::Ohm: return value * 1000;
    case Unit::MilliwattHour:
    case Unit::Millivolt: return value / 1000;
    default: return value;
  }
}

// The whole trimmed text must be one unit word; "mAh/g" gives none.
std::optional<Unit> unitFromText(std::string_view text) {
  const std::string word = asciiLower(trimBlanks(text));
  for (const std::span<const UnitWord> table :
       {std::span<const UnitWord>(kUnitWords), std::span<const UnitWord>(kChineseUnitWords)})
    for (const UnitWord& u : table)
      if (word == u.word) return u.unit;
  return std::nullopt;
}

// Finds the one unit of the wanted quantity that a header names. "mAh / Wh" asked for a capacity
// gives mAh, since Wh is an energy; "mAh / Ah" names two and gives none, as does a header without
// a unit.
std::optional<Unit> unitInHeader(std::string_view header, Quantity quantity) {
  std::vector<Unit> found;
  const auto note = [&](Unit u) {
    // Repeats are dropped, so a unit written twice, or once in letters and once in Chinese, still
    // counts as one.
    if (quantityOf(u) == quantity && std::find(found.begin(), found.end(), u) == found.end()) found.push_back(u);
  };
  // Words of ASCII letters and Ω.
  for (std::size_t i = 0; i < header.size();) {
    if (!isAsciiLetter(header[i]) && !isOhmAt(header, i)) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < header.size()) {
      if (isAsciiLetter(header[end]))
        ++end;
      else if (isOhmAt(header, end))
        end += header[end] == '\xCE' ? 2 : 3;
      else
        break;
    }
    // A full run of letters is looked up at once, so the "Ah" inside "mAh" is not found by itself.
    if (const auto u = unitFromText(header.substr(i, end - i))) note(*u);
    i = end;
  }
  std::string rest(header);
  for (const UnitWord& u : kChineseUnitWords) {
    for (std::size_t at = rest.find(u.word); at != std::string::npos; at = rest.find(u.word)) {
      note(u.unit);
      // The blank removes the word so that a shorter one cannot match inside it, and it also lets
      // the search loop end.
      rest.replace(at, u.word.size(), " ");
    }
  }
  if (found.size() != 1) return std::nullopt;
  return found.front();
}

// On success the value carries its sign and is still in the unit written; no conversion or range
// rule is applied here. `mark` and `unit` keep what was found up to the point of a refusal.
NumberReading readNumber(std::string_view text, bool commaSeparatedFile) {
  NumberReading out;
  const std::string_view t = trimBlanks(text);
  // An empty cell is no number but gets no problem set here, so the caller decides what it means.
  if (t.empty()) return out;
  const auto refuse = [&](ReadProblemKind k) {
    out.problem = k;
    return out;
  };
  std::size_t i = 0;
  bool negative = false;
  // The sign is read and stepped over in one go; `negative` is true only for '-'.
  if (t[i] == '+' || t[i] == '-') negative = t[i++] == '-';
  const std::size_t intStart = i;
  while (i < t.size() && isDigit(t[i])) ++i;
  const std::string_view whole = t.substr(intStart, i - intStart);
  std::string_view fraction;
  if (i < t.size() && (t[i] == '.' || t[i] == ',')) {
    out.mark = t[i] == '.' ? DecimalMark::Point : DecimalMark::Comma;
    const std::size_t fracStart = ++i;
    while (i < t.size() && isDigit(t[i])) ++i;
    fraction = t.substr(fracStart, i - fracStart);
  }
  // One side of the mark is enough: ".5" and "5." pass, "." and "-" do not.
  if (whole.empty() && fraction.empty()) return refuse(ReadProblemKind::NotANumber);
  // A second mark: in "1,234.5" a digit follows it, which points to digit groups, while "1.5." is
  // simply no number.
  if (i < t.size() && (t[i] == '.' || t[i] == ',')) {
    const bool digitAfter = i + 1 < t.size() && isDigit(t[i + 1]);
    return refuse(digitAfter && out.mark != DecimalMark::None ? ReadProblemKind::ThousandsSeparator
                                                              : ReadProblemKind::NotANumber);
  }
  // Looks ahead without moving `i`. "3 012" has a digit after the blank and is refused as grouped;
  // "3 mAh" has a letter there and goes on to the unit.
  if (i < t.size()) {
    std::size_t j = i;
    bool grouped = false;
    while (j < t.size()) {
      const std::size_t n = groupMarkLength(t, j);
      if (n == 0) break;
      grouped = true;
      j += n;
    }
    if (grouped && j < t.size() && isDigit(t[j])) return refuse(ReadProblemKind::ThousandsSeparator);
  }
  // In a comma-separated file "3,012" may be 3012 or 3.012, so it is refused. "3,5", "0,125" and
  // "3012,125" cannot be digit groups and stay decimals.
  if (commaSeparatedFile && out.mark == DecimalMark::Comma && fraction.size() == 3 && !whole.empty() &&
      whole.size() <= 3 && whole != "0")
    return refuse(ReadProblemKind::ThousandsSeparator);
  const std::string_view rest = trimBlanks(t.substr(i));
  if (!rest.empty()) {
    if (!looksLikeAUnit(rest)) return refuse(ReadProblemKind::NotANumber);
    out.unit = unitFromText(rest);
    if (!out.unit) return refuse(ReadProblemKind::UnknownUnit);
  }
  // from_chars takes only a point, so the digits are put together anew: ",5" becomes "0.5", and
  // "5," becomes "5".
  std::string plain(whole.empty() ? std::string_view("0") : whole);
  if (!fraction.empty()) {
    plain += '.';
    plain += fraction;
  }
  double value = 0;
  const auto [end, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
  // Only digits and one point can arrive here, so a failure means the size of the number, not its
  // form.
  if (ec != std::errc() || end != plain.data() + plain.size() || !std::isfinite(value))
    return refuse(ReadProblemKind::OutOfRange);
  out.value = negative ? -value : value;
  return out;
}

// Asks as for a file without comma separators, so "3,012" counts as numeric here; a number with an
// unknown unit does not.
bool looksNumeric(std::string_view text) { return readNumber(text, false).value.has_value(); }

// Accepts year-first dates with '-', '/', '.' or the Chinese words, and day-first dates with '-'
// or '.'. Time and offset may follow. An empty cell returns without a problem being set, as in
// readNumber.
DateReading readDateTime(std::string_view text) {
  DateReading out;
  const std::string_view t = trimBlanks(text);
  if (t.empty()) return out;
  const auto refuse = [&](ReadProblemKind k) {
    out.problem = k;
    return out;
  };
  LocalDateTime w;
  std::size_t i = 0;
  int a = 0, b = 0, c = 0;
  // Four digits mean a year and one or two a day; three can be neither.
  if (!readInt(t, i, 1, 4, a) || i == 3) return refuse(ReadProblemKind::NotADate);
  const bool yearFirst = i == 4;
  if (yearFirst && eat(t, i, "年")) {
    if (!readInt(t, i, 1, 2, b) || !eat(t, i, "月") || !readInt(t, i, 1, 2, c))
      return refuse(ReadProblemKind::NotADate);
    // The closing word may be missing, so the result of eat is not looked at.
    eat(t, i, "日");
    w.year = a, w.month = b, w.day = c;
  } else {
    if (i >= t.size()) return refuse(ReadProblemKind::NotADate);
    const char sep = t[i];
    if (sep != '-' && sep != '/' && sep != '.') return refuse(ReadProblemKind::NotADate);
    ++i;
    // The second separator must equal the first: "2026-05/06" is no date.
    if (!readInt(t, i, 1, 2, b) || i >= t.size() || t[i] != sep) return refuse(ReadProblemKind::NotADate);
    ++i;
    if (yearFirst) {
      if (!readInt(t, i, 1, 2, c)) return refuse(ReadProblemKind::NotADate);
      w.year = a, w.month = b, w.day = c;
    } else {
      if (!readInt(t, i, 4, 4, c)) return refuse(ReadProblemKind::NotADate);
      // With a slash the day may come first or second depending on the country, so no order is
      // assumed. With '.' or '-' the day is taken as first: 05.06.2026 is 5 June.
      if (sep == '/') return refuse(ReadProblemKind::DateOrderUnclear);
      w.year = c, w.month = b, w.day = a;
    }
  }
  // The time, after a blank or 'T'.
  std::size_t j = skipBlanks(t, i);
  if (j < t.size() && (j > i || t[j] == 'T')) {
    if (j == i) ++j;
    // If no digit follows, `i` stays at the end of the date. A sign or 'Z' after a blank is then
    // read as the offset below, and anything else fails the last check.
    if (j < t.size() && isDigit(t[j])) {
      i = j;
      if (!readInt(t, i, 1, 2, w.hour) || !eat(t, i, ":") || !readInt(t, i, 2, 2, w.minute))
        return refuse(ReadProblemKind::NotADate);
      if (eat(t, i, ":")) {
        if (!readInt(t, i, 2, 2, w.second)) return refuse(ReadProblemKind::NotADate);
        if (i < t.size() && (t[i] == '.' || t[i] == ',') && i + 1 < t.size() && isDigit(t[i + 1])) {
          ++i;
          int scale = 100;
          // The weight goes 100, 10, 1 and then 0, so ".5" gives 500 ms and the digits after the
          // third are read but add nothing.
          for (; i < t.size() && isDigit(t[i]); ++i, scale /= 10) w.millisecond += (t[i] - '0') * scale;
        }
      }
    }
  }
  // An offset from UTC.
  j = skipBlanks(t, i);
  if (j < t.size() && t[j] == 'Z') {
    w.utcOffsetMinutes = 0;
    i = j + 1;
  } else if (j < t.size() && (t[j] == '+' || t[j] == '-') && j > 0) {
    // +08, +0800 or +08:00.
    const int sign = t[j] == '-' ? -1 : 1;
    i = j + 1;
    const auto twoDigits = [&](int& out) {
      if (i + 2 > t.size() || !isDigit(t[i]) || !isDigit(t[i + 1])) return false;
      out = (t[i] - '0') * 10 + (t[i + 1] - '0');
      i += 2;
      return true;
    };
    int hh = 0, mm = 0;
    if (!twoDigits(hh)) return refuse(ReadProblemKind::NotADate);
    const bool colon = eat(t, i, ":");
    // Minutes may be missing only when the text ends after the hours; "+08:" is refused because
    // the colon promises them.
    if ((colon || i < t.size()) && !twoDigits(mm)) return refuse(ReadProblemKind::NotADate);
    w.utcOffsetMinutes = sign * (hh * 60 + mm);
  }
  // The only place where leftover text is caught, so the steps above may leave what they do not
  // know.
  if (skipBlanks(t, i) != t.size() || !validDateTime(w)) return refuse(ReadProblemKind::NotADate);
  out.when = w;
  return out;
}

std::optional<std::int64_t> systemLocalTimeToEpochMs(const LocalDateTime& when) {
  // Both readings of the wall time, standard and daylight saving; a reading whose result
  // does not show the same wall time again does not exist.
  std::optional<std::int64_t> best;
  // mktime may shift fields that do not exist, so each result is turned back into local time and
  // compared. A time skipped by a clock change fails on both turns and gives none.
  for (int dst : {1, 0}) {
    std::tm tm{};
    tm.tm_year = when.year - 1900;
    tm.tm_mon = when.month - 1;
    tm.tm_mday = when.day;
    tm.tm_hour = when.hour;
    tm.tm_min = when.minute;
    tm.tm_sec = when.second;
    tm.tm_isdst = dst;
    const std::time_t t = std::mktime(&tm);
    std::tm back{};
    if (!localtime_r(&t, &back)) continue;
    if (back.tm_year != when.year - 1900 || back.tm_mon != when.month - 1 || back.tm_mday != when.day ||
        back.tm_hour != when.hour || back.tm_min != when.minute || back.tm_sec != when.second)
      continue;
    const std::int64_t ms = static_cast<std::int64_t>(t) * 1000 + when.millisecond;
    // A wall time that occurs twice when clocks go back has two results; the earlier one is taken.
    if (!best || ms < *best) best = ms;
  }
  return best;
}

// `minutes` counts east of UTC as positive: 08:00 with 480 is 00:00 UTC. An offset inside `when`
// is not looked at, since epochMsOf deals with that before asking a zone.
LocalTimeToEpochMs fixedUtcOffset(int minutes) {
  return [minutes](const LocalDateTime& when) -> std::optional<std::int64_t> {
    return wallClockMs(when) - minutes * kMsPerMinute;
  };
}

// Wraps a zone function so that the many times of one local hour cost two calls to it, not one
// each. Copies of the returned function share one map through the pointer, and the map has no
// lock, so they must not run in several threads at once.
LocalTimeToEpochMs rememberingHours(LocalTimeToEpochMs zone) {
  if (!zone) zone = systemLocalTimeToEpochMs;
  // Local hour (hours since 1970-01-01 00:00 local) -> its offset in ms, or none for an
  // hour with a clock change in it.
  auto offsets = std::make_shared<std::unordered_map<std::int64_t, std::optional<std::int64_t>>>();
  return [zone = std::move(zone), offsets](const LocalDateTime& when) -> std::optional<std::int64_t> {
    LocalDateTime hourStart = when;
    hourStart.minute = hourStart.second = hourStart.millisecond = 0;
    const std::int64_t hourStartMs = wallClockMs(hourStart);
    const std::int64_t hour = floorDiv(hourStartMs, 3'600'000);
    auto it = offsets->find(hour);
    if (it == offsets->end()) {
      LocalDateTime hourEnd = hourStart;
      hourEnd.minute = hourEnd.second = 59;
      const auto first = zone(hourStart);
      const auto last = zone(hourEnd);
      std::optional<std::int64_t> offset;
      // From :00:00 to :59:59 are 3599 seconds. Any other distance means the clock changed within
      // the hour, and a single offset would be wrong for part of it.
      if (first && last && *last - *first == 3'599'000) offset = hourStartMs - *first;
      it = offsets->emplace(hour, offset).first;
    }
    // Hours without one offset are remembered as such, and the zone is asked for each of their
    // times.
    if (!it->second) return zone(when);
    return wallClockMs(when) - *it->second;
  };
}

// An offset written in the cell wins over the zone; without either, the computer's own local time
// is used. The result is empty when the zone has no such time.
std::optional<std::int64_t> epochMsOf(const LocalDateTime& when, const LocalTimeToEpochMs& zone) {
  if (when.utcOffsetMinutes) return wallClockMs(when) - *when.utcOffsetMinutes * kMsPerMinute;
  return zone ? zone(when) : systemLocalTimeToEpochMs(when);
}

}  // namespace varnodek::cells
