// The window as shipped: its own serial port and the controller on the link's thread,
// against the simulator at the real line's pace, each reply in pieces. The exchange goes on
// while the window's thread is blocked; closing, 清空 and an unplug in the middle of a fast
// download end it as they always have.
#include <QAction>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <numeric>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/e2e_fixture.h"
#include "log/sqlite_log.h"

namespace varnodek::e2e {
namespace {

constexpr int kMemoryA = 0;
constexpr int kDayMs = 24 * 3600 * 1000;

// Milliseconds since local midnight, as the simulator's frame log stamps its lines.
int msOfDay(std::chrono::system_clock::time_point t) {
  const std::time_t secs = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  localtime_r(&secs, &tm);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count() % 1000;
  return ((tm.tm_hour * 60 + tm.tm_min) * 60 + tm.tm_sec) * 1000 + static_cast<int>(ms);
}

// A record request as the simulator logged it: when it arrived and which record it asked for.
struct LoggedRequest {
  int atMs = 0;
  int record = 0;
};

std::vector<LoggedRequest> recordRequests(const std::string& log) {
  std::vector<LoggedRequest> out;
  std::istringstream lines(log);
  std::string line;
  while (std::getline(lines, line)) {
    int h = 0, m = 0, s = 0, ms = 0;
    unsigned addr = 0, fun = 0, a1 = 0, a0 = 0, d1 = 0, d0 = 0;
    if (std::sscanf(line.c_str(), "%d:%d:%d.%d in  %x %x %x %x %x %x", &h, &m, &s, &ms, &addr, &fun, &a1, &a0, &d1,
                    &d0) != 10 ||
        fun != FunRecord)
      continue;
    out.push_back({((h * 60 + m) * 60 + s) * 1000 + ms, static_cast<int>(d1 * 256 + d0)});
  }
  return out;
}

class LinkThreadTest : public HostOnSimTest {
 protected:
  // The window with its own port, exactly as the program makes it.
  void startOwnHost() {
    WindowSeams seams;
    seams.dialogs = &dialogs;
    seams.openFile = [](const QString&) { return true; };
    seams.exportFolder = std::filesystem::path(work.path().toStdString()) / "Varnodek";
    seams.logPath = logPath();
    seams.settingsFile = work.filePath(QStringLiteral("varnodek.conf"));
    window = std::make_unique<RowNotingWindow>(std::move(seams));
    ASSERT_TRUE(window->link().ownThread());
    window->show();
    auto* fast = window->findChild<QAction*>(QStringLiteral("FastReadItem"));
    ASSERT_NE(fast, nullptr);
    fast->trigger();
  }

  template <typename F>
  auto ask(F f) {
    return window->link().query(f);
  }

  void waitOwnLinked() {
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return ask([](HostController& c) { return c.state().Connected && c.state().CountsReady; }); }, kWaitMs))
        << "port " << text<QLineEdit>("Edit1").toStdString();
    // The counts reached the window too.
    ASSERT_TRUE(QTest::qWaitFor([&] { return text<QLabel>("Label12") != QStringLiteral("0"); }, kWaitMs));
  }

  void startOwnDownload() {
    click("Button5");
    QComboBox* box = child<QComboBox>("ComboBox1");
    ASSERT_NE(box, nullptr);
    box->setCurrentIndex(kMemoryA);
    emit box->activated(kMemoryA);
    // The controller enables 读取 from its thread; the window shows it a moment later.
    ASSERT_TRUE(QTest::qWaitFor([&] { return child<QPushButton>("BitBtn1")->isEnabled(); }, kWaitMs));
    click("BitBtn1");
  }

  // Until the window says the download is done; fails only when no row came for long.
  ::testing::AssertionResult waitOwnDone() {
    for (;;) {
      const std::size_t from = window->rowsAdded.size();
      if (!QTest::qWaitFor([&] { return window->statusText() == kDownloadDone || window->rowsAdded.size() != from; },
                           kWaitMs))
        return ::testing::AssertionFailure()
               << "stalled after row " << from << ": " << window->statusText().toStdString();
      if (window->statusText() == kDownloadDone) return ::testing::AssertionSuccess();
    }
  }

  bool waitRows(std::size_t n) {
    return QTest::qWaitFor([&] { return window->rowsAdded.size() >= n; }, kWaitMs);
  }

  // The log as the next program finds it, once the window has gone.
  std::vector<log::DownloadRow> loggedDownloads() {
    auto opened = log::openSqliteLog(logPath().string(), 0);
    EXPECT_TRUE(opened.log) << opened.detail;
    if (!opened.log) return {};
    return opened.log->downloads({}).value;
  }
  std::vector<int> loggedRecordNumbers(log::RowId download) {
    auto opened = log::openSqliteLog(logPath().string(), 0);
    std::vector<int> out;
    if (!opened.log) return out;
    for (const auto& r : opened.log->records(download).value) out.push_back(r.number);
    return out;
  }

  static std::vector<int> oneTo(std::size_t n) {
    std::vector<int> v(n);
    std::iota(v.begin(), v.end(), 1);
    return v;
  }
};

