// A workbench controller on a recording view and a real measurement log in a temporary
// folder, fed live replies as the host controller hands them over.
#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <functional>
#include <string>
#include <vector>

#include "log/sqlite_log.h"
#include "protocol/frames.h"
#include "protocol/reply.h"
#include "support/qstring_print.h"
#include "workbench/workbench_controller.h"

namespace varnodek::testing {

class RecordingWorkbenchView : public WorkbenchView {
 public:
  std::vector<WorkbenchCell> rows;
  std::vector<std::string> events;  // "add 0", "replace 2", "remove 1", "reset"
  std::vector<int> capturedRows;
  WorkbenchStatistics statistics;
  int statisticsCalls = 0;
  QString currentId, sessionName, profileName, status;
  std::optional<long long> counter;
  std::vector<log::SortSessionRow> offered;
  std::optional<WorkbenchCell> last;  // the 上一节电池 panel
  std::vector<Feed> feeds;            // each change
  PackState pack = PackState::kNone;
  int readings = 0;
  std::function<void(const WorkbenchCell&)> onShown;  // called when a row appears or changes

  void cellsReset(const std::vector<WorkbenchCell>& cells) override {
    rows = cells;
    events.push_back("reset");
  }
  void cellAdded(int row, const WorkbenchCell& cell) override {
    if (onShown) onShown(cell);
    rows.insert(rows.begin() + row, cell);
    events.push_back("add " + std::to_string(row));
  }
  void cellReplaced(int row, const WorkbenchCell& cell) override {
    if (onShown) onShown(cell);
    rows.at(static_cast<std::size_t>(row)) = cell;
    events.push_back("replace " + std::to_string(row));
  }
  void cellRemoved(int row) override {
    rows.erase(rows.begin() + row);
    events.push_back("remove " + std::to_string(row));
  }
  void outliersChanged(const std::vector<int>& changed) override {
    for (int r : changed) rows.at(static_cast<std::size_t>(r)).outlier = !rows.at(static_cast<std::size_t>(r)).outlier;
  }
  void statisticsChanged(const WorkbenchStatistics& s) override {
    statistics = s;
    ++statisticsCalls;
  }
  void currentIdChanged(const QString& id, std::optional<long long> next) override {
    currentId = id;
    counter = next;
  }
  void captured(int row) override { capturedRows.push_back(row); }
  void lastCaptureChanged(const WorkbenchCell* cell) override {
    last = cell ? std::optional<WorkbenchCell>(*cell) : std::nullopt;
  }
  void liveReading(const LiveSample&, log::TimeMs) override { ++readings; }
  void feedChanged(Feed feed) override { feeds.push_back(feed); }
  void packChanged(PackState state) override { pack = state; }
  void sessionChanged(const QString& name, const QString& profile) override {
    sessionName = name;
    profileName = profile;
  }
  void resumeOffered(const std::vector<log::SortSessionRow>& s) override { offered = s; }
  void setStatusText(const QString& text) override { status = text; }
};

// A live reply as the host controller hands it over: decoded.
inline LiveSample liveSample(const LiveFields& l) {
  RxBuffer buf{};
  const auto bytes = encodeLiveReply(kDeviceAddr, l);
  std::copy(bytes.begin(), bytes.end(), buf.begin());
  return liveSampleOf(buf);
}

// Resistance in µΩ (range 0), voltage in mV, the instrument's verdict.
inline LiveSample liveSample(std::uint16_t resistance, std::uint16_t voltage, std::uint8_t verdict = 1) {
  LiveFields l;
  l.resistance = resistance;
  l.voltage = voltage;
  l.voltageDecimals = 3;
  l.temperature = 251;
  l.verdict = verdict;
  return liveSample(l);
}

inline sorting::GradeProfile testProfile() {
  return {"Test",
          {
              {"A", "#00C000", 22, std::nullopt, 4.10, 4.25},
              {"B", "#C0C000", 30, std::nullopt, 4.00, 4.25},
          }};
}

class WorkbenchTest : public ::testing::Test {
 protected:
  WorkbenchTest() {
    path = dir.filePath(QStringLiteral("log.sqlite")).toStdString();
    opened = log::openSqliteLog(path, 0);
    controller = std::make_unique<WorkbenchController>(view);
    controller->setClock([this] { return nowMs; });
    controller->setLog(opened.log.get());
  }

  log::MeasurementLog& store() { return *opened.log; }

  // One live reply at the current time, then the clock moves on by a poll.
  void reply(std::uint16_t resistance, std::uint16_t voltage, std::uint8_t verdict = 1) {
    controller->liveReading(liveSample(resistance, voltage, verdict));
    nowMs += 1000;
  }
  // One live reply at the clock's time.
  void feed(const LiveFields& l) { controller->liveReading(liveSample(l)); }
  bool undo() { return controller->undoLast().kind == WorkbenchController::UndoOutcome::kUndone; }
  // The program went away without finishing; the next one, on the same log, shows to `on`.
  std::unique_ptr<WorkbenchController> restart(RecordingWorkbenchView& on) {
    controller.reset();
    auto next = std::make_unique<WorkbenchController>(on);
    next->setLog(opened.log.get());
    return next;
  }
  bool resumed(WorkbenchController& c, log::RowId id) {
    return c.resume(id).kind == WorkbenchController::ResumeOutcome::kResumed;
  }
  void open() { reply(kRawOverload, kRawVoltageOverload, 0); }
  // A cell held for n readings: resistance in µΩ, voltage in mV.
  void hold(std::uint16_t microOhm, std::uint16_t millivolt, int n = 4) {
    for (int i = 0; i < n; ++i) reply(microOhm, millivolt);
  }
  void cell(std::uint16_t microOhm, std::uint16_t millivolt) {
    open();
    hold(microOhm, millivolt);
  }

  std::vector<log::CaptureRow> logged() {
    return controller->sessionId() ? store().captures(*controller->sessionId()).value : std::vector<log::CaptureRow>{};
  }

  QTemporaryDir dir;
  std::string path;
  log::OpenedLog opened;
  log::TimeMs nowMs = 1'767'139'200'000;  // 2026-12-31 00:00 UTC
  RecordingWorkbenchView view;
  std::unique_ptr<WorkbenchController> controller;
};

}  // namespace varnodek::testing
