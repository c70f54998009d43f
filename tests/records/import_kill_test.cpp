// A 100,000-row capacity import in a real process killed with SIGKILL: as its transaction
// spills pages into the log's WAL, as it commits, at shares of its time, and after it. Started
// again, the log is whole and holds all of the file or none of it, and the import run again
// adds all of it after a kill that left none, nothing after one that left all.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "records/capacity_import.h"
#include "records_fixture.h"

namespace varnodek::records::testing {

namespace {

constexpr int kRows = 100'000;
// Batteries captured before the import: its rows for them update records, the others make them.
constexpr int kCaptured = 100;
constexpr log::TimeMs kImportMs = log::testing::kNowMs + 60'000;

// What the child says on the pipe.
constexpr char kPlanned = 'P';   // the file read and planned: the import's transaction starts now
constexpr char kImported = 'I';  // the import returned and said it was done

std::string idOf(int i) {
  char id[16];
  std::snprintf(id, sizeof id, "K%06d", i);
  return id;
}

std::string capacityFile() {
  std::string out = "ID,Capacity (mAh)\n";
  for (int i = 0; i < kRows; ++i) out += idOf(i) + "," + std::to_string(2900 + i % 200) + "\n";
  return out;
}

cells::CapacityMapping mapping() {
  cells::CapacityMapping m;
  m.name = "kill";
  m.id.header = "ID";
  m.capacity.header = "Capacity (mAh)";
  return m;
}

// Kills and reaps the child when a failed check leaves the test early.
struct ChildGuard {
  pid_t pid = -1;
  ~ChildGuard() {
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
};

// The child: the import as the command line runs it, from the file on disk. It never ends by
// itself after the import: it is killed with its log still open.
[[noreturn]] void importUntilKilled(const std::string& logPath, const std::string& filePath, int fd) {
  auto opened = log::openSqliteLog(logPath, kImportMs);
  if (!opened.log || !attachGrader(*opened.log).ok()) ::_exit(1);
  log::BatteryRecords& records = *opened.log->batteryRecords();
  const FileBytes bytes = readImportFile(filePath);
  if (!bytes.ok()) ::_exit(2);
  const auto plan = planCapacityImport(records, bytes.bytes, "kill.csv", mapping());
  if (!plan.ok() || !plan.value.importable()) ::_exit(3);
  (void)!::write(fd, &kPlanned, 1);
  const auto run = runCapacityImport(records, plan.value, true, kImportMs);
  if (!run.ok() || run.value.status != ImportStatus::kImported || run.value.outcome.added != kRows) ::_exit(4);
  (void)!::write(fd, &kImported, 1);
  for (;;) ::pause();
}

std::uintmax_t sizeOf(const std::string& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  return ec ? 0 : size;
}

// When to kill, counted from the plan: once the WAL has grown to walBytes, or afterMs later,
// or neither (after the import); at the latest once the import says it is done.
struct KillAt {
  std::optional<std::uintmax_t> walBytes;
  std::optional<double> afterMs;
};

struct Kill {
  bool imported = false;        // the child had said the import was done
  std::uintmax_t walBytes = 0;  // the WAL's size at the kill
  double importMs = 0;          // from the plan to the import's end, when it got there
};

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point from) {
  return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

}  // namespace

class KilledImport : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder_.path().empty());
    filePath_ = folder_.file("kill.csv");
    std::ofstream(filePath_, std::ios::binary) << capacityFile();
    // The log before the import, closed (its WAL folded into the file): some batteries known.
    seedPath_ = folder_.file("seed.sqlite");
    auto opened = log::openSqliteLog(seedPath_, log::testing::kNowMs);
    ASSERT_TRUE(opened.log) << opened.detail;
    ASSERT_TRUE(attachGrader(*opened.log).ok());
    const auto session = opened.log->beginSortSession({"s", profileToJson(capacityProfile()), 1000});
    ASSERT_TRUE(session.ok());
    for (int i = 0; i < kCaptured; ++i) {
      log::Capture c;
      c.cellId = idOf(i * 7);
      c.capturedMs = 2000 + i;
      c.resistanceMilliohm = 25;
      c.voltageVolt = 3.6;
      c.grade = "A";
      ASSERT_TRUE(opened.log->appendCapture(session.value, c).ok());
    }
  }

  // A fresh copy of the log before the import, and its path.
  std::string freshLog(const std::string& name) {
    const std::string path = folder_.file(name);
    std::filesystem::copy_file(seedPath_, path);
    EXPECT_FALSE(std::filesystem::exists(seedPath_ + "-wal")) << "the seed log was not closed";
    return path;
  }

  // Runs the import in a child and kills it at the point asked.
  Kill importAndKill(const std::string& logPath, const KillAt& at) {
    Kill out;
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    EXPECT_GE(child, 0);
    if (child == 0) {
      ::close(fds[0]);
      importUntilKilled(logPath, filePath_, fds[1]);
    }
    ChildGuard guard{child};
    ::close(fds[1]);
    const std::string wal = logPath + "-wal";
    std::optional<Clock::time_point> planned;
    for (;;) {
      pollfd p{fds[0], POLLIN, 0};
      if (::poll(&p, 1, 1) == 1) {
        char said = 0;
        if (::read(fds[0], &said, 1) != 1) break;  // the child ended: the checks below say how
        if (said == kPlanned) planned = Clock::now();
        if (said == kImported) {
          out.imported = true;
          if (planned) out.importMs = msSince(*planned);
          break;
        }
      }
      if (!planned) continue;
      if (at.walBytes && sizeOf(wal) >= *at.walBytes) break;
      if (at.afterMs && msSince(*planned) >= *at.afterMs) break;
    }
    out.walBytes = sizeOf(wal);
    ::kill(child, SIGKILL);
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    guard.pid = -1;
    ::close(fds[0]);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the importer stopped by itself: " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return out;
  }

  // Started again: the log whole and all of the file or none of it; the import run again adds
  // what is missing. True when all of it had been there.
  bool allOrNone(const std::string& logPath, const std::string& where) {
    auto opened = log::openSqliteLog(logPath, kImportMs + 1000);
    EXPECT_TRUE(opened.log) << where << ": " << opened.detail;
    if (!opened.log) return false;
    EXPECT_EQ(opened.problem, log::OpenProblem::kNone) << where;
    EXPECT_EQ(log::testing::integrity(logPath), "ok") << where;
    EXPECT_TRUE(attachGrader(*opened.log).ok());
    log::BatteryRecords& records = *opened.log->batteryRecords();

    const auto count = [&](const char* sql) {
      const auto rows = log::testing::queryColumn(logPath, sql);
      return rows.empty() ? std::string("?") : rows.front();
    };
    const std::string results = count("SELECT count(*) FROM capacity_result");
    const std::string imports = count("SELECT count(*) FROM capacity_import");
    const std::string batteries = count("SELECT count(*) FROM battery");
    const std::string withCapacity = count("SELECT count(*) FROM battery WHERE capacity_mah IS NOT NULL");
    const bool all = results == std::to_string(kRows);
    if (all) {
      EXPECT_EQ(imports, "1") << where;
      EXPECT_EQ(batteries, std::to_string(kRows)) << where;
      EXPECT_EQ(withCapacity, std::to_string(kRows)) << where;
    } else {
      EXPECT_EQ(results, "0") << where << ": part of the file is in the log";
      EXPECT_EQ(imports, "0") << where;
      EXPECT_EQ(batteries, std::to_string(kCaptured)) << where;
      EXPECT_EQ(withCapacity, "0") << where;
    }
    // The summaries follow: a known battery graded on its capacity, a new one waiting.
    const auto known = records.battery(idOf(7));
    EXPECT_TRUE(known.ok() && known.value) << where;
    if (known.value) {
      EXPECT_EQ(known.value->capacityMilliampHour, all ? std::optional<double>(2907) : std::nullopt) << where;
      EXPECT_EQ(known.value->grade, std::optional<std::string>(all ? "B" : "待定")) << where;
    }

    // The operator imports the file again.
    const FileBytes bytes = readImportFile(filePath_);
    const auto plan = planCapacityImport(records, bytes.bytes, "kill.csv", mapping());
    EXPECT_TRUE(plan.ok()) << where;
    EXPECT_EQ(plan.value.earlierImport.has_value(), all) << where;
    const auto run = runCapacityImport(records, plan.value, true, kImportMs + 2000);
    EXPECT_TRUE(run.ok()) << where;
    EXPECT_EQ(run.value.status, all ? ImportStatus::kAlreadyImported : ImportStatus::kImported) << where;
    EXPECT_EQ(run.value.outcome.added, all ? 0 : kRows) << where;
    EXPECT_EQ(records.batteryCount({}).value, kRows) << where;
    return all;
  }

  TempFolder folder_;
  std::string filePath_, seedPath_;
};

