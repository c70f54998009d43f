// Helpers the process-level benchmarks share: clocks, medians, temporary folders, child
// processes with their own environment, the simulator started on a slot, a JSON figure file.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace varnodek::bench {

using Clock = std::chrono::steady_clock;

// CLOCK_MONOTONIC in nanoseconds: the same clock in every process, so a child's time
// stamps can be set against the parent's.
std::int64_t monotonicNs();

double msBetween(Clock::time_point from, Clock::time_point to);

double median(std::vector<double> values);
double minimum(const std::vector<double>& values);
double maximum(const std::vector<double>& values);

// "15 cores, Intel(R) Xeon(R) Processor": what the figures were measured on.
std::string machineText();

// A fresh folder under the temporary directory, removed with its contents.
class TempDir {
 public:
  explicit TempDir(const std::string& prefix);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

struct SpawnOptions {
  std::vector<std::string> argv;                  // argv[0] is the program path
  std::map<std::string, std::string> env;         // added to (or replacing in) this environment
  std::optional<std::filesystem::path> stdoutTo;  // a file; default: a pipe (see Child::stdoutFd)
  std::optional<std::filesystem::path> stderrTo;  // a file; default: inherited
};

// A child process; killed (SIGTERM, then SIGKILL) and reaped when it goes out of scope.
class Child {
 public:
  explicit Child(const SpawnOptions& options);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }
  // Read end of the child's stdout when it was not sent to a file; -1 otherwise.
  int stdoutFd() const { return stdoutFd_; }
  // The monotonic time just before fork.
  std::int64_t startedNs() const { return startedNs_; }

  // Reads stdout up to and including the next newline; nullopt on time-out or end of file.
  std::optional<std::string> readLine(std::chrono::milliseconds timeout);
  // Waits for the child to end; its exit status, or -1 when it did not end in time.
  int wait(std::chrono::milliseconds timeout);
  void terminate();

 private:
  pid_t pid_ = -1;
  int stdoutFd_ = -1;
  std::int64_t startedNs_ = 0;
  std::string buffered_;
  bool reaped_ = false;
};

// varnodek-sim published as COM<slot> in configHome/varnodek, ready to be opened.
struct Simulator {
  std::unique_ptr<Child> process;
  std::string devicePath;  // the pseudo-terminal's slave side
};
// Extra arguments follow --slot; throws std::runtime_error when the ready line does not come.
Simulator startSimulator(const std::filesystem::path& configHome, int slot, const std::vector<std::string>& args,
                         const std::optional<std::filesystem::path>& stderrTo = std::nullopt);

// The figures of one benchmark program, written as a flat JSON object for bench.sh.
class Figures {
 public:
  void set(const std::string& key, double value);
  void set(const std::string& key, const std::string& value);
  // Writes to the path given by --json PATH in argv, if any.
  void writeIfAsked(int argc, char** argv) const;
  void write(const std::filesystem::path& path) const;

 private:
  std::map<std::string, std::string> values_;  // already JSON-encoded
};

// The value after `--name` in argv, or fallback.
std::string argValue(int argc, char** argv, const std::string& name, const std::string& fallback);
int argInt(int argc, char** argv, const std::string& name, int fallback);

// Runs a measuring program's body; an exception becomes "name: reason" and exit status 1.
int guardedMain(const char* name, int (*body)(int, char**), int argc, char** argv);

}  // namespace varnodek::bench
