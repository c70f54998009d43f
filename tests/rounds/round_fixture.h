// Small strings for the rounds tests: takes and rounds written in a line each, block IDs
// made like the store's (S-001), and Python's statistics module as the reference for figures.
#pragma once

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "rounds/string_history.h"
#include "support/python_run.h"

namespace varnodek::rounds::testing {

inline std::string blockId(int position) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "S-%03d", position);
  return buf;
}

inline BlockReading take(int position, double milliohm, double volt = 13.50, std::string id = {}) {
  return {position, id.empty() ? blockId(position) : std::move(id), milliohm, volt, std::nullopt};
}

// Positions 1..n with these resistances, the IDs S-001...
inline Round fullRound(std::int64_t id, std::int64_t day, const std::vector<double>& milliohm) {
  Round r{id, day, {}, {}};
  for (std::size_t i = 0; i < milliohm.size(); ++i) r.readings.push_back(take(static_cast<int>(i + 1), milliohm[i]));
  return r;
}

inline Round roundOf(std::int64_t id, std::int64_t day, std::vector<BlockReading> readings) {
  return Round{id, day, std::move(readings), {}};
}

// The history, or a failed test and nothing.
inline std::optional<StringHistory> historyOf(int blockCount, std::vector<Round> rounds) {
  HistoryResult made = makeHistory(blockCount, std::move(rounds));
  EXPECT_TRUE(made.ok()) << made.problem.text();
  return std::move(made.history);
}

inline std::string numberArg(double v) {
  char buf[64];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);  // shortest text that reads back exactly
  return ec == std::errc() ? std::string(buf, end) : std::string("nan");
}

// Runs the Python code under the system python with the values as its arguments (sys.argv[1:],
// as text); returns the numbers it prints, empty when it failed.
inline std::vector<double> pythonNumbers(const std::string& code, const std::vector<double>& values) {
  std::vector<std::string> args = {code};
  for (double v : values) args.push_back(numberArg(v));
  const varnodek::testing::ScriptOutput run = varnodek::testing::runPythonScript(VARNODEK_SYSTEM_PYTHON, "-c", args);
  EXPECT_EQ(run.status, 0) << run.output;
  if (run.status != 0) return {};
  std::vector<double> out;
  std::istringstream in(run.output);
  for (std::string word; in >> word;) {
    double x = 0;
    const auto [ptr, ec] = std::from_chars(word.data(), word.data() + word.size(), x);
    if (ec != std::errc() || ptr != word.data() + word.size()) {
      ADD_FAILURE() << "python printed " << run.output;
      return {};
    }
    out.push_back(x);
  }
  return out;
}

}  // namespace varnodek::rounds::testing
