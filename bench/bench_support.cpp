// Process, folder and report helpers for the benchmark programs; POSIX only, no Qt, so the
// measuring side adds nothing to what it measures.
#include "bench/bench_support.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>

// Starts and stops child processes, reads their output by line, and gathers figures into a flat
// JSON object. startSimulator shows the path: it fills SpawnOptions, Child forks and execs the
// program, and readLine takes the ready line from the pipe, from which the device path is cut. A
// Child holds its pid, the pipe's read end and text read ahead, so its lines must all be taken
// through readLine. Failures to set up throw, and guardedMain turns them into an exit status.
extern char** environ;

namespace varnodek::bench {

namespace {

// Clamped at zero because poll takes a negative time-out as "wait for ever". Part milliseconds are
// cut off, so 2.7 ms left gives 2.
int remainingMs(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::max<long long>(0, left));
}

std::string jsonString(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
      out += buf;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

void openOnto(const std::filesystem::path& path, int target) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd >= 0) ::dup2(fd, target);
}

}  // namespace

std::int64_t monotonicNs() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

double msBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// Taken by value so that sorting leaves the caller's order alone. An even count averages the
// middle pair: {4, 1, 3, 2} sorts to 1, 2, 3, 4 and gives (2 + 3) / 2 = 2.5. No values give NaN,
// which Figures::set stores as null.
double median(std::vector<double> values) {
  if (values.empty()) return std::nan("");
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double minimum(const std::vector<double>& values) {
  return values.empty() ? std::nan("") : *std::min_element(values.begin(), values.end());
}

double maximum(const std::vector<double>& values) {
  return values.empty() ? std::nan("") : *std::max_element(values.begin(), values.end());
}

std::string machineText() {
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line, model = "unknown processor";
  while (std::getline(cpuinfo, line)) {
    if (line.rfind("model name", 0) == 0) {
      const auto colon = line.find(':');
      if (colon != std::string::npos) model = line.substr(line.find_first_not_of(' ', colon + 1));
      break;
    }
  }
  // The cores this process may use, as nproc counts them.
  cpu_set_t set;
  CPU_ZERO(&set);
  const int cores = ::sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set)
                                                                  : static_cast<int>(::sysconf(_SC_NPROCESSORS_ONLN));
  return std::to_string(cores) + " cores, " + model;
}

TempDir::TempDir(const std::string& prefix) {
  // mkdtemp overwrites the six X's in place, so it needs a writable string, and path_ is set only
  // after the call.
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::system_error(errno, std::generic_category(), "mkdtemp");
  path_ = pattern;
}

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

Child::Child(const SpawnOptions& options) {
  int out[2] = {-1, -1};
  // Close-on-exec drops both original ends at exec; the copy dup2 makes on stdout does not inherit
  // the flag and stays open.
  if (!options.stdoutTo && ::pipe2(out, O_CLOEXEC) != 0)
    throw std::system_error(errno, std::generic_category(), "pipe2");

  // Everything the child needs is built before fork: only async-signal-safe calls after it.
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry(*e);
    const auto eq = entry.find('=');
    // An inherited entry is dropped when options.env has its key, so the child doesn't get the
    // same name twice.
    if (options.env.count(std::string(entry.substr(0, eq))) == 0) env.emplace_back(entry);
  }
  for (const auto& [key, value] : options.env) env.push_back(key + "=" + value);
  std::vector<char*> argp, envp;
  // argp and envp only point into options.argv and env, so neither may change between here and
  // execve.
  for (const auto& a : options.argv) argp.push_back(const_cast<char*>(a.c_str()));
  argp.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  startedNs_ = monotonicNs();
  pid_ = ::fork();
  if (pid_ < 0) throw std::system_error(errno, std::generic_category(), "fork");
  // When execve fails the child leaves through _exit with 127, which skips the exit handlers and
  // stdio buffers copied from the parent.
  if (pid_ == 0) {
    if (options.stdoutTo) {
      openOnto(*options.stdoutTo, STDOUT_FILENO);
    } else {
      ::dup2(out[1], STDOUT_FILENO);
    }
    if (options.stderrTo) openOnto(*options.stderrTo, STDERR_FILENO);
    ::execve(argp[0], argp.data(), envp.data());
    ::_exit(127);
  }
  // The parent must give up its write end, or reading would never reach end of file after the
  // child has gone.
  if (!options.stdoutTo) {
    ::close(out[1]);
    stdoutFd_ = out[0];
  }
}

Child::~Child() {
  terminate();
  if (stdoutFd_ >= 0) ::close(stdoutFd_);
}

