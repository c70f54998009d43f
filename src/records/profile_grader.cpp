// The grader caches the parsed profile per stored text: a recompute of every battery parses
// each session's profile once.
#include "records/profile_grader.h"

#include "workbench/profile_json.h"

namespace varnodek::records {

// Grades batteries by the sorting profile stored as JSON text, and hooks that grading into the
// battery records. attachGrader hands the records a ProfileGrader, whose grade looks up or parses
// the profile and compares it with the values converted here.
cells::CellValues cellValuesOf(const log::BatteryValues& v) {
  cells::CellValues out;
  out.resistanceMilliohm = v.resistanceMilliohm;
  out.voltageVolt = v.voltageVolt;
  out.capacityMilliampHour = v.capacityMilliampHour;
  out.nominalCapacityMilliampHour = v.nominalCapacityMilliampHour;
  out.selfDischargeMillivoltPerDay = v.selfDischargeMillivoltPerDay;
  out.dcResistanceMilliohm = v.dcResistanceMilliohm;
  return out;
}

std::optional<std::string> ProfileGrader::grade(std::string_view profileJson, const log::BatteryValues& values) {
  // The transparent hash lets the view be looked up without building a string.
  auto known = profiles_.find(profileJson);
  if (known == profiles_.end()) {
    std::optional<cells::CombinedProfile> parsed;
    if (const auto profile = profileFromJson(std::string(profileJson))) parsed = cells::combinedProfileOf(*profile);
    known = profiles_.emplace(std::string(profileJson), std::move(parsed)).first;
  }
  // A text that failed to parse is cached as an empty entry, so it is not parsed again.
  if (!known->second) return std::nullopt;
  return cells::combinedGrade(*known->second, cellValuesOf(values)).name;
}

log::LogStatus attachGrader(log::MeasurementLog& log) {
  log::BatteryRecords* records = log.batteryRecords();
  if (records == nullptr) return {};
  // The grader must be set before the recompute that uses it.
  records->setGrader(std::make_shared<ProfileGrader>());
  const auto done = records->recomputeGrades(true);
  return log::LogStatus{done.error};
}

}  // namespace varnodek::records
