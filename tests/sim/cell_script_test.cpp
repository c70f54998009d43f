// The scripted crate: the script's text, its timeline of held cells and open probes, and
// that the host's own stability rule takes each scripted cell exactly once.
#include "sim/cell_script.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "protocol/measured_values.h"
#include "sorting/stability_detector.h"

namespace varnodek::sim {
namespace {

// Comments and blank lines are skipped, and the third number of a cell line, its hold time, may be
// left out.
TEST(CellScriptText, ParsesCellsGapAndLoop) {
  const auto parsed = parseCellScript(
      "# a crate\n"
      "gap 1.5\n"
      "25.3 3.652 3\n"
      "\n"
      "40 4.1\n"
      "loop\n");
  // This must stop the test on failure, since the next line dereferences the optional.
  ASSERT_TRUE(parsed.script) << parsed.error;
  const CellScript& s = *parsed.script;
  EXPECT_DOUBLE_EQ(s.gapSeconds, 1.5);
  EXPECT_TRUE(s.loop);
  ASSERT_EQ(s.cells.size(), 2u);
  EXPECT_DOUBLE_EQ(s.cells[0].resistanceMilliohm, 25.3);
  EXPECT_DOUBLE_EQ(s.cells[0].voltageVolt, 3.652);
  EXPECT_DOUBLE_EQ(s.cells[0].holdSeconds, 3);
  EXPECT_DOUBLE_EQ(s.cells[1].holdSeconds, kDefaultHoldSeconds);
}

TEST(CellScriptText, ErrorsNameTheLine) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"", "no cells in the script"},
      {"# only a comment\n", "no cells in the script"},
      {"25\n", "line 1: "},
      {"25 3.6\nabc 3.6\n", "line 2: "},
      {"25x 3.6\n", "line 1: "},
      {"25 3.6 4 extra\n", "line 1: unexpected 'extra'"},
      {"-1 3.6\n", "line 1: resistance"},
      {"25 40\n", "line 1: voltage"},
      {"25 3.6 0\n", "line 1: hold"},
      {"gap\n25 3.6\n", "line 1: gap"},
      {"gap 100\n25 3.6\n", "line 1: gap"},
  };
  for (const auto& c : cases) {
    const auto parsed = parseCellScript(c.text);
    EXPECT_FALSE(parsed.script) << c.text;
    EXPECT_NE(parsed.error.find(c.error), std::string::npos) << c.text << " gave: " << parsed.error;
  }
}

// Encodes the scripted reading as a live reply and decodes it as the host does, so the tests see
// values after the rounding and the sentinels of the protocol. The reply is copied to the front of
// a zeroed buffer.
MeasuredValues valuesAt(const CellScript& s, std::int64_t ms) {
  RxBuffer buf{};
  const auto reply = encodeLiveReply(1, scriptedLiveAt(s, 7, ms));
  std::copy(reply.begin(), reply.end(), buf.begin());
  return liveValues(buf);
}

// With a gap of 2 s and holds of 3 s, the first cell is held from 2000 to 5000 ms and the second
// from 7000 to 10000 ms. Outside those spans the probes are open.
TEST(CellScriptTimeline, OpenProbesThenEachCellThenOpenForGood) {
  CellScript s;
  s.gapSeconds = 2;
  s.cells = {{25.0, 3.650, 3}, {400.0, 12.5, 3}};
  const auto open = [](const MeasuredValues& v) { return v.resistanceMilliohm.sentinel == Sentinel::kOverload; };
  EXPECT_TRUE(open(valuesAt(s, 0)));
  EXPECT_TRUE(open(valuesAt(s, 1999)));
  // Settling first, then within the noise of the held value.
  EXPECT_GT(*valuesAt(s, 2100).resistanceMilliohm.value, 25.0 * 1.05);
  // Starts 500 ms after contact, when settling must be over, and stops before the cell is lifted
  // at 5000 ms. The resistance tolerance of 0.25 % is 0.0625 mΩ here.
  for (std::int64_t t = 2500; t < 5000; t += 100) {
    const MeasuredValues v = valuesAt(s, t);
    ASSERT_TRUE(v.resistanceMilliohm.value) << t;
    EXPECT_NEAR(*v.resistanceMilliohm.value, 25.0, 25.0 * 0.0025) << t;
    EXPECT_NEAR(*v.voltageVolt.value, 3.650, 0.0006) << t;
  }
  EXPECT_TRUE(open(valuesAt(s, 5500)));
  // The second cell needs the 0.1 mΩ range; the voltage its own.
  EXPECT_NEAR(*valuesAt(s, 7600).resistanceMilliohm.value, 400.0, 1.0);
  EXPECT_NEAR(*valuesAt(s, 7600).voltageVolt.value, 12.5, 0.001);
  EXPECT_TRUE(open(valuesAt(s, 10000)));
  EXPECT_TRUE(open(valuesAt(s, 1000000)));
  s.loop = true;
  // One pass lasts 10000 ms, so this is 2600 ms into the second pass, 600 ms after the first cell
  // makes contact again.
  EXPECT_NEAR(*valuesAt(s, 10000 + 2600).resistanceMilliohm.value, 25.0, 0.1) << "a looped script starts again";
}

