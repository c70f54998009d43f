// Numbers from raw fields: the same decimals as the texts, then scaled to one unit. An
// ohm-range reading is raw mΩ: the live display shows it as raw / 1000 Ω, the stored
// record as the raw integer under the table's mΩ header.
#include "protocol/measured_values.h"

#include <cmath>

namespace varnodek {

namespace {

double signedRaw(const RxBuffer& RxBuf, std::size_t offset) {
  return static_cast<double>(static_cast<std::int16_t>(u16At(RxBuf, offset)));
}

// Raw counts per milliohm by range code: 1000, 100, 10; other codes are the ohm ranges, one
// count a milliohm. Dividing by an exact power of ten gives the double nearest the decimal the
// display shows; multiplying by 0.1 would not (3 x 0.1 is 0.30000000000000004).
double countsPerMilliohm(std::uint8_t rangeCode) {
  switch (rangeCode) {
    case 0: return 1000.0;
    case 1: return 100.0;
    case 2: return 10.0;
    default: return 1.0;
  }
}

double scaled(double raw, int decimals) { return raw / std::pow(10.0, decimals); }

}  // namespace

MeasuredValues liveValues(const RxBuffer& RxBuf) {
  using namespace layout::live;
  MeasuredValues out;
  const std::uint16_t r = u16At(RxBuf, kResistance);
  if (r == kRawOverload) {
    out.resistanceMilliohm.sentinel = Sentinel::kOverload;
  } else if (r == kRawNoReading) {
    out.resistanceMilliohm.sentinel = Sentinel::kNoReading;
  } else {
    out.resistanceMilliohm.value = signedRaw(RxBuf, kResistance) / countsPerMilliohm(RxBuf[kRangeCode]);
  }

  const std::uint8_t decimals = RxBuf[kVoltageDecimals];
  if (u16At(RxBuf, kVoltage) == kRawVoltageOverload) {
    out.voltageVolt.sentinel = Sentinel::kOverload;
  } else if (r == kRawNoReading) {
    out.voltageVolt.sentinel = Sentinel::kNoReading;
  } else if (decimals <= 3) {
    out.voltageVolt.value = scaled(signedRaw(RxBuf, kVoltage), decimals);
  }

  const std::uint16_t t = u16At(RxBuf, kTemperature);
  if (t == kRawOverload) {
    out.temperatureCelsius.sentinel = Sentinel::kOverload;
  } else if (t == kRawTemperatureNoReading) {
    out.temperatureCelsius.sentinel = Sentinel::kNoReading;
  } else {
    out.temperatureCelsius.value = scaled(signedRaw(RxBuf, kTemperature), 1);
  }
  return out;
}

MeasuredValues recordValues(const RxBuffer& RxBuf) {
  using namespace layout::record;
  MeasuredValues out;
  out.resistanceMilliohm.value = signedRaw(RxBuf, kResistance) / countsPerMilliohm(RxBuf[kRangeCode]);
  out.voltageVolt.value = scaled(signedRaw(RxBuf, kVoltage), RxBuf[kVoltageFlag] == 0 ? 3 : 2);
  if (u16At(RxBuf, kTemperature) == kRawTemperatureNoReading) {
    out.temperatureCelsius.sentinel = Sentinel::kNoReading;
  } else {
    out.temperatureCelsius.value = scaled(signedRaw(RxBuf, kTemperature), 1);
  }
  return out;
}

}  // namespace varnodek
