// The host as the operator runs it (TForm1 offscreen on a real serial port) against the
// varnodek-sim program on COM3, in a configuration home whose other ports are dangling.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <array>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/tap_comm.h"
#include "protocol/frames.h"
#include "protocol/reply.h"
#include "protocol/value_text.h"
#include "serial/serial_comm.h"
#include "sim/instrument.h"
#include "support/pty.h"
#include "support/qstring_print.h"
#include "support/sim_process.h"
#include "table/history_cells.h"
#include "ui/host_application.h"
#include "ui/main_window.h"
#include "ui/recording_dialogs.h"

namespace varnodek::e2e {

using testing::SimProcess;

// Generous bounds for anything that should take a second or two: the machine may be a
// loaded two-core box running sanitizers.
inline constexpr int kWaitMs = 60000;
inline constexpr int kSimSlot = 3;
// Shortened scan and poll intervals, still longer than a reply plus the chunk silence, so
// every probe and poll gets its answer before the next one goes out.
inline constexpr int kFastScanMs = 300;
inline constexpr int kFastPollMs = 400;

inline constexpr int kLogLinesShown = 60;

inline const QString kDownloadDone = QStringLiteral("下载完成。");

// What the window showed right after it handled one live reply, with that reply.
struct LiveSnapshot {
  RxBuffer reply{};
  QString resistance, voltage, temperature, unit;
  std::array<bool, 3> verdictShown{};  // PASS, WARNING, FAIL
};

// The window as the operator runs it; it also notes every table row the controller adds.
class RowNotingWindow : public TForm1 {
 public:
  using TForm1::TForm1;

  void ingrid(int row, const std::array<QString, 10>& texts) override {
    rowsAdded.push_back(row);
    TForm1::ingrid(row, texts);
  }

  std::vector<int> rowsAdded;  // in call order
};

inline std::string tail(const std::string& text, int lines) {
  std::size_t at = text.size();
  while (lines-- > 0 && at > 0) at = text.rfind('\n', at - 1);
  return at == std::string::npos ? text : text.substr(at + 1);
}

class HostOnSimTest : public ::testing::Test {
 protected:
  HostOnSimTest() {
    // Every slot but the simulator's is a dangling link: COM1 and COM2 are ports that
    // cannot be opened, and a scan that wraps never touches this machine's own devices.
    for (int slot = kFirstSlot; slot <= kLastSlot; ++slot)
      if (slot != kSimSlot) home.link(slot, home.path() / ("absent-com" + std::to_string(slot)));
    // The host and the simulator it starts both find the ports here.
    home.exportEnvironment();
    app()->setDialogs(&dialogs);
    tap.beforeChunk = [this](const Bytes& chunk) {
      if (!window) return;
      funCodeAtChunk_ = window->controller().state().LastFunCode;
      noteStaleRecord(chunk);
    };
    tap.afterChunk = [this](const Bytes& chunk) { noteLiveReply(chunk); };
  }

  ~HostOnSimTest() override {
    window.reset();
    app()->setDialogs(nullptr);
  }

  void TearDown() override {
    // Nothing escaped a handler into the error box.
    for (const auto& box : dialogs.boxes)
      EXPECT_NE(box.kind, testing::RecordingDialogs::Box::Kind::Critical) << box.text.toStdString();
    if (sim && HasFailure()) std::cerr << "simulator log, last lines:\n" << tail(sim->log(), kLogLinesShown);
    if (sim && sim->running()) stopSim();
  }

  static HostApplication* app() { return static_cast<HostApplication*>(QApplication::instance()); }

  // --- the simulator ---

  // Starts varnodek-sim on COM3 with these flags and waits until its link is published.
  void startSim(std::vector<std::string> flags) {
    // The frame log costs little and explains a failure.
    flags.insert(flags.begin(), {"--slot", std::to_string(kSimSlot), "--verbose"});
    const std::string log = work.filePath(QStringLiteral("sim-%1.log").arg(++simRuns_)).toStdString();
    sim = std::make_unique<SimProcess>(flags, log);
    ASSERT_TRUE(sim->started());
    simDevice = sim->waitReady(kWaitMs);
    ASSERT_FALSE(simDevice.empty()) << "the simulator did not get ready\n" << tail(sim->log(), kLogLinesShown);
    std::error_code ec;
    ASSERT_EQ(std::filesystem::read_symlink(home.linkPath(kSimSlot), ec), simDevice);
  }

