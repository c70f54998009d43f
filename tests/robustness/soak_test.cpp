// The soak: the real window with its serial port against the simulator with line faults,
// through a long simulated day of polling, clock sets, downloads, clears and exports.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "robustness/process_memory.h"
#include "serial/port_names.h"
#include "serial/serial_comm.h"
#include "sim/instrument.h"
#include "support/pty.h"
#include "support/sim_process.h"
#include "ui/dialogs.h"
#include "table/history_cells.h"
#include "ui/history_table_model.h"
#include "ui/host_application.h"
#include "ui/main_window.h"

namespace varnodek::test {
namespace {

using Clock = std::chrono::steady_clock;
using sim::RecordCounts;
using testing::SimProcess;

constexpr int kSimSlot = 3;
constexpr std::uint64_t kSimSeed = 11;
// About one reply in five is lost, damaged, cut in two or repeated.
const std::vector<std::string> kLineFaults = {"--drop",  "0.05", "--corrupt",   "0.05",
                                              "--split", "0.05", "--duplicate", "0.05"};

// A short day in CI, unless VARNODEK_SOAK_SECONDS asks for more.
constexpr int kDefaultSeconds = 40;
// From this length on the day uses the simulator's own memories (the largest has 300
// records, numbers above 255 included); a shorter day smaller ones, so that it still
// has several cycles after the first.
constexpr int kFullMemoriesFrom = 300;
constexpr RecordCounts kShortDayCounts = {40, 0, 60, 3, 17, 0, 0, 0, 0, 0};
constexpr int kEmptyMemory = 1;  // B, empty in both days
// Row 1 after a download of memory C (the row number, then record 1's ten texts), written
// out: the other rows are checked against the simulator's texts, which a decoder fault
// would change along with the host's.
constexpr int kPinnedMemory = 2;
const std::array<const char*, 11> kPinnedRow = {"1",    "1",    "22-3-19", "8:5:37", " 3.116", " 12.57",
                                                " 2.8", "7000", "5000",    "1220",   "Pass"};

// The day runs faster than the bench: polls and resends come sooner than the real
// intervals; the 120 ms chunk silence and the clock time-out stay as they are.
constexpr int kSoakPollInterval = 250;
constexpr int kSoakResendInterval = 400;
constexpr int kPollTicksPerCycle = 4;
constexpr int kIdleResendTicks = 3;

// A step that has not finished by then is stuck, not slow, even on a loaded machine
// under the sanitizers.
constexpr int kStepWaitMs = 60000;
constexpr int kPerRecordWaitMs = 1000;
constexpr int kSimWaitMs = 15000;

// Resident growth after the first cycle. A day whose length was asked for (soak.sh always
// asks) is held to 1 MiB; the short day of the test passes to 2 MiB, headroom above what
// it was measured to grow by on two loaded cores (docs/performance.md, the soak).
constexpr long long kMaxGrowthAskedDay = 1 << 20;
constexpr long long kMaxGrowthShortDay = 2 << 20;

// The length VARNODEK_SOAK_SECONDS asks for; 0 when it asks for none.
int askedSeconds() {
  const char* text = std::getenv("VARNODEK_SOAK_SECONDS");
  const int seconds = text != nullptr ? std::atoi(text) : 0;
  return std::max(seconds, 0);
}

int soakSeconds() { return askedSeconds() > 0 ? askedSeconds() : kDefaultSeconds; }

std::string recordsFlag(const RecordCounts& counts) {
  std::string text;
  for (std::size_t k = 0; k < counts.size(); ++k) {
    if (!text.empty()) text += ',';
    text += static_cast<char>('A' + k);
    text += '=' + std::to_string(counts[k]);
  }
  return text;
}

// Any box at all is a failure here; the last one is kept to say why.
class CountingDialogs : public Dialogs {
 public:
  void message(QWidget*, const QString& caption, const QString& text) override { record(caption, text); }
  void critical(QWidget*, const QString& caption, const QString& text) override { record(caption, text); }

  int count = 0;
  std::string last;

 private:
  void record(const QString& caption, const QString& text) {
    ++count;
    last = (caption + QStringLiteral(": ") + text).toStdString();
  }
};

// The real window; it only counts what the controller tells it, then does it.
class SoakWindow : public TForm1 {
 public:
  using TForm1::TForm1;

