// Port scan and link-up: probe COM1..COM16 in turn until the instrument echoes the
// link request, then fetch the counts and start polling.
#include <QString>

#include "control/host_controller.h"
#include "protocol/frames.h"
#include "protocol/reply.h"
#include "serial/port_name.h"

namespace varnodek {

namespace {

inline constexpr int kLastScanPort = kLastSlot;

}  // namespace

QString HostController::linkText() const { return state_.Connected ? tr("连接成功") : tr("未连接"); }

void HostController::Com_Open(int ComNum) {
  comm_.StopComm();
  comm_.setCommName(portName(ComNum));
  comm_.StartComm();
  view_.setPortText(QStringLiteral(" COM") + QString::number(ComNum));
  view_.setPortDetails(QString::fromStdString(comm_.devicePath()), QString::fromStdString(comm_.lastError()));
  // Blocking: the probe goes out after this pause with nothing handled in between.
  pause_(kOpenPause);
}

void HostController::ComFindTimer() {
  if (state_.Connected) {
    setTimerEnabled(comFind_, false);
    return;
  }
  Com_Open(state_.ComScanNum);
  sendRequest(linkRequest(state_.DeviceAddr));
  state_.ComScanNum = state_.ComScanNum < kLastScanPort ? static_cast<std::uint8_t>(state_.ComScanNum + 1) : 1;
}

HostController::PortInUse HostController::beginPortsCheck() {
  if (state_.Connected) return {portSlot(comm_.CommName()), comm_.devicePath()};
  if (!comFind_.isActive()) return {};
  scanPaused_ = true;
  setTimerEnabled(comFind_, false);
  // The probe in flight is broken off: it is the first one made again.
  if (const auto slot = portSlot(comm_.CommName())) state_.ComScanNum = static_cast<std::uint8_t>(*slot);
  comm_.StopComm();
  return {};
}

void HostController::endPortsCheck() {
  if (!scanPaused_) return;
  scanPaused_ = false;
  setTimerEnabled(comFind_, true);
}

void HostController::linkCheck(std::size_t length) {
  if (!replyFits(length, FunLink) || !isLinkEcho(state_.RxBuf, state_.DeviceAddr)) return;
  state_.Connected = true;
  view_.setLinkText(linkText());
  // A slot by its label; a line given by its device path (no slot) by that path.
  const auto slot = portSlot(comm_.CommName());
  recorder_.linked(slot ? portLabel(*slot) : comm_.CommName(), comm_.devicePath());
  // Blocking, inside the receive handler: no chunk or tick is handled before the counts
  // request has gone out.
  pause_(kLinkPause);
  sendRequest(countsRequest(state_.DeviceAddr));
  // Polling starts whatever the display mode.
  setTimerEnabled(comunication_, true);
  for (auto b : {HostButton::Button1, HostButton::Button2, HostButton::Button5}) view_.setButtonEnabled(b, true);
}

}  // namespace varnodek
