// The stability rule: a run of consecutive usable readings all within tolerance of their
// median, then one capture until the probes are lifted.
#include "sorting/stability_detector.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace varnodek::sorting {

bool isUsable(const DetectorReading& reading, const DetectorSettings& settings) {
  return !reading.sentinel && reading.resistanceMilliohm && reading.voltageVolt &&
         *reading.resistanceMilliohm > settings.floorMilliohm;
}

double median(std::deque<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

StabilityDetector::StabilityDetector(DetectorSettings settings) : settings_(settings) {
  settings_.window = std::max(1, settings_.window);
}

void StabilityDetector::setSettings(const DetectorSettings& settings) {
  settings_ = settings;
  settings_.window = std::max(1, settings_.window);
  reset();
}

void StabilityDetector::reset() {
  run_.clear();
  offSinceMs_.reset();
  armed_ = true;
}

std::optional<CapturedValues> StabilityDetector::add(const DetectorReading& reading) {
  if (reading.sentinel) {
    armed_ = true;
    run_.clear();
    offSinceMs_.reset();
    return std::nullopt;
  }
  // How long the probes have been showing nothing usable, up to this reading.
  if (offSinceMs_ && reading.timeMs - *offSinceMs_ >= settings_.rearmAfterMs) armed_ = true;
  if (!isUsable(reading, settings_)) {
    // Below the floor or unreadable: the run is broken; the probes count as off once
    // this has lasted the re-arm time.
    run_.clear();
    if (!offSinceMs_) offSinceMs_ = reading.timeMs;
    return std::nullopt;
  }
  offSinceMs_.reset();
  // After silence (no replies, history mode) the readings before it are not this run's:
  // a capture is never made from readings older than the poll.
  if (!run_.empty() && settings_.maxGapMs > 0 && reading.timeMs - run_.back().timeMs > settings_.maxGapMs) run_.clear();
  run_.push_back(reading);
  while (static_cast<int>(run_.size()) > settings_.window) run_.pop_front();
  if (!armed_ || static_cast<int>(run_.size()) < settings_.window || !settled()) return std::nullopt;
  armed_ = false;
  return fromRun(false, run_.size());
}

std::optional<CapturedValues> StabilityDetector::captureNow(TimeMs nowMs) {
  if (run_.empty()) return std::nullopt;
  if (settings_.maxGapMs > 0 && nowMs - run_.back().timeMs > settings_.maxGapMs) return std::nullopt;
  armed_ = false;
  return fromRun(true, run_.size());
}

bool StabilityDetector::settled() const {
  std::deque<double> r, v;
  for (const auto& x : run_) {
    r.push_back(*x.resistanceMilliohm);
    v.push_back(*x.voltageVolt);
  }
  const double mr = median(r);
  const double mv = median(v);
  const double rTol = std::max(std::abs(mr) * settings_.relativeTolerance, settings_.absoluteToleranceMilliohm);
  // A hair of slack so a reading exactly on the edge is inside despite binary fractions.
  constexpr double kEdge = 1e-9;
  for (const auto& x : run_) {
    if (std::abs(*x.resistanceMilliohm - mr) > rTol + kEdge) return false;
    if (std::abs(*x.voltageVolt - mv) > settings_.voltageToleranceVolt + kEdge) return false;
  }
  return true;
}

std::optional<CapturedValues> StabilityDetector::fromRun(bool manual, std::size_t count) const {
  if (run_.empty() || count == 0) return std::nullopt;
  std::deque<double> r, v, t;
  for (auto it = run_.end() - static_cast<std::ptrdiff_t>(count); it != run_.end(); ++it) {
    r.push_back(*it->resistanceMilliohm);
    v.push_back(*it->voltageVolt);
    if (it->temperatureCelsius) t.push_back(*it->temperatureCelsius);
  }
  CapturedValues out;
  out.timeMs = run_.back().timeMs;
  out.resistanceMilliohm = median(r);
  out.voltageVolt = median(v);
  if (!t.empty()) out.temperatureCelsius = median(t);
  out.verdict = run_.back().verdict;
  out.manual = manual;
  return out;
}

}  // namespace varnodek::sorting