TEST_F(KilledImport, LeavesAllOfTheFileOrNoneOfIt) {
  // Killed after the import said it was done (its log not closed): all of it.
  const std::string done = freshLog("done.sqlite");
  const Kill afterImport = importAndKill(done, {});
  ASSERT_TRUE(afterImport.imported) << "the import never finished";
  EXPECT_TRUE(allOrNone(done, "after the import"));
  ASSERT_GT(afterImport.walBytes, 0U);

  // Killed inside its transaction: the WAL grows as the page cache spills the uncommitted
  // pages, then by the rest at the commit. Points by the share of what the whole import wrote
  // (the first with its first page), then by the share of its time, which also land after a
  // commit that a WAL started again from its beginning would hide.
  std::vector<std::pair<std::string, KillAt>> points;
  for (const double share : {0.0, 0.5, 0.999}) {
    const auto bytes = static_cast<std::uintmax_t>(share * static_cast<double>(afterImport.walBytes)) + 1;
    points.push_back({"at " + std::to_string(share) + " of the WAL", {bytes, std::nullopt}});
  }
  for (const double share : {0.25, 0.5, 0.75, 0.95})
    points.push_back({"at " + std::to_string(share) + " of the time", {std::nullopt, share * afterImport.importMs}});
  int none = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const auto& [where, at] = points[i];
    const Kill kill = importAndKill(freshLog("killed-" + std::to_string(i) + ".sqlite"), at);
    if (!allOrNone(folder_.file("killed-" + std::to_string(i) + ".sqlite"), where)) ++none;
    if (i == 0) {
      EXPECT_FALSE(kill.imported) << "the first kill came after the import";
    }
  }
  // Some kills fell inside the transaction (else this test would prove nothing).
  EXPECT_GE(none, 1);
}

}  // namespace varnodek::records::testing