  void ingrid(int row, const RecordRowTexts& texts) override {
    // A download fills rows 1, 2, 3 ... and a new one starts again at row 1.
    if (row != 1 && row != lastRow_ + 1) ++outOfOrder;
    lastRow_ = row;
    ++rowsAdded;
    TForm1::ingrid(row, texts);
  }

  void setResistanceText(const QString& text) override {
    ++liveReadings;
    TForm1::setResistanceText(text);
  }

  long rowsAdded = 0;
  long liveReadings = 0;
  int outOfOrder = 0;

 private:
  int lastRow_ = 0;
};

// What the simulator's log says it did: requests heard and faults applied to replies.
struct LineTally {
  long requests = 0;
  long dropped = 0;
  long corrupted = 0;
  long split = 0;
  long duplicated = 0;
};

LineTally tallyLog(const std::filesystem::path& path) {
  LineTally t;
  std::ifstream log(path);
  std::string line;
  // Lines are "hh:mm:ss.mmm in  <hex>", "... out <hex>" and "...     <faults>".
  while (std::getline(log, line)) {
    if (line.find(" in  ") != std::string::npos) {
      ++t.requests;
      continue;
    }
    if (line.find(" out ") != std::string::npos) continue;
    if (line.find("     drop") != std::string::npos) ++t.dropped;
    if (line.find("corrupt byte") != std::string::npos) ++t.corrupted;
    if (line.find("split") != std::string::npos) ++t.split;
    if (line.find("duplicate") != std::string::npos) ++t.duplicated;
  }
  return t;
}

struct Figures {
  int cycles = 0;
  int downloads = 0;
  long records = 0;
  int emptyReads = 0;
  int abandoned = 0;
  int clockOk = 0;
  int clockFailed = 0;
  int exports = 0;
  int clears = 0;
  long pollTicks = 0;
  long resendTicks = 0;
  int clockTimerTickingAtEnd = 0;  // cycles that ended with SetTimeError on after a success
  long long rssWarm = 0;
  long long rssEnd = 0;
  long long rssMax = 0;
};

class Soak : public ::testing::Test {
 protected:
  void SetUp() override {
    seconds_ = soakSeconds();
    counts_ = seconds_ >= kFullMemoriesFrom ? sim::kDefaultRecordCounts : kShortDayCounts;
    for (int k = 0; k < static_cast<int>(counts_.size()); ++k)
      if (counts_[static_cast<std::size_t>(k)] > 0) plan_.push_back(k);
    // Largest first: the first cycle, which the memory figure starts after, fills the
    // table as far as any later one does.
    std::stable_sort(plan_.begin(), plan_.end(), [this](int a, int b) { return count(a) > count(b); });
    ASSERT_FALSE(plan_.empty());

    home_.exportEnvironment();
    // Only the simulator's slot leads anywhere, so a scan that wraps never opens a real
    // device of this machine.
    for (int slot = kFirstSlot; slot <= kLastSlot; ++slot)
      if (slot != kSimSlot) home_.link(slot, home_.path() / "absent" / ("tty" + std::to_string(slot)));

    ASSERT_TRUE(scratch_.isValid());
    std::vector<std::string> args = {"--slot", std::to_string(kSimSlot), "--records", recordsFlag(counts_),
                                     "--seed", std::to_string(kSimSeed), "--verbose"};
    args.insert(args.end(), kLineFaults.begin(), kLineFaults.end());
    sim_ = std::make_unique<SimProcess>(args, simLog().string());
    ASSERT_TRUE(sim_->started());
    ASSERT_TRUE(!sim_->waitReady(kSimWaitMs).empty()) << "no ready line from the simulator";

    ASSERT_TRUE(exportDir_.isValid());
    app()->setDialogs(&dialogs_);
    WindowSeams seams;
    seams.comm = &comm_;
    seams.dialogs = &dialogs_;
    seams.openFile = [this](const QString& path) {
      ++opened_;
      lastOpened_ = path.toStdString();
      return true;
    };
    seams.exportFolder = exportFolder();
    seams.logPath = exportFolder().parent_path() / "log.sqlite";
    seams.settingsFile = QString::fromStdString((exportFolder().parent_path() / "varnodek.conf").string());
    window_ = std::make_unique<SoakWindow>(std::move(seams));

    HostController& c = ctl();
    c.comunication().setInterval(kSoakPollInterval);
    QObject::connect(&c.comunication(), &QTimer::timeout, window_.get(), [this] {
      ++figures_.pollTicks;
      readingsAtTick_ = window_->liveReadings;
    });
    QObject::connect(&c.Readdata(), &QTimer::timeout, window_.get(), [this] { ++figures_.resendTicks; });
    window_->show();
    start_ = Clock::now();
  }

