// Opening the log: where it lives, the schema and its migration, and every file that must be
// left alone, moved aside or reported: not SQLite, newer, damaged, not writable, disk full.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <iterator>
#include <optional>
#include <string>

#include "log/sqlite_schema.h"
#include "log_fixture.h"
#include "support/permissions_bind.h"
#include "support/scoped_env.h"

namespace varnodek::log::testing {

namespace {

namespace fs = std::filesystem;

using varnodek::testing::ScopedEnv;

// Follows symlinks, so a link with no target counts as absent. This is the throwing overload: an
// error other than absence ends the test with an exception instead of reading as "no file".
bool exists(const std::string& path) { return fs::exists(path); }

// The 16 bytes a SQLite 3 file starts with: 15 characters and a zero. The zero is added as a char
// because a literal passed as const char* would be cut at it.
std::string sqliteHeader() { return std::string("SQLite format 3") + '\0'; }

}  // namespace

// Each row sets both variables and names the path they must give. XDG_DATA_HOME counts only when
// it is an absolute path, so "relative/data", the empty value and the unset one (a null pointer)
// all fall back to .local/share under HOME.
TEST(LogPath, FollowsXdgDataHomeThenHome) {
  struct Case {
    const char* xdg;
    const char* home;
    const char* expected;
  };
  for (const Case c : {Case{"/data", "/home/op", "/data/varnodek/log.sqlite"},
                       Case{"relative/data", "/home/op", "/home/op/.local/share/varnodek/log.sqlite"},
                       Case{"", "/home/op", "/home/op/.local/share/varnodek/log.sqlite"},
                       Case{nullptr, "/home/op", "/home/op/.local/share/varnodek/log.sqlite"}}) {
    ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
    ScopedEnv home("HOME", c.home);
    EXPECT_EQ(defaultLogPath(), c.expected) << (c.xdg ? c.xdg : "(unset)");
  }
}

TEST(LogPath, WithoutHomeUsesTheAccountsHome) {
  ScopedEnv xdg("XDG_DATA_HOME", nullptr);
  ScopedEnv home("HOME", nullptr);
  const std::string path = defaultLogPath();
  // The account's home differs from machine to machine, so the test checks what must hold for
  // whichever it is: an absolute path with the usual tail below it.
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.front(), '/');
  EXPECT_TRUE(path.ends_with("/.local/share/varnodek/log.sqlite")) << path;
}

// Neither deep nor deep/er exists beforehand, so opening has to create both folders before SQLite
// can create the file. The checks then go through fresh connections, to test what the file holds
// and not what the first connection remembers.
TEST(LogOpen, CreatesFoldersAndCurrentSchemaInWalMode) {
  TempFolder folder;
  const std::string path = folder.file("deep/er/log.sqlite");
  auto opened = openSqliteLog(path, kNowMs);
  ASSERT_TRUE(opened.log) << opened.detail;
  EXPECT_EQ(opened.problem, OpenProblem::kNone);
  EXPECT_TRUE(opened.movedAside.empty());
  ASSERT_TRUE(opened.log->beginSession({1, "COM1", ""}).ok());
  // Closes the log before its file is queried. WAL mode is a property kept in the database file
  // itself, so a later connection still reports "wal".
  opened.log.reset();

  EXPECT_EQ(queryColumn(path, "PRAGMA user_version"), std::vector<std::string>{std::to_string(sqlite::kSchemaVersion)});
  EXPECT_EQ(queryColumn(path, "PRAGMA journal_mode"), std::vector<std::string>{"wal"});
  // The exact list of tables, sorted by name: a migration that adds, drops or renames one has to
  // change it here. SQLite's own sqlite_sequence would be listed too as soon as a table used
  // AUTOINCREMENT.
  EXPECT_EQ(queryColumn(path, "SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY name"),
            (std::vector<std::string>{"battery", "battery_change", "battery_string", "block_reference", "capacity_import",
                                      "capacity_result", "capture", "download", "forward_change", "forward_cursor",
                                      "pack", "pack_cell", "pack_move", "reading", "record", "regrade",
                                      "regrade_capture", "round", "round_take", "self_discharge", "session", "site",
                                      "sort_session", "string_block"}));
  EXPECT_EQ(integrity(path), "ok");

  auto again = openSqliteLog(path, kNowMs);
  ASSERT_TRUE(again.log) << again.detail;
  EXPECT_EQ(again.problem, OpenProblem::kNone);
  EXPECT_EQ(again.log->sessions({}).value.size(), 1u) << "a second open keeps what the first wrote";
}

