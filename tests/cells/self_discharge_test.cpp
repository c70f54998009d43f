// Self-discharge: the cases that matter by hand (minimum rest, too soon, no earlier voltage,
// a voltage that rose, the limit's edge), then random batteries against Python's datetime
// and Decimal arithmetic.
#include "cells/self_discharge.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/python_run.h"

namespace varnodek::cells {
namespace {

using S = SelfDischargeStatus;
constexpr std::int64_t kDay = kMsPerDay;
// A realistic base in milliseconds; the cases give their times as whole days from here, which
// keeps the expected rests easy to work out.
constexpr std::int64_t kT0 = 1'780'000'000'000;  // mid 2026

// Of the readings at least the minimum rest old, the latest counts. With readings on days 0, 4 and
// 8, now on day 15 and a rest of 7, day 8 just qualifies: 4.195 - 4.188 V is 7 mV over 7 days. If
// there are earlier readings but none is old enough, the answer is when the oldest will be.
TEST(SelfDischarge, TheEarlierVoltageIsTheLastOneAtLeastTheMinimumRestBefore) {
  const struct {
    const char* what;
    std::vector<VoltageSample> earlier;
    VoltageSample now;
    std::int64_t rest;
    S status;
    // Compared only when the status named beside it is expected; in other rows the 0 is a filler.
    std::int64_t earlierAt;     // Measured
    double dropMillivolt;       // Measured
    std::int64_t measurableAt;  // TooSoon
  } cases[] = {
      {"nothing earlier", {}, {kT0, 4.1}, 7 * kDay, S::NoEarlierVoltage, 0, 0, 0},
      {"only a reading after now (a clock set back)",
       {{kT0 + kDay, 4.2}},
       {kT0, 4.1},
       7 * kDay,
       S::NoEarlierVoltage,
       0,
       0,
       0},
      {"the same instant is not earlier", {{kT0, 4.2}}, {kT0, 4.1}, 0, S::NoEarlierVoltage, 0, 0, 0},
      {"3 days of 7", {{kT0, 4.2}}, {kT0 + 3 * kDay, 4.19}, 7 * kDay, S::TooSoon, 0, 0, kT0 + 7 * kDay},
      {"too soon: the oldest reading decides when",
       {{kT0 + 2 * kDay, 4.2}, {kT0, 4.2}, {kT0 + kDay, 4.2}},
       {kT0 + 3 * kDay, 4.19},
       7 * kDay,
       S::TooSoon,
       0,
       0,
       kT0 + 7 * kDay},
      {"exactly the minimum rest", {{kT0, 4.2}}, {kT0 + 7 * kDay, 4.193}, 7 * kDay, S::Measured, kT0, 7, 0},
      {"one ms short of it", {{kT0, 4.2}}, {kT0 + 7 * kDay - 1, 4.193}, 7 * kDay, S::TooSoon, 0, 0, kT0 + 7 * kDay},
      {"a younger retest is passed over",
       {{kT0, 4.2}, {kT0 + 10 * kDay, 4.19}},
       {kT0 + 12 * kDay, 4.188},
       7 * kDay,
       S::Measured,
       kT0,
       12,
       0},
      {"the last old enough wins, in any order",
       {{kT0 + 8 * kDay, 4.195}, {kT0, 4.2}, {kT0 + 4 * kDay, 4.198}},
       {kT0 + 15 * kDay, 4.188},
       7 * kDay,
       S::Measured,
       kT0 + 8 * kDay,
       7,
       0},
      {"a reading that is not a number is ignored",
       {{kT0, 4.2}, {kT0 + kDay, NAN}},
       {kT0 + 14 * kDay, 4.186},
       7 * kDay,
       S::Measured,
       kT0,
       14,
       0},
      {"no minimum rest", {{kT0 - 1, 4.2}}, {kT0, 4.2}, 0, S::Measured, kT0 - 1, 0, 0},
      {"a negative minimum rest counts as none", {{kT0 - 1, 4.2}}, {kT0, 4.2}, -kDay, S::Measured, kT0 - 1, 0, 0},
      {"the voltage rose", {{kT0, 4.1}}, {kT0 + 14 * kDay, 4.15}, 7 * kDay, S::Measured, kT0, -50, 0},
      {"no voltage now", {{kT0, 4.1}}, {kT0 + 14 * kDay, NAN}, 7 * kDay, S::NoVoltageNow, 0, 0, 0},
  };
  for (const auto& c : cases) {
    const SelfDischarge r = measureSelfDischarge(c.earlier, c.now, c.rest);
    EXPECT_EQ(r.status, c.status) << c.what;
    if (c.status == S::Measured) {
      EXPECT_EQ(r.earlier.atMs, c.earlierAt) << c.what;
      // Subtracting two doubles near 4 V can leave an error far above the few last-place units
      // allowed here, so the drop has to come back rounded.
      EXPECT_DOUBLE_EQ(r.dropMillivolt, c.dropMillivolt) << c.what;
      EXPECT_EQ(r.restMs, c.now.atMs - c.earlierAt) << c.what;
      // Divides by the rest in fractional days: 14 mV over 14 days gives 1 mV per day.
      EXPECT_DOUBLE_EQ(r.dropMillivoltPerDay, c.dropMillivolt / (static_cast<double>(r.restMs) / kDay)) << c.what;
      // An unchanged voltage, with a drop of 0, is not a rise.
      EXPECT_EQ(r.voltageRose(), c.dropMillivolt < 0) << c.what;
    }
    if (c.status == S::TooSoon) {
      EXPECT_EQ(r.measurableFromMs, c.measurableAt) << c.what;
    }
  }
  EXPECT_EQ(measureSelfDischarge({}, {kT0, 4.1}).status, S::NoEarlierVoltage) << "the default rest";
  // Six days must be too soon, while the 7-day cases of the next test, which also leave out the
  // rest, must be measured; together they pin the default.
  const VoltageSample sixDays[] = {{kT0, 4.2}};
  EXPECT_EQ(measureSelfDischarge(sixDays, {kT0 + 6 * kDay, 4.2}).status, S::TooSoon) << "7 days by default";
}

TEST(SelfDischarge, JudgedAgainstALimitInclusive) {
  // Passes no minimum rest, so the default applies and fewer than 7 days gives no measurement to
  // judge.
  const auto judged = [](double earlierVolt, double nowVolt, std::int64_t days, double limit) {
    const VoltageSample earlier[] = {{kT0, earlierVolt}};
    return judgeSelfDischarge(measureSelfDischarge(earlier, {kT0 + days * kDay, nowVolt}), limit);
  };
  using V = SelfDischargeVerdict;
  // 4.1001 - 4.0931 is 7.000000000000561 mV in doubles: on the limit, it must pass.
  EXPECT_EQ(judged(4.1001, 4.0931, 7, 1.0), V::Within);
  // 7.1 mV over 7 days is about 1.014 mV per day, just over the limit.
  EXPECT_EQ(judged(4.1001, 4.0930, 7, 1.0), V::Over);
  EXPECT_EQ(judged(4.1, 4.2, 7, 1.0), V::Within) << "a voltage that rose is within";
  // The drop of 100 mV in 3 days is far over the limit, yet the short rest must win.
  EXPECT_EQ(judged(4.2, 4.1, 3, 1.0), V::NotMeasured) << "too soon is no verdict";
  EXPECT_EQ(judgeSelfDischarge(measureSelfDischarge({}, {kT0, 4.1}), 1.0), V::NotMeasured);
}

// Signed overflow is undefined in C++, so differences and sums of times must be capped. From the
// lowest to the highest time the true rest doesn't fit in 64 bits, and the highest value is
// expected instead.
TEST(SelfDischarge, ExtremeTimesDoNotOverflow) {
  constexpr std::int64_t lo = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t hi = std::numeric_limits<std::int64_t>::max();
  const VoltageSample ancient[] = {{lo, 4.2}};
  const SelfDischarge r = measureSelfDischarge(ancient, {hi, 4.1});
  EXPECT_EQ(r.status, S::Measured);
  EXPECT_EQ(r.restMs, hi);
  // One millisecond before the highest time, adding 7 days would overflow, so the time from which
  // it can be measured is capped too.
  const VoltageSample late[] = {{hi - 1, 4.2}};
  const SelfDischarge soon = measureSelfDischarge(late, {hi, 4.1});
  EXPECT_EQ(soon.status, S::TooSoon);
  EXPECT_EQ(soon.measurableFromMs, hi);
}

// Writes random batteries to a file, has a Python script work out each answer, and compares them
// line by line with measureSelfDischarge.
TEST(SelfDischarge, AgreesWithPythonsDatetimeAndDecimal) {
  std::mt19937_64 gen(23);
  // Now is 20 days after kT0, so readings fall from 23 days before it to 10 days after it, and
  // some must be ignored as later than now.
  std::uniform_int_distribution<std::int64_t> offset(-3 * kDay, 30 * kDay);
  // Tenths of a millivolt: 41000 to 42000 is 4.1000 to 4.2000 V.
  std::uniform_int_distribution<int> count(0, 5), millivolts(41000, 42000);
  // The last rest is not a whole number of days, so rounding to days would show up.
  const std::int64_t rests[] = {0, kDay, 7 * kDay, 14 * kDay, 7 * kDay + 12345};
  struct Case {
    std::vector<VoltageSample> earlier;
    VoltageSample now;
    std::int64_t rest;
  };
  std::vector<Case> cases(400);
  // mkstemp replaces the X's in place, so this must be a writable array and not a pointer to a
  // literal.
  char path[] = "/tmp/varnodek-selfdischarge-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  {
    // The stream lives in its own block so that it is closed, and its buffer written out, before
    // Python opens the file.
    std::ofstream out(path);
    // Voltages as the instrument's four decimals, the same text on both sides.
    const auto volts = [&](int tenthMillivolts, double& value) {
      char text[16];
      std::snprintf(text, sizeof text, "%d.%04d", tenthMillivolts / 10000, tenthMillivolts % 10000);
      // Parses the printed text back instead of dividing, so both sides start from the same
      // decimal: 41001 becomes "4.1001" and then the double nearest to it.
      value = std::strtod(text, nullptr);
      return std::string(text);
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
      Case& c = cases[i];
      c.rest = rests[i % std::size(rests)];
      c.now.atMs = kT0 + 20 * kDay;
      out << "case " << i << ' ' << c.rest << ' ' << c.now.atMs << ' ' << volts(millivolts(gen), c.now.voltageVolt)
          << '\n';
      // Zero earlier readings is allowed and gives batteries with nothing to compare against.
      for (int n = count(gen); n > 0; --n) {
        VoltageSample s{kT0 + offset(gen), 0};
        // Also fills in s.voltageVolt, so it has to come before the copy into the case.
        out << "e " << s.atMs << ' ' << volts(millivolts(gen), s.voltageVolt) << '\n';
        c.earlier.push_back(s);
      }
    }
  }
  const auto run =
      testing::runPythonScript(VARNODEK_SYSTEM_PYTHON, VARNODEK_TESTS_DIR "/self_discharge_reference.py", {path});
  // Removed before the status is checked, because a failed ASSERT leaves the test at once and the
  // file would stay behind.
  unlink(path);
  ASSERT_EQ(run.status, 0) << run.output;
  std::istringstream lines(run.output);
  std::map<std::string, int> seen;
  std::size_t checked = 0;
  for (std::string line; std::getline(lines, line); ++checked) {
    std::istringstream words(line);
    std::size_t i = 0;
    std::string status;
    words >> i >> status;
    // The index comes from the script's output, so it is checked before it is used.
    ASSERT_LT(i, cases.size()) << line;
    const Case& c = cases[i];
    const SelfDischarge r = measureSelfDischarge(c.earlier, c.now, c.rest);
    ++seen[status];
    if (status == "none") {
      EXPECT_EQ(r.status, S::NoEarlierVoltage) << line;
    } else if (status == "soon") {
      std::int64_t from = 0;
      words >> from;
      EXPECT_EQ(r.status, S::TooSoon) << line;
      EXPECT_EQ(r.measurableFromMs, from) << line;
    } else {
      std::int64_t at = 0, rest = 0;
      double drop = 0, perDay = 0;
      // Order of a measured line: time of the earlier reading, drop, rest, drop per day.
      words >> at >> drop >> rest >> perDay;
      ASSERT_EQ(r.status, S::Measured) << line;
      EXPECT_EQ(r.earlier.atMs, at) << line;
      EXPECT_EQ(r.restMs, rest) << line;
      EXPECT_EQ(r.dropMillivolt, drop) << line << ": exact to the nanovolt";
      // The division may round differently from Decimal, so a relative error of 1e-12 is allowed,
      // or an absolute one for values below 1.
      EXPECT_NEAR(r.dropMillivoltPerDay, perDay, 1e-12 * std::max(1.0, std::abs(perDay))) << line;
    }
  }
  // Without this, a script that printed too few lines, or none, would pass.
  EXPECT_EQ(checked, cases.size());
  // Every outcome came up, rises included.
  EXPECT_GT(seen["none"], 10);
  // These floors keep the comparison from passing on one kind of outcome alone if the ranges above
  // are changed.
  EXPECT_GT(seen["soon"], 10);
  EXPECT_GT(seen["measured"], 100);
}

}  // namespace
}  // namespace varnodek::cells
