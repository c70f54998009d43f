// port_holder: another program holding a serial device, for the ports check's tests. It
// opens PATH as the host does (SerialComm: lock file and exclusive mode), or with --plain
// as a bare open() of a terminal program, says "holding" and keeps it until SIGTERM.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cstdio>
#include <cstring>
#include <string>

#include "serial/serial_comm.h"

namespace {

int gStopPipe[2] = {-1, -1};

void onStop(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(gStopPipe[1], &byte, 1);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const bool plain = argc == 3 && std::strcmp(argv[1], "--plain") == 0;
  if (argc != 2 && !plain) {
    std::fprintf(stderr, "usage: port_holder [--plain] PATH\n");
    return 2;
  }
  const std::string path = argv[argc - 1];
  // Ended by SIGTERM through the event loop, so the lock file goes with the port.
  if (::pipe2(gStopPipe, O_CLOEXEC | O_NONBLOCK) != 0) return 1;
  QSocketNotifier stop(gStopPipe[0], QSocketNotifier::Read);
  QObject::connect(&stop, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
  struct sigaction sa {};
  sa.sa_handler = onStop;
  sigemptyset(&sa.sa_mask);
  ::sigaction(SIGTERM, &sa, nullptr);

  varnodek::SerialComm port;
  int fd = -1;
  if (plain) {
    fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
      std::printf("failed: %s\n", std::strerror(errno));
      return 1;
    }
  } else {
    port.setDeviceOverride(path);
    port.StartComm();
    if (!port.isOpen()) {
      std::printf("failed: %s\n", port.lastError().c_str());
      return 1;
    }
  }
  std::printf("holding\n");
  std::fflush(stdout);
  const int rc = app.exec();
  if (fd >= 0) ::close(fd);
  return rc;
}
