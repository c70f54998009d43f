// The R and V pair goes through sorting::fits itself; the new limits are checked in the form
// `value >= min` / `value <= max`, so a value that is not a number fails them.
#include "cells/combined_grade.h"

#include <cmath>

namespace varnodek::cells {

namespace {

constexpr const char* kTextContext = "Cells";

// The verdict of one bin: failed is final, while missing matters only for a bin that has not
// failed.
struct BinCheck {
  bool failed = false;
  MissingValues missing;
};

// A value against optional limits: `open` is set when a limit exists and the value does not.
bool failsRange(const std::optional<double>& value, const std::optional<double>& min, const std::optional<double>& max,
                bool& open) {
  if (!min && !max) return false;
  // A missing value is no failure here; the caller learns of it through open, which is left
  // untouched in every other case.
  if (!value) {
    open = true;
    return false;
  }
  if (min && !(*value >= *min)) return true;
  if (max && !(*value <= *max)) return true;
  return false;
}

// Checks one bin limit by limit and goes on after a failure, so missing lists every gap found, not
// just the first.
BinCheck check(const CombinedBin& bin, const CellValues& v) {
  BinCheck out;
  MissingValues& m = out.missing;
  // Today's limits: R at most max (and at least min), V within min..max, always set.
  if (v.resistanceMilliohm && v.voltageVolt) {
    out.failed = !sorting::fits(bin, *v.resistanceMilliohm, *v.voltageVolt);
  } else {
    // With R or V absent, sorting::fits cannot be asked, so the value that is there is judged
    // alone. It can still fail the bin, which then need not wait for the other one.
    if (v.resistanceMilliohm) {
      const double r = *v.resistanceMilliohm;
      out.failed = r > bin.maxResistanceMilliohm || (bin.minResistanceMilliohm && r < *bin.minResistanceMilliohm);
    } else {
      m.resistance = true;
    }
    if (v.voltageVolt) {
      const double u = *v.voltageVolt;
      // The negated form makes a voltage that is NaN fail, since both comparisons are false for
      // it.
      out.failed = out.failed || !(u >= bin.minVoltageVolt && u <= bin.maxVoltageVolt);
    } else {
      m.voltage = true;
    }
  }
  if (bin.capacityBasis == CapacityBasis::MilliampHour) {
    // failsRange stands left of the || so that it runs, and can set its open flag, even when an
    // earlier limit has already failed. The same order is kept for the limits below.
    out.failed = failsRange(v.capacityMilliampHour, bin.minCapacity, bin.maxCapacity, m.capacity) || out.failed;
  } else if (bin.minCapacity || bin.maxCapacity) {
    // Without a capacity no percentage exists, so only the capacity is reported missing; the
    // nominal capacity is asked for once the capacity is known.
    if (!v.capacityMilliampHour) {
      m.capacity = true;
    } else {
      // A nominal capacity of zero or less counts as unknown, which also keeps the division below
      // from dividing by zero.
      const bool nominalKnown = v.nominalCapacityMilliampHour && *v.nominalCapacityMilliampHour > 0;
      if (!nominalKnown) {
        m.nominalCapacity = true;
      } else {
        // 2850 mAh of a nominal 3000 mAh is 95 %, which meets limits of 80 to 100. The percentage
        // has a value by now, so the open flag of the call below cannot be set.
        const std::optional<double> percent = *v.capacityMilliampHour / *v.nominalCapacityMilliampHour * 100;
        bool unused = false;
        out.failed = failsRange(percent, bin.minCapacity, bin.maxCapacity, unused) || out.failed;
      }
    }
  }
  out.failed =
      failsRange(v.selfDischargeMillivoltPerDay, std::nullopt, bin.maxSelfDischargeMillivoltPerDay, m.selfDischarge) ||
      out.failed;
  out.failed =
      failsRange(v.dcResistanceMilliohm, bin.minDcResistanceMilliohm, bin.maxDcResistanceMilliohm, m.dcResistance) ||
      out.failed;
  return out;
}

bool finite(const std::optional<double>& x) { return !x || std::isfinite(*x); }
bool ordered(const std::optional<double>& min, const std::optional<double>& max) {
  return !min || !max || *min <= *max;
}

}  // namespace

OperatorText pendingGradeText() { return {kTextContext, kPendingGrade, {}}; }

CombinedProfile combinedProfileOf(const sorting::GradeProfile& profile) {
  CombinedProfile out{profile.name, {}};
  out.bins.reserve(profile.bins.size());
  for (const sorting::GradeBin& b : profile.bins) {
    CombinedBin bin;
    // Assigning through the base copies the whole GradeBin, so its limits arrive here without
    // being named one by one.
    static_cast<sorting::GradeBin&>(bin) = b;
    out.bins.push_back(std::move(bin));
  }
  return out;
}

// Suppose R and V fit both bins, A asks for at least 3000 mAh and B for 2800. A battery of 2900
// mAh fails A and is graded B; one of unknown capacity is pending on A, although B might fit. A
// profile without bins rejects. On Reject the bin index is 0 and names no bin, so look at the
// outcome first.
CombinedGrade combinedGrade(const CombinedProfile& profile, const CellValues& values) {
  for (std::size_t i = 0; i < profile.bins.size(); ++i) {
    const BinCheck c = check(profile.bins[i], values);
    if (c.failed) continue;
    if (c.missing.any()) return {CombinedOutcome::Pending, kPendingGrade, i, c.missing};
    return {CombinedOutcome::Graded, profile.bins[i].name, i, {}};
  }
  return {CombinedOutcome::Reject, sorting::kRejectGrade, 0, {}};
}

OperatorText combinedProfileProblemText(const CombinedProfile& profile) {
  sorting::GradeProfile today{profile.name, {}};
  for (const CombinedBin& b : profile.bins) today.bins.push_back(b);
  // The base checks run first and their text is returned as it is; the checks below see only
  // profiles that passed them. The first problem found ends the search.
  if (OperatorText problem = sorting::profileProblemText(today); !problem.empty()) return problem;
  for (const CombinedBin& b : profile.bins) {
    const auto said = [&](const char* source) { return OperatorText{kTextContext, source, {profile.name, b.name}}; };
    // A bin of this name would give a Graded result whose name reads the same as a pending one.
    if (b.name == kPendingGrade)
      return said(VARNODEK_TEXT("Cells", "方案“%1”的等级“%2”：名称 待定 留给尚缺数值的电池"));
    // This has to come before the order checks: a NaN limit makes ordered false and would be
    // reported as a minimum above its maximum.
    const bool allFinite = finite(b.minCapacity) && finite(b.maxCapacity) &&
                           finite(b.maxSelfDischargeMillivoltPerDay) && finite(b.minDcResistanceMilliohm) &&
                           finite(b.maxDcResistanceMilliohm);
    if (!allFinite) {
      // Today's text for the same fault.
      return {"Sorting", VARNODEK_TEXT("Sorting", "方案“%1”的等级“%2”：限值不是数字"), {profile.name, b.name}};
    }
    if (!ordered(b.minCapacity, b.maxCapacity))
      return said(VARNODEK_TEXT("Cells", "方案“%1”的等级“%2”：容量下限高于上限"));
    if (!ordered(b.minDcResistanceMilliohm, b.maxDcResistanceMilliohm))
      return said(VARNODEK_TEXT("Cells", "方案“%1”的等级“%2”：直流内阻下限高于上限"));
    const auto positive = [](const std::optional<double>& x) { return !x || *x > 0; };
    // Zero is refused only for percentages; a limit of 0 mAh passes.
    if (b.capacityBasis == CapacityBasis::PercentOfNominal && (!positive(b.minCapacity) || !positive(b.maxCapacity)))
      return said(VARNODEK_TEXT("Cells", "方案“%1”的等级“%2”：容量百分比须大于 0"));
  }
  return {};
}

// The bins are checked first, then the two self-discharge settings, each only when set. A rest of
// 0 days is refused, while a limit of 0 mV per day is allowed.
OperatorText gradeProfileProblemText(const sorting::GradeProfile& profile) {
  if (OperatorText problem = combinedProfileProblemText(combinedProfileOf(profile)); !problem.empty()) return problem;
  const auto said = [&](const char* source) { return OperatorText{kTextContext, source, {profile.name}}; };
  if (profile.selfDischargeRestDays &&
      !(std::isfinite(*profile.selfDischargeRestDays) && *profile.selfDischargeRestDays > 0))
    return said(VARNODEK_TEXT("Cells", "方案“%1”：自放电的静置天数须大于 0"));
  if (profile.selfDischargeLimitMillivoltPerDay &&
      !(std::isfinite(*profile.selfDischargeLimitMillivoltPerDay) && *profile.selfDischargeLimitMillivoltPerDay >= 0))
    return said(VARNODEK_TEXT("Cells", "方案“%1”：自放电限值须为不小于 0 的数字"));
  return {};
}

}  // namespace varnodek::cells
