// Numbers and dates as the arguments of operator texts: fixed decimals with a point
// whatever the locale, dates as YYYY-MM-DD. Shared by the rounds' texts.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "util/calendar.h"

namespace varnodek::rounds {

inline std::string fixedText(double value, int decimals) {
  if (!std::isfinite(value)) return "-";
  char buf[64];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  if (ec != std::errc()) return "-";
  return std::string(buf, end);
}

// Far beyond any date a round or a forecast can mean, and well inside what the calendar
// arithmetic holds.
inline constexpr double kLatestDayForText = 3.0e6;

inline std::string dayText(double days) {
  if (!std::isfinite(days) || std::abs(days) > kLatestDayForText) return "-";
  const CivilDate d = civilFromDays(static_cast<std::int64_t>(std::floor(days)));
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
  return buf;
}

}  // namespace varnodek::rounds
