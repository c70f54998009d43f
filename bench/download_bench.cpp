// Download pace: the real serial component and host controller against varnodek-sim --wire
// on a pseudo-terminal, 100 records a download, classic and fast side by side; ms per record
// against the floor the line sets. With --forwarding, fast downloads into a log with and without
// the server forwarder shipping it, side by side, on a PostgreSQL 15 the bench starts itself.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "control/host_controller.h"
#include "log/forwarder.h"
#include "log/sqlite_log.h"
#include "protocol/frames.h"
#include "protocol/reply.h"
#include "serial/serial_comm.h"
#include "tests/support/pg_server.h"

namespace varnodek::bench {
namespace {

constexpr int kRecords = 100;
constexpr int kDefaultRuns = 5;
constexpr int kTurnaroundSamples = 50;
constexpr int kBitsPerByte = 10;  // 8N1: start, eight data bits, stop
constexpr double kBaud = 115200;
constexpr double kSilenceMs = std::chrono::duration<double, std::milli>(kChunkSilence).count();
constexpr double kWireMs = (kRequestFrameSize + layout::record::kSize) * kBitsPerByte * 1000.0 / kBaud;
constexpr double kTurnaroundMs = 1.0;  // the simulator's default with --wire
// Fast: the wire and the instrument's turnaround; classic waits the silence on top.
constexpr double kFastFloorMs = kWireMs + kTurnaroundMs;
constexpr double kFloorMs = kSilenceMs + kFastFloorMs;
const QString kDoneText = QStringLiteral("下载完成。");

// The serial component as the controller sees it, with a time stamp on every request
// written and on both ends of every chunk's handling.
class TimedComm : public Comm {
 public:
  struct Handling {
    Clock::time_point start, end;
    std::uint16_t length = 0;
  };

  explicit TimedComm(SerialComm& inner) : inner_(inner) {
    inner_.setReceiveHandler([this](const std::uint8_t* buffer, std::uint16_t length) {
      const auto start = Clock::now();
      if (handler_) handler_(buffer, length);
      handlings.push_back({start, Clock::now(), length});
    });
  }
  ~TimedComm() override { inner_.setReceiveHandler(nullptr); }

  void setCommName(const std::string& name) override { inner_.setCommName(name); }
  std::string CommName() const override { return inner_.CommName(); }
  void StartComm() override { inner_.StartComm(); }
  void StopComm() override { inner_.StopComm(); }
  bool WriteCommData(const std::uint8_t* data, std::uint16_t size) override {
    writes.push_back(Clock::now());
    return inner_.WriteCommData(data, size);
  }
  void setReceiveHandler(ReceiveHandler handler) override { handler_ = std::move(handler); }
  std::string devicePath() const override { return inner_.devicePath(); }
  std::string lastError() const override { return inner_.lastError(); }
  void expectReply(std::size_t length) override { inner_.expectReply(length); }
  void clearExpectation() override { inner_.clearExpectation(); }

  std::vector<Clock::time_point> writes;
  std::vector<Handling> handlings;

 private:
  SerialComm& inner_;
  ReceiveHandler handler_;
};

// The least a view can be: keeps the status text, counts rows, always has memory A chosen.
class MinimalView : public HostView {
 public:
  std::function<void()> onChange;
  QString status;
  int countTexts = 0;
  int rows = 0;

  QString statusText() const override { return status; }
  void setStatusText(const QString& text) override {
    status = text;
    changed();
  }
  void setPortText(const QString&) override {}
  void setPortDetails(const QString&, const QString&) override {}
  void setLinkText(const QString&) override {}
  void setCountText(int, const QString&) override {
    ++countTexts;
    changed();
  }
  void setResistanceText(const QString&) override {}
  void setVoltageText(const QString&) override {}
  void setTemperatureText(const QString&) override {}
  void setResistanceUnit(const QString&) override {}
  void setVerdictVisible(VerdictLabel, bool) override {}
  void setLiveStale(bool) override {}
  void setButtonEnabled(HostButton, bool) override {}
  void showLivePanel(bool) override {}
  int selectedMemoryIndex() const override { return 0; }
  QString selectedMemoryText() const override { return QStringLiteral("A"); }
  void ingrid(int, const RecordRowTexts&) override { ++rows; }
  void resetTable() override { rows = 0; }

