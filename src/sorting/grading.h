// Grade profiles: an ordered list of bins by resistance and voltage; a cell's grade is the
// first bin it fits, else "Reject". Pure; the profiles file is read elsewhere.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace varnodek::sorting {

inline constexpr const char* kRejectGrade = "Reject";

// Limits are inclusive: a cell exactly on an edge fits.
struct GradeBin {
  std::string name;
  std::string colour;  // "#RRGGBB"
  double maxResistanceMilliohm = 0;
  std::optional<double> minResistanceMilliohm;
  double minVoltageVolt = 0;
  double maxVoltageVolt = 0;
  bool operator==(const GradeBin&) const = default;
};

struct GradeProfile {
  std::string name;
  std::vector<GradeBin> bins;
  bool operator==(const GradeProfile&) const = default;
};

bool fits(const GradeBin& bin, double resistanceMilliohm, double voltageVolt);

// The first bin's name that the cell fits, or kRejectGrade.
std::string gradeOf(const GradeProfile& profile, double resistanceMilliohm, double voltageVolt);

// The bin of that name, if the profile has one (Reject has none).
const GradeBin* binNamed(const GradeProfile& profile, const std::string& name);

// What is wrong with a profile, in the operator's words (Chinese), empty when it can be
// used: a name, at least one bin, bin names unique and not "Reject", colours #RRGGBB,
// min <= max, limits finite.
std::string profileProblem(const GradeProfile& profile);

// The two example profiles shipped with the program, to be adjusted to the cells at hand.
std::vector<GradeProfile> exampleProfiles();

}  // namespace varnodek::sorting
