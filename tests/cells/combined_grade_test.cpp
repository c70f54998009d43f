// Combined grades by tables: each new limit alone, all of them together, pending where a
// value is missing and the bin order around it, Reject; today's profiles grade as today.
#include "cells/combined_grade.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace varnodek::cells {
namespace {

using O = CombinedOutcome;

// Sets the three limits these tests vary through its arguments and leaves the rest at their
// defaults, so a bin has a minimum resistance, capacity, self-discharge or DC IR limit only where
// a test adds one.
CombinedBin bin(const char* name, double maxR, double minV, double maxV) {
  CombinedBin b;
  b.name = name;
  b.colour = "#00FF00";
  b.maxResistanceMilliohm = maxR;
  b.minVoltageVolt = minV;
  b.maxVoltageVolt = maxV;
  return b;
}

// Builds the expected flags from pointers to members: just the named fields turn true, so
// comparing with the result also catches a flag raised without need.
MissingValues missing(std::initializer_list<bool MissingValues::*> fields) {
  MissingValues m;
  for (auto f : fields) m.*f = true;
  return m;
}

// X and Y take the same R and V ranges and the cell fits both, so the added limit alone decides. A
// value that fails X must fall through to Y at index 1, and an unset one must hold the cell
// pending at index 0.
TEST(CombinedGrade, EachNewLimitAlone) {
  // Bin X has the one limit, bin Y none: inside X, outside Y, no value pending at X.
  const auto profileWith = [](auto limit) {
    CombinedBin x = bin("X", 50, 0, 5);
    limit(x);
    return CombinedProfile{"one limit", {x, bin("Y", 50, 0, 5)}};
  };
  // With no basis set, the limit is in mAh and needs no nominal capacity. It is inclusive: 2900
  // stays in X, 2899.9 goes to Y.
  const CombinedProfile minCap = profileWith([](CombinedBin& b) { b.minCapacity = 2900; });
  const CombinedProfile maxCap = profileWith([](CombinedBin& b) { b.maxCapacity = 3100; });
  // The same field now holds a percentage, so limit and basis have to be set together. Of a
  // nominal 3000 mAh, 2850 is 95 % and passes, while 2849 is about 94.97 % and fails.
  const CombinedProfile minPercent = profileWith([](CombinedBin& b) {
    b.minCapacity = 95;
    b.capacityBasis = CapacityBasis::PercentOfNominal;
  });
  // 3150 of 3000 mAh is 105 % and must still pass; 3151 is about 105.03 % and must not.
  const CombinedProfile maxPercent = profileWith([](CombinedBin& b) {
    b.maxCapacity = 105;
    b.capacityBasis = CapacityBasis::PercentOfNominal;
  });
  // A maximum only: exactly 1 mV per day passes, and so does -0.4, a voltage that rose, because
  // nothing limits it from below.
  const CombinedProfile selfDischarge = profileWith([](CombinedBin& b) { b.maxSelfDischargeMillivoltPerDay = 1; });
  const CombinedProfile minDcir = profileWith([](CombinedBin& b) { b.minDcResistanceMilliohm = 20; });
  const CombinedProfile maxDcir = profileWith([](CombinedBin& b) { b.maxDcResistanceMilliohm = 40; });

  // R and V are filled in for every case, so a pending result here can only be waiting for one of
  // the newer values.
  const auto values = [](auto set) {
    CellValues v;
    v.resistanceMilliohm = 20;
    v.voltageVolt = 4.1;
    set(v);
    return v;
  };
  // Leaves the newer values unset, which is how a case says "not measured yet".
  const auto none = [](CellValues&) {};
  // The nominal is left out unless a case gives it. A nominal of 0 must be reported as missing,
  // like an absent one, since no percentage can be taken of it.
  const auto cap = [](double mah, std::optional<double> nominal = std::nullopt) {
    // Captures by copy because the returned lambda runs after the parameters of the outer one are
    // gone.
    return [=](CellValues& v) {
      v.capacityMilliampHour = mah;
      v.nominalCapacityMilliampHour = nominal;
    };
  };
  const auto sd = [](double mvPerDay) { return [=](CellValues& v) { v.selfDischargeMillivoltPerDay = mvPerDay; }; };
  // Given NAN, this still sets the value. It then counts as known but failing, so the cell goes on
  // to Y instead of staying pending.
  const auto dcir = [](double mohm) { return [=](CellValues& v) { v.dcResistanceMilliohm = mohm; }; };
  const struct {
    const char* what;
    const CombinedProfile& profile;
    CellValues values;
    // Outcome, grade name, bin index, missing flags. When pending, the index is that of the first
    // bin still open, and the flags name what that bin lacks.
    CombinedGrade grade;
  } cases[] = {
      {"min capacity met", minCap, values(cap(2950)), {O::Graded, "X", 0, {}}},
      {"min capacity on its edge", minCap, values(cap(2900)), {O::Graded, "X", 0, {}}},
      {"min capacity failed", minCap, values(cap(2899.9)), {O::Graded, "Y", 1, {}}},
      {"capacity unknown", minCap, values(none), {O::Pending, kPendingGrade, 0, missing({&MissingValues::capacity})}},
      {"max capacity met", maxCap, values(cap(3100)), {O::Graded, "X", 0, {}}},
      {"max capacity failed", maxCap, values(cap(3100.1)), {O::Graded, "Y", 1, {}}},
      {"min % met", minPercent, values(cap(2850, 3000)), {O::Graded, "X", 0, {}}},  // 95 %
      {"min % failed", minPercent, values(cap(2849, 3000)), {O::Graded, "Y", 1, {}}},
      {"% without a nominal",
       minPercent,
       values(cap(2950)),
       {O::Pending, kPendingGrade, 0, missing({&MissingValues::nominalCapacity})}},
      {"% with a zero nominal",
       minPercent,
       values(cap(2950, 0)),
       {O::Pending, kPendingGrade, 0, missing({&MissingValues::nominalCapacity})}},
      {"% without a capacity",
       minPercent,
       values(none),
       {O::Pending, kPendingGrade, 0, missing({&MissingValues::capacity})}},
      {"max % met", maxPercent, values(cap(3150, 3000)), {O::Graded, "X", 0, {}}},  // 105 %
      {"max % failed", maxPercent, values(cap(3151, 3000)), {O::Graded, "Y", 1, {}}},
      {"self-discharge met on the edge", selfDischarge, values(sd(1.0)), {O::Graded, "X", 0, {}}},
      {"self-discharge: a rise is met", selfDischarge, values(sd(-0.4)), {O::Graded, "X", 0, {}}},
      {"self-discharge failed", selfDischarge, values(sd(1.01)), {O::Graded, "Y", 1, {}}},
      {"self-discharge unknown",
       selfDischarge,
       values(none),
       {O::Pending, kPendingGrade, 0, missing({&MissingValues::selfDischarge})}},
      {"DC IR min met", minDcir, values(dcir(20)), {O::Graded, "X", 0, {}}},
      {"DC IR min failed", minDcir, values(dcir(19.9)), {O::Graded, "Y", 1, {}}},
      {"DC IR max met", maxDcir, values(dcir(40)), {O::Graded, "X", 0, {}}},
      {"DC IR max failed", maxDcir, values(dcir(40.1)), {O::Graded, "Y", 1, {}}},
      {"DC IR unknown", maxDcir, values(none), {O::Pending, kPendingGrade, 0, missing({&MissingValues::dcResistance})}},
      {"a value that is not a number fails a maximum", maxDcir, values(dcir(NAN)), {O::Graded, "Y", 1, {}}},
      {"and a minimum", minCap, values(cap(NAN)), {O::Graded, "Y", 1, {}}},
      {"a limit not set ignores its value",
       minCap,
       values(sd(99)),
       {O::Pending, kPendingGrade, 0, missing({&MissingValues::capacity})}},
  };
  // Compares the whole grade, so a right name with a wrong index or a stray missing flag also
  // fails.
  for (const auto& c : cases) EXPECT_EQ(combinedGrade(c.profile, c.values), c.grade) << c.what;
}

// Bins are tried in order, and the first one that no known value fails decides: it is given if all
// its limits could be checked, otherwise the cell waits there. At 30 mΩ and 4.15 V with no
// capacity, A fails on 25 mΩ, B fits but has a capacity minimum, so the result is pending at index
// 1 for capacity alone.
TEST(CombinedGrade, AllLimitsTogetherPendingAndBinOrder) {
  // A: every limit; B: R, V and a capacity minimum; C: today's limits only.
  CombinedBin a = bin("A", 25, 4.10, 4.25);
  a.minCapacity = 2900;
  a.maxSelfDischargeMillivoltPerDay = 1;
  a.maxDcResistanceMilliohm = 40;
  // Has no self-discharge or DC IR limit, so a cell that fails A on 1.5 mV per day or 41 mΩ lands
  // here. 2800 mAh lies between the two minimums, 2700 here and 2900 in A.
  CombinedBin b = bin("B", 35, 4.00, 4.25);
  b.minCapacity = 2700;
  // C asks for R and V only, so a cell at 45 mΩ, too high for A and B, is graded at once even with
  // the other three values missing.
  const CombinedProfile profile{"crate", {a, b, bin("C", 50, 3.60, 4.25)}};

  // The order is R, V, capacity, self-discharge, DC IR. All five have the same type, so the
  // compiler won't notice two swapped arguments.
  const auto cell = [](std::optional<double> r, std::optional<double> v, std::optional<double> cap,
                       std::optional<double> sd, std::optional<double> dcir) {
    CellValues out;
    out.resistanceMilliohm = r;
    out.voltageVolt = v;
    out.capacityMilliampHour = cap;
    out.selfDischargeMillivoltPerDay = sd;
    out.dcResistanceMilliohm = dcir;
    return out;
  };
  using M = MissingValues;
  // Marks a value as missing in the table, which keeps each row short enough to compare by eye.
  const std::nullopt_t _ = std::nullopt;
  const struct {
    const char* what;
    CellValues values;
    CombinedGrade grade;
  } cases[] = {
      {"all known, A", cell(20, 4.15, 3000, 0.5, 30), {O::Graded, "A", 0, {}}},
      {"A fails on capacity: B", cell(20, 4.15, 2800, 0.5, 30), {O::Graded, "B", 1, {}}},
      {"A fails on self-discharge: B", cell(20, 4.15, 3000, 1.5, 30), {O::Graded, "B", 1, {}}},
      {"A fails on DC IR: B", cell(20, 4.15, 3000, 0.5, 41), {O::Graded, "B", 1, {}}},
      {"A and B fail on capacity: C", cell(20, 4.15, 2600, 0.5, 30), {O::Graded, "C", 2, {}}},
      // A may still be reached: B must not be given though it fits all that is known.
      {"capacity missing, A open", cell(20, 4.15, _, 0.5, 30), {O::Pending, kPendingGrade, 0, missing({&M::capacity})}},
      {"DC IR and self-discharge missing, A open",
       cell(20, 4.15, 3000, _, _),
       {O::Pending, kPendingGrade, 0, missing({&M::selfDischarge, &M::dcResistance})}},
      {"A failed on R, B open on capacity",
       cell(30, 4.15, _, _, _),
       {O::Pending, kPendingGrade, 1, missing({&M::capacity})}},
      {"A failed on V, B open on capacity",
       cell(20, 4.05, _, _, _),
       {O::Pending, kPendingGrade, 1, missing({&M::capacity})}},
      {"A and B failed on R: C needs nothing more", cell(45, 4.15, _, _, _), {O::Graded, "C", 2, {}}},
      {"a failed value skips A even with others missing", cell(20, 4.15, 2800, _, _), {O::Graded, "B", 1, {}}},
      {"no capture yet",
       cell(_, _, 3000, 0.5, 30),
       {O::Pending, kPendingGrade, 0, missing({&M::resistance, &M::voltage})}},
      {"voltage only", cell(_, 4.15, 3000, 0.5, 30), {O::Pending, kPendingGrade, 0, missing({&M::resistance})}},
      {"voltage only, outside A and B",
       cell(_, 3.8, 3000, 0.5, 30),
       {O::Pending, kPendingGrade, 2, missing({&M::resistance})}},
      {"nothing known",
       cell(_, _, _, _, _),
       {O::Pending, kPendingGrade, 0,
        missing({&M::resistance, &M::voltage, &M::capacity, &M::selfDischarge, &M::dcResistance})}},
      // A missing value never rescues: with every bin failed on what is known, Reject.
      {"R too high everywhere", cell(60, 4.15, _, _, _), {O::Reject, sorting::kRejectGrade, 0, {}}},
      {"V too low everywhere, R missing", cell(_, 3.5, _, _, _), {O::Reject, sorting::kRejectGrade, 0, {}}},
      {"all known, nothing fits", cell(20, 4.30, 3000, 0.5, 30), {O::Reject, sorting::kRejectGrade, 0, {}}},
  };
  for (const auto& c : cases) EXPECT_EQ(combinedGrade(profile, c.values), c.grade) << c.what;
  // With no bins nothing can still be reached, so the missing values must not make the result
  // pending.
  EXPECT_EQ(combinedGrade(CombinedProfile{"empty", {}}, cell(20, 4.15, _, _, _)).outcome, O::Reject);
  EXPECT_EQ(pendingGradeText().text(), "待定");
}

// Converts each profile and compares its grades with those of sorting::gradeOf, which serves as
// the reference. Any difference means the conversion or the combined rules changed how existing
// profiles sort.
TEST(CombinedGrade, TodaysProfilesGradeAsToday) {
  std::vector<sorting::GradeProfile> profiles = sorting::exampleProfiles();
  // Makes sure a minimum resistance is covered: A takes 10 to 20 mΩ, so a cell at 5 mΩ and 4.15 V
  // must miss A and go to B, which has no minimum.
  profiles.push_back(
      {"with a minimum", {{"A", "#00FF00", 20, 10.0, 4.10, 4.20}, {"B", "#FFFF00", 30, std::nullopt, 4.00, 4.20}}});
  // A fixed seed lets a failing reading come up again on the next run.
  std::mt19937_64 gen(7);
  std::uniform_real_distribution<double> r(0, 60), v(2.8, 4.4);
  std::uniform_int_distribution<int> coin(0, 1);
  for (const auto& today : profiles) {
    const CombinedProfile combined = combinedProfileOf(today);
    // Stops here if the counts differ, before bins are compared by index.
    ASSERT_EQ(combined.bins.size(), today.bins.size());
    // The cast compares only the part inherited from GradeBin, which the conversion has to carry
    // over unchanged.
    EXPECT_EQ(static_cast<const sorting::GradeBin&>(combined.bins[0]), today.bins[0]);
    std::vector<std::pair<double, double>> readings;
    for (const auto& b : today.bins) {  // every edge, and just past it
      // Resistance edges are tried at the middle of the bin's voltage range, so that resistance
      // alone decides. Without a minimum, 0 stands in as the lower edge.
      for (double e : {b.maxResistanceMilliohm, b.minResistanceMilliohm.value_or(0)})
        for (double d : {-1e-9, 0.0, 1e-9}) readings.emplace_back(e + d, (b.minVoltageVolt + b.maxVoltageVolt) / 2);
      // Voltage edges are tried at half the maximum resistance. For A above, that is 10 mΩ, its
      // own minimum.
      for (double e : {b.minVoltageVolt, b.maxVoltageVolt})
        for (double d : {-1e-9, 0.0, 1e-9}) readings.emplace_back(b.maxResistanceMilliohm / 2, e + d);
    }
    for (int i = 0; i < 2000; ++i) readings.emplace_back(r(gen), v(gen));
    // NAN is a reading that is present but fits no range, so the two graders must agree on it, and
    // it must not count as missing.
    readings.emplace_back(NAN, 4.15);
    readings.emplace_back(15, NAN);
    for (const auto& [res, volt] : readings) {
      CellValues values;
      values.resistanceMilliohm = res;
      values.voltageVolt = volt;
      // What else is known changes nothing while no bin has a new limit.
      if (coin(gen)) values.capacityMilliampHour = 1000;
      if (coin(gen)) values.selfDischargeMillivoltPerDay = 9;
      if (coin(gen)) values.dcResistanceMilliohm = 99;
      const CombinedGrade g = combinedGrade(combined, values);
      // Compares names only, since gradeOf returns a name; Reject has to match as well.
      EXPECT_EQ(g.name, sorting::gradeOf(today, res, volt)) << today.name << ": " << res << " mΩ, " << volt << " V";
      // R and V are always set here and no bin has a newer limit, so there is nothing to wait for.
      EXPECT_NE(g.outcome, O::Pending);
    }
  }
}

TEST(CombinedGrade, ProfileProblems) {
  // Starts each time from a fresh profile that is valid, so the text returned comes from the one
  // change made. An empty text means no problem.
  const auto problemOf = [](auto change) {
    CombinedProfile p{"P", {bin("A", 25, 4.1, 4.2), bin("B", 35, 4.0, 4.2)}};
    change(p);
    return combinedProfileProblemText(p).text();
  };
  EXPECT_EQ(problemOf([](CombinedProfile&) {}), "");
  // Valid together: each bin has its own basis, so A can limit mAh while B limits a percentage.
  EXPECT_EQ(problemOf([](CombinedProfile& p) {
              p.bins[0].minCapacity = 2900;
              p.bins[0].maxCapacity = 3100;
              p.bins[1].capacityBasis = CapacityBasis::PercentOfNominal;
              p.bins[1].minCapacity = 90;
            }),
            "");
  const struct {
    const char* what;
    // Worked out while the table is being built, so each row holds the finished text and the loop
    // only compares.
    std::string problem;
    const char* expected;
  } cases[] = {
      {"today's checks first", problemOf([](CombinedProfile& p) { p.bins[1].name = "Reject"; }),
       "方案“P”的等级“Reject”：名称 Reject 留给不属于任何等级的电池"},
      {"named 待定", problemOf([](CombinedProfile& p) { p.bins[1].name = kPendingGrade; }),
       "方案“P”的等级“待定”：名称 待定 留给尚缺数值的电池"},
      {"capacity min above max", problemOf([](CombinedProfile& p) {
         p.bins[0].minCapacity = 3000;
         p.bins[0].maxCapacity = 2900;
       }),
       "方案“P”的等级“A”：容量下限高于上限"},
      {"DC IR min above max", problemOf([](CombinedProfile& p) {
         // Changes the second bin, so the message must name B and not merely the first bin of the
         // profile.
         p.bins[1].minDcResistanceMilliohm = 30;
         p.bins[1].maxDcResistanceMilliohm = 20;
       }),
       "方案“P”的等级“B”：直流内阻下限高于上限"},
      {"not a number", problemOf([](CombinedProfile& p) { p.bins[1].maxSelfDischargeMillivoltPerDay = NAN; }),
       "方案“P”的等级“B”：限值不是数字"},
      {"infinite", problemOf([](CombinedProfile& p) { p.bins[0].minCapacity = INFINITY; }),
       "方案“P”的等级“A”：限值不是数字"},
      {"a percentage of zero", problemOf([](CombinedProfile& p) {
         // Under the percentage basis a limit has to be above 0, even when, as here, only the
         // maximum is set.
         p.bins[0].capacityBasis = CapacityBasis::PercentOfNominal;
         p.bins[0].maxCapacity = 0;
       }),
       "方案“P”的等级“A”：容量百分比须大于 0"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.problem, c.expected) << c.what;
}

}  // namespace
}  // namespace varnodek::cells
