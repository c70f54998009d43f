// Golden live and record replies written out byte for byte, CRC included, next to the
// field values and texts they carry. They come from the byte layouts and were checked
// with a CRC computed apart from ours, so a moved offset in the decoders or in the
// simulator's encoders fails here even though both would still agree with each other.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "hex.h"
#include "protocol/reply.h"
#include "protocol/value_text.h"

using namespace varnodek;

namespace {

RxBuffer accepted(const std::vector<std::uint8_t>& bytes) {
  RxBuffer buf{};
  EXPECT_TRUE(takeIn(buf, bytes.data(), bytes.size())) << hexText(bytes);
  return buf;
}

struct GoldenLive {
  const char* name;
  const char* hex;
  LiveFields fields;
  const char* resistance;
  const char* unit;  // nullptr: the unit label is left as it was
  const char* voltage;
  const char* temperature;
};

void PrintTo(const GoldenLive& c, std::ostream* os) { *os << c.name; }

// Bytes 3..4 resistance, 5 range code, 6..7 voltage, 8 voltage decimals, 9..10
// temperature, 11 verdict, 12..13 CRC low byte first.
const GoldenLive kGoldenLive[] = {
    // 123.45 mΩ (range 1: two decimals), 3.950 V, 25.0 ℃, WARNING.
    {"Normal",
     "01 04 00 30 39 01 0F 6E 03 00 FA 02 21 5D",
     {0x3039, 1, 0x0F6E, 3, 0x00FA, 2},
     " 123.45",
     "mΩ",
     " 3.950",
     " 25.0"},
    // Resistance overload, temperature probe missing, FAIL.
    {"ResistanceOverloadTemperatureMissing",
     "01 04 00 FF FF 02 04 D2 02 56 CE 03 E9 9E",
     {0xFFFF, 2, 0x04D2, 2, 0x56CE, 3},
     "OL",
     nullptr,
     " 12.34",
     "-----"},
    // No resistance reading, but the voltage overload still shows; temperature overload.
    {"NoReadingVoltageOverloadTemperatureOverload",
     "01 04 00 FF FE 00 30 39 03 FF FF 00 AF BC",
     {0xFFFE, 0, 0x3039, 3, 0xFFFF, 0},
     "-----",
     nullptr,
     "OL",
     "OL"},
    // No resistance reading blanks the voltage too; -20.0 ℃, PASS.
    {"NoReadingBlanksVoltageNegativeTemperature",
     "01 04 00 FF FE 00 0F A0 03 FF 38 01 25 5F",
     {0xFFFE, 0, 0x0FA0, 3, 0xFF38, 1},
     "-----",
     nullptr,
     "-----",
     "-20.0"},
    // Range code 9 reads in ohms; -1.000 V and -10.0 ℃.
    {"OhmRangeNegativeVoltageAndTemperature",
     "01 04 00 00 7B 09 FC 18 03 FF 9C 01 FF EC",
     {0x007B, 9, 0xFC18, 3, 0xFF9C, 1},
     " 0.123",
     "Ω",
     "-1.000",
     "-10.0"},
};

class GoldenLiveReply : public ::testing::TestWithParam<GoldenLive> {};

TEST_P(GoldenLiveReply, DecodesToItsFieldsAndTexts_AndIsWhatTheEncoderSends) {
  const GoldenLive& c = GetParam();
  const std::vector<std::uint8_t> bytes = hexBytes(c.hex);
  ASSERT_EQ(bytes.size(), layout::live::kSize);
  const RxBuffer buf = accepted(bytes);

  EXPECT_EQ(decodeLive(buf), c.fields);
  const LiveText r = dispprocessDATA(buf, kNumResistance);
  EXPECT_EQ(r.text, c.resistance);
  EXPECT_EQ(r.unit, c.unit ? std::optional<std::string>(c.unit) : std::nullopt);
  EXPECT_EQ(dispprocessDATA(buf, kNumVoltage).text, c.voltage);
  EXPECT_EQ(dispprocessDATA(buf, kNumTemperature).text, c.temperature);

  EXPECT_EQ(hexText(encodeLiveReply(kDeviceAddr, c.fields)), c.hex);
}

INSTANTIATE_TEST_SUITE_P(Replies, GoldenLiveReply, ::testing::ValuesIn(kGoldenLive),
                         [](const auto& info) { return std::string(info.param.name); });

struct GoldenRecord {
  const char* name;
  const char* hex;
  RecordFields fields;
  RecordTexts texts;
};

void PrintTo(const GoldenRecord& c, std::ostream* os) { *os << c.name; }

// Bytes 3..4 number, 5..10 yy mm dd hh mm ss, 11..12 resistance, 13 range code, 14..15
// voltage, 16 voltage flag, 17..18 temperature, 19..20 R_FW, 21..22 R_WP, 23..24 V_WP,
// 25 verdict, 26..27 CRC low byte first. Every field holds a value no neighbour holds.
const GoldenRecord kGoldenRecords[] = {
    // Li-ion cell: range 0, voltage flag 0 (three decimals).
    {"RangeZeroVoltageFlagZeroPass",
     "01 03 00 01 2C 17 0B 07 0E 03 3B 2E E0 00 0F 6E 00 00 FA 69 78 55 F0 0D 48 01 47 1A",
     {300, 23, 11, 7, 14, 3, 59, 12000, 0, 3950, 0, 250, 27000, 22000, 3400, 1},
     {"300", "23-11-7", "14:3:59", " 12.000", " 3.950", " 25.0", "27000", "22000", "3400", "Pass"}},
    // Coin cell: range code 5 is a plain integer, voltage flag 1 gives two decimals, the
    // missing probe five spaces and verdict 0 seven spaces.
    {"OtherRangeVoltageFlagOneNoTemperatureNoVerdict",
     "01 03 00 00 11 16 02 1C 08 28 05 00 19 05 04 D2 01 56 CE 00 19 00 0F 0B 54 00 A2 E0",
     {17, 22, 2, 28, 8, 40, 5, 25, 5, 1234, 1, 0x56CE, 25, 15, 2900, 0},
     {"17", "22-2-28", "8:40:5", " 25", " 12.34", "     ", "25", "15", "2900", "       "}},
    // Alkaline: range 2, any non-zero voltage flag gives two decimals, -20.0 ℃, the
    // largest record number.
    {"RangeTwoVoltageFlagSevenNegativeTemperatureFail",
     "01 03 00 FF FF 63 0C 1F 17 3B 00 1F 40 02 0F A0 07 FF 38 2E E0 1F 40 05 14 03 DE 8A",
     {65535, 99, 12, 31, 23, 59, 0, 8000, 2, 4000, 7, 0xFF38, 12000, 8000, 1300, 3},
     {"65535", "99-12-31", "23:59:0", " 800.0", " 40.00", "-20.0", "12000", "8000", "1300", "Fail"}},
    // Range 1, a negative voltage with flag 0, 0.0 ℃, record 256.
    {"RangeOneNegativeVoltageWarning",
     "01 03 00 01 00 18 06 0F 00 00 01 04 D2 01 FF 9C 00 00 00 1B 58 13 88 04 C4 02 F6 59",
     {256, 24, 6, 15, 0, 0, 1, 1234, 1, 0xFF9C, 0, 0, 7000, 5000, 1220, 2},
     {"256", "24-6-15", "0:0:1", " 12.34", "-0.100", " 0.0", "7000", "5000", "1220", "Warning"}},
};

class GoldenRecordReply : public ::testing::TestWithParam<GoldenRecord> {};

TEST_P(GoldenRecordReply, DecodesToItsFieldsAndTenTexts_AndIsWhatTheEncoderSends) {
  const GoldenRecord& c = GetParam();
  const std::vector<std::uint8_t> bytes = hexBytes(c.hex);
  ASSERT_EQ(bytes.size(), layout::record::kSize);
  const RxBuffer buf = accepted(bytes);

  EXPECT_EQ(decodeRecord(buf), c.fields);
  EXPECT_EQ(recordCellTexts(buf), c.texts);

  EXPECT_EQ(hexText(encodeRecordReply(kDeviceAddr, c.fields)), c.hex);
}

INSTANTIATE_TEST_SUITE_P(Replies, GoldenRecordReply, ::testing::ValuesIn(kGoldenRecords),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
