// Port-name parsing and the name-to-device mapping; plain std::filesystem so it can be
// tested against a fake /dev made of ordinary files.
#include "serial/port_names.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <system_error>
#include <vector>

#include "util/user_folders.h"

namespace varnodek {

namespace {

// Decimal digits without a leading zero, as device names carry them; nullopt otherwise.
std::optional<unsigned> plainNumber(std::string_view digits) {
  if (digits.empty() || digits.size() > 9 || (digits.size() > 1 && digits.front() == '0')) return std::nullopt;
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

#ifndef _WIN32
// The slot-th serial device in devDir (1-based), kinds in this order.
std::string nthDevice(const std::filesystem::path& devDir, int slot) {
  constexpr std::array<std::string_view, 3> kKinds = {"ttyUSB", "ttyACM", "ttyS"};
  std::array<std::vector<std::pair<unsigned, std::filesystem::path>>, kKinds.size()> found;

  std::error_code ec;
  std::filesystem::directory_iterator it(devDir, ec);
  if (ec) return {};
  for (const std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return {};
    const std::string name = it->path().filename().string();
    for (std::size_t kind = 0; kind < kKinds.size(); ++kind) {
      if (!name.starts_with(kKinds[kind])) continue;
      if (const auto number = plainNumber(std::string_view(name).substr(kKinds[kind].size()))) {
        found[kind].emplace_back(*number, it->path());
      }
    }
  }

  int remaining = slot;
  for (auto& devices : found) {
    std::sort(devices.begin(), devices.end());
    if (remaining <= static_cast<int>(devices.size())) return devices[remaining - 1].second.string();
    remaining -= static_cast<int>(devices.size());
  }
  return {};
}
#endif

}  // namespace

PortRoots PortRoots::fromEnvironment() {
  PortRoots roots;
  roots.configHome = varnodek::configHome();
  return roots;
}

std::filesystem::path overridePath(const PortRoots& roots, int slot) {
  return roots.configHome / "varnodek" / ("com" + std::to_string(slot));
}

std::string devicePathFor(std::string_view name, const PortRoots& roots) {
  const auto slot = portSlot(name);
  if (!slot) return {};
#ifdef _WIN32
  (void)roots;
  return std::string(name);
#else
  if (!roots.configHome.empty()) {
    const std::filesystem::path link = overridePath(roots, *slot);
    std::error_code ec;
    // symlink_status, not status: a dangling link still claims the slot.
    if (std::filesystem::symlink_status(link, ec).type() != std::filesystem::file_type::not_found && !ec) {
      return link.string();
    }
  }
  return nthDevice(roots.devDir, *slot);
#endif
}

}  // namespace varnodek
