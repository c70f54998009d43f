// The names the host gives its sixteen ports: "COMn" for 1..9, "//./COMn" for 10..16.
// Header-only and pure, so the scan, the port mapping and the simulator share one rule.
#pragma once

#include <charconv>
#include <optional>
#include <string>
#include <string_view>

namespace varnodek {

inline constexpr int kFirstSlot = 1;
inline constexpr int kLastSlot = 16;
// From this slot on the serial component wants the device-namespace form.
inline constexpr int kFirstLongSlot = 10;

inline constexpr std::string_view kShortPortPrefix = "COM";
inline constexpr std::string_view kLongPortPrefix = "//./COM";

// The name the scan opens slot 1..16 by: "COM3", "//./COM12".
inline std::string portName(int slot) {
  const std::string number = std::to_string(slot);
  return std::string(slot >= kFirstLongSlot ? kLongPortPrefix : kShortPortPrefix) + number;
}

// What the operator reads for a slot, whatever its form: "COM12".
inline std::string portLabel(int slot) { return std::string(kShortPortPrefix) + std::to_string(slot); }

// The slot a name stands for: "COMn" with n 1..9, or "//./COMn" with n 10..16; digits
// without a leading zero, as the scan writes them.
inline std::optional<int> portSlot(std::string_view name) {
  // The long form is tried first: "//./COM..." never starts with the short prefix.
  const bool isLong = name.starts_with(kLongPortPrefix);
  if (!isLong && !name.starts_with(kShortPortPrefix)) return std::nullopt;
  const std::string_view digits = name.substr(isLong ? kLongPortPrefix.size() : kShortPortPrefix.size());
  if (digits.empty() || digits.size() > 2 || digits.front() == '0') return std::nullopt;
  int slot = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), slot);
  if (ec != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
  const bool inRange =
      isLong ? (slot >= kFirstLongSlot && slot <= kLastSlot) : (slot >= kFirstSlot && slot < kFirstLongSlot);
  return inRange ? std::optional<int>(slot) : std::nullopt;
}

}  // namespace varnodek
