// History download: the memory selector, the read command, one request per record with
// progress texts, resends, abandoning, and replies that must not land in a row.
#include <string>

#include "controller_fixture.h"
#include "protocol/value_text.h"

namespace varnodek::testing {
namespace {

// Each value is both the selector's index and the place of that memory's record count in the array
// given to giveCounts.
constexpr int kMemB = 1;
constexpr int kMemC = 2;
constexpr int kMemD = 3;

class DownloadTest : public ControllerTest {
 protected:
  // With these counts B is empty, C holds 3 records, enough for a first, a middle and a last one,
  // and D holds 300, enough to need a record number above one byte.
  void SetUp() override {
    linkUp();
    giveCounts({5, 0, 3, 300, 0, 0, 0, 0, 0, 0});
  }

  // Follows the window's own path: the selection changes, the controller takes the memory index
  // from it, then the read button is enabled. It sends no read command; each test calls readMemory
  // itself.
  void choose(int k) {
    view.selectMemory(k);
    ctl->selectMemory();
    ctl->enableRead();
  }

  void answer(int number) { comm.push(encodeRecordReply(kDeviceAddr, sampleRecord(number))); }

  RequestFields recordReq(int memory, int number) { return recordRequest(kDeviceAddr, memory, number); }

  // Builds the expected row by putting the same reply into a zeroed receive buffer and decoding it
  // with recordCellTexts. A fault in that decoder could therefore change both sides of a
  // comparison alike.
  static FakeView::RowTexts textsOf(int number) {
    RxBuffer buf{};
    const auto bytes = encodeRecordReply(kDeviceAddr, sampleRecord(number));
    std::copy(bytes.begin(), bytes.end(), buf.begin());
    const auto texts = recordCellTexts(buf);
    FakeView::RowTexts out;
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = QString::fromStdString(texts[i]);
    return out;
  }