 private:
  void changed() {
    if (onChange) onChange();
  }
};

// Runs the event loop until done() holds after a view change, or the time is up.
bool runUntil(MinimalView& view, const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  if (done()) return true;
  QEventLoop loop;
  QTimer limit;
  limit.setSingleShot(true);
  QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
  limit.start(timeout);
  view.onChange = [&] {
    if (done()) loop.quit();
  };
  loop.exec();
  view.onChange = nullptr;
  return done();
}

void runFor(std::chrono::milliseconds time) {
  QEventLoop loop;
  QTimer::singleShot(time, &loop, &QEventLoop::quit);
  loop.exec();
}

// Request-to-reply time of the simulator over the pseudo-terminal alone, without the host:
// what the line costs here instead of the wire time of a real one.
std::vector<double> lineTurnaround(const std::string& devicePath) {
  std::vector<double> samples;
  const int fd = ::open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return samples;
  termios tio{};
  if (::tcgetattr(fd, &tio) == 0) {
    ::cfmakeraw(&tio);
    ::tcsetattr(fd, TCSANOW, &tio);
  }
  // The first exchanges also wait for the simulator to notice the open port.
  constexpr int kWarmUp = 3;
  for (int i = 0; i < kTurnaroundSamples + kWarmUp; ++i) {
    const RequestFrame frame = recordRequest(kDeviceAddr, 0, 1 + i % kRecords).frame();
    const auto start = Clock::now();
    if (::write(fd, frame.data(), frame.size()) != static_cast<ssize_t>(frame.size())) break;
    std::size_t got = 0;
    std::uint8_t buf[256];
    while (got < layout::record::kSize) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 1000) <= 0) break;
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n > 0) got += static_cast<std::size_t>(n);
    }
    if (got < layout::record::kSize) break;
    if (i >= kWarmUp) samples.push_back(msBetween(start, Clock::now()));
  }
  ::close(fd);
  return samples;
}

