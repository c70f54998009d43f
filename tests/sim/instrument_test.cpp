// Tests of the simulated tester: reply bytes for each request, checked through the protocol
// library's CRC and decoders, the requests it must not answer, its seeded data and its clock.
#include "sim/instrument.h"

#include <gtest/gtest.h>

#include <set>

#include "protocol/hex.h"
#include "protocol/unit_crc16.h"

namespace varnodek::sim {
namespace {

// Takes a reply in as the host does; the test fails unless it is accepted.
RxBuffer accepted(const std::vector<std::uint8_t>& reply) {
  RxBuffer RxBuf{};
  // EXPECT is used because ASSERT cannot appear in a function that returns a value. A rejected
  // reply fails the test, but the caller still gets the buffer and carries on.
  EXPECT_TRUE(takeIn(RxBuf, reply.data(), reply.size())) << hexText(reply);
  return RxBuf;
}

// Sets the record counts and, if given, the seed; the clock and the refused step stay at their
// defaults.
InstrumentOptions withCounts(RecordCounts counts, std::uint64_t seed = kDefaultSeed) {
  InstrumentOptions o;
  o.seed = seed;
  o.counts = counts;
  return o;
}

// Serves both the requests that must be answered and those that must be met with silence.
struct RequestCase {
  const char* name;
  RequestFields request;
};

class EveryReply : public ::testing::TestWithParam<RequestCase> {};

TEST_P(EveryReply, HasTheLayoutLengthAGoodCrcAndTheRequestsCodes) {
  Instrument instrument{InstrumentOptions{}};
  const RequestFields& request = GetParam().request;
  const auto reply = instrument.handle(request, 1234);
  // An empty optional must stop the test here, since the checks below dereference it.
  ASSERT_TRUE(reply.has_value());
  // The expected length follows from the function code alone, whatever record, step or values the
  // request carries.
  EXPECT_EQ(reply->size(), replyLayoutSize(request.FunCode));
  // The CRC covers everything but the last two bytes, which are passed in the order they are sent.
  // For an eight-byte reply that is bytes 0 to 5, checked against bytes 6 and 7.
  EXPECT_TRUE(
      CRC16Check(reply->data(), static_cast<int>(reply->size() - 2), (*reply)[reply->size() - 2], reply->back()));
  const RxBuffer RxBuf = accepted(*reply);
  EXPECT_EQ(RxBuf[0], kDeviceAddr);
  EXPECT_EQ(RxBuf[1], request.FunCode);
}

// Record300OfC asks for the last record the default counts allow in memory index 2.
INSTANTIATE_TEST_SUITE_P(Requests, EveryReply,
                         ::testing::Values(RequestCase{"Link", linkRequest(kDeviceAddr)},
                                           RequestCase{"Counts", countsRequest(kDeviceAddr)},
                                           RequestCase{"FirstRecordOfA", recordRequest(kDeviceAddr, 0, 1)},
                                           RequestCase{"Record300OfC", recordRequest(kDeviceAddr, 2, 300)},
                                           RequestCase{"Live", liveRequest(kDeviceAddr)},
                                           RequestCase{"ClockStep0", clockRequest(kDeviceAddr, 0, 21, 1)},
                                           RequestCase{"ClockStep2", clockRequest(kDeviceAddr, 2, 29, 42)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(InstrumentReplies, GoldenBytesOfLinkCountsAndClockReplies) {
  Instrument instrument{InstrumentOptions{}};
  const auto link = instrument.handle(linkRequest(kDeviceAddr), 0);
  ASSERT_TRUE(link);
  // The echo is the link request itself.
  EXPECT_EQ(hexText(*link), "01 01 00 00 A5 5A C7 61");
  EXPECT_TRUE(isLinkEcho(accepted(*link), kDeviceAddr));

  const auto counts = instrument.handle(countsRequest(kDeviceAddr), 0);
  ASSERT_TRUE(counts);
  // The third byte, hex 14, announces 20 data bytes, which are ten counts with the high byte
  // first: 00 78 is 120, 01 2C is 300 and 00 11 is 17. The five unused memories are sent as zero.
  EXPECT_EQ(hexText(*counts), "01 02 14 00 78 00 00 01 2C 00 03 00 11 00 00 00 00 00 00 00 00 00 00 73 73");

  const auto step1 = instrument.handle(clockRequest(kDeviceAddr, 1, 30, 3), 0);
  ASSERT_TRUE(step1);
  // The values 30 and 3 from the request are not echoed in the acknowledgement.
  EXPECT_EQ(hexText(*step1), "01 05 00 01 00 00 9C 0A");
}

TEST(InstrumentReplies, CountsReplyDecodesToTheConfiguredCounts) {
  // 255 and 256 sit on either side of the carry into the high byte, and 65535 is the largest count
  // two bytes can hold.
  const RecordCounts counts = {0, 1, 255, 256, 300, 65535, 7, 0, 0, 42};
  Instrument instrument{withCounts(counts)};
  const auto reply = instrument.handle(countsRequest(kDeviceAddr), 0);
  ASSERT_TRUE(reply);
  const auto decoded = decodeCounts(accepted(*reply));
  EXPECT_TRUE(std::equal(decoded.begin(), decoded.end(), counts.begin()));
}

TEST(InstrumentReplies, RecordReplyIsRecordForAndShowsItsTexts) {
  Instrument instrument{InstrumentOptions{}};
  for (int memory = 0; memory < static_cast<int>(kMemories); ++memory) {
    const int count = kDefaultRecordCounts[static_cast<std::size_t>(memory)];
    // 255, 256 and 257 cross the point where the record number needs its high byte.
    for (int k : {1, 2, 255, 256, 257, 299, 300}) {
      // With the default counts only memory index 2 reaches all seven numbers. Index 0, with 120
      // records, stops after 2, and empty memories are skipped entirely.
      if (k > count) continue;
      const auto reply = instrument.handle(recordRequest(kDeviceAddr, static_cast<std::uint8_t>(memory), k), 0);
      ASSERT_TRUE(reply) << "memory " << memory << " record " << k;
      const RxBuffer RxBuf = accepted(*reply);
      const RecordFields fields = decodeRecord(RxBuf);
      // Compares what came through encoding, the host's intake and decoding with the generator
      // called directly, so a slip in any of these stages shows up.
      EXPECT_EQ(fields, recordFor(kDefaultSeed, memory, k));
      EXPECT_EQ(fields.number, k);
      EXPECT_EQ(recordCellTexts(RxBuf), recordTextsFor(kDefaultSeed, memory, k));
    }
  }
}

// Pins the generator: end-to-end expectations and saved test data rely on it not drifting.
TEST(InstrumentReplies, GoldenRecordForTheDefaultSeed) {
  const auto reply = encodeRecordReply(kDeviceAddr, recordFor(kDefaultSeed, 2, 300));
  // Number, date and time come first: 01 2C is 300, 17 07 0F is 23-7-15 and 09 3A 0C is 9:58:12.
  // Among the measured values, 23 98 is 9112, shown as 91.12, and 01 32 is 306, shown as 30.6.
  EXPECT_EQ(hexText(reply), "01 03 00 01 2C 17 07 0F 09 3A 0C 23 98 01 03 BB 01 01 32 4E 20 3A 98 03 20 01 03 88");
  const RecordTexts texts = recordTextsFor(kDefaultSeed, 2, 300);
  EXPECT_EQ(texts[0], "300");
  EXPECT_EQ(texts[1], "23-7-15");
  // Date and time texts carry no leading zeros, so the month is 7 and not 07.
  EXPECT_EQ(texts[2], "9:58:12");
  EXPECT_EQ(texts[3], " 91.12");
  EXPECT_EQ(texts[4], " 9.55");
  EXPECT_EQ(texts[5], " 30.6");
  EXPECT_EQ(texts[6], "20000");
  EXPECT_EQ(texts[7], "15000");
  EXPECT_EQ(texts[8], "800");
  EXPECT_EQ(texts[9], "Pass");
}

TEST(InstrumentReplies, LiveReplyIsTheLiveReadingOfThatMoment) {
  InstrumentOptions options;
  // Uses a seed other than the default, so the test would notice if the instrument ignored the
  // option.
  options.seed = 77;
  Instrument instrument{options};
  for (std::int64_t t : {0, 999, 12345, 600000}) {
    const auto reply = instrument.handle(liveRequest(kDeviceAddr), t);
    ASSERT_TRUE(reply);
    // The reading has to depend on seed and time alone, so earlier requests to the same instrument
    // must not influence it.
    EXPECT_EQ(decodeLive(accepted(*reply)), liveAt(77, t));
  }
}

class Unanswered : public ::testing::TestWithParam<RequestCase> {};

// A request the instrument cannot serve gets silence, not an error reply.
TEST_P(Unanswered, GetsNoReply) {
  // A..E: 120, 0, 300, 3, 17.
  Instrument instrument{InstrumentOptions{}};
  EXPECT_FALSE(instrument.handle(GetParam().request, 0).has_value());
}

// Braced cases list address, function code, two address bytes and two data bytes. The record cases
// sit just past a limit: 121 where memory A holds 120, 301 where C holds 300, record 1 of the
// empty memory B, and memory index 10 where 9 is the last.
INSTANTIATE_TEST_SUITE_P(
    Requests, Unanswered,
    ::testing::Values(RequestCase{"OtherDeviceAddress", linkRequest(2)},
                      RequestCase{"BroadcastAddress", liveRequest(0)},
                      RequestCase{"FunctionCode0", {kDeviceAddr, 0, 0, 0, 0, 0}},
                      RequestCase{"FunctionCode6", {kDeviceAddr, 6, 0, 0, 0, 1}},
                      RequestCase{"FunctionCode0x83", {kDeviceAddr, 0x83, 0, 0, 0, 1}},
                      RequestCase{"LinkWithOtherPattern", {kDeviceAddr, FunLink, 0, 0, 0x12, 0x34}},
                      RequestCase{"CountsAtOtherAddress", {kDeviceAddr, FunCounts, 0, 3, 0, 0}},
                      RequestCase{"LiveAtOtherAddress", {kDeviceAddr, FunLive, 1, 0, 0, 1}},
                      RequestCase{"RecordZero", recordRequest(kDeviceAddr, 0, 0)},
                      RequestCase{"RecordPastCount", recordRequest(kDeviceAddr, 0, 121)},
                      RequestCase{"Record301OfC", recordRequest(kDeviceAddr, 2, 301)},
                      RequestCase{"RecordOfEmptyMemory", recordRequest(kDeviceAddr, 1, 1)},
                      RequestCase{"RecordOfMemory10", recordRequest(kDeviceAddr, 10, 1)},
                      RequestCase{"RecordWithAddressHighByte", {kDeviceAddr, FunRecord, 1, 0, 0, 1}},
                      RequestCase{"ClockStep3", clockRequest(kDeviceAddr, 3, 0, 0)},
                      RequestCase{"ClockWithAddressHighByte", {kDeviceAddr, FunClock, 1, 0, 21, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InstrumentData, RecordsDependOnSeedMemoryAndNumberOnly) {
  // Both instruments have seed 9 but hold 5 and 300 records per memory, so equal replies show that
  // the count does not feed into a record's contents.
  Instrument a{withCounts({5, 5, 5, 5, 5, 5, 5, 5, 5, 5}, 9)};
  Instrument b{withCounts({300, 300, 300, 300, 300, 300, 300, 300, 300, 300}, 9)};
  int differentSeed = 0;
  for (std::uint8_t memory = 0; memory < kMemories; ++memory) {
    for (int k = 1; k <= 5; ++k) {
      const auto request = recordRequest(kDeviceAddr, memory, k);
      // The two request times are far apart to show that a stored record does not depend on when
      // it is read.
      EXPECT_EQ(a.handle(request, 0), b.handle(request, 99999));
      if (recordFor(9, memory, k) != recordFor(10, memory, k)) ++differentSeed;
    }
  }
  // Ten memories with five records each give 50 pairs; a few may coincide between seeds 9 and 10
  // without failing the test.
  EXPECT_GT(differentSeed, 40);
}

// Properties every generated record keeps, over many seeds and the whole default range.
TEST(InstrumentData, RecordsArePlausibleAndTheirVerdictFollowsTheThresholds) {
  // These sets collect what the generator produced, so the checks after the loops can show that
  // each verdict, range code and flag really occurred.
  std::set<int> verdicts, rangeCodes, voltageFlags;
  int missingTemperatures = 0;
  int negativeTemperatures = 0;
  // The last seed is the largest 64-bit value, which exercises wraparound in any arithmetic done
  // on the seed.
  for (std::uint64_t seed : {1ULL, 2ULL, 3ULL, 42ULL, 0xFFFFFFFFFFFFFFFFULL}) {
    for (int memory = 0; memory < static_cast<int>(kMemories); ++memory) {
      // Restarts for each memory, because time order is required within a memory and not between
      // memories.
      std::int64_t previous = 0;
      const RecordFields first = recordFor(seed, memory, 1);
      for (int k = 1; k <= 300; ++k) {
        const RecordFields r = recordFor(seed, memory, k);
        SCOPED_TRACE(testing::Message() << "seed " << seed << " memory " << memory << " record " << k);
        // The record stores the year as an offset from 2000, so 23 means 2023.
        const ClockTime when{2000 + r.year, r.month, r.day, r.hour, r.minute, r.second};
        ASSERT_TRUE(isValidClock(when));
        EXPECT_GT(secondsOf(when), previous);
        previous = secondsOf(when);

        // One kind of battery per memory.
        EXPECT_EQ(r.rangeCode, first.rangeCode);
        EXPECT_EQ(r.voltageFlag, first.voltageFlag);
        EXPECT_EQ(r.rFw, first.rFw);
        EXPECT_EQ(r.rWp, first.rWp);
        EXPECT_EQ(r.vWp, first.vWp);
        // Keeping rWp below rFw leaves room for verdict 2 between pass and fail.
        EXPECT_LT(r.rWp, r.rFw);
        EXPECT_LT(r.resistance, 0x8000);
        // The voltage may fall below vWp, which affects the verdict, but it stays above half of
        // it.
        EXPECT_GT(r.voltage, r.vWp / 2);
        EXPECT_LT(r.voltage, 0x8000);

        // Recomputes the verdict from the record's own fields, so the stored verdict can never
        // contradict the values shown beside it.
        EXPECT_EQ(r.verdict, verdictFor(r.resistance, r.rWp, r.rFw, r.voltage, r.vWp));
        verdicts.insert(r.verdict);
        rangeCodes.insert(r.rangeCode);
        voltageFlags.insert(r.voltageFlag);
        // The no-reading code has to be tested before the value is read as a signed number, or it
        // would be range-checked as a temperature.
        if (r.temperature == kRawTemperatureNoReading) {
          ++missingTemperatures;
        } else {
          // The raw field is a 16-bit two's complement number in tenths of a degree: 65436 becomes
          // -100, or -10.0 degrees. The allowed range is therefore -10.0 to 35.0.
          const auto tenths = static_cast<std::int16_t>(r.temperature);
          EXPECT_GE(tenths, -100);
          EXPECT_LE(tenths, 350);
          if (tenths < 0) ++negativeTemperatures;
        }
      }
    }
  }
  EXPECT_EQ(verdicts, (std::set<int>{1, 2, 3}));
  EXPECT_EQ(rangeCodes, (std::set<int>{0, 1, 2, 3}));
  EXPECT_EQ(voltageFlags, (std::set<int>{0, 1}));
  EXPECT_GT(missingTemperatures, 0);
  EXPECT_GT(negativeTemperatures, 0);
}

// Holds the two measured values and the verdict expected for them; the thresholds are fixed in the
// test.
struct VerdictCase {
  std::uint16_t resistance, voltage;
  std::uint8_t verdict;
};

class Verdicts : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(Verdicts, FollowTheThresholds) {
  // rWp 100, rFw 200, vWp 3000.
  EXPECT_EQ(verdictFor(GetParam().resistance, 100, 200, GetParam().voltage, 3000), GetParam().verdict);
}

// Both resistance limits are inclusive: 100 still passes and 200 still gives 2, while 101 and 201
// move up one verdict. A voltage of 3000 is enough, but 2999 turns a pass into 2; it leaves 150 at
// 2 and 250 at 3.
INSTANTIATE_TEST_SUITE_P(Boundaries, Verdicts,
                         ::testing::Values(VerdictCase{0, 4000, 1}, VerdictCase{100, 3000, 1},
                                           VerdictCase{101, 3000, 2}, VerdictCase{200, 4000, 2},
                                           VerdictCase{201, 4000, 3}, VerdictCase{50, 2999, 2},
                                           VerdictCase{150, 2999, 2}, VerdictCase{250, 2999, 3}));

TEST(InstrumentLive, VariesSmoothlyThroughAllVerdictsAndShowsTheSentinels) {
  for (std::uint64_t seed : {1ULL, 5ULL, 1000ULL}) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    // The limits depend on the seed alone, so one set holds for the whole run.
    const Limits limits = liveLimits(seed);
    std::set<int> verdicts;
    int overload = 0, noReading = 0, voltageOverload = 0;
    LiveFields previous;
    bool hasPrevious = false;
    // Two minutes, read twice a second: more often than the host polls.
    for (std::int64_t t = 0; t <= 120000; t += 500) {
      const LiveFields l = liveAt(seed, t);
      // Asking again for the same moment must give the same reading, so liveAt cannot advance any
      // state between calls.
      EXPECT_EQ(l, liveAt(seed, t));
      verdicts.insert(l.verdict);
      EXPECT_LE(l.rangeCode, 2);
      EXPECT_TRUE(l.voltageDecimals == 2 || l.voltageDecimals == 3);
      // The sentinel codes are handled first because they are not measurements: verdictFor and the
      // step limits below would make no sense for them.
      if (l.resistance == kRawOverload) {
        ++overload;
        EXPECT_EQ(l.verdict, 3);
      } else if (l.resistance == kRawNoReading) {
        ++noReading;
        EXPECT_EQ(l.verdict, 0);
      } else if (l.voltage == kRawVoltageOverload) {
        ++voltageOverload;
        EXPECT_EQ(l.verdict, 3);
      } else {
        EXPECT_EQ(l.verdict, verdictFor(l.resistance, limits.rWp, limits.rFw, l.voltage, limits.vWp)) << t;
        EXPECT_NE(l.temperature, kRawTemperatureNoReading);
        // Compares only neighbouring ordinary readings; the first reading, and the first one after
        // a sentinel, has nothing to be measured against.
        if (hasPrevious) {
          // Half a second moves the resistance by at most a tenth of its threshold gap's scale.
          EXPECT_LE(std::abs(l.resistance - previous.resistance), limits.rFw / 10) << t;
          EXPECT_LE(std::abs(l.voltage - previous.voltage), limits.vWp / 20) << t;
          // Both raw values are made signed before subtracting. Otherwise a move from -1 to 1
          // would look like 65535 to 1, a jump of 65534 instead of 2. The limit of 5 is half a
          // degree.
          EXPECT_LE(
              std::abs(static_cast<std::int16_t>(l.temperature) - static_cast<std::int16_t>(previous.temperature)), 5)
              << t;
        }
        previous = l;
        hasPrevious = true;
        // Skips the reset below, which is reached only after a sentinel reading.
        continue;
      }
      // Forgets the earlier reading so that the change across a sentinel is not taken for a sudden
      // jump.
      hasPrevious = false;
    }
    EXPECT_EQ(verdicts, (std::set<int>{0, 1, 2, 3}));
    EXPECT_GT(overload, 0);
    EXPECT_GT(noReading, 0);
    EXPECT_GT(voltageOverload, 0);
  }
}

TEST(InstrumentLive, LiveTextsIncludeTheSentinelTexts) {
  std::set<std::string> resistanceTexts;
  for (std::int64_t t = 0; t <= 60000; t += 1000) {
    const auto reply = encodeLiveReply(kDeviceAddr, liveAt(3, t));
    const RxBuffer RxBuf = accepted(reply);
    // A set keeps distinct texts only, so its size at the end tells how much the displayed reading
    // varied.
    resistanceTexts.insert(dispprocessDATA(RxBuf, kNumResistance).text);
    // A voltage overload goes in under its own label, because its text equals the resistance
    // overload text and could otherwise hide that one's absence.
    if (dispprocessDATA(RxBuf, kNumVoltage).text == kTextOverload) resistanceTexts.insert("voltage OL");
  }
  EXPECT_TRUE(resistanceTexts.count(kTextOverload));
  EXPECT_TRUE(resistanceTexts.count(kTextNoReading));
  EXPECT_TRUE(resistanceTexts.count("voltage OL"));
  // At most three entries are the ones checked above, so more than 20 proves that ordinary
  // readings vary as well.
  EXPECT_GT(resistanceTexts.size(), 20u);
}

TEST(Calendar, SecondsAndClockRoundTrip) {
  // Includes the last second of a leap day and a date near the end of the two-digit year range.
  for (const ClockTime t : {ClockTime{2000, 1, 1, 0, 0, 0}, ClockTime{2021, 1, 30, 3, 29, 42},
                            ClockTime{2024, 2, 29, 23, 59, 59}, ClockTime{2099, 12, 31, 12, 0, 1}}) {
    EXPECT_EQ(clockOf(secondsOf(t)), t);
  }
  EXPECT_EQ(secondsOf({1970, 1, 1, 0, 0, 0}), 0);
  // Day 30 starts at 1611964800, and 3:29:42 adds 12582 seconds.
  EXPECT_EQ(secondsOf({2021, 1, 30, 3, 29, 42}), 1611977382);
  EXPECT_FALSE(isValidClock({2023, 2, 29, 0, 0, 0}));
  EXPECT_TRUE(isValidClock({2024, 2, 29, 0, 0, 0}));
}

class ClockExchange : public ::testing::Test {
 protected:
  // Leaving refuse empty means that no step is refused by configuration; a step with bad values
  // can still be refused.
  static InstrumentOptions startingAt(ClockTime t, std::optional<int> refuse = std::nullopt) {
    InstrumentOptions o;
    o.clock = t;
    o.refuseClockStep = refuse;
    return o;
  }

  // Sends one step at nowMs; true when it was accepted.
  static bool step(Instrument& instrument, std::uint8_t k, std::uint8_t first, std::uint8_t second,
                   std::int64_t nowMs) {
    const auto reply = instrument.handle(clockRequest(kDeviceAddr, k, first, second), nowMs);
    EXPECT_TRUE(reply);
    // EXPECT does not stop the function, so this return keeps a missing reply from being
    // dereferenced.
    if (!reply) return false;
    const ClockAck ack = decodeClockAck(accepted(*reply));
    EXPECT_TRUE(ack.zeroByteOk);
    EXPECT_EQ(ack.step, k);
    // A refusal is still a well-formed reply that names its step, so false here means refused and
    // not unanswered.
    return ack.accepted;
  }

  const ClockTime kStart{2020, 6, 15, 12, 0, 0};
};

TEST_F(ClockExchange, KeepsTheClockGivenAndRunsOnFromIt) {
  Instrument instrument{startingAt(kStart)};
  // The configured clock counts from time 0: 61000 ms later it is 61 seconds on, at 12:01:01.
  EXPECT_EQ(instrument.clockAt(61000), (ClockTime{2020, 6, 15, 12, 1, 1}));
  // The new time arrives in three pairs: year and month, then day and hour, then minute and
  // second.
  ASSERT_TRUE(step(instrument, 0, 21, 1, 100000));
  ASSERT_TRUE(step(instrument, 1, 30, 3, 100030));
  // Not set until the last step.
  EXPECT_EQ(instrument.clockAt(100030).year, 2020);
  ASSERT_TRUE(step(instrument, 2, 29, 42, 100060));
  EXPECT_EQ(instrument.clockAt(100060), (ClockTime{2021, 1, 30, 3, 29, 42}));
  // The clock now runs from the moment of the last step, so 5000 ms after it the seconds go from
  // 42 to 47.
  EXPECT_EQ(instrument.clockAt(105060), (ClockTime{2021, 1, 30, 3, 29, 47}));
}

class RefusedStep : public ClockExchange, public ::testing::WithParamInterface<int> {};

TEST_P(RefusedStep, IsRefusedEveryTimeAndTheClockStaysAsItWas) {
  const int refused = GetParam();
  Instrument instrument{startingAt(kStart, refused)};
  const std::uint8_t values[3][2] = {{21, 1}, {30, 3}, {29, 42}};
  // The second round shows that the refusal is not used up by the first attempt.
  for (int attempt = 0; attempt < 2; ++attempt) {
    // Steps before the refused one must still be accepted; with 2 refused, steps 0 and 1 succeed
    // and only the last fails.
    for (int k = 0; k <= refused; ++k) {
      const auto kk = static_cast<std::uint8_t>(k);
      EXPECT_EQ(step(instrument, kk, values[k][0], values[k][1], 1000), k != refused) << "step " << k;
    }
  }
  // The host stops at the refusal; a step 2 sent anyway after a refused step 0 or 1 would set only
  // minute and second, so check the date instead.
  EXPECT_EQ(instrument.clockAt(1000).year, 2020);
  EXPECT_EQ(instrument.clockAt(1000).month, 6);
}

INSTANTIATE_TEST_SUITE_P(Steps, RefusedStep, ::testing::Values(0, 1, 2));

struct BadStep {
  const char* name;
  std::uint8_t step, first, second;
};

class BadClockValues : public ClockExchange, public ::testing::WithParamInterface<BadStep> {};

TEST_P(BadClockValues, AreRefused) {
  Instrument instrument{startingAt(kStart)};
  const BadStep& bad = GetParam();
  // Lead up to the bad step with good ones (2023-02, so a 29th day does not exist).
  if (bad.step >= 1) {
    // Step 1 is judged against the year and month sent here, so without this lead-up a 29th day
    // could not be recognised as invalid.
    ASSERT_TRUE(step(instrument, 0, 23, 2, 0));
  }
  if (bad.step >= 2) {
    ASSERT_TRUE(step(instrument, 1, 28, 10, 0));
  }
  EXPECT_FALSE(step(instrument, bad.step, bad.first, bad.second, 0));
  // Read at time 0, when no seconds have passed, so the clock must equal the start value exactly,
  // even after accepted lead-up steps.
  EXPECT_EQ(instrument.clockAt(0), kStart);
}

// Each case has one bad value beside a valid one, so the refusal can be traced to a single check.
INSTANTIATE_TEST_SUITE_P(Values, BadClockValues,
                         ::testing::Values(BadStep{"Year100", 0, 100, 1}, BadStep{"Month0", 0, 21, 0},
                                           BadStep{"Month13", 0, 21, 13}, BadStep{"Day0", 1, 0, 10},
                                           BadStep{"Feb29In2023", 1, 29, 10}, BadStep{"Hour24", 1, 1, 24},
                                           BadStep{"Minute60", 2, 60, 0}, BadStep{"Second60", 2, 0, 60}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace varnodek::sim