  // Occurrences of a fault's note ("drop", "split", ...) in the frame log so far, from
  // the log's byte `from` on (its size at an earlier point: what happened since).
  std::size_t faultsLogged(const std::string& note, std::size_t from = 0) const {
    const std::string log = sim->log();
    std::size_t n = 0;
    for (std::size_t at = log.find(note, from); at != std::string::npos; at = log.find(note, at + 1)) ++n;
    return n;
  }

  // SIGTERM; the simulator exits cleanly and takes its link with it.
  void stopSim() {
    ASSERT_TRUE(sim->terminate());
    EXPECT_EQ(sim->waitExit(kWaitMs), 0) << tail(sim->log(), kLogLinesShown);
    EXPECT_FALSE(std::filesystem::is_symlink(home.linkPath(kSimSlot)));
    sim.reset();
  }

  // --- the host ---

  // The window on the real serial port (through the tap), scanning from COM1.
  void startHost(bool fastTimers = true) {
    WindowSeams seams;
    seams.comm = &tap;
    seams.dialogs = &dialogs;
    seams.openFile = [this](const QString& path) {
      opened.push_back(path);
      return true;
    };
    seams.exportFolder = std::filesystem::path(work.path().toStdString()) / "Varnodek";
    seams.logPath = logPath();
    seams.settingsFile = work.filePath(QStringLiteral("varnodek.conf"));
    seams.profilesPath = profilesPath;
    seams.clock = clock;
    window = std::make_unique<RowNotingWindow>(std::move(seams));
    QObject::connect(child<QLineEdit>("Edit1"), &QLineEdit::textChanged, window.get(),
                     [this](const QString& t) { portTexts.push_back(t); });
    if (fastTimers) {
      controller().ComFind().setInterval(kFastScanMs);
      controller().comunication().setInterval(kFastPollMs);
    }
    window->show();
  }

  // Until the scan has linked up and the counts are shown.
  void waitLinked() {
    ASSERT_TRUE(QTest::qWaitFor([&] { return state().Connected && state().CountsReady; }, kWaitMs))
        << "port " << text<QLineEdit>("Edit1").toStdString() << ", link " << text<QLineEdit>("Edit2").toStdString();
  }

  HostController& controller() { return window->controller(); }
  const HostState& state() { return window->controller().state(); }

  template <typename T>
  T* child(const char* name) const {
    T* w = window->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  template <typename T>
  QString text(const char* name) const {
    const T* w = child<T>(name);
    return w ? w->text() : QString();
  }
  bool shown(const char* name) const {
    const QWidget* w = child<QWidget>(name);
    return w && !w->isHidden();
  }
  void click(const char* name) {
    QPushButton* b = child<QPushButton>(name);
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->isEnabled()) << name;
    QTest::mouseClick(b, Qt::LeftButton);
  }

  // The operator's way to a download: 历史数据, the memory in the selector, 读取.
  void startDownload(int memory) {
    click("Button5");
    QComboBox* box = child<QComboBox>("ComboBox1");
    ASSERT_NE(box, nullptr);
    box->setCurrentIndex(memory);
    emit box->activated(memory);
    click("BitBtn1");
    ASSERT_EQ(state().Reading, 1);
  }

  // Until the download has finished; fails only when it stopped moving for a long time.
  ::testing::AssertionResult waitDownloadDone() {
    for (;;) {
      const int from = state().ReadIndex;
      if (!QTest::qWaitFor([&] { return window->statusText() == kDownloadDone || state().ReadIndex != from; },
                           kWaitMs)) {
        return ::testing::AssertionFailure()
               << "stalled at record " << from << ": " << window->statusText().toStdString();
      }
      if (window->statusText() == kDownloadDone) return ::testing::AssertionSuccess();
    }
  }

  // Header row, then rows 1..count each holding record k of the memory, numbered k.
  void expectTableHolds(std::uint64_t seed, int memory, int count) {
    const HistoryCells& cells = window->cells();
    ASSERT_EQ(cells.rowCount(), count + 1);
    for (int c = 0; c < kGridColumns; ++c) EXPECT_EQ(cells.cell(c, 0), kHeaderTexts[static_cast<std::size_t>(c)]);
    expectRowsHold(seed, memory, 1, count);
  }