  void TearDown() override {
    if (window_) {
      tally_ = tallyLog(simLog());
      printFigures();
    }
    window_.reset();
    app()->setDialogs(nullptr);
    if (sim_ && sim_->started()) {
      EXPECT_EQ(sim_->stop(kSimWaitMs), 0) << "the simulator did not stop cleanly";
    }
    // VARNODEK_SOAK_SIM_LOG keeps the simulator's frame log for a look at a failure.
    if (const char* keep = std::getenv("VARNODEK_SOAK_SIM_LOG"); keep != nullptr && *keep != '\0') {
      std::error_code ec;
      std::filesystem::copy_file(simLog(), keep, std::filesystem::copy_options::overwrite_existing, ec);
    }
  }

  static HostApplication* app() { return static_cast<HostApplication*>(QCoreApplication::instance()); }
  HostController& ctl() { return window_->controller(); }
  HostState& st() { return ctl().state(); }
  int count(int memory) const { return counts_[static_cast<std::size_t>(memory)]; }
  std::filesystem::path exportFolder() const {
    return std::filesystem::path(exportDir_.path().toStdString()) / "Varnodek";
  }
  std::filesystem::path simLog() const { return std::filesystem::path(scratch_.path().toStdString()) / "sim.log"; }
  double elapsedSeconds() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }

  template <typename Predicate>
  static bool waitFor(Predicate predicate, int ms) {
    return QTest::qWaitFor(predicate, ms);
  }

  // The host's state when a step gets stuck.
  std::string where() {
    return "status \"" + window_->statusText().toStdString() + "\", Reading " + std::to_string(st().Reading) +
           ", ReadIndex " + std::to_string(st().ReadIndex) + "/" + std::to_string(st().ReadTotal) + ", LastFunCode " +
           std::to_string(st().LastFunCode) + ", Connected " + std::to_string(st().Connected) + ", port " +
           comm_.CommName() + (comm_.isOpen() ? " open" : " not open") + ", last error \"" + comm_.lastError() + "\"";
  }

  void click(const char* name) {
    auto* b = window_->findChild<QPushButton*>(QString::fromLatin1(name));
    ASSERT_NE(b, nullptr) << name;
    ASSERT_TRUE(b->isEnabled()) << name << " is disabled; " << where();
    b->click();
  }

  void linkUp() {
    ASSERT_TRUE(waitFor([&] { return st().Connected && st().CountsReady && !ctl().ComFind().isActive(); }, kStepWaitMs))
        << where();
    EXPECT_EQ(comm_.CommName(), "COM" + std::to_string(kSimSlot));
    for (std::size_t k = 0; k < counts_.size(); ++k) EXPECT_EQ(st().MemCount[k], counts_[k]) << "memory " << k;
  }

  void setClock() {
    ASSERT_NO_FATAL_FAILURE(click("Button2"));
    EXPECT_TRUE(ctl().SetTimeError().isActive());
    EXPECT_FALSE(ctl().comunication().isActive());
    ASSERT_TRUE(waitFor([&] { return st().SyncOK || !ctl().SetTimeError().isActive(); }, kStepWaitMs)) << where();
    if (st().SyncOK) {
      ++figures_.clockOk;
      EXPECT_TRUE(window_->statusText().endsWith(QStringLiteral("同步成功"))) << where();
      EXPECT_TRUE(ctl().comunication().isActive());
    } else {
      // A lost or damaged acknowledgement: nothing resends it, the time-out reports it
      // and stops itself, and polling waits for the operator.
      ++figures_.clockFailed;
      EXPECT_EQ(window_->statusText(), QStringLiteral("同步失败，请重试"));
      EXPECT_FALSE(ctl().comunication().isActive());
    }
  }

  void history() {
    ASSERT_NO_FATAL_FAILURE(click("Button5"));
    EXPECT_FALSE(st().RealTimeMode);
    EXPECT_FALSE(ctl().comunication().isActive());
  }

