// Each block's baseline by table: the string's first complete round, a chosen round, a
// typed reference, a replaced block's own first round, the round's median; and the
// settings that cannot be used.
#include "rounds/baseline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "rounds/round_fixture.h"

namespace varnodek::rounds {
namespace {

using testing::fullRound;
using testing::historyOf;
using testing::roundOf;
using testing::take;

// Four blocks. Round 11 misses block 4; round 12 is the first complete one; block 4 is
// replaced by S-004-R1 before round 13; round 14 skips block 2.
std::optional<StringHistory> walkedString() {
  // The list order gives each round its index, so IDs 11, 12, 13 and 14 sit at 0, 1, 2 and 3.
  // Settings name a round by ID, while results name it by index.
  return historyOf(4,
                   {
                       roundOf(11, 100, {take(1, 9.0), take(2, 9.5), take(3, 9.8)}),
                       fullRound(12, 130, {10.0, 11.0, 12.0, 13.0}),
                       roundOf(13, 160, {take(1, 10.5), take(2, 11.5), take(3, 12.5), take(4, 8.0, 13.5, "S-004-R1")}),
                       roundOf(14, 190, {take(1, 10.8), take(3, 12.9), take(4, 8.4, 13.5, "S-004-R1")}),
                   });
}

// Takes a round's ID, not its index: chosen(13) selects the round at index 2 of walkedString.
BaselineSettings chosen(std::int64_t roundId) {
  BaselineSettings s;
  s.baselineRoundId = roundId;
  return s;
}

// The reference is keyed by battery ID rather than by position, so one typed for S-004 says
// nothing about S-004-R1 in the same place.
BaselineSettings referenced(std::string id, double milliohm, std::optional<std::int64_t> roundId = {}) {
  BaselineSettings s;
  s.baselineRoundId = roundId;
  s.referenceMilliohm.emplace(std::move(id), milliohm);
  return s;
}

TEST(Baseline, EachSourceByTable) {
  const auto h = walkedString();
  ASSERT_TRUE(h);
  // No resistance or reference in this test is 77, so a result of 77 can only have come from this
  // argument.
  constexpr double kMedian = 77.0;  // stands for the judged round's median
  const struct {
    const char* what;
    BaselineSettings settings;
    int position;
    const char* battery;
    BaselineSource source;
    double milliohm;
    // Index of the round the baseline was read from; empty for a typed reference and for the
    // median.
    std::optional<std::size_t> round;
  } cases[] = {
      {"default: the first complete round", {}, 1, "S-001", BaselineSource::BaselineRound, 10.0, 1},
      {"default, also for a block skipped later", {}, 2, "S-002", BaselineSource::BaselineRound, 11.0, 1},
      {"the block replaced later, in its own rounds", {}, 4, "S-004", BaselineSource::BaselineRound, 13.0, 1},
      {"a replaced block: its own first round", {}, 4, "S-004-R1", BaselineSource::OwnFirstRound, 8.0, 2},
      {"a reference beats the baseline round", referenced("S-001", 8.5), 1, "S-001", BaselineSource::Reference, 8.5,
       std::nullopt},
      {"a reference for the replaced block", referenced("S-004-R1", 7.2), 4, "S-004-R1", BaselineSource::Reference, 7.2,
       std::nullopt},
      {"a reference for one block leaves the others", referenced("S-001", 8.5), 3, "S-003",
       BaselineSource::BaselineRound, 12.0, 1},
      {"a chosen round", chosen(13), 3, "S-003", BaselineSource::BaselineRound, 12.5, 2},
      {"a chosen round that measured the replacement", chosen(13), 4, "S-004-R1", BaselineSource::BaselineRound, 8.0,
       2},
      {"a chosen round after the replacement: the old block has neither", chosen(14), 4, "S-004",
       BaselineSource::RoundMedian, kMedian, std::nullopt},
      {"a chosen round that skipped the block", chosen(14), 2, "S-002", BaselineSource::RoundMedian, kMedian,
       std::nullopt},
      {"an incomplete chosen round missing an original block", chosen(11), 4, "S-004", BaselineSource::RoundMedian,
       kMedian, std::nullopt},
      {"an incomplete chosen round, a block it measured", chosen(11), 2, "S-002", BaselineSource::BaselineRound, 9.5,
       0},
      {"a battery not measured there yet", {}, 2, "S-002-NEW", BaselineSource::RoundMedian, kMedian, std::nullopt},
      {"a battery not measured there yet, typed", referenced("S-002-NEW", 6.0), 2, "S-002-NEW",
       BaselineSource::Reference, 6.0, std::nullopt},
  };
  for (const auto& c : cases) {
    // Position and battery are both passed because two batteries have stood at position 4: by
    // default S-004 gets 13.0 from round 12 and S-004-R1 gets 8.0 from round 13.
    const Baseline b = baselineIn(*h, c.settings, c.position, c.battery, kMedian);
    EXPECT_EQ(b.source, c.source) << c.what;
    EXPECT_DOUBLE_EQ(b.resistanceMilliohm, c.milliohm) << c.what;
    EXPECT_EQ(b.round, c.round) << c.what;
    // fixedBaseline takes no median, so it must come back empty in exactly the rows where
    // baselineIn falls back to one.
    EXPECT_EQ(fixedBaseline(*h, c.settings, c.position, c.battery).has_value(), c.source != BaselineSource::RoundMedian)
        << c.what;
  }
}

TEST(Baseline, WithoutACompleteRoundOriginalBlocksCompareWithTheMedianAndAReplacedOneWithItself) {
  // Three positions and no complete round: the first two rounds lack block 3 and the last lacks
  // block 1.
  const auto h = historyOf(3, {roundOf(1, 100, {take(1, 5.0), take(2, 5.5)}),
                               roundOf(2, 130, {take(1, 5.1), take(2, 4.0, 13.5, "S-002-R1")}),
                               roundOf(3, 160, {take(3, 5.2), take(2, 4.1, 13.5, "S-002-R1")})});
  ASSERT_TRUE(h);
  EXPECT_FALSE(baselineRound(*h, {}));
  EXPECT_FALSE(fixedBaseline(*h, {}, 1, "S-001"));
  // S-003 has a first round of its own, the third, but it is the first battery seen at its
  // position, so that reading does not become its baseline as it would for a replacement.
  EXPECT_FALSE(fixedBaseline(*h, {}, 3, "S-003"));
  const auto own = fixedBaseline(*h, {}, 2, "S-002-R1");
  ASSERT_TRUE(own);
  EXPECT_EQ(own->source, BaselineSource::OwnFirstRound);
  EXPECT_DOUBLE_EQ(own->resistanceMilliohm, 4.0);
}

TEST(Baseline, TheStringsBaselineRound) {
  const auto h = walkedString();
  ASSERT_TRUE(h);
  EXPECT_EQ(baselineRound(*h, {}), 1u);
  // A chosen round need not be complete: 11 lacks block 4 and is still used.
  EXPECT_EQ(baselineRound(*h, chosen(11)), 0u);
  // An unknown ID gives no round at all instead of falling back to the first complete one.
  EXPECT_FALSE(baselineRound(*h, chosen(99)));
}

TEST(Baseline, SettingsThatCannotBeUsed) {
  const auto h = walkedString();
  ASSERT_TRUE(h);
  EXPECT_TRUE(baselineSettingsProblem(*h, {}).empty());
  // An empty text means the settings can be used. A reference has only to be positive and finite,
  // so even 0.001 passes, here together with a chosen round.
  EXPECT_TRUE(baselineSettingsProblem(*h, referenced("S-001", 0.001, 13)).empty());
  const struct {
    const char* what;
    BaselineSettings settings;
  } cases[] = {
      {"a round not of this string", chosen(99)},
      {"a reference of zero", referenced("S-001", 0)},
      {"a negative reference", referenced("S-001", -8)},
      {"a reference that is not a number", referenced("S-001", std::nan(""))},
      {"an infinite reference", referenced("S-001", INFINITY)},
  };
  for (const auto& c : cases) EXPECT_FALSE(baselineSettingsProblem(*h, c.settings).empty()) << c.what;
}

TEST(Baseline, EachSourceHasItsOwnName) {
  std::set<std::string> names;
  for (auto s : {BaselineSource::BaselineRound, BaselineSource::Reference, BaselineSource::OwnFirstRound,
                 BaselineSource::RoundMedian})
    names.insert(baselineSourceName(s).text());
  EXPECT_EQ(names.size(), 4u);
  // An empty name would still count as one of four distinct names, so the size check alone would
  // miss it.
  EXPECT_FALSE(names.count(""));
  EXPECT_EQ(baselineSourceName(BaselineSource::Reference).text(), "厂家参考值");
}

}  // namespace
}  // namespace varnodek::rounds
