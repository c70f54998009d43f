// The measurement log with the real program: the host killed with SIGKILL in the middle of
// a download and started again loses no record it had drawn, and the log is whole; a log
// that cannot be used is said once while the host measures on.
#include <gtest/gtest.h>

#include <QTest>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/host_process.h"
#include "log/sqlite_db.h"
#include "log/sqlite_log.h"

namespace varnodek::e2e {
namespace {

class KilledMidDownload : public HostProcessTest, public ::testing::WithParamInterface<int> {};

TEST_P(KilledMidDownload, EveryDrawnRecordIsInTheLogAndTheDownloadIsNotComplete) {
  const int killAfter = GetParam();
  startSim();
  auto first = host({"C"});
  ASSERT_TRUE(readUntil(*first, "row " + std::to_string(killAfter))) << "the download never got that far";
  ASSERT_TRUE(first->kill());
  ASSERT_EQ(first->waitExit(kWaitMs), 128 + SIGKILL);

  // Started again, it opens the log, finds the cut-off download and links up again.
  auto second = host({"-"});
  ASSERT_TRUE(readUntil(*second, "linked"));
  ASSERT_TRUE(second->stop(kWaitMs));

  EXPECT_EQ(query("PRAGMA integrity_check"), std::vector<std::string>{"ok"});
  const auto numbers = query("SELECT number FROM record ORDER BY number");
  ASSERT_GE(numbers.size(), static_cast<std::size_t>(killAfter)) << "a drawn record is missing";
  for (std::size_t i = 0; i < numbers.size(); ++i) EXPECT_EQ(numbers[i], std::to_string(i + 1));
  EXPECT_EQ(query("SELECT end_kind FROM download"),
            std::vector<std::string>{std::to_string(static_cast<int>(log::DownloadEnd::kInterrupted))});
  EXPECT_EQ(query("SELECT count(*) FROM session"), std::vector<std::string>{"2"});
}

INSTANTIATE_TEST_SUITE_P(AtRows, KilledMidDownload, ::testing::Values(1, 25));

struct Fault {
  const char* name;
  // Prepares the log's place; returns the bytes that must still be there afterwards.
  std::function<std::string(HostProcessTest&, const std::string& logPath)> prepare;
  std::vector<std::string> extraArgs;
  const char* words;  // in the one message
};

class LogFaults : public HostProcessTest, public ::testing::WithParamInterface<Fault> {};

TEST_P(LogFaults, SaidOnceTheHostMeasuresOnNothingIsOverwritten) {
  const Fault& f = GetParam();
  std::filesystem::create_directories(std::filesystem::path(logPath()).parent_path());
  const std::string kept = f.prepare(*this, logPath());
  startSim();
  // Memory E: 17 records, a download of two seconds.
  std::vector<std::string> args = {"E"};
  args.insert(args.end(), f.extraArgs.begin(), f.extraArgs.end());
  auto p = host(args);
  ASSERT_TRUE(readUntil(*p, "status 下载完成。")) << "the host did not go on measuring";
  ASSERT_TRUE(p->stop(kWaitMs));
  int messages = 0;
  for (const auto& line : lines)
    if (line.find(f.words) != std::string::npos) ++messages;
  std::string said;
  for (const auto& line : lines)
    if (line.rfind("status ", 0) == 0 && line.find("下载中") == std::string::npos) said += line + "\n";
  EXPECT_EQ(messages, 1) << "the problem must be said exactly once; the host said:\n" << said;
  if (!kept.empty()) {
    std::ifstream in(logPath(), std::ios::binary);
    const std::string now((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(now, kept) << "the file at the log's place was changed";
  }
}

std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, LogFaults,
    ::testing::Values(
        Fault{"NotSqlite",
              [](HostProcessTest&, const std::string& path) {
                std::ofstream(path) << "a spreadsheet saved under the wrong name\n";
                return fileText(path);
              },
              {}, "不是测量记录"},
        Fault{"FutureSchema",
              [](HostProcessTest&, const std::string& path) {
                {
                  auto opened = log::openSqliteLog(path, 0);
                  opened.log.reset();
                }
                auto db = log::sqlite::Database::open(path);
                (void)db.value.exec("PRAGMA user_version = 99", "test");
                (void)db.value.exec("PRAGMA wal_checkpoint(TRUNCATE)", "test");
                return fileText(path);
              },
              {}, "更新版本"},
        Fault{"FolderThatCannotBeMade",
              [](HostProcessTest&, const std::string& path) {
                // A plain file where the log's folder must go.
                const auto folder = std::filesystem::path(path).parent_path();
                std::filesystem::remove_all(folder);
                std::ofstream(folder) << "x";
                return std::string();
              },
              {}, "无法打开测量记录"},
        Fault{"FullDisk",
              [](HostProcessTest&, const std::string& path) {
                // A log made beforehand; then room for a few writes more, not for a download.
                auto opened = log::openSqliteLog(path, 0);
                opened.log.reset();
                auto db = log::sqlite::Database::open(path);
                (void)db.value.exec("PRAGMA wal_checkpoint(TRUNCATE)", "test");
                return std::string();
              },
              {"--file-size-limit", "98304"}, "写入测量记录失败"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace varnodek::e2e
