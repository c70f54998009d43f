// Tests of the varnodek-sim program itself over a real pseudo-terminal: the published comN link,
// replies to a host that opens, writes in pieces, closes and reopens, clean stops, bad flags.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "protocol/frames.h"
#include "protocol/hex.h"
#include "protocol/reply.h"
#include "sim/instrument.h"

extern char** environ;

namespace varnodek::sim {
namespace {

// Generous: the test machine may be a loaded two-core box running sanitizers.
constexpr auto kWait = std::chrono::seconds(15);

using Clock = std::chrono::steady_clock;

int remainingMs(Clock::time_point deadline) {
  return static_cast<int>(
      std::max<long long>(0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count()));
}

// A temporary XDG_CONFIG_HOME, removed with everything in it.
class ConfigHome {
 public:
  ConfigHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "varnodek-sim-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~ConfigHome() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  std::string link(int slot) const { return path_ + "/varnodek/com" + std::to_string(slot); }

 private:
  std::string path_;
};

// The simulator as a child process with its stdout and stderr on pipes.
class SimProcess {
 public:
  SimProcess(const std::vector<std::string>& args, const std::string& configHome) {
    int out[2], err[2];
    // Close-on-exec: the child gets only the dup2 copies, so its end of each pipe closes with it.
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);

    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
      if (std::string_view(*e).rfind("XDG_CONFIG_HOME=", 0) != 0) env.emplace_back(*e);
    env.push_back("XDG_CONFIG_HOME=" + configHome);
    std::vector<std::string> argv = {VARNODEK_SIM_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> argp, envp;
    for (auto& a : argv) argp.push_back(a.data());
    for (auto& e : env) envp.push_back(e.data());
    argp.push_back(nullptr);
    envp.push_back(nullptr);
    if (posix_spawn(&pid_, VARNODEK_SIM_BINARY, &actions, nullptr, argp.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    close(err[1]);
    out_ = out[0];
    err_ = err[0];
  }

  ~SimProcess() {
    if (pid_ > 0 && !status_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
    if (err_ >= 0) close(err_);
  }

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  // The next line on stdout, without its newline.
  std::optional<std::string> readLine() {
    const auto deadline = Clock::now() + kWait;
    while (true) {
      if (const auto nl = outText_.find('\n'); nl != std::string::npos) {
        std::string line = outText_.substr(0, nl);
        outText_.erase(0, nl + 1);
        return line;
      }
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, remainingMs(deadline)) <= 0) return std::nullopt;
      char buf[256];
      const ssize_t n = read(out_, buf, sizeof buf);
      if (n <= 0) return std::nullopt;
      outText_.append(buf, static_cast<std::size_t>(n));
    }
  }

  // Exit status once the process has ended by itself; nothing when it is still running at the deadline.
  std::optional<int> waitExit() {
    const auto deadline = Clock::now() + kWait;
    while (!status_ && Clock::now() < deadline) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return status_;
  }

  // What the process wrote to stderr so far (call after it has ended to get all of it).
  std::string errText() {
    readErr(0);
    return errText_;
  }

  // Waits for text to appear on stderr (the --verbose log); true when it did.
  bool waitForLog(const std::string& text) {
    const auto deadline = Clock::now() + kWait;
    while (errText_.find(text, errSeen_) == std::string::npos) {
      if (!readErr(remainingMs(deadline))) return false;
    }
    errSeen_ = errText_.find(text, errSeen_) + text.size();
    return true;
  }

 private:
  // Reads what stderr has, waiting up to timeoutMs for the first bytes; false when nothing came.
  bool readErr(int timeoutMs) {
    bool got = false;
    char buf[512];
    pollfd p{err_, POLLIN, 0};
    while (poll(&p, 1, got ? 0 : timeoutMs) > 0) {
      const ssize_t n = read(err_, buf, sizeof buf);
      if (n <= 0) break;
      errText_.append(buf, static_cast<std::size_t>(n));
      got = true;
    }
    return got;
  }

  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  std::string outText_;
  std::string errText_;
  std::size_t errSeen_ = 0;
  std::optional<int> status_;
};

// The host's end of the line, opened through the link the way the host opens a port.
class HostEnd {
 public:
  explicit HostEnd(const std::string& path) : fd_(open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) {
    termios tio{};
    if (fd_ >= 0 && tcgetattr(fd_, &tio) == 0) {
      cfmakeraw(&tio);
      tcsetattr(fd_, TCSANOW, &tio);
    }
  }
  ~HostEnd() {
    if (fd_ >= 0) close(fd_);
  }
  HostEnd(const HostEnd&) = delete;
  HostEnd& operator=(const HostEnd&) = delete;