// Neighbouring cells differ by 1 mΩ and the tolerance is 0.1 mΩ, so a skipped, repeated or swapped
// cell cannot pass for another.
TEST(CellScriptTimeline, TheHostsStabilityRuleTakesEachCellOnce) {
  CellScript s;
  for (int i = 0; i < 10; ++i) s.cells.push_back({20.0 + i, 3.6 + 0.01 * i, 4});
  for (const std::int64_t poll : {250, 1000}) {
    SCOPED_TRACE(poll);
    // A new detector for each poll interval, so nothing learned in one run carries into the next.
    sorting::StabilityDetector detector;
    std::vector<sorting::CapturedValues> captures;
    for (std::int64_t t = 0; t < 70000; t += poll) {
      const MeasuredValues v = valuesAt(s, t);
      sorting::DetectorReading r;
      r.timeMs = t;
      r.resistanceMilliohm = v.resistanceMilliohm.value;
      r.voltageVolt = v.voltageVolt.value;
      // A sentinel on either quantity marks the whole reading, even if the other one has a value.
      r.sentinel = v.resistanceMilliohm.sentinel != Sentinel::kNone || v.voltageVolt.sentinel != Sentinel::kNone;
      if (auto c = detector.add(r)) captures.push_back(*c);
    }
    ASSERT_EQ(captures.size(), 10u);
    for (int i = 0; i < 10; ++i) EXPECT_NEAR(captures[static_cast<std::size_t>(i)].resistanceMilliohm, 20.0 + i, 0.1);
  }
}

TEST(CellScriptTimeline, AFastPollAtAnyPhaseNeverTakesTheSettlingReadings) {
  // Polls 250 ms apart, the first of them anywhere in a poll period after a cell's start,
  // every third a little early as a host timer may be: a contact still settling must never
  // look settled, or the capture is several percent high.
  CellScript s;
  // One gap and hold take 2.8 s, so the cells start at 800, 3600, 6400, 9200 and 12000 ms and the
  // last ends at 14000 ms. Polling to 16000 ms covers them all. The cells are identical, so only
  // the open probes between them tell one from the next.
  s.gapSeconds = 0.8;
  for (int i = 0; i < 5; ++i) s.cells.push_back({23.5, 4.2, 2.0});
  // Steps of 1 ms over one poll period try every whole-millisecond offset between the polls and
  // the start of a cell.
  for (std::int64_t phase = 0; phase < 250; ++phase) {
    SCOPED_TRACE(phase);
    sorting::StabilityDetector detector;
    std::vector<sorting::CapturedValues> captures;
    for (std::int64_t k = 0; phase + 250 * k < 16000; ++k) {
      // With phase 0 the polls fall at 0, 250, 498 and 750 ms, so the spacing shrinks to 248 ms
      // and then stretches to 252 ms.
      const std::int64_t at = phase + 250 * k - (k % 3 == 2 ? 2 : 0);
      const MeasuredValues v = valuesAt(s, at);
      sorting::DetectorReading r;
      r.timeMs = at;
      r.resistanceMilliohm = v.resistanceMilliohm.value;
      r.voltageVolt = v.voltageVolt.value;
      r.sentinel = v.resistanceMilliohm.sentinel != Sentinel::kNone || v.voltageVolt.sentinel != Sentinel::kNone;
      if (auto c = detector.add(r)) captures.push_back(*c);
    }
    ASSERT_EQ(captures.size(), 5u);
    // Half a percent is about 0.12 mΩ, far tighter than the several percent a settling reading
    // would be off.
    for (const auto& c : captures) EXPECT_NEAR(c.resistanceMilliohm, 23.5, 23.5 * 0.005);
  }
}

