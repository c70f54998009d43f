// The download as the operator sees it: the main window shown (on a virtual display under
// xvfb-run, or offscreen), its table painting as the records come, against varnodek-sim
// --wire on a pseudo-terminal; classic and fast side by side. Host-added time is what a
// record takes beyond its line floor.
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "ui/host_application.h"
#include "ui/main_window.h"

namespace varnodek::bench {
namespace {

constexpr int kRecords = 100;
// 36 bytes at 115200 8N1 and the simulator's 1 ms turnaround; classic waits 120 ms on top.
constexpr double kWireFloorMs = 36 * 10 * 1000.0 / 115200 + 1.0;
constexpr double kClassicFloorMs = 120.0 + kWireFloorMs;

// Runs the event loop until done() or the time is up.
bool waitFor(const std::function<bool()>& done, int timeoutMs) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > timeoutMs) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 2);
  }
  return true;
}

int run(int argc, char** argv) {
  const int runs = argInt(argc, argv, "--runs", 3);
  TempDir config("varnodek-window-download-bench");
  ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
  Simulator sim = startSimulator(config.path(), 1, {"--wire", "--records", "A=" + std::to_string(kRecords)});
  std::this_thread::sleep_for(std::chrono::milliseconds(300));

  HostApplication app(argc, argv);
  WindowSeams seams;
  seams.openFile = [](const QString&) { return true; };
  seams.exportFolder = config.path() / "Varnodek";
  seams.logPath = config.path() / "log.sqlite";
  seams.settingsFile = QString::fromStdString((config.path() / "varnodek.conf").string());
  TForm1 form(std::move(seams));
  form.show();
  if (!waitFor([&] { return form.controller().state().Connected && form.controller().state().CountsReady; }, 20000)) {
    std::fprintf(stderr, "window_download_bench: no link to the simulator\n");
    return 1;
  }
  form.Button5Click();  // history mode: the table in view, polling off
  waitFor([] { return false; }, 300);
  auto* combo = form.findChild<QComboBox*>(QStringLiteral("ComboBox1"));
  combo->setCurrentIndex(0);
  form.ComboBox1Click();
  form.ComboBox1Change();

  std::vector<double> perRecord[2];
  for (int r = 0; r < 2 * runs; ++r) {
    const bool fast = r % 2 == 1;
    form.setFastRead(fast);
    const auto t0 = std::chrono::steady_clock::now();
    form.BitBtn1Click();
    if (!waitFor([&] { return form.statusText() == QStringLiteral("下载完成。"); }, kRecords * 500 + 10000)) {
      std::fprintf(stderr, "window_download_bench: run %d did not finish\n", r + 1);
      return 1;
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    perRecord[fast ? 1 : 0].push_back(ms / kRecords);
  }
  form.setFastRead(false);
  const double classic = median(perRecord[0]), fast = median(perRecord[1]);
  std::printf("Download with the window shown (%s), %d records, %d runs each, simulator --wire, on %s\n",
              QApplication::platformName().toUtf8().constData(), kRecords, runs, machineText().c_str());
  std::printf("  classic: %8.3f ms a record, floor %.3f: host-added %.3f ms\n", classic, kClassicFloorMs,
              classic - kClassicFloorMs);
  std::printf("  fast:    %8.3f ms a record, floor %.3f: host-added %.3f ms\n", fast, kWireFloorMs, fast - kWireFloorMs);
  Figures f;
  f.set("machine", machineText());
  f.set("platform", QApplication::platformName().toStdString());
  f.set("classic_ms_per_record", classic);
  f.set("classic_host_added_ms", classic - kClassicFloorMs);
  f.set("fast_ms_per_record", fast);
  f.set("fast_host_added_ms", fast - kWireFloorMs);
  f.writeIfAsked(argc, argv);
  return 0;
}

}  // namespace
}  // namespace varnodek::bench

int main(int argc, char** argv) {
  return varnodek::bench::guardedMain("window_download_bench", varnodek::bench::run, argc, argv);
}
