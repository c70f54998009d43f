// A reader's open of the log (the command line's lists and exports): every file it cannot
// use is a problem left exactly as it was, with nothing made beside it; a usable one is read
// without a single change, also while another program writes it; every write fails.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>

#include "log/sqlite_schema.h"
#include "log_fixture.h"

namespace varnodek::log::testing {

namespace {

namespace fs = std::filesystem;

// The names in the folder, so a file made beside the log shows.
std::set<std::string> namesIn(const fs::path& folder) {
  // Bare names in a set, so two listings compare equal whatever order the directory gives them in.
  // Subfolders are not entered.
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// A closed log with a session, a download left without an end, and a sorting session.
void makeLog(const std::string& path) {
  // The log closes when opened goes out of scope at the end, so callers find a finished file. A
  // failed ASSERT here returns from this helper alone; the calling test goes on.
  auto opened = openSqliteLog(path, kNowMs);
  ASSERT_TRUE(opened.log) << opened.detail;
  const RowId s = opened.log->beginSession({1000, "COM2", "/dev/ttyUSB1"}).value;
  ASSERT_TRUE(opened.log->appendReading(s, LiveReading{1001, {}, 1, {1, 2}}).ok());
  ASSERT_TRUE(opened.log->beginDownload(s, {1002, 3, 5}).ok());
  ASSERT_TRUE(opened.log->beginSortSession({"crate", "{}", 1003}).ok());
}

}  // namespace

// Each case makes its file in a folder of its own, notes the folder's names and the file's bytes,
// opens it for reading, then compares both again. A new kind of unusable file needs just a new row
// with its problem and a piece of the expected detail.
TEST(LogReader, FilesItCannotUseAreProblemsLeftAsTheyWereWithNothingBeside) {
  struct Case {
    const char* name;
    std::function<void(const std::string& path)> make;
    OpenProblem problem;
    const char* says;
  };
  // The literal alone would end before its zero byte. Appending it completes the 16 bytes every
  // SQLite file begins with, so this file has a right header and is told apart from the text case
  // by what follows.
  std::string garbage = std::string("SQLite format 3") + '\0';
  // A fixed formula rather than random bytes, so each run tests the same file: i = 0 gives 7, i =
  // 1 gives 138, i = 2 gives 269 % 251 = 18.
  for (int i = 0; i < 8192; ++i) garbage += static_cast<char>((i * 131 + 7) % 251);
  const Case cases[] = {
      {"damaged", [&](const std::string& p) { writeFile(p, garbage); }, OpenProblem::kDamaged, "damaged"},
      {"damagedPageOfARealLog",
       [](const std::string& p) {
         makeLog(p);
         {
           // This scope closes the log before the raw write below, so the rows are in the main
           // file by then. Session 1 is the one makeLog began in the new file; 1500 readings of 14
           // bytes give it many pages.
           auto opened = openSqliteLog(p, kNowMs);
           LiveReading reading{1, {}, 1, std::vector<std::uint8_t>(14, 0x5A)};
           for (int i = 0; i < 1500; ++i) ASSERT_TRUE(opened.log->appendReading(1, reading).ok());
         }
         // Opened with in as well as out because out alone would cut the file to nothing.
         std::fstream file(p, std::ios::in | std::ios::out | std::ios::binary);
         // Overwrites the first 64 bytes of the file's last 4096, far from the header. The header
         // and the first page stay right, so the damage shows just to an open that looks further
         // into the file.
         file.seekp(static_cast<std::streamoff>(fs::file_size(p) - 4096));
         file.write(std::string(64, '\xEE').data(), 64);
       },
       OpenProblem::kDamaged, "damaged"},
      {"newer",
       [](const std::string& p) {
         // A sound log in every other way: the version number alone must be enough to refuse it.
         makeLog(p);
         auto db = sqlite::Database::open(p);
         ASSERT_TRUE(db.value.exec("PRAGMA user_version = 9", "pretend a newer program").ok());
       },
       OpenProblem::kNewerSchema, "schema 9"},
      {"anotherProgramsSqlite",
       [](const std::string& p) {
         // WAL mode is recorded in the file itself, so a plain SQLite open of it would make a -wal
         // and a -shm. This case therefore also tests that nothing appears beside a file that is
         // refused.
         auto db = sqlite::Database::open(p);
         ASSERT_TRUE(db.value.exec("CREATE TABLE notes (body TEXT); PRAGMA journal_mode = WAL;", "foreign").ok());
       },
       OpenProblem::kNotALog, "another program"},
      {"text", [](const std::string& p) { writeFile(p, "date,resistance\n"); }, OpenProblem::kNotALog, "not an SQLite"},
      {"fifo", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, OpenProblem::kNotALog, "FIFO"},
      {"missing", [](const std::string&) {}, OpenProblem::kCannotOpen, "does not exist"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const std::string path = folder.file("log.sqlite");
    c.make(path);
    const auto names = namesIn(folder.path());
    // Reading the FIFO would wait for a writer that does not come, and the missing file has no
    // bytes, so both get an empty list and are judged by the folder's names.
    const auto bytes = fs::is_regular_file(path) ? fileBytes(path) : std::vector<char>{};

    auto opened = openSqliteLogForReading(path);
    EXPECT_FALSE(opened.log);
    EXPECT_EQ(opened.problem, c.problem) << opened.detail;
    EXPECT_NE(opened.detail.find(c.says), std::string::npos) << opened.detail;
    EXPECT_EQ(opened.detail.find('\n'), std::string::npos) << "one line";
    // Lets go of the whole result before the folder is listed, so the listing shows what stays
    // behind once the reader is gone.
    opened = {};
    EXPECT_EQ(namesIn(folder.path()), names) << "nothing moved aside, no -wal, -shm or -journal";
    if (fs::is_regular_file(path)) {
      EXPECT_EQ(fileBytes(path), bytes) << "not a byte changed";
    }
  }
}

// Compares names and bytes from before the open with those after the close, with every kind of
// list read and four writes tried in between.
TEST(LogReader, ReadsAUsableLogWithoutChangingIt) {
  TempFolder folder;
  const std::string path = folder.file("log.sqlite");
  makeLog(path);
  const auto names = namesIn(folder.path());
  // The comparison covers the main file alone, so it needs a log with no content waiting in a
  // -wal.
  ASSERT_EQ(names, std::set<std::string>{"log.sqlite"}) << "a log closed cleanly is one file";
  const auto bytes = fileBytes(path);
  {
    auto opened = openSqliteLogForReading(path);
    ASSERT_TRUE(opened.log) << opened.detail;
    EXPECT_EQ(opened.problem, OpenProblem::kNone);
    MeasurementLog& log = *opened.log;
    const auto sessions = log.sessions({});
    ASSERT_EQ(sessions.value.size(), 1u);
    EXPECT_EQ(sessions.value[0].port, "COM2");
    EXPECT_EQ(log.readings(sessions.value[0].id, 0, 10).value.size(), 1u);
    const auto downloads = log.downloads({});
    ASSERT_EQ(downloads.value.size(), 1u);
    EXPECT_FALSE(downloads.value[0].end) << "a download without an end is not marked by a reader";
    EXPECT_EQ(log.sortSessions({}).value.size(), 1u);

    // The writes use rows that exist and values like those makeLog stored, so their failure comes
    // from the reader's opening and not from a bad argument. Each error is copied out here and
    // checked in the loop.
    const std::optional<LogError> writes[] = {
        log.beginSession({1, "COM1", ""}).error,
        log.appendReading(sessions.value[0].id, LiveReading{5, {}, 1, {1}}).error,
        log.endDownload(downloads.value[0].id, 5, DownloadEnd::kComplete).error,
        log.beginSortSession({"x", "{}", 1}).error,
    };
    for (const auto& error : writes) {
      ASSERT_TRUE(error) << "every write fails";
      EXPECT_EQ(error->kind, LogErrorKind::kFailed) << "for good: " << error->message;
    }
  }
  EXPECT_EQ(fileBytes(path), bytes);
  EXPECT_EQ(namesIn(folder.path()), names) << "the -wal and -shm made for reading are gone again";
}

TEST(LogReader, AnOlderLogIsReadAsItIsAndWhatItHasNotIsEmpty) {
  TempFolder folder;
  const std::string path = folder.file("log.sqlite");
  // Version 1 has sessions but no sorting tables. The lists below must come back ok and empty
  // instead of failing on a table that is not there.
  makeVersionOneFile(path,
                     "INSERT INTO session (id, started_ms, port, device_path) VALUES (4, 1000, 'COM4', '');"
                     "PRAGMA journal_mode = WAL;");
  const auto bytes = fileBytes(path);
  {
    auto opened = openSqliteLogForReading(path);
    ASSERT_TRUE(opened.log) << opened.detail;
    EXPECT_EQ(opened.log->sessions({}).value.size(), 1u);
    const auto sorting = opened.log->sortSessions({});
    EXPECT_TRUE(sorting.ok());
    EXPECT_TRUE(sorting.value.empty());
    EXPECT_TRUE(opened.log->captures(1).value.empty());
    EXPECT_TRUE(opened.log->packs(1).value.empty());
  }
  EXPECT_EQ(fileBytes(path), bytes) << "not migrated";
  EXPECT_EQ(queryColumn(path, "PRAGMA user_version"), std::vector<std::string>{"1"});
}

// Each older schema the program has written: the reader prepares what the file holds and
// reads it whole, sorting sessions and packs included; what came later lists as empty.
TEST(LogReader, EachOlderSchemaReadsWhatItHolds) {
  constexpr const char* kSorting =
      "INSERT INTO sort_session (id, name, profile_json, started_ms) VALUES (1, 'crate', '{}', 1000);"
      "INSERT INTO capture (id, sort_session_id, cell_id, captured_ms, r, v, instrument_verdict, grade, manual)"
      " VALUES (1, 1, 'B01-0001', 1001, 21.5, 4.18, 1, 'A', 0), (2, 1, 'B01-0002', 1002, 22.5, 4.17, 1, 'A', 0);";
  constexpr const char* kPack =
      "INSERT INTO pack (id, sort_session_id, made_ms, series, parallel, match_voltage, voltage_limit, spread_mohm,"
      " spread_pct) VALUES (1, 1, 1003, 2, 1, 0, 0.02, 1.0, 4.5);"
      "INSERT INTO pack_cell (pack_id, grp, position, capture_id, cell_id, r, v)"
      " VALUES (1, 1, 1, 1, 'B01-0001', 21.5, 4.18), (1, 2, 1, 2, 'B01-0002', 22.5, 4.17);";
  // Version 1 has its own test above and the current version is left out. Raising kSchemaVersion
  // adds the former one to the loop by itself, so makeVersionFile must be able to make it, and the
  // SQL above must fit it.
  for (int version = 2; version < sqlite::kSchemaVersion; ++version) {
    TempFolder folder;
    const std::string path = folder.file("log.sqlite");
    // Packs begin with version 3. For version 2 the pack rows are left out and the list of packs
    // must be empty.
    const std::string sql = std::string(kSorting) + (version >= 3 ? kPack : "");
    makeVersionFile(path, version, sql.c_str());
    auto opened = openSqliteLogForReading(path);
    ASSERT_TRUE(opened.log) << "version " << version << ": " << opened.detail;
    const auto sorting = opened.log->sortSessions({});
    ASSERT_TRUE(sorting.ok()) << version;
    ASSERT_EQ(sorting.value.size(), 1u) << version;
    EXPECT_EQ(sorting.value[0].captureCount, 2) << version;
    EXPECT_EQ(opened.log->captures(1).value.size(), 2u) << version;
    const auto packs = opened.log->packs(1);
    ASSERT_TRUE(packs.ok()) << version;
    ASSERT_EQ(packs.value.size(), version >= 3 ? 1u : 0u) << version;
    if (version >= 3) {
      ASSERT_EQ(packs.value[0].pack.cells.size(), 2u) << version;
      // The second cell is the one of group 2, position 1: cells come back in the order of the
      // pack's groups.
      EXPECT_EQ(packs.value[0].pack.cells[1].cellId, "B01-0002") << version;
    }
  }
}

TEST(LogReader, ReadsWhatAWriterCommitsAndLeavesTheWritersFilesAlone) {
  TempFolder folder;
  const std::string path = folder.file("log.sqlite");
  auto writer = openSqliteLog(path, kNowMs);
  ASSERT_TRUE(writer.log) << writer.detail;
  const RowId s = writer.log->beginSession({1, "COM1", ""}).value;
  {
    // The reader opens while the writer is still open and closes first, at the end of this scope.
    auto reader = openSqliteLogForReading(path);
    ASSERT_TRUE(reader.log) << reader.detail;
    EXPECT_EQ(reader.log->sessions({}).value.size(), 1u);
    ASSERT_TRUE(writer.log->appendReading(s, LiveReading{2, {}, 1, {1}}).ok());
    // A reader that kept one read transaction open from the start would still see its old snapshot
    // here and count 0.
    EXPECT_EQ(reader.log->readingCount(s).value, 1) << "a commit after the open is seen";
  }
  // The reader went first: the writer's -wal and -shm stay and the writer goes on.
  EXPECT_TRUE(fs::exists(path + "-wal"));
  EXPECT_TRUE(writer.log->appendReading(s, LiveReading{3, {}, 1, {1}}).ok());
  // The writer must be closed before the file is checked on its own. The two readings are the one
  // appended beside the reader and the one appended after it.
  writer.log.reset();
  EXPECT_EQ(integrity(path), "ok");
  EXPECT_EQ(queryColumn(path, "SELECT count(*) FROM reading"), std::vector<std::string>{"2"});
}

}  // namespace varnodek::log::testing
