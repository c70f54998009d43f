// What the controller hands to the measurement log, against a real SQLite file: the session
// at link-up, each accepted live reading, each download with its records, their host times
// and its end; a log another connection holds (the writes wait, in order, and nothing is
// lost), a log file deleted under it (a new one takes the rest), and a log that fails under
// it (reported once, measuring goes on).
#include <QTemporaryDir>
#include <filesystem>

#include "controller_fixture.h"
#include "log/sqlite_db.h"
#include "log/sqlite_log.h"

namespace varnodek::testing {
namespace {

// Runs the controller against a log file in a temporary directory. The fixture owns the log
// through opened, while the recorder gets only a raw pointer, so a test that replaces or drops a
// log must first take it away from the recorder with setLog.
class RecordingTest : public ControllerTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    path = dir.filePath(QStringLiteral("log.sqlite")).toStdString();
    opened = log::openSqliteLog(path, 0);
    ASSERT_NE(opened.log, nullptr) << opened.detail;
    // The recorder reads nowMs at each call, so a test moves time by adding to it, and both the
    // stored times and the retry delay follow without any waiting.
    ctl->recorder().setClock([this] { return nowMs; });
    ctl->recorder().setLog(opened.log.get());
    ctl->recorder().setProblemHandler([this](const log::LogError& e) {
      problems.push_back(e);
      // Runs inside the recorder's report, after the problem was noted. A test can therefore hand
      // over another log from within the call, as the host would.
      if (onProblem) onProblem(e);
    });
    // A held lock is waited for briefly: the tests below hold it as long as they like.
    store().setBusyWaitMs(kTestBusyWaitMs);
  }

  static constexpr int kTestBusyWaitMs = 20;

  // Another connection takes the log's write lock until release().
  void hold() {
    // BEGIN IMMEDIATE takes SQLite's write lock at once instead of at the first write. Readers are
    // still let in, so a test can query store() while its writes are being refused.
    auto db = log::sqlite::Database::open(path);
    ASSERT_TRUE(db.ok());
    holder = std::move(db.value);
    ASSERT_TRUE(holder.exec("BEGIN IMMEDIATE", "hold the lock").ok());
  }
  // Assigning an empty Database closes the connection, which rolls back its open transaction and
  // so frees the lock. Nothing was written, so nothing is lost, and a second call does no harm.
  void release() { holder = log::sqlite::Database(); }

  // Follows opened, so after a test has opened the file again this is the new log. It must not be
  // called while opened.log is null.
  log::MeasurementLog& store() { return *opened.log; }

  std::vector<log::SessionRow> sessions() { return store().sessions({}).value; }
  std::vector<log::DownloadRow> downloads() { return store().downloads({}).value; }

  void linkAndCount(const std::array<int, 10>& counts) {
    linkUp();
    giveCounts(counts);
  }

  // Needs the counts to have been given: until then the tick asks for counts, and the live frame
  // would not be the reply to it. Unlike a check, this helper does not notice that.
  void live(const LiveFields& l) {
    ctl->comunicationTimer();
    comm.push(encodeLiveReply(kDeviceAddr, l));
  }

  // The memory needs a nonzero count from linkAndCount, since reading an empty one starts no
  // download.
  void read(int memory) {
    view.selectMemory(memory);
    ctl->selectMemory();
    ctl->readMemory();
  }

  void answer(int number) { comm.push(encodeRecordReply(kDeviceAddr, sampleRecord(number))); }

  QTemporaryDir dir;
  std::string path;
  log::OpenedLog opened;
  // A fixed start, so that the tests can write the expected host times as plain sums.
  log::TimeMs nowMs = 1'700'000'000'000;
  std::vector<log::LogError> problems;
  std::function<void(const log::LogError&)> onProblem;
  log::sqlite::Database holder;
};

TEST_F(RecordingTest, LinkUpOpensASessionWithThePortAndDevice) {
  // Has to come before link-up, because the session row is written then and takes the device path
  // with it.
  comm.setDevicePath("/dev/ttyUSB7");
  linkUp();
  const auto s = sessions();
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].port, "COM1");
  EXPECT_EQ(s[0].devicePath, "/dev/ttyUSB7");
  EXPECT_EQ(s[0].startedMs, nowMs);
}

