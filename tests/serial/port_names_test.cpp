// The port-name mapping: which names are ports, and which device each slot opens, with
// a fake /dev of plain files and a temporary configuration home.
#include "serial/port_names.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>
#include <stdlib.h>

#include <fstream>
#include <optional>
#include <ostream>
#include <string>

#include "support/pty.h"

namespace varnodek {
namespace {

namespace fs = std::filesystem;

// One row of the name table. An empty slot means the name must be refused.
struct SlotCase {
  const char* name;
  std::optional<int> slot;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it must stay
// in the namespace of SlotCase.
void PrintTo(const SlotCase& c, std::ostream* os) {
  *os << '"' << c.name << "\" -> " << (c.slot ? std::to_string(*c.slot) : "none");
}

class PortSlotTest : public ::testing::TestWithParam<SlotCase> {};

TEST_P(PortSlotTest, ParsesOnlyTheNamesTheScanUses) { EXPECT_EQ(portSlot(GetParam().name), GetParam().slot); }

// The rows sit on both sides of each limit: COM9 and //./COM10 where the form changes, //./COM16
// and //./COM17 at the last slot. The row of many nines does not fit an int and must be refused
// rather than wrap to some slot.
INSTANTIATE_TEST_SUITE_P(
    Names, PortSlotTest,
    ::testing::Values(SlotCase{"COM1", 1}, SlotCase{"COM3", 3}, SlotCase{"COM9", 9}, SlotCase{"//./COM10", 10},
                      SlotCase{"//./COM12", 12}, SlotCase{"//./COM16", 16},
                      // Two-digit ports need the long form, one-digit ones the short.
                      SlotCase{"COM10", std::nullopt}, SlotCase{"COM12", std::nullopt},
                      SlotCase{"//./COM9", std::nullopt}, SlotCase{"//./COM17", std::nullopt},
                      SlotCase{"COM0", std::nullopt}, SlotCase{"COM03", std::nullopt}, SlotCase{"com3", std::nullopt},
                      SlotCase{"COM", std::nullopt}, SlotCase{"COM3 ", std::nullopt}, SlotCase{" COM3", std::nullopt},
                      SlotCase{"COM-1", std::nullopt}, SlotCase{"\\\\.\\COM12", std::nullopt},
                      SlotCase{"COM99999999999999999999", std::nullopt}, SlotCase{"", std::nullopt}));

// A fake machine: devices are empty files in dev/, overrides live under the config home.
class PortMappingTest : public ::testing::Test {
 protected:
  // The dev folder has to exist before addDevice() runs, because an output stream creates a file
  // but not its parent folder.
  void SetUp() override {
    roots_.configHome = home_.path();
    roots_.devDir = home_.path() / "dev";
    fs::create_directories(roots_.devDir);
  }

  void addDevice(const std::string& name) { std::ofstream(roots_.devDir / name).put('\0'); }
  std::string dev(const std::string& name) const { return (roots_.devDir / name).string(); }

