// Table: records added to the window's history table, then the view painted once, offscreen;
// 1k, 10k and 65535 records show whether the cost grows linearly with the record count.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QTableView>
#include <array>
#include <filesystem>
#include <memory>
#include <vector>

#include "bench/null_comm.h"
#include "bench/paint_counter.h"
#include "protocol/reply.h"
#include "sim/instrument.h"
#include "table/history_cells.h"
#include "ui/host_application.h"
#include "ui/main_window.h"

namespace varnodek::bench {
namespace {

// One shown window for the whole run, linked to a fake instrument whose memory A is full,
// in history mode with memory A chosen; the record texts and replies made beforehand.
struct Fixture {
  Fixture() {
    WindowSeams seams;
    seams.comm = &comm;
    seams.openFile = [](const QString&) { return true; };
    seams.exportFolder = std::filesystem::temp_directory_path() / "varnodek-table-bench-unused";
    // No log: the table's own cost is measured.
    seams.logPath = std::filesystem::path("/proc/varnodek-table-bench/log.sqlite");
    window = std::make_unique<TForm1>(std::move(seams));
    HostController& c = window->controller();
    c.ComFind().stop();
    c.setPause([](int) {});
    window->show();
    c.ComFindTimer();
    comm.push(encodeLinkReply(kDeviceAddr));
    std::array<int, 10> counts{};
    counts[0] = kMaxRecordRow;
    comm.push(encodeCountsReply(kDeviceAddr, counts));
    window->Button5Click();
    combo = window->findChild<QComboBox*>(QStringLiteral("ComboBox1"));
    grid = window->findChild<QTableView*>(QStringLiteral("StringGrid1"));
    grid->viewport()->installEventFilter(&paintCounter);

    texts.resize(kMaxRecordRow);
    replies.resize(kMaxRecordRow);
    for (int k = 1; k <= kMaxRecordRow; ++k) {
      const RecordTexts t = sim::recordTextsFor(sim::kDefaultSeed, 0, k);
      for (std::size_t c = 0; c < t.size(); ++c) texts[k - 1][c] = QString::fromStdString(t[c]);
      replies[k - 1] = encodeRecordReply(kDeviceAddr, sim::recordFor(sim::kDefaultSeed, 0, k));
    }
    settle();
  }

  static void settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
  }

  // What the event loop does after the rows went in: the view's delayed layout, then the
  // repaint it asks for. The number of rounds it took.
  int untilPainted() {
    constexpr int kMaxRounds = 50;
    int rounds = 0;
    while (paintCounter.paints == 0 && rounds < kMaxRounds) {
      QApplication::processEvents();
      ++rounds;
    }
    return rounds;
  }

  // The table back to its blank start, laid out and painted, outside the timed part.
  void blankTable() {
    window->resetTable();
    settle();
    paintCounter.paints = 0;
  }

  NullComm comm;
  std::unique_ptr<TForm1> window;
  QComboBox* combo = nullptr;
  QTableView* grid = nullptr;
  PaintCounter paintCounter;
  std::vector<RecordRowTexts> texts;
  std::vector<std::vector<std::uint8_t>> replies;
};

// Made on first use, gone before the application object is.
std::unique_ptr<Fixture> gFixture;

Fixture& fixture() {
  if (!gFixture) gFixture = std::make_unique<Fixture>();
  return *gFixture;
}

void setCounters(benchmark::State& state, int records, int paints, int rounds) {
  state.SetComplexityN(records);
  state.counters["per_record"] =
      benchmark::Counter(records, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["paints"] = benchmark::Counter(paints, benchmark::Counter::kAvgIterations);
  state.counters["loop_rounds"] = benchmark::Counter(rounds, benchmark::Counter::kAvgIterations);
}

// The rows through the view interface the controller uses (TForm1::ingrid), then the event
// loop until the view has painted once.
void BM_TableAddAndRepaint(benchmark::State& state) {
  Fixture& f = fixture();
  const int n = static_cast<int>(state.range(0));
  int paints = 0, rounds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    f.blankTable();
    state.ResumeTiming();
    for (int r = 1; r <= n; ++r) f.window->ingrid(r, f.texts[static_cast<std::size_t>(r - 1)]);
    rounds += f.untilPainted();
    paints += f.paintCounter.paints;
  }
  setCounters(state, n, paints, rounds);
}
BENCHMARK(BM_TableAddAndRepaint)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(65535)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Complexity(benchmark::oN);

// The whole receive path of a download without the line: each record reply handed to the
// controller as a chunk (take-in, decode, texts, row, next request), then the repaint.
void BM_TableReceivePath(benchmark::State& state) {
  Fixture& f = fixture();
  const int n = static_cast<int>(state.range(0));
  int paints = 0, rounds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    f.window->BitBtn3Click();  // 清空: abandons the previous download, blank table
    f.combo->setCurrentIndex(0);
    f.window->ComboBox1Change();
    f.window->BitBtn1Click();  // 读取: asks for record 1 of memory A
    Fixture::settle();
    f.paintCounter.paints = 0;
    state.ResumeTiming();
    for (int r = 1; r <= n; ++r) f.comm.push(f.replies[static_cast<std::size_t>(r - 1)]);
    rounds += f.untilPainted();
    paints += f.paintCounter.paints;
  }
  if (f.window->cells().rowCount() != n + 1) state.SkipWithError("not every record reached the table");
  setCounters(state, n, paints, rounds);
}
BENCHMARK(BM_TableReceivePath)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(65535)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Complexity(benchmark::oN);

}  // namespace
}  // namespace varnodek::bench

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  varnodek::HostApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  varnodek::bench::gFixture.reset();
  return 0;
}
