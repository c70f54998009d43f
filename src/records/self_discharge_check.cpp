// The re-measure reads the battery's earlier voltages from the store, lets cells:: decide the
// drop, and stores only a measured result: a reading too soon would record a drop a day that
// means nothing.
#include "records/self_discharge_check.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "table/log_tables.h"

namespace varnodek::records {

namespace {

// Measures how fast a resting cell loses voltage and puts the result into words.
// selfDischargeRuleOf takes the rest time and limit from a profile, checkSelfDischarge compares a
// new voltage with the stored captures and records a measured result, and selfDischargeText
// describes the outcome. The same rule should go to the check and to the text, since the text
// prints the rule's minimum rest. Outcomes other than a recorded one write nothing to the store.
std::string fixed(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

// Milliseconds as days with one decimal: a day and a half prints as "1.5".
std::string daysText(std::int64_t ms) { return fixed(static_cast<double>(ms) / cells::kMsPerDay, 1); }

}  // namespace

SelfDischargeRule selfDischargeRuleOf(const sorting::GradeProfile& profile) {
  SelfDischargeRule rule;
  const double days = profile.selfDischargeRestDays.value_or(sorting::kDefaultSelfDischargeRestDays);
  // A rest time that is zero, negative, infinite or not a number leaves the rule's own default in
  // place; llround has no meaningful result for the last two.
  if (std::isfinite(days) && days > 0) rule.minimumRestMs = std::llround(days * cells::kMsPerDay);
  rule.limitMillivoltPerDay = profile.selfDischargeLimitMillivoltPerDay;
  return rule;
}

// Returns an error only when the store fails; a battery that cannot be measured is a success with
// its own outcome. Both modes take the same path up to the write, so a preview meets the same time
// checks.
log::LogResult<SelfDischargeCheck> checkSelfDischarge(log::BatteryRecords& records, const NewVoltage& now,
                                                      const SelfDischargeRule& rule, SelfDischargeWrite write) {
  const bool preview = write == SelfDischargeWrite::kPreview;
  log::LogResult<SelfDischargeCheck> out;
  SelfDischargeCheck& check = out.value;
  // Filled in before the first return because the text for an unknown battery names the cell.
  check.record.cellId = now.cellId;
  const auto battery = records.battery(now.cellId);
  if (!battery.ok()) return {{}, battery.error};
  if (!battery.value) {
    check.outcome = SelfDischargeOutcome::kUnknownBattery;
    return out;
  }
  const auto captures = records.voltageCaptures(now.cellId);
  if (!captures.ok()) return {{}, captures.error};
  std::vector<cells::VoltageSample> earlier;
  earlier.reserve(captures.value.size());
  for (const log::VoltageCapture& c : captures.value) earlier.push_back({c.capturedMs, c.voltageVolt});
  // A preview has no voltage yet: any number stands in, only the times matter.
  check.measured =
      cells::measureSelfDischarge(earlier, {now.measuredMs, preview ? 0.0 : now.voltageVolt}, rule.minimumRestMs);
  switch (check.measured.status) {
    case cells::SelfDischargeStatus::Measured: break;
    case cells::SelfDischargeStatus::NoEarlierVoltage:
      check.outcome = SelfDischargeOutcome::kNoEarlierVoltage;
      return out;
    case cells::SelfDischargeStatus::TooSoon: check.outcome = SelfDischargeOutcome::kTooSoon; return out;
    case cells::SelfDischargeStatus::NoVoltageNow: check.outcome = SelfDischargeOutcome::kNoVoltageNow; return out;
  }
  // The preview ends here, ahead of anything that writes, with the measured times left in
  // check.measured.
  if (preview) {
    check.outcome = SelfDischargeOutcome::kMeasurable;
    return out;
  }
  // The capture compared with: the one at the earlier reading's time and voltage.
  log::RowId earlierCapture = 0;
  // Comparing doubles with == works because the earlier samples were copied unchanged from these
  // captures. If two share time and voltage, the later in the list is taken; with no match the id
  // stays 0.
  for (const log::VoltageCapture& c : captures.value)
    if (c.capturedMs == check.measured.earlier.atMs && c.voltageVolt == check.measured.earlier.voltageVolt)
      earlierCapture = c.captureId;

  log::SelfDischargeRecord& r = check.record;
  r.cellId = now.cellId;
  r.measuredMs = now.measuredMs;
  r.voltageVolt = now.voltageVolt;
  r.resistanceMilliohm = now.resistanceMilliohm;
  r.temperatureCelsius = now.temperatureCelsius;
  r.earlierCaptureId = earlierCapture;
  r.earlierMs = check.measured.earlier.atMs;
  r.earlierVoltageVolt = check.measured.earlier.voltageVolt;
  r.dropMillivolt = check.measured.dropMillivolt;
  r.restMs = check.measured.restMs;
  r.millivoltPerDay = check.measured.dropMillivoltPerDay;
  r.limitMillivoltPerDay = rule.limitMillivoltPerDay;
  r.verdict = log::SelfDischargeVerdictCode::kNotJudged;
  // Without a limit the rate is still recorded, as not judged. With one, a verdict other than
  // Within is stored as over.
  if (rule.limitMillivoltPerDay) {
    r.verdict =
        cells::judgeSelfDischarge(check.measured, *rule.limitMillivoltPerDay) == cells::SelfDischargeVerdict::Within
            ? log::SelfDischargeVerdictCode::kWithin
            : log::SelfDischargeVerdictCode::kOver;
  }
  // If the store refuses the record, the caller gets the error alone, without the measured
  // figures.
  const auto stored = records.recordSelfDischarge(r);
  if (!stored.ok()) return {{}, stored.error};
  check.recordId = stored.value;
  check.outcome = SelfDischargeOutcome::kRecorded;
  // The result is kept: a failed read of the new grade only leaves it unsaid.
  if (const auto after = records.battery(now.cellId); after.ok() && after.value) check.gradeAfter = after.value->grade;
  return out;
}

// A result that was not judged gives an empty text, not a word of its own.
OperatorText selfDischargeVerdictText(log::SelfDischargeVerdictCode verdict) {
  switch (verdict) {
    case log::SelfDischargeVerdictCode::kWithin: return {"SelfDischarge", VARNODEK_TEXT("SelfDischarge", "合格"), {}};
    case log::SelfDischargeVerdictCode::kOver: return {"SelfDischarge", VARNODEK_TEXT("SelfDischarge", "超限"), {}};
    case log::SelfDischargeVerdictCode::kNotJudged: break;
  }
  return {};
}

// The arguments fill %1, %2 and so on in order, so their order here is tied to the wording.
OperatorText selfDischargeText(const SelfDischargeCheck& check, const SelfDischargeRule& rule) {
  constexpr const char* kContext = "SelfDischarge";
  switch (check.outcome) {
    case SelfDischargeOutcome::kRecorded: {
      const log::SelfDischargeRecord& r = check.record;
      // A drop of 6 mV over three days gives "6.0", "3.0" and "2.00"; with a limit of 2.5 the
      // judged texts add "≤" and "2.50" as %4 and %5.
      std::vector<std::string> args = {fixed(r.dropMillivolt, 1), daysText(r.restMs), fixed(r.millivoltPerDay, 2)};
      if (r.verdict == log::SelfDischargeVerdictCode::kNotJudged)
        return {kContext, VARNODEK_TEXT("SelfDischarge", "压降 %1 mV，静置 %2 天，%3 mV/天"), std::move(args)};
      args.push_back(r.verdict == log::SelfDischargeVerdictCode::kWithin ? "≤" : ">");
      // checkSelfDischarge sets a judged verdict only when there is a limit, so the 0 does not
      // arise for its records.
      args.push_back(fixed(r.limitMillivoltPerDay.value_or(0), 2));
      return {kContext,
              r.verdict == log::SelfDischargeVerdictCode::kWithin
                  ? VARNODEK_TEXT("SelfDischarge", "压降 %1 mV，静置 %2 天，%3 mV/天 %4 %5 mV/天：合格")
                  : VARNODEK_TEXT("SelfDischarge", "压降 %1 mV，静置 %2 天，%3 mV/天 %4 %5 mV/天：超限"),
              std::move(args)};
    }
    case SelfDischargeOutcome::kUnknownBattery:
      return {kContext, VARNODEK_TEXT("SelfDischarge", "电池 %1 没有档案：未记录"), {check.record.cellId}};
    case SelfDischargeOutcome::kNoEarlierVoltage:
      return {kContext, VARNODEK_TEXT("SelfDischarge", "此前没有电压可比较：未记录"), {}};
    case SelfDischargeOutcome::kTooSoon:
      return {kContext,
              VARNODEK_TEXT("SelfDischarge", "距上次测量不足 %1 天，%2 后可复测：未记录"),
              {daysText(rule.minimumRestMs), localStampText(check.measured.measurableFromMs)}};
    case SelfDischargeOutcome::kNoVoltageNow:
      return {kContext, VARNODEK_TEXT("SelfDischarge", "电压读数无效：未记录"), {}};
    // A preview that could be measured has nothing to report, and the text is empty.
    case SelfDischargeOutcome::kMeasurable: break;
  }
  return {};
}

}  // namespace varnodek::records
