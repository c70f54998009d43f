// Test helpers for the log: a temporary folder removed afterwards, a log opened in it, the
// raw connection for checks the log's interface does not offer, and file contents as bytes.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "log/sqlite_db.h"
#include "log/sqlite_log.h"
#include "log/sqlite_schema.h"

namespace varnodek::log::testing {

// 2024-03-05 01:02:03 UTC, a fixed "now" for names of files moved aside.
inline constexpr TimeMs kNowMs = 1709600523000;

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "varnodek-log-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

inline std::vector<char> fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The first column of each row of a constant query, as text; empty on failure.
inline std::vector<std::string> queryColumn(const std::string& path, const char* sql) {
  auto db = sqlite::Database::open(path);
  if (!db.ok()) return {};
  auto statement = sqlite::Statement::prepare(db.value, sql, "test query");
  if (!statement.ok()) return {};
  sqlite::StatementScope scope(statement.value);
  std::vector<std::string> rows;
  for (auto row = statement.value.step(); row.ok() && row.value; row = statement.value.step())
    rows.push_back(statement.value.text(0));
  return rows;
}

// A file at schema version 1 (the first log, before sorting sessions), with rows of sql.
// A log file as an older program left it: its schema up to version, then sql.
inline void makeVersionFile(const std::string& path, int version, const char* sql) {
  auto db = sqlite::Database::open(path);
  ASSERT_TRUE(db.ok());
  ASSERT_TRUE(sqlite::migrate(db.value, version).ok());
  ASSERT_TRUE(db.value.exec(sql, "fill an older file").ok());
}

inline void makeVersionOneFile(const std::string& path, const char* sql) { makeVersionFile(path, 1, sql); }

inline std::string integrity(const std::string& path) {
  const auto rows = queryColumn(path, "PRAGMA integrity_check");
  return rows.empty() ? "no answer" : rows.front();
}

// A log in a fresh temporary folder.
class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder_.path().empty());
    path_ = folder_.file("log.sqlite");
    reopen();
  }

  void reopen() {
    log_.reset();
    auto opened = openSqliteLog(path_, kNowMs);
    ASSERT_TRUE(opened.log) << opened.detail;
    ASSERT_EQ(opened.problem, OpenProblem::kNone) << opened.detail;
    log_ = std::move(opened.log);
  }

  RowId session(TimeMs startedMs = 1000, const std::string& port = "COM3", const std::string& device = "/dev/ttyUSB0") {
    const auto id = log_->beginSession({startedMs, port, device});
    EXPECT_TRUE(id.ok()) << id.error->message;
    return id.value;
  }

  TempFolder folder_;
  std::string path_;
  std::unique_ptr<MeasurementLog> log_;
};

}  // namespace varnodek::log::testing
