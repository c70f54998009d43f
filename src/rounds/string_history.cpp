// Checking and indexing a string's rounds: date order, the last take of each block, the
// batteries that held each position.
#include "rounds/string_history.h"

#include <algorithm>
#include <unordered_set>

#include "rounds/rounds_text.h"

namespace varnodek::rounds {

namespace {

// Re-measures included; far more than any walk of the largest string takes.
constexpr std::size_t kMaxTakesPerRound = 1'000'000;

// Handed out by reference for a position out of range, so it has to outlive the call; a local
// empty vector would leave the caller a dangling reference.
const std::vector<BlockTenure> kNoTenures;

}  // namespace

// All checks come before any indexing, and out.history is set only at the very end, so ok() is
// false on every refusal. An empty list of rounds is accepted and gives a history of no rounds.
HistoryResult makeHistory(int blockCount, std::vector<Round> rounds) {
  HistoryResult out;
  if (blockCount < 1 || blockCount > kMaxBlocks) {
    out.problem = roundsText(VARNODEK_TEXT("Rounds", "电池节数须在 1..%1 之间"), {std::to_string(kMaxBlocks)});
    return out;
  }
  std::unordered_set<std::int64_t> ids;
  for (const Round& r : rounds) {
    // Ties the problem to the round being checked; a refused block count returns before this and
    // leaves problemRoundId empty.
    const auto refused = [&](OperatorText problem) {
      out.problem = std::move(problem);
      out.problemRoundId = r.id;
      return out;
    };
    if (!ids.insert(r.id).second)
      return refused(roundsText(VARNODEK_TEXT("Rounds", "巡检编号 %1 重复"), {std::to_string(r.id)}));
    if (r.readings.size() > kMaxTakesPerRound)
      return refused(
          roundsText(VARNODEK_TEXT("Rounds", "一次巡检的测量超过 %1 次"), {std::to_string(kMaxTakesPerRound)}));
    if (OperatorText p = figuresProblem(r.figures); !p.empty()) return refused(std::move(p));
    for (const BlockReading& reading : r.readings)
      if (OperatorText p = readingProblem(reading, blockCount); !p.empty()) return refused(std::move(p));
  }

  // The sort has to come before the indexing, because takes_ and the tenures store positions in
  // the sorted list.
  std::stable_sort(rounds.begin(), rounds.end(),
                   [](const Round& a, const Round& b) { return a.dateDays < b.dateDays; });

  StringHistory h;
  h.blockCount_ = blockCount;
  h.rounds_ = std::move(rounds);
  const auto n = static_cast<std::size_t>(blockCount);
  // One row per round, one column per position: with 4 blocks, round 2 and position 3 land at 2 *
  // 4 + 2 = 10. Skipped is -1 because 0 is a valid take.
  h.takes_.assign(h.rounds_.size() * n, -1);
  h.measuredCount_.assign(h.rounds_.size(), 0);
  h.tenures_.resize(n);
  for (std::size_t r = 0; r < h.rounds_.size(); ++r) {
    const auto& readings = h.rounds_[r].readings;
    std::int32_t* row = h.takes_.data() + r * n;
    for (std::size_t i = 0; i < readings.size(); ++i) {
      std::int32_t& take = row[readings[i].position - 1];
      // Counted on the first take only. Readings at positions 1, 2, 1 give a count of 2, while the
      // entry of position 1 ends at take 2.
      if (take < 0) ++h.measuredCount_[r];
      take = static_cast<std::int32_t>(i);
    }
    for (std::size_t p = 0; p < n; ++p) {
      if (row[p] < 0) continue;
      const std::string& id = readings[static_cast<std::size_t>(row[p])].batteryId;
      auto& stays = h.tenures_[p];
      // Nearly always the battery of the last round: look there first.
      auto it = std::find_if(stays.rbegin(), stays.rend(), [&](const BlockTenure& t) { return t.batteryId == id; });
      if (it == stays.rend()) {
        // The flag is worked out before the new stay is added, so the first battery at a position
        // gets false.
        stays.push_back({id, {}, !stays.empty()});
        stays.back().rounds.push_back(r);
      } else {
        // A battery that comes back continues its old stay: A, B, A over rounds 0 to 2 gives A {0,
        // 2} and B {1}.
        it->rounds.push_back(r);
      }
    }
  }
  out.history = std::move(h);
  return out;
}

std::optional<std::size_t> StringHistory::roundIndexOf(std::int64_t id) const {
  for (std::size_t i = 0; i < rounds_.size(); ++i)
    if (rounds_[i].id == id) return i;
  return std::nullopt;
}

const BlockReading* StringHistory::reading(std::size_t round, int position) const {
  if (round >= rounds_.size() || position < 1 || position > blockCount_) return nullptr;
  const std::int32_t take =
      takes_[round * static_cast<std::size_t>(blockCount_) + static_cast<std::size_t>(position - 1)];
  return take < 0 ? nullptr : &rounds_[round].readings[static_cast<std::size_t>(take)];
}

bool StringHistory::complete(std::size_t round) const {
  return round < rounds_.size() && measuredCount_[round] == static_cast<std::size_t>(blockCount_);
}

std::optional<std::size_t> StringHistory::firstCompleteRound() const {
  for (std::size_t i = 0; i < rounds_.size(); ++i)
    if (complete(i)) return i;
  return std::nullopt;
}

const std::vector<BlockTenure>& StringHistory::tenures(int position) const {
  if (position < 1 || position > blockCount_) return kNoTenures;
  return tenures_[static_cast<std::size_t>(position - 1)];
}

const BlockTenure* StringHistory::tenure(int position, std::string_view batteryId) const {
  for (const BlockTenure& t : tenures(position))
    if (t.batteryId == batteryId) return &t;
  return nullptr;
}

// The last stay in the list need not be the current one: after A {0, 2} and B {1}, A wins by its
// last round, 2. Ties cannot occur, since a round adds to one stay per position at most.
const BlockTenure* StringHistory::currentBlock(int position) const {
  const BlockTenure* latest = nullptr;
  for (const BlockTenure& t : tenures(position))
    if (!latest || t.lastRound() > latest->lastRound()) latest = &t;
  return latest;
}

}  // namespace varnodek::rounds
