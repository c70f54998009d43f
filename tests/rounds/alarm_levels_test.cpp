// Alarm levels by table: the baseline levels at their edges (with percentages a division
// lands a hair below), the median deviation, the voltage window, the worst rule winning and
// the why; the settings refused; the presets.
#include "rounds/alarm_levels.h"

#include <gtest/gtest.h>

#include <cmath>

namespace varnodek::rounds {
namespace {

// Usable settings with the two optional rules switched on: a median deviation limit of 15 % and a
// voltage window of 13.20 to 13.80 V. The baseline percentages and the level each rule reports
// stay at their defaults, so a test changes only what it is about. A block at 13.5 V sits inside
// the window and draws no voltage finding.
AlarmSettings withMedianAndVoltage() {
  AlarmSettings s;
  s.medianDeviationPercent = 15;
  s.minVoltageVolt = 13.20;
  s.maxVoltageVolt = 13.80;
  return s;
}

TEST(AlarmLevels, BaselineLevelsAtTheirEdges) {
  const struct {
    double milliohm, baseline;
    AlarmLevel level;
  } cases[] = {
      {4.0, 4.0, AlarmLevel::Ok},       {3.0, 4.0, AlarmLevel::Ok},  // below the baseline
      {4.9996, 4.0, AlarmLevel::Ok},                                 // 24.99 %
      {5.0, 4.0, AlarmLevel::Check},                                 // 25 % exactly
      {0.5, 0.4, AlarmLevel::Check},                                 // 25 %, computed as 24.999999999999993
      {5.9996, 4.0, AlarmLevel::Check},                              // 49.99 %
      {6.0, 4.0, AlarmLevel::Replace},                               // 50 % exactly
      {3.3, 2.2, AlarmLevel::Replace},                               // 50 %, computed as 49.99999999999998
      {0.6, 0.4, AlarmLevel::Replace},                               // 50 %, computed as 49.999999999999986
      {40.0, 4.0, AlarmLevel::Replace},
  };
  // Default settings carry no median or voltage limit, so the 0 and 13.5 passed below cannot add a
  // finding and the baseline rule alone decides.
  const AlarmSettings defaults;
  for (const auto& c : cases) {
    // The percentage goes through percentAbove and straight into judgeBlock, as the edge cases
    // need the real rounding of the division. 0.5 over 0.4 lands a few 1e-15 under 25 and must
    // still be Check, while 4.9996 over 4.0 is 24.99 and must stay Ok, so any tolerance has to be
    // far smaller than 0.01 of a point.
    const double percent = percentAbove(c.milliohm, c.baseline);
    const Judgement j = judgeBlock(defaults, percent, 0, 13.5);
    EXPECT_EQ(j.level, c.level) << c.milliohm << " over " << c.baseline << " = " << percent << " %";
    EXPECT_EQ(j.findings.size(), c.level == AlarmLevel::Ok ? 0u : 1u) << c.milliohm << " over " << c.baseline;
  }
}

TEST(AlarmLevels, EachRuleAloneAtItsEdges) {
  const AlarmSettings s = withMedianAndVoltage();
  const struct {
    const char* what;
    double percentAboveMedian, volt;
    AlarmLevel level;
    std::optional<AlarmRule> rule;
  } cases[] = {
      {"all within", 0, 13.5, AlarmLevel::Ok, std::nullopt},
      {"just under the deviation limit", 14.99, 13.5, AlarmLevel::Ok, std::nullopt},
      {"on the deviation limit", 15, 13.5, AlarmLevel::Check, AlarmRule::AboveMedian},
      {"far below the median is not a fault by itself", -60, 13.5, AlarmLevel::Ok, std::nullopt},
      {"on the minimum voltage", 0, 13.20, AlarmLevel::Ok, std::nullopt},
      {"under the minimum voltage", 0, 13.199, AlarmLevel::Check, AlarmRule::VoltageBelowMinimum},
      {"a dead block", 0, 0.0, AlarmLevel::Check, AlarmRule::VoltageBelowMinimum},
      {"on the maximum voltage", 0, 13.80, AlarmLevel::Ok, std::nullopt},
      {"over the maximum voltage", 0, 13.801, AlarmLevel::Check, AlarmRule::VoltageAboveMaximum},
  };
  for (const auto& c : cases) {
    // 0 % above the baseline keeps the baseline rule silent, so a finding can come only from the
    // median or the voltage.
    const Judgement j = judgeBlock(s, 0, c.percentAboveMedian, c.volt);
    EXPECT_EQ(j.level, c.level) << c.what;
    // Fatal on a wrong count, because findings[0] is read next and would be out of range in an
    // empty list.
    ASSERT_EQ(j.findings.size(), c.rule ? 1u : 0u) << c.what;
    if (c.rule) {
      EXPECT_EQ(j.findings[0].rule, *c.rule) << c.what;
    }
  }
  // Left out, a rule says nothing however far off the block is.
  EXPECT_EQ(judgeBlock(AlarmSettings{}, 0, 500, 0.0).level, AlarmLevel::Ok);
}

TEST(AlarmLevels, TheWorstRuleWinsAndAllThatApplySayWhy) {
  AlarmSettings s = withMedianAndVoltage();
  s.voltageLevel = AlarmLevel::Replace;
  // All three rules apply at once: 30 % lies between the check level 25 and the replace level 50,
  // 20 % is over the deviation limit 15, and 12.9 V is under 13.20 V. Only the voltage rule was
  // raised to Replace, so the block's level must come from it.
  const Judgement j = judgeBlock(s, 30, 20, 12.9);
  EXPECT_EQ(j.level, AlarmLevel::Replace);
  ASSERT_EQ(j.findings.size(), 3u);
  EXPECT_EQ(j.findings[0].rule, AlarmRule::VoltageBelowMinimum) << "the worst first";
  // The two Check findings tie on level; the baseline one is expected ahead of the median one.
  EXPECT_EQ(j.findings[1].rule, AlarmRule::CheckAboveBaseline);
  EXPECT_EQ(j.findings[2].rule, AlarmRule::AboveMedian);

  // Over the replace level the baseline rule says replace once, not check as well.
  const Judgement over = judgeBlock(AlarmSettings{}, 62, 0, 13.5);
  // 62 % is past both 25 and 50, yet a single finding is expected.
  ASSERT_EQ(over.findings.size(), 1u);
  EXPECT_EQ(over.findings[0].rule, AlarmRule::ReplaceAboveBaseline);

  // The deviation limit can be made to condemn too.
  AlarmSettings strict = withMedianAndVoltage();
  strict.medianDeviationLevel = AlarmLevel::Replace;
  // 5 % is under the baseline check level, so Replace can come only from the 40 % deviation
  // against a limit of 15.
  EXPECT_EQ(judgeBlock(strict, 5, 40, 13.5).level, AlarmLevel::Replace);
}

TEST(AlarmLevels, WhyInTheOperatorsWords) {
  // The inputs are picked to show the rounding of the text: 25.04 becomes 25.0 and 18.26 becomes
  // 18.3 with one decimal for percentages, and 12.95 becomes 12.950 with three for volts. at(0)
  // throws when a rule stays silent, which fails the test instead of reading past the list.
  const AlarmSettings s = withMedianAndVoltage();
  const struct {
    Finding finding;
    const char* text;
  } cases[] = {
      {judgeBlock(AlarmSettings{}, 62, 0, 13.5).findings.at(0), "内阻高于基准 62.0 %，达到更换限 50.0 %"},
      {judgeBlock(AlarmSettings{}, 25.04, 0, 13.5).findings.at(0), "内阻高于基准 25.0 %，达到注意限 25.0 %"},
      {judgeBlock(s, 0, 18.26, 13.5).findings.at(0), "内阻高于本次中位数 18.3 %，达到偏差限 15.0 %"},
      {judgeBlock(s, 0, 0, 12.95).findings.at(0), "电压 12.950 V 低于下限 13.200 V"},
      {judgeBlock(s, 0, 0, 14.1).findings.at(0), "电压 14.100 V 高于上限 13.800 V"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.finding.text().text(), c.text);
  EXPECT_EQ(levelName(AlarmLevel::Ok).text(), "OK");
  EXPECT_EQ(levelName(AlarmLevel::Check).text(), "注意");
  EXPECT_EQ(levelName(AlarmLevel::Replace).text(), "更换");
}

TEST(AlarmLevels, SettingsThatCannotBeUsed) {
  EXPECT_TRUE(alarmSettingsProblem(AlarmSettings{}).empty());
  EXPECT_TRUE(alarmSettingsProblem(withMedianAndVoltage()).empty());
  // Applies one change to a fresh copy of settings accepted just above, so a reported problem is
  // due to that change alone and cases do not build on each other.
  const auto changed = [](auto change) {
    AlarmSettings s = withMedianAndVoltage();
    change(s);
    return alarmSettingsProblem(s);
  };
  // Each problem is worked out while the table is built; the loop afterwards only looks at the
  // results. Cases lean on the starting values: a replace level of 20 is under the default check
  // level of 25, and a minimum of 14 V is over the maximum of 13.80 V.
  const struct {
    const char* what;
    OperatorText problem;
  } cases[] = {
      {"check level NaN", changed([](AlarmSettings& s) { s.checkPercent = std::nan(""); })},
      {"replace level infinite", changed([](AlarmSettings& s) { s.replacePercent = INFINITY; })},
      {"check level zero", changed([](AlarmSettings& s) { s.checkPercent = 0; })},
      {"check level negative", changed([](AlarmSettings& s) { s.checkPercent = -5; })},
      {"replace level equal to check", changed([](AlarmSettings& s) { s.replacePercent = s.checkPercent; })},
      {"replace level under check", changed([](AlarmSettings& s) { s.replacePercent = 20; })},
      {"deviation limit zero", changed([](AlarmSettings& s) { s.medianDeviationPercent = 0; })},
      {"deviation limit NaN", changed([](AlarmSettings& s) { s.medianDeviationPercent = std::nan(""); })},
      {"minimum voltage negative", changed([](AlarmSettings& s) { s.minVoltageVolt = -1; })},
      {"maximum voltage NaN", changed([](AlarmSettings& s) { s.maxVoltageVolt = std::nan(""); })},
      {"minimum over maximum", changed([](AlarmSettings& s) { s.minVoltageVolt = 14; })},
      {"a rule that can only say OK", changed([](AlarmSettings& s) { s.voltageLevel = AlarmLevel::Ok; })},
      {"a level out of the enum",
       changed([](AlarmSettings& s) { s.medianDeviationLevel = static_cast<AlarmLevel>(7); })},
  };
  // Only the presence of a problem is checked, so its wording can change freely.
  for (const auto& c : cases) EXPECT_FALSE(c.problem.empty()) << c.what;
  // One limit of the voltage window alone is usable.
  EXPECT_TRUE(changed([](AlarmSettings& s) { s.maxVoltageVolt.reset(); }).empty());
}

TEST(AlarmLevels, PresetsStartAtTheDefaultAndAreUsable) {
  const auto presets = alarmPresets();
  // Fatal, since presets[0] is read next.
  ASSERT_GE(presets.size(), 2u);
  EXPECT_EQ(presets[0].settings.checkPercent, kDefaultCheckPercent);
  EXPECT_EQ(presets[0].settings.replacePercent, kDefaultReplacePercent);
  // The constants are pinned to plain numbers as well; comparing the first preset with them alone
  // would still pass if both moved together.
  EXPECT_EQ(kDefaultCheckPercent, 25);
  EXPECT_EQ(kDefaultReplacePercent, 50);
  for (const auto& p : presets) {
    EXPECT_FALSE(p.name.empty());
    EXPECT_TRUE(alarmSettingsProblem(p.settings).empty()) << p.name.text();
    // Common practice checks at 20-30 % above the baseline and replaces at 50 %.
    EXPECT_GE(p.settings.checkPercent, 20) << p.name.text();
    EXPECT_LE(p.settings.checkPercent, 30) << p.name.text();
    EXPECT_EQ(p.settings.replacePercent, 50) << p.name.text();
  }
}

}  // namespace
}  // namespace varnodek::rounds
