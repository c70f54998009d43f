// The checks a block's reading and the string's typed figures pass before they count.
#include "rounds/round_data.h"

#include <cmath>

#include "rounds/rounds_text.h"

namespace varnodek::rounds {

// Decides whether a block's reading or the string's typed figures may count, returning a message
// for the first check that fails and an empty one when none does. The two functions are
// independent and keep no state; optional values are tested only when present.
OperatorText readingProblem(const BlockReading& reading, int blockCount) {
  const std::string position = std::to_string(reading.position);
  if (reading.position < 1 || reading.position > blockCount)
    return roundsText(VARNODEK_TEXT("Rounds", "第%1节不在本组 1..%2 之内"), {position, std::to_string(blockCount)});
  if (reading.batteryId.empty()) return roundsText(VARNODEK_TEXT("Rounds", "第%1节没有电池编号"), {position});
  // NaN compares false with zero, so the sign test alone would let it through.
  if (!std::isfinite(reading.resistanceMilliohm) || reading.resistanceMilliohm <= 0)
    return roundsText(VARNODEK_TEXT("Rounds", "第%1节的内阻不是正数"), {position});
  // Zero volts is accepted, unlike zero resistance.
  if (!std::isfinite(reading.voltageVolt) || reading.voltageVolt < 0)
    return roundsText(VARNODEK_TEXT("Rounds", "第%1节的电压不是数字或为负"), {position});
  if (reading.temperatureCelsius && !std::isfinite(*reading.temperatureCelsius))
    return roundsText(VARNODEK_TEXT("Rounds", "第%1节的温度不是数字"), {position});
  return {};
}

OperatorText figuresProblem(const StringFigures& figures) {
  if (figures.floatVoltageVolt && (!std::isfinite(*figures.floatVoltageVolt) || *figures.floatVoltageVolt < 0))
    return roundsText(VARNODEK_TEXT("Rounds", "浮充电压不是数字或为负"));
  // The current has no sign test, so -0.5 A passes where a negative float voltage would not.
  if (figures.floatCurrentAmpere && !std::isfinite(*figures.floatCurrentAmpere))
    return roundsText(VARNODEK_TEXT("Rounds", "浮充电流不是数字"));
  if (figures.roomTemperatureCelsius && !std::isfinite(*figures.roomTemperatureCelsius))
    return roundsText(VARNODEK_TEXT("Rounds", "室温不是数字"));
  return {};
}

}  // namespace varnodek::rounds
