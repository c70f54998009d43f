// The ports check over real pseudo-terminals and the simulator: each slot's verdict, the
// program named for a held port, the port this program uses left alone, and the fix
// offered for each situation.
#include "serial/port_diagnosis.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTest>
#include <cerrno>
#include <ostream>
#include <string>

#include "protocol/frames.h"
#include "support/permissions_bind.h"
#include "support/port_scene.h"

namespace varnodek {

// Runs the ports check against a PortScene, which sets up the slots and lists the row expected for
// each, and then compares the rows found by slot. The check is run either in one blocking call to
// diagnosePorts or as a PortDiagnosisRun driven by the Qt event loop. Bytes waiting at the scene's
// pseudo-terminals tell whether a port was written to. The fix texts need no ports: they are
// tested on rows made by hand with rowWith. The PrintTo overloads stand in the namespaces of their
// types, where GoogleTest finds them by argument-dependent lookup.
void PrintTo(PortVerdict v, std::ostream* os) { *os << verdictText(v).toStdString(); }

namespace {

// The pointer leads into the caller's vector, so it holds only while that vector lives unchanged.
// A slot without a row gives null.
const PortDiagnosis* rowOf(const std::vector<PortDiagnosis>& rows, int slot) {
  for (const auto& r : rows)
    if (r.slot == slot) return &r;
  return nullptr;
}

TEST(PortDiagnosis, EachSlotGetsItsVerdictAndTheHolderIsNamed) {
  test::PortScene scene;
  ASSERT_TRUE(scene.ready()) << scene.problem;
  // Filled by the callback, to show that rows are reported in slot order while the check runs and
  // not just returned at the end.
  std::vector<int> order;
  const auto rows = diagnosePorts(scene.options(), [&](const PortDiagnosis& r) { order.push_back(r.slot); });

  ASSERT_EQ(rows.size(), static_cast<std::size_t>(kLastSlot));
  // Slots count from 1 and the vector from 0, so slot 3 must be the entry at index 2.
  for (int slot = kFirstSlot; slot <= kLastSlot; ++slot) EXPECT_EQ(order[static_cast<std::size_t>(slot - 1)], slot);
  for (const test::ExpectedRow& want : scene.expected()) {
    SCOPED_TRACE("COM" + std::to_string(want.slot));
    const PortDiagnosis* row = rowOf(rows, want.slot);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->label, "COM" + std::to_string(want.slot));
    EXPECT_EQ(row->verdict, want.verdict) << row->reason;
    if (want.holderPid) {
      ASSERT_TRUE(row->holder.has_value());
      EXPECT_EQ(row->holder->pid, *want.holderPid);
      EXPECT_EQ(row->holder->program, test::PortScene::kHolderProgram);
      // The operator needs the PID to find the program, so it has to appear in the fix and not
      // only in the holder field.
      EXPECT_TRUE(row->fix.contains(QString::number(*want.holderPid))) << row->fix.toStdString();
    } else {
      // The message is evaluated only when the expectation fails, that is when there is a holder,
      // so the empty optional is not dereferenced.
      EXPECT_FALSE(row->holder.has_value()) << row->holder->program;
    }
    // An answering instrument and a port in use here need nothing done. Comparing isEmpty() with
    // this flag checks both ways: no fix for these two, and some fix for every other verdict.
    const bool fine = want.verdict == PortVerdict::kInstrument || want.verdict == PortVerdict::kInUseHere;
    EXPECT_EQ(row->fix.isEmpty(), fine) << row->fix.toStdString();
  }
  // The link's target is reported even though nothing exists there, so the operator can see which
  // device is gone.
  EXPECT_EQ(rowOf(rows, test::PortScene::kMissing)->linkTarget, (scene.home.path() / "unplugged-ttyUSB0").string());
  // The path shown is the configured link, not the pseudo-terminal it resolves to.
  EXPECT_EQ(rowOf(rows, test::PortScene::kOwn)->devicePath, scene.home.linkPath(test::PortScene::kOwn).string());
  EXPECT_EQ(rowOf(rows, kLastSlot)->devicePath, "");
  // The port this program is linked through is not written to, even by another name.
  EXPECT_TRUE(scene.own.readAvailable().empty());
  // The silent one was asked, as the scan asks.
  EXPECT_EQ(scene.silent.readAvailable().size(), kRequestFrameSize);
}

TEST(PortDiagnosis, OwnPortBySlotIsNotOpened) {
  test::PortScene scene;
  ASSERT_TRUE(scene.ready()) << scene.problem;
  PortDiagnosisOptions options = scene.options();
  // With the device cleared, the slot number alone must mark the port as this program's own. The
  // silent port is chosen because a probe would leave a request waiting in it, so an empty read
  // proves that it was left alone.
  options.ownDevice.clear();
  options.ownSlot = test::PortScene::kNoAnswer;
  const auto rows = diagnosePorts(options);
  EXPECT_EQ(rowOf(rows, test::PortScene::kNoAnswer)->verdict, PortVerdict::kInUseHere);
  EXPECT_TRUE(scene.silent.readAvailable().empty());
  // Without the device named, its other slot is probed like any other.
  EXPECT_EQ(rowOf(rows, test::PortScene::kOwn)->verdict, PortVerdict::kNoAnswer);
}

TEST(PortDiagnosis, UnreadablePseudoTerminalIsAPermissionProblem) {
  const test::PermissionsBind permissions;
  // Permission bits do not stop a privileged process such as root. There the open would succeed
  // and the verdict would be a different one, so the test is skipped.
  if (!permissions.binds()) GTEST_SKIP() << "cannot make file permissions bind this process";
  test::ConfigHome home;
  test::Pty locked;
  // Mode 0 makes opening the slave side fail with EACCES, while the test keeps the master side.
  ASSERT_EQ(::chmod(locked.slavePath().c_str(), 0), 0) << std::strerror(errno);
  home.link(2, locked.slavePath());
  PortDiagnosisOptions options(test::kSceneAnswerWait);
  // Both roots point into the scratch home, so that the result does not depend on the
  // configuration and devices of the machine running the test.
  options.roots.configHome = home.path();
  options.roots.devDir = home.path() / "dev";
  const auto rows = diagnosePorts(options);
  const PortDiagnosis* row = rowOf(rows, 2);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->verdict, PortVerdict::kPermissionDenied) << row->reason;
  EXPECT_EQ(row->error, EACCES);
  EXPECT_TRUE(row->fix.contains(QStringLiteral("dialout"))) << row->fix.toStdString();
}

