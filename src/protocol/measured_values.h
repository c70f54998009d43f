// Raw measurements as numbers in one unit each: resistance in mΩ whatever the range,
// voltage in V, temperature in °C; no number where the instrument sent a sentinel.
#pragma once

#include <cstdint>
#include <optional>

#include "protocol/reply.h"

namespace varnodek {

// What the instrument sent in place of a number, if anything.
enum class Sentinel : std::uint8_t {
  kNone = 0,       // a number (or, without one, a field the display leaves blank)
  kOverload = 1,   // shown as OL
  kNoReading = 2,  // shown as ----- (a stored temperature: five spaces)
};

struct Quantity {
  std::optional<double> value;
  Sentinel sentinel = Sentinel::kNone;
  bool operator==(const Quantity&) const = default;
};

struct MeasuredValues {
  Quantity resistanceMilliohm;
  Quantity voltageVolt;
  Quantity temperatureCelsius;
  bool operator==(const MeasuredValues&) const = default;
};

// The live reply in RxBuf, read by the same rules as its display texts: a voltage or
// resistance text of OL or ----- gives no number, and a voltage with a decimal-places
// byte the display cannot show gives none either.
MeasuredValues liveValues(const RxBuffer& RxBuf);

// A stored record in RxBuf, by the rules of its table texts (no sentinels but the
// temperature's no-reading value).
MeasuredValues recordValues(const RxBuffer& RxBuf);

}  // namespace varnodek
