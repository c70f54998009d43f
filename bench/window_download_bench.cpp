// The download as the operator meets it: the main window shown on a virtual display (run
// under xvfb-run with a real screen), its table painting as the records come, the log on,
// against varnodek-sim --wire --pieces 4 (the real line's pace, each reply handed on in pieces
// as a USB serial adapter does), side by side with varnodek-cli download --fast against a
// second simulator of the same kind. Each pace is taken from the simulator's own frame log:
// the time from the request for the first record to that for the last. Then the same while
// the window is busy: the 测量记录 window showing a large log's readings, the workbench's
// trend redrawing, the window's thread stalled as by a 65535-row repaint, a modal box open.
// --gui-thread 1 runs the controller on the window's thread as before, for comparison; --log
// PATH gives the large log (log_bench --keep), else one of --readings N is made; --quiet-only 1
// leaves the busy window out.
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "log/sqlite_log.h"
#include "serial/serial_comm.h"
#include "ui/host_application.h"
#include "ui/log_window.h"
#include "ui/main_window.h"
#include "protocol/frames.h"
#include "protocol/reply.h"
#include "ui/workbench_window.h"

namespace varnodek::bench {
namespace {

constexpr int kFastRecords = 400;
constexpr int kClassicRecords = 49;
// 36 bytes at 115200 8N1 and the simulator's 1 ms turnaround; classic waits 120 ms on top.
constexpr double kWireFloorMs = 36 * 10 * 1000.0 / 115200 + 1.0;
constexpr double kClassicFloorMs = 120.0 + kWireFloorMs;
constexpr int kBigLogReadings = 100000;
// The window's thread is stalled this long this often, as a repaint of 65535 rows costs.
constexpr int kStallMs = 40;
constexpr int kStallEveryMs = 250;
const QString kDone = QStringLiteral("下载完成。");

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

// The record requests of one download in a simulator's frame log, from byte `from` on:
// (ms of the first request for record 1, ms of the last request, requests).
struct Span {
  double firstMs = 0, lastMs = 0;
  int requests = 0;
};

std::optional<Span> recordSpan(const std::filesystem::path& log, std::size_t from, int records) {
  std::ifstream in(log);
  in.seekg(static_cast<std::streamoff>(from));
  std::string line;
  Span s;
  bool started = false;
  while (std::getline(in, line)) {
    int h = 0, m = 0, sec = 0, ms = 0;
    unsigned addr = 0, fun = 0, a1 = 0, a0 = 0, d1 = 0, d0 = 0;
    if (std::sscanf(line.c_str(), "%d:%d:%d.%d in  %x %x %x %x %x %x", &h, &m, &sec, &ms, &addr, &fun, &a1, &a0, &d1,
                    &d0) != 10 ||
        fun != 3)
      continue;
    const double at = ((h * 60.0 + m) * 60 + sec) * 1000 + ms;
    const int record = static_cast<int>(d1 * 256 + d0);
    if (!started && record != 1) continue;
    if (!started) s.firstMs = at;
    started = true;
    s.lastMs = at;
    ++s.requests;
    if (record == records) break;
  }
  if (!started || s.requests < 2) return std::nullopt;
  return s;
}

std::size_t sizeOf(const std::filesystem::path& p) {
  std::error_code ec;
  const auto n = std::filesystem::file_size(p, ec);
  return ec ? 0 : static_cast<std::size_t>(n);
}

// ms a record between the first and the last request.
double pace(const Span& s, int records) { return (s.lastMs - s.firstMs) / (records - 1); }

// A log of many readings in one session, for the 测量记录 window to show.
void makeBigLog(const std::filesystem::path& path, int readings) {
  auto opened = log::openSqliteLog(path.string(), 0);
  if (!opened.log) throw std::runtime_error("no log for the busy window: " + opened.detail);
  const auto session = opened.log->beginSession({1, "COM9", "/dev/null"});
  log::LiveReading r;
  r.raw.assign(14, 0);
  for (int i = 0; i < readings; ++i) {
    r.hostTimeMs = 1000LL * i;
    r.values.resistanceMilliohm.value = 20.0 + (i % 100) * 0.01;
    r.values.voltageVolt.value = 3.6;
    (void)opened.log->appendReading(session.value, r);
  }
}

int run(int argc, char** argv) {
  const int runs = argInt(argc, argv, "--runs", 3);
  const int pieces = argInt(argc, argv, "--pieces", 4);
  const bool guiThread = argValue(argc, argv, "--gui-thread", "") == "1";
  const std::string bigLog = argValue(argc, argv, "--log", "");
  const int bigLogReadings = argInt(argc, argv, "--readings", kBigLogReadings);
  // --quiet-only 1: the quiet window alone (xvfb-run's own 8-bit screen cannot show the charts).
  const int loads = argValue(argc, argv, "--quiet-only", "") == "1" ? 1 : 2;
  TempDir config("varnodek-window-download-bench");
  ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
  const std::vector<std::string> line = pieces > 0 ? std::vector<std::string>{"--wire", "--pieces",
                                                                                std::to_string(pieces)}
                                                   : std::vector<std::string>{"--wire"};
  const std::string records = "A=" + std::to_string(kFastRecords);
  auto simArgs = line;
  simArgs.insert(simArgs.end(), {"--verbose", "--records", records});
  const auto windowSimLog = config.path() / "sim-window.log";
  const auto cliSimLog = config.path() / "sim-cli.log";
  Simulator sim = startSimulator(config.path(), 1, simArgs, windowSimLog);
  Simulator cliSim = startSimulator(config.path(), 2, simArgs, cliSimLog);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));