  void live() {
    ASSERT_NO_FATAL_FAILURE(click("Button1"));
    EXPECT_TRUE(st().RealTimeMode);
    EXPECT_TRUE(ctl().comunication().isActive());
    const long ticks = figures_.pollTicks + kPollTicksPerCycle;
    // Ends on a reading that answered the latest poll, as an operator who looks at it
    // before the next command would: a reply still on the line would run into the next
    // command's reply within one chunk (no chunk holds two replies that pass the CRC).
    ASSERT_TRUE(
        waitFor([&] { return figures_.pollTicks >= ticks && window_->liveReadings > readingsAtTick_; }, kStepWaitMs))
        << where();
  }

  void select(int memory) {
    auto* combo = window_->findChild<QComboBox*>(QStringLiteral("ComboBox1"));
    ASSERT_NE(combo, nullptr);
    combo->setCurrentIndex(memory);
    // What a choice with the mouse or the keys emits.
    emit combo->activated(memory);
    EXPECT_EQ(st().MemIndex, memory);
  }

  void startRead(int memory) {
    ASSERT_NO_FATAL_FAILURE(select(memory));
    ASSERT_NO_FATAL_FAILURE(click("BitBtn1"));
    // The read command starts its resend timer with the bench interval.
    if (ctl().Readdata().isActive()) ctl().Readdata().setInterval(kSoakResendInterval);
  }

  void emptyRead() {
    ASSERT_NO_FATAL_FAILURE(startRead(kEmptyMemory));
    EXPECT_EQ(window_->statusText(), QStringLiteral("该存储器中无数据"));
    EXPECT_EQ(st().Reading, 0);
    EXPECT_FALSE(ctl().Readdata().isActive());
    ++figures_.emptyReads;
  }

  // Stops a download half-way with the clear command or by going live.
  void abandon(bool byClear) {
    const int memory = plan_.front();
    ASSERT_NO_FATAL_FAILURE(startRead(memory));
    ASSERT_TRUE(waitFor([&] { return st().ReadIndex > count(memory) / 2; }, kStepWaitMs + count(memory) * 500))
        << where();
    const long rows = window_->rowsAdded;
    if (byClear) {
      ASSERT_NO_FATAL_FAILURE(click("BitBtn3"));
      EXPECT_EQ(window_->tableModel().rowCount(), kGridRows - 1);  // the header row is the header view
    } else {
      ASSERT_NO_FATAL_FAILURE(click("Button1"));
    }
    EXPECT_EQ(st().Reading, 0);
    // Replies still on the line, and the resend timer, which ticks on without effect
    // until the next read command, must add nothing.
    const long ticks = figures_.resendTicks + kIdleResendTicks;
    ASSERT_TRUE(waitFor([&] { return figures_.resendTicks >= ticks || !ctl().Readdata().isActive(); }, kStepWaitMs))
        << where();
    EXPECT_EQ(window_->rowsAdded, rows) << "a row came in after the download was abandoned";
    if (!byClear) {
      ASSERT_NO_FATAL_FAILURE(history());
    }
    ++figures_.abandoned;
  }

  void download(int memory) {
    ASSERT_NO_FATAL_FAILURE(startRead(memory));
    const int total = count(memory);
    EXPECT_EQ(st().ReadTotal, total);
    ASSERT_TRUE(waitFor([&] { return st().Reading == 0; }, kStepWaitMs + total * kPerRecordWaitMs)) << where();
    EXPECT_EQ(window_->statusText(), QStringLiteral("下载完成。"));
    EXPECT_EQ(st().ReadIndex, total + 1);
    EXPECT_FALSE(ctl().Readdata().isActive()) << "Readdata left running after a completed download";
    EXPECT_FALSE(ctl().comunication().isActive());
    ASSERT_NO_FATAL_FAILURE(checkTable(memory, total));
    ++figures_.downloads;
    figures_.records += total;
  }

  // Every record of the memory in its own row, in order, with the simulator's texts: in
  // the cells (what the export reads) at once, and in the view's model once it has been
  // told of the rows (it hears of appended rows on the next event-loop turn).
  void checkTable(int memory, int total) {
    const HistoryCells& cells = window_->cells();
    ASSERT_EQ(cells.rowCount(), total + 1);
    checkRows("cells", memory, total, [&](int c, int r) {
      const std::string_view text = cells.cell(c, r);
      return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    });
    if (memory == kPinnedMemory) {
      for (int c = 0; c < kGridColumns; ++c)
        EXPECT_EQ(cells.cell(c, 1), kPinnedRow[static_cast<std::size_t>(c)]) << "row 1 column " << c;
    }
    HistoryTableModel& model = window_->tableModel();
    ASSERT_TRUE(waitFor([&] { return model.rowCount() == total; }, kStepWaitMs))
        << "the model shows " << model.rowCount() << " rows";
    // The number column is the vertical header; the records are the body under the header.
    checkRows("model", memory, total, [&](int c, int r) {
      return c == 0 ? model.headerData(r - 1, Qt::Vertical).toString()
                    : model.data(model.index(r - 1, c - 1)).toString();
    });
  }

