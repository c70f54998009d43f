// Grading by tables: bins in order, inclusive edges, bins without a minimum, no fit is
// Reject; and the profile checks that keep a broken profile from grading anything.
#include "sorting/grading.h"

#include <gtest/gtest.h>

#include <cmath>

namespace varnodek::sorting {
namespace {

GradeProfile profile() {
  return {"Test",
          {
              {"A", "#00FF00", 20, 10.0, 4.10, 4.20},
              {"B", "#FFFF00", 30, std::nullopt, 4.00, 4.20},
              {"C", "#FF8000", 50, std::nullopt, 3.50, 4.25},
          }};
}

TEST(Grading, FirstFittingBinInOrderEdgesInclusive) {
  const struct {
    double r, v;
    const char* grade;
  } cases[] = {
      {15, 4.15, "A"},
      {20, 4.10, "A"},      // on both upper-R and lower-V edges
      {10, 4.20, "A"},      // on the minimum R and the maximum V
      {9.99, 4.15, "B"},    // below A's minimum: the next bin, which has none
      {0.1, 4.15, "B"},
      {20.01, 4.15, "B"},
      {15, 4.05, "B"},      // A's voltage range missed
      {30, 4.00, "B"},
      {30.01, 4.10, "C"},
      {45, 4.22, "C"},      // above B's voltage, inside C's
      {50, 3.50, "C"},
      {50.01, 4.10, "Reject"},
      {25, 3.49, "Reject"},
      {25, 4.26, "Reject"},
  };
  const GradeProfile p = profile();
  for (const auto& c : cases) EXPECT_EQ(gradeOf(p, c.r, c.v), c.grade) << c.r << " mΩ, " << c.v << " V";
}

TEST(Grading, BinLookupByName) {
  const GradeProfile p = profile();
  ASSERT_NE(binNamed(p, "B"), nullptr);
  EXPECT_EQ(binNamed(p, "B")->colour, "#FFFF00");
  EXPECT_EQ(binNamed(p, kRejectGrade), nullptr);
}

TEST(Grading, ProfileProblems) {
  const auto broken = [](auto change) {
    GradeProfile p = profile();
    change(p);
    return profileProblem(p);
  };
  EXPECT_EQ(profileProblem(profile()), "");
  const struct {
    const char* what;
    std::string problem;
  } cases[] = {
      {"no name", broken([](GradeProfile& p) { p.name.clear(); })},
      {"no bins", broken([](GradeProfile& p) { p.bins.clear(); })},
      {"bin without name", broken([](GradeProfile& p) { p.bins[1].name.clear(); })},
      {"bin named Reject", broken([](GradeProfile& p) { p.bins[1].name = "Reject"; })},
      {"name twice", broken([](GradeProfile& p) { p.bins[2].name = "A"; })},
      {"bad colour", broken([](GradeProfile& p) { p.bins[0].colour = "green"; })},
      {"short colour", broken([](GradeProfile& p) { p.bins[0].colour = "#0F0"; })},
      {"min R above max", broken([](GradeProfile& p) { p.bins[0].minResistanceMilliohm = 25; })},
      {"min V above max", broken([](GradeProfile& p) { p.bins[0].minVoltageVolt = 4.3; })},
      {"not a number", broken([](GradeProfile& p) { p.bins[0].maxResistanceMilliohm = std::nan(""); })},
  };
  for (const auto& c : cases) EXPECT_FALSE(c.problem.empty()) << c.what;
}

// A profile a person edits stays a sane size, and its names are text that shows as itself.
TEST(Grading, NamesAndBinCountWithinSaneSizes) {
  const auto problem = [](auto change) {
    GradeProfile p = profile();
    change(p);
    return profileProblem(p);
  };
  const auto bins = [](std::size_t n) {
    return [n](GradeProfile& p) {
      p.bins.clear();
      for (std::size_t i = 0; i < n; ++i) p.bins.push_back({"G" + std::to_string(i), "#00FF00", 20, {}, 4.0, 4.2});
    };
  };
  std::string chinese64;
  for (std::size_t i = 0; i < kMaxNameCharacters; ++i) chinese64 += "电";
  const struct {
    const char* what;
    std::string problem;
    const char* expected;
  } cases[] = {
      {"32 bins", problem(bins(kMaxBins)), ""},
      {"33 bins", problem(bins(kMaxBins + 1)), "方案“Test”有 33 个等级，最多 32 个"},
      {"64-character name", problem([&](GradeProfile& p) { p.name = chinese64; }), ""},
      {"65-character name", problem([&](GradeProfile& p) { p.name = chinese64 + "x"; }), "方案名称有 65 个字符，最多 64 个"},
      {"65-character bin name", problem([](GradeProfile& p) { p.bins[1].name = std::string(65, 'b'); }),
       "方案“Test”的一个等级名称有 65 个字符，最多 64 个"},
      {"override in the name", problem([](GradeProfile& p) { p.name = "Test\xE2\x80\xAE"; }),
       "方案名称含有不能用于名称的字符 U+202E"},
      {"NUL in the name", problem([](GradeProfile& p) { p.name = std::string("Te\0st", 5); }),
       "方案名称含有不能用于名称的字符 U+0000"},
      {"zero-width in a bin name", problem([](GradeProfile& p) { p.bins[0].name = "A\xE2\x80\x8B"; }),
       "方案“Test”的一个等级名称含有不能用于名称的字符 U+200B"},
      {"line feed in a bin name", problem([](GradeProfile& p) { p.bins[2].name = "C\n"; }),
       "方案“Test”的一个等级名称含有不能用于名称的字符 U+000A"},
      {"spaces and Chinese are fine", problem([](GradeProfile& p) { p.bins[2].name = "C 级"; }), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.problem, c.expected) << c.what;
}

TEST(Grading, ExampleProfilesAreUsableAndSayTheyAreExamples) {
  const auto examples = exampleProfiles();
  ASSERT_EQ(examples.size(), 2u);
  for (const auto& p : examples) {
    EXPECT_EQ(profileProblem(p), "") << p.name;
    EXPECT_NE(p.name.find("Example"), std::string::npos) << p.name;
  }
  EXPECT_NE(examples[0].name.find("18650"), std::string::npos);
  EXPECT_NE(examples[1].name.find("LiFePO4"), std::string::npos);
  // A fresh 18650 at 4.18 V and 22 mΩ is grade A; a LiFePO4 at 3.30 V and 12 mΩ too.
  EXPECT_EQ(gradeOf(examples[0], 22, 4.18), "A");
  EXPECT_EQ(gradeOf(examples[1], 12, 3.30), "A");
}

}  // namespace
}  // namespace varnodek::sorting
