// Crates of cells for the simulator's --cells option: the cells as the script's text, the
// file in a test's folder, and the IDs the workbench's counter gives them.
#pragma once

#include <QString>
#include <QTemporaryDir>
#include <cstdio>
#include <fstream>
#include <span>
#include <sstream>
#include <string>

namespace varnodek::e2e {

// A cell of the script and the grade the test's profile gives it.
struct ScriptCell {
  double milliohm;
  double volt;
  const char* grade;
};

// Short holds and gaps at a 250 ms poll: each hold gives several settled readings, each
// gap at least one OL reading.
inline constexpr double kHoldSeconds = 2.0;
inline constexpr double kGapSeconds = 0.8;
inline constexpr int kWorkbenchPollMs = 250;

inline std::string cellScript(std::span<const ScriptCell> cells, double hold = kHoldSeconds,
                              double gap = kGapSeconds) {
  std::ostringstream out;
  out << "# cells for the workbench test\ngap " << gap << "\n";
  for (const auto& c : cells) out << c.milliohm << " " << c.volt << " " << hold << "\n";
  return out.str();
}

inline std::string writeScript(const QTemporaryDir& dir, const char* name, const std::string& text) {
  const std::string path = dir.filePath(QString::fromLatin1(name)).toStdString();
  std::ofstream(path) << text;
  return path;
}

// The workbench's counter: B01-0001, B01-0002 ...
inline std::string idOf(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "B01-%04d", n);
  return buf;
}

}  // namespace varnodek::e2e
