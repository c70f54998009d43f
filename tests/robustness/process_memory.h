// The process's resident memory as the kernel counts it, for the soak's "memory stays
// flat" check, and whether a sanitizer runtime makes that figure meaningless.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <fstream>
#include <optional>

namespace varnodek::test {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kUnderAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kUnderAddressSanitizer = true;
#else
inline constexpr bool kUnderAddressSanitizer = false;
#endif
#else
inline constexpr bool kUnderAddressSanitizer = false;
#endif

// Resident set size in bytes from /proc/self/statm (its second field, in pages).
inline std::optional<std::size_t> residentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t sizePages = 0;
  std::size_t residentPages = 0;
  if (!(statm >> sizePages >> residentPages)) return std::nullopt;
  const long page = ::sysconf(_SC_PAGESIZE);
  if (page <= 0) return std::nullopt;
  return residentPages * static_cast<std::size_t>(page);
}

}  // namespace varnodek::test
