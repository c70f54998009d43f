// varnodek-sim: plays the battery tester on a pseudo-terminal (or serial device) so the host can be
// run and tested without the instrument. One thread, one poll() loop.
#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sim/cell_script.h"
#include "sim/faults.h"
#include "sim/frame_scanner.h"
#include "sim/instrument.h"
#include "sim/line.h"
#include "sim/options.h"
#include "util/version.h"

namespace {

using namespace varnodek;
using namespace varnodek::sim;

// How often a pseudo-terminal nobody has open is looked at again: the host probes a port for 600 ms.
constexpr int kPeerCheckMs = 50;
constexpr std::size_t kReadSize = 512;
constexpr std::int64_t kBusyKeptUs = 1'000'000;

volatile std::sig_atomic_t gStop = 0;

void onStopSignal(int) { gStop = 1; }

std::string hex(const std::vector<std::uint8_t>& bytes) {
  std::string out;
  char buf[4];
  for (auto b : bytes) {
    std::snprintf(buf, sizeof buf, out.empty() ? "%02X" : " %02X", static_cast<unsigned>(b));
    out += buf;
  }
  return out;
}

ClockTime localClockNow() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  ClockTime t{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, std::min(tm.tm_sec, 59)};
  // The instrument keeps a two-digit year.
  if (t.year < 2000 || t.year > 2099) t.year = 2000 + t.year % 100;
  return t;
}

class Simulator {
 public:
  Simulator(const SimOptions& options, OpenedLine line, bool isPty)
      : options_(options),
        line_(std::move(line)),
        isPty_(isPty),
        instrument_(options.instrument),
        faults_(options.faults, options.instrument.seed),
        start_(std::chrono::steady_clock::now()) {}

  // Returns the exit status: 0 after a stop signal or a vanished line, 1 when the device failed.
  int run(const sigset_t& waitMask) {
    bool peerOpen = !isPty_ || ptyPeerOpen(line_.fd);
    while (!gStop) {
      const std::int64_t now = nowUs();
      sendDue(now, peerOpen);
      if (closeAt_ && now >= *closeAt_) {
        log("line closed after " + std::to_string(faults_.repliesSent()) + " replies");
        vanished_ = true;
        return 0;
      }

      const bool watchLine = peerOpen;
      std::int64_t timeoutUs = -1;
      if (!outbox_.empty()) timeoutUs = std::max<std::int64_t>(0, outbox_.begin()->first - now);
      if (closeAt_) timeoutUs = minTimeout(timeoutUs, std::max<std::int64_t>(0, *closeAt_ - now));
      if (!watchLine) timeoutUs = minTimeout(timeoutUs, std::int64_t{kPeerCheckMs} * 1000);

      pollfd p{line_.fd, POLLIN, 0};
      timespec ts{static_cast<time_t>(timeoutUs / 1000000), static_cast<long>(timeoutUs % 1000000) * 1000L};
      const int ready = ppoll(&p, watchLine ? 1 : 0, timeoutUs < 0 ? nullptr : &ts, &waitMask);
      if (ready < 0) {
        if (errno == EINTR) continue;
        std::fprintf(stderr, "varnodek-sim: poll: %s\n", std::strerror(errno));
        return 1;
      }

      if (!watchLine) {
        peerOpen = ptyPeerOpen(line_.fd);
        if (peerOpen) log("host opened the port");
        continue;
      }
      if (p.revents & POLLIN) {
        if (!readAvailable()) {
          if (!isPty_) return deviceLost();
          peerOpen = false;
          peerClosed();
          continue;
        }
      }
      if ((p.revents & (POLLHUP | POLLERR | POLLNVAL)) && !(p.revents & POLLIN)) {
        if (!isPty_) return deviceLost();
        peerOpen = false;
        peerClosed();
      }
    }
    log("stopped by signal");
    return 0;
  }

  bool vanished() const { return vanished_; }
  int repliesSent() const { return faults_.repliesSent(); }

 private:
  static std::int64_t minTimeout(std::int64_t a, std::int64_t b) { return a < 0 ? b : std::min(a, b); }

