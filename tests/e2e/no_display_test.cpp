// The host program and ./run.sh over SSH without a display, or with one that does not answer:
// one line saying how to run it anyway and exit 1, never Qt's abort; --help and --version
// answer without touching a display; a platform named explicitly still starts the window;
// run.sh leaves no simulator behind.
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/pty.h"
#include "support/sim_process.h"
#include "ui/display_check.h"
#include "util/version.h"

namespace varnodek::e2e {
namespace {

constexpr int kWaitMs = 60000;
const char* const kDisplayVariables[] = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};

// The display variables as a case gives them, for the programs this test starts; the
// test's own come back afterwards.
class DisplayEnvironment {
 public:
  explicit DisplayEnvironment(const std::map<std::string, std::string>& set) {
    for (const char* name : kDisplayVariables) {
      const char* old = std::getenv(name);
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
      ::unsetenv(name);
    }
    for (const auto& [name, value] : set) ::setenv(name.c_str(), value.c_str(), 1);
  }
  ~DisplayEnvironment() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

std::string allLines(testing::SimProcess& p) {
  std::string out;
  while (const auto line = p.readLine(kWaitMs)) out += *line + "\n";
  return out;
}

// Every slot on a path that does not exist, so no case probes the machine's own ports; the
// log in the same folder.
class NoDisplayTest : public ::testing::Test {
 protected:
  NoDisplayTest() {
    for (int slot = 1; slot <= 16; ++slot) home.link(slot, home.path() / ("absent-com" + std::to_string(slot)));
    home.exportEnvironment();
    const char* old = std::getenv("XDG_DATA_HOME");
    oldData_ = old ? std::optional<std::string>(old) : std::nullopt;
    ::setenv("XDG_DATA_HOME", (home.path() / "data").c_str(), 1);
  }
  ~NoDisplayTest() override {
    if (oldData_) {
      ::setenv("XDG_DATA_HOME", oldData_->c_str(), 1);
    } else {
      ::unsetenv("XDG_DATA_HOME");
    }
  }

  std::unique_ptr<testing::SimProcess> start(const std::string& program, const std::vector<std::string>& args) {
    auto p = std::make_unique<testing::SimProcess>(program, args, home.path() / ("stderr-" + std::to_string(++runs_)));
    EXPECT_TRUE(p->started());
    return p;
  }

  test::ConfigHome home;

 private:
  std::optional<std::string> oldData_;
  int runs_ = 0;
};

struct HostCase {
  const char* name;
  std::map<std::string, std::string> environment;
  std::vector<std::string> args;
  int exitCode;
  std::string stdoutStarts;  // empty: nothing on stdout
  std::string stderrSays;    // a part of it; empty: nothing on stderr
  bool noDisplayLine;        // stderr is exactly the one line
};

void PrintTo(const HostCase& c, std::ostream* os) { *os << c.name; }

class HostWithoutDisplay : public NoDisplayTest, public ::testing::WithParamInterface<HostCase> {};

TEST_P(HostWithoutDisplay, AnswersOrSaysWhyInOneLine) {
  const HostCase& c = GetParam();
  std::unique_ptr<testing::SimProcess> host;
  {
    const DisplayEnvironment env(c.environment);
    host = start(VARNODEK_HOST_BINARY, c.args);
  }
  const std::string out = allLines(*host);
  EXPECT_EQ(host->waitExit(kWaitMs), c.exitCode);
  if (c.stdoutStarts.empty()) {
    EXPECT_EQ(out, "");
  } else {
    EXPECT_EQ(out.rfind(c.stdoutStarts, 0), 0u) << out;
  }
  const std::string err = host->log();
  if (c.noDisplayLine) {
    EXPECT_EQ(err, kNoDisplayLine);
  } else {
    EXPECT_EQ(err.find("no display found"), std::string::npos) << err;
    if (c.stderrSays.empty()) {
      EXPECT_EQ(err, "");
    } else {
      EXPECT_NE(err.find(c.stderrSays), std::string::npos) << err;
    }
  }
  EXPECT_EQ(err.find("platform plugin"), std::string::npos) << err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostWithoutDisplay,
    ::testing::Values(
        HostCase{"Plain", {}, {}, 1, "", "", true}, HostCase{"Sort", {}, {"--sort"}, 1, "", "", true},
        HostCase{"Round", {}, {"--round", "DC1/UPS-A"}, 1, "", "", true},
        HostCase{"RoundWithoutItsString", {}, {"--round", "DC1"}, 1, "", "--round takes SITE/STRING, not 'DC1'", false},
        HostCase{"Help", {}, {"--help"}, 0, "Usage:", "", false},
        HostCase{"Version", {}, {"--version"}, 0, std::string("varnodek ") + kVersion, "", false},
        // A mistake is said as a mistake, display or not.
        HostCase{"UnknownOption", {}, {"--bogus"}, 1, "", "Unknown option 'bogus'", false},
        // A platform named explicitly makes the application (it reads the options).
        HostCase{"PlatformInTheEnvironment",
                 {{"QT_QPA_PLATFORM", "offscreen"}},
                 {"--bogus"},
                 1,
                 "",
                 "Unknown option 'bogus'",
                 false},
        HostCase{"PlatformArgument", {}, {"-platform", "minimal", "--bogus"}, 1, "", "Unknown option 'bogus'", false},
        // A display named but not answering (an SSH session's stale DISPLAY): as none at all.
        HostCase{"DeadDisplay", {{"DISPLAY", ":87"}}, {}, 1, "", "", true},
        HostCase{"DeadDisplaySort", {{"DISPLAY", ":87"}}, {"--sort"}, 1, "", "", true},
        HostCase{"DeadDisplayArgument", {}, {"-display", ":87"}, 1, "", "", true},
        HostCase{"DeadDisplayHelp", {{"DISPLAY", ":87"}}, {"--help"}, 0, "Usage:", "", false},
        HostCase{"DeadDisplayVersion", {{"DISPLAY", ":87"}}, {"--version"}, 0, std::string("varnodek ") + kVersion, "",
                 false},
        // --help never touches a display, whichever is named.
        HostCase{"HelpWithAPlatformNamed", {}, {"-platform", "xcb", "--help"}, 0, "Usage:", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NoDisplayTest, HostWithAPlatformNamedExplicitlyStartsItsWindow) {
  std::unique_ptr<testing::SimProcess> host;
  {
    const DisplayEnvironment env(std::map<std::string, std::string>{{"QT_QPA_PLATFORM", "offscreen"}});
    host = start(VARNODEK_HOST_BINARY, {});
  }
  // The window opens the measurement log as it is made.
  const auto log = home.path() / "data" / "varnodek" / "log.sqlite";
  EXPECT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(log) || !host->running(); }, kWaitMs));
  EXPECT_TRUE(host->running()) << host->log();
  EXPECT_EQ(host->stop(kWaitMs), 128 + SIGTERM);
}

TEST_F(NoDisplayTest, HostOnADisplayThatAnswersStartsItsWindow) {
  // A virtual display of its own; it names its number on standard output when it is ready.
  testing::SimProcess xvfb("/usr/bin/Xvfb", {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1024x768x24"},
                           home.path() / "xvfb.err");
  ASSERT_TRUE(xvfb.started());
  const auto number = xvfb.readLine(kWaitMs);
  ASSERT_TRUE(number) << xvfb.log();
  std::unique_ptr<testing::SimProcess> host;
  {
    const DisplayEnvironment env(std::map<std::string, std::string>{{"DISPLAY", ":" + *number}});
    host = start(VARNODEK_HOST_BINARY, {});
  }
  const auto log = home.path() / "data" / "varnodek" / "log.sqlite";
  EXPECT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(log) || !host->running(); }, kWaitMs));
  EXPECT_TRUE(host->running()) << host->log();
  EXPECT_EQ(host->stop(kWaitMs), 128 + SIGTERM);
  xvfb.stop(kWaitMs);
}

