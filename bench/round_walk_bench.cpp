// Maintenance rounds through the store on a site of 20 strings x 240 blocks with 60 monthly
// rounds (288,000 takes in the log): a string read from the log and its overview made, and a
// round's capture to the screen (the reading that completes a stable run, the log's commit,
// the round judged again and the view's calls) on the 61st round of a string; a round's
// printed report from the log to its PDF.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>

#include "log/maintenance_rounds.h"
#include "log/sqlite_log.h"
#include "maintenance/judged_round.h"
#include "maintenance/round_controller.h"
#include "maintenance/round_report.h"
#include "protocol/frames.h"
#include "protocol/reply.h"
#include "rounds/round_overview.h"

namespace varnodek::bench {
namespace {

constexpr int kStrings = 20;
constexpr int kBlocks = 240;
constexpr int kRounds = 60;
constexpr log::TimeMs kFirstRoundMs = 1'546'300'800'000;  // 2019-01-01
constexpr log::TimeMs kMonthMs = 30LL * 86'400'000;

std::int64_t utcDay(log::TimeMs ms) { return ms / 86'400'000; }

class CountingView : public maintenance::RoundView {
 public:
  int calls = 0;
  int takes = 0;
  void stringChanged(const log::StringRow&) override { ++calls; }
  void progressChanged(const maintenance::RoundProgress&) override { ++calls; }
  void blockOffered(const maintenance::BlockOffer&) override { ++calls; }
  void takesChanged(const std::vector<std::optional<maintenance::TakenBlock>>&) override { ++calls; }
  void taken(int) override { ++takes; }
  void liveReading(const LiveSample&, const std::optional<maintenance::LiveJudgement>&) override { ++calls; }
  void readingsComingChanged(bool) override { ++calls; }
  void resumeOffered(const std::vector<log::RoundRow>&) override { ++calls; }
  void setStatusText(const QString&) override { ++calls; }
};

struct Site {
  QTemporaryDir dir;
  log::OpenedLog log;
  std::vector<log::RowId> strings;
  CountingView view;
  std::unique_ptr<maintenance::RoundController> controller;
  log::TimeMs now = kFirstRoundMs + kRounds * kMonthMs;

  log::MaintenanceRounds& rounds() { return *log.log->maintenanceRounds(); }

