// The verbs that talk to the instrument: ports, counts, download, live and set-clock, all
// through the controller the window uses, with the command line's view.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QSocketNotifier>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "cli/cli_link.h"
#include "cli/commands.h"
#include "cli/output_file.h"
#include "control/measurement_recorder.h"
#include "log/stored_reply.h"
#include "protocol/frames.h"
#include "protocol/reply.h"
#include "protocol/value_text.h"
#include "serial/port_diagnosis.h"

namespace varnodek::cli {

namespace {

// Runs the verbs that need the instrument on the line. Apart from the port listing, each opens an
// InstrumentLink, connects, and then waits for the controller's progress to show: as rows or
// status text in the CliView, or as callbacks on the view or the line. Failures go through
// complain and become an exit code; results go to standard output or to the download's target. The
// status texts below are compared with what the controller shows, so they must match its wording
// exactly, or a finished job would be waited on until the timeout.
const QString kDownloadDone = QStringLiteral("下载完成。");
const QString kSyncFailed = QStringLiteral("同步失败，请重试");
const QString kSyncDone = QStringLiteral("同步成功");
constexpr int kProgressWidth = 30;

std::string fromQ(const QString& s) { return s.toStdString(); }

// --- ports ---

// The line a row has always had: "missing: ...", "cannot open: ...", and so on.
std::string portsLine(const PortDiagnosis& row) {
  switch (row.verdict) {
    case PortVerdict::kNoDevice: return "missing: no device";
    case PortVerdict::kMissing: return "missing: " + row.devicePath + " does not exist";
    case PortVerdict::kPermissionDenied:
      return "cannot open: permission denied (join the dialout group: sudo usermod -aG dialout $USER, then log in "
             "again)";
    case PortVerdict::kBusy:
      // EBUSY gets a plain sentence of its own; with another error number the row's reason is
      // shown as it came.
      return "cannot open: busy: " + (row.error == EBUSY ? std::string("another program has it open") : row.reason);
    case PortVerdict::kCannotOpen: return "cannot open: " + row.reason;
    case PortVerdict::kNoAnswer: return "opens, but no instrument answers the link request";
    case PortVerdict::kInstrument: return "instrument found";
    case PortVerdict::kInUseHere: return "in use by this program";
  }
  return {};
}

}  // namespace

// Each row is printed as the diagnosis reports it. One row with an instrument is enough for
// success, but a failed write to standard output takes precedence over that result.
int runPorts(const CliOptions&) {
  bool found = false;
  diagnosePorts(PortDiagnosisOptions(std::chrono::milliseconds(kScanInterval)), [&](const PortDiagnosis& row) {
    found = found || row.verdict == PortVerdict::kInstrument;
    std::printf("%-6s %-28s %s\n", row.label.c_str(), row.devicePath.empty() ? "-" : row.devicePath.c_str(),
                portsLine(row).c_str());
  });
  if (const int rc = stdoutFinished(); rc != kExitOk) return rc;
  return found ? kExitOk : kExitNoInstrument;
}

int runCounts(const CliOptions& options) {
  InstrumentLink link(options);
  if (const int rc = link.connect(); rc != kExitOk) {
    complain(link.message());
    return rc;
  }
  if (const int rc = link.waitCounts(); rc != kExitOk) {
    complain(link.message());
    return rc;
  }
  const auto& counts = link.controller().state().MemCount;
  for (std::size_t k = 0; k < counts.size(); ++k) std::printf("%c %d\n", static_cast<char>('A' + k), counts[k]);
  return stdoutFinished();
}

// Downloads one memory into the view's table and writes it out once complete. A stop on the way
// returns before writeHistoryTable, so no partial table is written. A memory without records gets
// a message, skips the wait and still goes on to write the table.
int runDownload(const CliOptions& options) {
  const OutputTarget target = outputTarget(options.output);
  // Refused before the line is touched: nobody waits a download out to hear the name was taken.
  if (const std::string problem = cannotWrite(target); !problem.empty()) {
    complain(problem);
    return kExitFile;
  }
  InstrumentLink link(options);
  if (const int rc = link.connect(); rc != kExitOk) {
    complain(link.message());
    return rc;
  }
  if (const int rc = link.waitCounts(); rc != kExitOk) {
    complain(link.message());
    return rc;
  }
  HostController& c = link.controller();
  CliView& view = link.view();
  const char letter = static_cast<char>('A' + options.memory);
  c.showHistory();
  // The view stands in for the window's selector, so the memory must be chosen before selectMemory
  // and readMemory make the controller work on it.
  view.chooseMemory(options.memory);
  c.selectMemory();
  c.enableRead();
  c.setFastDownload(options.fast);
  c.readMemory();
  const int total = c.state().MemCount[static_cast<std::size_t>(options.memory)];
  if (total <= 0) complain(std::string("memory ") + letter + " holds no records");

  const bool bar = total > 0 && ::isatty(STDERR_FILENO) == 1;
  bool fallbackSaid = false;
  const auto progress = [&](int row) {
    // Said once per download; the line break first keeps the message off the unfinished progress
    // bar.
    if (!fallbackSaid && c.fastFellBack()) {
      fallbackSaid = true;
      if (bar) std::fputc('\n', stderr);
      complain("fast download: two resends in a row; the rest at the classic pace");
    }
    if (!bar) return;
    // Integer division rounds down: row 50 of 200 gives 50 * 30 / 200 = 7, so 7 hashes and 23
    // dots.
    const int filled = total > 0 ? row * kProgressWidth / total : 0;
    std::fprintf(stderr, "\rmemory %c [%s%s] %d/%d", letter, std::string(static_cast<std::size_t>(filled), '#').c_str(),
                 std::string(static_cast<std::size_t>(kProgressWidth - filled), '.').c_str(), row, total);
    std::fflush(stderr);
  };
  view.onRow = progress;
  while (total > 0 && view.statusText() != kDownloadDone) {
    // The row is noted afresh on each pass, so the timeout limits the gap between two records, not
    // the whole download. A long memory may take many times timeoutS as long as rows keep coming.
    const int before = view.rows();
    const bool moved = waitUntil([&] { return view.rows() != before || view.statusText() == kDownloadDone; },
                                 options.timeoutS * 1000);
    if (moved) continue;
    if (bar) std::fputc('\n', stderr);
    std::string why = "no record for " + std::to_string(options.timeoutS) + " s";
    // The line's state and last error are read here, before link.close() below.
    if (!link.serial().isOpen()) why = "the line was lost (" + link.serial().lastError() + ")";
    complain("download of memory " + std::string(1, letter) + " from " + link.where() + " stopped at record " +
             std::to_string(view.rows() + 1) + " of " + std::to_string(total) + ": " + why);
    link.close();
    return kExitLine;
  }
  // The callback refers to locals of this function, so it is detached before the link is closed.
  view.onRow = nullptr;
  if (bar) std::fputc('\n', stderr);
  link.close();
  return writeHistoryTable(view.cells(), target);
}

// --- live ---

namespace {

// Read end, then write end. It is global because a signal handler gets no context through which it
// could reach runLive's locals.
int gSignalPipe[2] = {-1, -1};

void onStopSignal(int) {
  const char byte = 1;
  // Nothing else is safe here; a full pipe already holds a stop.
  [[maybe_unused]] const ssize_t n = ::write(gSignalPipe[1], &byte, 1);
}

// Shortest text that reads back as the same double, with a point whatever the locale: 0.1 gives
// 0.1. A comma as decimal sign would split a CSV field.
std::string number(double v) {
  char buf[64];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return ec == std::errc{} ? std::string(buf, end) : std::string();
}

std::string sentinelText(Sentinel s) {
  switch (s) {
    case Sentinel::kOverload: return "OL";
    case Sentinel::kNoReading: return "-----";
    case Sentinel::kNone: break;
  }
  return {};
}

// Qt's ISO text leaves out the offset for a plain local time, so the time is first fixed to the
// offset valid at that moment; it then ends in, for example, +02:00.
std::string isoTime(log::TimeMs ms) {
  return QDateTime::fromMSecsSinceEpoch(ms).toOffsetFromUtc(QDateTime::fromMSecsSinceEpoch(ms).offsetFromUtc())
      .toString(Qt::ISODateWithMs)
      .toStdString();
}

// The field order must follow the header row that runLive writes. A quantity without a value shows
// its sentinel, so an overload gives OL, and no sentinel gives an empty field.
std::string csvLine(const log::LiveReading& r) {
  const auto field = [](const Quantity& q) { return q.value ? number(*q.value) : sentinelText(q.sentinel); };
  return isoTime(r.hostTimeMs) + "," + std::to_string(r.hostTimeMs) + "," + field(r.values.resistanceMilliohm) + "," +
         field(r.values.voltageVolt) + "," + field(r.values.temperatureCelsius) + "," + verdictText(r.verdict) + "\r\n";
}

// One object per line. Numbers stay numbers: a missing value is null, and its sentinel goes into a
// key of its own, so an overloaded resistance gives
// "resistance_mohm":null,"resistance_mohm_sentinel":"OL".
std::string jsonLine(const log::LiveReading& r) {
  std::string s = "{\"time\":\"" + isoTime(r.hostTimeMs) + "\",\"time_ms\":" + std::to_string(r.hostTimeMs);
  const auto field = [&](const char* name, const Quantity& q) {
    s += std::string(",\"") + name + "\":" + (q.value ? number(*q.value) : std::string("null"));
    if (!q.value && q.sentinel != Sentinel::kNone) s += std::string(",\"") + name + "_sentinel\":\"" + sentinelText(q.sentinel) + "\"";
  };
  field("resistance_mohm", r.values.resistanceMilliohm);
  field("voltage_v", r.values.voltageVolt);
  field("temperature_c", r.values.temperatureCelsius);
  const std::string v = verdictText(r.verdict);
  s += ",\"verdict\":" + (v.empty() ? std::string("null") : "\"" + v + "\"") + "}\n";
  return s;
}

// 0, or the errno of a write to standard output that failed.
int writeAll(const std::string& text) {
  // Cleared first so that an old error is not taken for this one; a failure that sets no errno is
  // reported as EIO. The flush hands each reading to a piped reader at once.
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0) return 0;
  return errno != 0 ? errno : EIO;
}

}  // namespace

