// A TForm1 on a fake port, with recorded message boxes, a recorded file opener, an
// export folder, log and profiles file of its own, and no GUI-thread pauses; helpers that
// link up and download.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <ostream>
#include <vector>

#include "protocol/frames.h"
#include "protocol/reply.h"
#include "support/fake_comm.h"
#include "support/qstring_print.h"
#include "support/sample_record.h"
#include "ui/main_window.h"
#include "ui/recording_dialogs.h"

namespace varnodek::testing {

class WindowTest : public ::testing::Test {
 protected:
  WindowTest() {
    WindowSeams seams = seamsOn(comm, logPath(), dir.filePath(QStringLiteral("varnodek.conf")));
    seams.profilesPath = profilesPath();
    window = std::make_unique<TForm1>(std::move(seams));
    scanWasActive = window->controller().ComFind().isActive();
    // Ticks are called by the tests; a stray one would probe a port in the middle.
    window->controller().ComFind().stop();
    window->controller().setPause([](int) {});
    window->controller().setSettle([](int) {});
    window->show();
  }

  template <typename T>
  T* child(const char* name) const {
    T* w = window->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }

  // Probes COM1 and lets the instrument answer there, then gives the memory counts.
  void linkUp(const std::array<int, 10>& counts = {}) {
    window->controller().ComFindTimer();
    comm.push(encodeLinkReply(1));
    ASSERT_TRUE(window->controller().state().Connected);
    comm.push(encodeCountsReply(1, counts));
    ASSERT_TRUE(window->controller().state().CountsReady);
  }

  // A second window started later on another port with this window's settings, log and
  // export folder: what the operator finds after a restart.
  std::unique_ptr<TForm1> windowWithTheSameSettings(FakeComm& other) {
    WindowSeams seams;
    seams.comm = &other;
    seams.dialogs = &dialogs;
    seams.exportFolder = std::filesystem::path(dir.path().toStdString()) / "Varnodek";
    seams.logPath = logPath();
    seams.settingsFile = dir.filePath(QStringLiteral("varnodek.conf"));
    auto again = std::make_unique<TForm1>(std::move(seams));
    again->controller().ComFind().stop();
    return again;
  }

  // A second window on a measurement log of the test's choosing, on its own line, with this
  // window's boxes, file opener and export folder.
  std::unique_ptr<TForm1> windowOnLog(const std::filesystem::path& log, FakeComm& line) {
    auto w = std::make_unique<TForm1>(seamsOn(line, log, dir.filePath(QStringLiteral("second-window.conf"))));
    w->controller().ComFind().stop();
    w->controller().setPause([](int) {});
    return w;
  }

  // A window's seams on this line, log and settings: the recorded boxes and file opener, the
  // export folder in the test's folder.
  WindowSeams seamsOn(FakeComm& line, const std::filesystem::path& log, const QString& settings) {
    WindowSeams seams;
    seams.comm = &line;
    seams.dialogs = &dialogs;
    seams.openFile = [this](const QString& path) {
      opened.push_back(path);
      return openerSucceeds;
    };
    seams.exportFolder = std::filesystem::path(dir.path().toStdString()) / "Varnodek";
    seams.logPath = log;
    seams.settingsFile = settings;
    return seams;
  }

  // The window's own measurement log, in the test's folder.
  std::filesystem::path logPath() const { return std::filesystem::path(dir.path().toStdString()) / "log.sqlite"; }

  // The sorting workbench's profiles file, in the test's folder.
  std::filesystem::path profilesPath() const {
    return std::filesystem::path(dir.path().toStdString()) / "profiles.json";
  }

  // One live reply through the window's port: resistance in µΩ (the range the instrument
  // would take: three decimals below 32 mΩ, two above), voltage in mV.
  void reading(int microOhm, int millivolt, std::uint8_t verdict = 1) {
    LiveFields l;
    const bool fine = microOhm < 32000;
    l.rangeCode = fine ? 0 : 1;
    l.resistance = static_cast<std::uint16_t>(fine ? microOhm : microOhm / 10);
    l.voltage = static_cast<std::uint16_t>(millivolt);
    l.voltageDecimals = 3;
    l.temperature = 251;
    l.verdict = verdict;
    window->controller().comunicationTimer();
    comm.push(encodeLiveReply(1, l));
  }
  void probesOff() {
    LiveFields l;
    l.resistance = kRawOverload;
    l.voltage = kRawVoltageOverload;
    window->controller().comunicationTimer();
    comm.push(encodeLiveReply(1, l));
  }

  void answerRecord(int number) { comm.push(encodeRecordReply(1, sampleRecord(number))); }

  // Memory C with n records, downloaded through the window.
  void download(int n) {
    QComboBox* memories = window->findChild<QComboBox*>(QStringLiteral("ComboBox1"));
    ASSERT_NE(memories, nullptr);
    memories->setCurrentIndex(2);
    window->ComboBox1Click();
    window->ComboBox1Change();
    window->BitBtn1Click();
    for (int k = 1; k <= n; ++k) answerRecord(k);
    ASSERT_EQ(window->statusText(), QStringLiteral("下载完成。"));
  }

  QTemporaryDir dir;
  FakeComm comm;
  RecordingDialogs dialogs;
  std::vector<QString> opened;
  bool openerSucceeds = true;
  std::unique_ptr<TForm1> window;
  bool scanWasActive = false;
};

}  // namespace varnodek::testing