TEST_F(LinkThreadTest, TheExchangeGoesOnWhileTheWindowsThreadIsBlocked) {
  constexpr int kRecords = 300;
  constexpr auto kBlock = std::chrono::milliseconds(200);
  startSim({"--wire", "--pieces", "4", "--records", "A=" + std::to_string(kRecords)});
  startOwnHost();
  waitOwnLinked();
  startOwnDownload();
  ASSERT_TRUE(waitRows(20));

  // The window's thread does nothing for 200 ms: no event, no paint, no row drawn.
  const auto blockedFrom = std::chrono::system_clock::now();
  std::this_thread::sleep_for(kBlock);
  const auto blockedUntil = std::chrono::system_clock::now();
  ASSERT_TRUE(waitOwnDone());

  // The simulator saw the requests keep their pace meanwhile.
  const auto requests = recordRequests(sim->log());
  ASSERT_EQ(static_cast<int>(requests.size()), kRecords);
  const int from = msOfDay(blockedFrom), until = msOfDay(blockedUntil);
  int during = 0, longestGapMs = 0;
  for (std::size_t i = 0; i < requests.size(); ++i) {
    EXPECT_EQ(requests[i].record, static_cast<int>(i) + 1);
    const int at = requests[i].atMs;
    if ((at - from + kDayMs) % kDayMs <= (until - from + kDayMs) % kDayMs) ++during;
    if (i > 0) longestGapMs = std::max(longestGapMs, (at - requests[i - 1].atMs + kDayMs) % kDayMs);
  }
  RecordProperty("requests_while_blocked", during);
  RecordProperty("longest_gap_ms", longestGapMs);
  // At 4.1 ms a record about 48 fit in the 200 ms; a loaded or instrumented build is slower.
  EXPECT_GE(during, 10);
  EXPECT_LT(longestGapMs, 150);

  // The rows the window could not draw meanwhile came afterwards, in order, each once.
  EXPECT_EQ(window->rowsAdded, oneTo(kRecords));
  expectTableHolds(1, kMemoryA, kRecords);
}

TEST_F(LinkThreadTest, ClockSetWaitsOnItsOwnThreadAndSucceeds) {
  startSim({"--wire", "--pieces", "4"});
  startOwnHost();
  waitOwnLinked();
  // Pressed while polling runs: the wait before the time stamp lets a poll's reply land
  // on the link's thread, and the three steps follow.
  ASSERT_TRUE(QTest::qWaitFor([&] { return child<QPushButton>("Button2")->isEnabled(); }, kWaitMs));
  click("Button2");
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->statusText().endsWith(QStringLiteral("同步成功")); }, kWaitMs))
      << window->statusText().toStdString();
  // The time stamp then the success, nothing between.
  EXPECT_EQ(window->statusText().size(), QStringLiteral("yyyy-MM-dd hh:mm:ss同步成功").size());
  EXPECT_NE(sim->log().find("(clock "), std::string::npos);
}