TEST_F(RecordingTest, EveryAcceptedLiveReadingWithItsNumbersSentinelsAndBytes) {
  linkAndCount({});
  LiveFields normal;
  normal.resistance = 25300;  // 25.300 mΩ in range 0
  normal.voltage = 4012;
  normal.temperature = 0xFF38;  // -20.0 ℃
  normal.verdict = 1;
  live(normal);
  LiveFields open = normal;
  open.resistance = kRawOverload;
  open.verdict = 0;
  nowMs += 1000;
  live(open);
  // Rejected and too short: not readings.
  ctl->comunicationTimer();
  auto bad = encodeLiveReply(kDeviceAddr, normal);
  // Breaks the checksum, and the next chunk is too short. Together with the two good replies four
  // frames arrive, of which two may be counted.
  bad.back() ^= 0x55;
  comm.push(bad);
  comm.push(truncated(encodeLiveReply(kDeviceAddr, normal), 12));

  const auto session = sessions().at(0);
  EXPECT_EQ(session.readingCount, 2);
  const auto rows = store().readings(session.id, 0, 100).value;
  ASSERT_EQ(rows.size(), 2u);
  const log::LiveReading& a = rows[0].reading;
  EXPECT_EQ(a.hostTimeMs, 1'700'000'000'000);
  ASSERT_TRUE(a.values.resistanceMilliohm.value);
  // 25300 thousandths are 25.3 and 4012 thousandths are 4.012. 0xFF38 is -200 as a signed 16-bit
  // number, in tenths -20.0.
  EXPECT_DOUBLE_EQ(*a.values.resistanceMilliohm.value, 25.3);
  EXPECT_DOUBLE_EQ(*a.values.voltageVolt.value, 4.012);
  EXPECT_DOUBLE_EQ(*a.values.temperatureCelsius.value, -20.0);
  EXPECT_EQ(a.verdict, 1);
  EXPECT_EQ(a.raw, encodeLiveReply(kDeviceAddr, normal));
  const log::LiveReading& b = rows[1].reading;
  // An overload is stored as a missing value with its reason beside it, so that the raw code
  // cannot be mistaken for a measured resistance.
  EXPECT_FALSE(b.values.resistanceMilliohm.value);
  EXPECT_EQ(b.values.resistanceMilliohm.sentinel, Sentinel::kOverload);
  EXPECT_EQ(b.hostTimeMs, 1'700'000'001'000);
}

TEST_F(RecordingTest, LiveLoggingOffKeepsDownloadsLogged) {
  // Set before link-up, so not even the first reading can slip in. The session row is still
  // written, and the download belongs to the log as usual.
  ctl->recorder().setLiveLogging(false);
  std::array<int, 10> counts{};
  counts[1] = 2;
  linkAndCount(counts);
  live(LiveFields{});
  read(1);
  answer(1);
  answer(2);
  EXPECT_EQ(sessions().at(0).readingCount, 0);
  ASSERT_EQ(downloads().size(), 1u);
  EXPECT_EQ(downloads()[0].recordCount, 2);
}

TEST_F(RecordingTest, ADownloadAndItsRecordsEachOnceInOrder) {
  std::array<int, 10> counts{};
  counts[2] = 3;
  linkAndCount(counts);
  read(2);
  answer(1);
  answer(1);  // a repeat is dropped by the record-number rule and never reaches the log
  // A resend in the middle must leave no trace: still one download, with three records.
  ctl->ReaddataTimer();
  answer(2);
  answer(3);
  EXPECT_EQ(view.status, QStringLiteral("下载完成。"));

  const auto d = downloads();
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].memory, 2);
  EXPECT_EQ(d[0].countAsked, 3);
  EXPECT_EQ(d[0].recordCount, 3);
  EXPECT_EQ(d[0].end, log::DownloadEnd::kComplete);
  EXPECT_EQ(d[0].port, "COM1");
  const auto records = store().records(d[0].id).value;
  ASSERT_EQ(records.size(), 3u);
  for (int n = 1; n <= 3; ++n) {
    const log::StoredRecord& r = records[static_cast<std::size_t>(n - 1)];
    EXPECT_EQ(r.number, n);
    // The whole reply is kept as it came, next to the decoded fields, so a record can be decoded
    // again from its own bytes.
    EXPECT_EQ(r.raw, encodeRecordReply(kDeviceAddr, sampleRecord(n)));
    EXPECT_EQ(r.year, 21);
    EXPECT_EQ(r.second, n);
    EXPECT_EQ(r.rFw, 10);
    // sampleRecord puts its number into the seconds and the resistance: record 2 has 102
    // thousandths, so 0.102. A record stored under the wrong number would show here.
    EXPECT_DOUBLE_EQ(*r.values.resistanceMilliohm.value, (100 + n) / 1000.0);
  }
}

