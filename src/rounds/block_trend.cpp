// A block's points over its rounds, the fit over the last of them and the replace date.
#include "rounds/block_trend.h"

#include <algorithm>
#include <cmath>

#include "rounds/rounds_text.h"

namespace varnodek::rounds {

// Turns one battery's readings at one position into a fitted line and, where the data allow it, a
// date for reaching the replace level. blockTrend checks the settings, gathers the points, derives
// the level, fits the last points and asks levelCrossing for the date. A stage that cannot go on
// leaves its reason in problem or forecast and returns, keeping what was filled before it.
// forecastText later words that state.
OperatorText trendSettingsProblem(const TrendSettings& s) {
  if (s.fitPoints < static_cast<int>(kMinFitPoints) || s.fitPoints > kMaxFitPoints)
    return roundsText(VARNODEK_TEXT("Rounds", "拟合点数须在 %1..%2 之间"),
                      {std::to_string(kMinFitPoints), std::to_string(kMaxFitPoints)});
  // Written as a negated range so that a NaN confidence is refused too.
  if (!(s.confidence > 0 && s.confidence < 1)) return roundsText(VARNODEK_TEXT("Rounds", "置信度须在 0 和 1 之间"));
  return {};
}

BlockTrend blockTrend(const StringHistory& history, int position, std::string_view batteryId,
                      const BaselineSettings& baselines, const AlarmSettings& alarms, const TrendSettings& settings) {
  BlockTrend out;
  out.position = position;
  out.batteryId = std::string(batteryId);
  out.confidence = settings.confidence;
  // The first problem found is the one reported. The elements of the braced list are const, so p
  // is a copy that can be moved from.
  for (OperatorText p :
       {trendSettingsProblem(settings), baselineSettingsProblem(history, baselines), alarmSettingsProblem(alarms)}) {
    if (!p.empty()) {
      out.problem = std::move(p);
      return out;
    }
  }
  const BlockTenure* stay = history.tenure(position, batteryId);
  if (!stay) {
    out.problem =
        roundsText(VARNODEK_TEXT("Rounds", "电池“%1”没有在第%2节测过"), {out.batteryId, std::to_string(position)});
    return out;
  }
  out.points.reserve(stay->rounds.size());
  // Every round listed in a tenure must have a reading at this position, because the result is
  // dereferenced directly.
  for (std::size_t r : stay->rounds)
    out.points.push_back({r, history.round(r).dateDays, history.reading(r, position)->resistanceMilliohm});

  out.baseline = fixedBaseline(history, baselines, position, batteryId);
  // A baseline of 2.0 mΩ with replacePercent 50 gives a level of 3.0 mΩ. It is set before the fit,
  // so it is there even when no line can be drawn.
  if (out.baseline) out.replaceLevelMilliohm = out.baseline->resistanceMilliohm * (1 + alarms.replacePercent / 100.0);

  const auto k = static_cast<std::size_t>(settings.fitPoints);
  // With 10 points and k = 6 the fit starts at index 4 and covers 4 to 9; with 5 points it starts
  // at 0. The comparison comes first because the subtraction is unsigned and would wrap.
  out.fitFrom = out.points.size() > k ? out.points.size() - k : 0;
  std::vector<double> days, milliohm;
  for (std::size_t i = out.fitFrom; i < out.points.size(); ++i) {
    days.push_back(static_cast<double>(out.points[i].dateDays));
    milliohm.push_back(out.points[i].resistanceMilliohm);
  }
  if (days.size() < kMinFitPoints) return out;  // TooFewPoints
  out.fit = fitLine(days, milliohm);
  // There are enough points by now and both vectors have the same length, so fitLine can only have
  // failed on equal dates or on values too large for its sums. Comparing the dates tells which.
  if (!out.fit) {
    const bool oneDate = std::all_of(days.begin(), days.end(), [&](double d) { return d == days.front(); });
    out.forecast = oneDate ? Forecast::OneDate : Forecast::OutOfRange;
    return out;
  }
  // This test comes after the fit so that a block without a fixed level still gets its line.
  if (!out.replaceLevelMilliohm) {
    out.forecast = Forecast::NoFixedBaseline;
    return out;
  }
  const Crossing c = levelCrossing(*out.fit, *out.replaceLevelMilliohm, settings.confidence);
  if (c.status == CrossingStatus::NotRising) {
    out.forecast = Forecast::NotRising;
    return out;
  }
  if (c.status == CrossingStatus::Unbounded) {
    out.forecast = Forecast::Unbounded;
    return out;
  }
  const auto lastDays = static_cast<double>(out.points.back().dateDays);
  // The horizon is 20 x 365.25 = 7305 days, counted from the block's last point and not from
  // today. A crossing exactly that far ahead is still dated.
  if (c.days - lastDays > kForecastHorizonDays) {
    out.forecast = Forecast::BeyondHorizon;
    return out;
  }
  out.forecast = Forecast::Dated;
  out.crossing = c;
  out.crossedAlready = c.days <= lastDays;
  return out;
}

OperatorText BlockTrend::forecastText() const {
  switch (forecast) {
    case Forecast::TooFewPoints:
      return roundsText(VARNODEK_TEXT("Rounds", "少于 %1 个点，不画拟合线"), {std::to_string(kMinFitPoints)});
    case Forecast::OneDate: return roundsText(VARNODEK_TEXT("Rounds", "各点在同一天，不画拟合线"));
    case Forecast::OutOfRange: return roundsText(VARNODEK_TEXT("Rounds", "读数过大，无法拟合"));
    case Forecast::NoFixedBaseline: return roundsText(VARNODEK_TEXT("Rounds", "以本次中位数为基准，不预测更换日期"));
    case Forecast::NotRising: return roundsText(VARNODEK_TEXT("Rounds", "内阻没有上升趋势，不预测更换日期"));
    case Forecast::Unbounded: return roundsText(VARNODEK_TEXT("Rounds", "内阻上升不显著，更换日期无法估计"));
    case Forecast::BeyondHorizon:
      return roundsText(VARNODEK_TEXT("Rounds", "按拟合线，%1 年内达不到更换限"),
                        {std::to_string(kForecastHorizonYears)});
    case Forecast::Dated: break;
  }
  // blockTrend sets crossing together with Dated, and only when there are points. The test
  // protects the dereferences below for an object filled in some other way.
  if (!crossing || points.empty()) return {};
  const double percent = confidence * 100;
  // A confidence of 0.95 is shown as 95 and 0.975 as 97.5. The tolerance absorbs the rounding of
  // the product: 0.29 * 100 comes out just below 29.
  const std::string level = fixedText(percent, std::abs(percent - std::round(percent)) < 1e-9 ? 0 : 1);
  // A slope that barely passes the significance test can push the latest date out by centuries.
  // Beyond the horizon only the earliest date is shown, and the latest is never turned into text.
  const bool openEnded = crossing->latestDays - static_cast<double>(points.back().dateDays) > kForecastHorizonDays;
  const std::string when = dayText(crossing->days), from = dayText(crossing->earliestDays);
  if (crossedAlready) {
    if (openEnded)
      return roundsText(VARNODEK_TEXT("Rounds", "拟合线已于 %1 达到更换限（%2 % 区间：不早于 %3）"),
                        {when, level, from});
    return roundsText(VARNODEK_TEXT("Rounds", "拟合线已于 %1 达到更换限（%2 % 区间：%3 至 %4）"),
                      {when, level, from, dayText(crossing->latestDays)});
  }
  if (openEnded)
    return roundsText(VARNODEK_TEXT("Rounds", "预计 %1 达到更换限（%2 % 区间：不早于 %3）"), {when, level, from});
  return roundsText(VARNODEK_TEXT("Rounds", "预计 %1 达到更换限（%2 % 区间：%3 至 %4）"),
                    {when, level, from, dayText(crossing->latestDays)});
}

}  // namespace varnodek::rounds