// Fills a version 1 file with raw SQL, opens it as the program would, and reads the rows back
// through the log's interface. The ids 7 and 3 are not what a fresh table would hand out first, so
// a migration that copied rows and renumbered them would show.
TEST(LogOpen, MigratesAVersionOneFileKeepingItsRows) {
  TempFolder folder;
  const std::string path = folder.file("log.sqlite");
  makeVersionOneFile(path, R"sql(
INSERT INTO session (id, started_ms, port, device_path, reading_count) VALUES (7, 1000, 'COM4', '/dev/ttyS3', 1);
INSERT INTO reading (session_id, host_ms, r, r_kind, v, v_kind, t, t_kind, verdict, raw)
  VALUES (7, 1001, 0.5, 0, 3.7, 0, NULL, 2, 1, x'0104');
INSERT INTO download (id, session_id, started_ms, memory, count_asked, record_count) VALUES (3, 7, 1002, 2, 1, 1);
INSERT INTO record (download_id, number, host_ms, year, month, day, hour, minute, second,
                    r, r_kind, v, v_kind, t, t_kind, r_fw, r_wp, v_wp, verdict, raw)
  VALUES (3, 1, 1003, 21, 1, 30, 9, 5, 0, 12.5, 0, 4.1, 0, 25.0, 0, 10, 20, 30, 2, x'01');
)sql");
  // Makes sure the file really is at version 1; otherwise the open below would have nothing to
  // migrate and the test would pass without testing it.
  ASSERT_EQ(queryColumn(path, "PRAGMA user_version"), std::vector<std::string>{"1"});

  auto opened = openSqliteLog(path, kNowMs);
  ASSERT_TRUE(opened.log) << opened.detail;
  EXPECT_EQ(opened.problem, OpenProblem::kNone);
  const auto sessions = opened.log->sessions({});
  ASSERT_TRUE(sessions.ok());
  ASSERT_EQ(sessions.value.size(), 1u);
  EXPECT_EQ(sessions.value[0].id, 7);
  EXPECT_EQ(sessions.value[0].port, "COM4");
  EXPECT_EQ(sessions.value[0].readingCount, 1);
  EXPECT_EQ(sessions.value[0].downloadCount, 1);
  const auto readings = opened.log->readings(7, 0, 10);
  ASSERT_EQ(readings.value.size(), 1u);
  EXPECT_EQ(readings.value[0].reading.values.voltageVolt.value, 3.7);
  // The row was stored with t NULL and t_kind 2: a value that was not measured has to come back as
  // its sentinel, not as a temperature of 0.
  EXPECT_EQ(readings.value[0].reading.values.temperatureCelsius.sentinel, Sentinel::kNoReading);
  const auto records = opened.log->records(3);
  ASSERT_EQ(records.value.size(), 1u);
  EXPECT_EQ(records.value[0].values.resistanceMilliohm.value, 12.5);
  // Version 1 had no sorting sessions, so this insert works only if the migration made the table
  // for them, not merely raised the version number.
  const auto sort = opened.log->beginSortSession({"after migration", "{}", 2000});
  EXPECT_TRUE(sort.ok()) << sort.error->message;
  opened.log.reset();
  EXPECT_EQ(queryColumn(path, "PRAGMA user_version"), std::vector<std::string>{std::to_string(sqlite::kSchemaVersion)});
  EXPECT_EQ(integrity(path), "ok");
}

