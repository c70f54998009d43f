// First-fit grading and the checks a profile must pass before it grades anything.
#include "sorting/grading.h"

#include <cmath>
#include <set>

namespace varnodek::sorting {

namespace {

constexpr const char* kTextContext = "Sorting";

// Takes hex digits in either case, but only the full seven characters: "#FFF" is refused.
bool isColour(const std::string& c) {
  if (c.size() != 7 || c[0] != '#') return false;
  for (std::size_t i = 1; i < c.size(); ++i) {
    const char x = c[i];
    if (!((x >= '0' && x <= '9') || (x >= 'a' && x <= 'f') || (x >= 'A' && x <= 'F'))) return false;
  }
  return true;
}

}  // namespace

// Looks at resistance and voltage alone; without a minimum resistance, that side is open.
bool fits(const GradeBin& bin, double resistanceMilliohm, double voltageVolt) {
  if (resistanceMilliohm > bin.maxResistanceMilliohm) return false;
  if (bin.minResistanceMilliohm && resistanceMilliohm < *bin.minResistanceMilliohm) return false;
  return voltageVolt >= bin.minVoltageVolt && voltageVolt <= bin.maxVoltageVolt;
}

// Bins may overlap, so their order decides. In the first example profile, 20 mOhm at 4.15 V fits
// A, B and C and gets A; at 4.05 V it misses A's 4.10 V minimum and gets B; 60 mOhm is above every
// maximum and gives Reject.
std::string gradeOf(const GradeProfile& profile, double resistanceMilliohm, double voltageVolt) {
  for (const GradeBin& bin : profile.bins)
    if (fits(bin, resistanceMilliohm, voltageVolt)) return bin.name;
  return kRejectGrade;
}

// The pointer leads into profile.bins: it holds only while the profile lives and its bins are not
// added to, removed or reassigned.
const GradeBin* binNamed(const GradeProfile& profile, const std::string& name) {
  for (const GradeBin& bin : profile.bins)
    if (bin.name == name) return &bin;
  return nullptr;
}

std::string gradeColour(const GradeProfile& profile, const std::string& grade) {
  const GradeBin* bin = binNamed(profile, grade);
  // The colour is tested again here because a profile can reach this function without having
  // passed profileProblemText.
  return bin != nullptr && isColour(bin->colour) ? bin->colour : std::string(kRejectColour);
}

// Returns the first problem found, with the bins checked in order. The profile's name is tested
// before its bins, and each bin's name before its limits, because the later messages quote them.
OperatorText profileProblemText(const GradeProfile& profile) {
  const auto said = [&](const char* source, std::vector<std::string> args = {}) {
    return OperatorText{kTextContext, source, std::move(args)};
  };
  if (profile.name.empty()) return said(VARNODEK_TEXT("Sorting", "方案没有名称"));
  if (profile.bins.empty()) return said(VARNODEK_TEXT("Sorting", "方案“%1”没有等级"), {profile.name});
  std::set<std::string> names;
  for (const GradeBin& b : profile.bins) {
    const auto bin = [&](const char* source) { return said(source, {profile.name, b.name}); };
    if (b.name.empty()) return said(VARNODEK_TEXT("Sorting", "方案“%1”有一个等级没有名称"), {profile.name});
    if (b.name == kRejectGrade)
      return bin(VARNODEK_TEXT("Sorting", "方案“%1”的等级“%2”：名称 Reject 留给不属于任何等级的电池"));
    // insert reports false for a name already in the set, so the later of two equal bins is the
    // one named. The comparison is exact: "a" and "A" are different bins.
    if (!names.insert(b.name).second) return bin(VARNODEK_TEXT("Sorting", "方案“%1”的等级“%2”：名称重复"));
    if (!isColour(b.colour)) return bin(VARNODEK_TEXT("Sorting", "方案“%1”的等级“%2”：颜色须为 #RRGGBB"));
    // Must come before the min and max comparisons: those are false for a NaN, which would pass
    // them unnoticed. An absent minimum resistance counts as finite.
    const bool finite = std::isfinite(b.maxResistanceMilliohm) && std::isfinite(b.minVoltageVolt) &&
                        std::isfinite(b.maxVoltageVolt) &&
                        (!b.minResistanceMilliohm || std::isfinite(*b.minResistanceMilliohm));
    if (!finite) return bin(VARNODEK_TEXT("Sorting", "方案“%1”的等级“%2”：限值不是数字"));
    // Equal limits are allowed, since a cell exactly on the edge fits.
    if (b.minResistanceMilliohm && *b.minResistanceMilliohm > b.maxResistanceMilliohm)
      return bin(VARNODEK_TEXT("Sorting", "方案“%1”的等级“%2”：内阻下限高于上限"));
    if (b.minVoltageVolt > b.maxVoltageVolt)
      return bin(VARNODEK_TEXT("Sorting", "方案“%1”的等级“%2”：电压下限高于上限"));
  }
  return {};
}

std::string profileProblem(const GradeProfile& profile) { return profileProblemText(profile).text(); }

// The bins are filled by position: name, colour, maximum resistance, minimum resistance, minimum
// and maximum voltage. Reordering those fields in GradeBin could swap limits without a compile
// error. Each bin's ranges lie within the next one's, so the strictest must stay first; with C in
// front, A and B would never be chosen.
std::vector<GradeProfile> exampleProfiles() {
  // Typical figures for fresh cells measured at 1 kHz; meant as a start to adjust.
  return {
      {"Example 18650 Li-ion (adjust)",
       {
           {"A", "#2E7D32", 25, std::nullopt, 4.10, 4.25},
           {"B", "#9E9D24", 35, std::nullopt, 4.00, 4.25},
           {"C", "#EF6C00", 50, std::nullopt, 3.60, 4.25},
       }},
      {"Example LiFePO4 (adjust)",
       {
           {"A", "#2E7D32", 15, std::nullopt, 3.25, 3.45},
           {"B", "#9E9D24", 25, std::nullopt, 3.20, 3.45},
           {"C", "#EF6C00", 40, std::nullopt, 3.00, 3.60},
       }},
  };
}

}  // namespace varnodek::sorting
