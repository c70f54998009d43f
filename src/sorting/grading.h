// Grade profiles: an ordered list of bins by resistance and voltage; a cell's grade is the
// first bin it fits, else "Reject". Pure; the profiles file is read elsewhere.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "util/operator_text.h"

namespace varnodek::sorting {

inline constexpr const char* kRejectGrade = "Reject";
// The colour of cells that fit no bin, and of a bin whose colour cannot be used.
inline constexpr const char* kRejectColour = "#C62828";

enum class CapacityBasis { MilliampHour, PercentOfNominal };

// Limits are inclusive: a cell exactly on an edge fits. R and V are judged at capture; the
// optional limits on capacity, self-discharge and DC resistance only by the combined grade of
// a battery's record (src/cells/combined_grade.h), when its values arrive.
struct GradeBin {
  std::string name;
  std::string colour;  // "#RRGGBB"
  double maxResistanceMilliohm = 0;
  std::optional<double> minResistanceMilliohm;
  double minVoltageVolt = 0;
  double maxVoltageVolt = 0;
  // Capacity in mAh, or in % of the battery's nominal capacity.
  std::optional<double> minCapacity{};
  std::optional<double> maxCapacity{};
  CapacityBasis capacityBasis{CapacityBasis::MilliampHour};
  std::optional<double> maxSelfDischargeMillivoltPerDay{};
  std::optional<double> minDcResistanceMilliohm{};
  std::optional<double> maxDcResistanceMilliohm{};
  bool operator==(const GradeBin&) const = default;
};

// The self-discharge re-measure's rule when the profile sets none.
inline constexpr double kDefaultSelfDischargeRestDays = 7;

struct GradeProfile {
  std::string name;
  std::vector<GradeBin> bins;
  // The self-discharge re-measure: the least rest since the earlier voltage, and the drop a
  // day a battery may show at most (none: the result is not judged).
  std::optional<double> selfDischargeRestDays{};
  std::optional<double> selfDischargeLimitMillivoltPerDay{};
  bool operator==(const GradeProfile&) const = default;
};

bool fits(const GradeBin& bin, double resistanceMilliohm, double voltageVolt);

// The first bin's name that the cell fits, or kRejectGrade.
std::string gradeOf(const GradeProfile& profile, double resistanceMilliohm, double voltageVolt);

// The bin of that name, if the profile has one (Reject has none).
const GradeBin* binNamed(const GradeProfile& profile, const std::string& name);

// The one colour rule for a grade, wherever it is drawn: its bin's "#RRGGBB", or
// kRejectColour for Reject, a grade the profile does not hold, or a bin colour that is not
// "#RRGGBB".
std::string gradeColour(const GradeProfile& profile, const std::string& grade);

// What is wrong with a profile, empty when it can be used: a name, at least one bin, bin
// names unique and not "Reject", colours #RRGGBB, min <= max, limits finite. As data for a
// window to translate, and as the Chinese text.
OperatorText profileProblemText(const GradeProfile& profile);
std::string profileProblem(const GradeProfile& profile);

// The two example profiles shipped with the program, to be adjusted to the cells at hand.
std::vector<GradeProfile> exampleProfiles();

}  // namespace varnodek::sorting
