// The fitted line against Python's statistics.linear_regression; the crossing interval
// against a root search done another way, and its coverage over many simulated blocks; the
// degenerate inputs.
#include "rounds/line_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "rounds/round_fixture.h"

namespace varnodek::rounds {
namespace {

TEST(LineFit, AnExactLineByHand) {
  const double days[] = {0, 1, 2};
  const double milliohm[] = {1, 3, 5};
  const auto fit = fitLine(days, milliohm);
  ASSERT_TRUE(fit);
  EXPECT_DOUBLE_EQ(fit->slopeMilliohmPerDay, 2);
  EXPECT_DOUBLE_EQ(fit->interceptMilliohm, 1);
  EXPECT_DOUBLE_EQ(fit->residualSdMilliohm, 0);
  EXPECT_DOUBLE_EQ(fit->at(3), 7);
  EXPECT_DOUBLE_EQ(fit->sxxDaysSquared, 2);
  // No scatter: the interval is the crossing itself.
  const Crossing c = levelCrossing(*fit, 9, 0.95);
  ASSERT_EQ(c.status, CrossingStatus::Found);
  EXPECT_DOUBLE_EQ(c.days, 4);
  EXPECT_DOUBLE_EQ(c.earliestDays, 4);
  EXPECT_DOUBLE_EQ(c.latestDays, 4);
}

TEST(LineFit, DegenerateInputsGiveNoLine) {
  const std::vector<double> three = {19000, 19030, 19060};
  const std::vector<double> r3 = {4.0, 4.1, 4.2};
  const struct {
    const char* what;
    std::vector<double> days, milliohm;
  } cases[] = {
      {"no points", {}, {}},
      {"one point", {19000}, {4.0}},
      {"two points", {19000, 19030}, {4.0, 4.1}},
      {"all on one date", {19000, 19000, 19000, 19000}, {4.0, 4.1, 4.2, 4.3}},
      {"a resistance not a number", three, {4.0, std::nan(""), 4.2}},
      {"an infinite date", {19000, INFINITY, 19060}, r3},
      {"spans of different lengths", three, {4.0, 4.1}},
  };
  for (const auto& c : cases) EXPECT_FALSE(fitLine(c.days, c.milliohm)) << c.what;
  EXPECT_TRUE(fitLine(std::vector<double>{19000, 19000, 19030}, r3)) << "two dates among three points are enough";
}

// slope, intercept and the residual standard deviation of Python's own line.
const char* kPythonFit =
    "import statistics,sys,math\n"
    "v=[float(a) for a in sys.argv[1:]]; n=len(v)//2; x=v[:n]; y=v[n:]\n"
    "b,a=statistics.linear_regression(x,y)\n"
    "s=math.sqrt(math.fsum((yi-(a+b*xi))**2 for xi,yi in zip(x,y))/(n-2))\n"
    "print(repr(b),repr(a),repr(s))";

TEST(LineFit, AgreesWithPythonsLinearRegression) {
  std::mt19937_64 gen(23);
  std::normal_distribution<double> noise(0, 0.04);
  std::uniform_int_distribution<int> gap(0, 45);
  for (const std::size_t n : {3u, 6u, 12u, 60u}) {
    std::vector<double> days, milliohm;
    double day = 19345;
    for (std::size_t i = 0; i < n; ++i) {
      days.push_back(day);
      milliohm.push_back(3.9 + 0.0021 * (day - 19345) + noise(gen));
      day += gap(gen);  // irregular, sometimes the same date twice
    }
    const auto fit = fitLine(days, milliohm);
    ASSERT_TRUE(fit) << n;
    std::vector<double> args = days;
    args.insert(args.end(), milliohm.begin(), milliohm.end());
    const std::vector<double> ref = testing::pythonNumbers(kPythonFit, args);
    ASSERT_EQ(ref.size(), 3u) << n;
    EXPECT_NEAR(fit->slopeMilliohmPerDay, ref[0], 1e-9 * std::abs(ref[0])) << n << " points";
    // The intercept is 53 years back at day 0: a tiny slope difference shows large there.
    EXPECT_NEAR(fit->interceptMilliohm, ref[1], 1e-9 * std::abs(ref[1]) + 1e-9 * 19345 * std::abs(ref[0]))
        << n << " points";
    EXPECT_NEAR(fit->residualSdMilliohm, ref[2], 1e-9 * ref[2]) << n << " points";
  }
}

// The crossing's interval found another way: Python bisects for the dates at which the
// confidence band of its own line reaches the level, on each side of the crossing.
const char* kPythonBandEnds =
    "import statistics,sys,math\n"
    "v=[float(a) for a in sys.argv[1:]]; L,q=v[0],v[1]; v=v[2:]; n=len(v)//2; x=v[:n]; y=v[n:]\n"
    "b,a=statistics.linear_regression(x,y); xb=math.fsum(x)/n; sxx=math.fsum((xi-xb)**2 for xi in x)\n"
    "s2=math.fsum((yi-(a+b*xi))**2 for xi,yi in zip(x,y))/(n-2)\n"
    "f=lambda t: (a+b*t-L)**2-q*q*s2*(1/n+(t-xb)**2/sxx)\n"
    "c=(L-a)/b\n"
    "def end(step):\n"
    "  far=c+step\n"
    "  while f(far)<0: step*=2; far=c+step\n"
    "  lo,hi=c,far\n"
    "  for _ in range(200): m=(lo+hi)/2; lo,hi=(m,hi) if f(m)<0 else (lo,m)\n"
    "  return (lo+hi)/2\n"
    "print(repr(c),repr(end(-1.0)),repr(end(1.0)))";

TEST(LineFit, CrossingIntervalMatchesTheBandFoundAnotherWay) {
  const struct {
    std::vector<double> days, milliohm;
    double level;
    double t975;  // Student's t, 0.975, n - 2 degrees, from published tables
  } cases[] = {
      {{19000, 19030, 19061, 19091, 19122, 19152}, {4.02, 4.15, 4.21, 4.40, 4.43, 4.61}, 6.0, 2.77644510519779},
      {{19000, 19091, 19182, 19273, 19364, 19456, 19547, 19638},
       {3.51, 3.49, 3.62, 3.70, 3.66, 3.81, 3.88, 3.86},
       5.25,
       2.44691185114497},
      // The level already passed: the crossing lies among the points.
      {{19000, 19030, 19061, 19091, 19122, 19152}, {5.1, 5.6, 6.2, 6.5, 7.1, 7.4}, 6.0, 2.77644510519779},
  };
  for (const auto& c : cases) {
    const auto fit = fitLine(c.days, c.milliohm);
    ASSERT_TRUE(fit);
    const Crossing got = levelCrossing(*fit, c.level, 0.95);
    ASSERT_EQ(got.status, CrossingStatus::Found) << c.level;
    std::vector<double> args = {c.level, c.t975};
    args.insert(args.end(), c.days.begin(), c.days.end());
    args.insert(args.end(), c.milliohm.begin(), c.milliohm.end());
    const std::vector<double> ref = testing::pythonNumbers(kPythonBandEnds, args);
    ASSERT_EQ(ref.size(), 3u);
    EXPECT_NEAR(got.days, ref[0], 1e-6) << c.level;
    EXPECT_NEAR(got.earliestDays, ref[1], 1e-5) << c.level;
    EXPECT_NEAR(got.latestDays, ref[2], 1e-5) << c.level;
    EXPECT_LT(got.earliestDays, got.days);
    EXPECT_GT(got.latestDays, got.days);
  }
}

TEST(LineFit, CrossingIntervalCoversTheTrueDateAsOftenAsItSays) {
  // A block rising 0.004 mΩ a day from 4.0 mΩ reaches 6.0 mΩ on day 500; six monthly
  // readings with 0.05 mΩ of scatter. A 95 % interval must hold day 500 about 95 times in
  // 100: the normal quantile instead of Student's would give about 88, a band for single
  // readings instead of the line about 100.
  std::mt19937_64 gen(2026);
  std::normal_distribution<double> noise(0, 0.05);
  const double days[] = {0, 30, 60, 90, 120, 150};
  constexpr int kRuns = 4000;
  int covered = 0, dated = 0;
  for (int run = 0; run < kRuns; ++run) {
    std::vector<double> milliohm;
    for (double d : days) milliohm.push_back(4.0 + 0.004 * d + noise(gen));
    const auto fit = fitLine(days, milliohm);
    ASSERT_TRUE(fit);
    const Crossing c = levelCrossing(*fit, 6.0, 0.95);
    if (c.status != CrossingStatus::Found) continue;
    ++dated;
    if (c.earliestDays <= 500 && 500 <= c.latestDays) ++covered;
  }
  EXPECT_EQ(dated, kRuns) << "a rise ten standard errors strong is always dated";
  const double share = static_cast<double>(covered) / kRuns;
  EXPECT_GT(share, 0.93);
  EXPECT_LT(share, 0.97);
}

TEST(LineFit, NoDateWhenTheLineFallsOrTheRiseIsLostInTheScatter) {
  const double days[] = {19000, 19030, 19061, 19091, 19122, 19152};
  const double falling[] = {4.6, 4.5, 4.5, 4.4, 4.3, 4.3};
  const double flat[] = {4.0, 4.0, 4.0, 4.0, 4.0, 4.0};
  const double noisy[] = {4.0, 4.6, 3.8, 4.5, 3.9, 4.3};  // rising a little, scattered a lot
  EXPECT_EQ(levelCrossing(*fitLine(days, falling), 6.0, 0.95).status, CrossingStatus::NotRising);
  EXPECT_EQ(levelCrossing(*fitLine(days, flat), 6.0, 0.95).status, CrossingStatus::NotRising);
  const auto scattered = fitLine(days, noisy);
  ASSERT_GT(scattered->slopeMilliohmPerDay, 0);
  EXPECT_EQ(levelCrossing(*scattered, 6.0, 0.95).status, CrossingStatus::Unbounded);
  // A level or a confidence that means nothing gives no date either.
  const double rising[] = {4.02, 4.15, 4.21, 4.40, 4.43, 4.61};
  const auto fit = fitLine(days, rising);
  for (double confidence : {0.0, 1.0, -0.5, std::nan("")})
    EXPECT_EQ(levelCrossing(*fit, 6.0, confidence).status, CrossingStatus::Unbounded) << confidence;
  EXPECT_EQ(levelCrossing(*fit, std::nan(""), 0.95).status, CrossingStatus::Unbounded);
  // A higher confidence widens the interval.
  const Crossing c95 = levelCrossing(*fit, 6.0, 0.95), c80 = levelCrossing(*fit, 6.0, 0.80);
  ASSERT_EQ(c80.status, CrossingStatus::Found);
  EXPECT_LT(c95.earliestDays, c80.earliestDays);
  EXPECT_GT(c95.latestDays, c80.latestDays);
  EXPECT_DOUBLE_EQ(c95.days, c80.days);
}

}  // namespace
}  // namespace varnodek::rounds