int runLive(const CliOptions& options) {
  // Ctrl+C (and a polite kill) stop the readings; the event loop hears it through a pipe.
  if (::pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    complain(std::string("live: cannot set up the stop signal: ") + std::strerror(errno));
    return kExitFile;
  }
  bool stopped = false;
  QSocketNotifier stopNotifier(gSignalPipe[0], QSocketNotifier::Read);
  QObject::connect(&stopNotifier, &QSocketNotifier::activated, [&] {
    char buf[16];
    // Emptied completely, since the notifier would fire again while bytes remain. The pipe is
    // non-blocking, so the last read returns instead of hanging.
    while (::read(gSignalPipe[0], buf, sizeof buf) > 0) {
    }
    stopped = true;
  });
  struct sigaction sa {};
  sa.sa_handler = onStopSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  // Installed after the pipe exists and its notifier is connected, so the handler has a valid
  // descriptor to write to.
  for (int sig : {SIGINT, SIGTERM}) ::sigaction(sig, &sa, nullptr);

  InstrumentLink link(options);
  link.controller().comunication().setInterval(options.intervalMs);
  // Ctrl+C while it still looks for the instrument is an end like any other.
  if (const int rc = link.connect([&] { return stopped; }); rc != kExitOk) {
    if (stopped) return kExitOk;
    complain(link.message());
    return rc;
  }
  long long shown = 0;
  int outputError = 0;
  if (options.format == LiveFormat::Csv)
    outputError = writeAll("time,time_ms,resistance_mohm,voltage_v,temperature_c,verdict\r\n");
  link.view().onLive = [&] {
    if (outputError != 0) return;
    // The reading's own host time, the one the log was given (or would have been).
    const log::TimeMs at =
        link.controller().recorder().lastLiveMs().value_or(QDateTime::currentMSecsSinceEpoch());
    // The view's callback tells that a reading came but carries no values, so the reading is
    // decoded from the controller's receive buffer.
    const log::LiveReading r = log::liveReadingOf(link.controller().state().RxBuf, link.comm().chunkLength(), at);
    outputError = writeAll(options.format == LiveFormat::Csv ? csvLine(r) : jsonLine(r));
    ++shown;
  };
  // Three ends: a signal, a failed write, or the number of readings asked for. A failed header
  // write already counts, so the loop below is then not entered.
  const auto enough = [&] { return stopped || outputError != 0 || (options.count && shown >= *options.count); };
  while (!enough()) {
    const long long before = shown;
    // The timeout starts again with each reading. If the wait ends because enough() became true,
    // the check below returns to the loop condition instead of reporting a silent instrument.
    const bool came = waitUntil([&] { return shown != before; }, options.timeoutS * 1000, enough);
    if (came || enough()) continue;
    complain("live: no reading from " + link.where() + " for " + std::to_string(options.timeoutS) + " s");
    link.close();
    return kExitLine;
  }
  link.view().onLive = nullptr;
  link.close();
  if (outputError == 0) return stdoutFinished();
  // A reader that went away (a pipe to head) is an end like Ctrl+C, not a failure; a full
  // disk is.
  if (outputError == EPIPE) return kExitOk;
  complain(std::string("live: cannot write standard output: ") + std::strerror(outputError));
  return kExitFile;
}

