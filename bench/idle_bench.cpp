// Idle cost: the real varnodek program linked to varnodek-sim, polling once a second; CPU
// time used per minute and resident memory, read from /proc over a fixed window after link-up.
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"

namespace varnodek::bench {
namespace {

// Starts several host and simulator pairs and works out what each host costs while it only polls.
// A pair counts as linked once its simulator's log shows a live request; at that moment its CPU
// counters and request count are recorded. A second loop samples resident memory until each pair's
// own window has run out, then takes the closing counters. The differences, scaled to a minute,
// stay in the Pair until the medians over all pairs are printed and set as figures.
constexpr int kDefaultSeconds = 60;
constexpr int kDefaultRuns = 3;
constexpr auto kLinkTimeout = std::chrono::seconds(20);
// The simulator's log line for a live request: "in  01 04 ...".
constexpr const char* kLiveRequest = "in  01 04";

// Both values are running totals, so only the difference of two samples means anything. A thread
// that has ended no longer counts in schedSeconds, while the process totals behind statSeconds
// keep its time.
struct CpuSample {
  double statSeconds = 0;   // utime + stime of the whole process, clock-tick resolution
  double schedSeconds = 0;  // run time of its current threads, nanosecond resolution
};

// A file that cannot be opened gives an empty string, which the callers turn into zero values.
std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

CpuSample cpuOf(pid_t pid) {
  CpuSample c;
  const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
  // The program name stands in parentheses and may itself hold spaces or ')', so fields are
  // counted from the last ')'. Skipping two characters passes ") " and lands on field 3.
  const auto paren = stat.rfind(')');
  if (paren != std::string::npos) {
    std::istringstream fields(stat.substr(paren + 2));
    std::vector<std::string> f;
    for (std::string v; fields >> v;) f.push_back(v);
    // Fields 14 and 15 of the line; f[0] is field 3.
    if (f.size() > 12) {
      // With 100 ticks a second, 250 user and 50 system ticks make 3.0 s.
      const double tick = static_cast<double>(::sysconf(_SC_CLK_TCK));
      c.statSeconds = (std::stod(f[11]) + std::stod(f[12])) / tick;
    }
  }
  const std::string taskDir = "/proc/" + std::to_string(pid) + "/task";
  if (DIR* dir = ::opendir(taskDir.c_str())) {
    while (const dirent* e = ::readdir(dir)) {
      if (e->d_name[0] == '.') continue;
      // A thread may end between the directory read and this open; the text is then empty, the
      // extraction fails and the thread adds nothing.
      std::istringstream sched(readFile(taskDir + "/" + e->d_name + "/schedstat"));
      double ns = 0;
      if (sched >> ns) c.schedSeconds += ns / 1e9;
    }
    ::closedir(dir);
  }
  return c;
}

// A /proc/PID/status field (given in KiB) in MB of 10^6 bytes ("VmRSS", "VmHWM").
double statusMB(pid_t pid, const char* field) {
  // "VmRSS:  51200 kB" becomes 51200 * 1024 / 1e6 = 52.4 MB; stod skips the leading blanks and
  // stops before the unit. A field that is not found gives 0.
  std::istringstream status(readFile("/proc/" + std::to_string(pid) + "/status"));
  const std::string prefix = std::string(field) + ":";
  for (std::string line; std::getline(status, line);)
    if (line.rfind(prefix, 0) == 0) return std::stod(line.substr(prefix.size())) * 1024 / 1e6;
  return 0;
}

// Reads the log from its beginning on each call and counts matching lines, not matches. A log that
// does not exist yet counts as 0, so this can be called while the simulator is still starting.
int countLines(const std::filesystem::path& log, const char* needle) {
  std::ifstream in(log);
  int n = 0;
  for (std::string line; std::getline(in, line);)
    if (line.find(needle) != std::string::npos) ++n;
  return n;
}

// One host and its simulator in a configuration folder of their own.
struct Pair {
  // Members are destroyed in reverse order: the host goes first, then the simulator, and the
  // folder both use goes last.
  std::unique_ptr<TempDir> dir;
  Simulator sim;
  std::unique_ptr<Child> host;
  std::filesystem::path simLog;
  Clock::time_point start;
  CpuSample cpuStart, simCpuStart;
  int pollsAtStart = 0;
  double rssMax = 0;
  bool linked = false, done = false;
  // Results.
  double cpuPerMinute = 0, schedPerMinute = 0, simCpuPerMinute = 0, rssEnd = 0, hwm = 0, seconds = 0;
  int polls = 0;
};

void startPair(Pair& p, int index, const std::string& platform) {
  p.dir = std::make_unique<TempDir>("varnodek-idle-bench" + std::to_string(index));
  p.simLog = p.dir->path() / "sim.log";
  p.sim = startSimulator(p.dir->path(), 1, {"--verbose"}, p.simLog);
  SpawnOptions host;
  host.argv = {VARNODEK_HOST_PATH};
  host.env["XDG_CONFIG_HOME"] = p.dir->path().string();
  // The host logs its live readings while idle, as it does for the operator.
  host.env["XDG_DATA_HOME"] = p.dir->path().string();
  host.env["QT_QPA_PLATFORM"] = platform;
  host.stdoutTo = p.dir->path() / "host.out";
  host.stderrTo = p.dir->path() / "host.err";
  p.host = std::make_unique<Child>(host);
}

int run(int argc, char** argv) {
  const int seconds = argInt(argc, argv, "--seconds", kDefaultSeconds);
  const int runs = argInt(argc, argv, "--runs", kDefaultRuns);
  const std::string platform = argValue(argc, argv, "--platform", "offscreen");

  // The pairs run side by side: each is idle, and a minute is a minute whatever their number.
  std::vector<Pair> pairs(static_cast<std::size_t>(runs));
  for (int i = 0; i < runs; ++i) startPair(pairs[static_cast<std::size_t>(i)], i, platform);

  // One deadline for all pairs, counted from when the last of them was started.
  const auto linkDeadline = Clock::now() + kLinkTimeout;
  while (true) {
    bool waiting = false;
    for (Pair& p : pairs) {
      if (p.linked) continue;
      // Link-up: the host has asked for the first live reading.
      if (countLines(p.simLog, kLiveRequest) > 0) {
        p.linked = true;
        // Each pair's window opens as soon as it links, without waiting for the others, so the
        // windows may be staggered.
        p.start = Clock::now();
        p.cpuStart = cpuOf(p.host->pid());
        p.simCpuStart = cpuOf(p.sim.process->pid());
        p.pollsAtStart = countLines(p.simLog, kLiveRequest);
      } else {
        waiting = true;
      }
    }
    if (!waiting) break;
    if (Clock::now() > linkDeadline) {
      std::fprintf(stderr, "idle_bench: a host did not link up with its simulator\n");
      return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }

  while (true) {
    bool running = false;
    for (Pair& p : pairs) {
      if (p.done) continue;
      const pid_t pid = p.host->pid();
      // The largest of samples taken about every 250 ms; VmHWM is the kernel's own peak and also
      // covers startup.
      p.rssMax = std::max(p.rssMax, statusMB(pid, "VmRSS"));
      const double elapsed = msBetween(p.start, Clock::now()) / 1000;
      if (elapsed >= seconds) {
        const CpuSample end = cpuOf(pid);
        const CpuSample simEnd = cpuOf(p.sim.process->pid());
        // The window overruns by up to about one sleep, so rates divide by the time that really
        // passed: 0.6 s of CPU in 60.2 s is 0.598 s a minute.
        p.seconds = elapsed;
        p.cpuPerMinute = (end.statSeconds - p.cpuStart.statSeconds) / elapsed * 60;
        p.schedPerMinute = (end.schedSeconds - p.cpuStart.schedSeconds) / elapsed * 60;
        p.simCpuPerMinute = (simEnd.statSeconds - p.simCpuStart.statSeconds) / elapsed * 60;
        p.rssEnd = statusMB(pid, "VmRSS");
        p.hwm = statusMB(pid, "VmHWM");
        // A plain count over the window, not scaled to a minute like the CPU values.
        p.polls = countLines(p.simLog, kLiveRequest) - p.pollsAtStart;
        p.done = true;
      } else {
        running = true;
      }
    }
    if (!running) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }

  std::vector<double> cpu, sched, simCpu, rssEnd, rssMax, hwm, polls;
  for (const Pair& p : pairs) {
    cpu.push_back(p.cpuPerMinute);
    sched.push_back(p.schedPerMinute);
    simCpu.push_back(p.simCpuPerMinute);
    rssEnd.push_back(p.rssEnd);
    rssMax.push_back(p.rssMax);
    hwm.push_back(p.hwm);
    polls.push_back(p.polls);
  }
  const double perMinute = median(cpu);
  std::printf(
      "Idle cost: varnodek (QT_QPA_PLATFORM=%s) linked to varnodek-sim, %d s after link-up, %d runs side by "
      "side, on %s\n",
      platform.c_str(), seconds, runs, machineText().c_str());
  std::printf("  CPU per minute, utime+stime, median (min .. max) %8.3f s (%.3f .. %.3f) = %.3f %% of one core\n",
              perMinute, minimum(cpu), maximum(cpu), perMinute / 60 * 100);
  std::printf("  CPU per minute, thread run time (schedstat)      %8.3f s\n", median(sched));
  // Each median is taken on its own, so the three numbers may come from different pairs.
  std::printf("  resident size at the end / largest seen / VmHWM  %8.1f / %.1f / %.1f MB\n", median(rssEnd),
              median(rssMax), median(hwm));
  std::printf("  live requests answered in the window             %8.0f\n", median(polls));
  std::printf("  (the simulator's own CPU per minute              %8.3f s)\n", median(simCpu));

  Figures f;
  f.set("machine", machineText());
  f.set("platform", platform);
  f.set("seconds", seconds);
  f.set("runs", runs);
  f.set("cpu_s_per_min", perMinute);
  f.set("cpu_s_per_min_min", minimum(cpu));
  f.set("cpu_s_per_min_max", maximum(cpu));
  f.set("cpu_pct_of_core", perMinute / 60 * 100);
  f.set("sched_cpu_s_per_min", median(sched));
  f.set("rss_mb", median(rssEnd));
  f.set("rss_max_mb", median(rssMax));
  f.set("hwm_mb", median(hwm));
  f.set("polls", median(polls));
  f.set("sim_cpu_s_per_min", median(simCpu));
  f.writeIfAsked(argc, argv);
  return 0;
}

}  // namespace
}  // namespace varnodek::bench

int main(int argc, char** argv) { return varnodek::bench::guardedMain("idle_bench", varnodek::bench::run, argc, argv); }
