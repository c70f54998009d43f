// Root's way past file permissions (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH) taken out of the
// calling thread's effective set for a scope, so a test of a refused open also runs as root.
#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace varnodek::test {

class PermissionsBind {
 public:
  PermissionsBind() {
    if (::geteuid() != 0) {
      binds_ = true;
      return;
    }
    if (::syscall(SYS_capget, &header_, saved_) != 0) return;
    __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
    // Only the effective set: the permitted one keeps them, so they come back at the end.
    for (const unsigned cap : {unsigned{CAP_DAC_OVERRIDE}, unsigned{CAP_DAC_READ_SEARCH}})
      lowered[cap / 32].effective &= ~(1u << (cap % 32));
    if (::syscall(SYS_capset, &header_, lowered) != 0) return;
    lowered_ = binds_ = true;
  }
  ~PermissionsBind() {
    if (lowered_) ::syscall(SYS_capset, &header_, saved_);
  }
  PermissionsBind(const PermissionsBind&) = delete;
  PermissionsBind& operator=(const PermissionsBind&) = delete;

  // False when this process could not give the override up: the case cannot be made here.
  bool binds() const { return binds_; }

 private:
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved_[2]{};
  bool lowered_ = false;
  bool binds_ = false;
};

}  // namespace varnodek::test
