// Port names as the host gives them ("COM3", "//./COM12") and the device each one
// opens on this machine: a per-user override link first, then the n-th serial device.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "serial/port_name.h"

namespace varnodek {

// Where the mapping looks; tests point both at temporary folders.
struct PortRoots {
  // The user's configuration home; overrides live in configHome/varnodek/comN. Empty
  // means no overrides.
  std::filesystem::path configHome;
  std::filesystem::path devDir = "/dev";

  // $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config; /dev.
  static PortRoots fromEnvironment();
};

// The override path for a slot, whether or not it exists.
std::filesystem::path overridePath(const PortRoots& roots, int slot);

// The device path a port name opens, empty when it names no device. On Linux: the
// override when it exists or is a link (even a dangling one), else the slot-th entry
// among ttyUSB*, ttyACM*, ttyS* in devDir, numeric order within each kind. On Windows
// the name itself.
std::string devicePathFor(std::string_view name, const PortRoots& roots);

}  // namespace varnodek
