// Tests of the line faults: the schedules for drop, corrupt, split, duplicate, late, silent and
// vanish with fixed seeds, and that the host would reject what a fault damages.
#include "sim/faults.h"

#include <gtest/gtest.h>

#include "protocol/frames.h"
#include "protocol/reply.h"

namespace varnodek::sim {
namespace {

// Each test below plans this one reply, so a schedule can be compared byte for byte with what went
// in.
const std::vector<std::uint8_t> kReply = encodeCountsReply(kDeviceAddr, std::vector<int>{120, 0, 300, 3, 17});

// Each call starts from an empty buffer, so a chunk is judged by itself and two halves passed in
// turn are not put together.
bool hostAccepts(const std::vector<std::uint8_t>& chunk) {
  RxBuffer RxBuf{};
  return takeIn(RxBuf, chunk.data(), chunk.size());
}

// Takes the half-open range from..to, and to must not exceed deliveries.size(), which is why
// callers assert the size first.
std::vector<std::uint8_t> joined(const std::vector<Delivery>& deliveries, std::size_t from, std::size_t to) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = from; i < to; ++i)
    bytes.insert(bytes.end(), deliveries[i].bytes.begin(), deliveries[i].bytes.end());
  return bytes;
}

// Takes a pointer to member so one helper can set whichever rate the caller names; the other
// options keep their defaults.
FaultOptions only(double FaultOptions::*fault, double p) {
  FaultOptions o;
  o.*fault = p;
  return o;
}

TEST(Faults, NoneGiveTheReplyOnceAfterTheReplyDelay) {
  FaultOptions o;
  o.replyDelayMs = 17;
  FaultLayer layer(o, 1);
  for (int i = 0; i < 50; ++i) {
    const Schedule s = layer.plan(kReply);
    // ASSERT stops the test here, because the next line would index an empty vector.
    ASSERT_EQ(s.deliveries.size(), 1u);
    EXPECT_EQ(s.deliveries[0], (Delivery{17, kReply}));
    EXPECT_FALSE(s.closeAtMs);
    EXPECT_TRUE(s.note.empty());
  }
  EXPECT_EQ(layer.repliesSent(), 50);
}

TEST(Faults, SilentNeverAnswers) {
  FaultOptions o;
  o.silent = true;
  FaultLayer layer(o, 1);
  // The plans still run but come back empty, and they must not add to repliesSent().
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(layer.plan(kReply).deliveries.empty());
  EXPECT_EQ(layer.repliesSent(), 0);
}

TEST(Faults, CertainFaultsHitEveryReply) {
  {
    FaultLayer layer(only(&FaultOptions::drop, 1), 3);
    const Schedule s = layer.plan(kReply);
    EXPECT_TRUE(s.deliveries.empty());
    EXPECT_EQ(s.note, "drop");
  }
  {
    FaultLayer layer(only(&FaultOptions::corrupt, 1), 3);
    // Goes on with one layer so that 200 successive corruptions are checked, not just the first
    // draw.
    for (int i = 0; i < 200; ++i) {
      const Schedule s = layer.plan(kReply);
      ASSERT_EQ(s.deliveries.size(), 1u);
      const auto& bytes = s.deliveries[0].bytes;
      ASSERT_EQ(bytes.size(), kReply.size());
      int changed = 0;
      // Each unequal byte adds 1, so the total shows that exactly one byte was hit. CRC-16 detects
      // any change confined to a single byte, so the host has to reject it.
      for (std::size_t k = 0; k < bytes.size(); ++k) changed += bytes[k] != kReply[k];
      EXPECT_EQ(changed, 1);
      EXPECT_FALSE(hostAccepts(bytes));
    }
  }
  {
    FaultLayer layer(only(&FaultOptions::split, 1), 3);
    const Schedule s = layer.plan(kReply);
    ASSERT_EQ(s.deliveries.size(), 2u);
    EXPECT_EQ(s.deliveries[0].delayMs, kDefaultReplyDelayMs);
    // The second half is timed from the first half, not from the moment the reply was planned.
    EXPECT_EQ(s.deliveries[1].delayMs, kDefaultReplyDelayMs + kSplitGapMs);
    EXPECT_EQ(joined(s.deliveries, 0, 2), kReply);
    EXPECT_FALSE(hostAccepts(s.deliveries[0].bytes));
    EXPECT_FALSE(hostAccepts(s.deliveries[1].bytes));
  }
  {
    FaultLayer layer(only(&FaultOptions::duplicate, 1), 3);
    const Schedule s = layer.plan(kReply);
    ASSERT_EQ(s.deliveries.size(), 2u);
    // A duplicate leaves the first delivery untouched and adds a full copy after it.
    EXPECT_EQ(s.deliveries[0], (Delivery{kDefaultReplyDelayMs, kReply}));
    EXPECT_EQ(s.deliveries[1], (Delivery{kDefaultReplyDelayMs + kDuplicateGapMs, kReply}));
  }
}

TEST(Faults, SplitAndDuplicateTogetherRepeatBothHalves) {
  FaultOptions o;
  o.split = 1;
  o.duplicate = 1;
  o.replyDelayMs = 0;
  FaultLayer layer(o, 8);
  const Schedule s = layer.plan(kReply);
  ASSERT_EQ(s.deliveries.size(), 4u);
  // The order is first half, second half, first half, second half, so each adjacent pair joins to
  // a full reply.
  EXPECT_EQ(joined(s.deliveries, 0, 2), kReply);
  EXPECT_EQ(joined(s.deliveries, 2, 4), kReply);
  for (std::size_t i = 1; i < 4; ++i) EXPECT_GT(s.deliveries[i].delayMs, s.deliveries[i - 1].delayMs);
  // The copy starts after the first reply is complete, with a silence the host sees as a chunk end.
  EXPECT_EQ(s.deliveries[2].delayMs - s.deliveries[1].delayMs, kDuplicateGapMs);
}

