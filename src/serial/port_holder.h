// Which other program has a serial device open: its open files in /proc, else the lock
// file it left (QSerialPort, minicom and the like write LCK..name with their PID).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace varnodek {

struct PortHolder {
  long pid = 0;
  // /proc/PID/comm, printable ASCII only: shown, never run.
  std::string program;
  bool operator==(const PortHolder&) const = default;
};

// Where the holder is looked for; tests point both at folders of their own.
struct HolderSearch {
  std::filesystem::path procDir = "/proc";
  // QSerialPort's candidates, the usual first.
  std::vector<std::filesystem::path> lockDirs = {"/var/lock",  "/run/lock", "/var/spool/locks", "/var/spool/uucp",
                                                 "/etc/locks", "/tmp",      "/var/tmp"};
  // Never reported: the asking program's own files are not another program's hold.
  long selfPid = -1;  // -1: this process
};

// The first other process with the device open (by device identity, so a link, a
// /dev/serial/by-id name and the device itself are the same), else a live process named
// by a lock file for the path or for the device it resolves to. Unreadable entries (other
// users' processes, as a normal user) are passed over.
std::optional<PortHolder> findPortHolder(const std::filesystem::path& device, const HolderSearch& where);

// The name a lock file for this path takes: "LCK..ttyUSB0" for /dev/ttyUSB0, slashes of
// other paths as underscores ("LCK.._tmp_x_com2"), as QSerialPort names it.
std::string lockFileName(const std::string& path);

// True when both paths open the same device (or file); false when either is missing.
bool sameDevice(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace varnodek
