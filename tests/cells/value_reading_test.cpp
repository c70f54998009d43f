// One cell read as a number with a unit or as a date: decimal marks, thousands separators
// refused, glued units, header units, date formats, local time through a real time zone.
#include "cells/value_reading.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace varnodek::cells {
namespace {

using K = ReadProblemKind;

// A comma followed by exactly three digits could be a decimal or a thousands mark. Where the comma
// also separates fields, "3,012" is refused instead of being read a thousand times too large or
// small; elsewhere it is 3.012. A leading zero or four digits before the comma settle the matter
// as a decimal.
TEST(Numbers, DecimalMarksUnitsAndRefusals) {
  // Static, because the case table keeps only the pointer from c_str(). The 400 digits lie far
  // above the largest double, about 1.8e308, so the text is a well-formed number that is out of
  // range.
  static const std::string kHugeNumber(400, '9');
  const struct {
    const char* text;
    // True when the comma is the file's field separator, in which case a comma within a cell can
    // only have come from quoting.
    bool commaFile;
    std::optional<double> value;
    std::optional<Unit> unit;
    DecimalMark mark;
    // Empty for a successful reading. Where it is set, value and unit are expected to be empty, so
    // a refused cell cannot leave a half-read number behind.
    std::optional<K> problem;
  } cases[] = {
      {"3012", true, 3012, {}, DecimalMark::None, {}},
      {" 3012.5 ", true, 3012.5, {}, DecimalMark::Point, {}},
      {"3012,5", false, 3012.5, {}, DecimalMark::Comma, {}},
      {"3,012", false, 3.012, {}, DecimalMark::Comma, {}},  // a semicolon file's decimal comma
      {"3,5", true, 3.5, {}, DecimalMark::Comma, {}},       // quoted in a comma file: a decimal
      {"0,125", true, 0.125, {}, DecimalMark::Comma, {}},   // no thousands start with 0
      {"3,012", true, {}, {}, DecimalMark::Comma, K::ThousandsSeparator},
      {"12,345", true, {}, {}, DecimalMark::Comma, K::ThousandsSeparator},
      {"1234,567", true, 1234.567, {}, DecimalMark::Comma, {}},  // four digits before: no group
      {"3,012.5", true, {}, {}, DecimalMark::Comma, K::ThousandsSeparator},
      {"3.012,5", false, {}, {}, DecimalMark::Point, K::ThousandsSeparator},
      {"1,234,567", false, {}, {}, DecimalMark::Comma, K::ThousandsSeparator},
      {"1.234.567", false, {}, {}, DecimalMark::Point, K::ThousandsSeparator},
      {"3 012", false, {}, {}, DecimalMark::None, K::ThousandsSeparator},
      {"3\u00A0012,5", false, {}, {}, DecimalMark::None, K::ThousandsSeparator},
      {"3'012", false, {}, {}, DecimalMark::None, K::ThousandsSeparator},
      {".5", false, 0.5, {}, DecimalMark::Point, {}},
      {"5.", false, 5, {}, DecimalMark::Point, {}},
      {"+7", false, 7, {}, DecimalMark::None, {}},
      {"-2.5", false, -2.5, {}, DecimalMark::Point, {}},
      {"3012mAh", true, 3012, Unit::MilliampHour, DecimalMark::None, {}},
      {"3.012 Ah", true, 3.012, Unit::AmpHour, DecimalMark::Point, {}},
      {"3012 MAH", true, 3012, Unit::MilliampHour, DecimalMark::None, {}},
      {"11,1Wh", false, 11.1, Unit::WattHour, DecimalMark::Comma, {}},
      {"25.3mΩ", true, 25.3, Unit::Milliohm, DecimalMark::Point, {}},
      {"25.3 m\u2126", true, 25.3, Unit::Milliohm, DecimalMark::Point, {}},
      {"0.025ohm", true, 0.025, Unit::Ohm, DecimalMark::Point, {}},
      {"4150mV", true, 4150, Unit::Millivolt, DecimalMark::None, {}},
      {"3012毫安时", true, 3012, Unit::MilliampHour, DecimalMark::None, {}},
      {"3012 mAh/h", true, {}, {}, DecimalMark::None, K::UnknownUnit},
      {"3012kg", true, {}, {}, DecimalMark::None, K::UnknownUnit},
      {"1e3", true, {}, {}, DecimalMark::None, K::NotANumber},
      {"30x2", true, {}, {}, DecimalMark::None, K::NotANumber},
      {"2026-12-31", true, {}, {}, DecimalMark::None, K::NotANumber},
      {"95%", true, {}, {}, DecimalMark::None, K::NotANumber},
      {"abc", true, {}, {}, DecimalMark::None, K::NotANumber},
      {"-", true, {}, {}, DecimalMark::None, K::NotANumber},
      {".", true, {}, {}, DecimalMark::Point, K::NotANumber},
      {"inf", true, {}, {}, DecimalMark::None, K::NotANumber},
      {"nan", true, {}, {}, DecimalMark::None, K::NotANumber},
      {"5..", true, {}, {}, DecimalMark::Point, K::NotANumber},
      {kHugeNumber.c_str(), true, {}, {}, DecimalMark::None, K::OutOfRange},
  };
  for (const auto& c : cases) {
    const NumberReading n = readNumber(c.text, c.commaFile);
    // Compared exactly, without a tolerance: the reading must round to the same double as the
    // literal in the table.
    EXPECT_EQ(n.value, c.value) << c.text;
    EXPECT_EQ(n.unit, c.unit) << c.text;
    EXPECT_EQ(n.problem, c.problem) << c.text;
    // The mark is compared for successful readings only; for a refused cell the table's mark is
    // not checked.
    if (!c.problem) {
      EXPECT_EQ(n.mark, c.mark) << c.text;
    }
  }
  // A cell of blanks is empty, not a bad number, and the ideographic space counts as a blank here
  // too.
  for (const char* blank : {"", "  ", "\u3000"}) EXPECT_TRUE(readNumber(blank, true).empty()) << '"' << blank << '"';
}

// A header's unit counts only if it measures the quantity asked for: "Cap(mAh)" gives a unit for
// Capacity but none for Energy. Two units that disagree give none, and letters around a unit hide
// it, so "Mahogany" does not read as mAh.
TEST(Units, NamedInHeaders) {
  const struct {
    const char* header;
    Quantity quantity;
    std::optional<Unit> unit;
  } cases[] = {
      {"容量(mAh)", Quantity::Capacity, Unit::MilliampHour},
      {"Capacity [Ah]", Quantity::Capacity, Unit::AmpHour},
      {"Energy(Wh)", Quantity::Energy, Unit::WattHour},
      {"容量（毫安时）", Quantity::Capacity, Unit::MilliampHour},
      {"放电容量/安时", Quantity::Capacity, Unit::AmpHour},
      {"Capacity mAh", Quantity::Capacity, Unit::MilliampHour},
      {"内阻(mΩ)", Quantity::Resistance, Unit::Milliohm},
      {"IR (Ohm)", Quantity::Resistance, Unit::Ohm},
      {"DCIR", Quantity::Resistance, {}},
      {"End voltage (V)", Quantity::Voltage, Unit::Volt},
      {"终止电压(mV)", Quantity::Voltage, Unit::Millivolt},
      {"Capacity", Quantity::Capacity, {}},
      {"Cap(mAh)", Quantity::Energy, {}},                // a capacity unit is no energy unit
      {"Capacity (mAh or Ah)", Quantity::Capacity, {}},  // two units name none
      {"Mahogany", Quantity::Capacity, {}},              // letters around: no unit
  };
  for (const auto& c : cases) EXPECT_EQ(unitInHeader(c.header, c.quantity), c.unit) << c.header;
}

// The year may come first with any of three separators, or last with dots or hyphens. Slashes with
// the year last are refused even for "31/12/2026", where 31 can only be the day, so one column
// cannot be read by two rules. Separators may not be mixed.
TEST(Dates, FormatsAndRefusals) {
  // Builds the expected value with zero for the parts the text leaves out. The offset is in
  // minutes and stays empty if the text names none: "+08:00" is 480 and "-0130" is -(60 + 30) =
  // -90.
  const auto at = [](int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0,
                     std::optional<int> offset = std::nullopt) {
    return LocalDateTime{y, mo, d, h, mi, s, ms, offset};
  };
  const struct {
    const char* text;
    std::optional<LocalDateTime> when;
    std::optional<K> problem;
  } cases[] = {
      {"2026-12-31", at(2026, 12, 31), {}},
      {"2026/12/31 13:05", at(2026, 12, 31, 13, 5), {}},
      {"2026.1.2", at(2026, 1, 2), {}},
      {"31.12.2026", at(2026, 12, 31), {}},
      {"31.12.2026 8:05:07", at(2026, 12, 31, 8, 5, 7), {}},
      {"31-12-2026", at(2026, 12, 31), {}},
      {"2026-12-31T13:05:07.25", at(2026, 12, 31, 13, 5, 7, 250), {}},
      {"2026-12-31 13:05:07,123456", at(2026, 12, 31, 13, 5, 7, 123), {}},
      {"2026年12月31日 13:05", at(2026, 12, 31, 13, 5), {}},
      {"2026年1月2日", at(2026, 1, 2), {}},
      {"2026-12-31T13:05:07Z", at(2026, 12, 31, 13, 5, 7, 0, 0), {}},
      {"2026-12-31 13:05 +08:00", at(2026, 12, 31, 13, 5, 0, 0, 480), {}},
      {"2026-12-31T13:05-0130", at(2026, 12, 31, 13, 5, 0, 0, -90), {}},
      {"2024-02-29", at(2024, 2, 29), {}},
      {"05/06/2026", {}, K::DateOrderUnclear},
      {"31/12/2026", {}, K::DateOrderUnclear},
      {"2026-02-29", {}, K::NotADate},
      {"2026-13-01", {}, K::NotADate},
      {"2026-12-31 24:00", {}, K::NotADate},
      {"2026-12-31 13:60", {}, K::NotADate},
      {"2026-12-31 13", {}, K::NotADate},
      {"2026-12/31", {}, K::NotADate},
      {"20261231", {}, K::NotADate},
      {"126-12-31", {}, K::NotADate},
      {"2026-12-31 13:05 tomorrow", {}, K::NotADate},
      {"2026-12-31T", {}, K::NotADate},
      {"46387.5", {}, K::NotADate},
      {"yesterday", {}, K::NotADate},
  };
  for (const auto& c : cases) {
    const DateReading d = readDateTime(c.text);
    // Fractions of a second become milliseconds by place, not as a whole number: ".25" is 250, and
    // ",123456" is cut to 123.
    EXPECT_EQ(d.when, c.when) << c.text;
    EXPECT_EQ(d.problem, c.problem) << c.text;
  }
  // A blank cell has neither a date nor a problem, so a caller has to test for both being empty.
  EXPECT_FALSE(readDateTime(" ").when || readDateTime(" ").problem);
}

// The C library's zone, set through TZ for the test's scope.
class ZoneScope {
 public:
  // Copies the old value before setenv, which may invalidate the pointer getenv returned. TZ
  // belongs to the whole process, so no other thread may work with local time while a scope is
  // alive.
  explicit ZoneScope(const char* tz) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", tz, 1);
    // Makes the C library read TZ again; without it, functions such as localtime_r may go on with
    // the zone read before.
    tzset();
  }
  // Puts the zone back even when a failed ASSERT leaves the test early, so later tests do not run
  // in a foreign zone.
  ~ZoneScope() {
    if (old_)
      setenv("TZ", old_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  // Empty if TZ was not set at all. That differs from TZ set to an empty text, so the destructor
  // has to unset it instead of writing "".
  std::optional<std::string> old_;
};

TEST(Dates, LocalTimeToMillisecondsSinceTheEpoch) {
  // 2026-12-31 13:05:07.250 UTC.
  constexpr std::int64_t kUtc = 1798722307250;
  // 21:05:07.250 on a clock eight hours ahead of UTC, the same instant as kUtc.
  const LocalDateTime wall{2026, 12, 31, 21, 5, 7, 250, std::nullopt};
  EXPECT_EQ(epochMsOf(wall, fixedUtcOffset(8 * 60)), kUtc);
  // The same instant written as 13:05 with offset 0. If the given zone were applied instead, 13:05
  // would become 05:05 UTC, eight hours too early.
  LocalDateTime written = wall;
  written.hour = 13;
  written.utcOffsetMinutes = 0;
  EXPECT_EQ(epochMsOf(written, fixedUtcOffset(8 * 60)), kUtc) << "an offset in the text wins";

  {
    // POSIX writes TZ offsets with the sign reversed: "CST-8" is eight hours ahead of UTC.
    const ZoneScope china("CST-8");
    EXPECT_EQ(systemLocalTimeToEpochMs(wall), kUtc);
  }
  {
    // Central Europe: 2026-03-29 02:30 does not exist, 2026-10-25 02:30 occurs twice.
    const ZoneScope europe("CET-1CEST,M3.5.0,M10.5.0/3");
    // In summer the clock is at UTC+2, so 12:00 stands for 10:00 UTC.
    EXPECT_EQ(systemLocalTimeToEpochMs({2026, 7, 1, 12, 0, 0, 0, {}}), 1782900000000) << "summer, UTC+2";
    // The clock jumps from 02:00 to 03:00 that night. A time in the gap gives no value instead of
    // one moved by an hour.
    EXPECT_EQ(systemLocalTimeToEpochMs({2026, 3, 29, 2, 30, 0, 0, {}}), std::nullopt);
    // 02:30 at UTC+2 is 00:30 UTC; the second 02:30, at UTC+1, would be 3,600,000 ms later.
    EXPECT_EQ(systemLocalTimeToEpochMs({2026, 10, 25, 2, 30, 0, 0, {}}), 1792888200000) << "the earlier, UTC+2";
    // An empty converter falls back to the system's zone, still Central Europe in this scope:
    // midnight there is 23:00 UTC of the day before.
    EXPECT_EQ(epochMsOf({2026, 1, 1, 0, 0, 0, 0, {}}, {}), 1767222000000) << "no zone given: the machine's";
  }
}

// The direct conversion is the measure for the remembered one. A change at half past splits an
// hour in two, with different offsets or with a part that does not exist, so one answer cannot
// serve for the whole hour.
TEST(Dates, RememberedHoursGiveTheZonesOwnAnswersAcrossClockChanges) {
  // Central Europe's rule, and the same with its changes at half past the hour.
  for (const char* rule : {"CET-1CEST,M3.5.0,M10.5.0/3", "XST-1XDT,M3.5.0/2:30,M10.5.0/3:30"}) {
    const ZoneScope zone(rule);
    // Made anew inside the zone's scope. Hours remembered under one rule would be wrong under the
    // next.
    const LocalTimeToEpochMs remembered = rememberingHours(systemLocalTimeToEpochMs);
    std::size_t checked = 0, missing = 0;
    for (const int month : {3, 10}) {
      // The days around each change, every 7 minutes, twice (the second time remembered).
      for (int pass = 0; pass < 2; ++pass) {
        // Three days in steps of 7 minutes are 618 times; two passes over two months make 2472 for
        // each rule, above the 2000 demanded below.
        for (int minutes = 0; minutes < 3 * 24 * 60; minutes += 7) {
          // The days are March 28 to 30 and October 24 to 26. For minutes = 1589, for example,
          // 1589 / 1440 = 1 gives March 29, 26 % 24 gives hour 2 and 1589 % 60 gives minute 29, a
          // time inside the first rule's gap.
          const LocalDateTime when{
              2026, month, 24 + (month == 3 ? 4 : 0) + minutes / 1440, minutes / 60 % 24, minutes % 60, 30, 5, {}};
          const auto direct = systemLocalTimeToEpochMs(when);
          EXPECT_EQ(remembered(when), direct)
              << rule << ' ' << when.month << '-' << when.day << ' ' << when.hour << ':' << when.minute;
          ++checked;
          missing += !direct;
        }
      }
    }
    // These two counts guard the comparison itself: a loop that ran too short or missed the gap
    // would otherwise pass without testing anything.
    EXPECT_GT(checked, 2000u) << rule;
    EXPECT_GT(missing, 0u) << rule << ": the spring gap was crossed";
  }

  std::size_t asked = 0;
  // Counts the calls that reach the wrapped converter; asked is captured by reference, so it must
  // live as long as counted is used.
  const LocalTimeToEpochMs counted = rememberingHours([&](const LocalDateTime& w) {
    ++asked;
    return fixedUtcOffset(8 * 60)(w);
  });
  for (int i = 0; i < 1000; ++i) {
    // i / 400 is 0, 1 or 2, so the thousand times fall into the hours 13, 14 and 15.
    const LocalDateTime w{2026, 12, 31, 13 + i / 400, i % 60, i % 60, 0, {}};
    EXPECT_EQ(counted(w), fixedUtcOffset(8 * 60)(w));
  }
  EXPECT_EQ(asked, 6u) << "two questions for each of the three hours";
}

}  // namespace
}  // namespace varnodek::cells