TEST(Faults, LateRepliesComeAfterTheHostsResend) {
  FaultOptions o;
  o.lateMs = 1500;
  FaultLayer every(o, 4);
  // With lateRate left at its default, setting lateMs alone makes every reply late. The delay is
  // exactly 1500, with no reply delay added.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(every.plan(kReply).deliveries.at(0).delayMs, 1500);

  o.lateRate = 0.5;
  FaultLayer some(o, 4);
  int late = 0;
  for (int i = 0; i < 400; ++i) {
    const int delay = some.plan(kReply).deliveries.at(0).delayMs;
    EXPECT_TRUE(delay == 1500 || delay == kDefaultReplyDelayMs);
    late += delay == 1500;
  }
  // At a rate of 0.5 the mean is 200 of 400 with a standard deviation of 10, so the bounds lie six
  // deviations out on either side.
  EXPECT_GT(late, 140);
  EXPECT_LT(late, 260);
}

// The name becomes the test's suffix, which googletest limits to letters, digits and underscores.
struct ShareCase {
  const char* name;
  double FaultOptions::*fault;
};

class Shares : public ::testing::TestWithParam<ShareCase> {};

// With a fixed seed the share hit is close to the probability asked for.
TEST_P(Shares, MatchTheProbability) {
  FaultLayer layer(only(GetParam().fault, 0.2), 12345);
  int hit = 0;
  // Hits are counted from the note because it works for drop, which leaves no delivery to inspect,
  // as well as for the faults that still deliver.
  for (int i = 0; i < 1000; ++i) hit += !layer.plan(kReply).note.empty();
  // The expected count is 200 with a standard deviation of about 12.6, so 150 to 250 allows
  // roughly four deviations.
  EXPECT_GT(hit, 150);
  EXPECT_LT(hit, 250);
}

INSTANTIATE_TEST_SUITE_P(Faults, Shares,
                         ::testing::Values(ShareCase{"Drop", &FaultOptions::drop},
                                           ShareCase{"Corrupt", &FaultOptions::corrupt},
                                           ShareCase{"Split", &FaultOptions::split},
                                           ShareCase{"Duplicate", &FaultOptions::duplicate}),
                         [](const auto& info) { return std::string(info.param.name); });

// Builds a new layer on each call, so equal options and seed start from the same state and can be
// compared index by index.
std::vector<Schedule> run(const FaultOptions& o, std::uint64_t seed, int replies) {
  FaultLayer layer(o, seed);
  std::vector<Schedule> schedules;
  schedules.reserve(static_cast<std::size_t>(replies));
  for (int i = 0; i < replies; ++i) schedules.push_back(layer.plan(kReply));
  return schedules;
}

TEST(Faults, SameSeedSameSchedulesAndEachFaultIndependentOfTheOthers) {
  FaultOptions mixed;
  mixed.drop = 0.2;
  mixed.corrupt = 0.1;
  mixed.duplicate = 0.1;
  mixed.split = 0.05;
  const auto a = run(mixed, 77, 300);
  const auto b = run(mixed, 77, 300);
  const auto other = run(mixed, 78, 300);
  int differ = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].deliveries, b[i].deliveries);
    EXPECT_EQ(a[i].note, b[i].note);
    // Counts the positions where seeds 77 and 78 chose different faults, to show that the seed
    // matters.
    differ += a[i].note != other[i].note;
  }
  EXPECT_GT(differ, 30);

  // The replies dropped do not change when the other faults are switched off.
  const auto dropOnly = run(only(&FaultOptions::drop, 0.2), 77, 300);
  // Empty deliveries mark a drop, since the other three faults still send something. Both runs use
  // seed 77 and rate 0.2, so they agree only if the draws for the other faults never shift the
  // draws for drop.
  for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].deliveries.empty(), dropOnly[i].deliveries.empty()) << i;
}

TEST(Faults, VanishClosesTheLineAfterTheNthReplySent) {
  FaultOptions o;
  o.vanishAfter = 3;
  o.drop = 0.5;
  o.replyDelayMs = 10;
  FaultLayer layer(o, 21);
  int sent = 0;
  int planned = 0;
  while (!layer.vanished()) {
    // Half the replies are dropped, so the number of plans is not fixed; this limit ends the loop
    // if the layer never vanishes.
    ASSERT_LT(++planned, 100);
    const Schedule s = layer.plan(kReply);
    if (s.deliveries.empty()) {
      // A dropped reply does not count.
      EXPECT_FALSE(s.closeAtMs);
      continue;
    }
    ++sent;
    if (sent < 3) {
      EXPECT_FALSE(s.closeAtMs);
    } else {
      ASSERT_TRUE(s.closeAtMs);
      // The close is timed from the last delivery, so it falls after the third reply has gone out.
      EXPECT_EQ(*s.closeAtMs, s.deliveries.back().delayMs + kVanishGraceMs);
    }
  }
  // vanished() turns true as soon as the third sent reply is planned, without waiting for
  // closeAtMs, and that ends the loop.
  EXPECT_EQ(sent, 3);
  EXPECT_GT(planned, 3);  // seed 21 drops at least one of the first replies
  // Once the line is gone nothing more is sent.
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(layer.plan(kReply).deliveries.empty());
}

}  // namespace
}  // namespace varnodek::sim
