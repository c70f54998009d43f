// Which profile grades a battery, and how: the profile of the sorting session that last
// captured it (a battery never captured has none and no grade), read from its stored JSON,
// each bin's limits on every known value (src/cells/combined_grade.h).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "cells/combined_grade.h"
#include "log/battery_records.h"
#include "log/measurement_log.h"

namespace varnodek::records {

class ProfileGrader final : public log::BatteryGrader {
 public:
  // Pending batteries grade as cells::kPendingGrade (待定), those no bin takes as Reject; a
  // profile text that no longer parses gives no grade.
  std::optional<std::string> grade(std::string_view profileJson, const log::BatteryValues& values) override;

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  // Each profile text parsed once.
  std::unordered_map<std::string, std::optional<cells::CombinedProfile>, Hash, std::equal_to<>> profiles_;
};

cells::CellValues cellValuesOf(const log::BatteryValues& values);

// Gives the log's battery records their grading rules, and grades the batteries whose
// values changed while a program without them wrote (stale ones). The log's error, if any.
// Nothing to do for a log without battery records.
log::LogStatus attachGrader(log::MeasurementLog& log);

}  // namespace varnodek::records
