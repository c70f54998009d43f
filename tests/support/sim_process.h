// The varnodek-sim program as a child of the test: started with flags in the test's
// environment, ready once it names its pseudo-terminal, stopped with SIGTERM. Every wait
// keeps the event loop running, so the host under test is never frozen meanwhile.
// The test target defines VARNODEK_SIM_BINARY, the simulator's path.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTest>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace varnodek::testing {

class SimProcess {
 public:
  // stderr (the --verbose log) goes to logFile, so a chatty simulator never blocks on a pipe.
  SimProcess(const std::vector<std::string>& args, std::filesystem::path logFile)
      : SimProcess(VARNODEK_SIM_BINARY, args, std::move(logFile)) {}

  // Another of the project's programs, run the same way (stdout read by line, stderr to a file).
  SimProcess(const std::string& program, const std::vector<std::string>& args, std::filesystem::path logFile)
      : logFile_(std::move(logFile)) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, logFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Nothing of the host's (its open port above all) may live on in the simulator.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> argp;
    for (auto& a : argv) argp.push_back(a.data());
    argp.push_back(nullptr);
    if (::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argp.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    out_ = out[0];
  }

  ~SimProcess() {
    if (running()) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) ::close(out_);
  }

  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  // The next line on stdout, without its newline; nothing when none came in time. The
  // event loop keeps running meanwhile, so the host under test is not frozen.
  std::optional<std::string> readLine(int timeoutMs) {
    std::optional<std::string> line;
    (void)QTest::qWaitFor(
        [&] {
          line = takeLine();
          if (line) return true;
          pollfd p{out_, POLLIN, 0};
          if (::poll(&p, 1, 0) <= 0) return false;
          char buf[256];
          const ssize_t n = ::read(out_, buf, sizeof buf);
          if (n <= 0) return true;  // stdout closed: no more lines
          outText_.append(buf, static_cast<std::size_t>(n));
          line = takeLine();
          return line.has_value();
        },
        timeoutMs);
    return line;
  }

  // The device path out of "varnodek-sim: COMn -> PATH"; empty when the line did not come.
  std::string waitReady(int timeoutMs) {
    const std::optional<std::string> line = readLine(timeoutMs);
    const std::string arrow = " -> ";
    if (!line || line->rfind("varnodek-sim: COM", 0) != 0) return {};
    const std::size_t at = line->find(arrow);
    return at == std::string::npos ? std::string() : line->substr(at + arrow.size());
  }

  // Exit status once the process has ended, waiting with the event loop running.
  std::optional<int> waitExit(int timeoutMs) {
    (void)QTest::qWaitFor([&] { return !running(); }, timeoutMs);
    return status_;
  }

  bool terminate() { return running() && ::kill(pid_, SIGTERM) == 0; }
  // Ctrl+C, as at a terminal.
  bool interrupt() { return running() && ::kill(pid_, SIGINT) == 0; }
  // As a crash or a power cut would end it: no handler runs.
  bool kill() { return running() && ::kill(pid_, SIGKILL) == 0; }

  // SIGTERM, then the exit status once it has ended (128 + signal when a signal ended it).
  std::optional<int> stop(int timeoutMs) {
    terminate();
    return waitExit(timeoutMs);
  }

  bool running() {
    if (pid_ <= 0 || status_) return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) != pid_) return true;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return false;
  }

  std::string log() const {
    std::ifstream in(logFile_);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  std::optional<std::string> takeLine() {
    const std::size_t nl = outText_.find('\n');
    if (nl == std::string::npos) return std::nullopt;
    std::string line = outText_.substr(0, nl);
    outText_.erase(0, nl + 1);
    return line;
  }

  std::filesystem::path logFile_;
  pid_t pid_ = -1;
  int out_ = -1;
  std::string outText_;
  std::optional<int> status_;
};

}  // namespace varnodek::testing