  template <typename Text>
  void checkRows(const char* what, int memory, int total, Text text) {
    int wrongRows = 0;
    std::string first;
    for (int r = 1; r <= total; ++r) {
      const auto want = sim::recordTextsFor(kSimSeed, memory, r);
      for (int c = 0; c < kGridColumns; ++c) {
        const QString expected =
            c == 0 ? QString::number(r) : QString::fromStdString(want[static_cast<std::size_t>(c - 1)]);
        const QString got = text(c, r);
        if (got == expected) continue;
        if (wrongRows++ == 0) {
          first = "row " + std::to_string(r) + " column " + std::to_string(c) + ": \"" + got.toStdString() +
                  "\" instead of \"" + expected.toStdString() + "\"";
        }
        break;
      }
    }
    EXPECT_EQ(wrongRows, 0) << what << ", memory " << memory << ", first: " << first;
  }

  void exportTable() {
    const int opened = opened_;
    ASSERT_NO_FATAL_FAILURE(click("BitBtn2"));
    EXPECT_EQ(dialogs_.count, 0) << dialogs_.last;
    ASSERT_EQ(opened_, opened + 1) << "the saved workbook was not shown";
    ++figures_.exports;
    const std::filesystem::path file = lastOpened_;
    EXPECT_EQ(file, exportFolder() / ("Data" + std::to_string(figures_.exports) + ".xlsx"));
    std::error_code ec;
    EXPECT_GT(std::filesystem::file_size(file, ec), 0u) << ec.message();
    // Nothing but the workbooks: no temporary file left behind.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(exportFolder(), ec)) {
      (void)entry;
      ++files;
    }
    EXPECT_EQ(files, figures_.exports);
  }