  void reply(std::uint16_t microOhm) {
    LiveFields l;
    l.resistance = microOhm;
    l.voltage = microOhm == kRawOverload ? kRawVoltageOverload : 13550;
    l.voltageDecimals = 3;
    l.temperature = 240;
    l.verdict = microOhm == kRawOverload ? 0 : 1;
    RxBuffer buf{};
    const auto bytes = encodeLiveReply(kDeviceAddr, l);
    std::copy(bytes.begin(), bytes.end(), buf.begin());
    controller->liveReading(liveSampleOf(buf));
    now += 500;
  }
};

Site* site = nullptr;

// 12 V blocks of about 4 mΩ ageing at their own pace, every block taken every round.
Site& bigSite() {
  if (site != nullptr) return *site;
  site = new Site;
  site->log = log::openSqliteLog(site->dir.filePath(QStringLiteral("log.sqlite")).toStdString(), 0);
  auto& r = site->rounds();
  const log::RowId id = r.addSite({"SITE", "", "", 1}).value;
  std::mt19937_64 gen(7);
  std::normal_distribution<double> fresh(4.0, 0.12), scatter(1.0, 0.01);
  std::uniform_real_distribution<double> pace(0.0, 0.004);
  for (int s = 0; s < kStrings; ++s) {
    char name[8];
    std::snprintf(name, sizeof name, "S%02d", s);
    log::StringRecord rec;
    rec.site = id;
    rec.name = name;
    rec.blockCount = kBlocks;
    rec.createdMs = 1;
    const log::RowId string = r.addString(rec).value;
    site->strings.push_back(string);
    std::vector<double> start(kBlocks), ageing(kBlocks);
    for (int p = 0; p < kBlocks; ++p) {
      start[p] = fresh(gen);
      ageing[p] = p % 37 == 0 ? 0.012 : pace(gen);
    }
    for (int m = 0; m < kRounds; ++m) {
      const log::TimeMs at = kFirstRoundMs + m * kMonthMs;
      const log::RowId round = r.beginRound({string, at, ""}).value;
      for (int p = 0; p < kBlocks; ++p)
        (void)r.addTake(round, {p + 1, at + p, start[p] * (1 + ageing[p] * m) * scatter(gen), 13.55, 24.0, false},
                        std::min(p + 2, kBlocks));
      (void)r.setRoundState(round, log::RoundState::kFinished, at + kBlocks);
    }
  }
  site->controller = std::make_unique<maintenance::RoundController>(site->view);
  site->controller->setClock([] { return site->now; });
  site->controller->setDayOf(utcDay);
  site->controller->setLog(site->log.log.get());
  site->controller->chooseString(site->strings[kStrings / 2]);
  return *site;
}

void BM_StringReadFromTheLogAndItsOverview(benchmark::State& state) {
  Site& s = bigSite();
  std::size_t rows = 0;
  for (auto _ : state) {
    const auto loaded = maintenance::loadString(s.rounds(), s.strings[3], utcDay);
    if (!loaded.ok() || !loaded.value) state.SkipWithError("no string");
    const auto history = maintenance::historyOf(kBlocks, loaded.value->rounds);
    if (!history) state.SkipWithError("no history");
    const auto overview =
        rounds::roundOverview(*history, history->roundCount() - 1, loaded.value->baselines, loaded.value->alarms);
    rows = overview.rows.size();
  }
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_StringReadFromTheLogAndItsOverview)->Unit(benchmark::kMillisecond);

void BM_RoundCaptureToScreen(benchmark::State& state) {
  Site& s = bigSite();
  std::uint32_t k = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Back to block 1 at the string's end: each take goes on being a new or a repeated one.
    if (s.controller->position() == kBlocks) s.controller->goTo(1);
    s.reply(kRawOverload);
    s.reply(kRawOverload);
    const auto r = static_cast<std::uint16_t>(3800 + (k++ * 7919) % 600);
    s.reply(r);
    s.reply(r);
    const int before = s.view.takes;
    state.ResumeTiming();
    s.reply(r);
    if (s.view.takes != before + 1) state.SkipWithError("no capture");
  }
}
BENCHMARK(BM_RoundCaptureToScreen)->Iterations(300)->Unit(benchmark::kMillisecond);

// The latest round of a 240-block string: read from the log and judged, the report built
// (its bars, the blocks to act on, the comparison, 240 rows) and published as a PDF.
void BM_RoundReportPdfFromTheLog(benchmark::State& state) {
  Site& s = bigSite();
  const auto rounds = s.rounds().rounds(s.strings[3]);
  if (!rounds.ok() || rounds.value.empty()) {
    state.SkipWithError("no rounds");
    return;
  }
  const std::filesystem::path file = std::filesystem::path(s.dir.path().toStdString()) / "RoundReport.pdf";
  double bytes = 0;
  for (auto _ : state) {
    const auto judged = maintenance::judgeRound(s.rounds(), rounds.value.back().id, utcDay);
    if (!judged.ok() || !judged.value.ok()) state.SkipWithError("not judged");
    const report::PdfResult r = report::writeReportPdf(maintenance::roundReport(judged.value, {}), file);
    if (!r.ok) state.SkipWithError("not written");
    state.PauseTiming();
    bytes = static_cast<double>(std::filesystem::file_size(file));
    std::filesystem::remove(file);
    state.ResumeTiming();
  }
  state.counters["pdf_kB"] = bytes / 1000;
}
BENCHMARK(BM_RoundReportPdfFromTheLog)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace varnodek::bench

int main(int argc, char** argv) {
  varnodek::report::useOffscreenPlatform();
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  delete varnodek::bench::site;
  return 0;
}
