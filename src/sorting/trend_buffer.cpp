// Readings older than the longest window are dropped as new ones come, so the buffer stays
// a few thousand samples whatever the session's length.
#include "sorting/trend_buffer.h"

#include <algorithm>

namespace varnodek::sorting {

// Holds timed samples and capture marks in two queues and cuts time windows out of them. Every add
// appends, then trims both queues from the front by the new entry's time; trimming stops at the
// first entry young enough, so it relies on times arriving in order. Queries trim nothing and
// filter by time themselves.
void TrendBuffer::forget(TrendTimeMs nowMs) {
  while (!samples_.empty() && samples_.front().timeMs <= nowMs - keepMs_) samples_.pop_front();
  while (!captures_.empty() && captures_.front() <= nowMs - keepMs_) captures_.pop_front();
}

void TrendBuffer::add(TrendTimeMs timeMs, std::optional<double> r, std::optional<double> v) {
  samples_.push_back({timeMs, r, v});
  forget(timeMs);
}

void TrendBuffer::addCapture(TrendTimeMs timeMs) {
  captures_.push_back(timeMs);
  forget(timeMs);
}

void TrendBuffer::clear() {
  samples_.clear();
  captures_.clear();
}

TrendSeries TrendBuffer::series(TrendTimeMs nowMs, TrendTimeMs windowMs, bool resistance) const {
  TrendSeries out;
  bool open = false;
  std::optional<TrendTimeMs> last;
  for (const Sample& s : samples_) {
    // The window excludes its old edge and includes now: at 10000 with a window of 5000, 5000 is
    // out and 5001 is in.
    if (s.timeMs <= nowMs - windowMs || s.timeMs > nowMs) continue;
    const std::optional<double>& value = resistance ? s.r : s.v;
    // A sample without this quantity ends the segment, so the next value starts a new one however
    // soon it comes.
    if (!value) {
      open = false;
      continue;
    }
    if (!open || (last && s.timeMs - *last > kTrendGapMs)) {
      out.segments.emplace_back();
      open = true;
    }
    // Only the very first value finds a single, empty segment; it seeds both bounds so that the
    // defaults never enter the range.
    if (out.segments.size() == 1 && out.segments.back().empty()) out.min = out.max = *value;
    out.min = std::min(out.min, *value);
    out.max = std::max(out.max, *value);
    out.segments.back().push_back({s.timeMs, *value});
    last = s.timeMs;
  }
  return out;
}

TrendSeries TrendBuffer::resistance(TrendTimeMs nowMs, TrendTimeMs windowMs) const {
  return series(nowMs, windowMs, true);
}

TrendSeries TrendBuffer::voltage(TrendTimeMs nowMs, TrendTimeMs windowMs) const {
  return series(nowMs, windowMs, false);
}

std::vector<TrendTimeMs> TrendBuffer::captures(TrendTimeMs nowMs, TrendTimeMs windowMs) const {
  std::vector<TrendTimeMs> out;
  for (TrendTimeMs t : captures_)
    if (t > nowMs - windowMs && t <= nowMs) out.push_back(t);
  return out;
}

}  // namespace varnodek::sorting
