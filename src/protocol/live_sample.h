// An accepted live reply decoded once, where it arrives: its numbers, the verdict byte and the
// texts the live display shows, for everyone who takes the live reading from the controller.
#pragma once

#include "protocol/measured_values.h"
#include "protocol/reply.h"
#include "protocol/value_text.h"

namespace varnodek {

struct LiveSample {
  MeasuredValues values;
  int verdict = 0;  // byte 11 as sent: 0 none, 1 pass, 2 warning, 3 fail
  LiveText resistance;  // as dispprocessDATA gives them
  LiveText voltage;
  LiveText temperature;
};

LiveSample liveSampleOf(const RxBuffer& RxBuf);

}  // namespace varnodek
