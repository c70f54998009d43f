// The sorting workbench with 10,000 cells in its session: one more capture (stability rule,
// grading, the log's commit, the statistics, the view's calls) and the session's export.
// The view is a minimal one; the window's own share is measured with the window itself.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <memory>

#include "log/sqlite_log.h"
#include "protocol/frames.h"
#include "protocol/reply.h"
#include "workbench/workbench_controller.h"

namespace varnodek::bench {
namespace {

// Counts calls and does no drawing, so the timings hold the controller's work and almost nothing
// of a view's.
class CountingView : public WorkbenchView {
 public:
  int calls = 0;
  void cellsReset(const std::vector<WorkbenchCell>&) override { ++calls; }
  void cellAdded(int, const WorkbenchCell&) override { ++calls; }
  void cellReplaced(int, const WorkbenchCell&) override { ++calls; }
  void cellRemoved(int) override { ++calls; }
  void outliersChanged(const std::vector<int>&) override { ++calls; }
  void statisticsChanged(const WorkbenchStatistics&) override { ++calls; }
  void currentIdChanged(const QString&, std::optional<long long>) override { ++calls; }
  void captured(int) override { ++calls; }
  void lastCaptureChanged(const WorkbenchCell*) override { ++calls; }
  void sessionChanged(const QString&, const QString&) override { ++calls; }
  void resumeOffered(const std::vector<log::SortSessionRow>&) override { ++calls; }
  void liveReading(const LiveSample&, log::TimeMs) override { ++calls; }
  void feedChanged(Feed) override { ++calls; }
  void packChanged(PackState) override { ++calls; }
  void setStatusText(const QString&) override { ++calls; }
};

// Member order matters: destruction runs backwards, so the controller goes before the view and log
// it was given, and the log before the directory holding its file.
struct Session {
  QTemporaryDir dir;
  log::OpenedLog log;
  CountingView view;
  std::unique_ptr<WorkbenchController> controller;
  log::TimeMs now = 1'767'139'200'000;
  std::uint32_t cell = 0;

  void reply(std::uint16_t r) {
    LiveFields l;
    l.resistance = r;
    l.voltage = 4150;
    l.voltageDecimals = 3;
    l.temperature = 250;
    l.verdict = r == kRawOverload ? 0 : 1;
    if (r == kRawOverload) l.voltage = kRawVoltageOverload;
    // Zeroed first, so whatever the encoded reply does not fill reads as 0.
    RxBuffer buf{};
    const auto bytes = encodeLiveReply(kDeviceAddr, l);
    std::copy(bytes.begin(), bytes.end(), buf.begin());
    // As the host controller hands it over: decoded; the controller's clock says now.
    controller->liveReading(liveSampleOf(buf));
    // Session time moves 250 ms a reply whatever the wall clock does: four replies make a cell, so
    // 10,000 cells span 10,000 s, about 2 h 47 min.
    now += 250;
  }
  // Open probes, then a cell held until the third reading captures it.
  void oneCell() {
    reply(kRawOverload);
    // 7919 shares no factor with 10000, so 10,000 cells in a row get different values within
    // 20000..29999: 20000, 27919, 25838 and so on.
    const auto r = static_cast<std::uint16_t>(20000 + (cell++ * 7919) % 10000);
    for (int i = 0; i < 3; ++i) reply(r);
  }
};

Session* session = nullptr;

// The first caller pays for the fill, some 40,000 replies, before its timed loop starts; later
// callers get the same session with whatever cells were added since.
Session& tenThousand() {
  if (session != nullptr) return *session;
  session = new Session;
  session->log = log::openSqliteLog(session->dir.filePath(QStringLiteral("log.sqlite")).toStdString(), 0);
  session->controller = std::make_unique<WorkbenchController>(session->view);
  // The clock reads through the global pointer, which therefore has to be set before the
  // controller can ask for the time.
  session->controller->setClock([] { return session->now; });
  session->controller->setLog(session->log.log.get());
  sorting::GradeProfile profile = sorting::exampleProfiles().front();
  session->controller->newSession(profile);
  while (session->controller->cells().size() < 10000) session->oneCell();
  return *session;
}

void BM_CaptureWithTenThousandCells(benchmark::State& state) {
  Session& s = tenThousand();
  for (auto _ : state) {
    state.PauseTiming();
    // Untimed: open probes and two equal readings leave the session one reading short of a
    // capture. oneCell() would send the third as well.
    s.reply(kRawOverload);
    const auto r = static_cast<std::uint16_t>(20000 + (s.cell++ * 7919) % 10000);
    s.reply(r);
    s.reply(r);
    const std::size_t before = s.controller->cells().size();
    state.ResumeTiming();
    // The reading that completes the capture, and everything it sets off.
    s.reply(r);
    if (s.controller->cells().size() != before + 1) state.SkipWithError("no capture");
  }
  state.counters["cells"] = static_cast<double>(s.controller->cells().size());
}
// Each iteration leaves its cell behind, so the fixed count bounds the growth: 10,000 cells become
// 10,200.
BENCHMARK(BM_CaptureWithTenThousandCells)->Iterations(200)->Unit(benchmark::kMillisecond);

void BM_ExportTenThousandCells(benchmark::State& state) {
  Session& s = tenThousand();
  QTemporaryDir out;
  for (auto _ : state) {
    const ExportResult r = s.controller->exportWorkbook(std::filesystem::path(out.path().toStdString()));
    if (!r.ok) state.SkipWithError(r.error.c_str());
  }
}
// Registered second, so a full run exports the 10,200 cells the captures left; filtered to run
// alone, it exports 10,000.
BENCHMARK(BM_ExportTenThousandCells)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace varnodek::bench

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Done while the application object still exists; if no benchmark ran, the pointer is null and
  // nothing happens.
  delete varnodek::bench::session;
  return 0;
}
