// A battery graded on everything known about it: today's resistance and voltage limits of a
// grade bin plus optional limits on capacity, self-discharge and DC internal resistance.
// A limit whose value the battery does not have yet makes the grade pending (待定), never a
// pass by omission.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "sorting/grading.h"
#include "util/operator_text.h"

namespace varnodek::cells {

// The grade of a battery that may still reach a bin once a missing value arrives.
inline constexpr const char* kPendingGrade = VARNODEK_TEXT("Cells", "待定");
OperatorText pendingGradeText();

using sorting::CapacityBasis;

// A grade bin with every limit: the profile's GradeBin, whose new limits are set only in
// profiles that use them. A bin of today's profiles has none of them set and grades exactly
// as sorting::gradeOf does. Every limit is inclusive, like today's.
struct CombinedBin : sorting::GradeBin {
  bool operator==(const CombinedBin&) const = default;
};

struct CombinedProfile {
  std::string name;
  std::vector<CombinedBin> bins;
  bool operator==(const CombinedProfile&) const = default;
};

CombinedProfile combinedProfileOf(const sorting::GradeProfile& profile);

// What is known of a battery; each value optional.
struct CellValues {
  std::optional<double> resistanceMilliohm;  // the latest capture's
  std::optional<double> voltageVolt;         // the latest capture's
  std::optional<double> capacityMilliampHour;
  std::optional<double> nominalCapacityMilliampHour;  // of its model; for limits in %
  std::optional<double> selfDischargeMillivoltPerDay;
  std::optional<double> dcResistanceMilliohm;  // imported from a capacity tester
};

// The values a bin's limits asked for and the battery lacks.
struct MissingValues {
  bool resistance = false;
  bool voltage = false;
  bool capacity = false;
  bool nominalCapacity = false;  // a limit in % with the capacity known but no nominal
  bool selfDischarge = false;
  bool dcResistance = false;
  bool any() const { return resistance || voltage || capacity || nominalCapacity || selfDischarge || dcResistance; }
  bool operator==(const MissingValues&) const = default;
};

enum class CombinedOutcome { Graded, Pending, Reject };

struct CombinedGrade {
  CombinedOutcome outcome = CombinedOutcome::Reject;
  std::string name;       // the bin's name, kPendingGrade or sorting::kRejectGrade
  std::size_t bin = 0;    // Graded: the bin; Pending: the first bin the battery may still reach
  MissingValues missing;  // Pending: what that bin waits for
  bool operator==(const CombinedGrade&) const = default;
};

// The rule. Bins are taken in order; each of a bin's limits is met, failed (a known value
// outside it) or open (the battery has no value for it). A bin with a failed limit is
// skipped: a value that arrives later cannot mend it. The first bin without a failed limit
// decides: with every limit met it is the grade; with an open limit the grade is pending,
// because that bin may still be reached and no later bin may be given while it can. When
// every bin fails, the grade is Reject, whatever is missing: nothing that arrives can mend
// a failed limit. So a missing value never passes, and never rejects on its own.
// A bin without a new limit judges the new values not at all; a profile of today's bins and
// a battery with R and V known grade exactly as sorting::gradeOf.
// R and V are judged as sorting::fits judges them; a value that is not a number (NaN) fails
// every new limit it meets.
CombinedGrade combinedGrade(const CombinedProfile& profile, const CellValues& values);

// What is wrong with a profile, empty when it can be used: today's checks (see
// sorting::profileProblemText), a bin named 待定, new limits not finite, a minimum above its
// maximum, a limit in % that is not above zero.
OperatorText combinedProfileProblemText(const CombinedProfile& profile);

// The whole grade profile: its bins as above, and its self-discharge rule (a rest above zero
// days, a limit not below zero).
OperatorText gradeProfileProblemText(const sorting::GradeProfile& profile);

}  // namespace varnodek::cells
