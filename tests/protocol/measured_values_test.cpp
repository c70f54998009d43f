// Raw fields to numbers in one unit: each range code, each sentinel, negative values, the
// voltage's decimals and flag, and the stored temperature's no-reading value.
#include "protocol/measured_values.h"

#include <gtest/gtest.h>

#include <iomanip>
#include <optional>
#include <ostream>
#include <vector>

#include "protocol/reply.h"

using namespace varnodek;

namespace varnodek {

// Readable failures: each quantity as its number or its sentinel.
void PrintTo(const MeasuredValues& m, std::ostream* os) {
  // Walks the three members by address, so one body prints them all; comparing the address with
  // the first member picks the opening brace or the comma.
  for (const Quantity* x : {&m.resistanceMilliohm, &m.voltageVolt, &m.temperatureCelsius}) {
    *os << (x == &m.resistanceMilliohm ? "{" : ", ");
    // Seventeen significant digits tell any two doubles apart, so a result that is off in the last
    // bit does not print the same as the wanted one.
    if (x->value) *os << std::setprecision(17) << *x->value;
    if (x->sentinel != Sentinel::kNone) *os << (x->sentinel == Sentinel::kOverload ? " OL" : " -----");
    // Neither number nor sentinel, as with a live voltage whose decimals byte is 4.
    if (!x->value && x->sentinel == Sentinel::kNone) *os << "blank";
  }
  *os << "}";
}

}  // namespace varnodek

namespace {

constexpr auto kNone = Sentinel::kNone;
constexpr auto kOL = Sentinel::kOverload;
constexpr auto kNR = Sentinel::kNoReading;

// The two overloads let a table row write q(4.0) for a number and q(kOL) for a sentinel; a
// sentinel comes with no number.
Quantity q(double v) { return Quantity{v, kNone}; }
Quantity q(Sentinel s) { return Quantity{std::nullopt, s}; }
const Quantity kBlank{std::nullopt, kNone};

// Goes through takeIn, so the converters read a buffer that passed the CRC check. The check is
// EXPECT because ASSERT needs a function returning void; after a refusal the failure is recorded
// and the buffer is still returned.
RxBuffer taken(const std::vector<std::uint8_t>& bytes) {
  RxBuffer buf{};
  EXPECT_TRUE(takeIn(buf, bytes.data(), bytes.size()));
  return buf;
}

// The unnamed namespace keeps this type apart from the LiveCase in value_text_test.cpp, which has
// other fields.
struct LiveCase {
  const char* name;
  LiveFields fields;
  MeasuredValues want;
};

void PrintTo(const LiveCase& c, std::ostream* os) { *os << c.name; }

// Lists just the stored fields that are varied here; the test body fills them into a RecordFields.
struct RecordCase {
  const char* name;
  std::uint16_t resistance;
  std::uint8_t rangeCode;
  std::uint16_t voltage;
  std::uint8_t voltageFlag;
  std::uint16_t temperature;
  MeasuredValues want;
};

void PrintTo(const RecordCase& c, std::ostream* os) { *os << c.name; }

}  // namespace

class LiveValuesTest : public ::testing::TestWithParam<LiveCase> {};

// Exact equality: each number must be the decimal the display shows, not one rounding off it.
TEST_P(LiveValuesTest, Converts) {
  const LiveCase& c = GetParam();
  EXPECT_EQ(liveValues(taken(encodeLiveReply(1, c.fields))), c.want);
}

