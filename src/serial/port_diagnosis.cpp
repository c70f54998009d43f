// The ports check: each slot mapped, stat'ed, opened through the serial component as the
// scan opens it, a refusal explained by a plain open's errno, a hold traced in /proc.
#include "serial/port_diagnosis.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "protocol/frames.h"
#include "protocol/reply.h"

namespace varnodek {

namespace {

namespace fs = std::filesystem;

const char* const kDialoutGroup = "dialout";

// The texts' translation context, named so the translation tools find each one.
struct PortText {
  Q_DECLARE_TR_FUNCTIONS(PortDiagnosis)
};
QString fromUtf8(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Asks the running process for its groups first and the account database second; a user found only
// in the second has yet to log in again.
DialoutMembership dialoutMembership() {
  const group* g = ::getgrnam(kDialoutGroup);
  if (g == nullptr) return DialoutMembership::kUnknown;
  const gid_t dialout = g->gr_gid;
  // Checked apart from the list below, since getgroups need not include the effective group.
  if (::getegid() == dialout) return DialoutMembership::kActive;
  const int n = ::getgroups(0, nullptr);
  if (n > 0) {
    std::vector<gid_t> groups(static_cast<std::size_t>(n));
    // The count can change between the two calls; the list is used only when it has the size first
    // reported.
    if (::getgroups(n, groups.data()) == n)
      for (const gid_t id : groups)
        if (id == dialout) return DialoutMembership::kActive;
  }
  const passwd* pw = ::getpwuid(::geteuid());
  if (pw == nullptr) return DialoutMembership::kNotMember;
  // A user's primary group is normally not repeated in the group's member list, so it needs a test
  // of its own.
  if (pw->pw_gid == dialout) return DialoutMembership::kNotYetActive;
  for (char** member = g->gr_mem; member != nullptr && *member != nullptr; ++member)
    if (std::strcmp(*member, pw->pw_name) == 0) return DialoutMembership::kNotYetActive;
  return DialoutMembership::kNotMember;
}

bool isOneOf(const std::string& name, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (name == n) return true;
  return false;
}

QString holderFix(const PortHolder& h) {
  const QString who = PortText::tr("%1（PID %2）").arg(fromUtf8(h.program)).arg(h.pid);
  if (h.program == "ModemManager")
    return PortText::tr("%1 占用此端口：sudo systemctl stop ModemManager，不用调制解调器时可卸载它").arg(who);
  if (h.program == "brltty") return PortText::tr("盲文终端服务 %1 占用此端口：sudo apt remove brltty，再重新插上适配器").arg(who);
  if (isOneOf(h.program, {"screen", "minicom", "picocom", "cu", "tio", "putty", "microcom", "gtkterm", "cutecom",
                          "moserial", "socat", "tmux: server"}))
    return PortText::tr("串口终端 %1 占用此端口：退出该程序").arg(who);
  // Matched by prefix, so it takes in each program whose name begins this way; the names above
  // must match whole.
  if (h.program.starts_with("varnodek")) return PortText::tr("另一个 Varnodek 程序 %1 正在使用此端口：关闭它").arg(who);
  return PortText::tr("程序 %1 占用此端口：关闭该程序").arg(who);
}

}  // namespace

QString verdictText(PortVerdict verdict) {
  switch (verdict) {
    case PortVerdict::kNoDevice: return PortText::tr("无设备");
    case PortVerdict::kMissing: return PortText::tr("设备不存在");
    case PortVerdict::kPermissionDenied: return PortText::tr("无权限");
    case PortVerdict::kBusy: return PortText::tr("被占用");
    case PortVerdict::kCannotOpen: return PortText::tr("无法打开");
    case PortVerdict::kNoAnswer: return PortText::tr("无应答");
    case PortVerdict::kInstrument: return PortText::tr("找到仪器");
    case PortVerdict::kInUseHere: return PortText::tr("本程序使用中");
  }
  return {};
}

// Works from the finished row: the verdict picks the text, and dialout, error, holder and
// linkTarget refine it, so those have to be filled in first.
QString fixText(const PortDiagnosis& row) {
  const QString path = fromUtf8(row.devicePath);
  switch (row.verdict) {
    case PortVerdict::kNoDevice:
      return PortText::tr("未发现串口设备：插上USB串口适配器，用 ls /dev/ttyUSB* /dev/ttyACM* 查看，或建立 comN 链接");
    case PortVerdict::kMissing:
      // For a dangling link the target is named, as that is the path that is absent; the link
      // itself exists.
      if (!row.linkTarget.empty())
        return PortText::tr("链接指向的 %1 不存在：插上适配器，或把链接改到 ls /dev/ttyUSB* 列出的设备")
            .arg(fromUtf8(row.linkTarget));
      return PortText::tr("%1 不存在：插上USB串口适配器，用 ls /dev/ttyUSB* 查看").arg(path);
    case PortVerdict::kPermissionDenied:
      switch (row.dialout) {
        case DialoutMembership::kNotYetActive: return PortText::tr("已加入 dialout 组，但要注销并重新登录才生效");
        case DialoutMembership::kActive: return PortText::tr("已在 dialout 组中，但设备权限仍不允许：用 ls -l %1 查看").arg(path);
        case DialoutMembership::kUnknown:
        case DialoutMembership::kNotMember: break;
      }
      return PortText::tr("加入 dialout 组：sudo usermod -aG dialout $USER，然后注销并重新登录");
    case PortVerdict::kBusy:
      if (row.holder) return holderFix(*row.holder);
      return PortText::tr("另一程序占用此端口（常见：ModemManager、brltty、串口终端）：关闭它；sudo fuser -v %1 可查出是谁")
          .arg(path);
    case PortVerdict::kCannotOpen:
      if (row.error == EIO || row.error == ENXIO || row.error == ENODEV)
        return PortText::tr("此设备后面没有串口硬件：插上USB串口适配器，或把 comN 链接指向它");
      return PortText::tr("系统拒绝打开此设备：重新插拔适配器，检查驱动");
    case PortVerdict::kNoAnswer:
      // The port opened for the probe, yet another process was found with it open as well.
      if (row.holder)
        return PortText::tr("仪器没有应答；%1（PID %2）也打开了此端口，可能读走了应答：关闭该程序")
            .arg(fromUtf8(row.holder->program))
            .arg(row.holder->pid);
      return PortText::tr("端口正常，但仪器没有应答：确认仪器已开机、连线接好，或仪器接在别的端口上");
    case PortVerdict::kInstrument:
    case PortVerdict::kInUseHere: return {};
  }
  return {};
}

PortDiagnosisRun::PortDiagnosisRun(PortDiagnosisOptions options, QObject* parent)
    : QObject(parent), options_(std::move(options)) {
  answerTimer_.setSingleShot(true);
  // The timeout carries no probe number; cancel and probeEnded stop the timer, and probeEnded does
  // nothing when no probe is pending.
  connect(&answerTimer_, &QTimer::timeout, this, [this] { probeEnded(false); });
}

PortDiagnosisRun::~PortDiagnosisRun() { cancel(); }

// Safe to call during a pass: cancel drops the old one and moves probe_ on, and the queued step
// runs only if its number is still current. Two calls in a row therefore start one pass.
void PortDiagnosisRun::start() {
  cancel();
  rows_.clear();
  slot_ = kFirstSlot;
  running_ = true;
  QMetaObject::invokeMethod(
      this,
      [this, probe = probe_] {
        if (probe == probe_) nextSlot();
      },
      Qt::QueuedConnection);
}

// Raising probe_ disarms the steps already queued on the event loop, which cannot be taken back;
// clearing the handler and closing the port stop new ones from arising.
void PortDiagnosisRun::cancel() {
  ++probe_;
  answerTimer_.stop();
  port_.setReceiveHandler(nullptr);
  port_.StopComm();
  probing_.reset();
  running_ = false;
}

void PortDiagnosisRun::nextSlot() {
  if (!running_) return;
  if (slot_ > kLastSlot) {
    // Cleared before the callback, so onFinished sees the pass as over and may start another.
    running_ = false;
    if (onFinished) onFinished();
    return;
  }
  PortDiagnosis row;
  row.slot = slot_;
  row.label = portLabel(slot_);
  if (onProbing) onProbing(slot_);
  // onProbing may have called cancel; the port must not be opened after that.
  if (!running_) return;
  if (inspect(row)) {
    // The request is already out by now, but echo and timeout are both handled on a later turn of
    // the event loop, so probeEnded finds the row here.
    probing_ = std::move(row);
    return;
  }
  finishRow(std::move(row));
}

bool PortDiagnosisRun::inspect(PortDiagnosis& row) {
  const std::string name = portName(row.slot);
  row.devicePath = devicePathFor(name, options_.roots);
  if (row.devicePath.empty()) {
    row.verdict = PortVerdict::kNoDevice;
    row.reason = "no device";
    return false;
  }
  std::error_code ec;
  // Read before the stat below, which follows links and fails on a dangling one; that row still
  // needs linkTarget for its fix.
  if (fs::is_symlink(row.devicePath, ec)) row.linkTarget = fs::read_symlink(row.devicePath, ec).string();
  struct stat st {};
  if (::stat(row.devicePath.c_str(), &st) != 0) {
    row.verdict = PortVerdict::kMissing;
    row.reason = std::strerror(errno);
    return false;
  }
  const bool ownSlot = options_.ownSlot && *options_.ownSlot == row.slot;
  const bool ownDevice = !options_.ownDevice.empty() &&
                         (options_.ownDevice == row.devicePath || sameDevice(options_.ownDevice, row.devicePath));
  // Decided before anything is opened, as a probe would disturb the link in use. The device is
  // compared as well as the slot, because two slots can lead to one device, such as a comN link
  // and the ttyUSB it points to.
  if (ownSlot || ownDevice) {
    row.verdict = PortVerdict::kInUseHere;
    return false;
  }

  // Opened exactly as the scan opens it, lock file and exclusive mode included.
  port_.setDeviceOverride(row.devicePath);
  port_.setCommName(name);
  port_.StartComm();
  if (port_.isOpen()) {
    const unsigned probe = ++probe_;
    port_.setReceiveHandler([this, probe](const std::uint8_t* bytes, std::uint16_t length) {
      RxBuffer buf{};
      // Anything but a fitting link echo is dropped without ending the probe; the timer keeps
      // running and a proper echo may still come.
      if (!takeIn(buf, bytes, length) || !replyFits(length, FunLink) || !isLinkEcho(buf, kDeviceAddr)) return;
      // Not inside the port's own delivery: the port is closed next.
      QMetaObject::invokeMethod(
          this,
          [this, probe] {
            if (probe == probe_) probeEnded(true);
          },
          Qt::QueuedConnection);
    });
    const RequestFrame frame = linkRequest(kDeviceAddr).frame();
    // Set before the request is written, so the expected length is in place when the reply
    // arrives.
    port_.expectReply(layout::link::kSize);
    port_.WriteCommData(frame.data(), static_cast<std::uint16_t>(frame.size()));
    answerTimer_.start(options_.answerWait);
    return true;
  }
  const std::string qtReason = port_.lastError();
  port_.StopComm();

  // The serial component's words do not tell a lock from a permission problem; a plain
  // open's errno does.
  const int fd = ::open(row.devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  // Taken at once, since isatty and close can overwrite errno.
  row.error = fd < 0 ? errno : 0;
  const bool terminal = fd >= 0 && ::isatty(fd) == 1;
  if (fd >= 0) ::close(fd);
  if (row.error == EACCES || row.error == EPERM) {
    row.verdict = PortVerdict::kPermissionDenied;
    row.reason = std::strerror(row.error);
    row.dialout = dialoutMembership();
  } else if (row.error == EBUSY || (row.error == 0 && terminal)) {
    // EBUSY: held in exclusive mode; an open that works here but not for the serial
    // component: another program holds its lock file.
    row.verdict = PortVerdict::kBusy;
    // When the plain open worked there is no errno to put into words, so the serial component's
    // own message is used.
    row.reason = row.error == EBUSY ? std::string(std::strerror(EBUSY)) : qtReason;
    row.holder = findPortHolder(row.devicePath, options_.holders);
  } else if (row.error == 0) {
    row.verdict = PortVerdict::kCannotOpen;
    row.reason = "not a serial device (" + qtReason + ")";
  } else {
    row.verdict = PortVerdict::kCannotOpen;
    row.reason = std::string(std::strerror(row.error)) + " (" + qtReason + ")";
  }
  return false;
}

// Ends the pending probe, whether by echo or by timeout. Whichever comes first empties probing_
// and raises probe_, so the other finds nothing to do.
void PortDiagnosisRun::probeEnded(bool answered) {
  if (!probing_) return;
  ++probe_;
  answerTimer_.stop();
  port_.setReceiveHandler(nullptr);
  port_.StopComm();
  PortDiagnosis row = std::move(*probing_);
  // Moving the row out leaves the optional engaged; without the reset the guard at the top would
  // let a second call through.
  probing_.reset();
  row.verdict = answered ? PortVerdict::kInstrument : PortVerdict::kNoAnswer;
  // Someone else reading the line takes the answer before we see it.
  if (!answered) row.holder = findPortHolder(row.devicePath, options_.holders);
  finishRow(std::move(row));
}

void PortDiagnosisRun::finishRow(PortDiagnosis row) {
  row.fix = fixText(row);
  rows_.push_back(row);
  ++slot_;
  // Remembered before onRow runs, since that callback may cancel or restart the pass. After a
  // restart running_ is true again, and only the changed number shows that this pass must not
  // queue another step.
  const unsigned probe = probe_;
  if (onRow) onRow(rows_.back());
  // Each slot on a turn of its own, so a window redraws between them.
  if (running_ && probe == probe_)
    QMetaObject::invokeMethod(
        this,
        [this, probe] {
          if (probe == probe_) nextSlot();
        },
        Qt::QueuedConnection);
}

std::vector<PortDiagnosis> diagnosePorts(PortDiagnosisOptions options,
                                         const std::function<void(const PortDiagnosis&)>& onRow) {
  PortDiagnosisRun run(std::move(options));
  QEventLoop loop;
  run.onRow = onRow;
  run.onFinished = [&] { loop.quit(); };
  // start only queues the first step, so onFinished cannot fire before exec is running; a quit
  // sent earlier would be lost and the loop would never end.
  run.start();
  loop.exec();
  return run.rows();
}

}  // namespace varnodek
