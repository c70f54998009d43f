// A stored record with fields derived from its number, for tests that need replies
// whose rows can be told apart and whose number is the row they belong to.
#pragma once

#include <cstdint>

#include "protocol/reply.h"

namespace varnodek::testing {

inline RecordFields sampleRecord(int number) {
  RecordFields r;
  r.number = static_cast<std::uint16_t>(number);
  r.year = 21;
  r.month = 1;
  r.day = 30;
  r.hour = 9;
  r.minute = 5;
  r.second = static_cast<std::uint8_t>(number % 60);
  r.resistance = static_cast<std::uint16_t>(100 + number);
  r.voltage = 4000;
  r.temperature = 250;
  r.rFw = 10;
  r.rWp = 20;
  r.vWp = 30;
  r.verdict = 1;
  return r;
}

}  // namespace varnodek::testing