// Resistance is wanted in milliohms: a count of 123 is 0.123, 1.23 or 12.3 for codes 0, 1 and 2.
// Higher codes read in ohms with three decimals, so 123 means 0.123 Ω, which is 123.0 mΩ. Raw
// values are signed: 0xFF38 is -200, giving -2.0 at two decimals and -20.0 as a temperature.
// Resistance 0xFFFE takes the voltage with it, unless the voltage is 12345, which stays an
// overload. Resistance 0xFFFF leaves the voltage alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, LiveValuesTest,
    ::testing::Values(
        // fields: resistance, range code, voltage, voltage decimals, temperature, verdict
        LiveCase{"range0", {123, 0, 4000, 3, 250, 1}, {q(0.123), q(4.0), q(25.0)}},
        LiveCase{"range1", {123, 1, 4000, 3, 250, 1}, {q(1.23), q(4.0), q(25.0)}},
        LiveCase{"range2", {123, 2, 4000, 3, 250, 1}, {q(12.3), q(4.0), q(25.0)}},
        LiveCase{"range2SmallCount", {3, 2, 4000, 3, 250, 1}, {q(0.3), q(4.0), q(25.0)}},
        LiveCase{"range3IsOhm", {123, 3, 4000, 3, 250, 1}, {q(123.0), q(4.0), q(25.0)}},
        LiveCase{"range9IsOhm", {4567, 9, 4000, 3, 250, 1}, {q(4567.0), q(4.0), q(25.0)}},
        LiveCase{"range255IsOhm", {1, 255, 4000, 3, 250, 1}, {q(1.0), q(4.0), q(25.0)}},
        LiveCase{"decimals0", {1, 0, 4000, 0, 0, 0}, {q(0.001), q(4000.0), q(0.0)}},
        LiveCase{"decimals1", {1, 0, 4000, 1, 0, 0}, {q(0.001), q(400.0), q(0.0)}},
        LiveCase{"decimals2", {1, 0, 3712, 2, 0, 0}, {q(0.001), q(37.12), q(0.0)}},
        LiveCase{"decimals3", {1, 0, 3712, 3, 0, 0}, {q(0.001), q(3.712), q(0.0)}},
        LiveCase{"decimals4IsBlank", {1, 0, 3712, 4, 0, 0}, {q(0.001), kBlank, q(0.0)}},
        LiveCase{"resistanceOverload", {0xFFFF, 0, 3712, 3, 250, 3}, {q(kOL), q(3.712), q(25.0)}},
        LiveCase{"noReadingTakesTheVoltage", {0xFFFE, 0, 3712, 3, 250, 0}, {q(kNR), q(kNR), q(25.0)}},
        LiveCase{"voltageOverload", {123, 0, 12345, 3, 250, 3}, {q(0.123), q(kOL), q(25.0)}},
        LiveCase{"voltageOverloadBeatsNoReading", {0xFFFE, 0, 12345, 3, 250, 0}, {q(kNR), q(kOL), q(25.0)}},
        LiveCase{"temperatureOverload", {123, 0, 3712, 3, 0xFFFF, 1}, {q(0.123), q(3.712), q(kOL)}},
        LiveCase{"temperatureNoReading", {123, 0, 3712, 3, 22222, 1}, {q(0.123), q(3.712), q(kNR)}},
        LiveCase{"negatives", {0xFF38, 1, 0xFC18, 3, 0xFF38, 1}, {q(-2.0), q(-1.0), q(-20.0)}},
        LiveCase{"mostNegative", {0x8000, 0, 0x8000, 0, 0x8000, 1}, {q(-32.768), q(-32768.0), q(-3276.8)}},
        LiveCase{"largestPositive", {0x7FFF, 2, 0x7FFF, 2, 0x7FFF, 1}, {q(3276.7), q(327.67), q(3276.7)}}),
    [](const auto& info) { return std::string(info.param.name); });

class RecordValuesTest : public ::testing::TestWithParam<RecordCase> {};

TEST_P(RecordValuesTest, Converts) {
  const RecordCase& c = GetParam();
  RecordFields r;
  r.number = 1;
  r.resistance = c.resistance;
  r.rangeCode = c.rangeCode;
  r.voltage = c.voltage;
  r.voltageFlag = c.voltageFlag;
  r.temperature = c.temperature;
  // Encodes, takes in and converts in one go, so a wrong offset on either side shows up here
  // unless both sides share it.
  EXPECT_EQ(recordValues(taken(encodeRecordReply(1, r))), c.want);
}

// Stored records follow other rules than live replies. A range code above 2 means whole milliohms,
// so 1234 stays 1234.0, and the voltage flag chooses three decimals (0) or two (1) instead of
// giving their number. Only temperature 22222 is a sentinel: 0xFFFF is plain -1, giving -0.001 mΩ
// and -0.1 ℃, and voltage 12345 is simply 12.345 V.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordValuesTest,
    ::testing::Values(RecordCase{"range0", 1234, 0, 3712, 0, 251, {q(1.234), q(3.712), q(25.1)}},
                      RecordCase{"range1", 1234, 1, 3712, 0, 251, {q(12.34), q(3.712), q(25.1)}},
                      RecordCase{"range2", 1234, 2, 3712, 0, 251, {q(123.4), q(3.712), q(25.1)}},
                      RecordCase{"range2SmallCount", 3, 2, 3712, 0, 251, {q(0.3), q(3.712), q(25.1)}},
                      RecordCase{"otherRangeIsMilliohms", 1234, 7, 3712, 0, 251, {q(1234.0), q(3.712), q(25.1)}},
                      RecordCase{"flag1HasTwoDecimals", 1, 0, 3712, 1, 251, {q(0.001), q(37.12), q(25.1)}},
                      RecordCase{"temperatureNoReading", 1, 0, 3712, 0, 22222, {q(0.001), q(3.712), q(kNR)}},
                      RecordCase{
                          "noOtherSentinelsInRecords", 0xFFFF, 0, 12345, 0, 0xFFFF, {q(-0.001), q(12.345), q(-0.1)}},
                      RecordCase{"noReadingRawIsANumber", 0xFFFE, 1, 0xFFFE, 1, 0xFFFE, {q(-0.02), q(-0.02), q(-0.2)}},
                      RecordCase{"negatives", 0xFF38, 2, 0xFC18, 1, 0xFF38, {q(-20.0), q(-10.0), q(-20.0)}}),
    [](const auto& info) { return std::string(info.param.name); });
