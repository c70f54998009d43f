// Finding who holds a device, against a fake /proc and lock folders made of ordinary files
// and links: by open file (whatever path it was opened by), by lock file, never oneself.
#include "serial/port_holder.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

namespace varnodek {
namespace {

namespace fs = std::filesystem;

// Each case gets a fresh Machine in a temporary folder, where setUp adds processes, open files and
// lock files as plain files and links. The case may choose another path to ask about, and
// findPortHolder then searches with the folders and own PID from Machine::search(). The result is
// compared with the expected holder, or with nullopt for nobody. No real process or device is
// involved. The naming of lock files is checked apart, since the cases rely on lockFileName to
// place theirs.
constexpr long kSelf = 100;
// The lock file cases spell this number out as text, so changing it here means changing it there
// too.
constexpr long kOther = 4242;

// A scratch machine: the device (a plain file stands in), a /proc and a lock folder.
struct Machine {
  // Removes the whole tree when the Machine goes, and every other path is derived from it.
  QTemporaryDir dir;
  fs::path root() const { return dir.path().toStdString(); }
  fs::path device() const { return root() / "dev" / "ttyUSB0"; }
  fs::path proc() const { return root() / "proc"; }
  fs::path locks() const { return root() / "lock"; }

  Machine() {
    fs::create_directories(root() / "dev");
    fs::create_directories(proc());
    fs::create_directories(locks());
    std::ofstream(device()) << "";
    // The searching process is always present, so the cases about its own hold need to add only
    // the open file or the lock.
    process(kSelf, "varnodek\n");
  }
  // Must come before opens() for the same PID, because it creates the fd folder that the link goes
  // into. As in the real /proc, comm ends with a newline, which the expected names do not have.
  void process(long pid, const std::string& comm) {
    fs::create_directories(proc() / std::to_string(pid) / "fd");
    std::ofstream(proc() / std::to_string(pid) / "comm", std::ios::binary) << comm;
  }
  // As in /proc, the link is named by the descriptor number and leads to the opened file. The
  // target need not exist.
  void opens(long pid, int fd, const fs::path& target) {
    fs::create_symlink(target, proc() / std::to_string(pid) / "fd" / std::to_string(fd));
  }
  void lock(const std::string& name, const std::string& text) {
    std::ofstream(locks() / name, std::ios::binary) << text;
  }
  HolderSearch search() const {
    HolderSearch s;
    s.procDir = proc();
    // The first folder does not exist, so every case with a lock file also shows that a missing
    // folder is passed over and the next one still searched.
    s.lockDirs = {root() / "no-such-folder", locks()};
    // Stands in for the real PID, so that process 100 counts as oneself.
    s.selfPid = kSelf;
    return s;
  }
};

struct HolderCase {
  const char* name;
  std::function<void(Machine&)> setUp;
  // Asked about this path (default: the device itself).
  std::function<fs::path(const Machine&)> askedFor;
  std::optional<PortHolder> expected;
};

void PrintTo(const HolderCase& c, std::ostream* os) { *os << c.name; }

class PortHolderTest : public ::testing::TestWithParam<HolderCase> {};

TEST_P(PortHolderTest, NamesTheOtherProgramOrNobody) {
  Machine m;
  GetParam().setUp(m);
  // An empty askedFor means the device. It is called after setUp, so the path is made on the
  // finished machine.
  const fs::path asked = GetParam().askedFor ? GetParam().askedFor(m) : m.device();
  EXPECT_EQ(findPortHolder(asked, m.search()), GetParam().expected);
}

fs::path linkToDevice(const Machine& m) {
  const fs::path link = m.root() / "com2";
  // Creating a link that already exists would throw, so a second call for the same machine reuses
  // the first one.
  if (!fs::is_symlink(link)) fs::create_symlink(m.device(), link);
  return link;
}

// The stale lock names 4242 without a process folder for it, and the own lock names 100, which is
// kSelf. Neither counts as a holder.
INSTANTIATE_TEST_SUITE_P(
    Machines, PortHolderTest,
    ::testing::Values(
        HolderCase{"OpenFile",
                   [](Machine& m) {
                     m.process(kOther, "ModemManager\n");
                     m.opens(kOther, 7, m.device());
                   },
                   {},
                   PortHolder{kOther, "ModemManager"}},
        HolderCase{"OpenedByAnotherPathToTheSameDevice",
                   [](Machine& m) {
                     m.process(kOther, "minicom\n");
                     // The descriptor leads to com2 and com2 to the device, so comparing the link
                     // text with the path asked for would miss it.
                     m.opens(kOther, 3, linkToDevice(m));
                   },
                   {},
                   PortHolder{kOther, "minicom"}},
        HolderCase{"AskedByLinkWhileOpenedByDevice",
                   [](Machine& m) {
                     m.process(kOther, "brltty\n");
                     m.opens(kOther, 5, m.device());
                   },
                   linkToDevice, PortHolder{kOther, "brltty"}},
        HolderCase{"OtherFilesOnly",
                   [](Machine& m) {
                     m.process(kOther, "bash\n");
                     std::ofstream(m.root() / "other") << "";
                     m.opens(kOther, 0, m.root() / "other");
                     // A descriptor whose target is gone must be passed over without ending the
                     // search in an error.
                     m.opens(kOther, 1, m.root() / "gone");
                   },
                   {},
                   std::nullopt},
        HolderCase{"OwnOpenFileIsNotAHold", [](Machine& m) { m.opens(kSelf, 9, m.device()); }, {}, std::nullopt},
        HolderCase{"NotAProcessFolder",
                   [](Machine& m) {
                     // The name begins with digits, so a lenient conversion would read 4242 and
                     // then find the device open. The whole name has to be a number.
                     fs::create_directories(m.proc() / "4242x" / "fd");
                     fs::create_symlink(m.device(), m.proc() / "4242x" / "fd" / "3");
                   },
                   {},
                   std::nullopt},
        HolderCase{"LockFileOfALiveProcess",
                   [](Machine& m) {
                     m.process(kOther, "picocom\n");
                     // The PID is padded with spaces to ten characters, the traditional form of
                     // serial lock files. No descriptor is open, so the lock alone names the
                     // holder.
                     m.lock(lockFileName(m.device().string()), "      4242\n");
                   },
                   {},
                   PortHolder{kOther, "picocom"}},
        HolderCase{"QtLockFileForTheResolvedDevice",
                   [](Machine& m) {
                     m.process(kOther, "varnodek-cli\n");
                     // The PID is on the first line and the lines after it must not spoil reading
                     // it. The lock is named after the device while the question is about com2, so
                     // the link has to be resolved before the lock name is built.
                     m.lock(lockFileName(m.device().string()), "4242\nvarnodek-cli\nhost\n");
                   },
                   linkToDevice, PortHolder{kOther, "varnodek-cli"}},
        HolderCase{
            "StaleLockFile", [](Machine& m) { m.lock(lockFileName(m.device().string()), "4242\n"); }, {}, std::nullopt},
        HolderCase{
            "OwnLockFile", [](Machine& m) { m.lock(lockFileName(m.device().string()), "100\n"); }, {}, std::nullopt},
        HolderCase{"GarbledLockFile",
                   [](Machine& m) {
                     m.process(kOther, "x\n");
                     // The length is given because the text contains zero bytes, at which a plain
                     // C string would end.
                     m.lock(lockFileName(m.device().string()), std::string("\x92\x10\0\0", 4));
                   },
                   {},
                   std::nullopt},
        HolderCase{"NameIsShownAsPrintableTextOnly",
                   [](Machine& m) {
                     // Only the escape byte is dropped and the printable characters after it stay,
                     // so a process name cannot send control sequences to a terminal.
                     m.process(kOther, "ev\x1b[31mil\n");
                     m.opens(kOther, 4, m.device());
                   },
                   {},
                   PortHolder{kOther, "ev[31mil"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A leading /dev/ is dropped and each remaining slash becomes an underscore. A path outside /dev
// keeps all its parts, so its first slash gives the underscore right after the prefix.
TEST(LockFileName, AsQSerialPortNamesIt) {
  EXPECT_EQ(lockFileName("/dev/ttyUSB0"), "LCK..ttyUSB0");
  EXPECT_EQ(lockFileName("/dev/pts/3"), "LCK..pts_3");
  EXPECT_EQ(lockFileName("/home/a/.config/varnodek/com2"), "LCK.._home_a_.config_varnodek_com2");
}

}  // namespace
}  // namespace varnodek
