// A string's rounds checked once and indexed: the take that counts of each block in each
// round, and which batteries held each position. Everything else in rounds reads this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rounds/round_data.h"
#include "util/operator_text.h"

namespace varnodek::rounds {

// One battery's stay at one position, from the first round that measured it there.
struct BlockTenure {
  std::string batteryId;
  std::vector<std::size_t> rounds;  // every round that measured it here, oldest first
  bool replacement = false;         // another battery was measured here before it
  std::size_t firstRound() const { return rounds.front(); }
  std::size_t lastRound() const { return rounds.back(); }
};

class StringHistory;

struct HistoryResult;

// The rounds in date order (rounds of one date keep the order given); refused whole, with
// what was wrong, when a reading or a figure is unusable, the block count is outside
// 1..kMaxBlocks or two rounds share an ID.
HistoryResult makeHistory(int blockCount, std::vector<Round> rounds);

class StringHistory {
 public:
  int blockCount() const { return blockCount_; }
  std::size_t roundCount() const { return rounds_.size(); }
  // Oldest first.
  const Round& round(std::size_t index) const { return rounds_[index]; }
  std::optional<std::size_t> roundIndexOf(std::int64_t id) const;

  // The take that counts (the last) of a position 1..N in a round, nullptr when skipped or
  // out of range.
  const BlockReading* reading(std::size_t round, int position) const;
  // Every position measured.
  bool complete(std::size_t round) const;
  std::optional<std::size_t> firstCompleteRound() const;

  // The batteries measured at a position, in the order they came; empty out of range.
  const std::vector<BlockTenure>& tenures(int position) const;
  const BlockTenure* tenure(int position, std::string_view batteryId) const;
  // The battery measured there most recently, nullptr when none ever was.
  const BlockTenure* currentBlock(int position) const;

 private:
  friend HistoryResult makeHistory(int blockCount, std::vector<Round> rounds);
  StringHistory() = default;

  int blockCount_ = 0;
  std::vector<Round> rounds_;
  // rounds x blockCount: the index into that round's readings of the take that counts, -1
  // when the block was skipped.
  std::vector<std::int32_t> takes_;
  std::vector<std::size_t> measuredCount_;         // per round
  std::vector<std::vector<BlockTenure>> tenures_;  // per position - 1
};

struct HistoryResult {
  OperatorText problem;                        // empty when the history was made
  std::optional<std::int64_t> problemRoundId;  // the round the problem is in, when it is in one
  std::optional<StringHistory> history;
  bool ok() const { return history.has_value(); }
};

}  // namespace varnodek::rounds
