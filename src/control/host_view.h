// The narrow view the controller reaches the window through: texts, visibility,
// enabling, the mode and the history table. The window implements it; tests fake it.
#pragma once

#include <QString>
#include <array>

#include "protocol/value_text.h"

namespace varnodek {

// The texts of a record row's columns 1..10, as the table shows them.
using RecordRowTexts = std::array<QString, kRecordColumns>;

enum class HostButton { Button1, Button2, Button5, BitBtn1, BitBtn2, BitBtn3 };
enum class VerdictLabel { PASS, WARNING, FAIL };

class HostView {
 public:
  virtual ~HostView() = default;

  // The status bar's single panel.
  virtual QString statusText() const = 0;
  virtual void setStatusText(const QString& text) = 0;

  // Edit1 (port being probed or used) with its tooltip details, Edit2 (link state).
  virtual void setPortText(const QString& text) = 0;
  virtual void setPortDetails(const QString& devicePath, const QString& lastError) = 0;
  virtual void setLinkText(const QString& text) = 0;

  // Label12..Label21: record counts of memories A..J (memory 0..9).
  virtual void setCountText(int memory, const QString& text) = 0;

  // DataR, DataV, DataTemp, the resistance unit Label2, and PASS/WARNING/FAIL.
  virtual void setResistanceText(const QString& text) = 0;
  virtual void setVoltageText(const QString& text) = 0;
  virtual void setTemperatureText(const QString& text) = 0;
  virtual void setResistanceUnit(const QString& text) = 0;
  virtual void setVerdictVisible(VerdictLabel label, bool visible) = 0;
  // The three value labels and the verdict drawn grey (texts kept) while no reading comes.
  virtual void setLiveStale(bool stale) = 0;

  virtual void setButtonEnabled(HostButton button, bool enabled) = 0;

  // Live mode shows the live panel and hides the table; history mode the reverse.
  virtual void showLivePanel(bool live) = 0;

  // ComboBox1: the selected item's index (-1 when none) and its text.
  virtual int selectedMemoryIndex() const = 0;
  virtual QString selectedMemoryText() const = 0;

  // The history table: add record row `row` (1-based) with the texts of columns 1..10,
  // and put the table back to its initial blank layout.
  virtual void ingrid(int row, const RecordRowTexts& texts) = 0;
  virtual void resetTable() = 0;
};

}  // namespace varnodek
