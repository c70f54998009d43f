// Judging every block of a round against its baseline and the round's median, and the
// comparison with the round before.
#include "rounds/round_overview.h"

#include <algorithm>

#include "rounds/rounds_text.h"

namespace varnodek::rounds {

namespace {

// Builds the table for one round: every position becomes either a judged row or a skipped entry,
// and the rows are then sorted worst first. roundOverview checks the round and the settings, takes
// the medians of this round and the one before, and passes each reading to judged with the median
// of its own round. The history is only read, and results gather in the returned object.
double medianOfValues(std::vector<double>& v) {
  const auto mid = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
  // Reorders the caller's vector so that nothing before mid is larger than *mid. v must not be
  // empty; roundMedian returns before calling when it is.
  std::nth_element(v.begin(), mid, v.end());
  if (v.size() % 2 == 1) return *mid;
  // The largest of the lower half is the other middle value; halfway without a sum that
  // could overflow.
  const double lower = *std::max_element(v.begin(), mid);
  // For 2.0, 2.4, 2.6, 3.0 mid holds 2.6 and lower is 2.4, which gives 2.5.
  return lower + (*mid - lower) / 2.0;
}

// A measured block judged in its round.
BlockRow judged(const StringHistory& history, const BlockReading& r, double medianMilliohm,
                const BaselineSettings& baselines, const AlarmSettings& alarms) {
  BlockRow row;
  row.position = r.position;
  row.batteryId = r.batteryId;
  row.resistanceMilliohm = r.resistanceMilliohm;
  row.voltageVolt = r.voltageVolt;
  row.temperatureCelsius = r.temperatureCelsius;
  row.baseline = baselineIn(history, baselines, r.position, r.batteryId, medianMilliohm);
  row.percentAboveBaseline = percentAbove(r.resistanceMilliohm, row.baseline.resistanceMilliohm);
  row.percentAboveMedian = percentAbove(r.resistanceMilliohm, medianMilliohm);
  // judgeBlock reads both percentages from the row, so they must be filled first.
  row.judgement = judgeBlock(alarms, row.percentAboveBaseline, row.percentAboveMedian, r.voltageVolt);
  return row;
}

// Takes from each tenure its last round not after the one asked for, and keeps the battery with
// the latest of these. If A was measured in rounds 0, 1 and 4 and B in 2 and 3, round 3 gives B
// and round 4 gives A. The binary search needs each tenure's rounds in ascending order.
std::string batteryLastMeasuredBy(const StringHistory& history, int position, std::size_t round) {
  const BlockTenure* latest = nullptr;
  std::size_t latestRound = 0;
  for (const BlockTenure& t : history.tenures(position)) {
    const auto it = std::upper_bound(t.rounds.begin(), t.rounds.end(), round);
    // This battery was first measured here only after the round in question.
    if (it == t.rounds.begin()) continue;
    if (!latest || *(it - 1) > latestRound) {
      latest = &t;
      latestRound = *(it - 1);
    }
  }
  return latest ? latest->batteryId : std::string();
}

}  // namespace

std::optional<double> roundMedian(const StringHistory& history, std::size_t round) {
  if (round >= history.roundCount()) return std::nullopt;
  std::vector<double> values;
  values.reserve(static_cast<std::size_t>(history.blockCount()));
  for (int p = 1; p <= history.blockCount(); ++p)
    if (const BlockReading* r = history.reading(round, p)) values.push_back(r->resistanceMilliohm);
  if (values.empty()) return std::nullopt;
  return medianOfValues(values);
}

RoundOverview roundOverview(const StringHistory& history, std::size_t round, const BaselineSettings& baselines,
                            const AlarmSettings& alarms) {
  RoundOverview out;
  out.round = round;
  if (round >= history.roundCount()) {
    out.problem = roundsText(VARNODEK_TEXT("Rounds", "没有这次巡检"));
    return out;
  }
  if (OperatorText p = baselineSettingsProblem(history, baselines); !p.empty()) {
    out.problem = std::move(p);
    return out;
  }
  if (OperatorText p = alarmSettingsProblem(alarms); !p.empty()) {
    out.problem = std::move(p);
    return out;
  }
  out.medianMilliohm = roundMedian(history, round);
  // Only the round directly before is compared. If it skipped a position, no older reading is
  // looked up and the row's previous fields stay empty.
  if (round > 0) out.previousRound = round - 1;
  const std::optional<double> previousMedian =
      out.previousRound ? roundMedian(history, *out.previousRound) : std::nullopt;

  for (int p = 1; p <= history.blockCount(); ++p) {
    const BlockReading* r = history.reading(round, p);
    if (!r) {
      out.skipped.push_back({p, batteryLastMeasuredBy(history, p, round)});
      continue;
    }
    // The median has a value here, since r itself is one of the readings it was taken from.
    BlockRow row = judged(history, *r, *out.medianMilliohm, baselines, alarms);
    if (const BlockReading* before = out.previousRound ? history.reading(*out.previousRound, p) : nullptr) {
      // A difference between two batteries would say nothing about ageing, so a change is given
      // only for the same ID.
      if (before->batteryId == r->batteryId) {
        row.previousResistanceMilliohm = before->resistanceMilliohm;
        row.changeMilliohm = r->resistanceMilliohm - before->resistanceMilliohm;
        // The earlier reading is judged again under the current settings but with its own round's
        // median, so a change in the settings alters both levels alike.
        row.previousLevel = judged(history, *before, *previousMedian, baselines, alarms).judgement.level;
      } else {
        row.replacedSinceLastRound = true;
      }
    }
    switch (row.judgement.level) {
      case AlarmLevel::Ok: ++out.counts.ok; break;
      case AlarmLevel::Check: ++out.counts.check; break;
      case AlarmLevel::Replace: ++out.counts.replace; break;
    }
    out.rows.push_back(std::move(row));
  }
  out.counts.skipped = static_cast<int>(out.skipped.size());
  std::sort(out.rows.begin(), out.rows.end(), [](const BlockRow& a, const BlockRow& b) {
    // Each position has at most one row, so breaking ties by position gives a fixed order although
    // std::sort is not stable.
    if (a.percentAboveBaseline != b.percentAboveBaseline) return a.percentAboveBaseline > b.percentAboveBaseline;
    return a.position < b.position;
  });
  return out;
}

}  // namespace varnodek::rounds