std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Processes whose parent is this test: with the test a subreaper, a simulator that run.sh
// left behind would be one of them.
std::vector<std::string> childrenNamed(const std::string& name) {
  std::vector<std::string> found;
  const std::string self = std::to_string(::getpid());
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string pid = entry.path().filename();
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // pid (comm) state ppid ...
    const auto close = text.rfind(')');
    const auto open = text.find('(');
    if (close == std::string::npos || open == std::string::npos) continue;
    std::istringstream rest(text.substr(close + 1));
    std::string state, ppid;
    rest >> state >> ppid;
    if (ppid == self && text.substr(open + 1, close - open - 1) == name) found.push_back(pid);
  }
  return found;
}

TEST_F(NoDisplayTest, RunScriptSaysTheOneLineExits1AndStopsItsSimulator) {
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  ::setenv("VARNODEK_BUILD_DIR", VARNODEK_BUILD_DIR, 1);
  // The demo's own folder, here in the test's home rather than the user's.
  const std::filesystem::path state = home.path() / "state";
  ::setenv("XDG_STATE_HOME", state.c_str(), 1);
  std::unique_ptr<testing::SimProcess> script;
  {
    const DisplayEnvironment env(std::map<std::string, std::string>{});
    script = start("/bin/bash", {VARNODEK_RUN_SCRIPT});
  }
  const std::string out = allLines(*script);
  EXPECT_EQ(script->waitExit(kWaitMs), 1);
  ::unsetenv("VARNODEK_BUILD_DIR");
  ::unsetenv("XDG_STATE_HOME");
  // The demo's settings and log live on in a folder of their own, not a temporary one.
  EXPECT_TRUE(std::filesystem::is_directory(state / "varnodek-demo" / "config" / "varnodek"));
  EXPECT_TRUE(std::filesystem::is_directory(state / "varnodek-demo" / "data"));
  // With the demo's grade profile, limits on capacity and self-discharge included.
  EXPECT_EQ(slurp(state / "varnodek-demo" / "config" / "varnodek" / "profiles.json"), slurp(VARNODEK_DEMO_PROFILES));
  // The simulator was there: it printed where it published the port.
  EXPECT_EQ(out.rfind("varnodek-sim: COM1 -> ", 0), 0u) << out;
  EXPECT_EQ(script->log(), kNoDisplayLine);
  const auto left = childrenNamed("varnodek-sim");
  EXPECT_TRUE(left.empty()) << "a simulator outlived run.sh: pid " << left.front();
  for (const auto& pid : left) {
    ::kill(std::stoi(pid), SIGKILL);
    ::waitpid(std::stoi(pid), nullptr, 0);
  }
}

}  // namespace
}  // namespace varnodek::e2e
