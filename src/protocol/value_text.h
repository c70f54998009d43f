// Display texts of raw measurements: the fixed-point formatter, the live and stored
// decoders with their sentinels, and the ten table texts of one stored record (UTF-8).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "protocol/reply.h"

namespace varnodek {

// Sign slot (" " or "-") followed by the magnitude with dis_POS decimals (0..3);
// any other dis_POS gives the sign slot alone.
std::string HexNumToStrings(std::uint8_t dis_dat2, std::uint8_t dis_dat1, std::uint8_t dis_POS);

inline constexpr int kNumResistance = 0;
inline constexpr int kNumVoltage = 1;
inline constexpr int kNumTemperature = 2;

inline constexpr const char* kUnitMilliOhm = "mΩ";
inline constexpr const char* kUnitOhm = "Ω";
inline constexpr const char* kTextOverload = "OL";
inline constexpr const char* kTextNoReading = "-----";

struct LiveText {
  std::string text;
  // Set only for a resistance that is neither overload nor no-reading.
  std::optional<std::string> unit;
};

// The instrument's verdict of a reading (live byte 11) in its own words: "" for 0 (none),
// PASS, WARNING, FAIL for 1..3, and any other value as its number. The one table every
// list, table and export of live readings and captures uses.
std::string verdictText(int verdict);

// Live reply: num 0 resistance, 1 voltage, 2 temperature.
LiveText dispprocessDATA(const RxBuffer& RxBuf, int num);

// Stored-record reply: num 0 resistance, 1 voltage, 2 temperature.
std::string dispprocessDATA2(const RxBuffer& RxBuf, int num);

inline constexpr std::size_t kRecordColumns = 10;
using RecordTexts = std::array<std::string, kRecordColumns>;

// Table columns 1..10: number, date, time, resistance, voltage, temperature, the three
// thresholds, verdict.
RecordTexts recordCellTexts(const RxBuffer& RxBuf);

}  // namespace varnodek