  bool isOpen() const { return fd_ >= 0; }
  int fd() const { return fd_; }

  bool send(const std::vector<std::uint8_t>& bytes) {
    return write(fd_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  }

  // Reads until n bytes have come or the wait is over.
  std::vector<std::uint8_t> receive(std::size_t n) {
    std::vector<std::uint8_t> got;
    const auto deadline = Clock::now() + kWait;
    while (got.size() < n) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, remainingMs(deadline)) <= 0 || !(p.revents & POLLIN)) break;
      std::uint8_t buf[256];
      const ssize_t r = read(fd_, buf, std::min(sizeof buf, n - got.size()));
      if (r <= 0) break;
      got.insert(got.end(), buf, buf + r);
    }
    return got;
  }

 private:
  int fd_;
};

bool exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

// The ready line names the slot and the pseudo-terminal the link points at.
std::string ptyFromReadyLine(SimProcess& sim, int slot) {
  const auto line = sim.readLine();
  if (!line) {
    ADD_FAILURE() << "no ready line; stderr: " << sim.errText();
    return {};
  }
  std::smatch m;
  const std::regex ready("varnodek-sim: COM" + std::to_string(slot) + " -> (/dev/pts/[0-9]+)");
  if (!std::regex_match(*line, m, ready)) {
    ADD_FAILURE() << "unexpected ready line: " << *line;
    return {};
  }
  return m[1];
}

TEST(SimProgram, PublishesTheLinkAnswersAHostThatProbesAndRemovesTheLinkOnSigterm) {
  ConfigHome home;
  ASSERT_FALSE(home.path().empty());
  // A link left by an earlier run that died: replaced.
  std::filesystem::create_directories(home.path() + "/varnodek");
  ASSERT_EQ(symlink("/dev/pts/nonexistent", home.link(3).c_str()), 0);

  SimProcess sim({"--records", "A=2,C=300", "--seed", "5", "--verbose"}, home.path());
  ASSERT_TRUE(sim.started());
  const std::string pty = ptyFromReadyLine(sim, 3);
  ASSERT_FALSE(pty.empty());
  EXPECT_EQ(std::filesystem::read_symlink(home.link(3)).string(), pty);

  {
    // The scan's probe, written in pieces after some noise on the line.
    HostEnd host(home.link(3));
    ASSERT_TRUE(host.isOpen());
    const auto link = bytesOf(linkRequest(kDeviceAddr));
    ASSERT_TRUE(host.send(hexBytes("00 FF 42") + std::vector<std::uint8_t>(link.begin(), link.begin() + 3)));
    ASSERT_TRUE(host.send({link.begin() + 3, link.end()}));
    EXPECT_EQ(hexText(host.receive(8)), hexText(encodeLinkReply(kDeviceAddr)));
  }
  {
    // Closed and opened again, as the scan does; two requests in one write.
    HostEnd host(home.link(3));
    ASSERT_TRUE(host.isOpen());
    ASSERT_TRUE(host.send(bytesOf(countsRequest(kDeviceAddr)) + bytesOf(recordRequest(kDeviceAddr, 2, 300))));
    const auto counts = host.receive(layout::counts::kSize);
    RxBuffer RxBuf{};
    ASSERT_TRUE(takeIn(RxBuf, counts.data(), counts.size())) << hexText(counts);
    EXPECT_EQ(decodeCounts(RxBuf), (std::array<int, 10>{2, 0, 300, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(hexText(host.receive(layout::record::kSize)),
              hexText(encodeRecordReply(kDeviceAddr, recordFor(5, 2, 300))));
    // Past the count: no reply, and the line still answers after it.
    ASSERT_TRUE(host.send(bytesOf(recordRequest(kDeviceAddr, 0, 3)) + bytesOf(linkRequest(kDeviceAddr))));
    EXPECT_EQ(hexText(host.receive(8)), hexText(encodeLinkReply(kDeviceAddr)));
  }

  ASSERT_EQ(kill(sim.pid(), SIGTERM), 0);
  EXPECT_EQ(sim.waitExit(), 0);
  EXPECT_FALSE(exists(home.link(3)));
  const std::string log = sim.errText();
  EXPECT_NE(log.find("in  01 01 00 00 A5 5A C7 61"), std::string::npos) << log;
  EXPECT_NE(log.find("out 01 01 00 00 A5 5A C7 61"), std::string::npos) << log;
}

TEST(SimProgram, WireSendsAReplyAtTheLinesRateAfterTheTurnaround) {
  ConfigHome home;
  SimProcess sim({"--wire", "--turnaround", "3", "--records", "A=5"}, home.path());
  ASSERT_FALSE(ptyFromReadyLine(sim, 3).empty());
  HostEnd host(home.link(3));
  ASSERT_TRUE(host.isOpen());
  // Lets the simulator notice the open port before the request is timed.
  ASSERT_TRUE(host.send(bytesOf(linkRequest(kDeviceAddr))));
  ASSERT_EQ(host.receive(layout::link::kSize).size(), layout::link::kSize);

  const auto sent = Clock::now();
  ASSERT_TRUE(host.send(bytesOf(recordRequest(kDeviceAddr, 0, 2))));
  std::vector<std::uint8_t> got;
  std::vector<Clock::time_point> arrivals;
  while (got.size() < layout::record::kSize) {
    const auto part = host.receive(1);
    if (part.empty()) break;
    arrivals.push_back(Clock::now());
    got.insert(got.end(), part.begin(), part.end());
  }
  ASSERT_EQ(hexText(got), hexText(encodeRecordReply(kDeviceAddr, recordFor(kDefaultSeed, 0, 2))));
  const auto us = [](Clock::duration d) { return std::chrono::duration_cast<std::chrono::microseconds>(d).count(); };
  // Lower bounds only: a busy machine makes bytes late, never early. The first byte has
  // the request's 8 bytes, the turnaround and its own time behind it; the last all 36.
  EXPECT_GE(us(arrivals.front() - sent), 9 * 868 / 10 + 3000);
  EXPECT_GE(us(arrivals.back() - sent), 36 * 868 / 10 + 3000);
  // Byte by byte, not in one burst (a late wake-up may put a few in one read).
  EXPECT_GT(arrivals.size(), layout::record::kSize / 4);
}

TEST(SimProgram, PiecesHandAReplyOnInPartsEachWhenItsLastByteIsThrough) {
  ConfigHome home;
  SimProcess sim({"--wire", "--pieces", "4", "--records", "A=5"}, home.path());
  ASSERT_FALSE(ptyFromReadyLine(sim, 3).empty());
  HostEnd host(home.link(3));
  ASSERT_TRUE(host.isOpen());
  ASSERT_TRUE(host.send(bytesOf(linkRequest(kDeviceAddr))));
  ASSERT_EQ(host.receive(layout::link::kSize).size(), layout::link::kSize);

  const auto sent = Clock::now();
  ASSERT_TRUE(host.send(bytesOf(recordRequest(kDeviceAddr, 0, 2))));
  std::vector<std::uint8_t> got;
  std::vector<std::size_t> reads;
  Clock::time_point last{};
  while (got.size() < layout::record::kSize) {
    // As much as there is at each wake-up: a piece, or several when the wake-up was late.
    const auto part = host.receive(1);
    if (part.empty()) break;
    std::vector<std::uint8_t> more = part;
    std::uint8_t buf[64];
    ssize_t n;
    while ((n = read(host.fd(), buf, sizeof buf)) > 0) more.insert(more.end(), buf, buf + n);
    last = Clock::now();
    reads.push_back(more.size());
    got.insert(got.end(), more.begin(), more.end());
  }
  ASSERT_EQ(hexText(got), hexText(encodeRecordReply(kDeviceAddr, recordFor(kDefaultSeed, 0, 2))));
  // 28 bytes in four pieces of 7: no read ends inside a piece.
  EXPECT_LE(reads.size(), 4u);
  for (const std::size_t n : reads) EXPECT_EQ(n % 7, 0u) << n;
  const auto us = std::chrono::duration_cast<std::chrono::microseconds>(last - sent).count();
  EXPECT_GE(us, 36 * 868 / 10 + 1000);
}

TEST(SimProgram, DoesNotHandRepliesLeftUnreadToTheNextHost) {
  ConfigHome home;
  SimProcess sim({"--verbose"}, home.path());
  ASSERT_FALSE(ptyFromReadyLine(sim, 3).empty());
  {
    HostEnd host(home.link(3));
    ASSERT_TRUE(host.send(bytesOf(liveRequest(kDeviceAddr))));
    ASSERT_TRUE(sim.waitForLog("out 01 04"));
  }
  ASSERT_TRUE(sim.waitForLog("host closed the port"));
  HostEnd next(home.link(3));
  pollfd p{next.fd(), POLLIN, 0};
  EXPECT_EQ(poll(&p, 1, 300), 0) << "stale bytes on reopen";
  // The line still works for the new host.
  ASSERT_TRUE(next.send(bytesOf(linkRequest(kDeviceAddr))));
  EXPECT_EQ(hexText(next.receive(8)), hexText(encodeLinkReply(kDeviceAddr)));
}

TEST(SimProgram, StopsCleanlyOnSigintWhileNoHostHasThePortOpen) {
  ConfigHome home;
  SimProcess sim({"--slot", "12"}, home.path());
  ASSERT_FALSE(ptyFromReadyLine(sim, 12).empty());
  EXPECT_TRUE(exists(home.link(12)));
  ASSERT_EQ(kill(sim.pid(), SIGINT), 0);
  EXPECT_EQ(sim.waitExit(), 0);
  EXPECT_FALSE(exists(home.link(12)));
}

TEST(SimProgram, VanishesAfterNRepliesLikeAnUnpluggedAdapter) {
  ConfigHome home;
  SimProcess sim({"--slot", "7", "--vanish-after", "2"}, home.path());
  ASSERT_FALSE(ptyFromReadyLine(sim, 7).empty());
  HostEnd host(home.link(7));
  ASSERT_TRUE(host.isOpen());
  ASSERT_TRUE(host.send(bytesOf(linkRequest(kDeviceAddr))));
  EXPECT_EQ(host.receive(8).size(), 8u);
  ASSERT_TRUE(host.send(bytesOf(liveRequest(kDeviceAddr))));
  EXPECT_EQ(host.receive(layout::live::kSize).size(), layout::live::kSize);

  EXPECT_EQ(sim.readLine(), "varnodek-sim: line closed after 2 replies");
  EXPECT_EQ(sim.waitExit(), 0);
  EXPECT_FALSE(exists(home.link(7)));
  // The host's end sees the line hang up.
  pollfd p{host.fd(), POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 5000), 1);
  EXPECT_TRUE(p.revents & (POLLHUP | POLLERR));
}

// A pseudo-terminal's slave stands in for a USB adapter; the test holds the other end of the cable.
TEST(SimProgram, ServesASerialDeviceAndEndsWhenTheDeviceGoes) {
  ConfigHome home;
  int cable = -1;
  int device = -1;
  char name[256] = {};
  ASSERT_EQ(openpty(&cable, &device, name, nullptr, nullptr), 0);
  // The simulator must not inherit the cable end, or closing it here would not unplug anything.
  fcntl(cable, F_SETFD, FD_CLOEXEC);
  fcntl(device, F_SETFD, FD_CLOEXEC);
  SimProcess sim({"--device", name}, home.path());
  EXPECT_EQ(sim.readLine(), "varnodek-sim: ready on " + std::string(name));
  close(device);

  ASSERT_TRUE(write(cable, bytesOf(linkRequest(kDeviceAddr)).data(), 8) == 8);
  std::vector<std::uint8_t> got;
  const auto deadline = Clock::now() + kWait;
  while (got.size() < 8) {
    pollfd p{cable, POLLIN, 0};
    if (poll(&p, 1, remainingMs(deadline)) <= 0) break;
    std::uint8_t buf[16];
    const ssize_t n = read(cable, buf, sizeof buf);
    if (n <= 0) break;
    got.insert(got.end(), buf, buf + n);
  }
  EXPECT_EQ(hexText(got), hexText(encodeLinkReply(kDeviceAddr)));
  EXPECT_FALSE(exists(home.link(3)));

  close(cable);
  EXPECT_EQ(sim.waitExit(), 1);
  EXPECT_NE(sim.errText().find("the device is gone"), std::string::npos);
}

TEST(SimProgram, LeavesAFileThatIsNotALinkAlone) {
  ConfigHome home;
  std::filesystem::create_directories(home.path() + "/varnodek");
  std::ofstream(home.link(3)) << "keep";
  SimProcess sim({}, home.path());
  EXPECT_EQ(sim.waitExit(), 1);
  EXPECT_NE(sim.errText().find("not a symbolic link"), std::string::npos);
  std::ifstream in(home.link(3));
  std::string content;
  in >> content;
  EXPECT_EQ(content, "keep");
}

TEST(SimProgram, BadFlagsGiveUsageAndStatus2) {
  ConfigHome home;
  SimProcess sim({"--drop", "2"}, home.path());
  EXPECT_EQ(sim.waitExit(), 2);
  const std::string err = sim.errText();
  EXPECT_NE(err.find("--drop: expects a probability 0..1 (got '2')"), std::string::npos) << err;
  EXPECT_NE(err.find("usage: varnodek-sim"), std::string::npos) << err;
  EXPECT_FALSE(exists(home.link(3)));
}

}  // namespace
}  // namespace varnodek::sim
