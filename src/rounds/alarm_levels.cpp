// The alarm rules of a string, the level of a block and the texts that say why.
#include "rounds/alarm_levels.h"

#include <algorithm>
#include <cmath>

#include "rounds/rounds_text.h"

namespace varnodek::rounds {

namespace {

// Compares a block's resistance rise and voltage with the limits of its string and turns each
// limit passed into a Finding, the worst of which gives the block's level. A Finding keeps the
// rule, value and limit as data, and its text is made only when asked for. Nothing here holds
// state between calls. judgeBlock does not check its settings, so they need to have passed
// alarmSettingsProblem first.
constexpr int kPercentDecimals = 1;
constexpr int kVoltDecimals = 3;

// With a limit of 25, a value of 24.9999999995 reaches it and 24.9999 does not. A value that is
// not a number reaches no limit.
bool reaches(double percent, double limitPercent) { return percent >= limitPercent - kLimitTolerancePercent; }

bool isAlarm(AlarmLevel level) { return level == AlarmLevel::Check || level == AlarmLevel::Replace; }

}  // namespace

OperatorText Finding::text() const {
  // Both helpers pass the value as %1 and the limit as %2, an order each text below relies on.
  const auto percents = [&](const char* source) {
    return roundsText(source, {fixedText(value, kPercentDecimals), fixedText(limit, kPercentDecimals)});
  };
  const auto volts = [&](const char* source) {
    return roundsText(source, {fixedText(value, kVoltDecimals), fixedText(limit, kVoltDecimals)});
  };
  switch (rule) {
    case AlarmRule::ReplaceAboveBaseline:
      return percents(VARNODEK_TEXT("Rounds", "内阻高于基准 %1 %，达到更换限 %2 %"));
    case AlarmRule::CheckAboveBaseline: return percents(VARNODEK_TEXT("Rounds", "内阻高于基准 %1 %，达到注意限 %2 %"));
    case AlarmRule::AboveMedian: return percents(VARNODEK_TEXT("Rounds", "内阻高于本次中位数 %1 %，达到偏差限 %2 %"));
    case AlarmRule::VoltageBelowMinimum: return volts(VARNODEK_TEXT("Rounds", "电压 %1 V 低于下限 %2 V"));
    // Leaves the switch for the return below it, so the function ends in a return on every path.
    case AlarmRule::VoltageAboveMaximum: break;
  }
  return volts(VARNODEK_TEXT("Rounds", "电压 %1 V 高于上限 %2 V"));
}

// 0.65 over 0.5 gives 30. The reference must be above 0: zero gives infinity or not a number, and
// a negative one turns the sign round.
double percentAbove(double value, double reference) { return (value - reference) / reference * 100.0; }

Judgement judgeBlock(const AlarmSettings& settings, double percentAboveBaseline, double percentAboveMedian,
                     double voltageVolt) {
  Judgement out;
  // The replace limit is tried first, so with limits of 25 and 50 a rise of 62 gives one finding,
  // not two.
  if (reaches(percentAboveBaseline, settings.replacePercent))
    out.findings.push_back(
        {AlarmRule::ReplaceAboveBaseline, AlarmLevel::Replace, percentAboveBaseline, settings.replacePercent});
  else if (reaches(percentAboveBaseline, settings.checkPercent))
    out.findings.push_back(
        {AlarmRule::CheckAboveBaseline, AlarmLevel::Check, percentAboveBaseline, settings.checkPercent});
  // Apart from the baseline rule: a block can have a finding from both, and an unset limit skips
  // this one.
  if (settings.medianDeviationPercent && reaches(percentAboveMedian, *settings.medianDeviationPercent))
    out.findings.push_back(
        {AlarmRule::AboveMedian, settings.medianDeviationLevel, percentAboveMedian, *settings.medianDeviationPercent});
  // Strict comparison without the tolerance used for percentages, so a voltage exactly on the
  // minimum gives no finding.
  if (settings.minVoltageVolt && voltageVolt < *settings.minVoltageVolt)
    out.findings.push_back(
        {AlarmRule::VoltageBelowMinimum, settings.voltageLevel, voltageVolt, *settings.minVoltageVolt});
  if (settings.maxVoltageVolt && voltageVolt > *settings.maxVoltageVolt)
    out.findings.push_back(
        {AlarmRule::VoltageAboveMaximum, settings.voltageLevel, voltageVolt, *settings.maxVoltageVolt});
  // Findings are added in the order of AlarmRule, and a stable sort keeps that order among equal
  // levels. A median finding set to Replace moves ahead of a baseline finding at Check.
  std::stable_sort(out.findings.begin(), out.findings.end(),
                   [](const Finding& a, const Finding& b) { return a.level > b.level; });
  if (!out.findings.empty()) out.level = out.findings.front().level;
  return out;
}

OperatorText alarmSettingsProblem(const AlarmSettings& s) {
  const auto finite = [](const std::optional<double>& v) { return !v || std::isfinite(*v); };
  // Tested first because comparisons with a value that is not a number are false, so it would slip
  // through the range checks below.
  if (!std::isfinite(s.checkPercent) || !std::isfinite(s.replacePercent) || !finite(s.medianDeviationPercent) ||
      !finite(s.minVoltageVolt) || !finite(s.maxVoltageVolt))
    return roundsText(VARNODEK_TEXT("Rounds", "报警限不是数字"));
  if (s.checkPercent <= 0) return roundsText(VARNODEK_TEXT("Rounds", "注意限须大于 0 %"));
  // Equal limits are refused too: judgeBlock tries replace first, so the check level could never
  // be given.
  if (s.replacePercent <= s.checkPercent) return roundsText(VARNODEK_TEXT("Rounds", "更换限须高于注意限"));
  if (s.medianDeviationPercent && *s.medianDeviationPercent <= 0)
    return roundsText(VARNODEK_TEXT("Rounds", "中位数偏差限须大于 0 %"));
  if ((s.minVoltageVolt && *s.minVoltageVolt < 0) || (s.maxVoltageVolt && *s.maxVoltageVolt < 0))
    return roundsText(VARNODEK_TEXT("Rounds", "电压限不能为负"));
  if (s.minVoltageVolt && s.maxVoltageVolt && *s.minVoltageVolt > *s.maxVoltageVolt)
    return roundsText(VARNODEK_TEXT("Rounds", "电压下限高于上限"));
  // With Ok as its level a rule would add a finding while the block still counted as OK. The
  // levels are tested even when their limits are unset.
  if (!isAlarm(s.medianDeviationLevel) || !isAlarm(s.voltageLevel))
    return roundsText(VARNODEK_TEXT("Rounds", "偏差和电压的报警等级须为注意或更换"));
  return {};
}

OperatorText levelName(AlarmLevel level) {
  switch (level) {
    case AlarmLevel::Ok: return roundsText(VARNODEK_TEXT("Rounds", "OK"));
    case AlarmLevel::Check: return roundsText(VARNODEK_TEXT("Rounds", "注意"));
    case AlarmLevel::Replace: break;
  }
  return roundsText(VARNODEK_TEXT("Rounds", "更换"));
}

std::vector<AlarmPreset> alarmPresets() {
  // Sets only the two baseline limits, so a preset leaves the median and voltage rules off.
  const auto preset = [](const char* name, double checkPercent) {
    AlarmSettings s;
    s.checkPercent = checkPercent;
    s.replacePercent = kDefaultReplacePercent;
    return AlarmPreset{roundsText(name), s};
  };
  // The spread of common practice for the check level; the replace level is the same in all.
  return {
      preset(VARNODEK_TEXT("Rounds", "常用（注意 +25 %，更换 +50 %）"), kDefaultCheckPercent),
      preset(VARNODEK_TEXT("Rounds", "提早注意（注意 +20 %，更换 +50 %）"), 20),
      preset(VARNODEK_TEXT("Rounds", "推迟注意（注意 +30 %，更换 +50 %）"), 30),
  };
}

}  // namespace varnodek::rounds