  const auto logPath = config.path() / "log.sqlite";
  if (!bigLog.empty()) {
    std::filesystem::copy_file(bigLog, logPath);
  } else {
    makeBigLog(logPath, bigLogReadings);
  }

  HostApplication app(argc, argv);
  WindowSeams seams;
  seams.openFile = [](const QString&) { return true; };
  seams.exportFolder = config.path() / "Varnodek";
  seams.logPath = logPath;
  seams.settingsFile = QString::fromStdString((config.path() / "varnodek.conf").string());
  std::unique_ptr<SerialComm> ownedHere;
  if (guiThread) {
    ownedHere = std::make_unique<SerialComm>();
    seams.comm = ownedHere.get();
  }
  TForm1 form(std::move(seams));
  form.show();
  auto* counts = form.findChild<QLabel*>(QStringLiteral("Label12"));
  if (!waitFor([&] { return counts->text() == QString::number(kFastRecords); }, 20000)) {
    std::fprintf(stderr, "window_download_bench: no link to the simulator\n");
    return 1;
  }
  form.Button5Click();  // history mode: the table in view, polling off
  waitFor([] { return false; }, 300);
  auto* combo = form.findChild<QComboBox*>(QStringLiteral("ComboBox1"));
  combo->setCurrentIndex(0);
  form.ComboBox1Click();
  form.ComboBox1Change();

  // The busy window's load, switched on for the busy runs.
  bool busy = false;
  QTimer logViews, trendFeed, stall;
  int entry = 0;
  std::mt19937 noise(1);
  QObject::connect(&logViews, &QTimer::timeout, [&] {
    if (form.logWindow() != nullptr) form.logWindow()->showEntry(entry++ % 3);
  });
  // Readings that never settle: the trend moves and redraws, no cell is captured.
  QObject::connect(&trendFeed, &QTimer::timeout, [&] {
    if (form.workbench() == nullptr) return;
    std::uniform_int_distribution<int> r(100, 900);
    LiveFields l;
    l.resistance = static_cast<std::uint16_t>(r(noise));
    l.voltage = static_cast<std::uint16_t>(3600 + r(noise));
    l.temperature = 251;
    l.verdict = 1;
    RxBuffer buf{};
    const auto bytes = encodeLiveReply(kDeviceAddr, l);
    std::copy(bytes.begin(), bytes.end(), buf.begin());
    form.workbench()->liveReply(buf);
  });
  QObject::connect(&stall, &QTimer::timeout, [] { std::this_thread::sleep_for(std::chrono::milliseconds(kStallMs)); });

  // One window download; its pace from the simulator's log.
  const auto windowDownload = [&](bool fast, int count) -> std::optional<double> {
    form.setFastRead(fast);
    const std::size_t from = sizeOf(windowSimLog);
    form.BitBtn1Click();
    // The last run's end is still shown until the command has reached the controller.
    if (!waitFor([&] { return form.statusText() != kDone; }, 10000)) return std::nullopt;
    bool done = false;
    const auto finished = [&] { return form.statusText() == kDone; };
    if (busy) {
      // A modal box stays open over the whole download, as an operator's question would.
      QMessageBox box(QMessageBox::Information, QStringLiteral("Project"), QStringLiteral("busy"));
      QTimer check;
      QObject::connect(&check, &QTimer::timeout, [&] {
        if (finished()) box.done(0);
      });
      check.start(5);
      QTimer::singleShot(count * 2000 + 20000, &box, [&] { box.done(1); });
      box.exec();
      done = finished();
    } else {
      done = waitFor(finished, count * 2000 + 20000);
    }
    if (!done) return std::nullopt;
    waitFor([] { return false; }, 100);  // the frame log is written
    const auto span = recordSpan(windowSimLog, from, count);
    if (!span) return std::nullopt;
    return pace(*span, count);
  };
  // The same memory from the command line, on the second simulator.
  const auto cliDownload = [&](int count) -> std::optional<double> {
    const std::size_t from = sizeOf(cliSimLog);
    SpawnOptions o;
    const auto out = config.path() / ("cli-" + std::to_string(from) + ".csv");
    o.argv = {VARNODEK_CLI_PATH, "download", "A", "--fast", "--port", "COM2", "--no-log", "-o", out.string()};
    o.env["XDG_CONFIG_HOME"] = config.path().string();
    o.stdoutTo = config.path() / "cli.out";
    o.stderrTo = config.path() / "cli.err";
    Child cli(o);
    // The window's event loop keeps turning meanwhile, as in the window's own runs.
    bool ended = false;
    int status = -1;
    waitFor(
        [&] {
          status = cli.wait(std::chrono::milliseconds(0));
          ended = status >= 0;
          return ended;
        },
        count * 50 + 30000);
    if (!ended || status != 0) return std::nullopt;
    const auto span = recordSpan(cliSimLog, from, count);
    if (!span) return std::nullopt;
    return pace(*span, count);
  };