// --- set-clock ---

int runSetClock(const CliOptions& options) {
  InstrumentLink link(options);
  if (const int rc = link.connect(); rc != kExitOk) {
    complain(link.message());
    return rc;
  }
  // The last clock step sent and the step refused, -1 while there is none. They serve the failure
  // message; success is taken from SyncOK.
  int stepSent = -1;
  int stepRefused = -1;
  link.comm().onWrite = [&](const std::uint8_t* bytes, std::size_t length) {
    const auto r = parseRequest({bytes, length});
    if (r && r->FunCode == FunClock) stepSent = r->Addr0;
  };
  link.comm().afterChunk = [&](const std::uint8_t* bytes, std::size_t length) {
    RxBuffer buf{};
    // Other traffic is ignored: the last request must have been a clock request, and the chunk
    // must fit the buffer and have the length of a clock reply.
    if (link.controller().state().LastFunCode != FunClock || !takeIn(buf, bytes, length) || !replyFits(length, FunClock))
      return;
    const ClockAck ack = decodeClockAck(buf);
    if (ack.zeroByteOk && !ack.accepted) stepRefused = ack.step;
  };
  HostController& c = link.controller();
  c.syncClock();
  // Taken right after the sync starts, before the wait lets the status move on; on success this
  // text is printed as the time set.
  const QString stamp = link.view().statusText();
  const bool ended = waitUntil(
      [&] {
        const QString s = link.view().statusText();
        // Success is matched as an ending because other text may stand before it; failure must be
        // the whole text.
        return s.endsWith(kSyncDone) || s == kSyncFailed;
      },
      options.timeoutS * 1000 + kClockTimeout);
  link.comm().onWrite = nullptr;
  link.comm().afterChunk = nullptr;
  const bool ok = c.state().SyncOK;
  link.close();
  if (ok) {
    std::printf("clock set to %s\n", fromQ(stamp).c_str());
    return stdoutFinished();
  }
  static const char* const kStepNames[] = {"step 0 (year and month)", "step 1 (day and hour)",
                                           "step 2 (minute and second)"};
  // A refusal names its own step and wins over the last one sent. If neither was seen, step stays
  // -1 and the message says the first step.
  const int step = stepRefused >= 0 ? stepRefused : stepSent;
  const std::string stepName = step >= 0 && step <= 2 ? kStepNames[step] : "the first step";
  if (stepRefused >= 0) {
    complain("set-clock: " + link.where() + " refused " + stepName);
  } else {
    complain("set-clock: no answer from " + link.where() + " to " + stepName + " within " +
             std::to_string(kClockTimeout / 1000) + " s" + (ended ? "" : " (timed out)"));
  }
  return kExitLine;
}

}  // namespace varnodek::cli