  void expectRowsHold(std::uint64_t seed, int memory, int first, int last) {
    const HistoryCells& cells = window->cells();
    int wrong = 0;
    for (int k = first; k <= last && wrong < 5; ++k) {
      const RecordTexts texts = sim::recordTextsFor(seed, memory, k);
      std::array<std::string, kGridColumns> expected, actual;
      expected[0] = std::to_string(k);
      for (std::size_t c = 0; c < texts.size(); ++c) expected[c + 1] = texts[c];
      for (int c = 0; c < kGridColumns; ++c) actual[static_cast<std::size_t>(c)] = std::string(cells.cell(c, k));
      if (actual != expected) ++wrong;
      EXPECT_EQ(actual, expected) << "row " << k;
    }
  }

  // Record requests that reached the line, resends included.
  int recordRequestsWritten() const {
    int n = 0;
    for (const Bytes& frame : tap.written)
      if (parseRequest(frame).value_or(RequestFields{}).FunCode == FunRecord) ++n;
    return n;
  }

  // Until `count` more live replies have been shown.
  ::testing::AssertionResult waitLiveReplies(std::size_t count) {
    const std::size_t target = live.size() + count;
    if (QTest::qWaitFor([&] { return live.size() >= target; }, kWaitMs)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "only " << live.size() << " of " << target << " live replies";
  }

  // The window shows exactly what the reply says: the decoded texts and its verdict.
  static void expectShows(const LiveSnapshot& s) {
    const LiveText r = dispprocessDATA(s.reply, kNumResistance);
    EXPECT_EQ(s.resistance.toStdString(), r.text);
    if (r.unit) {
      EXPECT_EQ(s.unit.toStdString(), *r.unit);
    }
    EXPECT_EQ(s.voltage.toStdString(), dispprocessDATA(s.reply, kNumVoltage).text);
    EXPECT_EQ(s.temperature.toStdString(), dispprocessDATA(s.reply, kNumTemperature).text);
    const int verdict = s.reply[layout::live::kVerdict];
    ASSERT_LE(verdict, 3) << "the simulator sends verdicts 0..3 only";
    EXPECT_EQ(s.verdictShown, (std::array<bool, 3>{verdict == 1, verdict == 2, verdict == 3})) << "verdict " << verdict;
  }

  test::ConfigHome home;
  QTemporaryDir work;  // export folder, measurement log and simulator logs
  // The window's grade profiles and clock; unset: the configuration home's, the system's.
  std::optional<std::filesystem::path> profilesPath;
  std::function<std::int64_t()> clock;
  std::filesystem::path logPath() const { return std::filesystem::path(work.path().toStdString()) / "log.sqlite"; }
  SerialComm serial;
  TapComm tap{serial};
  testing::RecordingDialogs dialogs;
  std::vector<QString> opened;     // files handed to the viewer
  std::vector<QString> portTexts;  // every text Edit1 showed
  std::vector<LiveSnapshot> live;
  int staleRecordReplies = 0;
  std::unique_ptr<SimProcess> sim;
  std::string simDevice;
  // Last: it talks to the tap and the port above.
  std::unique_ptr<RowNotingWindow> window;

 private:
  void noteLiveReply(const Bytes& chunk) {
    if (!window || funCodeAtChunk_ != FunLive || !replyFits(chunk.size(), FunLive)) return;
    LiveSnapshot s;
    if (!takeIn(s.reply, chunk.data(), chunk.size())) return;
    s.resistance = text<QLabel>("DataR");
    s.voltage = text<QLabel>("DataV");
    s.temperature = text<QLabel>("DataTemp");
    s.unit = text<QLabel>("Label2");
    s.verdictShown = {shown("PASS"), shown("WARNING"), shown("FAIL")};
    live.push_back(s);
  }

  // A whole record reply for another record than the one asked for (a late or repeated
  // one), arriving while a download runs.
  void noteStaleRecord(const Bytes& chunk) {
    const HostState& st = window->controller().state();
    RxBuffer buf{};
    if (st.Reading != 1 || st.LastFunCode != FunRecord || !replyFits(chunk.size(), FunRecord) ||
        !takeIn(buf, chunk.data(), chunk.size()))
      return;
    if (u16At(buf, layout::record::kNumber) != st.ReadIndex) ++staleRecordReplies;
  }

  int funCodeAtChunk_ = 0;
  int simRuns_ = 0;
};

}  // namespace varnodek::e2e