TEST(PortDiagnosis, CancelledRunReportsNothingMore) {
  test::PortScene scene;
  ASSERT_TRUE(scene.ready()) << scene.problem;
  PortDiagnosisRun run(scene.options());
  int rows = 0;
  bool finished = false;
  run.onRow = [&](const PortDiagnosis&) { ++rows; };
  run.onFinished = [&] { finished = true; };
  // Stopped while the instrument's slot is being asked.
  run.onProbing = [&](int slot) {
    if (slot == test::PortScene::kNoAnswer) run.cancel();
  };
  run.start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !run.running(); }, test::kSceneWaitMs));
  // One more turn of the event loop delivers anything still queued, so a late row or finish would
  // be seen by the checks below.
  QTest::qWait(0);
  // Only the slots before the cancelled one were reported: if that were slot 4, there would be 3
  // rows.
  EXPECT_EQ(rows, test::PortScene::kNoAnswer - 1);
  EXPECT_FALSE(finished);
}

// --- the fix offered for each situation ---

struct FixCase {
  // Becomes part of the test's name, so it must be unique in the suite and made of letters and
  // digits.
  const char* name;
  PortDiagnosis row;
  const char* says;  // a part of the fix the operator needs
};

void PrintTo(const FixCase& c, std::ostream* os) { *os << c.name; }

