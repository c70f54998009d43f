// Line set-up for the simulator: pseudo-terminal or serial device in raw mode, and the comN link
// through which the host finds the pseudo-terminal.
#include "sim/line.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace varnodek::sim {

namespace {

// Takes the text from errno, so build the message straight after the failing call: a close or
// unlink in between could replace the cause.
std::string reason(const std::string& what) { return what + ": " + std::strerror(errno); }

// Raw 8N1 at 115200: no echo, no line editing, no character translation, no flow control.
bool makeRaw(int fd) {
  termios tio{};
  if (tcgetattr(fd, &tio) != 0) return false;
  cfmakeraw(&tio);
  // CSIZE is a mask over the size bits, so it is cleared before CS8 goes in. cfmakeraw leaves
  // CSTOPB, CRTSCTS and IXOFF as it found them, hence the explicit clearing.
  tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
  tio.c_cflag |= CS8 | CLOCAL | CREAD;
  tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  // VMIN 1: an empty non-blocking read says EAGAIN; with 0 it would return 0, which reads as hang-up.
  tio.c_cc[VMIN] = 1;
  tio.c_cc[VTIME] = 0;
  if (cfsetispeed(&tio, B115200) != 0 || cfsetospeed(&tio, B115200) != 0) return false;
  return tcsetattr(fd, TCSANOW, &tio) == 0;
}

bool makeNonBlocking(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  // F_SETFL replaces the whole set of status flags, so O_NONBLOCK is added to those just read.
  return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0 && fcntl(fd, F_SETFD, FD_CLOEXEC) == 0;
}

}  // namespace

OpenedLine openPtyLine() {
  int master = -1;
  int slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return {-1, {}, reason("openpty")};
  OpenedLine line;
  const char* name = ttyname(slave);
  if (name == nullptr) {
    line.error = reason("ttyname");
  } else if (!makeRaw(slave)) {
    line.error = reason("raw mode on the pseudo-terminal");
  } else if (!makeNonBlocking(master)) {
    line.error = reason("non-blocking pseudo-terminal");
  } else {
    line.path = name;
  }
  // With its only slave descriptor closed, the master reports a hang-up, which ptyPeerOpen takes
  // as no host until one opens the path.
  close(slave);
  // On failure fd stays -1, which is what callers test, so the master has to be closed here.
  if (!line.error.empty()) {
    close(master);
    return line;
  }
  line.fd = master;
  return line;
}

OpenedLine openSerialDevice(const std::string& path) {
  // O_NONBLOCK also keeps open from waiting for a carrier, since CLOCAL is only set later in
  // makeRaw.
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {-1, path, reason("cannot open " + path)};
  if (!isatty(fd) || !makeRaw(fd)) {
    OpenedLine failed{-1, path, reason(path + " is not a usable serial device")};
    close(fd);
    return failed;
  }
  tcflush(fd, TCIOFLUSH);
  return {fd, path, {}};
}

bool ptyPeerOpen(int masterFd) {
  // The zero timeout makes this a snapshot that never blocks; poll reports hang-up and errors even
  // though only POLLIN is asked for.
  pollfd p{masterFd, POLLIN, 0};
  if (poll(&p, 1, 0) < 0) return false;
  return (p.revents & (POLLHUP | POLLERR | POLLNVAL)) == 0;
}

void discardUnread(const std::string& slavePath) {
  // What the master wrote waits in the slave's input queue, so the slave is opened briefly to
  // flush it.
  const int fd = open(slavePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  tcflush(fd, TCIFLUSH);
  close(fd);
}

std::string linkDirectory() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/varnodek";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') return std::string(home) + "/.config/varnodek";
  return {};
}

std::string linkPathFor(const std::string& directory, int slot) { return directory + "/com" + std::to_string(slot); }

std::string publishLink(const std::string& linkPath, const std::string& target) {
  const std::filesystem::path link(linkPath);
  std::error_code ec;
  std::filesystem::create_directories(link.parent_path(), ec);
  if (ec) return "cannot create " + link.parent_path().string() + ": " + ec.message();

  struct stat st {};
  // lstat looks at the link itself, so one whose target is gone still counts as a link and gets
  // replaced.
  if (lstat(linkPath.c_str(), &st) == 0 && !S_ISLNK(st.st_mode))
    return linkPath + " exists and is not a symbolic link; not replacing it";

  // A fresh link renamed over the old one: the host never sees the slot missing.
  const std::string temporary = linkPath + ".sim" + std::to_string(getpid());
  // A leftover of the same name would make symlink fail with EEXIST.
  unlink(temporary.c_str());
  if (symlink(target.c_str(), temporary.c_str()) != 0) return reason("cannot create link " + temporary);
  if (rename(temporary.c_str(), linkPath.c_str()) != 0) {
    std::string problem = reason("cannot create link " + linkPath);
    unlink(temporary.c_str());
    return problem;
  }
  return {};
}

void withdrawLink(const std::string& linkPath, const std::string& target) {
  std::error_code ec;
  // Compares the stored link text without resolving it. If the link now reads /dev/pts/7 and
  // target is /dev/pts/4, it stays; a missing path or a non-link sets ec and is left alone too.
  const auto pointsAt = std::filesystem::read_symlink(linkPath, ec);
  if (!ec && pointsAt == target) unlink(linkPath.c_str());
}

}  // namespace varnodek::sim