  test::ConfigHome home_;
  // Passed to every lookup, so a test can point either folder elsewhere between two calls.
  PortRoots roots_;
};

// The numbers compare as numbers: ttyUSB2 comes before ttyUSB10, which plain text order would
// reverse.
TEST_F(PortMappingTest, SlotsCountUsbThenAcmThenSerialInNumericOrder) {
  // Created out of slot order on purpose, so a mapping that followed creation order would fail.
  for (const char* name : {"ttyS10", "ttyS11", "ttyS0", "ttyS1", "ttyS2", "ttyS3", "ttyS4", "ttyS5", "ttyS6", "ttyS7",
                           "ttyS8", "ttyS9", "ttyACM0", "ttyUSB10", "ttyUSB2"}) {
    addDevice(name);
  }
  // Names that only look like serial devices take no slot.
  for (const char* name : {"ttyUSB", "ttyUSB1a", "ttySAC0", "ttyAMA0", "tty0", "ttyS01", "console"}) addDevice(name);
  // A folder among the devices must not take a slot either.
  fs::create_directories(roots_.devDir / "serial" / "by-id");

  // Two USB, one ACM and twelve ttyS devices fill slots 1 to 15, so ttyS number n lands in slot n
  // + 4: ttyS8 is slot 12.
  const std::pair<const char*, const char*> expected[] = {
      {"COM1", "ttyUSB2"},    {"COM2", "ttyUSB10"},    {"COM3", "ttyACM0"},     {"COM4", "ttyS0"},
      {"COM5", "ttyS1"},      {"COM6", "ttyS2"},       {"COM9", "ttyS5"},       {"//./COM10", "ttyS6"},
      {"//./COM12", "ttyS8"}, {"//./COM14", "ttyS10"}, {"//./COM15", "ttyS11"},
  };
  for (const auto& [name, device] : expected) EXPECT_EQ(devicePathFor(name, roots_), dev(device)) << name;
  EXPECT_EQ(devicePathFor("//./COM16", roots_), "") << "only 15 devices exist";
  // Slot 12 does hold ttyS8, so the empty result comes from the short form of the name, not from a
  // lack of devices.
  EXPECT_EQ(devicePathFor("COM12", roots_), "") << "not a port name";
}

TEST_F(PortMappingTest, OverrideTakesTheSlotWhenItExistsOrIsALink) {
  addDevice("ttyUSB0");
  addDevice("ttyUSB1");
  addDevice("ttyUSB2");
  home_.link(1, dev("ttyUSB2"));               // a link to a device
  home_.link(2, home_.path() / "nowhere");     // a dangling link: claims the slot, cannot open
  std::ofstream(home_.linkPath(12)).put('x');  // a plain file is taken as it is

  // The result is the path of the link itself, not of the device it points to.
  EXPECT_EQ(devicePathFor("COM1", roots_), home_.linkPath(1).string());
  EXPECT_EQ(devicePathFor("COM2", roots_), home_.linkPath(2).string());
  // Overrides do not renumber the scan: ttyUSB2 keeps slot 3 as the third device although the link
  // of slot 1 also leads to it.
  EXPECT_EQ(devicePathFor("COM3", roots_), dev("ttyUSB2")) << "slot 3 has no override";
  EXPECT_EQ(devicePathFor("//./COM12", roots_), home_.linkPath(12).string());
  EXPECT_EQ(devicePathFor("//./COM11", roots_), "");
}

TEST_F(PortMappingTest, MissingFoldersMeanNoDeviceAndNoError) {
  roots_.devDir = home_.path() / "absent-dev";
  EXPECT_EQ(devicePathFor("COM1", roots_), "");
  roots_.configHome = home_.path() / "absent-config";
  EXPECT_EQ(devicePathFor("COM1", roots_), "");
  // An empty config home means no overrides, and the scan still works. devDir must be set back
  // before addDevice(), which writes into it. The lone ttyACM4 gets slot 1, since device numbers
  // only order the devices and leave no gaps.
  roots_.configHome.clear();
  roots_.devDir = home_.path() / "dev";
  addDevice("ttyACM4");
  EXPECT_EQ(devicePathFor("COM1", roots_), dev("ttyACM4"));
}

TEST(PortRootsTest, ConfigHomeFollowsXdgThenHome) {
  // Copies the text, because a later setenv may invalidate the pointer from getenv. An unset
  // variable stays distinct from an empty one, so restore() knows whether to set or unset it.
  const auto saved = [](const char* name) {
    const char* value = ::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
  };
  const auto restore = [](const char* name, const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  };
  const auto xdg = saved("XDG_CONFIG_HOME");
  const auto home = saved("HOME");

  ::setenv("HOME", "/home/bench", 1);
  ::setenv("XDG_CONFIG_HOME", "/srv/cfg", 1);
  EXPECT_EQ(PortRoots::fromEnvironment().configHome, fs::path("/srv/cfg"));
  ::setenv("XDG_CONFIG_HOME", "", 1);
  // An empty value counts as unset, so the path falls back to HOME.
  EXPECT_EQ(PortRoots::fromEnvironment().configHome, fs::path("/home/bench/.config"));
  ::setenv("XDG_CONFIG_HOME", "relative/cfg", 1);  // ignored, as the base-directory rules say
  EXPECT_EQ(PortRoots::fromEnvironment().configHome, fs::path("/home/bench/.config"));
  ::unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(PortRoots::fromEnvironment().configHome, fs::path("/home/bench/.config"));
  EXPECT_EQ(PortRoots::fromEnvironment().devDir, fs::path("/dev"));
  // Without HOME the account's home directory, as for every other folder of ours.
  ::unsetenv("HOME");
  // The account database does not depend on HOME, so it gives the expected folder independently of
  // the environment.
  const passwd* account = ::getpwuid(::getuid());
  ASSERT_NE(account, nullptr);
  EXPECT_EQ(PortRoots::fromEnvironment().configHome, fs::path(account->pw_dir) / ".config");

  restore("XDG_CONFIG_HOME", xdg);
  restore("HOME", home);
}

}  // namespace
}  // namespace varnodek