// The forwarded side by side: fast downloads into a log, and into a log the forwarder ships.
int reportForwarding(const std::vector<double>& without, const std::vector<double>& with,
                     const std::vector<double>& handlingWithout, const std::vector<double>& handlingWith,
                     const log::forward::Forwarder& forwarder, int records, int runs, int argc, char** argv) {
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  while (forwarder.status().state != log::forward::ForwardState::kSynced && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const double msWithout = median(without);
  const double msWith = median(with);
  std::printf("Download pace with the forwarder: %d records a run, %d runs of each, fast, simulator --wire, on %s\n",
              records, runs, machineText().c_str());
  std::printf("  ms per record, without the forwarder, median (min .. max)  %8.3f ms (%.3f .. %.3f)\n", msWithout,
              minimum(without), maximum(without));
  std::printf("  ms per record, with the forwarder, median (min .. max)     %8.3f ms (%.3f .. %.3f)\n", msWith,
              minimum(with), maximum(with));
  std::printf("  with against without                                      %+8.3f %%\n",
              (msWith - msWithout) / msWithout * 100);
  std::printf("  chunk handling, without / with                            %8.3f / %.3f ms\n",
              median(handlingWithout), median(handlingWith));
  const log::forward::ForwardStatus end = forwarder.status();
  std::printf("  the forwarder at the end: %s, %lld pending %s\n",
              end.state == log::forward::ForwardState::kSynced ? "synced" : "not synced",
              static_cast<long long>(end.pending), end.line.c_str());
  Figures f;
  f.set("machine", machineText());
  f.set("records", records);
  f.set("runs", runs);
  f.set("fast_logged_ms_per_record", msWithout);
  f.set("fast_forwarded_ms_per_record", msWith);
  f.set("forwarder_cost_pct", (msWith - msWithout) / msWithout * 100);
  f.set("forwarder_synced", forwarder.status().state == log::forward::ForwardState::kSynced ? 1 : 0);
  f.writeIfAsked(argc, argv);
  return forwarder.status().state == log::forward::ForwardState::kSynced ? 0 : 1;
}

int run(int argc, char** argv) {
  const int runs = argInt(argc, argv, "--runs", kDefaultRuns);
  const int records = argInt(argc, argv, "--records", kRecords);
  bool forwarding = false;
  for (int i = 1; i < argc; ++i) forwarding = forwarding || std::string(argv[i]) == "--forwarding";

  TempDir config("varnodek-download-bench");
  // The serial component looks the port up in the environment at every open.
  ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
  Simulator sim = startSimulator(config.path(), 1, {"--wire", "--records", "A=" + std::to_string(records)});

  const std::vector<double> turnaround = lineTurnaround(sim.devicePath);
  // Lets the simulator see that the probe closed the port before the host opens it.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));

  QCoreApplication app(argc, argv);
  SerialComm serial;
  TimedComm comm(serial);
  MinimalView view;
  HostController controller(comm, view);
  controller.FormCreate();
  const bool linked = runUntil(
      view, [&] { return controller.state().CountsReady && view.countTexts >= 10; }, std::chrono::seconds(15));
  if (!linked) {
    std::fprintf(stderr, "download_bench: no link to the simulator on %s\n", sim.devicePath.c_str());
    return 1;
  }
  // History mode stops the polling; a live reply still on its way is let through first.
  controller.showHistory();
  runFor(std::chrono::milliseconds(400));
  controller.enableRead();
  controller.selectMemory();

  // Runs alternate between no log and a real measurement log in a temporary folder, so the
  // log's cost is measured side by side with everything else equal.
  TempDir logDir("varnodek-download-bench-log");
  log::OpenedLog opened = log::openSqliteLog((std::filesystem::path(logDir.path()) / "log.sqlite").string(), 0);
  if (!opened.log) {
    std::fprintf(stderr, "download_bench: no measurement log: %s\n", opened.detail.c_str());
    return 1;
  }
  // With --forwarding: a second log, shipped by the forwarder to a server of the bench's own.
  std::optional<testing::PgServer> pg;
  std::optional<TempDir> forwardedDir;
  log::OpenedLog forwardedLog;
  std::unique_ptr<log::forward::Forwarder> forwarder;
  if (forwarding) {
    pg.emplace(testing::PgServer::Durability::kDurable);
    if (!pg->start()) {
      std::fprintf(stderr, "download_bench: the server did not start: %s\n", pg->failure().c_str());
      return 1;
    }
    forwardedDir.emplace("varnodek-download-bench-forwarded");
    const std::string path = (std::filesystem::path(forwardedDir->path()) / "log.sqlite").string();
    forwardedLog = log::openSqliteLog(path, 0);
    if (!forwardedLog.log) {
      std::fprintf(stderr, "download_bench: no measurement log: %s\n", forwardedLog.detail.c_str());
      return 1;
    }
    forwarder = std::make_unique<log::forward::Forwarder>(
        path, pg->conninfo(pg->freshDatabase()) + " sslmode=disable",
        log::pg::BenchIdentity{"dddddddd-dddd-4ddd-8ddd-dddddddddddd", "bench"});
  }
  // The kinds of run in turn, so that each meets the machine as the others do: classic, fast,
  // and classic with a real measurement log in a temporary folder; with --forwarding instead
  // fast into a log, and fast into a log the forwarder ships.
  enum Mode { kClassic, kFast, kClassicLogged, kFastLogged, kFastForwarded, kModes };
  const std::vector<Mode> order =
      forwarding ? std::vector<Mode>{kFastLogged, kFastForwarded} : std::vector<Mode>{kClassic, kFast, kClassicLogged};
  std::vector<double> perRecord[kModes], requestToChunk[kModes], handling[kModes], resends[kModes];
  for (std::size_t r = 0; r < order.size() * static_cast<std::size_t>(runs); ++r) {
    const Mode mode = order[r % order.size()];
    log::MeasurementLog* into = nullptr;
    if (mode == kClassicLogged || mode == kFastLogged) into = opened.log.get();
    if (mode == kFastForwarded) into = forwardedLog.log.get();
    controller.recorder().setLog(into);
    controller.setFastDownload(mode == kFast || mode == kFastLogged || mode == kFastForwarded);
    comm.writes.clear();
    comm.handlings.clear();
    view.rows = 0;
    view.status.clear();
    const auto start = Clock::now();
    controller.readMemory();
    const bool done = runUntil(
        view, [&] { return view.status == kDoneText; }, std::chrono::seconds(records * 2 + 10));
    const auto end = Clock::now();
    if (!done || view.rows != records) {
      std::fprintf(stderr, "download_bench: run %zu stopped at %d of %d records\n", r + 1, view.rows, records);
      return 1;
    }
    if (controller.fastFellBack()) std::fprintf(stderr, "download_bench: run %zu fell back to the classic pace\n", r + 1);
    perRecord[mode].push_back(msBetween(start, end) / records);
    resends[mode].push_back(static_cast<double>(comm.writes.size()) - records);
    const std::size_t n = std::min(comm.writes.size(), comm.handlings.size());
    for (std::size_t i = 0; i < n; ++i) {
      requestToChunk[mode].push_back(msBetween(comm.writes[i], comm.handlings[i].start));
      handling[mode].push_back(msBetween(comm.handlings[i].start, comm.handlings[i].end));
    }
  }
  controller.recorder().setLog(nullptr);
  if (forwarding) return reportForwarding(perRecord[kFastLogged], perRecord[kFastForwarded], handling[kFastLogged],
                                          handling[kFastForwarded], *forwarder, records, runs, argc, argv);
  const double msLogged = median(perRecord[kClassicLogged]);
  const double handlerLogged = median(handling[kClassicLogged]);

  const double ms = median(perRecord[kClassic]);
  const double msFast = median(perRecord[kFast]);
  // The simulator's own request-to-reply time on this pseudo-terminal: the wire time and
  // turnaround it plays, plus its wake-up lateness. What the host adds is the rest.
  const double line = median(turnaround);
  const double chunk = median(requestToChunk[kClassic]);
  const double chunkFast = median(requestToChunk[kFast]);
  const double handler = median(handling[kClassic]);
  const double handlerFast = median(handling[kFast]);
  const double hostAdded = ms - kSilenceMs - line;
  const double hostAddedFast = msFast - line;

  std::printf("Download pace: %d records a run, %d runs of each kind, simulator --wire (turnaround %.1f ms), on %s\n",
              records, runs, kTurnaroundMs, machineText().c_str());
  std::printf("  wire floor (%.3f ms for 8+28 bytes + %.1f ms turnaround)  %10.3f ms\n", kWireMs, kTurnaroundMs,
              kFastFloorMs);
  std::printf("  the simulator's own request -> reply, no host   %10.3f ms (%zu samples)\n", line, turnaround.size());
  std::printf("  classic: ms per record, median (min .. max)     %10.3f ms (%.3f .. %.3f)\n", ms,
              minimum(perRecord[kClassic]), maximum(perRecord[kClassic]));
  std::printf("  classic floor (120 ms silence + wire floor)     %10.3f ms, ratio %.4f\n", kFloorMs, ms / kFloorMs);
  std::printf("    request written -> chunk handed to the host   %10.3f ms\n", chunk);
  std::printf("    chunk handling (take-in, decode, row, next request) %6.3f ms\n", handler);
  std::printf("    host-added time per record                    %10.3f ms\n", hostAdded);
  std::printf("  fast: ms per record, median (min .. max)        %10.3f ms (%.3f .. %.3f)\n", msFast,
              minimum(perRecord[kFast]), maximum(perRecord[kFast]));
  std::printf("    ratio to the wire floor                       %10.4f (goal <= 1.3)\n", msFast / kFastFloorMs);
  std::printf("    classic / fast                                %10.2f x (goal >= 25)\n", ms / msFast);
  std::printf("    request written -> chunk handed to the host   %10.3f ms\n", chunkFast);
  std::printf("    chunk handling                                %10.3f ms\n", handlerFast);
  std::printf("    host-added time per record                    %10.3f ms\n", hostAddedFast);
  std::printf("  resent requests, median: classic %.0f, fast %.0f\n", median(resends[kClassic]), median(resends[kFast]));
  std::printf("  with the measurement log, classic, side by side:\n");
  std::printf("    ms per record, logged                         %10.3f ms (%+.3f %% against not logged)\n",
              msLogged, (msLogged - ms) / ms * 100);
  std::printf("    chunk handling, logged                        %10.3f ms (%+.3f ms: the log's own share)\n",
              handlerLogged, handlerLogged - handler);

  Figures f;
  f.set("machine", machineText());
  f.set("records", records);
  f.set("runs", runs);
  f.set("turnaround_ms", kTurnaroundMs);
  f.set("floor_ms", kFloorMs);
  f.set("fast_floor_ms", kFastFloorMs);
  f.set("ms_per_record", ms);
  f.set("ms_per_record_min", minimum(perRecord[kClassic]));
  f.set("ms_per_record_max", maximum(perRecord[kClassic]));
  f.set("fast_ms_per_record", msFast);
  f.set("fast_ratio_to_floor", msFast / kFastFloorMs);
  f.set("classic_over_fast", ms / msFast);
  f.set("fast_host_added_ms", hostAddedFast);
  f.set("fast_handler_ms", handlerFast);
  f.set("ratio_to_floor", ms / kFloorMs);
  f.set("overhead_vs_floor_pct", (ms - kFloorMs) / kFloorMs * 100);
  f.set("line_turnaround_ms", line);
  f.set("request_to_chunk_ms", chunk);
  f.set("handler_ms", handler);
  f.set("host_added_ms", hostAdded);
  f.set("host_added_pct_of_floor", hostAdded / kFloorMs * 100);
  f.set("resends", median(resends[kClassic]));
  f.set("fast_resends", median(resends[kFast]));
  f.set("ms_per_record_logged", msLogged);
  f.set("handler_logged_ms", handlerLogged);
  f.set("log_share_pct", (handlerLogged - handler) / ms * 100);
  f.writeIfAsked(argc, argv);
  return 0;
}

}  // namespace
}  // namespace varnodek::bench

int main(int argc, char** argv) {
  return varnodek::bench::guardedMain("download_bench", varnodek::bench::run, argc, argv);
}