TEST(CellScriptDemo, ARealisticCrateThatLoops) {
  const CellScript s = demoCellScript(1, 40);
  EXPECT_TRUE(s.loop);
  ASSERT_EQ(s.cells.size(), 40u);
  for (const auto& c : s.cells) {
    EXPECT_GT(c.resistanceMilliohm, 15);
    EXPECT_LT(c.resistanceMilliohm, 60);
    EXPECT_GT(c.voltageVolt, 3.8);
    EXPECT_LT(c.voltageVolt, 4.3);
  }
  // Compared exactly: the same arguments must give the same crate, which the comparison of two
  // measurements below relies on.
  EXPECT_EQ(demoCellScript(1, 40).cells[5].resistanceMilliohm, s.cells[5].resistanceMilliohm) << "repeatable";
}

}  // namespace
}  // namespace varnodek::sim

namespace varnodek::sim {
namespace {

TEST(CellScriptDemo, TwoWeeksLaterTheSameCrateHasLostEachCellsOwnSelfDischarge) {
  const CellScript before = demoCellScript(1, 40);
  const CellScript later = demoCellScript(1, 40, 14);
  // The loop indexes both crates with one counter, so their sizes must match first.
  ASSERT_EQ(later.cells.size(), before.cells.size());
  int fast = 0;
  for (std::size_t i = 0; i < before.cells.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(later.cells[i].resistanceMilliohm, before.cells[i].resistanceMilliohm) << "the same cells, in order";
    // Volts lost over 14 days, as millivolts per day: a drop from 4.200 to 4.172 V is 28 mV, or 2
    // mV per day. The 1e-9 in the bounds absorbs floating-point rounding.
    const double perDayMv = (before.cells[i].voltageVolt - later.cells[i].voltageVolt) * 1000 / 14;
    EXPECT_GE(perDayMv, 0.2 - 1e-9);
    EXPECT_LE(perDayMv, 6 + 1e-9);
    fast += perDayMv > 2 ? 1 : 0;
  }
  // Tired cells are recognised by a first voltage below 4.0 V. Only the two counts are compared,
  // not which cells they are.
  EXPECT_EQ(fast, static_cast<int>(std::count_if(before.cells.begin(), before.cells.end(),
                                                 [](const ScriptedCell& c) { return c.voltageVolt < 4.0; })))
      << "the tired cells are the fast ones";
}

// Each cell of the re-measured crate is scanned first: open probes for a while at the start,
// then longer gaps, the lead only once when the crate plays again.
TEST(CellScriptDemo, TheCrateMeasuredAgainLeavesTimeToChooseTheModeAndTypeEachId) {
  const CellScript first = demoCellScript(1, 40);
  EXPECT_EQ(first.leadSeconds, 0) << "today's crate plays as before";
  EXPECT_EQ(first.gapSeconds, kDefaultGapSeconds);
  const CellScript later = demoCellScript(1, 40, 14);
  const auto held = [&](std::int64_t ms) {
    return valuesAt(later, ms).resistanceMilliohm.sentinel == Sentinel::kNone;
  };
  const std::int64_t lead = static_cast<std::int64_t>(kRemeasureLeadSeconds * 1000);
  const std::int64_t gap = static_cast<std::int64_t>(kRemeasureGapSeconds * 1000);
  const std::int64_t hold = static_cast<std::int64_t>(kDefaultHoldSeconds * 1000);
  // The lead is left out because it is not part of the repeating cycle.
  const std::int64_t cycle = 40 * (gap + hold);
  // Each change is probed 1 ms before and 1 ms after, so the test does not fix which side the
  // exact boundary belongs to.
  const struct {
    std::int64_t ms;
    bool held;
  } at[] = {
      {0, false},
      {lead + gap - 1, false},
      {lead + gap + 1, true},
      {lead + gap + hold - 1, true},
      {lead + gap + hold + 1, false},
      {lead + 2 * gap + hold - 1, false},
      {lead + 2 * gap + hold + 1, true},
      // The crate again: only its gap before the first cell.
      {lead + cycle + gap - 1, false},
      {lead + cycle + gap + 1, true},
  };
  for (const auto& a : at) EXPECT_EQ(held(a.ms), a.held) << a.ms << " ms";
}

}  // namespace
}  // namespace varnodek::sim
