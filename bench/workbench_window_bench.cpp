// The workbench window as the operator sees it: from the arrival of the live reply that
// completes a capture to the table's next paint, and the capture's own handling (the rule,
// the log's commit, the statistics, the table), with 10,000 cells already in the session.
#include <QApplication>
#include <QDateTime>
#include <QEvent>
#include <QTableView>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <vector>

#include "bench/bench_support.h"
#include "bench/null_comm.h"
#include "bench/paint_counter.h"
#include "protocol/frames.h"
#include "protocol/reply.h"
#include "ui/host_application.h"
#include "ui/main_window.h"
#include "ui/workbench_window.h"

namespace varnodek::bench {
namespace {

using Clock = std::chrono::steady_clock;

std::vector<std::uint8_t> live(std::uint16_t resistance) {
  LiveFields l;
  l.resistance = resistance;
  l.voltage = resistance == kRawOverload ? kRawVoltageOverload : 4150;
  l.voltageDecimals = 3;
  l.temperature = 250;
  l.verdict = resistance == kRawOverload ? 0 : 1;
  return encodeLiveReply(kDeviceAddr, l);
}

int run(int argc, char** argv) {
  const int cells = argInt(argc, argv, "--cells", 10000);
  const int samples = argInt(argc, argv, "--samples", 50);
  QTemporaryDir dir;
  ::setenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit().constData(), 1);
  HostApplication app(argc, argv);
  NullComm comm;
  WindowSeams seams;
  seams.comm = &comm;
  seams.openFile = [](const QString&) { return true; };
  seams.exportFolder = std::filesystem::path(dir.path().toStdString()) / "Varnodek";
  seams.logPath = std::filesystem::path(dir.path().toStdString()) / "log.sqlite";
  seams.settingsFile = dir.filePath(QStringLiteral("varnodek.conf"));
  seams.profilesPath = std::filesystem::path(dir.path().toStdString()) / "profiles.json";
  TForm1 form(std::move(seams));
  form.controller().setPause([](int) {});
  form.controller().ComFind().stop();
  form.show();
  form.controller().ComFindTimer();
  comm.push(encodeLinkReply(kDeviceAddr));
  comm.push(encodeCountsReply(kDeviceAddr, std::array<int, 10>{}));
  form.openWorkbench();
  WorkbenchWindow* bench = form.workbench();
  bench->show();
  QApplication::processEvents();

  // The workbench's time moves a poll a reply, as on the bench: filled in seconds on the wall
  // clock, the session still spreads over hours, so the trend holds the last minute only.
  log::TimeMs now = QDateTime::currentMSecsSinceEpoch();
  bench->controller().setClock([&now] { return now; });
  // Each reply answers a live request, as polling sends them.
  const auto reply = [&](std::uint16_t r) {
    form.controller().comunicationTimer();
    now += kDefaultWorkbenchPollMs;
    comm.push(live(r));
  };
  std::uint32_t n = 0;
  const auto nextResistance = [&] { return static_cast<std::uint16_t>(20000 + (n++ * 7919) % 10000); };
  const auto prepare = [&](std::uint16_t r) {
    reply(kRawOverload);
    reply(r);
    reply(r);
  };
  std::fprintf(stderr, "filling the session with %d cells\n", cells);
  while (static_cast<int>(bench->controller().cells().size()) < cells) {
    const auto r = nextResistance();
    prepare(r);
    reply(r);
  }
  QApplication::processEvents();

  PaintCounter watch;
  bench->table()->viewport()->installEventFilter(&watch);
  std::vector<double> toScreen, handling;
  for (int i = 0; i < samples; ++i) {
    const auto r = nextResistance();
    prepare(r);
    QApplication::processEvents();
    const std::size_t before = bench->controller().cells().size();
    const int paints = watch.paints;
    form.controller().comunicationTimer();
    const auto t0 = Clock::now();
    comm.push(live(r));  // the reading that completes the capture
    const auto t1 = Clock::now();
    while (watch.paints == paints) QApplication::processEvents(QEventLoop::AllEvents, 5);
    const auto t2 = Clock::now();
    if (bench->controller().cells().size() != before + 1) {
      std::fprintf(stderr, "workbench_window_bench: no capture\n");
      return 1;
    }
    handling.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    toScreen.push_back(std::chrono::duration<double, std::milli>(t2 - t0).count());
  }
  std::printf("Workbench window, %zu cells in the session, %d samples, on %s\n", bench->controller().cells().size(),
              samples, machineText().c_str());
  std::printf("  the capture's own handling (rule, log, statistics, table) %8.3f ms median, %.3f max\n",
              median(handling), maximum(handling));
  std::printf("  reply arrived -> the table painted with the new row         %8.3f ms median, %.3f max\n",
              median(toScreen), maximum(toScreen));
  Figures f;
  f.set("machine", machineText());
  f.set("cells", static_cast<double>(bench->controller().cells().size()));
  f.set("capture_ms", median(handling));
  f.set("capture_max_ms", maximum(handling));
  f.set("to_screen_ms", median(toScreen));
  f.set("to_screen_max_ms", maximum(toScreen));
  f.writeIfAsked(argc, argv);
  return 0;
}

}  // namespace
}  // namespace varnodek::bench

int main(int argc, char** argv) {
  return varnodek::bench::guardedMain("workbench_window_bench", varnodek::bench::run, argc, argv);
}