TEST_F(RecordingTest, HowEachDownloadEndedIsKept) {
  std::array<int, 10> counts{};
  counts[0] = 5;
  linkAndCount(counts);
  const struct {
    const char* how;
    std::function<void()> act;
    log::DownloadEnd end;
  } cases[] = {
      {"cleared", [&] { ctl->clearTable(); }, log::DownloadEnd::kCleared},
      {"live mode", [&] { ctl->showLive(); }, log::DownloadEnd::kAbandoned},
      {"a new read", [&] { read(0); }, log::DownloadEnd::kAbandoned},
  };
  // The cases share one log, and each starts its own download with one record in it. The last one
  // must stay last: its act leaves a download running, which the closePort after the loop then
  // ends.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    read(0);
    answer(1);
    c.act();
    const auto d = downloads();
    // Newest first: the one just ended, or the one before the new read.
    const auto& ended = std::string(c.how) == "a new read" ? d.at(1) : d.at(0);
    EXPECT_EQ(ended.end, c.end);
    EXPECT_EQ(ended.recordCount, 1);
  }
  // The read started last is still running; closing the port ends it as interrupted.
  ctl->closePort();
  EXPECT_EQ(downloads().at(0).end, log::DownloadEnd::kInterrupted);
}

TEST_F(RecordingTest, ExitWhileTheInstrumentIsOnlyBeingAskedAgain_LineLost) {
  std::array<int, 10> counts{};
  counts[0] = 5;
  linkAndCount(counts);
  read(0);
  answer(1);
  // Two resends with no record between them are what makes the difference: closing the port then
  // counts as a lost line, where a download without resends would end as interrupted.
  ctl->ReaddataTimer();
  ctl->ReaddataTimer();
  ctl->closePort();
  EXPECT_EQ(downloads().at(0).end, log::DownloadEnd::kLineLost);
}

TEST_F(RecordingTest, AFailingLogIsReportedOnceAndTheHostGoesOnMeasuring) {
  std::array<int, 10> counts{};
  counts[0] = 3;
  linkAndCount(counts);
  live(LiveFields{});
  // Another program takes the table away under the log's feet.
  {
    // The second connection lives only in this block and is closed before the next reading, so
    // that reading meets a missing table and not a lock.
    auto db = log::sqlite::Database::open(path);
    ASSERT_TRUE(db.ok());
    ASSERT_TRUE(db.value.exec("PRAGMA foreign_keys=OFF; DROP TABLE reading;", "test").ok());
  }
  live(LiveFields{});
  live(LiveFields{});
  // Two readings fail to be logged but there is one report: the first failure makes the recorder
  // let go of the log, and the second reading finds none in use.
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_FALSE(problems[0].message.empty());
  EXPECT_EQ(ctl->recorder().logInUse(), nullptr);
  // Measuring and downloading go on as before, without the log.
  read(0);
  for (int n = 1; n <= 3; ++n) answer(n);
  EXPECT_EQ(view.status, QStringLiteral("下载完成。"));
  EXPECT_EQ(view.rows.size(), 3u);
  EXPECT_EQ(problems.size(), 1u);
}

TEST_F(RecordingTest, ALogThatComesBackGetsTheRestOfTheRunningDownload) {
  std::array<int, 10> counts{};
  counts[0] = 3;
  linkAndCount(counts);
  // The log is away when the download starts and when record 1 comes. The download is entered only
  // once the log is back, so it holds records 2 and 3 and still ends as complete.
  ctl->recorder().setLog(nullptr);
  read(0);
  answer(1);
  ctl->recorder().setLog(opened.log.get());
  answer(2);
  answer(3);
  const auto d = downloads();
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].recordCount, 2);
  EXPECT_EQ(d[0].end, log::DownloadEnd::kComplete);
  // A new session row: the log did not see the link-up.
  EXPECT_EQ(sessions().size(), 2u);
}

