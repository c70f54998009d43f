// The self-discharge re-measure of one battery: its new voltage against its earlier captures,
// by the profile's minimum rest and limit; a measured result is stored in its history, one
// measured too soon (or with nothing to compare) is told so and not stored.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "cells/self_discharge.h"
#include "log/battery_records.h"
#include "sorting/grading.h"
#include "util/operator_text.h"

namespace varnodek::records {

struct SelfDischargeRule {
  std::int64_t minimumRestMs = cells::kDefaultMinimumRestMs;
  std::optional<double> limitMillivoltPerDay;  // none: measured, not judged
};

// The profile's rest (7 days when it sets none) and limit.
SelfDischargeRule selfDischargeRuleOf(const sorting::GradeProfile& profile);

struct NewVoltage {
  std::string cellId;
  log::TimeMs measuredMs = 0;
  double voltageVolt = 0;
  std::optional<double> resistanceMilliohm;
  std::optional<double> temperatureCelsius;
};

enum class SelfDischargeOutcome : std::uint8_t {
  kRecorded,          // measured and stored
  kUnknownBattery,    // the ID has no record
  kNoEarlierVoltage,  // no capture before this one to compare with
  kTooSoon,           // every earlier capture is younger than the rest: measurableFromMs
  kNoVoltageNow,      // the new voltage is not a number
  kMeasurable,        // a preview: a reading now would be measured (nothing stored)
};

// A preview is asked at the scan, before the probes touch the battery: only the times count.
enum class SelfDischargeWrite : std::uint8_t { kStore, kPreview };

struct SelfDischargeCheck {
  SelfDischargeOutcome outcome = SelfDischargeOutcome::kNoEarlierVoltage;
  cells::SelfDischarge measured;
  log::SelfDischargeRecord record;  // kRecorded: as stored
  log::RowId recordId = 0;
  std::optional<std::string> gradeAfter;  // kRecorded: the battery's combined grade afterwards
};

// Measures, and stores when measured (its grade recomputed by the store in the same write).
// A preview stores nothing and answers kMeasurable where a reading would be measured.
log::LogResult<SelfDischargeCheck> checkSelfDischarge(log::BatteryRecords& records, const NewVoltage& now,
                                                      const SelfDischargeRule& rule,
                                                      SelfDischargeWrite write = SelfDischargeWrite::kStore);

// What the operator reads: "压降 7.0 mV，静置 7.0 天，1.00 mV/天：合格", or why nothing was
// measured ("距上次测量不足 7.0 天，2026-01-08 08:00 后可复测：未记录").
OperatorText selfDischargeText(const SelfDischargeCheck& check, const SelfDischargeRule& rule);

// The verdict's word for a stored result: 合格, 超限, or empty when not judged.
OperatorText selfDischargeVerdictText(log::SelfDischargeVerdictCode verdict);

}  // namespace varnodek::records