// Serves lines from buffered_ before touching the pipe, since one read may bring several. The
// newline is consumed but not returned. On a time-out, an unfinished line stays buffered for the
// next call.
std::optional<std::string> Child::readLine(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (true) {
    const auto nl = buffered_.find('\n');
    if (nl != std::string::npos) {
      std::string line = buffered_.substr(0, nl);
      buffered_.erase(0, nl + 1);
      return line;
    }
    if (stdoutFd_ < 0) return std::nullopt;
    pollfd p{stdoutFd_, POLLIN, 0};
    const int ready = ::poll(&p, 1, remainingMs(deadline));
    // A signal only interrupts the wait; the retry uses the time still left, not the full
    // time-out.
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::nullopt;
    char buf[4096];
    const ssize_t n = ::read(stdoutFd_, buf, sizeof buf);
    if (n <= 0) return std::nullopt;
    buffered_.append(buf, static_cast<std::size_t>(n));
  }
}

// Polls every 5 ms without blocking, and at least once even with a zero time-out. Death by signal
// is reported as 128 plus its number, so SIGTERM (15) gives 143.
int Child::wait(std::chrono::milliseconds timeout) {
  if (reaped_) return 0;
  const auto deadline = Clock::now() + timeout;
  while (true) {
    int status = 0;
    const pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      reaped_ = true;
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (r < 0 || Clock::now() >= deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void Child::terminate() {
  // Once reaped, the pid may belong to another process, so it must not be signalled again.
  if (pid_ <= 0 || reaped_) return;
  ::kill(pid_, SIGTERM);
  if (wait(std::chrono::milliseconds(3000)) < 0) {
    ::kill(pid_, SIGKILL);
    // SIGKILL can't be caught or ignored, so this wait may block without a time limit.
    int status = 0;
    ::waitpid(pid_, &status, 0);
    reaped_ = true;
  }
}

Simulator startSimulator(const std::filesystem::path& configHome, int slot, const std::vector<std::string>& args,
                         const std::optional<std::filesystem::path>& stderrTo) {
  SpawnOptions options;
  options.argv = {VARNODEK_SIM_PATH, "--slot", std::to_string(slot)};
  options.argv.insert(options.argv.end(), args.begin(), args.end());
  options.env["XDG_CONFIG_HOME"] = configHome.string();
  options.stderrTo = stderrTo;
  Simulator sim;
  // sim owns the child from here, so the throw below also terminates it.
  sim.process = std::make_unique<Child>(options);
  // "varnodek-sim: COMn -> /dev/pts/N"
  const auto line = sim.process->readLine(std::chrono::seconds(10));
  const std::string arrow = " -> ";
  if (!line || line->find(arrow) == std::string::npos)
    throw std::runtime_error("varnodek-sim gave no ready line" + (line ? ": " + *line : std::string()));
  // For "varnodek-sim: COM1 -> /dev/pts/4" this keeps "/dev/pts/4".
  sim.devicePath = line->substr(line->find(arrow) + arrow.size());
  return sim;
}

void Figures::set(const std::string& key, double value) {
  // JSON has no NaN or infinity.
  if (!std::isfinite(value)) {
    values_[key] = "null";
    return;
  }
  std::ostringstream out;
  // Nine significant digits, not decimals: 1234567.891234 is written as 1234567.89.
  out.precision(9);
  out << value;
  values_[key] = out.str();
}

void Figures::set(const std::string& key, const std::string& value) { values_[key] = jsonString(value); }

void Figures::writeIfAsked(int argc, char** argv) const {
  const std::string path = argValue(argc, argv, "--json", "");
  if (!path.empty()) write(path);
}

void Figures::write(const std::filesystem::path& path) const {
  std::ofstream out(path);
  out << "{\n";
  bool first = true;
  // The map yields keys in sorted order, and the comma goes before each entry but the first, so
  // none trails.
  for (const auto& [key, value] : values_) {
    out << (first ? "" : ",\n") << "  " << jsonString(key) << ": " << value;
    first = false;
  }
  out << "\n}\n";
}

std::string argValue(int argc, char** argv, const std::string& name, const std::string& fallback) {
  // The first match wins, and a name that is the last argument has no value and is passed over.
  for (int i = 1; i + 1 < argc; ++i)
    if (name == argv[i]) return argv[i + 1];
  return fallback;
}

int argInt(int argc, char** argv, const std::string& name, int fallback) {
  const std::string v = argValue(argc, argv, name, "");
  // stoi throws on text that doesn't start with a number; under guardedMain that ends the program
  // with status 1.
  return v.empty() ? fallback : std::stoi(v);
}

int guardedMain(const char* name, int (*body)(int, char**), int argc, char** argv) {
  try {
    return body(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", name, e.what());
    return 1;
  }
}

}  // namespace varnodek::bench
