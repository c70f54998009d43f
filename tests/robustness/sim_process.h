// varnodek-sim as a child process for the soak: started in this process's environment (so it
// publishes its port in the same configuration home), its log in a file, stopped with SIGTERM.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace varnodek::test {

class SimProcess {
 public:
  using Clock = std::chrono::steady_clock;

  // stderr (the --verbose log) goes to logPath; with an empty path it is this process's.
  SimProcess(std::vector<std::string> args, const std::string& logPath) {
    int out[2];
    // Close-on-exec: the child keeps only its dup2 copy, so the pipe ends when it does.
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    if (!logPath.empty()) {
      posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    // None of this process's descriptors (a port the host has open above all) lives on in it.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    std::vector<std::string> argv = {VARNODEK_SIM_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> argp;
    for (auto& a : argv) argp.push_back(a.data());
    argp.push_back(nullptr);
    if (::posix_spawn(&pid_, VARNODEK_SIM_BINARY, &actions, nullptr, argp.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    out_ = out[0];
  }

  ~SimProcess() {
    if (pid_ > 0 && !status_ && !stop(std::chrono::seconds(10))) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) ::close(out_);
  }

  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  bool started() const { return pid_ > 0; }

  // The pseudo-terminal named by the ready line "varnodek-sim: COMn -> /dev/pts/N";
  // nothing when another line or no line came in time.
  std::optional<std::string> readyPty(int slot, std::chrono::milliseconds wait) {
    const std::optional<std::string> line = readLine(wait);
    if (!line) return std::nullopt;
    std::smatch m;
    const std::regex ready("varnodek-sim: COM" + std::to_string(slot) + " -> (/dev/pts/[0-9]+)");
    if (!std::regex_match(*line, m, ready)) return std::nullopt;
    return m[1].str();
  }

  // Sends SIGTERM and returns the exit status once the process has ended (128 + signal
  // when a signal ended it); nothing when it is still running after `wait`.
  std::optional<int> stop(std::chrono::milliseconds wait) {
    if (pid_ <= 0) return std::nullopt;
    if (!status_) ::kill(pid_, SIGTERM);
    const auto deadline = Clock::now() + wait;
    while (!status_ && Clock::now() < deadline) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return status_;
  }

  // True while the process has not ended.
  bool running() {
    if (pid_ <= 0 || status_) return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) != pid_) return true;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return false;
  }

 private:
  std::optional<std::string> readLine(std::chrono::milliseconds wait) {
    const auto deadline = Clock::now() + wait;
    while (true) {
      if (const auto nl = pending_.find('\n'); nl != std::string::npos) {
        std::string line = pending_.substr(0, nl);
        pending_.erase(0, nl + 1);
        return line;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      pollfd p{out_, POLLIN, 0};
      if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) return std::nullopt;
      char buf[256];
      const ssize_t n = ::read(out_, buf, sizeof buf);
      if (n <= 0) return std::nullopt;
      pending_.append(buf, static_cast<std::size_t>(n));
    }
  }

  pid_t pid_ = -1;
  int out_ = -1;
  std::string pending_;
  std::optional<int> status_;
};

}  // namespace varnodek::test
