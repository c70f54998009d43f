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
  recorder_.retryWaiting();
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
  markLiveFresh();
  recorder_.liveReply(state_.RxBuf, length);
  const LiveSample sample = liveSampleOf(state_.RxBuf);
  view_.setResistanceText(QString::fromStdString(sample.resistance.text));
  // The unit stays as it was for the overload and no-reading texts.
  if (sample.resistance.unit) view_.setResistanceUnit(QString::fromStdString(*sample.resistance.unit));
  view_.setVoltageText(QString::fromStdString(sample.voltage.text));
  view_.setTemperatureText(QString::fromStdString(sample.temperature.text));

  const std::uint8_t verdict = state_.RxBuf[layout::live::kVerdict];
  // Any other verdict byte leaves the labels as they were.
  if (verdict <= 3) {
    view_.setVerdictVisible(VerdictLabel::PASS, verdict == 1);
    view_.setVerdictVisible(VerdictLabel::WARNING, verdict == 2);
    view_.setVerdictVisible(VerdictLabel::FAIL, verdict == 3);
  }
  // A copy: a listener may remove itself.
  const auto listeners = liveListeners_;
  for (const auto& [id, listener] : listeners)
    if (listener.reading) listener.reading(sample);
}

int HostController::addLiveListener(LiveListener listener) {
  const int id = nextListenerId_++;
  if (listener.liveMode) listener.liveMode(state_.RealTimeMode);
  liveListeners_.emplace_back(id, std::move(listener));
  return id;
}

void HostController::tellLiveMode() {
  const auto listeners = liveListeners_;
  for (const auto& [id, listener] : listeners)
    if (listener.liveMode) listener.liveMode(state_.RealTimeMode);
}

void HostController::removeLiveListener(int id) {
  std::erase_if(liveListeners_, [id](const auto& entry) { return entry.first == id; });
}

void HostController::setPollInterval(int ms) { comunication_.setInterval(ms); }

void HostController::liveWatchTimer() {
  if (!liveShown_) return;
  liveOverdue_ = true;
  // History mode hides the panel; going back to live mode greys it then.
  if (state_.RealTimeMode) markLiveStale();
}

void HostController::markLiveFresh() {
  liveShown_ = true;
  liveOverdue_ = false;
  liveWatch_.start();
  if (!liveStale_) return;
  liveStale_ = false;
  view_.setLiveStale(false);
  // Only our own text is cleared; a newer one (a clock result, say) stays.
  if (view_.statusText() == noDataShown_) view_.setStatusText(QString());
}

void HostController::markLiveStale() {
  if (liveStale_) return;
  liveStale_ = true;
  view_.setLiveStale(true);
  noDataShown_ = tr(kTextNoData);
  view_.setStatusText(noDataShown_);
}

}  // namespace varnodek
