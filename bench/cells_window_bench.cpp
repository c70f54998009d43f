// The 电池档案 window on a large log: 100,000 batteries with 1,000,000 captures (ten sorting
// sessions of every battery) and 100,000 capacity results. The window opened and its list
// painted, a filter changed and painted again, one battery's history with its chart shown.
// The log is made once (a minute or two) and kept at --log PATH for the next run.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QChartView>
#include <QLineEdit>
#include <QTableView>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "log/sqlite_log.h"
#include "records/profile_grader.h"
#include "ui/battery_chart.h"
#include "ui/battery_list_model.h"
#include "ui/battery_window.h"
#include "workbench/profile_json.h"

namespace varnodek::bench {
namespace {

constexpr int kBatteries = 100'000;
constexpr int kSessions = 10;
constexpr log::TimeMs kStart = 1772712000000;
constexpr log::TimeMs kDay = 24 * 3600 * 1000LL;

std::string gLogPath;
std::unique_ptr<log::MeasurementLog> gLog;

std::string cellId(int i) {
  char id[16];
  std::snprintf(id, sizeof id, "B%06d", i);
  return id;
}

// Ten sessions capture every battery once; one file of capacity results for all of them.
bool makeLog(const std::string& path) {
  auto opened = log::openSqliteLog(path, kStart);
  if (!opened.log) {
    std::fprintf(stderr, "cells_window_bench: %s\n", opened.detail.c_str());
    return false;
  }
  log::MeasurementLog& l = *opened.log;
  if (!records::attachGrader(l).ok()) return false;
  sorting::GradeProfile profile;
  profile.name = "bench";
  profile.bins = {{"A", "#2E7D32", 22.0, std::nullopt, 3.5, 3.8}, {"B", "#F9A825", 28.0, std::nullopt, 3.4, 3.9}};
  const std::string json = profileToJson(profile);
  const auto began = std::chrono::steady_clock::now();
  for (int s = 0; s < kSessions; ++s) {
    const auto session = l.beginSortSession({"session " + std::to_string(s + 1), json, kStart + s * kDay});
    if (!session.ok()) return false;
    for (int i = 0; i < kBatteries; ++i) {
      log::Capture c;
      c.cellId = cellId(i);
      c.capturedMs = kStart + s * kDay + i * 500LL;
      c.resistanceMilliohm = 18.0 + static_cast<double>(i * 7919LL % 1000) / 100.0 + s * 0.01;
      c.voltageVolt = 3.55 + static_cast<double>(i * 104729LL % 200) / 1000.0;
      c.temperatureCelsius = 25.0;
      c.instrumentVerdict = 1;
      c.grade = sorting::gradeOf(profile, c.resistanceMilliohm, c.voltageVolt);
      if (!l.appendCapture(session.value, c).ok()) return false;
    }
    std::fprintf(stderr, "cells_window_bench: session %d of %d (%.0f s)\n", s + 1, kSessions,
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
  }
  log::CapacityImport file;
  file.importedMs = kStart + kSessions * kDay;
  file.fileName = "capacity.csv";
  file.fileHash = "bench";
  for (int i = 0; i < kBatteries; ++i)
    file.rows.push_back({cellId(i), i + 2, 2900.0 + static_cast<double>(i * 31 % 200), {}, 30.0, 2.75, kStart + 5 * kDay});
  return l.batteryRecords()->importCapacities(file).ok();
}

void settle(QWidget& w) {
  w.repaint();
  QApplication::processEvents();
}

// The window on the log, at its usual size, shown and painted.
std::unique_ptr<BatteryWindow> shownWindow() {
  BatteryWindowSeams s;
  s.openLog = [] { return gLog.get(); };
  s.exportFolder = std::filesystem::temp_directory_path();
  auto w = std::make_unique<BatteryWindow>(std::move(s));
  w->resize(1180, 720);
  w->show();
  settle(*w);
  return w;
}

void BM_OpenAndPaintTheList(benchmark::State& state) {
  for (auto _ : state) {
    const auto w = shownWindow();
    if (w->listModel()->rowCount() != kBatteries) state.SkipWithError("the list is not whole");
  }
  state.counters["batteries"] = kBatteries;
}
BENCHMARK(BM_OpenAndPaintTheList)->Unit(benchmark::kMillisecond);

// The ID filter typed and taken back in turn: each run counts and paints a fresh list.
void BM_FilterChange(benchmark::State& state) {
  const auto window = shownWindow();
  BatteryWindow& w = *window;
  auto* id = w.findChild<QLineEdit*>(QStringLiteral("CellIdFilter"));
  auto* maxR = w.findChild<QLineEdit*>(QStringLiteral("MaxResistance"));
  bool narrow = false;
  std::int64_t shown = 0;
  for (auto _ : state) {
    narrow = !narrow;
    id->setText(narrow ? QStringLiteral("B01") : QString());
    maxR->setText(narrow ? QStringLiteral("22") : QString());
    w.refresh();
    settle(w);
    shown = w.listModel()->total();
  }
  state.counters["last_rows"] = static_cast<double>(shown);
}
BENCHMARK(BM_FilterChange)->Unit(benchmark::kMillisecond);

// A sort by resistance, the column a bench sorts by most.
void BM_SortByResistance(benchmark::State& state) {
  const auto window = shownWindow();
  BatteryWindow& w = *window;
  bool down = false;
  for (auto _ : state) {
    down = !down;
    w.listModel()->sort(static_cast<int>(log::BatteryColumn::kResistance),
                        down ? Qt::DescendingOrder : Qt::AscendingOrder);
    settle(w);
  }
}
BENCHMARK(BM_SortByResistance)->Unit(benchmark::kMillisecond);

// One battery (ten captures, a capacity result) chosen: history, chart, fields, painted.
void BM_DetailWithChart(benchmark::State& state) {
  const auto window = shownWindow();
  BatteryWindow& w = *window;
  int row = 0;
  for (auto _ : state) {
    row = (row + 37) % 180;
    w.showRow(row);
    settle(w);
    if (w.events().size() != kSessions + 1) state.SkipWithError("the history is not whole");
  }
  state.counters["events"] = static_cast<double>(w.events().size());
}
BENCHMARK(BM_DetailWithChart)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace varnodek::bench

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  using namespace varnodek::bench;
  std::string path = (std::filesystem::temp_directory_path() / "varnodek-cells-bench.sqlite").string();
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--log") path = argv[i + 1];
  if (!std::filesystem::exists(path) && !makeLog(path)) {
    std::fprintf(stderr, "cells_window_bench: could not make %s\n", path.c_str());
    return 1;
  }
  auto opened = varnodek::log::openSqliteLog(path, kStart);
  if (!opened.log) {
    std::fprintf(stderr, "cells_window_bench: %s\n", opened.detail.c_str());
    return 1;
  }
  gLog = std::move(opened.log);
  // --log PATH is ours, not Google Benchmark's.
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::string(argv[i]) == "--log" && i + 1 < argc) {
      ++i;
      continue;
    }
    args.push_back(argv[i]);
  }
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());
  if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  gLog.reset();
  return 0;
}
