// A writer killed at a point of our choosing (SIGKILL, no clean-up): the file passes
// integrity_check, every append that returned ok is there, the counters agree with the rows,
// and the download it was in the middle of is marked interrupted.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>

#include "log_fixture.h"

namespace varnodek::log::testing {

namespace {

// Reads exactly one id from the pipe; false at its end.
bool readId(int fd, RowId& id) {
  std::size_t got = 0;
  auto* bytes = reinterpret_cast<char*>(&id);
  while (got < sizeof id) {
    const ssize_t n = ::read(fd, bytes + got, sizeof id - got);
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

void writeId(int fd, RowId id) { (void)!::write(fd, &id, sizeof id); }

// Kills and reaps the child when a failed check leaves the test early.
struct ChildGuard {
  pid_t pid = -1;
  ~ChildGuard() {
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
};

// More than the test ever waits for; the child stops by itself if nobody kills it.
constexpr int kMaxAppends = 1'000'000;

// The child: a session and a download, then readings and records until it is killed. It
// sends the session and download ids, then the id of every reading whose append returned.
[[noreturn]] void writeUntilKilled(const std::string& path, int fd) {
  auto opened = openSqliteLog(path, kNowMs);
  if (!opened.log) ::_exit(1);
  MeasurementLog& log = *opened.log;
  const RowId session = log.beginSession({1, "COM1", ""}).value;
  const RowId download = log.beginDownload(session, {2, 0, 65535}).value;
  writeId(fd, session);
  writeId(fd, download);
  LiveReading reading;
  reading.raw.assign(14, 0x33);
  for (int i = 0; i < kMaxAppends; ++i) {
    reading.hostTimeMs = i;
    const auto id = log.appendReading(session, reading);
    if (!id.ok()) ::_exit(2);
    writeId(fd, id.value);
    StoredRecord record;
    record.number = i % 65536;
    record.hostTimeMs = i;
    if (!log.appendRecord(download, record).ok()) ::_exit(3);
  }
  ::_exit(4);
}

}  // namespace

TEST(LogCrash, KilledWriterLosesNothingThatWasCommitted) {
  // How many acknowledged readings to wait for before the kill.
  for (const int acknowledged : {1, 37, 400}) {
    TempFolder folder;
    const std::string path = folder.file("log.sqlite");
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(pipeFds[0]);
      writeUntilKilled(path, pipeFds[1]);
    }
    ChildGuard guard{child};
    ::close(pipeFds[1]);
    RowId session = 0, download = 0;
    ASSERT_TRUE(readId(pipeFds[0], session) && readId(pipeFds[0], download));
    std::set<RowId> committed;
    RowId id = 0;
    while (static_cast<int>(committed.size()) < acknowledged && readId(pipeFds[0], id)) committed.insert(id);
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    guard.pid = -1;
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped on its own: " << WEXITSTATUS(status);
    // Acknowledgements still in the pipe were committed too.
    while (readId(pipeFds[0], id)) committed.insert(id);
    ::close(pipeFds[0]);

    EXPECT_EQ(integrity(path), "ok") << acknowledged;
    auto opened = openSqliteLog(path, kNowMs);
    ASSERT_TRUE(opened.log) << opened.detail;
    EXPECT_EQ(opened.problem, OpenProblem::kNone);
    const auto rows = opened.log->readings(session, 0, 1 << 30);
    ASSERT_TRUE(rows.ok());
    std::set<RowId> stored;
    for (const auto& row : rows.value) stored.insert(row.id);
    EXPECT_TRUE(std::includes(stored.begin(), stored.end(), committed.begin(), committed.end())) << acknowledged;
    EXPECT_EQ(opened.log->readingCount(session).value, static_cast<std::int64_t>(stored.size()))
        << "the counter is written with its row";
    const auto row = opened.log->download(download);
    ASSERT_TRUE(row.ok() && row.value);
    EXPECT_EQ(row.value->end, DownloadEnd::kInterrupted);
    EXPECT_EQ(row.value->recordCount, static_cast<std::int64_t>(opened.log->records(download).value.size()));
  }
}

}  // namespace varnodek::log::testing