// The link's thread writes through a connection of its own: a log file deleted under it is
// noticed there, a new log is made at the path at once, and the readings go on into it.
TEST_F(LinkThreadTest, TheLogFileDeletedWhileLive_ANewLogAtItsPathTakesTheReadings) {
  startSim({});
  startOwnHost();
  waitOwnLinked();
  const auto readingsLogged = [&] {
    auto opened = log::openSqliteLog(logPath().string(), 0);
    std::int64_t n = 0;
    if (!opened.log) return n;
    const auto sessions = opened.log->sessions({});
    for (const auto& s : sessions.value) n += s.readingCount;
    return n;
  };
  ASSERT_TRUE(QTest::qWaitFor([&] { return readingsLogged() >= 1; }, kWaitMs));

  // The database file last: the host notices only that one, and the journal files of the
  // new log it then makes at once must not go with the old ones (a loaded machine may run
  // the link's thread between two removals).
  for (const char* suffix : {"-wal", "-shm", ""}) std::filesystem::remove(logPath().string() + suffix);
  // The operator is told in a box that stays until read; the new file fills meanwhile.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs.boxes.empty(); }, kWaitMs));
  EXPECT_TRUE(dialogs.boxes.front().onWindowThread);
  EXPECT_TRUE(dialogs.boxes.front().text.contains(QStringLiteral("已被删除或替换"))) << dialogs.boxes.front().text.toStdString();
  ASSERT_TRUE(QTest::qWaitFor([&] { return readingsLogged() >= 2; }, kWaitMs));
  window.reset();
  EXPECT_TRUE(std::filesystem::exists(logPath()));
}

enum class Midway { kClose, kClear, kUnplug };

struct MidwayCase {
  const char* name;
  Midway what;
  log::DownloadEnd end;
};

class MidwayTest : public LinkThreadTest, public ::testing::WithParamInterface<MidwayCase> {};

TEST_P(MidwayTest, EndsTheFastDownloadAsAlways) {
  const MidwayCase& c = GetParam();
  constexpr int kRecords = 3000;
  // The unplugged adapter: the line goes after the link, the counts and 60 records.
  std::vector<std::string> flags = {"--wire", "--pieces", "4", "--records", "A=" + std::to_string(kRecords)};
  if (c.what == Midway::kUnplug) flags.insert(flags.end(), {"--vanish-after", "62"});
  startSim(flags);
  startOwnHost();
  waitOwnLinked();
  startOwnDownload();
  ASSERT_TRUE(waitRows(c.what == Midway::kUnplug ? 60 : 50));

  std::size_t rowsShown = 0;
  switch (c.what) {
    case Midway::kClose:
      window->close();
      rowsShown = window->rowsAdded.size();
      // The port was closed before the window went.
      EXPECT_TRUE(
          QTest::qWaitFor([&] { return sim->log().find("host closed the port") != std::string::npos; }, kWaitMs));
      break;
    case Midway::kClear: {
      click("BitBtn3");
      ASSERT_TRUE(QTest::qWaitFor([&] { return window->statusText() == QStringLiteral("  "); }, kWaitMs));
      // Late replies are ignored: the table stays blank, and no further request goes out.
      const std::size_t requests = recordRequests(sim->log()).size();
      QTest::qWait(300);
      EXPECT_EQ(window->cells().rowCount(), 14);
      EXPECT_EQ(window->cells().cell(1, 1), " ");
      EXPECT_LE(recordRequests(sim->log()).size(), requests + 1);
      rowsShown = window->rowsAdded.size();
      break;
    }
    case Midway::kUnplug:
      // The resends find no line: the rest would go at the classic pace, and nothing comes.
      ASSERT_TRUE(
          QTest::qWaitFor([&] { return window->statusText() == QString::fromUtf8(kTextFastFallback); }, kWaitMs));
      EXPECT_EQ(window->rowsAdded, oneTo(60));
      rowsShown = window->rowsAdded.size();
      window->close();
      break;
  }
  EXPECT_EQ(window->rowsAdded, oneTo(rowsShown));
  window.reset();

  const auto downloads = loggedDownloads();
  ASSERT_EQ(downloads.size(), 1u);
  EXPECT_EQ(downloads[0].end, c.end);
  // Every row the operator saw is in the log; at most the records in flight beyond it.
  const std::vector<int> logged = loggedRecordNumbers(downloads[0].id);
  ASSERT_GE(logged.size(), rowsShown);
  EXPECT_EQ(logged, oneTo(logged.size()));
}

INSTANTIATE_TEST_SUITE_P(LinkThread, MidwayTest,
                         ::testing::Values(MidwayCase{"Close", Midway::kClose, log::DownloadEnd::kInterrupted},
                                           MidwayCase{"Clear", Midway::kClear, log::DownloadEnd::kCleared},
                                           MidwayCase{"Unplug", Midway::kUnplug, log::DownloadEnd::kLineLost}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace varnodek::e2e
