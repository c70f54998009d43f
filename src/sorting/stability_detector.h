// Hands-free capture: watches live readings and says when a cell on the probes has settled,
// once per cell. Pure: time comes in with each reading; no clock, no I/O.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>

namespace varnodek::sorting {

using TimeMs = std::int64_t;

struct DetectorSettings {
  int window = 3;                      // readings that must agree
  double floorMilliohm = 0;            // at or below: the probes touch nothing
  double relativeTolerance = 0.01;     // of the median resistance...
  double absoluteToleranceMilliohm = 0.05;  // ...or this, whichever is larger
  double voltageToleranceVolt = 0.002;
  TimeMs rearmAfterMs = 1500;          // only unusable readings this long: probes are off
  // Readings further apart than this are not one run: the older ones are dropped, and a
  // capture by hand needs a reading no older than this. 0: no limit.
  TimeMs maxGapMs = 0;
};

// One live reading as the detector sees it. A quantity without a number is one the
// instrument sent as OL or ----- (probesOff) or could not show.
struct DetectorReading {
  TimeMs timeMs = 0;
  std::optional<double> resistanceMilliohm;
  std::optional<double> voltageVolt;
  std::optional<double> temperatureCelsius;
  bool sentinel = false;  // OL or ----- in the resistance or the voltage
  int verdict = 0;        // the instrument's own
};

// What a capture takes: the medians of the readings that agreed, the last one's verdict.
struct CapturedValues {
  TimeMs timeMs = 0;  // of the reading that completed it
  double resistanceMilliohm = 0;
  double voltageVolt = 0;
  std::optional<double> temperatureCelsius;
  int verdict = 0;
  bool manual = false;
  bool operator==(const CapturedValues&) const = default;
};

// A reading counts when resistance and voltage are numbers and the resistance is above
// the floor.
bool isUsable(const DetectorReading& reading, const DetectorSettings& settings);

class StabilityDetector {
 public:
  explicit StabilityDetector(DetectorSettings settings = {});

  // Feeds one reading; returns a capture when it completes a settled run. After a
  // capture nothing more is captured until the probes come off: a sentinel reading, or
  // unusable readings (below the floor, unreadable) for rearmAfterMs from the first of
  // them. A reply that never came is no evidence either way: silence does not re-arm, so
  // a lost reply or a slow poll never takes a held cell twice.
  std::optional<CapturedValues> add(const DetectorReading& reading);

  // The current reading taken by hand at nowMs: the medians of the usable run so far (at
  // least the last usable reading). Nothing when there is no usable reading since the probes
  // last came off, or the last one is older than maxGapMs. Disarms like an automatic
  // capture, so the cell is not taken twice.
  std::optional<CapturedValues> captureNow(TimeMs nowMs);

  bool armed() const { return armed_; }
  const DetectorSettings& settings() const { return settings_; }
  // New settings start afresh (armed, no readings kept).
  void setSettings(const DetectorSettings& settings);
  // The poll interval changed: the gap limit follows it, and what is held stays held.
  void setMaxGapMs(TimeMs ms) { settings_.maxGapMs = ms; }
  void reset();

 private:
  std::optional<CapturedValues> fromRun(bool manual, std::size_t count) const;
  bool settled() const;

  DetectorSettings settings_;
  std::deque<DetectorReading> run_;  // consecutive usable readings, newest last
  std::optional<TimeMs> offSinceMs_;  // first unusable reading since the last usable one
  bool armed_ = true;
};

// The median of a non-empty list (the mean of the middle two for an even count).
double median(std::deque<double> values);

}  // namespace varnodek::sorting
