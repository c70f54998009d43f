// History download: pick a memory, request its records one by one into the table,
// and resend the current request every second until it is answered.
#include <QString>

#include "control/host_controller.h"
#include "protocol/frames.h"
#include "protocol/reply.h"
#include "protocol/value_text.h"

namespace varnodek {

namespace {

inline constexpr int kMemories = 10;

QChar memoryLetter(int k) { return QChar(u'A' + k); }

}  // namespace

void HostController::selectMemory() {
  const QString text = view_.selectedMemoryText();
  for (int k = 0; k < kMemories; ++k) {
    if (text == QString(memoryLetter(k))) {
      state_.MemIndex = static_cast<std::uint8_t>(k);
      break;
    }
  }
  view_.setStatusText(QString::number(state_.MemIndex));
}

void HostController::enableRead() { view_.setButtonEnabled(HostButton::BitBtn1, true); }

void HostController::readMemory() {
  // modeFalse also stops polling and leaves live mode; the command's own steps that
  // repeat it are folded into it.
  modeFalse();
  view_.setButtonEnabled(HostButton::BitBtn2, true);
  view_.setButtonEnabled(HostButton::BitBtn3, true);
  state_.RxBuf.fill(0);
  state_.Reading = 1;
  state_.ReadIndex = 1;

  const int k = view_.selectedMemoryIndex();
  const bool selected = k >= 0 && k < kMemories;
  if (!selected || state_.MemCount[static_cast<std::size_t>(k)] <= 0) {
    if (selected) view_.setStatusText(tr("该存储器中无数据"));
    // Nothing to fetch: no earlier download may carry on from here.
    state_.Reading = 0;
    endFastPace();
    recorder_.downloadEnded(log::DownloadEnd::kAbandoned);
    setTimerEnabled(readdata_, false);
    return;
  }
  view_.setStatusText(tr("读存储器%1").arg(memoryLetter(k)));
  state_.ReadTotal = state_.MemCount[static_cast<std::size_t>(k)];
  resendsSinceRecord_ = 0;
  fastPace_ = fastDownload_;
  fastFellBack_ = false;
  fallbackNoticeUntilMs_ = 0;
  recorder_.downloadStarted(state_.MemIndex, state_.ReadTotal);
  sendRecordRequest();
  // A full interval from this request, so a lost first reply is resent like any other.
  readdata_.start(kResendInterval);
}

void HostController::recordReply(std::size_t length) {
  if (state_.Reading != 1) return;
  if (!replyFits(length, FunRecord)) return;
  // A late, repeated or stray reply must not take the row of the record asked for;
  // the resend timer keeps asking.
  if (u16At(state_.RxBuf, layout::record::kNumber) != state_.ReadIndex) return;

  setTimerEnabled(readdata_, false);
  resendsSinceRecord_ = 0;
  const int row = state_.ReadIndex;
  ++state_.ReadIndex;
  const bool last = state_.ReadIndex > state_.ReadTotal;
  // The next request leaves before this record is logged and drawn: the instrument answers
  // while we do both, instead of waiting for them. RxBuf keeps this reply until we return.
  if (!last) sendRecordRequest();
  // Logged before it is drawn: a record the operator has seen is never missing from the log.
  recorder_.recordReply(state_.RxBuf, length);
  ingrid(row, 1);
  if (last) {
    // Readdata was stopped above; nothing restarts it at the end.
    state_.Reading = 0;
    endFastPace();
    recorder_.downloadEnded(log::DownloadEnd::kComplete);
    view_.setStatusText(tr("下载完成。"));
    return;
  }
  setTimerEnabled(readdata_, true);
  showProgress();
}

void HostController::ReaddataTimer() {
  recorder_.retryWaiting();
  // Keeps ticking after an abandoned download; it only acts while one is running.
  if (state_.RealTimeMode || state_.Reading != 1 || state_.ReadIndex > state_.ReadTotal) return;
  ++resendsSinceRecord_;
  // The line does not keep up with the fast pace: the rest goes as it always has, and
  // the resend about to go out already waits for the silence.
  const bool fallBack = fastPace_ && resendsSinceRecord_ >= kFastFallbackResends;
  if (fallBack) {
    endFastPace();
    fastFellBack_ = true;
    fallbackNoticeUntilMs_ = clock_().toMSecsSinceEpoch() + kFastFallbackNoticeMs;
  }
  sendRecordRequest();
  if (fallBack) {
    view_.setStatusText(tr(kTextFastFallback));
  } else {
    showProgress();
  }
}

void HostController::ingrid(int Readsavesum, int /*daty: texts always go to columns 1..10*/) {
  // GridRow names the row being written, then the one after it, whose label the view
  // stores: both steps are the table's own.
  state_.GridRow = Readsavesum;
  const RecordTexts texts = recordCellTexts(state_.RxBuf);
  RecordRowTexts cells;
  for (std::size_t c = 0; c < cells.size(); ++c) cells[c] = QString::fromStdString(texts[c]);
  view_.ingrid(state_.GridRow, cells);
  state_.GridRow = Readsavesum + 1;
}

void HostController::sendRecordRequest() {
  sendRequest(recordRequest(state_.DeviceAddr, state_.MemIndex, state_.ReadIndex));
}

void HostController::showProgress() {
  // The fallback notice is said once and left up long enough to be read.
  if (fallbackNoticeUntilMs_ != 0 && clock_().toMSecsSinceEpoch() < fallbackNoticeUntilMs_) return;
  view_.setStatusText(tr("%1/%2 下载中...请勿关闭。").arg(state_.ReadIndex).arg(state_.ReadTotal));
}

}  // namespace varnodek