  std::int64_t nowUs() const {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start_).count();
  }
  std::int64_t nowMs() const { return nowUs() / 1000; }

  void log(const std::string& text) const {
    if (!options_.verbose) return;
    const auto wall = std::chrono::system_clock::now();
    const std::time_t secs = std::chrono::system_clock::to_time_t(wall);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(wall.time_since_epoch()).count() % 1000;
    std::tm tm{};
    localtime_r(&secs, &tm);
    std::fprintf(stderr, "%02d:%02d:%02d.%03d %s\n", tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms),
                 text.c_str());
  }

  // False when the line is gone (the host closed the pseudo-terminal, or the device failed).
  bool readAvailable() {
    std::vector<std::uint8_t> buf(kReadSize);
    while (true) {
      const ssize_t n = read(line_.fd, buf.data(), buf.size());
      if (n > 0) {
        received({buf.begin(), buf.begin() + n});
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
      return false;
    }
  }

  void received(const std::vector<std::uint8_t>& bytes) {
    const std::int64_t nowMicros = nowUs();
    const std::int64_t now = nowMicros / 1000;
    const ScanResult scan = scanner_.feed(bytes, now);
    if (!scan.skipped.empty()) log("skip " + hex(scan.skipped));
    for (const RequestFields& request : scan.frames) {
      const RequestFrame frame = request.frame();
      const std::string inText = "in  " + hex({frame.begin(), frame.end()});
      const auto reply = instrument_.handle(request, now);
      if (!reply) {
        log(inText + "  (no reply)");
        continue;
      }
      if (request.FunCode == FunClock && request.Addr0 == 2) {
        const ClockTime c = instrument_.clockAt(now);
        char text[64];
        std::snprintf(text, sizeof text, "  (clock %04d-%02d-%02d %02d:%02d:%02d)", c.year, c.month, c.day, c.hour,
                      c.minute, c.second);
        log(inText + text);
      } else {
        log(inText);
      }
      Schedule schedule = faults_.plan(*reply);
      if (!schedule.note.empty()) log("    " + schedule.note);
      // On the wire the request itself took its bytes' time to arrive before the turnaround.
      const std::int64_t answerAt =
          options_.wire ? nowMicros + wireUs(frame.size()) + options_.turnaroundUs : nowMicros;
      for (Delivery& d : schedule.deliveries) queue(answerAt + std::int64_t{d.delayMs} * 1000, std::move(d.bytes));
      if (schedule.closeAtMs) closeAt_ = answerAt + std::int64_t{*schedule.closeAtMs} * 1000;
    }
  }

  static std::int64_t wireUs(std::size_t bytes) {
    return static_cast<std::int64_t>(static_cast<double>(bytes) * kWireByteUs + 0.5);
  }

  // Without --wire the bytes go out together at `at`. On the wire each byte (or each piece,
  // with --pieces) is written the moment its last bit would arrive, and a reply takes the first stretch of the line from
  // `at` on that no other one holds: a copy due later (a duplicate, a split's second half)
  // does not hold back an answer due before it, and none overlaps another.
  void queue(std::int64_t at, std::vector<std::uint8_t> bytes) {
    if (!options_.wire) {
      outbox_.emplace(at, std::move(bytes));
      return;
    }
    const std::int64_t length = wireUs(bytes.size());
    // Stretches that ended long ago are of no more use: no reply takes a second.
    busy_.erase(busy_.begin(), busy_.lower_bound(nowUs() - kBusyKeptUs));
    std::int64_t start = at;
    for (const auto& [from, to] : busy_) {
      if (to <= start) continue;
      if (from >= start + length) break;
      start = to;
    }
    busy_.emplace(start, start + length);
    // Byte by byte, or in pieces of equal size (the last one may be shorter).
    const std::size_t pieces = options_.pieces > 0 ? static_cast<std::size_t>(options_.pieces) : bytes.size();
    const std::size_t size = std::max<std::size_t>(1, (bytes.size() + pieces - 1) / std::max<std::size_t>(1, pieces));
    for (std::size_t from = 0; from < bytes.size(); from += size) {
      const std::size_t to = std::min(bytes.size(), from + size);
      outbox_.emplace(start + wireUs(to), std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                                                                    bytes.begin() + static_cast<std::ptrdiff_t>(to)));
    }
  }

  void sendDue(std::int64_t now, bool peerOpen) {
    while (!outbox_.empty() && outbox_.begin()->first <= now) {
      std::vector<std::uint8_t> bytes = std::move(outbox_.begin()->second);
      outbox_.erase(outbox_.begin());
      // On the wire every byte is an entry: those due by now (a late wake-up) go in one write.
      while (options_.wire && !outbox_.empty() && outbox_.begin()->first <= now) {
        bytes.insert(bytes.end(), outbox_.begin()->second.begin(), outbox_.begin()->second.end());
        outbox_.erase(outbox_.begin());
      }
      if (!peerOpen) continue;
      const ssize_t n = write(line_.fd, bytes.data(), bytes.size());
      if (n == static_cast<ssize_t>(bytes.size())) {
        log("out " + hex(bytes));
      } else {
        // The host is not reading: like a real line, the bytes that do not fit are lost.
        log("out " + hex(bytes) + "  (only " + std::to_string(n < 0 ? 0 : n) + " bytes written)");
      }
    }
  }

  void peerClosed() {
    // Replies meant for a host that has gone must not reach the next program that opens the port.
    outbox_.clear();
    busy_.clear();
    scanner_.reset();
    discardUnread(line_.path);
    log("host closed the port");
  }

  int deviceLost() {
    std::fprintf(stderr, "varnodek-sim: %s: the device is gone\n", line_.path.c_str());
    return 1;
  }

  const SimOptions& options_;
  OpenedLine line_;
  bool isPty_;
  Instrument instrument_;
  FaultLayer faults_;
  FrameScanner scanner_;
  // By due time in µs; equal times keep their order.
  std::multimap<std::int64_t, std::vector<std::uint8_t>> outbox_;
  std::optional<std::int64_t> closeAt_;  // µs
  // With --wire: the stretches of the line replies hold, start to end in µs.
  std::map<std::int64_t, std::int64_t> busy_;
  std::chrono::steady_clock::time_point start_;
  bool vanished_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  const auto parsed = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed) {
    std::fprintf(stderr, "varnodek-sim: %s\n\n%s", parsed.error.c_str(), usageText().c_str());
    return 2;
  }
  SimOptions options = *parsed.value;
  if (options.help) {
    std::fputs(usageText().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("varnodek-sim %s\n", kVersion);
    return 0;
  }
  options.instrument.clock = localClockNow();
  if (!options.cellsFile.empty()) {
    std::ifstream in(options.cellsFile);
    if (!in) {
      std::fprintf(stderr, "varnodek-sim: --cells: cannot read %s: %s\n", options.cellsFile.c_str(), std::strerror(errno));
      return 2;
    }
    std::ostringstream text;
    text << in.rdbuf();
    const CellScriptParse script = parseCellScript(text.str());
    if (!script.script) {
      std::fprintf(stderr, "varnodek-sim: %s: %s\n", options.cellsFile.c_str(), script.error.c_str());
      return 2;
    }
    options.instrument.cells = *script.script;
  } else if (options.demoCells > 0) {
    options.instrument.cells = demoCellScript(options.instrument.seed, options.demoCells);
  }

  // Stop signals are only let through while waiting in ppoll, so none is lost between checks.
  struct sigaction sa {};
  sa.sa_handler = onStopSignal;
  sigemptyset(&sa.sa_mask);
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    sigaction(sig, &sa, nullptr);
    sigaddset(&stopSignals, sig);
  }
  std::signal(SIGPIPE, SIG_IGN);
  sigset_t waitMask;
  sigprocmask(SIG_BLOCK, &stopSignals, &waitMask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigdelset(&waitMask, sig);

  // Wake-ups to the microsecond: the default slack of 50 µs is more than half a byte's time.
  if (options.wire) prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);

  const bool isPty = options.device.empty();
  OpenedLine line = isPty ? openPtyLine() : openSerialDevice(options.device);
  if (line.fd < 0) {
    std::fprintf(stderr, "varnodek-sim: %s\n", line.error.c_str());
    return 1;
  }

  std::string linkPath;
  if (isPty) {
    const std::string directory = linkDirectory();
    if (directory.empty()) {
      std::fprintf(stderr, "varnodek-sim: neither XDG_CONFIG_HOME nor HOME is set; no place for the port link\n");
      close(line.fd);
      return 1;
    }
    linkPath = linkPathFor(directory, options.slot);
    if (const std::string problem = publishLink(linkPath, line.path); !problem.empty()) {
      std::fprintf(stderr, "varnodek-sim: %s\n", problem.c_str());
      close(line.fd);
      return 1;
    }
    std::printf("varnodek-sim: %s -> %s\n", portLabel(options.slot).c_str(), line.path.c_str());
  } else {
    std::printf("varnodek-sim: ready on %s\n", line.path.c_str());
  }
  std::fflush(stdout);

  const int fd = line.fd;
  const std::string slavePath = line.path;
  Simulator simulator(options, std::move(line), isPty);
  const int status = simulator.run(waitMask);
  close(fd);
  if (isPty) withdrawLink(linkPath, slavePath);
  // Said once the line is really gone, so a script waiting for it can go on at once.
  if (simulator.vanished()) {
    std::printf("varnodek-sim: line closed after %d replies\n", simulator.repliesSent());
    std::fflush(stdout);
  }
  return status;
}
