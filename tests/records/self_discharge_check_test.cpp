// The self-discharge re-measure against the store: the earlier voltage is the last capture a
// full rest before, the result is stored in the history and grades the battery; too soon, no
// earlier voltage or no record: told so and nothing stored.
#include "records/self_discharge_check.h"

#include <gtest/gtest.h>

#include <cmath>

#include "records_fixture.h"

namespace varnodek::records::testing {

namespace {

constexpr log::TimeMs kDay = cells::kMsPerDay;
constexpr log::TimeMs kStart = 1'767'225'600'000;  // 2026-01-01 00:00 UTC

// A: self-discharge at most 1 mV a day; B: anything.
sorting::GradeProfile selfDischargeProfile() {
  sorting::GradeProfile p = capacityProfile();
  p.bins[0].minCapacity.reset();
  p.bins[0].maxSelfDischargeMillivoltPerDay = 1.0;
  return p;
}

}  // namespace

class SelfDischargeCheckTest : public RecordsTest {
 protected:
  SelfDischargeCheck check(const std::string& id, log::TimeMs at, double v,
                           SelfDischargeWrite write = SelfDischargeWrite::kStore) {
    const auto done = checkSelfDischarge(records(), {id, at, v, 24.0, 25.0}, rule_, write);
    EXPECT_TRUE(done.ok()) << done.error->message;
    return done.value;
  }
  std::size_t selfDischargeEvents(const std::string& id) {
    std::size_t n = 0;
    for (const auto& e : records().batteryHistory(id).value) n += e.kind == log::BatteryEventKind::kSelfDischarge;
    return n;
  }
  SelfDischargeRule rule_ = selfDischargeRuleOf(selfDischargeProfile());
};

TEST_F(SelfDischargeCheckTest, RuleIsTheProfilesOrSevenDays) {
  EXPECT_EQ(rule_.minimumRestMs, 7 * kDay);
  EXPECT_EQ(rule_.limitMillivoltPerDay, std::optional<double>(1.0));
  sorting::GradeProfile plain = capacityProfile();
  plain.selfDischargeRestDays.reset();
  plain.selfDischargeLimitMillivoltPerDay.reset();
  EXPECT_EQ(selfDischargeRuleOf(plain).minimumRestMs, cells::kDefaultMinimumRestMs);
  EXPECT_FALSE(selfDischargeRuleOf(plain).limitMillivoltPerDay);
  plain.selfDischargeRestDays = 14.5;
  EXPECT_EQ(selfDischargeRuleOf(plain).minimumRestMs, 14 * kDay + kDay / 2);
}

TEST_F(SelfDischargeCheckTest, MeasuredAgainstTheLastCaptureAFullRestBeforeStoredAndGraded) {
  const log::RowId s = sortSession(selfDischargeProfile());
  const log::RowId old = capture(s, "S1", kStart, 25, 3.650);
  capture(s, "S1", kStart + 3 * kDay, 25, 3.648);  // a retest too recent to compare with
  // Graded A would need a self-discharge: pending until it comes.
  EXPECT_EQ(battery("S1")->grade, std::optional<std::string>(cells::kPendingGrade));

  const SelfDischargeCheck c = check("S1", kStart + 9 * kDay, 3.641);
  ASSERT_EQ(c.outcome, SelfDischargeOutcome::kRecorded);
  // Against the capture 9 days before, not the retest 6 days before (too recent).
  EXPECT_EQ(c.record.earlierCaptureId, old);
  EXPECT_NEAR(c.record.dropMillivolt, 9.0, 1e-9);
  EXPECT_EQ(c.record.restMs, 9 * kDay);
  EXPECT_NEAR(c.record.millivoltPerDay, 1.0, 1e-9);
  EXPECT_EQ(c.record.verdict, log::SelfDischargeVerdictCode::kWithin);  // on the limit: within
  EXPECT_EQ(selfDischargeText(c, rule_).text(), "压降 9.0 mV，静置 9.0 天，1.00 mV/天 ≤ 1.00 mV/天：合格");

  const auto b = battery("S1");
  EXPECT_EQ(b->selfDischargeMillivoltPerDay, std::optional<double>(c.record.millivoltPerDay));
  EXPECT_EQ(b->grade, std::optional<std::string>("A"));
  EXPECT_EQ(c.gradeAfter, b->grade);
  const auto history = records().batteryHistory("S1").value;
  ASSERT_EQ(history.size(), 3U);
  EXPECT_EQ(history.back().kind, log::BatteryEventKind::kSelfDischarge);
  EXPECT_EQ(history.back().selfDischarge.id, c.recordId);
  EXPECT_EQ(history.back().selfDischarge.record.earlierCaptureId, old);

  // A second re-measure that drops more: over the limit, grade B.
  const SelfDischargeCheck over = check("S1", kStart + 10 * kDay, 3.630);
  EXPECT_EQ(over.record.verdict, log::SelfDischargeVerdictCode::kOver);
  EXPECT_EQ(battery("S1")->grade, std::optional<std::string>("B"));
  EXPECT_EQ(over.gradeAfter, std::optional<std::string>("B"));
}

// Asked at the scan, before a voltage: the times alone decide, and nothing is stored.
TEST_F(SelfDischargeCheckTest, APreviewSaysWhatAReadingWouldGiveAndStoresNothing) {
  const log::RowId s = sortSession(selfDischargeProfile());
  capture(s, "P1", kStart, 25, 3.65);
  const struct {
    const char* name;
    std::string id;
    log::TimeMs at;
    SelfDischargeOutcome outcome;
  } cases[] = {
      {"after the rest", "P1", kStart + 8 * kDay, SelfDischargeOutcome::kMeasurable},
      {"a moment before the rest", "P1", kStart + 7 * kDay - 1, SelfDischargeOutcome::kTooSoon},
      {"no record", "P9", kStart + 8 * kDay, SelfDischargeOutcome::kUnknownBattery},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // No voltage yet: a reading's NaN stands in and must not decide.
    const SelfDischargeCheck got = check(c.id, c.at, std::nan(""), SelfDischargeWrite::kPreview);
    EXPECT_EQ(got.outcome, c.outcome);
    EXPECT_EQ(got.recordId, 0);
    EXPECT_FALSE(got.gradeAfter);
  }
  EXPECT_EQ(selfDischargeEvents("P1"), 0U);
  EXPECT_EQ(battery("P1")->grade, std::optional<std::string>(cells::kPendingGrade));
}

TEST_F(SelfDischargeCheckTest, TooSoonNoEarlierVoltageOrNoRecordStoreNothing) {
  const log::RowId s = sortSession(selfDischargeProfile());
  capture(s, "S2", kStart, 25, 3.65);
  const SelfDischargeCheck soon = check("S2", kStart + 7 * kDay - 1, 3.64);
  EXPECT_EQ(soon.outcome, SelfDischargeOutcome::kTooSoon);
  EXPECT_EQ(soon.measured.measurableFromMs, kStart + 7 * kDay);
  EXPECT_EQ(selfDischargeEvents("S2"), 0U);
  // Exactly the rest is enough.
  EXPECT_EQ(check("S2", kStart + 7 * kDay, 3.64).outcome, SelfDischargeOutcome::kRecorded);

  // A record made by an import has no capture to compare with.
  log::CapacityResult result;
  result.cellId = "S3";
  result.capacityMilliampHour = 3000;
  ASSERT_TRUE(records().importCapacities({kStart, "f", "h1", 1, "", true, {result}}).ok());
  const SelfDischargeCheck none = check("S3", kStart + 30 * kDay, 3.6);
  EXPECT_EQ(none.outcome, SelfDischargeOutcome::kNoEarlierVoltage);
  EXPECT_EQ(selfDischargeText(none, rule_).text(), "此前没有电压可比较：未记录");
  EXPECT_EQ(selfDischargeEvents("S3"), 0U);

  const SelfDischargeCheck unknown = check("S9", kStart, 3.6);
  EXPECT_EQ(unknown.outcome, SelfDischargeOutcome::kUnknownBattery);
  EXPECT_EQ(selfDischargeText(unknown, rule_).text(), "电池 S9 没有档案：未记录");
  EXPECT_FALSE(battery("S9"));

  // A taken-back capture is no earlier voltage.
  const log::RowId c = capture(s, "S4", kStart, 25, 3.65);
  ASSERT_TRUE(log_->removeCapture(c).ok());
  EXPECT_EQ(check("S4", kStart + 8 * kDay, 3.6).outcome, SelfDischargeOutcome::kNoEarlierVoltage);
}

}  // namespace varnodek::records::testing
