// The simulated tester: its stored records, live reading and clock, all deterministic from a seed,
// and the reply (if any) it gives to each request frame. Pure: no I/O, time is passed in.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "protocol/frames.h"
#include "protocol/reply.h"
#include "protocol/value_text.h"
#include "sim/cell_script.h"

namespace varnodek::sim {

inline constexpr std::size_t kMemories = layout::counts::kMemories;
// Record numbers travel as 16 bits.
inline constexpr int kMaxRecords = 65535;
using RecordCounts = std::array<int, kMemories>;

// A..E hold 120, 0, 300, 3 and 17 records, F..J none: an empty memory, a small one, and one long
// enough that record numbers above 255 occur.
inline constexpr RecordCounts kDefaultRecordCounts = {120, 0, 300, 3, 17, 0, 0, 0, 0, 0};
inline constexpr std::uint64_t kDefaultSeed = 1;

// Wall-clock time as the instrument keeps it; year in full (2000..2099 fit the two-digit field).
struct ClockTime {
  int year = 2021, month = 1, day = 1, hour = 0, minute = 0, second = 0;
  bool operator==(const ClockTime&) const = default;
};

// Seconds since 1970-01-01 00:00:00 of a calendar time, and back (proleptic Gregorian, no zone).
std::int64_t secondsOf(const ClockTime& t);
ClockTime clockOf(std::int64_t seconds);
bool isValidClock(const ClockTime& t);

struct InstrumentOptions {
  std::uint64_t seed = kDefaultSeed;
  RecordCounts counts = kDefaultRecordCounts;
  // The instrument's clock at time 0 of the injected millisecond clock.
  ClockTime clock{};
  // Clock step 0, 1 or 2 that is always refused.
  std::optional<int> refuseClockStep;
  // The live reading plays these cells instead of its slow waves, from the first live
  // request on.
  std::optional<CellScript> cells;
};

// Verdict of a measurement: 1 pass, 2 warning, 3 fail. Resistance up to rWp passes, up to rFw warns,
// above fails; a voltage below vWp is at least a warning. All values in the raw units of their fields.
std::uint8_t verdictFor(std::uint16_t resistance, std::uint16_t rWp, std::uint16_t rFw, std::uint16_t voltage,
                        std::uint16_t vWp);

// Stored record k (1-based) of memory 0..9 for a seed. Each memory holds one kind of battery: one range
// code, one voltage flag and one set of thresholds (in the raw units of the resistance and voltage
// fields). Times rise with k. Defined for any k in 1..kMaxRecords, whatever a memory's count.
RecordFields recordFor(std::uint64_t seed, int memory, int k);

// The ten table texts the host shows for that record, through the protocol's own decoders.
RecordTexts recordTextsFor(std::uint64_t seed, int memory, int k);

// The limits the live verdict is judged by, in the raw units of the live fields.
struct Limits {
  std::uint16_t rWp = 0, rFw = 0, vWp = 0;
};
Limits liveLimits(std::uint64_t seed);

// The live reading at a moment (milliseconds on the injected clock): resistance, voltage and temperature
// follow slow waves so the verdict moves through pass, warning and fail; a few seconds in every
// half minute show overload on the voltage or the resistance, or no reading at all.
LiveFields liveAt(std::uint64_t seed, std::int64_t nowMs);

class Instrument {
 public:
  explicit Instrument(InstrumentOptions options);

  // The complete reply to one request frame, or nothing: wrong device address, unknown function code,
  // fields out of range (a record number outside 1..count, a clock step other than 0..2).
  std::optional<std::vector<std::uint8_t>> handle(const RequestFields& request, std::int64_t nowMs);

  ClockTime clockAt(std::int64_t nowMs) const;
  const RecordCounts& counts() const { return options_.counts; }
  std::uint64_t seed() const { return options_.seed; }

 private:
  std::vector<std::uint8_t> clockStep(const RequestFields& request, std::int64_t nowMs);

  InstrumentOptions options_;
  // The clock reads clockSeconds_ at clockSetMs_ and runs on from there.
  std::int64_t clockSeconds_ = 0;
  std::int64_t clockSetMs_ = 0;
  // Steps 0 and 1 collect here; step 2 sets the clock from it.
  std::optional<ClockTime> pendingClock_;
  // When the first live request came: the cell script's time 0.
  std::optional<std::int64_t> scriptStartMs_;
};

}  // namespace varnodek::sim