TEST_F(RecordingTest, RecordsKeepTheHostTimeTheyCameAtAndAKilledDownloadEndsAtItsLast) {
  std::array<int, 10> counts{};
  counts[0] = 5;
  linkAndCount(counts);
  read(0);
  for (int n = 1; n <= 3; ++n) {
    // The clock moves before each answer, so record n is stamped 250 * n ms after the start and
    // the last one 750 ms after it.
    nowMs += 250;
    answer(n);
  }
  const auto records = store().records(downloads().at(0).id).value;
  ASSERT_EQ(records.size(), 3u);
  for (int n = 1; n <= 3; ++n) EXPECT_EQ(records[static_cast<std::size_t>(n - 1)].hostTimeMs, 1'700'000'000'000 + 250 * n);
  // The program is killed here: the next program to open the log ends it at its last record.
  ctl->recorder().setLog(nullptr);
  // There was no closePort, so the download has no regular end yet. Opening the file again is what
  // gives it one, and the end time must be that of record 3, the start plus 750 ms.
  opened = log::openSqliteLog(path, 0);
  ASSERT_TRUE(opened.log) << opened.detail;
  const auto d = store().downloads({}).value.at(0);
  EXPECT_EQ(d.end, log::DownloadEnd::kInterrupted);
  EXPECT_EQ(d.endedMs, 1'700'000'000'750);
}

TEST_F(RecordingTest, ALockHeldPastTheWaitKeepsTheWritesInOrderUntilTheLogIsFree) {
  std::array<int, 10> counts{};
  counts[1] = 3;
  linkAndCount(counts);
  live(LiveFields{});
  hold();
  // Live readings, then a whole download, all while another program holds the log.
  for (int i = 1; i <= 3; ++i) {
    nowMs += 1000;
    LiveFields l;
    // Each reading gets its own value and time, 1001 at one second up to 1003 at three. A swap, a
    // loss or a stamp taken at the late write would show in the rows.
    l.resistance = static_cast<std::uint16_t>(1000 + i);
    live(l);
  }
  read(1);
  for (int n = 1; n <= 3; ++n) answer(n);
  EXPECT_EQ(view.status, QStringLiteral("下载完成。"));
  EXPECT_TRUE(problems.empty()) << "a busy log is not a failure: " << problems.front().message;
  EXPECT_EQ(ctl->recorder().waiting(), 3u + 1 + 3 + 1) << "three readings, the download, its records, its end";
  EXPECT_EQ(ctl->recorder().logInUse(), &store());

  // Still held when they are tried again: they wait on.
  nowMs += MeasurementRecorder::kRetryAfterMs;
  // The ordinary poll tick also tries the waiting writes again. This try fails on the lock, and
  // the delay starts anew from here, which is why the next retryWaiting comes too early although
  // the lock is gone.
  ctl->comunicationTimer();
  EXPECT_EQ(ctl->recorder().waiting(), 8u);
  release();
  // Not before their time: the log was found busy just now.
  ctl->recorder().retryWaiting();
  EXPECT_EQ(ctl->recorder().waiting(), 8u);
  nowMs += MeasurementRecorder::kRetryAfterMs;
  ctl->recorder().retryWaiting();
  EXPECT_EQ(ctl->recorder().waiting(), 0u);

  const auto session = sessions().at(0);
  const auto rows = store().readings(session.id, 0, 100).value;
  // Row 0 is the reading written before the lock was taken, so the three that waited sit at
  // indexes 1 to 3.
  ASSERT_EQ(rows.size(), 4u);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(rows[static_cast<std::size_t>(i)].reading.hostTimeMs, 1'700'000'000'000 + 1000 * i);
    EXPECT_DOUBLE_EQ(*rows[static_cast<std::size_t>(i)].reading.values.resistanceMilliohm.value, (1000 + i) / 1000.0);
  }
  const auto d = downloads();
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].recordCount, 3);
  EXPECT_EQ(d[0].end, log::DownloadEnd::kComplete);
  EXPECT_EQ(store().busyWaitMs(), kTestBusyWaitMs) << "the log's own wait is back";
  EXPECT_TRUE(problems.empty());
}

