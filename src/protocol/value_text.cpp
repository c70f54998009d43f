// Display texts of raw measurements, exactly as the instrument's operators know them.
#include "protocol/value_text.h"

namespace varnodek {

namespace {

std::string padded(int v, int digits) {
  std::string s = std::to_string(v);
  if (static_cast<int>(s.size()) < digits) s.insert(0, static_cast<std::size_t>(digits) - s.size(), '0');
  return s;
}

std::string fromField(const RxBuffer& RxBuf, std::size_t offset, std::uint8_t decimals) {
  return HexNumToStrings(RxBuf[offset], RxBuf[offset + 1], decimals);
}

// Decimals by range code: 0 -> 3, 1 -> 2, 2 -> 1; other codes are the caller's.
std::optional<std::uint8_t> rangeDecimals(std::uint8_t code) {
  switch (code) {
    case 0: return 3;
    case 1: return 2;
    case 2: return 1;
    default: return std::nullopt;
  }
}

}  // namespace

std::string HexNumToStrings(std::uint8_t dis_dat2, std::uint8_t dis_dat1, std::uint8_t dis_POS) {
  std::string text = " ";
  int v = dis_dat2 * 256 + dis_dat1;
  if (v > 0x7FFF) {
    v = 0x10000 - v;
    text = "-";
  }
  switch (dis_POS) {
    case 0: text += std::to_string(v); break;
    case 1: text += std::to_string(v / 10) + "." + std::to_string(v % 10); break;
    case 2: text += std::to_string(v / 100) + "." + padded(v % 100, 2); break;
    case 3: text += std::to_string(v / 1000) + "." + padded(v % 1000, 3); break;
    default: break;
  }
  return text;
}

std::string verdictText(int verdict) {
  switch (verdict) {
    case 0: return {};
    case 1: return "PASS";
    case 2: return "WARNING";
    case 3: return "FAIL";
    default: return std::to_string(verdict);
  }
}

LiveText dispprocessDATA(const RxBuffer& RxBuf, int num) {
  using namespace layout::live;
  const std::uint16_t resistance = u16At(RxBuf, kResistance);
  switch (num) {
    case kNumResistance: {
      if (resistance == kRawOverload) return {kTextOverload, std::nullopt};
      if (resistance == kRawNoReading) return {kTextNoReading, std::nullopt};
      if (const auto decimals = rangeDecimals(RxBuf[kRangeCode]))
        return {fromField(RxBuf, kResistance, *decimals), std::string(kUnitMilliOhm)};
      // The instrument's ohm ranges: live it shows three decimals in Ω. Stored records of
      // the same range show a plain integer (below); both are what the instrument does, so
      // the two decoders differ on purpose.
      return {fromField(RxBuf, kResistance, 3), std::string(kUnitOhm)};
    }
    case kNumVoltage: {
      if (u16At(RxBuf, layout::live::kVoltage) == kRawVoltageOverload) return {kTextOverload, std::nullopt};
      // The instrument flags "no reading" once, in the resistance field, for the whole
      // measurement: without probe contact the voltage bytes hold no value either.
      if (resistance == kRawNoReading) return {kTextNoReading, std::nullopt};
      return {fromField(RxBuf, layout::live::kVoltage, RxBuf[kVoltageDecimals]), std::nullopt};
    }
    case kNumTemperature: {
      const std::uint16_t t = u16At(RxBuf, layout::live::kTemperature);
      if (t == kRawOverload) return {kTextOverload, std::nullopt};
      if (t == kRawTemperatureNoReading) return {kTextNoReading, std::nullopt};
      return {fromField(RxBuf, layout::live::kTemperature, 1), std::nullopt};
    }
    default: return {};
  }
}

std::string dispprocessDATA2(const RxBuffer& RxBuf, int num) {
  using namespace layout::record;
  switch (num) {
    // An ohm-range record is stored as a plain integer (no decimals, no unit), unlike the
    // live reading of the same range; this is the instrument's own behaviour.
    case kNumResistance: return fromField(RxBuf, kResistance, rangeDecimals(RxBuf[kRangeCode]).value_or(0));
    case kNumVoltage: return fromField(RxBuf, layout::record::kVoltage, RxBuf[kVoltageFlag] == 0 ? 3 : 2);
    case kNumTemperature:
      if (u16At(RxBuf, layout::record::kTemperature) == kRawTemperatureNoReading) return "     ";
      return fromField(RxBuf, layout::record::kTemperature, 1);
    default: return {};
  }
}

RecordTexts recordCellTexts(const RxBuffer& RxBuf) {
  using namespace layout::record;
  auto byte = [&](std::size_t offset) { return std::to_string(RxBuf[offset]); };
  auto word = [&](std::size_t offset) { return std::to_string(u16At(RxBuf, offset)); };
  std::string verdict;
  switch (RxBuf[kVerdict]) {
    case 1: verdict = "Pass"; break;
    case 2: verdict = "Warning"; break;
    case 3: verdict = "Fail"; break;
    default: verdict = "       "; break;
  }
  return {word(kNumber),
          byte(kYear) + "-" + byte(kMonth) + "-" + byte(kDay),
          byte(kHour) + ":" + byte(kMinute) + ":" + byte(kSecond),
          dispprocessDATA2(RxBuf, kNumResistance),
          dispprocessDATA2(RxBuf, kNumVoltage),
          dispprocessDATA2(RxBuf, kNumTemperature),
          word(kRFw),
          word(kRWp),
          word(kVWp),
          verdict};
}

}  // namespace varnodek
