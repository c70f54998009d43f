// Clock set: the PC's local time goes to the instrument in three acknowledged steps,
// with one time-out of a second for the whole exchange.
#include <QString>

#include "control/host_controller.h"
#include "protocol/frames.h"
#include "protocol/reply.h"

namespace varnodek {

namespace {

inline constexpr int kStepYearMonth = 0;
inline constexpr int kStepDayHour = 1;
inline constexpr int kStepMinuteSecond = 2;

// Two digits at a 0-based position of the time stamp; a malformed stamp reads as 0.
std::uint8_t twoDigits(const QString& stamp, int at) { return static_cast<std::uint8_t>(stamp.mid(at, 2).toInt()); }

}  // namespace

void HostController::syncClock() {
  setTimerEnabled(comunication_, false);
  // Not a blocking pause: settle_ runs the event loop, so the reply to a poll already on
  // its way is received and handled here. Held back, it would reach us in one chunk with
  // the step-0 answer and fail the whole exchange.
  settle_(kClockSettle);
  state_.SyncOK = false;

  const QString stamp = clock_().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
  view_.setStatusText(stamp);
  // The values are read back from the text just shown: yy, MM, dd, hh, mm, ss.
  static constexpr int kFieldAt[6] = {2, 5, 8, 11, 14, 17};
  for (std::size_t i = 0; i < state_.SyncTime.size(); ++i) state_.SyncTime[i] = twoDigits(stamp, kFieldAt[i]);

  sendRequest(clockRequest(state_.DeviceAddr, kStepYearMonth, state_.SyncTime[0], state_.SyncTime[1]));
  // A full second for this exchange, even when an earlier one left the timer running.
  setTimeError_.start(kClockTimeout);
}

void HostController::clockReply(std::size_t length) {
  if (!replyFits(length, FunClock)) return;
  const ClockAck ack = decodeClockAck(state_.RxBuf);
  if (!ack.zeroByteOk) return;
  if (ack.step > kStepMinuteSecond) return;
  if (!ack.accepted) {
    showSyncFailure();
    setTimerEnabled(comunication_, true);
    return;
  }
  const auto& t = state_.SyncTime;
  switch (ack.step) {
    case kStepYearMonth: sendRequest(clockRequest(state_.DeviceAddr, kStepDayHour, t[2], t[3])); break;
    case kStepDayHour: sendRequest(clockRequest(state_.DeviceAddr, kStepMinuteSecond, t[4], t[5])); break;
    default:
      // Appended to whatever the status shows, a late failure text included.
      view_.setStatusText(view_.statusText() + tr("同步成功"));
      state_.SyncOK = true;
      setTimerEnabled(comunication_, true);
      break;
  }
}

void HostController::SetTimeErrorTimer() {
  // After a success the timer keeps ticking without effect until the next command.
  if (state_.SyncOK) return;
  showSyncFailure();
  setTimerEnabled(setTimeError_, false);
}

void HostController::showSyncFailure() { view_.setStatusText(tr("同步失败，请重试")); }

}  // namespace varnodek
