// Live polling: the counts once per run, then a live request every tick, and the
// live reading with its verdict shown in the window.
#include <QString>

#include "control/host_controller.h"
#include "protocol/frames.h"
#include "protocol/reply.h"
#include "protocol/value_text.h"

namespace varnodek {

void HostController::comunicationTimer() {
  // No time-out or retry count: every tick asks again.
  sendRequest(state_.CountsReady ? liveRequest(state_.DeviceAddr) : countsRequest(state_.DeviceAddr));
}

void HostController::countsReply(std::size_t length) {
  if (!replyFits(length, FunCounts)) return;
  const auto counts = decodeCounts(state_.RxBuf);
  for (std::size_t k = 0; k < counts.size(); ++k) state_.MemCount[k] = counts[k];
  state_.CountsReady = true;
  for (std::size_t k = 0; k < counts.size(); ++k)
    view_.setCountText(static_cast<int>(k), QString::number(state_.MemCount[k]));
}

void HostController::InputData(std::size_t length) {
  if (!replyFits(length, FunLive)) return;
  const LiveText resistance = dispprocessDATA(state_.RxBuf, kNumResistance);
  view_.setResistanceText(QString::fromStdString(resistance.text));
  // The unit stays as it was for the overload and no-reading texts.
  if (resistance.unit) view_.setResistanceUnit(QString::fromStdString(*resistance.unit));
  view_.setVoltageText(QString::fromStdString(dispprocessDATA(state_.RxBuf, kNumVoltage).text));
  view_.setTemperatureText(QString::fromStdString(dispprocessDATA(state_.RxBuf, kNumTemperature).text));

  const std::uint8_t verdict = state_.RxBuf[layout::live::kVerdict];
  // Any other verdict byte leaves the labels as they were.
  if (verdict > 3) return;
  view_.setVerdictVisible(VerdictLabel::PASS, verdict == 1);
  view_.setVerdictVisible(VerdictLabel::WARNING, verdict == 2);
  view_.setVerdictVisible(VerdictLabel::FAIL, verdict == 3);
}

}  // namespace varnodek