// POSIX record locks belong to the process, not to the descriptor: closing any descriptor of a
// file drops every lock the process holds on it. An open that looked at the file through a
// descriptor of its own and closed it would strip the first connection's locks, with no error to
// show for it. The test finds that out by letting another program act on the locks it sees.
TEST(LogOpen, ASecondConnectionInTheProcessLeavesTheFirstOnesLocksInPlace) {
  TempFolder folder;
  const std::string path = folder.file("log.sqlite");
  auto first = openSqliteLog(path, kNowMs);
  ASSERT_TRUE(first.log) << first.detail;
  const RowId s = first.log->beginSession({1, "COM1", ""}).value;
  // The link's connection beside the window's, as the host opens them.
  auto second = openSqliteLog(path, kNowMs);
  ASSERT_TRUE(second.log) << second.detail;

  // Another program (a fresh one: a forked child would share this one's idea of the locks)
  // opens the log and closes it again. The log is in use here, so that program must neither
  // checkpoint it away nor delete the WAL.
  const std::string look = "import sqlite3, sys; c = sqlite3.connect(sys.argv[1]); "
                           "c.execute('SELECT count(*) FROM session').fetchall(); c.close()";
  // The command text is built before the fork, so the child does nothing but exec. If python3
  // cannot be started the child exits with 127, and the check of its status below fails instead of
  // the test passing without the other program.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::execl("/usr/bin/python3", "python3", "-c", look.c_str(), path.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  LiveReading reading;
  reading.raw.assign(14, 3);
  ASSERT_TRUE(first.log->appendReading(s, reading).ok());
  ASSERT_TRUE(second.log->appendReading(s, reading).ok());
  // SQLite's last connection to close checkpoints the WAL and deletes it. Had the locks been lost,
  // the other program would have taken itself for the last one, and the two appends above would
  // have gone to a file no longer in the folder. The fresh connection below would then miss them,
  // so the WAL's presence and the count of 2 belong together.
  EXPECT_TRUE(exists(path + "-wal"));
  // What was committed here is in the log as any other program reads it.
  EXPECT_EQ(queryColumn(path, "SELECT count(*) FROM reading"), std::vector<std::string>{"2"});
}

TEST(LogOpen, FilesThatAreNotALogAreLeftAsTheyAre) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  // Each row fails the 16-byte header in another way: wrong from the start, too short at 6 bytes,
  // right for 15 bytes but with a space where the zero belongs, and a single zero byte. The last
  // is near the edge, since SQLite takes a file of no bytes at all as a new database.
  const Case cases[] = {
      {"text", "date,resistance\n2024-03-05,0.123\n"},
      {"shorterThanTheHeader", "SQLite"},
      {"headerWithoutItsZero", "SQLite format 3 and then some text that is long enough"},
      {"oneByte", std::string(1, '\0')},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    const std::string path = folder.file("log.sqlite");
    writeFile(path, c.bytes);
    // Read before the open, so that a single byte changed by the attempt shows in the comparison
    // below.
    const auto before = fileBytes(path);
    auto opened = openSqliteLog(path, kNowMs);
    EXPECT_FALSE(opened.log) << c.name;
    EXPECT_EQ(opened.problem, OpenProblem::kNotALog) << c.name;
    EXPECT_NE(opened.detail.find(path), std::string::npos) << opened.detail;
    EXPECT_EQ(fileBytes(path), before) << c.name;
    EXPECT_FALSE(exists(path + "-wal") || exists(path + "-shm")) << c.name;
    // One entry in the folder is the file itself: nothing was moved aside, and no journal or new
    // log was left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1) << c.name;
  }
}