  // The index is the record being asked for, not the last one received: once record 1 of 3 has
  // arrived the text begins with 2/3.
  static QString progress(int index, int total) {
    return QString::number(index) + "/" + QString::number(total) + " 下载中...请勿关闭。";
  }
};

TEST_F(DownloadTest, MemoryC_RequestsEachRecordAndFillsThreeRows) {
  choose(kMemC);
  EXPECT_EQ(st().MemIndex, kMemC);
  EXPECT_EQ(view.status, "2");
  EXPECT_TRUE(view.enabled(HostButton::BitBtn1));

  ctl->readMemory();
  EXPECT_FALSE(view.livePanel);
  EXPECT_FALSE(st().RealTimeMode);
  EXPECT_TRUE(view.enabled(HostButton::BitBtn2));
  EXPECT_TRUE(view.enabled(HostButton::BitBtn3));
  EXPECT_FALSE(ctl->comunication().isActive());
  EXPECT_EQ(view.status, "读存储器C");
  EXPECT_EQ(st().ReadTotal, 3);
  EXPECT_EQ(lastRequest(), recordReq(kMemC, 1));

  // Taken after the request for record 1 has gone out, so the two further frames expected below
  // are the requests for records 2 and 3.
  const std::size_t before = frameCount();
  answer(1);
  EXPECT_EQ(lastRequest(), recordReq(kMemC, 2));
  EXPECT_EQ(view.status, progress(2, 3));
  EXPECT_TRUE(ctl->Readdata().isActive());
  answer(2);
  EXPECT_EQ(lastRequest(), recordReq(kMemC, 3));
  // Addr0 carries the memory index, which is 2 for C; it is not the record number, which is 3
  // here.
  EXPECT_EQ(lastRequest()->Addr0, 2);
  EXPECT_EQ(view.status, progress(3, 3));
  answer(3);
  EXPECT_EQ(frameCount(), before + 2);  // nothing after the last record
  EXPECT_EQ(view.status, "下载完成。");
  EXPECT_EQ(st().Reading, 0);
  EXPECT_FALSE(ctl->Readdata().isActive());
  // The end of a download does not bring polling back, since the window is still in history mode;
  // showLive does that.
  EXPECT_FALSE(ctl->comunication().isActive());

  ASSERT_EQ(view.rows.size(), 3u);
  for (int r = 1; r <= 3; ++r) EXPECT_EQ(view.rows.at(r), textsOf(r));
  // Written out, so a decoder fault fails here too and not only in textsOf's decoding.
  EXPECT_EQ(view.rows.at(1),
            (FakeView::RowTexts{"1", "21-1-30", "9:5:1", " 0.101", " 4.000", " 25.0", "10", "20", "30", "Pass"}));
  // GridRow is the next row to fill, so after three records it stands one past the last.
  EXPECT_EQ(st().GridRow, 4);
}

TEST_F(DownloadTest, Record256_GoesOutAsDat1One_Dat0Zero) {
  choose(kMemD);
  ctl->readMemory();
  // Each answer brings on the next request, so 255 answers leave record 256 as the latest one
  // asked for. It is the first number that needs the high byte: 256 = 1 * 256 + 0, hence Dat1 is 1
  // and Dat0 is 0.
  for (int n = 1; n < 256; ++n) answer(n);
  const auto req = lastRequest();
  ASSERT_TRUE(req.has_value());
  EXPECT_EQ(req->Addr0, kMemD);
  EXPECT_EQ(req->Dat1, 1);
  EXPECT_EQ(req->Dat0, 0);
  EXPECT_EQ(view.status, progress(256, 300));
}

TEST_F(DownloadTest, LostReply_IsResentEveryTickWithProgress) {
  choose(kMemC);
  ctl->readMemory();
  answer(1);
  for (int i = 0; i < 3; ++i) {
    // Cleared on each pass so that the progress text found below must have been written by this
    // tick and not left over from an earlier one.
    view.status.clear();
    const std::size_t before = frameCount();
    ctl->ReaddataTimer();
    EXPECT_EQ(frameCount(), before + 1);
    EXPECT_EQ(lastRequest(), recordReq(kMemC, 2));
    EXPECT_EQ(view.status, progress(2, 3));
    EXPECT_TRUE(ctl->Readdata().isActive());
  }
  answer(2);
  answer(3);
  EXPECT_EQ(view.rows.size(), 3u);
}

TEST_F(DownloadTest, LostFirstReply_IsResentLikeAnyOther) {
  choose(kMemC);
  ctl->readMemory();
  EXPECT_TRUE(ctl->Readdata().isActive());
  ctl->ReaddataTimer();
  EXPECT_EQ(lastRequest(), recordReq(kMemC, 1));
  // The first request goes out under the text that names the memory; only a resend replaces it
  // with progress, here 1/3.
  EXPECT_EQ(view.status, progress(1, 3));
}

// A stalled download leaves Readdata running; reading again must not inherit what is left
// of its second, or the first request of the new download is resent at once.
TEST_F(DownloadTest, ReadWhileTheResendTimerRuns_GetsAFullFreshInterval) {
  choose(kMemC);
  ctl->readMemory();
  answer(1);
  ASSERT_TRUE(ctl->Readdata().isActive());
  // The earlier download's timer, still running, with its second nearly gone.
  ctl->Readdata().start(1);

  ctl->readMemory();
  EXPECT_EQ(lastRequest(), recordReq(kMemC, 1));
  EXPECT_TRUE(ctl->Readdata().isActive());
  // start(1) set the interval to 1 ms, so this fails if the running timer was merely left alone.
  // The remaining time is checked as a range because some of the new interval may already have
  // passed.
  EXPECT_EQ(ctl->Readdata().interval(), kResendInterval);
  EXPECT_GT(ctl->Readdata().remainingTime(), kResendInterval / 2);
  EXPECT_LE(ctl->Readdata().remainingTime(), kResendInterval);
}

TEST_F(DownloadTest, DuplicatedOrOutOfOrderReply_NeverLandsInTheWrongRow) {
  choose(kMemC);
  ctl->readMemory();
  answer(1);
  const std::size_t before = frameCount();
  answer(1);  // repeated
  answer(3);  // ahead of its turn
  // A reply is taken only when its number equals ReadIndex, which is 2 here. Records 1 and 3 are
  // dropped without a row or a new request, and record 3 has to be sent again after record 2.
  EXPECT_EQ(frameCount(), before);
  EXPECT_EQ(view.ingridCalls, std::vector<int>{1});
  EXPECT_EQ(st().ReadIndex, 2);
  EXPECT_TRUE(ctl->Readdata().isActive());  // the resend goes on

  answer(2);
  answer(3);
  ASSERT_EQ(view.rows.size(), 3u);
  for (int r = 1; r <= 3; ++r) EXPECT_EQ(view.rows.at(r), textsOf(r)) << "row " << r;
  EXPECT_EQ(view.status, "下载完成。");
}

TEST_F(DownloadTest, LiveShapedReply_AddsNoRow) {
  choose(kMemC);
  ctl->readMemory();
  // Its resistance field sits where a record keeps its number, and reads as record 1.
  comm.push(encodeLiveReply(kDeviceAddr, LiveFields{1, 0, 0, 3, 0, 1}));
  // The cut reply has a correct CRC and the awaited record number, so its length is what must keep
  // it out of the table.
  comm.push(truncated(encodeRecordReply(kDeviceAddr, sampleRecord(1)), 27));
  EXPECT_TRUE(view.ingridCalls.empty());
  EXPECT_EQ(st().ReadIndex, 1);
  EXPECT_EQ(view.liveTextCalls, 0);
}

struct EmptyRead {
  const char* name;
  int selected;
  const char* status;  // nullptr: the status text is not touched
  friend void PrintTo(const EmptyRead& c, std::ostream* os) { *os << c.name; }
};

class ReadStopsEarly : public DownloadTest, public ::testing::WithParamInterface<EmptyRead> {};

// An earlier download stalled on record 2 leaves Readdata running; the new command must not
// let it carry on.
TEST_P(ReadStopsEarly, SendsNothing_EndsInHistoryModeWithNoDownload) {
  choose(kMemC);
  ctl->readMemory();
  answer(1);
  ASSERT_TRUE(ctl->Readdata().isActive());

  // Only the window's selection changes here; ctl->selectMemory is not called, so MemIndex was
  // last set for C. readMemory has to go by the selection itself to find B empty or nothing
  // selected.
  view.selectMemory(GetParam().selected);
  // A marker text: for the case with a null status it must survive, which shows that the command
  // left the status alone.
  view.status = "before";
  const std::size_t before = frameCount();
  ctl->readMemory();
  EXPECT_EQ(frameCount(), before);
  EXPECT_FALSE(view.livePanel);
  EXPECT_TRUE(view.enabled(HostButton::BitBtn2));
  EXPECT_TRUE(view.enabled(HostButton::BitBtn3));
  EXPECT_EQ(view.status, GetParam().status ? QString(GetParam().status) : QString("before"));
  EXPECT_EQ(st().Reading, 0);
  EXPECT_FALSE(ctl->Readdata().isActive());

  // Plays a leftover tick and a late reply of the stalled download. Neither may send a frame, and
  // the single ingridCalls entry is the row filled before the second command.
  ctl->ReaddataTimer();
  answer(1);
  EXPECT_EQ(frameCount(), before);
  EXPECT_EQ(view.ingridCalls.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Reads, ReadStopsEarly,
                         ::testing::Values(EmptyRead{"EmptyMemoryB", kMemB, "该存储器中无数据"},
                                           EmptyRead{"NothingSelected", -1, nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DownloadTest, ReadAgain_StartsOverAtRecordOne) {
  choose(kMemC);
  ctl->readMemory();
  answer(1);
  answer(2);
  // The second read empties the table and goes back to the first row, so after one answer there is
  // one row, not three, and GridRow is 2.
  ctl->readMemory();
  EXPECT_EQ(lastRequest(), recordReq(kMemC, 1));
  answer(1);
  EXPECT_EQ(view.rows.size(), 1u);
  EXPECT_EQ(st().GridRow, 2);
}

struct Abandon {
  const char* name;
  // A pointer to the controller method that ends the download, so one test body covers both
  // commands.
  void (HostController::*command)();
  friend void PrintTo(const Abandon& c, std::ostream* os) { *os << c.name; }
};

class AbandonDownload : public DownloadTest, public ::testing::WithParamInterface<Abandon> {};

TEST_P(AbandonDownload, LateRepliesAddNothing) {
  choose(kMemC);
  ctl->readMemory();
  answer(1);
  (ctl.get()->*GetParam().command)();
  EXPECT_EQ(st().Reading, 0);

  const std::size_t before = frameCount();
  ctl->ReaddataTimer();
  answer(2);
  EXPECT_EQ(frameCount(), before);
  // Checks the recorded calls and not the rows, because clearing empties the rows while the call
  // for record 1 stays on record.
  EXPECT_EQ(view.ingridCalls, std::vector<int>{1});
}

INSTANTIATE_TEST_SUITE_P(Commands, AbandonDownload,
                         ::testing::Values(Abandon{"LiveMode", &HostController::showLive},
                                           Abandon{"Clear", &HostController::clearTable}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DownloadTest, LiveModeCommand_ShowsPanelPollsAndDisablesTableButtons) {
  choose(kMemC);
  ctl->readMemory();
  ctl->showLive();
  EXPECT_TRUE(st().RealTimeMode);
  EXPECT_TRUE(view.livePanel);
  EXPECT_TRUE(ctl->comunication().isActive());
  for (auto b : {HostButton::BitBtn1, HostButton::BitBtn2, HostButton::BitBtn3}) EXPECT_FALSE(view.enabled(b));
}

TEST_F(DownloadTest, HistoryCommand_StopsPollingAndEnablesTableButtons) {
  // The set-up leaves the controller in live mode, so this is a real switch. The read button is
  // enabled as well, although no memory has been chosen.
  ctl->showHistory();
  EXPECT_FALSE(st().RealTimeMode);
  EXPECT_FALSE(view.livePanel);
  EXPECT_FALSE(ctl->comunication().isActive());
  for (auto b : {HostButton::BitBtn1, HostButton::BitBtn2, HostButton::BitBtn3}) EXPECT_TRUE(view.enabled(b));
}

TEST_F(DownloadTest, Clear_DuringDownload_ResetsTableAndStatus) {
  choose(kMemC);
  ctl->readMemory();
  answer(1);
  ctl->clearTable();
  EXPECT_EQ(st().ReadIndex, 0);
  // The cleared status is two spaces, not an empty string.
  EXPECT_EQ(view.status, "  ");
  EXPECT_EQ(view.resetCount, 1);
  EXPECT_TRUE(view.rows.empty());
  EXPECT_EQ(st().RxBuf, RxBuffer{});
}

TEST_F(DownloadTest, Clear_InLiveMode_DoesNothing) {
  view.status = "kept";
  ctl->clearTable();
  EXPECT_EQ(view.status, "kept");
  EXPECT_EQ(view.resetCount, 0);
}

TEST_F(DownloadTest, SelectorText_NoMatch_KeepsMemoryIndex) {
  choose(kMemD);
  // A text that names no memory must leave the earlier choice in force: the index stays 3 for D,
  // and the status shows that same number.
  view.memoryText = "Z";
  ctl->selectMemory();
  EXPECT_EQ(st().MemIndex, kMemD);
  EXPECT_EQ(view.status, "3");
}

}  // namespace
}  // namespace varnodek::testing
