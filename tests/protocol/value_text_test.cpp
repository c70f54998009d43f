// Display texts: the fixed-point formatter, the live and stored decoders with their
// sentinels and precedence, and the ten record cell texts.
#include <gtest/gtest.h>

#include <vector>

#include "protocol/reply.h"
#include "protocol/value_text.h"

using namespace varnodek;

// Holds display strings to the exact character, since the leading space, the sign and the blanks
// are part of what is shown. The formatter is tested on bare bytes. The live and stored decoders
// get a buffer that an encoder filled and takeIn accepted, and pick their quantity by a kNum
// constant. Live and stored replies turn the same raw values into different texts, so their cases
// are kept apart.
struct HexCase {
  std::uint8_t hi, lo, pos;
  const char* text;
};

void PrintTo(const HexCase& c, std::ostream* os) { *os << c.text; }

class HexNumToStringsTest : public ::testing::TestWithParam<HexCase> {};

TEST_P(HexNumToStringsTest, Formats) {
  const auto& c = GetParam();
  EXPECT_EQ(HexNumToStrings(c.hi, c.lo, c.pos), c.text);
}

// The two bytes form a signed 16-bit number, and the first character is a space or a minus. 0x3039
// is 12345, so three decimals give " 12.345"; 5 with two decimals is padded to " 0.05". 0xFFFF is
// -1 and keeps its minus as "-0.1" although the whole part is 0. 0x8000 is the edge case whose
// magnitude, 32768, does not fit a signed 16-bit value. With 4 or 7 decimals just the space is
// left.
INSTANTIATE_TEST_SUITE_P(Cases, HexNumToStringsTest,
                         ::testing::Values(HexCase{0x30, 0x39, 3, " 12.345"}, HexCase{0x00, 0x05, 2, " 0.05"},
                                           HexCase{0xFF, 0xFF, 1, "-0.1"}, HexCase{0x80, 0x00, 0, "-32768"},
                                           HexCase{0x04, 0xD2, 7, " "}, HexCase{0x04, 0xD2, 0, " 1234"},
                                           HexCase{0x04, 0xD2, 1, " 123.4"}, HexCase{0x04, 0xD2, 2, " 12.34"},
                                           HexCase{0x04, 0xD2, 3, " 1.234"}, HexCase{0x00, 0x00, 3, " 0.000"},
                                           HexCase{0x00, 0x00, 2, " 0.00"}, HexCase{0x00, 0x07, 3, " 0.007"},
                                           HexCase{0x00, 0x4B, 3, " 0.075"}, HexCase{0x7F, 0xFF, 0, " 32767"},
                                           HexCase{0xFF, 0x38, 1, "-20.0"}, HexCase{0x00, 0x00, 4, " "},
                                           HexCase{0xFF, 0x9C, 2, "-1.00"}));

namespace {

// The verdict is fixed at 0, as the texts tested with this buffer do not include it.
RxBuffer liveBuffer(std::uint16_t r, std::uint8_t range, std::uint16_t v, std::uint8_t decimals, std::uint16_t t) {
  RxBuffer buf{};
  auto bytes = encodeLiveReply(1, LiveFields{r, range, v, decimals, t, 0});
  EXPECT_TRUE(takeIn(buf, bytes.data(), bytes.size()));
  return buf;
}

}  // namespace

struct LiveCase {
  const char* name;
  std::uint16_t r;
  std::uint8_t range;
  std::uint16_t v;
  std::uint8_t decimals;
  std::uint16_t t;
  const char* resistance;
  const char* unit;  // nullptr: unit left alone
  const char* voltage;
  const char* temperature;
};

void PrintTo(const LiveCase& c, std::ostream* os) { *os << c.name; }

class LiveTextTest : public ::testing::TestWithParam<LiveCase> {};

TEST_P(LiveTextTest, Decodes) {
  const auto& c = GetParam();
  const RxBuffer buf = liveBuffer(c.r, c.range, c.v, c.decimals, c.t);
  const LiveText r = dispprocessDATA(buf, kNumResistance);
  EXPECT_EQ(r.text, c.resistance);
  if (c.unit) {
    // ASSERT ends the test here if there is no unit, so the dereference below never touches an
    // empty optional.
    ASSERT_TRUE(r.unit.has_value());
    EXPECT_EQ(*r.unit, c.unit);
  } else {
    EXPECT_FALSE(r.unit.has_value());
  }
  EXPECT_EQ(dispprocessDATA(buf, kNumVoltage).text, c.voltage);
  // The unit label belongs to the resistance; a voltage text must not bring one along.
  EXPECT_FALSE(dispprocessDATA(buf, kNumVoltage).unit.has_value());
  EXPECT_EQ(dispprocessDATA(buf, kNumTemperature).text, c.temperature);
}

