// Runs a program the tests check with (a read-back script, a barcode decoder, a PDF tool)
// without a shell: every argument goes to it as it is, never through a command line that
// could reinterpret it.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>
#include <vector>

extern char** environ;

namespace varnodek::testing {

struct ProgramOutput {
  int status = -1;     // the exit status, -1 when it could not run or did not exit
  std::string output;  // standard output, and standard error too unless separated
  std::string errors;  // standard error when separated
};

struct ProgramOptions {
  bool separateErrors = false;
  // The whole environment as NAME=VALUE, instead of the tests' own.
  const std::vector<std::string>* environment = nullptr;
};

inline ProgramOutput runProgram(const std::string& program, const std::vector<std::string>& args,
                                const ProgramOptions& options = {}) {
  ProgramOutput result;
  int out[2];
  int err[2] = {-1, -1};
  if (::pipe2(out, O_CLOEXEC) != 0) return result;
  if (options.separateErrors && ::pipe2(err, O_CLOEXEC) != 0) {
    ::close(out[0]);
    ::close(out[1]);
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, options.separateErrors ? err[1] : out[1], STDERR_FILENO);
  std::vector<std::string> words = {program};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::vector<std::string> envCopy;
  std::vector<char*> envp;
  if (options.environment) {
    envCopy = *options.environment;
    for (std::string& e : envCopy) envp.push_back(e.data());
    envp.push_back(nullptr);
  }
  pid_t pid = -1;
  const int spawned =
      ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), options.environment ? envp.data() : environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (err[1] >= 0) ::close(err[1]);
  if (spawned != 0) {
    ::close(out[0]);
    if (err[0] >= 0) ::close(err[0]);
    return result;
  }
  // Both pipes drained together, so a chatty standard error cannot block the child.
  std::array<pollfd, 2> fds{{{out[0], POLLIN, 0}, {err[0], POLLIN, 0}}};
  std::array<std::string*, 2> into{&result.output, &result.errors};
  std::array<char, 4096> buf;
  int open = err[0] >= 0 ? 2 : 1;
  while (open > 0) {
    if (::poll(fds.data(), err[0] >= 0 ? 2 : 1, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (std::size_t i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = ::read(fds[i].fd, buf.data(), buf.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
        continue;
      }
      into[i]->append(buf.data(), static_cast<std::size_t>(n));
    }
  }
  for (const pollfd& p : fds)
    if (p.fd >= 0) ::close(p.fd);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return result;
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace varnodek::testing
