// The live reply's one decoding: the numbers by liveValues, the texts by dispprocessDATA.
#include "protocol/live_sample.h"

namespace varnodek {

LiveSample liveSampleOf(const RxBuffer& RxBuf) {
  LiveSample s;
  s.values = liveValues(RxBuf);
  s.verdict = RxBuf[layout::live::kVerdict];
  s.resistance = dispprocessDATA(RxBuf, kNumResistance);
  s.voltage = dispprocessDATA(RxBuf, kNumVoltage);
  s.temperature = dispprocessDATA(RxBuf, kNumTemperature);
  return s;
}

}  // namespace varnodek