// 0x007B is 123, shown with three, two or one decimals for codes 0, 1 and 2; code 9 goes back to
// three decimals but with Ω. A sentinel brings no unit. Voltage 0x3039 (12345) is an overload even
// beside resistance 0xFFFE, which turns other voltages into dashes.
INSTANTIATE_TEST_SUITE_P(
    Cases, LiveTextTest,
    ::testing::Values(
        LiveCase{"range0", 0x007B, 0, 0x0FA0, 3, 0x00FA, " 0.123", "mΩ", " 4.000", " 25.0"},
        LiveCase{"range1", 0x007B, 1, 0x0FA0, 2, 0x00FA, " 1.23", "mΩ", " 40.00", " 25.0"},
        LiveCase{"range2", 0x007B, 2, 0x0FA0, 1, 0x00FA, " 12.3", "mΩ", " 400.0", " 25.0"},
        LiveCase{"otherRangeIsOhm", 0x007B, 9, 0x0FA0, 4, 0xFF38, " 0.123", "Ω", " ", "-20.0"},
        LiveCase{"overload", 0xFFFF, 0, 0x0FA0, 3, 0xFFFF, "OL", nullptr, " 4.000", "OL"},
        LiveCase{"noReadingBlanksVoltage", 0xFFFE, 0, 0x0FA0, 3, 0x56CE, "-----", nullptr, "-----", "-----"},
        LiveCase{"voltageOverloadBeatsNoReading", 0xFFFE, 0, 0x3039, 3, 0x0000, "-----", nullptr, "OL", " 0.0"},
        LiveCase{"voltageOverload", 0x0001, 0, 0x3039, 3, 0x0000, " 0.001", "mΩ", "OL", " 0.0"},
        LiveCase{"negativeVoltage", 0x0001, 0, 0xFC18, 3, 0x0000, " 0.001", "mΩ", "-1.000", " 0.0"}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

RxBuffer recordBuffer(const RecordFields& r) {
  RxBuffer buf{};
  auto bytes = encodeRecordReply(1, r);
  EXPECT_TRUE(takeIn(buf, bytes.data(), bytes.size()));
  return buf;
}

}  // namespace

TEST(StoredText, ResistanceByRangeCodeWithPlainIntegerDefault) {
  struct Case { std::uint8_t range; const char* text; };
  // 0x04D2 is 1234. Codes other than 0, 1 and 2 print the bare count, where a live reply would
  // show it in ohms with three decimals.
  for (const Case c : {Case{0, " 1.234"}, Case{1, " 12.34"}, Case{2, " 123.4"}, Case{5, " 1234"}, Case{255, " 1234"}}) {
    RecordFields r;
    r.resistance = 0x04D2;
    r.rangeCode = c.range;
    EXPECT_EQ(dispprocessDATA2(recordBuffer(r), kNumResistance), c.text) << int(c.range);
  }
  RecordFields sentinel;
  // Read as the signed number -1; a live reply shows OL for the same bytes.
  sentinel.resistance = 0xFFFF;
  EXPECT_EQ(dispprocessDATA2(recordBuffer(sentinel), kNumResistance), "-0.001") << "no sentinel check in records";
}

TEST(StoredText, VoltageByFlagAndTemperatureBlank) {
  RecordFields r;
  r.voltage = 0x0FA0;
  r.voltageFlag = 0;
  // The raw value for no temperature reading: five spaces in a record, five dashes in a live
  // reply.
  r.temperature = 0x56CE;
  EXPECT_EQ(dispprocessDATA2(recordBuffer(r), kNumVoltage), " 4.000");
  EXPECT_EQ(dispprocessDATA2(recordBuffer(r), kNumTemperature), "     ");
  // Here the flag is not a count of decimals: 7 gives two of them, so 4000 becomes 40.00.
  r.voltageFlag = 7;
  r.temperature = 0xFF38;
  EXPECT_EQ(dispprocessDATA2(recordBuffer(r), kNumVoltage), " 40.00");
  EXPECT_EQ(dispprocessDATA2(recordBuffer(r), kNumTemperature), "-20.0");
}

TEST(StoredText, TenCellTexts) {
  // Date and time parts are not padded, so 9, 5, 0 reads "9:5:0". The third limit value is 65535
  // to show that these fields are unsigned, unlike resistance, where the same bits read as -1.
  const RecordFields r{300, 21, 1, 30, 9, 5, 0, 0x007B, 0, 0x0FA0, 0, 0x00FA, 1000, 2000, 65535, 2};
  const RecordTexts texts = recordCellTexts(recordBuffer(r));
  const RecordTexts expected{"300", "21-1-30", "9:5:0", " 0.123", " 4.000", " 25.0", "1000", "2000", "65535", "Warning"};
  EXPECT_EQ(texts, expected);
}

TEST(StoredText, VerdictTexts) {
  struct Case { std::uint8_t verdict; const char* text; };
  // Verdicts outside 1 to 3 fall back to seven spaces, at both ends of the byte's range.
  for (const Case c : {Case{0, "       "}, Case{1, "Pass"}, Case{2, "Warning"}, Case{3, "Fail"}, Case{4, "       "},
                       Case{255, "       "}}) {
    RecordFields r;
    r.verdict = c.verdict;
    EXPECT_EQ(recordCellTexts(recordBuffer(r))[9], c.text) << int(c.verdict);
  }
}