// Opening a FIFO for reading waits for a writer: only regular files are opened, and anything
// else at the log's path is left alone at once.
TEST(LogOpen, SpecialFilesAreNotALogAndAreLeftAloneAtOnce) {
  struct Case {
    const char* name;
    // Puts the special file at the given path. A failed ASSERT in it leaves only this function,
    // not the test, whose loop then goes on with the open.
    std::function<void(const std::string& path)> make;
    const char* says;
  };
  // The links are judged by what they lead to, so the detail must name the device and not the
  // link. Reading /dev/zero never reaches an end, and /dev/null looks like an empty file, which
  // could be mistaken for a log still to be filled.
  const Case cases[] = {
      {"fifo", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "a FIFO"},
      {"linkToZeroes", [](const std::string& p) { fs::create_symlink("/dev/zero", p); }, "a character device"},
      {"linkToNull", [](const std::string& p) { fs::create_symlink("/dev/null", p); }, "a character device"},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    const std::string path = folder.file("log.sqlite");
    c.make(path);
    // Nothing ever writes to the FIFO, so an open that blocks on it shows as a test that hangs,
    // not as a failed check.
    auto opened = openSqliteLog(path, kNowMs);
    EXPECT_FALSE(opened.log) << c.name;
    EXPECT_EQ(opened.problem, OpenProblem::kNotALog) << c.name << ": " << opened.detail;
    EXPECT_NE(opened.detail.find(c.says), std::string::npos) << opened.detail;
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1) << c.name;
  }
}

// Both files are valid SQLite, so the header cannot tell them from a log. The first is at
// user_version 0, as a brand new database is, but already has a table. The second has a version
// number and a session table such as a log could have, with nothing in its SQL to mark it as one.
TEST(LogOpen, AnotherProgramsSqliteFileIsLeftAsItIs) {
  struct Case {
    const char* name;
    const char* sql;
  };
  for (const Case c : {Case{"tablesAtVersionZero", "CREATE TABLE notes (body TEXT); INSERT INTO notes VALUES ('x');"},
                       Case{"ourVersionWithoutOurId", "CREATE TABLE session (id INTEGER); PRAGMA user_version = 2;"}}) {
    TempFolder folder;
    const std::string path = folder.file("log.sqlite");
    {
      // The scope closes this connection before the bytes are read, so the copy compared later is
      // the file at rest.
      auto db = sqlite::Database::open(path);
      ASSERT_TRUE(db.value.exec(c.sql, "make a foreign file").ok());
    }
    const auto before = fileBytes(path);
    auto opened = openSqliteLog(path, kNowMs);
    EXPECT_FALSE(opened.log) << c.name;
    EXPECT_EQ(opened.problem, OpenProblem::kNotALog) << c.name << ": " << opened.detail;
    EXPECT_EQ(fileBytes(path), before) << c.name;
  }
}

// Starts from a real log with one session and raises only its version number, so the version is
// the sole reason left to refuse it.
TEST(LogOpen, NewerSchemaIsLeftAsItIs) {
  TempFolder folder;
  const std::string path = folder.file("log.sqlite");
  {
    auto opened = openSqliteLog(path, kNowMs);
    ASSERT_TRUE(opened.log);
    ASSERT_TRUE(opened.log->beginSession({1, "COM1", ""}).ok());
  }
  {
    auto db = sqlite::Database::open(path);
    const std::string newer = "PRAGMA user_version = " + std::to_string(sqlite::kSchemaVersion + 1);
    ASSERT_TRUE(db.value.exec(newer.c_str(), "pretend a newer program").ok());
  }
  const auto before = fileBytes(path);
  auto opened = openSqliteLog(path, kNowMs);
  EXPECT_FALSE(opened.log);
  EXPECT_EQ(opened.problem, OpenProblem::kNewerSchema);
  EXPECT_NE(opened.detail.find("schema " + std::to_string(sqlite::kSchemaVersion + 1)), std::string::npos)
      << opened.detail;
  // The bytes are compared before queryColumn opens the file again, so that only openSqliteLog can
  // be responsible for a difference.
  EXPECT_EQ(fileBytes(path), before);
  EXPECT_EQ(queryColumn(path, "SELECT count(*) FROM session"), std::vector<std::string>{"1"});
}

