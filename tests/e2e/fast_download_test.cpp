// Fast downloads from the simulator at the real line's pace (--wire): every record lands
// once, in order, on a line that loses, damages, splits and repeats replies, and a line
// too bad for the fast pace finishes at the classic one.
#include <QAction>
#include <QElapsedTimer>
#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "e2e/e2e_fixture.h"

namespace varnodek::e2e {
namespace {

// As in the classic faulty download: a resend meets a line clear of a split reply's halves.
constexpr int kFaultyResendMs = 400;
constexpr int kMemoryC = 2;

class FastDownloadTest : public HostOnSimTest {
 protected:
  void turnFastOn() {
    auto* item = window->findChild<QAction*>(QStringLiteral("FastReadItem"));
    ASSERT_NE(item, nullptr);
    item->trigger();
    ASSERT_TRUE(controller().fastDownload());
  }

  void expectEachRecordOnce(int count) {
    std::vector<int> eachOnce(static_cast<std::size_t>(count));
    std::iota(eachOnce.begin(), eachOnce.end(), 1);
    EXPECT_EQ(window->rowsAdded, eachOnce);
  }

  // Counts the chunks handed over sooner after the latest request than the silence
  // could have ended them: those the serial component ended early.
  void noteEarlyChunks() {
    tap.beforeChunk = [this, before = tap.beforeChunk](const Bytes& chunk) {
      if (before) before(chunk);
      if (tap.written.size() != writesSeen) {
        writesSeen = tap.written.size();
        lastWrite.start();
      }
      if (lastWrite.isValid() && lastWrite.elapsed() < kChunkSilence.count()) ++earlyChunks;
    };
    // The write time is noted when the next chunk comes; a request goes out right after a
    // chunk is handled, so the moment after each chunk is when the newest request left.
    tap.afterChunk = [this, after = tap.afterChunk](const Bytes& chunk) {
      if (after) after(chunk);
      if (tap.written.size() != writesSeen) {
        writesSeen = tap.written.size();
        lastWrite.start();
      }
    };
  }

  QElapsedTimer lastWrite;
  std::size_t writesSeen = 0;
  int earlyChunks = 0;

  int statusTimes(const QString& text) const {
    return static_cast<int>(std::count(statusTexts.begin(), statusTexts.end(), text));
  }

  // Every status text that stood for at least a millisecond, in order.
  void noteStatusTexts() {
    statusWatch.setInterval(1);
    QObject::connect(&statusWatch, &QTimer::timeout, window.get(), [this] {
      const QString now = window->statusText();
      if (statusTexts.empty() || statusTexts.back() != now) statusTexts.push_back(now);
    });
    statusWatch.start();
  }

  QTimer statusWatch;
  std::vector<QString> statusTexts;
};

// Low fault rates: a fast pace meets two failures in a row soon (a duplicate due 300 ms
// later lands next to a reply, on this line as on a real one) and would then go classic.
TEST_F(FastDownloadTest, FaultyWireLine_300Records_EachLandsOnceInOrder) {
  startSim({"--wire", "--records", "C=300", "--seed", "1", "--drop", "0.01", "--corrupt", "0.01", "--duplicate",
            "0.01", "--split", "0.01"});
  startHost();
  turnFastOn();
  waitLinked();
  ASSERT_EQ(state().MemCount[kMemoryC], 300);
  noteEarlyChunks();

  const std::size_t logAtStart = sim->log().size();
  startDownload(kMemoryC);
  controller().Readdata().setInterval(kFaultyResendMs);
  ASSERT_TRUE(waitDownloadDone());

  expectTableHolds(1, kMemoryC, 300);
  expectEachRecordOnce(300);
  EXPECT_GT(recordRequestsWritten(), 300) << "no record needed a resend";
  for (const char* fault : {"drop", "corrupt", "split", "duplicate"}) {
    const std::size_t n = faultsLogged(fault, logAtStart);
    RecordProperty(fault, static_cast<int>(n));
    EXPECT_GT(n, 0u) << "no reply was hit by " << fault;
  }
  // The fast pace was used. (Seed 1 puts no two failures in a row, so here every record
  // comes early; a loaded machine that collides a duplicate with a reply may fall back.)
  EXPECT_GT(earlyChunks, 0);
  RecordProperty("early_chunks", earlyChunks);
  RecordProperty("fell_back", controller().fastFellBack() ? 1 : 0);
  RecordProperty("stale_record_replies", staleRecordReplies);
}

TEST_F(FastDownloadTest, LineTooBadForTheFastPace_FallsBackOnceAndFinishes) {
  // Every other reply lost: two resends in a row come soon.
  startSim({"--wire", "--records", "C=12", "--seed", "3", "--drop", "0.5"});
  startHost();
  turnFastOn();
  waitLinked();
  noteStatusTexts();
  startDownload(kMemoryC);
  controller().Readdata().setInterval(kFaultyResendMs);
  ASSERT_TRUE(waitDownloadDone());

  expectTableHolds(3, kMemoryC, 12);
  expectEachRecordOnce(12);
  EXPECT_TRUE(controller().fastFellBack());
  EXPECT_EQ(statusTimes(QString::fromUtf8(kTextFastFallback)), 1);
  EXPECT_EQ(tap.expected, std::nullopt);
}

}  // namespace
}  // namespace varnodek::e2e