TEST_F(RecordingTest, AtTheWayOutWhatWaitedGetsALastTryOrIsReported) {
  linkAndCount({});
  // In the first round closePort can still write what waited; in the second it cannot and must say
  // so. The log is handed over again at the top, so both rounds begin with one in use.
  for (const bool freeAtTheEnd : {true, false}) {
    SCOPED_TRACE(freeAtTheEnd ? "free at the end" : "still held at the end");
    ctl->recorder().setLog(&store());
    problems.clear();
    hold();
    nowMs += 1000;
    live(LiveFields{});
    live(LiveFields{});
    ASSERT_EQ(ctl->recorder().waiting(), 2u);
    if (freeAtTheEnd) release();
    // Works in the held round too, because the lock keeps out writers and not readers.
    const auto before = store().readingCount(sessions().at(0).id).value;
    ctl->closePort();
    release();
    // Zero either way: the entries were written or given up, but none may stay behind once the
    // port is closed.
    EXPECT_EQ(ctl->recorder().waiting(), 0u);
    if (freeAtTheEnd) {
      EXPECT_TRUE(problems.empty());
      EXPECT_EQ(store().readingCount(sessions().at(0).id).value, before + 2);
    } else {
      ASSERT_EQ(problems.size(), 1u);
      EXPECT_NE(problems[0].message.find("2 readings or records"), std::string::npos) << problems[0].message;
      EXPECT_EQ(ctl->recorder().logInUse(), nullptr);
    }
  }
}

TEST_F(RecordingTest, AQueueThatWouldGrowWithoutEndGivesTheLogUpOnce) {
  linkAndCount({});
  hold();
  // The recorder is fed directly, past the controller and its polling. liveReply takes a receive
  // buffer, so the frame is first put into one with takeIn.
  RxBuffer buf{};
  const auto reply = encodeLiveReply(kDeviceAddr, LiveFields{});
  ASSERT_TRUE(takeIn(buf, reply.data(), reply.size()));
  // Runs kMaxWaiting + 11 times, well past the limit. The calls after the log was given up must
  // neither queue anything nor report again.
  for (std::size_t i = 0; i <= MeasurementRecorder::kMaxWaiting + 10; ++i) ctl->recorder().liveReply(buf, reply.size());
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].message.find("busy too long"), std::string::npos) << problems[0].message;
  EXPECT_EQ(ctl->recorder().waiting(), 0u);
  EXPECT_EQ(ctl->recorder().logInUse(), nullptr);
}

TEST_F(RecordingTest, ALogFileDeletedUnderTheHostIsSaidAndANewLogAtThePathTakesTheRest) {
  linkAndCount({});
  live(LiveFields{});
  log::OpenedLog replacement;
  onProblem = [&](const log::LogError& e) {
    // Only a vanished file is answered with a new log; any other problem is just noted.
    // replacement is assigned before setLog sees the pointer, so it already owns the log the
    // recorder goes on with.
    if (e.kind != log::LogErrorKind::kGone) return;
    replacement = log::openSqliteLog(path, 0);
    ctl->recorder().setLog(replacement.log.get());
  };
  // On POSIX systems this removes only the name. The open connection keeps the file, so writes
  // could go on into a log nobody can find again, unless the recorder notices that the path is
  // gone.
  ASSERT_TRUE(std::filesystem::remove(path));
  nowMs += 1000;
  LiveFields next;
  next.resistance = 4321;
  live(next);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].kind, log::LogErrorKind::kGone);
  ASSERT_NE(replacement.log, nullptr) << replacement.detail;
  EXPECT_EQ(ctl->recorder().logInUse(), replacement.log.get());
  const auto sessions = replacement.log->sessions({}).value;
  ASSERT_EQ(sessions.size(), 1u) << "the session goes on in the new log";
  EXPECT_EQ(sessions[0].port, "COM1");
  const auto rows = replacement.log->readings(sessions[0].id, 0, 10).value;
  ASSERT_EQ(rows.size(), 1u) << "the reading that found the file gone is in the new log";
  EXPECT_DOUBLE_EQ(*rows[0].reading.values.resistanceMilliohm.value, 4.321);
  live(LiveFields{});
  EXPECT_EQ(replacement.log->readingCount(sessions[0].id).value, 2);
  // Without a new log the host goes on without one.
  ctl->recorder().setLog(replacement.log.get());
  onProblem = nullptr;
  ASSERT_TRUE(std::filesystem::remove(path));
  live(LiveFields{});
  EXPECT_EQ(problems.size(), 2u);
  EXPECT_EQ(ctl->recorder().logInUse(), nullptr);
  // replacement is local and dies at the end of this test, before the controller does, so the
  // recorder must not be left holding its pointer.
  ctl->recorder().setLog(nullptr);
}

}  // namespace
}  // namespace varnodek::testing