TEST(LogOpen, DamagedFileIsMovedAsideWithItsWalAndANewLogMade) {
  ScopedEnv tz("TZ", "CST-8");  // UTC+8 without tzdata: names are in local time
  TempFolder folder;
  const std::string path = folder.file("log.sqlite");
  // The true header gets the file past the check for "not a log"; what follows makes it a damaged
  // one. The fill is a fixed pattern starting 7, 138, 18, and the first two bytes land on the
  // header's page size: 7 * 256 + 138 = 1930, which is no power of two and so no page size SQLite
  // accepts.
  std::string garbage = sqliteHeader();
  for (int i = 0; i < 8192; ++i) garbage += static_cast<char>((i * 131 + 7) % 251);
  writeFile(path, garbage);
  writeFile(path + "-wal", "old wal");
  writeFile(path + "-shm", "old shm");

  auto opened = openSqliteLog(path, kNowMs);
  ASSERT_TRUE(opened.log) << opened.detail;
  EXPECT_EQ(opened.problem, OpenProblem::kCorruptMovedAside) << opened.detail;
  // kNowMs is 01:02:03 UTC on 2024-03-05, which at UTC+8 is 09:02:03 on the same day, hence
  // 20240305-090203.
  const std::string aside = path + ".corrupt-20240305-090203";
  EXPECT_EQ(opened.movedAside, aside);
  EXPECT_NE(opened.detail.find(aside), std::string::npos) << opened.detail;
  EXPECT_EQ(fileBytes(aside), std::vector<char>(garbage.begin(), garbage.end())) << "moved, never rewritten";
  // A WAL can hold commits that have not reached the main file, so it has to stay with the damaged
  // file under the matching name. Left behind, it would lie beside the new log as if it were that
  // log's own.
  EXPECT_EQ(fileBytes(aside + "-wal"), (std::vector<char>{'o', 'l', 'd', ' ', 'w', 'a', 'l'}));
  EXPECT_TRUE(exists(aside + "-shm"));

  const auto id = opened.log->beginSession({1, "COM1", ""});
  EXPECT_TRUE(id.ok());
  // The log is closed before its file is checked and then overwritten with garbage, so no open
  // connection still has a hold on it.
  opened.log.reset();
  EXPECT_EQ(integrity(path), "ok");

  // A second damaged file in the same second gets a name of its own.
  writeFile(path, garbage);
  auto second = openSqliteLog(path, kNowMs);
  ASSERT_TRUE(second.log) << second.detail;
  // The same kNowMs gives the same name again, so the second file takes the suffix "-2". The first
  // file's bytes are compared once more because a plain rename would have replaced it.
  EXPECT_EQ(second.movedAside, aside + "-2");
  EXPECT_EQ(fileBytes(aside), std::vector<char>(garbage.begin(), garbage.end()));
}

TEST(LogOpen, DamagedPageOfARealLogIsFoundAndMovedAside) {
  TempFolder folder;
  const std::string path = folder.file("log.sqlite");
  {
    auto opened = openSqliteLog(path, kNowMs);
    ASSERT_TRUE(opened.log);
    const RowId s = opened.log->beginSession({1, "COM1", ""}).value;
    LiveReading reading;
    reading.raw.assign(14, 0x5A);
    // Enough rows to spread over many pages; the size check below insists on more than 20 pages of
    // 4096 bytes, so that the last page is far from the header and the schema.
    for (int i = 0; i < 1500; ++i) {
      reading.hostTimeMs = i;
      ASSERT_TRUE(opened.log->appendReading(s, reading).ok());
    }
  }
  const auto size = fs::file_size(path);
  ASSERT_GT(size, 20u * 4096u);
  {
    // The last page is a leaf of the readings or their index: a broken page header there.
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    // The start of the last page, where its b-tree header lies. The first junk byte, 0xEE, is none
    // of the page types SQLite knows (2, 5, 10 and 13).
    file.seekp(static_cast<std::streamoff>(size - 4096));
    const std::string junk(64, '\xEE');
    file.write(junk.data(), static_cast<std::streamsize>(junk.size()));
  }
  const auto damaged = fileBytes(path);
  auto opened = openSqliteLog(path, kNowMs);
  ASSERT_TRUE(opened.log) << opened.detail;
  // Header and schema are still intact here, so the damage is found only if opening looks through
  // the pages themselves.
  EXPECT_EQ(opened.problem, OpenProblem::kCorruptMovedAside) << opened.detail;
  EXPECT_EQ(fileBytes(opened.movedAside), damaged);
  EXPECT_TRUE(opened.log->sessions({}).value.empty()) << "a new, empty log";
}