  void clearTable() {
    ASSERT_NO_FATAL_FAILURE(click("BitBtn3"));
    HistoryTableModel& model = window_->tableModel();
    EXPECT_EQ(model.rowCount(), kGridRows - 1);
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), QString::fromUtf8(kBlankCell.data(), kBlankCell.size()));
    ++figures_.clears;
  }

  // Back in live mode after a cycle: only polling runs (and the clock time-out, which
  // ticks on without effect after a success, as the controller documents).
  void checkTimers() {
    EXPECT_TRUE(ctl().comunication().isActive());
    EXPECT_EQ(ctl().comunication().interval(), kSoakPollInterval);
    EXPECT_FALSE(ctl().Readdata().isActive()) << "Readdata running in live mode";
    EXPECT_FALSE(ctl().ComFind().isActive()) << "the scan running while connected";
    if (st().SyncOK) {
      if (ctl().SetTimeError().isActive()) ++figures_.clockTimerTickingAtEnd;
    } else {
      EXPECT_FALSE(ctl().SetTimeError().isActive()) << "SetTimeError running after a failed clock set";
    }
    EXPECT_TRUE(comm_.isOpen()) << where();
    EXPECT_FALSE(comm_.reopenTimer().isActive());
    EXPECT_EQ(st().Reading, 0);
    EXPECT_TRUE(st().Connected);
    EXPECT_EQ(window_->outOfOrder, 0) << "rows filled out of order";
    EXPECT_EQ(dialogs_.count, 0) << dialogs_.last;
    EXPECT_TRUE(sim_->running());
  }

  // One stretch of the bench day; the first cycle does everything at least once.
  void runCycle(int i) {
    if (i % 2 == 0) {
      ASSERT_NO_FATAL_FAILURE(setClock());
    }
    ASSERT_NO_FATAL_FAILURE(history());
    if (i % 5 == 0) {
      ASSERT_NO_FATAL_FAILURE(emptyRead());
    }
    if (i % 2 == 0) {
      ASSERT_NO_FATAL_FAILURE(abandon((i / 2) % 2 == 0));
    }
    ASSERT_NO_FATAL_FAILURE(download(plan_[static_cast<std::size_t>(i) % plan_.size()]));
    if (i % 3 == 0) {
      ASSERT_NO_FATAL_FAILURE(exportTable());
    }
    if (i % 2 == 0) {
      ASSERT_NO_FATAL_FAILURE(clearTable());
    }
    ASSERT_NO_FATAL_FAILURE(live());
    ASSERT_NO_FATAL_FAILURE(checkTimers());
  }

  void sampleMemory(int cycle) {
    const auto rss = residentBytes();
    ASSERT_TRUE(rss.has_value());
    const auto bytes = static_cast<long long>(*rss);
    if (cycle == 0) figures_.rssWarm = bytes;
    figures_.rssEnd = bytes;
    figures_.rssMax = std::max(figures_.rssMax, bytes);
  }

  void printFigures() const {
    const Figures& f = figures_;
    std::printf("soak: seconds %.0f (asked %d)\n", elapsedSeconds(), seconds_);
    std::printf("soak: cycles %d\n", f.cycles);
    std::printf("soak: downloads %d, records %ld\n", f.downloads, f.records);
    std::printf("soak: abandoned downloads %d, empty-memory reads %d\n", f.abandoned, f.emptyReads);
    std::printf("soak: clock sets ok %d, failed %d\n", f.clockOk, f.clockFailed);
    std::printf("soak: exports %d, clears %d\n", f.exports, f.clears);
    std::printf("soak: live readings %ld, poll ticks %ld, resend ticks %ld\n", window_->liveReadings, f.pollTicks,
                f.resendTicks);
    std::printf("soak: simulator requests %ld; replies dropped %ld, corrupted %ld, split %ld, duplicated %ld\n",
                tally_.requests, tally_.dropped, tally_.corrupted, tally_.split, tally_.duplicated);
    std::printf("soak: cycles ending with the clock time-out ticking after a success %d\n", f.clockTimerTickingAtEnd);
    std::printf("soak: rss warm-up %lld KiB, end %lld KiB, max %lld KiB, growth %lld KiB%s\n", f.rssWarm / 1024,
                f.rssEnd / 1024, f.rssMax / 1024, (f.rssEnd - f.rssWarm) / 1024,
                kUnderAddressSanitizer ? " (not checked under AddressSanitizer)" : "");
    std::fflush(stdout);
  }

  int seconds_ = kDefaultSeconds;
  RecordCounts counts_{};
  std::vector<int> plan_;  // memories with records, largest first
  ConfigHome home_;
  std::unique_ptr<SimProcess> sim_;
  QTemporaryDir exportDir_;
  QTemporaryDir scratch_;  // the simulator's log
  LineTally tally_;
  CountingDialogs dialogs_;
  int opened_ = 0;
  std::filesystem::path lastOpened_;
  // Outlives the window, which only borrows it.
  SerialComm comm_;
  std::unique_ptr<SoakWindow> window_;
  Figures figures_;
  long readingsAtTick_ = 0;  // live readings shown up to the latest poll tick
  Clock::time_point start_ = Clock::now();
};

TEST_F(Soak, DayOfPollingDownloadsClockSetsAndExports_KeepsTablesWholeMemoryFlatAndNoStrayTimer) {
  ASSERT_NO_FATAL_FAILURE(linkUp());
  for (int cycle = 0; cycle < 2 || elapsedSeconds() < seconds_; ++cycle) {
    ASSERT_NO_FATAL_FAILURE(runCycle(cycle));
    ASSERT_NO_FATAL_FAILURE(sampleMemory(cycle));
    ++figures_.cycles;
  }
  // The day was a faulty one: every kind of fault hit some reply.
  const LineTally t = tallyLog(simLog());
  EXPECT_GT(t.dropped, 0);
  EXPECT_GT(t.corrupted, 0);
  EXPECT_GT(t.split, 0);
  EXPECT_GT(t.duplicated, 0);
  const long long growth = figures_.rssEnd - figures_.rssWarm;
  const long long maxGrowth = askedSeconds() > 0 ? kMaxGrowthAskedDay : kMaxGrowthShortDay;
  if (!kUnderAddressSanitizer) {
    EXPECT_LT(growth, maxGrowth) << "resident memory grew by " << growth << " bytes after the first cycle";
  }
}

}  // namespace
}  // namespace varnodek::test
