// A loopback TCP socket of the test's: bound and listening (connections complete in the
// kernel's backlog, then hear nothing, like a host behind a firewall that swallows them), or
// bound and not listening (the port is taken, and a connection to it is refused).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace varnodek::testing {

class LoopbackSocket {
 public:
  explicit LoopbackSocket(bool listening) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
        (!listening || ::listen(fd_, 64) == 0))
      port_ = ntohs(address.sin_port);
  }
  ~LoopbackSocket() {
    if (fd_ >= 0) ::close(fd_);
  }
  LoopbackSocket(const LoopbackSocket&) = delete;
  LoopbackSocket& operator=(const LoopbackSocket&) = delete;

  int fd() const { return fd_; }
  int port() const { return port_; }  // 0 when the socket could not be made
  std::string conninfo() const { return "host=127.0.0.1 port=" + std::to_string(port_) + " dbname=x user=x"; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

}  // namespace varnodek::testing
