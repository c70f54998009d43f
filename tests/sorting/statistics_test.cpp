// Statistics against an independent reference: Python's statistics module computes the
// same figures from the same values; plus the small cases by hand.
#include "sorting/statistics.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <cstdlib>
#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace varnodek::sorting {
namespace {

TEST(Summary, SmallCasesByHand) {
  // No values is valid input: the count is zero and the deviation is absent rather than zero.
  const Summary none = summarize({});
  EXPECT_EQ(none.count, 0u);
  EXPECT_FALSE(none.sampleSd);

  const double one[] = {25.5};
  const Summary s1 = summarize(one);
  EXPECT_EQ(s1.count, 1u);
  EXPECT_DOUBLE_EQ(s1.mean, 25.5);
  EXPECT_FALSE(s1.sampleSd) << "a single value has no sample spread";
  EXPECT_DOUBLE_EQ(s1.range, 0);

  const double four[] = {2, 4, 4, 6};
  const Summary s4 = summarize(four);
  EXPECT_DOUBLE_EQ(s4.mean, 4);
  ASSERT_TRUE(s4.sampleSd);
  // The deviations -2, 0, 0 and 2 have squares summing to 8, divided by n - 1 = 3 because this is
  // the sample figure.
  EXPECT_DOUBLE_EQ(*s4.sampleSd, std::sqrt(8.0 / 3.0));
  EXPECT_DOUBLE_EQ(s4.min, 2);
  EXPECT_DOUBLE_EQ(s4.max, 6);
  EXPECT_DOUBLE_EQ(s4.range, 4);
}

TEST(Summary, NarrowSpreadOfLargeValuesKeepsItsDigits) {
  // A one-pass sum of squares loses everything here.
  std::vector<double> v;
  // The squares are near 1e18, where neighbouring doubles are 128 apart, while the squared
  // deviations add up to only about 0.001.
  for (int i = 0; i < 1000; ++i) v.push_back(1e9 + (i % 2 == 0 ? 0.001 : -0.001));
  const Summary s = summarize(v);
  ASSERT_TRUE(s.sampleSd);
  EXPECT_NEAR(*s.sampleSd, 0.001, 1e-5);
}

// Runs Python's statistics module over the values in a file; returns mean, stdev, min, max.
std::vector<double> pythonReference(const std::vector<double>& values) {
  // A writable array, because mkstemp puts the real name over the X's.
  char path[] = "/tmp/varnodek-stats-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return {};
  // Only the unique name is needed; the stream below opens the file again by path.
  close(fd);
  {
    // The inner block closes the stream, so all values are on disk before Python reads them.
    std::ofstream out(path);
    // 17 significant digits bring each double back exactly, so both sides work on identical
    // values.
    out.precision(17);
    for (double x : values) out << x << "\n";
  }
  const std::string script =
      "import statistics,sys;v=[float(l) for l in open(sys.argv[1])];"
      "print(repr(statistics.fmean(v)),repr(statistics.stdev(v)),repr(min(v)),repr(max(v)))";
  // The script stands in single quotes for the shell, so it must not contain any itself.
  const std::string command = std::string(VARNODEK_SYSTEM_PYTHON) + " -c '" + script + "' " + path;
  std::vector<double> out;
  // If the command cannot run or the script fails, no numbers are read and the result stays empty,
  // which the caller's size check reports.
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[512];
    std::string text;
    while (fgets(buf, sizeof buf, p)) text += buf;
    pclose(p);
    std::istringstream in(text);
    double x;
    while (in >> x) out.push_back(x);
  }
  unlink(path);
  return out;
}

TEST(Summary, AgreesWithPythonsStatisticsModule) {
  std::mt19937_64 gen(42);
  std::normal_distribution<double> resistance(25.0, 1.25);
  std::normal_distribution<double> voltage(3.65, 0.01);
  for (auto* dist : {&resistance, &voltage}) {
    std::vector<double> v;
    for (int i = 0; i < 5000; ++i) v.push_back((*dist)(gen));
    const std::vector<double> ref = pythonReference(v);
    ASSERT_EQ(ref.size(), 4u) << "python3 did not answer";
    const Summary s = summarize(v);
    // The tolerances scale with the reference, so the same check suits values near 25 and near
    // 3.65.
    EXPECT_NEAR(s.mean, ref[0], 1e-12 * std::abs(ref[0]));
    ASSERT_TRUE(s.sampleSd);
    EXPECT_NEAR(*s.sampleSd, ref[1], 1e-9 * ref[1]);
    EXPECT_DOUBLE_EQ(s.min, ref[2]);
    EXPECT_DOUBLE_EQ(s.max, ref[3]);
  }
}

TEST(GradeCounts, CountsAndSharesInProfileOrder) {
  const std::string order[] = {"A", "B", "C", "Reject"};
  const std::string grades[] = {"B", "A", "B", "Reject", "B"};
  const auto counts = gradeCounts(order, grades);
  ASSERT_EQ(counts.size(), 4u);
  EXPECT_EQ(counts[0], (GradeCount{"A", 1, 0.2}));
  EXPECT_EQ(counts[1], (GradeCount{"B", 3, 0.6}));
  // A grade nobody received still has its row, with zero count and share.
  EXPECT_EQ(counts[2], (GradeCount{"C", 0, 0.0}));
  EXPECT_EQ(counts[3], (GradeCount{"Reject", 1, 0.2}));
  // With no grades at all the share is 0, not the result of dividing zero by zero.
  EXPECT_EQ(gradeCounts(order, {})[1].share, 0.0);
}

TEST(Outliers, FurtherThanThreeStandardDeviations) {
  std::vector<double> v(30, 25.0);
  // Ten values go up by 0.1 and twenty down by 0.05, so the mean stays at 25 with a little spread.
  // Adding 40 moves the mean to about 25.48 and the sample deviation to about 2.69; 40 is then
  // 14.5 away, beyond the 8.1 of three deviations.
  for (std::size_t i = 0; i < v.size(); ++i) v[i] += (i % 3 == 0 ? 0.1 : -0.05);
  v.push_back(40.0);  // index 30
  const auto idx = outliers(v);
  ASSERT_EQ(idx.size(), 1u);
  EXPECT_EQ(idx[0], 30u);

  const double same[] = {25, 25, 25, 25};
  EXPECT_TRUE(outliers(same).empty()) << "no spread, no outlier";
  // Each value is 49.5 from the mean while the sample deviation is about 70, so two values can
  // never be three deviations out, however far apart.
  const double two[] = {1, 100};
  EXPECT_TRUE(outliers(two).empty());
}

}  // namespace
}  // namespace varnodek::sorting
