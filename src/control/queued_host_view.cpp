// Each change copied into a call on the window's thread; nothing here touches a widget.
#include "control/queued_host_view.h"

namespace varnodek {

// Keeps references only, and each posted call carries the target's address, so the target must
// still exist when its queue runs the last of them.
QueuedHostView::QueuedHostView(HostView& target, CallQueue& targetQueue) : target_(target), targetQueue_(targetQueue) {}

// Nothing is posted: this only refreshes the copies that the selectedMemory getters return, so it
// has to run before the command that reads them.
void QueuedHostView::setSelection(int index, const QString& text) {
  selectedIndex_ = index;
  selectedText_ = text;
}

// The copy changes at once, before the window has drawn the text. A controller that compares
// statusText() with a text it has just set therefore gets the right answer.
void QueuedHostView::setStatusText(const QString& text) {
  status_ = text;
  post([text](HostView& v) { v.setStatusText(text); });
}

void QueuedHostView::setPortText(const QString& text) {
  post([text](HostView& v) { v.setPortText(text); });
}

void QueuedHostView::setPortDetails(const QString& devicePath, const QString& lastError) {
  // Captured by value, as in the other setters, because the call runs after the caller's strings
  // may be gone.
  post([devicePath, lastError](HostView& v) { v.setPortDetails(devicePath, lastError); });
}

void QueuedHostView::setLinkText(const QString& text) {
  post([text](HostView& v) { v.setLinkText(text); });
}

void QueuedHostView::setCountText(int memory, const QString& text) {
  post([memory, text](HostView& v) { v.setCountText(memory, text); });
}

void QueuedHostView::setResistanceText(const QString& text) {
  post([text](HostView& v) { v.setResistanceText(text); });
}

void QueuedHostView::setVoltageText(const QString& text) {
  post([text](HostView& v) { v.setVoltageText(text); });
}

void QueuedHostView::setTemperatureText(const QString& text) {
  post([text](HostView& v) { v.setTemperatureText(text); });
}

void QueuedHostView::setResistanceUnit(const QString& text) {
  post([text](HostView& v) { v.setResistanceUnit(text); });
}

void QueuedHostView::setVerdictVisible(VerdictLabel label, bool visible) {
  post([label, visible](HostView& v) { v.setVerdictVisible(label, visible); });
}

void QueuedHostView::setLiveStale(bool stale) {
  post([stale](HostView& v) { v.setLiveStale(stale); });
}

void QueuedHostView::setButtonEnabled(HostButton button, bool enabled) {
  post([button, enabled](HostView& v) { v.setButtonEnabled(button, enabled); });
}

void QueuedHostView::showLivePanel(bool live) {
  post([live](HostView& v) { v.showLivePanel(live); });
}

void QueuedHostView::ingrid(int row, const RecordRowTexts& texts) {
  // The whole row of texts is copied into the call, so the caller may reuse its array immediately.
  post([row, texts](HostView& v) { v.ingrid(row, texts); });
}

void QueuedHostView::resetTable() {
  // Shares the queue with ingrid(), so rows posted earlier are cleared and rows posted later stay.
  post([](HostView& v) { v.resetTable(); });
}

}  // namespace varnodek
