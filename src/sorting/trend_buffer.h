// The live trend's data: the last minutes of resistance and voltage readings, cut into
// segments where the instrument sent OL or ----- (or nothing for a while), so a plot draws
// gaps instead of zeros; plus the moments cells were captured. Pure: time is passed in.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace varnodek::sorting {

using TrendTimeMs = std::int64_t;

inline constexpr TrendTimeMs kTrendKeepMs = 10 * 60 * 1000;
// Readings further apart than this are not joined by a line: the line was quiet.
inline constexpr TrendTimeMs kTrendGapMs = 5000;

struct TrendPoint {
  TrendTimeMs timeMs = 0;
  double value = 0;
};

struct TrendSeries {
  std::vector<std::vector<TrendPoint>> segments;
  // The values' range in the window (both 0 when there is none).
  double min = 0;
  double max = 0;
  bool empty() const { return segments.empty(); }
};

class TrendBuffer {
 public:
  explicit TrendBuffer(TrendTimeMs keepMs = kTrendKeepMs) : keepMs_(keepMs) {}

  // A reading; a quantity without a number (a sentinel) breaks its line there.
  void add(TrendTimeMs timeMs, std::optional<double> resistanceMilliohm, std::optional<double> voltageVolt);
  void addCapture(TrendTimeMs timeMs);
  void clear();

  // What falls in (nowMs - windowMs, nowMs].
  TrendSeries resistance(TrendTimeMs nowMs, TrendTimeMs windowMs) const;
  TrendSeries voltage(TrendTimeMs nowMs, TrendTimeMs windowMs) const;
  std::vector<TrendTimeMs> captures(TrendTimeMs nowMs, TrendTimeMs windowMs) const;
  std::size_t size() const { return samples_.size(); }

 private:
  struct Sample {
    TrendTimeMs timeMs;
    std::optional<double> r, v;
  };
  TrendSeries series(TrendTimeMs nowMs, TrendTimeMs windowMs, bool resistance) const;
  void forget(TrendTimeMs nowMs);

  TrendTimeMs keepMs_;
  std::deque<Sample> samples_;
  std::deque<TrendTimeMs> captures_;
};

}  // namespace varnodek::sorting
