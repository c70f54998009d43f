// Why the instrument is or is not found: for each of COM1..COM16 the device it maps to, and
// whether that is missing, cannot be opened (and why, and who holds it), opens without an
// answer, or answers; with the fix in one line. Shared by varnodek-cli ports and the window.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "serial/port_holder.h"
#include "serial/port_names.h"
#include "serial/serial_comm.h"

namespace varnodek {

enum class PortVerdict {
  kNoDevice,          // the slot maps to nothing: no comN link and not that many serial devices
  kMissing,           // the mapped path does not exist (a comN link to an unplugged adapter)
  kPermissionDenied,  // the system refuses this user
  kBusy,              // another program has it open (or locked)
  kCannotOpen,        // any other refusal: no hardware behind it, not a serial device
  kNoAnswer,          // it opens, but nothing answers the link request
  kInstrument,        // the instrument echoed the link request
  kInUseHere,         // this program is linked through it: not probed
};

// For a permission problem: where the user stands with the dialout group.
enum class DialoutMembership {
  kUnknown,  // no such group here
  kNotMember,
  kNotYetActive,  // listed in the group, but this login started before
  kActive,        // already a member: the device's own permissions are at fault
};

struct PortDiagnosis {
  int slot = 0;
  std::string label;       // "COM3"
  std::string devicePath;  // what the slot opens; empty: nothing
  std::string linkTarget;  // where a comN link points, when the path is one
  PortVerdict verdict = PortVerdict::kNoDevice;
  std::string reason;  // the system's or the serial component's own words
  int error = 0;       // errno of a plain open of the path; 0 when that opened
  std::optional<PortHolder> holder;
  DialoutMembership dialout = DialoutMembership::kUnknown;
  QString fix;  // one line for the operator; empty when there is nothing to fix
};

struct PortDiagnosisOptions {
  // How long a port that opens is given to answer (the scan's interval).
  explicit PortDiagnosisOptions(std::chrono::milliseconds wait) : answerWait(wait) {}

  std::chrono::milliseconds answerWait;
  PortRoots roots = PortRoots::fromEnvironment();
  HolderSearch holders;
  // The port this program is linked through: reported as kInUseHere, never opened.
  std::optional<int> ownSlot;
  std::string ownDevice;
};

// The operator's words for a verdict and the one-line fix for a row (Chinese, the
// program's source language).
QString verdictText(PortVerdict verdict);
QString fixText(const PortDiagnosis& row);

// One pass over COM1..COM16, a slot at a time on the event loop: rows come in slot order
// as each is known; a port that opens is asked for the link and given answerWait.
class PortDiagnosisRun : public QObject {
 public:
  explicit PortDiagnosisRun(PortDiagnosisOptions options, QObject* parent = nullptr);
  ~PortDiagnosisRun() override;

  std::function<void(int slot)> onProbing;  // a slot's check begins
  std::function<void(const PortDiagnosis& row)> onRow;
  std::function<void()> onFinished;

  // Begins on the next turn of the event loop.
  void start();
  // Closes a port being probed; no row or finish is reported after it.
  void cancel();
  bool running() const { return running_; }
  const std::vector<PortDiagnosis>& rows() const { return rows_; }

 private:
  void nextSlot();
  // Everything up to the link request; false when the row is already complete.
  bool inspect(PortDiagnosis& row);
  void probeEnded(bool answered);
  void finishRow(PortDiagnosis row);

  PortDiagnosisOptions options_;
  SerialComm port_;
  QTimer answerTimer_;
  std::vector<PortDiagnosis> rows_;
  std::optional<PortDiagnosis> probing_;
  int slot_ = kFirstSlot;
  bool running_ = false;
  // Bumped by each probe and by cancel, so a late echo or timer is ignored.
  unsigned probe_ = 0;
};

// The whole pass, the event loop turning until it is done; onRow sees each row as it comes.
std::vector<PortDiagnosis> diagnosePorts(PortDiagnosisOptions options,
                                         const std::function<void(const PortDiagnosis&)>& onRow = {});

}  // namespace varnodek
