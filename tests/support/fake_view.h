// A HostView for tests and fuzzers: records every call (status history, port and link
// texts, counts, live texts, unit, verdicts, buttons, mode, table rows) and lets the test
// choose the memory selector's item.
#pragma once

#include <QString>
#include <array>
#include <map>
#include <vector>

#include "control/host_view.h"

namespace varnodek::testing {

class FakeView : public HostView {
 public:
  using RowTexts = RecordRowTexts;

  // Status bar: current text and every text set, in order.
  QString status;
  std::vector<QString> statusHistory;

  // Edit1 with its tooltip details, and Edit2; each with its history.
  QString portText = QStringLiteral(" Com Status ");
  std::vector<QString> portTextHistory;
  QString portDevicePath;
  QString portLastError;
  QString linkText = QStringLiteral("未连接");
  std::vector<QString> linkTextHistory;

  // Label12..Label21; an empty text means never set.
  std::array<QString, 10> countTexts{};
  int countTextCalls = 0;

  // DataR, DataV, DataTemp and Label2; empty means never set.
  QString resistanceText, voltageText, temperatureText;
  QString resistanceUnit;
  std::vector<QString> unitHistory;
  int liveTextCalls = 0;

  // PASS, WARNING, FAIL in that order; all hidden at start.
  std::array<bool, 3> verdictVisible{};
  int verdictCalls = 0;

  // The live panel greyed as stale, and every change.
  bool liveStale = false;
  std::vector<bool> staleHistory;

  // Button1, Button2, Button5, BitBtn1, BitBtn2, BitBtn3; all disabled at start.
  std::map<HostButton, bool> buttons{{HostButton::Button1, false}, {HostButton::Button2, false},
                                     {HostButton::Button5, false}, {HostButton::BitBtn1, false},
                                     {HostButton::BitBtn2, false}, {HostButton::BitBtn3, false}};

  // Live panel (true) or table (false), and every switch made.
  bool livePanel = true;
  std::vector<bool> modeHistory;

  // The table as the window keeps it: adding row r drops the rows after r. Every ingrid
  // call is also kept in order, and each reset is counted (the rows are then emptied).
  std::map<int, RowTexts> rows;
  std::vector<int> ingridCalls;
  int resetCount = 0;

  // ComboBox1: -1 and "" when nothing is selected.
  int memoryIndex = -1;
  QString memoryText;

  void selectMemory(int k) {
    memoryIndex = k;
    memoryText = (k >= 0 && k < 10) ? QString(QChar(u'A' + k)) : QString();
  }
  void selectNone() { selectMemory(-1); }

  bool verdict(VerdictLabel label) const { return verdictVisible[static_cast<std::size_t>(label)]; }
  bool enabled(HostButton button) const { return buttons.at(button); }

  // --- HostView ---

  QString statusText() const override { return status; }
  void setStatusText(const QString& text) override {
    status = text;
    statusHistory.push_back(text);
  }

  void setPortText(const QString& text) override {
    portText = text;
    portTextHistory.push_back(text);
  }
  void setPortDetails(const QString& devicePath, const QString& lastError) override {
    portDevicePath = devicePath;
    portLastError = lastError;
  }
  void setLinkText(const QString& text) override {
    linkText = text;
    linkTextHistory.push_back(text);
  }

  void setCountText(int memory, const QString& text) override {
    ++countTextCalls;
    if (memory >= 0 && memory < 10) countTexts[static_cast<std::size_t>(memory)] = text;
  }

  void setResistanceText(const QString& text) override {
    ++liveTextCalls;
    resistanceText = text;
  }
  void setVoltageText(const QString& text) override {
    ++liveTextCalls;
    voltageText = text;
  }
  void setTemperatureText(const QString& text) override {
    ++liveTextCalls;
    temperatureText = text;
  }
  void setResistanceUnit(const QString& text) override {
    resistanceUnit = text;
    unitHistory.push_back(text);
  }
  void setVerdictVisible(VerdictLabel label, bool visible) override {
    ++verdictCalls;
    verdictVisible[static_cast<std::size_t>(label)] = visible;
  }

  void setLiveStale(bool stale) override {
    liveStale = stale;
    staleHistory.push_back(stale);
  }

  void setButtonEnabled(HostButton button, bool on) override { buttons[button] = on; }

  void showLivePanel(bool live) override {
    livePanel = live;
    modeHistory.push_back(live);
  }

  int selectedMemoryIndex() const override { return memoryIndex; }
  QString selectedMemoryText() const override { return memoryText; }

  void ingrid(int row, const RowTexts& texts) override {
    ingridCalls.push_back(row);
    rows.erase(rows.upper_bound(row), rows.end());
    rows[row] = texts;
  }
  void resetTable() override {
    ++resetCount;
    rows.clear();
  }
};

}  // namespace varnodek::testing
