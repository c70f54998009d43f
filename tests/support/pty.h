// Test peers for the serial line: a pseudo-terminal pair in raw mode, and a temporary
// configuration home whose varnodek/comN links point the host's port names at it.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace varnodek::test {

using Bytes = std::vector<std::uint8_t>;

// One pseudo-terminal. The test holds the master side and acts as the instrument; the
// program under test opens slavePath(). The slave side stays open here too, so the pair
// outlives the program closing its port, until hangUp().
class Pty {
 public:
  Pty() {
    char name[256] = {};
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
      throw std::system_error(errno, std::generic_category(), "openpty");
    }
    slavePath_ = name;
    // A program started by the test must not inherit the master: it would keep the pair
    // alive and hangUp() would no longer hang up.
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
    termios tio{};
    if (::tcgetattr(slave_, &tio) == 0) {
      ::cfmakeraw(&tio);
      ::tcsetattr(slave_, TCSANOW, &tio);
    }
  }
  ~Pty() { hangUp(); }

  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  const std::string& slavePath() const { return slavePath_; }
  int masterFd() const { return master_; }
  bool isOpen() const { return master_ >= 0; }

  // Writes all bytes to the master side; false if the pair is closed or the write failed.
  bool write(std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      if (master_ < 0) return false;
      const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }
  bool write(std::string_view text) {
    return write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  }

  // Whatever has arrived on the master side, without waiting.
  Bytes readAvailable() { return readUntil(SIZE_MAX, std::chrono::milliseconds(0)); }

  // Reads until `count` bytes have arrived or `timeout` has passed; returns what came.
  // Blocks the calling thread, so a program under test in the same thread must be given
  // event-loop time in between (poll readAvailable() from a QTest::qWaitFor instead).
  Bytes read(std::size_t count, std::chrono::milliseconds timeout) { return readUntil(count, timeout); }

  // Closes both sides: the program's open slave sees a hang-up, as when a cable is pulled.
  void hangUp() {
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
    master_ = slave_ = -1;
  }

 private:
  Bytes readUntil(std::size_t count, std::chrono::milliseconds timeout) {
    Bytes out;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (master_ >= 0 && out.size() < count) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd pfd{master_, POLLIN, 0};
      const int ready = ::poll(&pfd, 1, static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0)));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0 || !(pfd.revents & POLLIN)) break;
      std::uint8_t buffer[4096];
      const ssize_t n = ::read(master_, buffer, std::min(sizeof buffer, count - out.size()));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      out.insert(out.end(), buffer, buffer + n);
    }
    return out;
  }

  int master_ = -1;
  int slave_ = -1;
  std::string slavePath_;
};

// A temporary folder to use as XDG_CONFIG_HOME, removed with everything in it at the
// end. link() makes varnodek/comN point at a device, the way an operator maps a port.
class ConfigHome {
 public:
  ConfigHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "varnodek-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::system_error(errno, std::generic_category(), "mkdtemp");
    root_ = pattern;
    std::filesystem::create_directories(root_ / "varnodek");
  }
  ~ConfigHome() {
    restoreEnvironment();
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

  ConfigHome(const ConfigHome&) = delete;
  ConfigHome& operator=(const ConfigHome&) = delete;

  const std::filesystem::path& path() const { return root_; }
  std::filesystem::path linkPath(int slot) const { return root_ / "varnodek" / ("com" + std::to_string(slot)); }

  // Points comN at target, replacing an earlier link in one step (a program polling the
  // link never sees it missing). The target need not exist: that makes a dangling link.
  void link(int slot, const std::filesystem::path& target) {
    const std::filesystem::path staged = linkPath(slot).string() + ".new";
    std::filesystem::remove(staged);
    std::filesystem::create_symlink(target, staged);
    std::filesystem::rename(staged, linkPath(slot));
  }
  void unlink(int slot) { std::filesystem::remove(linkPath(slot)); }

  // Sets XDG_CONFIG_HOME to this folder for the process (and programs it starts); the
  // previous value comes back when this object goes.
  void exportEnvironment() {
    if (!exported_) {
      const char* old = ::getenv("XDG_CONFIG_HOME");
      previous_ = old ? std::optional<std::string>(old) : std::nullopt;
      exported_ = true;
    }
    ::setenv("XDG_CONFIG_HOME", root_.c_str(), 1);
  }

 private:
  void restoreEnvironment() {
    if (!exported_) return;
    if (previous_) {
      ::setenv("XDG_CONFIG_HOME", previous_->c_str(), 1);
    } else {
      ::unsetenv("XDG_CONFIG_HOME");
    }
    exported_ = false;
  }

  std::filesystem::path root_;
  std::optional<std::string> previous_;
  bool exported_ = false;
};

}  // namespace varnodek::test
