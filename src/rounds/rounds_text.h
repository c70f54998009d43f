// The rounds' operator texts as data: their translation context, and numbers and dates as
// their arguments (fixed decimals with a point whatever the locale, dates as YYYY-MM-DD).
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "util/calendar.h"
#include "util/operator_text.h"

namespace varnodek::rounds {

// The context every VARNODEK_TEXT of the rounds names.
inline constexpr const char* kRoundsTextContext = "Rounds";

inline OperatorText roundsText(const char* source, std::vector<std::string> args = {}) {
  return OperatorText{kRoundsTextContext, source, std::move(args)};
}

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
