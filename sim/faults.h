// Line faults for trying the host: which replies are lost, damaged, split, repeated or late, and when
// the line goes away. Pure and deterministic from the seed; the program carries out the schedule.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "util/splitmix64.h"

namespace varnodek::sim {

inline constexpr int kDefaultReplyDelayMs = 5;
// Longer than the host's 120 ms chunk silence, so each half or copy arrives as a chunk of its own.
inline constexpr int kSplitGapMs = 200;
inline constexpr int kDuplicateGapMs = 300;
// Time the host gets to read the last reply before the line closes under it.
inline constexpr int kVanishGraceMs = 300;

struct FaultOptions {
  double drop = 0;                 // share of replies never sent
  double corrupt = 0;              // share of replies with one byte changed
  double split = 0;                // share of replies sent in two halves kSplitGapMs apart
  double duplicate = 0;            // share of replies sent again kDuplicateGapMs later
  int lateMs = 0;                  // when > 0, late replies go out after this instead of the reply delay
  double lateRate = 1;             // share of replies that are late when lateMs > 0
  bool silent = false;             // hears everything, answers nothing
  std::optional<int> vanishAfter;  // the line closes after this many replies have gone out
  int replyDelayMs = kDefaultReplyDelayMs;
  bool operator==(const FaultOptions&) const = default;
};

// Bytes to write at delayMs after the request arrived.
struct Delivery {
  int delayMs = 0;
  std::vector<std::uint8_t> bytes;
  bool operator==(const Delivery&) const = default;
};

struct Schedule {
  std::vector<Delivery> deliveries;  // in the order they are due
  // Close the line this long after the request arrived (after the last delivery).
  std::optional<int> closeAtMs;
  // What was done to the reply, for the log ("drop", "corrupt byte 4", "split", ...); empty when nothing.
  std::string note;
};

class FaultLayer {
 public:
  FaultLayer(FaultOptions options, std::uint64_t seed);

  // The schedule for one reply. Each call takes the same number of draws from the seeded stream, so
  // which replies are hit by one fault does not depend on the other faults being on.
  Schedule plan(const std::vector<std::uint8_t>& reply);

  // The line has closed (or will, once the pending schedule is done): nothing more is sent.
  bool vanished() const { return vanished_; }
  int repliesSent() const { return sent_; }

 private:
  double uniform();
  std::uint64_t next();

  FaultOptions options_;
  SplitMix64 random_;
  int sent_ = 0;
  bool vanished_ = false;
};

}  // namespace varnodek::sim
