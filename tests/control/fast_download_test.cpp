// Fast download: which requests ask the line for an early end, the fallback to the classic
// pace after two resends in a row, and the record-number rule with early chunks.
#include <string>

#include "controller_fixture.h"

namespace varnodek::testing {
namespace {

constexpr int kMemC = 2;
constexpr int kMemD = 3;
constexpr std::size_t kRecordReply = layout::record::kSize;

class FastDownloadTest : public ControllerTest {
 protected:
  void SetUp() override {
    ctl->setClock([this] { return now; });
    linkUp();
    giveCounts({5, 0, 3, 300, 0, 0, 0, 0, 0, 0});
    ctl->setFastDownload(true);
  }

  void read(int memory) {
    view.selectMemory(memory);
    ctl->selectMemory();
    ctl->enableRead();
    ctl->readMemory();
  }

  void answer(int number) { comm.push(encodeRecordReply(kDeviceAddr, sampleRecord(number))); }
  RequestFields recordReq(int memory, int number) { return recordRequest(kDeviceAddr, memory, number); }
  static QString progress(int index, int total) {
    return QString::number(index) + "/" + QString::number(total) + " 下载中...请勿关闭。";
  }
  int textCount(const QString& text) const {
    return static_cast<int>(std::count(view.statusHistory.begin(), view.statusHistory.end(), text));
  }

  QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(9, 0, 0));
  const QString fallback = QString::fromUtf8(kTextFastFallback);
};

TEST_F(FastDownloadTest, OnlyRecordRequestsOfAFastDownloadAwaitAReplyLength) {
  // Before any download: link and counts requests await nothing.
  EXPECT_EQ(comm.expected, std::nullopt);
  read(kMemC);
  EXPECT_EQ(lastRequest(), recordReq(kMemC, 1));
  EXPECT_EQ(comm.expected, kRecordReply);
  answer(1);
  EXPECT_EQ(comm.expected, kRecordReply);
  ctl->ReaddataTimer();  // one resend keeps the pace
  EXPECT_EQ(comm.expected, kRecordReply);
  answer(2);
  answer(3);
  EXPECT_EQ(view.status, "下载完成。");
  EXPECT_EQ(comm.expected, std::nullopt) << "a finished download still awaits a record";
  EXPECT_FALSE(ctl->fastFellBack());

  // Polling afterwards awaits nothing either.
  ctl->showLive();
  ctl->comunicationTimer();
  EXPECT_EQ(lastRequest(), liveRequest(kDeviceAddr));
  EXPECT_EQ(comm.expected, std::nullopt);
}

TEST_F(FastDownloadTest, ClassicPace_NeverAwaitsAReplyLength) {
  ctl->setFastDownload(false);
  read(kMemC);
  answer(1);
  ctl->ReaddataTimer();
  answer(2);
  EXPECT_EQ(comm.expected, std::nullopt);
  EXPECT_EQ(view.status, progress(3, 3));
}

// Each way a download ends leaves no expectation behind.
TEST_F(FastDownloadTest, AbandonedOrClearedDownload_AwaitsNothing) {
  const std::vector<std::pair<const char*, std::function<void()>>> endings = {
      {"live mode", [&] { ctl->showLive(); }},
      {"clear", [&] { ctl->clearTable(); }},
      {"read of an empty memory", [&] { read(1); }},
  };
  for (const auto& [name, end] : endings) {
    read(kMemC);
    ASSERT_EQ(comm.expected, kRecordReply) << name;
    end();
    EXPECT_EQ(comm.expected, std::nullopt) << name;
    EXPECT_EQ(st().Reading, 0) << name;
  }
}

TEST_F(FastDownloadTest, TwoResendsInARow_FallBackToTheClassicPaceOnce) {
  read(kMemD);
  answer(1);
  ctl->ReaddataTimer();
  EXPECT_EQ(comm.expected, kRecordReply);
  EXPECT_EQ(view.status, progress(2, 300));
  ctl->ReaddataTimer();
  // The second resend already goes out at the classic pace, with the notice.
  EXPECT_EQ(lastRequest(), recordReq(kMemD, 2));
  EXPECT_EQ(comm.expected, std::nullopt);
  EXPECT_TRUE(ctl->fastFellBack());
  EXPECT_EQ(view.status, fallback);

  // The notice stays up over the progress for a while, and is said once.
  answer(2);
  ctl->ReaddataTimer();
  ctl->ReaddataTimer();
  EXPECT_EQ(view.status, fallback);
  now = now.addMSecs(kFastFallbackNoticeMs);
  answer(3);
  EXPECT_EQ(view.status, progress(4, 300));
  EXPECT_EQ(textCount(fallback), 1);

  // The rest of this download stays classic, resends or not.
  for (int n = 4; n <= 10; ++n) {
    EXPECT_EQ(comm.expected, std::nullopt);
    answer(n);
  }
  EXPECT_EQ(view.rows.size(), 10u);

  // The next download starts fast again.
  read(kMemC);
  EXPECT_EQ(comm.expected, kRecordReply);
  EXPECT_FALSE(ctl->fastFellBack());
}

TEST_F(FastDownloadTest, ResendsWithARecordBetween_KeepTheFastPace) {
  read(kMemD);
  for (int n = 1; n <= 5; ++n) {
    ctl->ReaddataTimer();
    answer(n);
  }
  EXPECT_EQ(comm.expected, kRecordReply);
  EXPECT_FALSE(ctl->fastFellBack());
  EXPECT_EQ(textCount(fallback), 0);
  EXPECT_EQ(view.rows.size(), 5u);
}

// An early end hands over a late or repeated copy as a chunk of its own: the record
// number keeps it out of the table, and the record asked for still lands in its row.
TEST_F(FastDownloadTest, EarlyChunks_DuplicateOrStaleReplies_AreDroppedByTheRecordNumber) {
  read(kMemD);
  answer(1);
  answer(1);  // the late duplicate of record 1, while record 2 is asked for
  EXPECT_EQ(view.rows.size(), 1u);
  EXPECT_EQ(lastRequest(), recordReq(kMemD, 2));
  EXPECT_EQ(comm.expected, kRecordReply);
  answer(3);  // ahead of its turn
  EXPECT_EQ(view.rows.size(), 1u);
  answer(2);
  answer(2);
  answer(3);
  ASSERT_EQ(view.rows.size(), 3u);
  for (int r = 1; r <= 3; ++r) EXPECT_EQ(view.rows.at(r).at(0), QString::number(r));
  EXPECT_EQ(lastRequest(), recordReq(kMemD, 4));
}

}  // namespace
}  // namespace varnodek::testing