TEST(LogOpen, PlacesThatCannotHoldALogAreReportedWithTheReason) {
  TempFolder folder;
  writeFile(folder.file("plain-file"), "x");
  fs::create_directories(folder.file("a-folder"));
  struct Case {
    std::string path;
    const char* reason;  // part of the detail
  };
  // /proc lets nobody create folders or files in it, root included, so the first two rows hold for
  // whoever runs the tests. The third path goes through a plain file as if it were a folder, and
  // the fourth is itself a folder, which counts as kCannotOpen and not, like a FIFO or a device,
  // as kNotALog.
  const Case cases[] = {
      {"/proc/varnodek-test/log/log.sqlite", "cannot create the folder"},
      {"/proc/log.sqlite", "unable to open"},
      {folder.file("plain-file/log.sqlite"), "cannot create the folder"},
      {folder.file("a-folder"), "Is a directory"},
      {"", "no folder"},
  };
  for (const Case& c : cases) {
    auto opened = openSqliteLog(c.path, kNowMs);
    EXPECT_FALSE(opened.log) << c.path;
    EXPECT_EQ(opened.problem, OpenProblem::kCannotOpen) << c.path << ": " << opened.detail;
    EXPECT_NE(opened.detail.find(c.reason), std::string::npos) << opened.detail;
    EXPECT_EQ(opened.detail.find('\n'), std::string::npos) << "one line";
  }
}