// The slot and device path are fixed, so the expected texts can name /dev/ttyUSB0. The arguments
// are the fields that the cases vary.
PortDiagnosis rowWith(PortVerdict v, std::optional<PortHolder> holder = {}, int error = 0,
                      DialoutMembership dialout = DialoutMembership::kUnknown, std::string linkTarget = {}) {
  PortDiagnosis r;
  r.slot = 3;
  r.label = "COM3";
  r.devicePath = "/dev/ttyUSB0";
  r.verdict = v;
  r.holder = std::move(holder);
  r.error = error;
  r.dialout = dialout;
  r.linkTarget = std::move(linkTarget);
  return r;
}

class FixTextTest : public ::testing::TestWithParam<FixCase> {};

// The fix is worked out from the row alone, without touching a port, and must stay on one line.
TEST_P(FixTextTest, OneLineThatSaysWhatToDo) {
  const QString fix = fixText(GetParam().row);
  EXPECT_TRUE(fix.contains(QString::fromUtf8(GetParam().says))) << fix.toStdString();
  EXPECT_FALSE(fix.contains(QLatin1Char('\n')));
}

using V = PortVerdict;
using D = DialoutMembership;

// Many neighbouring cases share a verdict and differ in one field, which shows what the advice
// depends on. A busy port held by gpsd gives its name and PID, one held by ModemManager gives the
// command that stops it, and one with no known holder gives the fuser command to find out.
INSTANTIATE_TEST_SUITE_P(
    Situations, FixTextTest,
    ::testing::Values(
        FixCase{"NoDevice", rowWith(V::kNoDevice), "ls /dev/ttyUSB*"},
        FixCase{"DanglingLink", rowWith(V::kMissing, {}, 0, D::kUnknown, "/dev/ttyUSB7"), "/dev/ttyUSB7"},
        FixCase{"MissingDevice", rowWith(V::kMissing), "插上USB串口适配器"},
        FixCase{"NotInDialout", rowWith(V::kPermissionDenied, {}, EACCES, D::kNotMember),
                "sudo usermod -aG dialout $USER"},
        FixCase{"NoDialoutGroupHere", rowWith(V::kPermissionDenied, {}, EACCES, D::kUnknown), "dialout"},
        FixCase{"JoinedButNotLoggedInAgain", rowWith(V::kPermissionDenied, {}, EACCES, D::kNotYetActive), "重新登录"},
        FixCase{"InDialoutYetRefused", rowWith(V::kPermissionDenied, {}, EACCES, D::kActive), "ls -l /dev/ttyUSB0"},
        FixCase{"ModemManager", rowWith(V::kBusy, PortHolder{812, "ModemManager"}), "systemctl stop ModemManager"},
        FixCase{"Brltty", rowWith(V::kBusy, PortHolder{77, "brltty"}), "apt remove brltty"},
        FixCase{"Terminal", rowWith(V::kBusy, PortHolder{5150, "minicom"}), "串口终端 minicom（PID 5150）"},
        FixCase{"AnotherVarnodek", rowWith(V::kBusy, PortHolder{9, "varnodek-cli"}), "另一个 Varnodek"},
        FixCase{"OtherProgram", rowWith(V::kBusy, PortHolder{31, "gpsd"}), "gpsd（PID 31）"},
        FixCase{"HolderUnknown", rowWith(V::kBusy, {}, EBUSY), "sudo fuser -v /dev/ttyUSB0"},
        FixCase{"NoHardwareBehindTheName", rowWith(V::kCannotOpen, {}, EIO), "没有串口硬件"},
        FixCase{"SilentPort", rowWith(V::kNoAnswer), "仪器已开机"},
        FixCase{"SilentPortReadByAnother", rowWith(V::kNoAnswer, PortHolder{44, "cat"}), "cat（PID 44）"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace varnodek
