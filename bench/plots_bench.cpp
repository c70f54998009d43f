// The workbench's plots at their largest: a 10-minute trend at the fastest poll (2400
// readings, captures among them) redrawn and painted, and the two histograms of a
// 10,000-cell session rebuilt and painted.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QChartView>
#include <random>

#include "ui/histogram_chart.h"
#include "ui/trend_chart.h"

namespace varnodek::bench {
namespace {

constexpr sorting::TrendTimeMs kPollMs = 250;
constexpr int kTrendReadings = 10 * 60 * 1000 / kPollMs;

void BM_TrendRedraw(benchmark::State& state) {
  TrendChart chart;
  chart.resize(700, 300);
  chart.setWindowMs(10 * 60 * 1000);
  chart.show();
  std::mt19937_64 gen(1);
  std::normal_distribution<double> r(25.0, 0.05), v(4.17, 0.0005);
  sorting::TrendTimeMs t = 0;
  for (int i = 0; i < kTrendReadings; ++i, t += kPollMs) {
    // Open probes for a second in every six: the gaps a crate of cells makes.
    const bool open = (i % 24) < 4;
    chart.addReading(t, open ? std::nullopt : std::optional<double>(r(gen)),
                     open ? std::nullopt : std::optional<double>(v(gen)));
    if (i % 24 == 8) chart.addCapture(t);
  }
  for (auto _ : state) {
    chart.addReading(t, r(gen), v(gen));
    t += kPollMs;
    chart.redrawTick();
    chart.view()->viewport()->repaint();
  }
  state.counters["points"] = kTrendReadings;
}
BENCHMARK(BM_TrendRedraw)->Unit(benchmark::kMillisecond);

void BM_HistogramRebuild(benchmark::State& state) {
  HistogramChart chart;
  chart.resize(500, 300);
  chart.show();
  HistogramInput in;
  in.gradeNames = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("Reject")};
  in.gradeColours = {QColor(0x2E7D32), QColor(0x9E9D24), QColor(0xEF6C00), QColor(0xC62828)};
  std::mt19937_64 gen(2);
  std::normal_distribution<double> r(25.0, 1.25), v(4.17, 0.015);
  for (int i = 0; i < 10000; ++i) {
    const double x = r(gen);
    in.resistanceMilliohm.push_back(x);
    in.voltageVolt.push_back(v(gen));
    in.grades.push_back(x <= 25 ? 0 : x <= 35 ? 1 : 3);
  }
  for (auto _ : state) {
    chart.setData(in);
    chart.redrawTick();
    chart.resistanceView()->viewport()->repaint();
  }
  state.counters["cells"] = 10000;
  state.counters["bins"] = static_cast<double>(chart.resistance().bins.size());
}
BENCHMARK(BM_HistogramRebuild)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace varnodek::bench

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
