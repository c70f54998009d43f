// The view as a controller on another thread sees it: every change is handed to the window's
// thread in the order made; what the controller reads back (the status text, the memory
// selector) it reads from its own copies, kept on its own thread.
#pragma once

#include <QString>

#include "control/call_queue.h"
#include "control/host_view.h"

namespace varnodek {

class QueuedHostView : public HostView {
 public:
  // The target is reached only through its queue, whose thread owns it.
  QueuedHostView(HostView& target, CallQueue& targetQueue);

  // The selector as the window had it when it gave the command about to run.
  void setSelection(int index, const QString& text);

  QString statusText() const override { return status_; }
  void setStatusText(const QString& text) override;
  void setPortText(const QString& text) override;
  void setPortDetails(const QString& devicePath, const QString& lastError) override;
  void setLinkText(const QString& text) override;
  void setCountText(int memory, const QString& text) override;
  void setResistanceText(const QString& text) override;
  void setVoltageText(const QString& text) override;
  void setTemperatureText(const QString& text) override;
  void setResistanceUnit(const QString& text) override;
  void setVerdictVisible(VerdictLabel label, bool visible) override;
  void setLiveStale(bool stale) override;
  void setButtonEnabled(HostButton button, bool enabled) override;
  void showLivePanel(bool live) override;
  int selectedMemoryIndex() const override { return selectedIndex_; }
  QString selectedMemoryText() const override { return selectedText_; }
  void ingrid(int row, const RecordRowTexts& texts) override;
  void resetTable() override;

 private:
  template <typename Call>
  void post(Call call) {
    targetQueue_.post([target = &target_, call = std::move(call)] { call(*target); });
  }

  HostView& target_;
  CallQueue& targetQueue_;
  // Every status text goes through here, the window's own included, so this is what the
  // status bar shows once the window has caught up.
  QString status_;
  int selectedIndex_ = -1;
  QString selectedText_;
};

}  // namespace varnodek