// A folder or file this user may not write: the reason, and what the operator must do.
TEST(LogOpen, AFolderOrFileThisUserMayNotWriteSaysWhatToDo) {
  struct Case {
    const char* name;
    bool logThere;
    // fileMode is applied only when logThere is set, so the 0 in the first row is never used.
    mode_t folderMode, fileMode;
    OpenRemedy remedy;
    const char* says;
  };
  // In the second row the log itself is writable, yet the folder is what needs fixing: in WAL mode
  // SQLite has to create the -wal and -shm files beside the log.
  const Case cases[] = {
      {"readOnlyFolderNoLogYet", false, 0555, 0, OpenRemedy::kMakeFolderWritable, "is not writable for this user"},
      {"readOnlyFolderWithALog", true, 0555, 0644, OpenRemedy::kMakeFolderWritable, "is not writable for this user"},
      {"readOnlyLog", true, 0755, 0444, OpenRemedy::kMakeFileWritable, "the file is read-only for this user"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const fs::path place = folder.path() / "data";
    fs::create_directories(place);
    const std::string path = (place / "log.sqlite").string();
    if (c.logThere) {
      auto made = openSqliteLog(path, kNowMs);
      ASSERT_TRUE(made.log) << made.detail;
      ASSERT_TRUE(made.log->beginSession({1, "COM1", ""}).ok());
      // Assigning an empty result closes the log, so its side files are gone before the modes
      // change.
      made = {};
      ASSERT_EQ(::chmod(path.c_str(), c.fileMode), 0);
    }
    ASSERT_EQ(::chmod(place.c_str(), c.folderMode), 0);
    // Declared outside the block so that the result outlives bind. The folder is made writable
    // again right after it and before the checks, as TempFolder could not otherwise empty it.
    OpenedLog opened;
    {
      const test::PermissionsBind bind;
      // Skipping returns from the whole test, not just from this row: where modes do not bind the
      // process, as for root, no row could fail as expected.
      if (!bind.binds()) GTEST_SKIP() << "file permissions do not bind this process";
      opened = openSqliteLog(path, kNowMs);
    }
    ::chmod(place.c_str(), 0755);
    EXPECT_FALSE(opened.log);
    EXPECT_EQ(opened.problem, OpenProblem::kCannotOpen) << opened.detail;
    EXPECT_EQ(opened.remedy, c.remedy) << opened.detail;
    EXPECT_NE(opened.remedyText.find(c.says), std::string::npos) << opened.remedyText;
    // The advice must be a command to use as it stands, so it has to name the same path as
    // remedyPath: the log when the file is read-only, its folder otherwise.
    EXPECT_NE(opened.remedyText.find("chmod u+w " + opened.remedyPath), std::string::npos) << opened.remedyText;
    EXPECT_EQ(opened.remedyPath, c.remedy == OpenRemedy::kMakeFileWritable ? path : place.string());
  }
}

// Leaves three downloads behind, two of them with no end, and opens the log again. An interrupted
// download ends at the latest time known for it: that of its records, or its own start when it has
// none. One that was ended properly keeps its time and its end.
TEST(LogOpen, DownloadsWithoutAnEndAreMarkedInterrupted) {
  TempFolder folder;
  const std::string path = folder.file("log.sqlite");
  RowId withRecords = 0, empty = 0, complete = 0;
  {
    auto opened = openSqliteLog(path, kNowMs);
    ASSERT_TRUE(opened.log);
    auto& log = *opened.log;
    const RowId s = log.beginSession({1000, "COM1", ""}).value;
    withRecords = log.beginDownload(s, {2000, 0, 3}).value;
    // The later record goes in first, so the expected end, 2600, is the largest host time and not
    // that of the row appended last, 2300.
    for (const TimeMs at : {2600, 2300}) {
      StoredRecord r;
      r.hostTimeMs = at;
      r.number = static_cast<int>(at / 100);
      ASSERT_TRUE(log.appendRecord(withRecords, r).ok());
    }
    empty = log.beginDownload(s, {3000, 1, 5}).value;
    complete = log.beginDownload(s, {4000, 2, 0}).value;
    ASSERT_TRUE(log.endDownload(complete, 4100, DownloadEnd::kComplete).ok());
    // The program is killed here: nothing ends the first two.
  }
  auto opened = openSqliteLog(path, kNowMs);
  ASSERT_TRUE(opened.log);
  struct Case {
    RowId id;
    TimeMs ended;
    DownloadEnd end;
  };
  for (const Case c : {Case{withRecords, 2600, DownloadEnd::kInterrupted}, Case{empty, 3000, DownloadEnd::kInterrupted},
                       Case{complete, 4100, DownloadEnd::kComplete}}) {
    const auto row = opened.log->download(c.id);
    ASSERT_TRUE(row.ok() && row.value) << c.id;
    EXPECT_EQ(row.value->endedMs, c.ended) << c.id;
    EXPECT_EQ(row.value->end, c.end) << c.id;
  }
  // A program still downloading when another one opened the log: its own end wins.
  ASSERT_TRUE(opened.log->endDownload(empty, 3500, DownloadEnd::kAbandoned).ok());
  EXPECT_EQ(opened.log->download(empty).value->end, DownloadEnd::kAbandoned);
}

// The write runs in a child whose files may not grow past a limit (as on a full disk):
// every append must come back as an error value, and what was committed before stays.
TEST(LogOpen, FullDiskFailsAsAnErrorAndKeepsWhatWasCommitted) {
  TempFolder folder;
  const std::string path = folder.file("log.sqlite");
  constexpr int kBefore = 20;
  RowId s = 0;
  {
    auto opened = openSqliteLog(path, kNowMs);
    ASSERT_TRUE(opened.log);
    s = opened.log->beginSession({1, "COM1", ""}).value;
    LiveReading reading;
    reading.raw.assign(14, 1);
    for (int i = 0; i < kBefore; ++i) ASSERT_TRUE(opened.log->appendReading(s, reading).ok());
  }
  // Eight pages (32768 bytes) above the log's present size. RLIMIT_FSIZE holds for each file
  // separately, so the log can still be opened and written for a while before the WAL or the main
  // file reaches the limit.
  const auto limit = static_cast<rlim_t>(fs::file_size(path) + std::uintmax_t{8} * 4096);

  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  // No log is open at this point, as a SQLite connection must not be carried across a fork. The
  // child opens its own, and being a process apart it keeps the limit away from the other tests.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(report[0]);
    ::signal(SIGXFSZ, SIG_IGN);
    // With SIGXFSZ ignored, a write past the limit fails with EFBIG, which SQLite reports as an
    // error; by default the signal would kill the child.
    const rlimit small{limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &small);
    int written = 0;
    std::string firstError;
    {
      auto opened = openSqliteLog(path, kNowMs);
      if (!opened.log) {
        firstError = "open: " + opened.detail;
      } else {
        LiveReading reading;
        reading.raw.assign(14, 2);
        // The bound of 5000 ends the loop even if the limit is never reached; firstError then
        // stays empty and the parent's check reports it.
        for (int i = 0; i < 5000 && firstError.empty(); ++i) {
          const auto id = opened.log->appendReading(s, reading);
          if (id.ok()) {
            ++written;
          } else {
            firstError = id.error->operation + ": " + id.error->message;
          }
        }
        // Still no crash after the first failure.
        for (int i = 0; i < 3; ++i) (void)opened.log->appendReading(s, reading);
      }
    }
    // The count, a space, then the first error. It is written after the log has closed, so closing
    // at the limit is tried too. The child then leaves by _exit, which runs no destructors:
    // TempFolder's would delete the folder the parent is about to check.
    const std::string line = std::to_string(written) + " " + firstError;
    (void)!::write(report[1], line.data(), line.size());
    ::_exit(0);
  }
  ::close(report[1]);
  std::string line;
  char buffer[512];
  // Reads until the end of the pipe, which comes only once every writing end is closed; that is
  // why the parent closed its own first.
  for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;) line.append(buffer, static_cast<size_t>(n));
  ::close(report[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child was killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);

  // Splits at the first space, as the error text has spaces of its own. A failed open arrives as
  // "0 open: ..." and is caught by the check for the "append reading: " prefix, where rfind from
  // position 0 means "starts with".
  const auto space = line.find(' ');
  ASSERT_NE(space, std::string::npos) << line;
  const int written = std::stoi(line.substr(0, space));
  const std::string error = line.substr(space + 1);
  EXPECT_FALSE(error.empty()) << "the limit was never reached";
  EXPECT_EQ(error.rfind("append reading: ", 0), 0u) << error;

  EXPECT_EQ(integrity(path), "ok");
  auto opened = openSqliteLog(path, kNowMs);
  ASSERT_TRUE(opened.log) << opened.detail;
  EXPECT_EQ(opened.problem, OpenProblem::kNone);
  // Exactly the appends that reported success: 20 from before and those the child counted. A lost
  // commit makes the sum too small, and a failed append that was stored after all, or one of the
  // three later tries succeeding, makes it too large.
  EXPECT_EQ(opened.log->readingCount(s).value, kBefore + written);
  // Reads the rows themselves as well as their count; 100000 is well above the 5020 or so there
  // can be.
  EXPECT_EQ(opened.log->readings(s, 0, 100000).value.size(), static_cast<std::size_t>(kBefore + written));
}

}  // namespace varnodek::log::testing