  enum Kind { kWindowFast, kCliFast, kWindowClassic, kKinds };
  std::vector<double> perRecord[2][kKinds];
  for (int load = 0; load < loads; ++load) {
    busy = load == 1;
    if (busy) {
      form.openLogWindow();
      form.openWorkbench();
      form.Button5Click();  // the workbench asked for live mode; the download needs the table
      waitFor([] { return false; }, 300);
      logViews.start(300);
      trendFeed.start(50);
      stall.start(kStallEveryMs);
    }
    for (int r = 0; r < kKinds * runs; ++r) {
      const Kind kind = static_cast<Kind>(r % kKinds);
      std::optional<double> ms;
      switch (kind) {
        case kWindowFast: ms = windowDownload(true, kFastRecords); break;
        case kCliFast: ms = cliDownload(kFastRecords); break;
        case kWindowClassic: ms = windowDownload(false, kClassicRecords); break;
        case kKinds: break;
      }
      if (!ms) {
        std::fprintf(stderr, "window_download_bench: run %d (%s) did not finish\n", r + 1, busy ? "busy" : "quiet");
        return 1;
      }
      perRecord[load][kind].push_back(*ms);
    }
  }
  logViews.stop();
  trendFeed.stop();
  stall.stop();
  form.setFastRead(false);

  const char* mode = guiThread ? "controller on the window's thread" : "controller on the link's thread";
  std::printf("Download with the window shown (%s, %s), simulator --wire%s, %d fast and %d classic records a run, "
              "%d runs of each in turn, on %s\n",
              QApplication::platformName().toUtf8().constData(), mode,
              pieces > 0 ? (" --pieces " + std::to_string(pieces)).c_str() : " (byte by byte)", kFastRecords,
              kClassicRecords, runs, machineText().c_str());
  Figures f;
  f.set("machine", machineText());
  f.set("platform", QApplication::platformName().toStdString());
  f.set("controller_thread", guiThread ? "window" : "link");
  f.set("pieces", pieces);
  for (int load = 0; load < loads; ++load) {
    const std::string key = load == 0 ? "" : "busy_";
    const double wf = median(perRecord[load][kWindowFast]), cf = median(perRecord[load][kCliFast]),
                 wc = median(perRecord[load][kWindowClassic]);
    std::printf("  %s\n", load == 0 ? "quiet window:" : "busy window (log window, trend, 40 ms stalls, a modal box):");
    std::printf("    window fast:  %7.3f ms a record (%.3f .. %.3f), %.3f x the floor %.3f\n", wf,
                minimum(perRecord[load][kWindowFast]), maximum(perRecord[load][kWindowFast]), wf / kWireFloorMs,
                kWireFloorMs);
    std::printf("    cli fast:     %7.3f ms a record (%.3f .. %.3f), %.3f x the floor; window / cli %.4f\n", cf,
                minimum(perRecord[load][kCliFast]), maximum(perRecord[load][kCliFast]), cf / kWireFloorMs, wf / cf);
    std::printf("    window classic: %7.3f ms a record, floor %.3f: host-added %.3f ms\n", wc, kClassicFloorMs,
                wc - kClassicFloorMs);
    f.set(key + "fast_ms_per_record", wf);
    f.set(key + "fast_ratio_to_floor", wf / kWireFloorMs);
    f.set(key + "cli_fast_ms_per_record", cf);
    f.set(key + "window_over_cli", wf / cf);
    f.set(key + "classic_ms_per_record", wc);
    f.set(key + "classic_host_added_ms", wc - kClassicFloorMs);
  }
  f.writeIfAsked(argc, argv);
  return 0;
}

}  // namespace
}  // namespace varnodek::bench

int main(int argc, char** argv) {
  return varnodek::bench::guardedMain("window_download_bench", varnodek::bench::run, argc, argv);
}
