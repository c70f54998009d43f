// Labels and reports to PDF as the command line makes them (Qt Gui, offscreen): 1000
// labels of each example template from the start of the job to the published file, the
// symbols alone, 1000 cell wraps on A4 sheets, a report with a 500-row cell table, a
// 500-cell sorting session's report read from a log, a 14S100P pack's report and the report
// of a battery with a long history.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <filesystem>

#include "labels/label_document.h"
#include "log/battery_records.h"
#include "log/sqlite_log.h"
#include "records/battery_report.h"
#include "records/pack_report.h"
#include "records/session_report.h"
#include "report/pdf_publish.h"
#include "report/report_document.h"
#include "workbench/profile_json.h"

namespace varnodek::bench {
namespace {

namespace fs = std::filesystem;

constexpr int kLabels = 1000;
constexpr int kReportRows = 500;

labels::LabelJob job(const char* templateName, int count) {
  labels::LabelJob j;
  for (const labels::LabelTemplate& t : labels::exampleTemplates())
    if (t.name == templateName) j.labelTemplate = t;
  for (int i = 1; i <= count; ++i) {
    labels::LabelData d;
    char id[16];
    std::snprintf(id, sizeof id, "B01-%04d", i);
    d.id = id;
    d.grade = i % 4 == 0 ? "B" : "A";
    d.resistanceMilliohm = 22 + (i % 97) * 0.031;
    d.voltageVolt = 3.64 + (i % 13) * 0.001;
    d.capacityMah = 2950 + i % 120;
    d.date = CivilDate{2025, 3, 14};
    d.packId = "P-0001";
    d.position = labels::PackPosition{(i - 1) / 5 + 1, (i - 1) % 5 + 1};
    j.labels.push_back(d);
  }
  return j;
}

// Publishes file once a run through write (a PdfResult), removing it after each so that
// every run makes a new one; the last file's size in kB, or -1 after a failure.
template <typename Write>
double publishRuns(benchmark::State& state, const fs::path& file, const Write& write) {
  std::uintmax_t bytes = 0;
  for (auto _ : state) {
    const report::PdfResult r = write();
    if (!r.ok) {
      state.SkipWithError(r.problem.toStdString().c_str());
      return -1;
    }
    state.PauseTiming();
    bytes = fs::file_size(file);
    fs::remove(file);
    state.ResumeTiming();
  }
  return static_cast<double>(bytes) / 1000;
}

// A new log in dir, or none after saying why.
std::unique_ptr<log::MeasurementLog> benchLog(benchmark::State& state, const QTemporaryDir& dir) {
  auto opened = log::openSqliteLog(dir.filePath(QStringLiteral("log.sqlite")).toStdString(), 1);
  if (!opened.log) state.SkipWithError(opened.detail.c_str());
  return std::move(opened.log);
}

// The report make() reads from the log, painted and published as dir/name once a run; the
// counter pdf_kB its size.
template <typename Make>
void reportRuns(benchmark::State& state, const QTemporaryDir& dir, const char* name, const Make& make) {
  const fs::path file = fs::path(dir.path().toStdString()) / name;
  state.counters["pdf_kB"] = publishRuns(state, file, [&] {
    const auto doc = make();
    if (!doc.ok() || !doc.value) return report::PdfResult{false, file, QStringLiteral("no report")};
    return report::writeReportPdf(*doc.value, file);
  });
}

void writeAndMeasure(benchmark::State& state, const labels::LabelJob& j) {
  QTemporaryDir dir;
  const fs::path file = fs::path(dir.path().toStdString()) / "labels.pdf";
  state.counters["pdf_kB"] = publishRuns(state, file, [&] { return labels::writeLabelsPdf(file, j); });
  state.counters["labels"] = static_cast<double>(j.labels.size());
}

void BM_LabelsPdfRoll(benchmark::State& state) { writeAndMeasure(state, job("roll-62mm", kLabels)); }
BENCHMARK(BM_LabelsPdfRoll)->Unit(benchmark::kMillisecond);

void BM_LabelsPdfDieCut(benchmark::State& state) { writeAndMeasure(state, job("label-29x90mm", kLabels)); }
BENCHMARK(BM_LabelsPdfDieCut)->Unit(benchmark::kMillisecond);

void BM_LabelsPdfWrap(benchmark::State& state) { writeAndMeasure(state, job("wrap-25x10mm", kLabels)); }
BENCHMARK(BM_LabelsPdfWrap)->Unit(benchmark::kMillisecond);

void BM_LabelsPdfWrapOnA4Sheets(benchmark::State& state) {
  labels::LabelJob j = job("wrap-25x10mm", kLabels);
  j.sheet = labels::LabelSheet{labels::Paper::kA4, 10, 2};
  writeAndMeasure(state, j);
}
BENCHMARK(BM_LabelsPdfWrapOnA4Sheets)->Unit(benchmark::kMillisecond);

// Encoding and fitting every symbol, before anything is drawn (Data Matrix tries seven
// shapes a label).
void BM_PrepareSymbols(benchmark::State& state) {
  const char* names[] = {"roll-62mm", "label-29x90mm", "wrap-25x10mm"};
  const labels::LabelJob j = job(names[state.range(0)], kLabels);
  for (auto _ : state) {
    const labels::PreparedLabels p = labels::prepareLabels(j);
    benchmark::DoNotOptimize(p.symbols.data());
  }
  state.SetLabel(names[state.range(0)]);
}
BENCHMARK(BM_PrepareSymbols)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_SessionReportPdf(benchmark::State& state) {
  report::ReportDocument doc(report::ReportTitle{QStringLiteral("分选记录 S-0012"), QDateTime::currentDateTime(),
                                                 QStringLiteral("工作台 3"), QStringLiteral("张工"), QString()});
  doc.addKeyValues({{QStringLiteral("电池数"), QString::number(kReportRows)}});
  report::BarChart histogram;
  histogram.binEdges = {20, 21, 22, 23, 24, 25, 26};
  histogram.series = {{QStringLiteral("A"), QColor(60, 150, 80), {10, 60, 150, 140, 90, 50}}};
  doc.addBarChart(histogram);
  report::ReportTable table;
  table.columns = {{QStringLiteral("电池编号"), 2},
                   {QStringLiteral("内阻(mΩ)"), 1.5, Qt::AlignRight},
                   {QStringLiteral("电压(V)"), 1.5, Qt::AlignRight},
                   {QStringLiteral("等级"), 1}};
  for (int i = 1; i <= kReportRows; ++i)
    table.rows.push_back({QStringLiteral("B01-%1").arg(i, 4, 10, QLatin1Char('0')),
                          QString::number(22 + (i % 97) * 0.031, 'f', 3), QStringLiteral("3.652"),
                          QStringLiteral("A")});
  doc.addTable(table);
  QTemporaryDir dir;
  const fs::path file = fs::path(dir.path().toStdString()) / "report.pdf";
  state.counters["pdf_kB"] = publishRuns(state, file, [&] { return report::writeReportPdf(doc, file); });
  state.counters["rows"] = kReportRows;
}
BENCHMARK(BM_SessionReportPdf)->Unit(benchmark::kMillisecond);

// The report as the window and the command line make it: a 500-cell sorting session read
// from a SQLite log (made before the timing), its statistics, grade table and histogram
// computed, and the PDF published.
void BM_SessionReportFromLog(benchmark::State& state) {
  QTemporaryDir dir;
  const auto log = benchLog(state, dir);
  if (!log) return;
  sorting::GradeProfile profile;
  profile.name = "bench";
  profile.bins = {sorting::GradeBin{"A", "#2E7D32", 24.0, std::nullopt, 3.0, 4.3},
                  sorting::GradeBin{"B", "#F9A825", 26.0, std::nullopt, 3.0, 4.3}};
  const log::RowId session = log->beginSortSession({"bench", profileToJson(profile), 1000}).value;
  for (int i = 1; i <= kReportRows; ++i) {
    log::Capture c;
    char id[16];
    std::snprintf(id, sizeof id, "B01-%04d", i);
    c.cellId = id;
    c.capturedMs = 2000 + i * 1000;
    c.resistanceMilliohm = 22 + (i % 97) * 0.041;
    c.voltageVolt = 3.64 + (i % 13) * 0.001;
    c.temperatureCelsius = 25;
    c.grade = c.resistanceMilliohm <= 24 ? "A" : c.resistanceMilliohm <= 26 ? "B" : "Reject";
    log->appendCapture(session, c);
  }
  reportRuns(state, dir, "report.pdf", [&] { return records::sessionReport(*log, session, records::ReportFacts{}); });
  state.counters["cells"] = kReportRows;
}
BENCHMARK(BM_SessionReportFromLog)->Unit(benchmark::kMillisecond);

// A 14S100P pack of 1400 batteries with capacities, kept in a SQLite log (made before the
// timing): its report as 组包报告PDF and varnodek-cli report pack make it, the pack read back
// with every cell's record, its spreads and bounds computed, the placement map drawn.
void BM_PackReportFromLog(benchmark::State& state) {
  constexpr int kSeries = 14, kParallel = 100;
  QTemporaryDir dir;
  const auto log = benchLog(state, dir);
  if (!log) return;
  log::MeasurementLog& l = *log;
  const log::RowId session = l.beginSortSession({"bench", "{}", 1000}).value;
  log::CapacityImport file;
  file.fileHash = "bench";
  log::BatteryPackRequest pack;
  pack.madeMs = 9'000'000;
  pack.series = kSeries;
  pack.parallel = kParallel;
  for (int i = 0; i < kSeries * kParallel; ++i) {
    char id[16];
    std::snprintf(id, sizeof id, "B01-%04d", i + 1);
    log::Capture c;
    c.cellId = id;
    c.capturedMs = 2000 + i;
    c.resistanceMilliohm = 22 + (i % 97) * 0.041;
    c.voltageVolt = 3.64 + (i % 13) * 0.001;
    c.grade = "A";
    l.appendCapture(session, c);
    file.rows.push_back({id, i + 2, 2950.0 + i % 120, {}, {}, {}, {}});
    pack.cells.push_back({i % kSeries + 1, i / kSeries + 1, id});
  }
  l.batteryRecords()->importCapacities(file);
  const auto kept = l.batteryRecords()->saveBatteryPack(pack);
  if (!kept.ok()) {
    state.SkipWithError(kept.error->message.c_str());
    return;
  }
  reportRuns(state, dir, "pack.pdf", [&] { return records::packReport(l, kept.value, records::ReportFacts{}); });
  state.counters["cells"] = kSeries * kParallel;
}
BENCHMARK(BM_PackReportFromLog)->Unit(benchmark::kMillisecond);

// A battery captured 500 times over as many sessions, with 50 capacity results: its record,
// both charts and the whole history read from the log and published.
void BM_BatteryReportFromLog(benchmark::State& state) {
  constexpr int kCaptures = 500, kCapacities = 50;
  QTemporaryDir dir;
  const auto log = benchLog(state, dir);
  if (!log) return;
  log::MeasurementLog& l = *log;
  constexpr log::TimeMs kDayMs = 86'400'000;
  for (int i = 0; i < kCaptures; ++i) {
    const log::RowId session = l.beginSortSession({"s" + std::to_string(i), "{}", 1000 + i * kDayMs}).value;
    log::Capture c;
    c.cellId = "B01-0001";
    c.capturedMs = 2000 + i * kDayMs;
    c.resistanceMilliohm = 22 + i * 0.01;
    c.voltageVolt = 3.64;
    c.grade = "A";
    l.appendCapture(session, c);
  }
  for (int i = 0; i < kCapacities; ++i) {
    log::CapacityImport file;
    file.fileHash = "h" + std::to_string(i);
    file.fileName = "caps" + std::to_string(i) + ".csv";
    file.rows.push_back({"B01-0001", 2, 3000.0 - i, {}, {}, {}, 5000 + i * 10 * kDayMs});
    l.batteryRecords()->importCapacities(file);
  }
  const QDateTime made = QDateTime::currentDateTime();
  reportRuns(state, dir, "battery.pdf",
             [&] { return records::batteryReport(l, "B01-0001", records::ReportFacts{}, made); });
  state.counters["events"] = kCaptures + kCapacities;
}
BENCHMARK(BM_BatteryReportFromLog)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace varnodek::bench

int main(int argc, char** argv) {
  varnodek::report::useOffscreenPlatform();
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
