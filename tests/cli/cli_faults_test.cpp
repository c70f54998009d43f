// varnodek-cli under faults: the log verbs only read (a log they cannot use is one line, exit
// 4, and left exactly as it was), an export the log fails under publishes nothing, a stored
// value that no longer matches its raw reply is damage, a full standard output is exit 4, a
// lock another program holds past the busy timeout loses no reading and freezes no time, and
// stored control characters never reach the terminal.
#include <sys/stat.h>

#include <set>

#include "cli_fixture.h"
#include "log/sqlite_db.h"
#include "log/sqlite_log.h"
#include "support/csv_readback.h"
#include "support/damaged_log.h"
#include "table/log_tables.h"

namespace varnodek::cli_test {
namespace {

namespace fs = std::filesystem;

// The names in a folder, but for the standard error files of the runs themselves.
std::set<std::string> namesIn(const fs::path& folder) {
  // A sorted set, because directory_iterator gives its entries in no fixed order and two listings
  // are compared with each other.
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() != ".err") names.insert(entry.path().filename().string());
  return names;
}

// Reads in binary so that the comparison is byte for byte. A file that cannot be opened gives an
// empty vector, and opening a FIFO would wait for a writer, so callers look at the kind of file
// first.
std::vector<char> bytesOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Takes only lines that are ended: "a\nb" gives just "a". An output whose last line lacks its '\n'
// therefore comes out one line short and fails the size checks.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0, nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1)
    lines.push_back(text.substr(at, nl - at));
  return lines;
}

// Counts line ends, so an error message without its '\n' counts as 0 and fails the checks for
// exactly one line.
std::size_t lineCount(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

class CliFaultsTest : public CliTest {
 protected:
  // Where the program keeps its log under the test's home when --log is not given; some tests also
  // put a prepared log there.
  fs::path logFile() const { return home.path() / "data" / "varnodek" / "log.sqlite"; }

  // The program with its standard output on a file (or device) of the test's choosing.
  Result runInto(const std::string& out, const std::vector<std::string>& args) {
    // The binary is "$0" and the arguments follow as quoted parameters, so blanks in them need no
    // escaping: two arguments give exec "$0" "$1" "$2". With exec the program replaces the shell,
    // and its exit status is the one the test sees.
    std::string command = "exec \"$0\"";
    for (std::size_t i = 0; i < args.size(); ++i) command += " \"$" + std::to_string(i + 1) + "\"";
    // The target is pasted into the command as shell text, unlike the arguments, so it must be a
    // path the shell takes literally.
    command += " >" + out;
    std::vector<std::string> shellArgs = {"-c", command, VARNODEK_CLI_BINARY};
    shellArgs.insert(shellArgs.end(), args.begin(), args.end());
    // Each run gets its own numbered error file, so a message from an earlier run cannot satisfy a
    // later check. namesIn leaves out the .err ending.
    const auto errFile = file("shell-" + std::to_string(++shellRuns_) + ".err");
    SimProcess shell("/bin/sh", shellArgs, errFile);
    Result r;
    if (!shell.started()) return r;
    // Standard output goes elsewhere, so no lines are expected; the loop reads until there is
    // nothing more, and then the exit is awaited.
    while (shell.readLine(kWaitMs)) {
    }
    // -1 stands for a run that gave no exit status in time, so it cannot be taken for the expected
    // 4.
    r.status = shell.waitExit(kWaitMs).value_or(-1);
    r.err = slurp(errFile);
    return r;
  }

  // The first ID column of a listing's first row.
  static std::string firstId(const std::string& listing) {
    const auto lines = linesOf(listing);
    return lines.size() < 2 ? std::string() : lines[1].substr(0, lines[1].find('\t'));
  }

 private:
  int shellRuns_ = 0;
};

TEST_F(CliFaultsTest, LogVerbsOnALogTheyCannotUse_OneLineExit4_TheFileLeftExactlyAsItWas) {
  // The text plus its NUL are the 16 bytes every SQLite file starts with, so this file passes for
  // one until its content is read. The NUL is added on its own because a literal would end before
  // it. The filler comes from a formula, so each run has the same bytes.
  std::string garbage = std::string("SQLite format 3") + '\0';
  for (int i = 0; i < 8192; ++i) garbage += static_cast<char>((i * 131 + 7) % 251);
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    // A piece of the expected message, different for each case, so that one general error text
    // could not satisfy them all.
    const char* says;
  };
  const Case cases[] = {
      {"damaged", [&](const fs::path& p) { std::ofstream(p, std::ios::binary) << garbage; }, "damaged"},
      {"newer",
       [](const fs::path& p) {
         // A complete log is made first and then only its version is raised, so the refusal can
         // come from nothing but the number.
         ASSERT_TRUE(log::openSqliteLog(p.string(), 0).log);
         auto db = log::sqlite::Database::open(p.string());
         ASSERT_TRUE(db.value.exec("PRAGMA user_version = 9", "pretend a newer program").ok());
       },
       "newer program"},
      {"notALog", [](const fs::path& p) { std::ofstream(p) << "id,name\n"; }, "not an SQLite file"},
      {"fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "a FIFO"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the folder so that nothing from the case before is counted. The FIFO of the last case
    // is left standing and is used again after the loop.
    fs::remove_all(logFile().parent_path());
    fs::create_directories(logFile().parent_path());
    c.make(logFile());
    const auto names = namesIn(logFile().parent_path());
    // Only a regular file is read for its bytes: opening the FIFO would block the test, as nothing
    // writes to it.
    const auto bytes = fs::is_regular_file(logFile()) ? bytesOf(logFile()) : std::vector<char>{};
    // Three listings and an export, each on the same file one after the other, so a change made by
    // one verb would also show in the comparison after the loop.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"log", "sessions"},
          {"log", "downloads"},
          {"log", "sorting"},
          {"log", "export", "1", "-o", file(std::string(c.name) + ".csv").string()}}) {
      SCOPED_TRACE(args[1]);
      const Result r = run(args);
      EXPECT_EQ(r.status, 4) << r.out;
      // Standard output stays empty, without even a header, so a script cannot take the failure
      // for an empty list.
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(lineCount(r.err), 1u) << r.err;
      EXPECT_TRUE(contains(r.err, logFile().string())) << r.err;
      EXPECT_TRUE(contains(r.err, c.says)) << r.err;
    }
    EXPECT_EQ(namesIn(logFile().parent_path()), names) << "nothing moved aside, no -wal, -shm or -journal";
    if (fs::is_regular_file(logFile())) {
      EXPECT_EQ(bytesOf(logFile()), bytes) << "not a byte changed";
    }
  }
  // The same with --log naming the file.
  const Result named = run({"log", "sessions", "--log", logFile().string()});
  EXPECT_EQ(named.status, 4);
  EXPECT_TRUE(contains(named.err, "a FIFO")) << named.err;
}

TEST_F(CliFaultsTest, LogVerbs_AMissingFolderIsAnError_AMissingLogAnEmptyList) {
  // With --log a missing folder is an error that names the folder. A missing file in an existing
  // folder, as further below, is just a log not yet begun.
  const Result folder = run({"log", "sessions", "--log", (home.path() / "no-such" / "log.sqlite").string()});
  EXPECT_EQ(folder.status, 4);
  EXPECT_TRUE(contains(folder.err, "the folder " + (home.path() / "no-such").string())) << folder.err;
  EXPECT_EQ(folder.out, "");

  // Nothing logged yet: an empty list, and no log made for it.
  const Result none = run({"log", "downloads"});
  EXPECT_EQ(none.status, 0) << none.err;
  // The header is printed without any row, so a reader of the columns needs no special case for an
  // empty log.
  EXPECT_EQ(none.out, "id\tsession\tstarted\tended\tmemory\tasked\tstored\tend\tport\n");
  // Not even the folder is made: asking for a list must leave the home as it was.
  EXPECT_FALSE(fs::exists(logFile().parent_path()));
  const Result noFile = run({"log", "sessions", "--log", (home.path() / "log.sqlite").string()});
  EXPECT_EQ(noFile.status, 0) << noFile.err;
  EXPECT_EQ(lineCount(noFile.out), 1u);
}

TEST_F(CliFaultsTest, LogVerbs_ReadAUsableLogWithoutAChange) {
  startSim();
  ASSERT_EQ(run({"download", "C", "--fast", "-o", file("c.csv").string()}).status, 0);
  ASSERT_TRUE(fs::exists(logFile()));
  // Taken after the download, which is meant to write to the log, and before the verbs that may
  // only read.
  const auto names = namesIn(logFile().parent_path());
  const auto bytes = bytesOf(logFile());
  const Result downloads = run({"log", "downloads"});
  EXPECT_EQ(downloads.status, 0) << downloads.err;
  ASSERT_EQ(run({"log", "export", firstId(downloads.out), "-o", file("again.csv").string()}).status, 0);
  // The export from the log must match the file written during the download byte for byte, which
  // ties what was stored to what was shown.
  EXPECT_EQ(slurp(file("again.csv")), slurp(file("c.csv")));
  EXPECT_EQ(namesIn(logFile().parent_path()), names);
  EXPECT_EQ(bytesOf(logFile()), bytes);
}

// Compares the lines printed live with the same session exported later, so a time taken while
// storing or exporting instead of while reading would show up.
TEST_F(CliFaultsTest, LogExportSession_TheLiveReadingsAsTheyWereShown) {
  startSim();
  const Result live = run({"live", "--count", "5", "--interval", "200"});
  ASSERT_EQ(live.status, 0) << live.err;
  const auto lines = linesOf(live.out);
  // The header and five readings. The exported file has the same shape, so line i here and row i
  // there are the same reading.
  ASSERT_EQ(lines.size(), 6u) << live.out;
  const Result sessions = run({"log", "sessions"});
  const std::string id = firstId(sessions.out);
  ASSERT_FALSE(id.empty()) << sessions.out;

  const Result exported = run({"log", "export", id, "--session", "-o", file("s.csv").string()});
  ASSERT_EQ(exported.status, 0) << exported.err;
  EXPECT_EQ(exported.out, file("s.csv").string() + "\n");
  const auto csv = testing::readCsvBack(file("s.csv").string());
  ASSERT_EQ(csv.rows.size(), 6u) << csv.raw;
  EXPECT_EQ(csv.rows[0], (std::vector<std::string>{"日期", "时间", "内阻", "单位", "电压(V)", "温度(℃)", "判定结果"}));
  for (std::size_t i = 1; i < lines.size(); ++i) {
    // time,time_ms,resistance_mohm,voltage_v,temperature_c,verdict
    std::vector<std::string> f;
    // Cuts a trailing '\r' if there is one; without it find gives npos and substr keeps the whole
    // line.
    std::string line = lines[i].substr(0, lines[i].find('\r'));
    // A plain split at commas that keeps empty fields, so five commas give six fields. For the
    // last field comma is npos and substr takes what is left. Quotes are not handled, as these
    // columns hold none.
    for (std::size_t at = 0;;) {
      const std::size_t comma = line.find(',', at);
      f.push_back(line.substr(at, comma - at));
      if (comma == std::string::npos) break;
      at = comma + 1;
    }
    ASSERT_EQ(f.size(), 6u) << lines[i];
    const log::TimeMs at = std::stoll(f[1]);
    EXPECT_EQ(csv.rows[i][0], localDateText(at));
    EXPECT_EQ(csv.rows[i][1], localTimeText(at)) << "the reading's own host time";
    // A reading without a verdict is exported as a single blank, not as an empty cell.
    EXPECT_EQ(csv.rows[i][6], f[5].empty() ? " " : f[5]);
  }
  // An unknown session is a failure that names its number, not an export without rows.
  const Result none = run({"log", "export", "999", "--session"});
  EXPECT_EQ(none.status, 4);
  EXPECT_TRUE(contains(none.err, "no session 999")) << none.err;
}

TEST_F(CliFaultsTest, LogExport_AReadErrorMidwayPublishesNothingAndSaysWhatFailed) {
  const fs::path big = file("big.sqlite");
  const testing::DamagedLog damaged = testing::makeLogWithDamagedPage(big.string(), 0.2);
  // Makes sure there are readings in the log; an empty one might be exported without ever meeting
  // the damaged page.
  ASSERT_GT(damaged.readings, 0);
  const std::string id = std::to_string(damaged.session);
  struct Case {
    const char* name;
    std::vector<std::string> output;  // the -o option, if any
    fs::path file;                    // the file that must not appear
  };
  // Three ways to write a file: a CSV, a workbook, and a workbook under a number the program
  // chooses itself. In each, the file may appear only once it is complete.
  const Case cases[] = {
      {"csv", {"-o", file("out.csv").string()}, file("out.csv")},
      {"workbook", {"-o", file("out.xlsx").string()}, file("out.xlsx")},
      {"numbered", {}, exportFolder() / "Data1.xlsx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"log", "export", id, "--session", "--log", big.string()};
    args.insert(args.end(), c.output.begin(), c.output.end());
    // Listed anew for each case, so that a scratch file left by one case is not blamed on the
    // next.
    const auto before = namesIn(home.path());
    const Result r = run(args);
    EXPECT_EQ(r.status, 4);
    EXPECT_EQ(r.out, "") << "no path printed as if it had been written";
    EXPECT_EQ(lineCount(r.err), 1u) << r.err;
    // The message names the step that failed and ends in SQLite's own text for a corrupt database.
    EXPECT_TRUE(contains(r.err, "measurement log: read readings: database disk image is malformed")) << r.err;
    EXPECT_TRUE(contains(r.err, "nothing written")) << r.err;
    EXPECT_FALSE(fs::exists(c.file));
    // The numbered file's folder may be made; it stays empty.
    auto after = namesIn(home.path());
    // Erasing a name that is not in the set does nothing, so this holds whether or not the folder
    // was made.
    after.erase(exportFolder().filename().string());
    EXPECT_EQ(after, before) << "no scratch file left";
    if (fs::exists(exportFolder())) {
      EXPECT_TRUE(namesIn(exportFolder()).empty());
    }
  }
  // To standard output the rows before the damage are out already; the failure is still said.
  const Result out = run({"log", "export", id, "--session", "--log", big.string(), "-o", "-"});
  // Rows already sent to standard output cannot be taken back, so only the status and the message
  // are checked here, not the output.
  EXPECT_EQ(out.status, 4);
  EXPECT_TRUE(contains(out.err, "database disk image is malformed")) << out.err;
}

// Changes the raw reply but not the values stored beside it. SQLite sees a well-formed file, and
// only a comparison of the two within the record can find the difference.
TEST_F(CliFaultsTest, LogExport_AStoredValueThatNoLongerMatchesItsReplyIsDamageNamedByRecord) {
  startSim();
  ASSERT_EQ(run({"download", "C", "--fast", "-o", file("c.csv").string()}).status, 0);
  const std::string id = firstId(run({"log", "downloads"}).out);
  // One byte of record 7's stored reply changed on the disk, as a failing disk changes one:
  // the file's own checks find nothing wrong.
  std::vector<std::uint8_t> raw;
  {
    // The block closes the database before the file is read and rewritten as plain bytes, so no
    // open connection works on it meanwhile.
    auto db = log::sqlite::Database::open(logFile().string());
    auto q = log::sqlite::Statement::prepare(db.value, "SELECT raw FROM record WHERE number = 7", "find the record");
    ASSERT_TRUE(q.ok() && q.value.step().value);
    raw = q.value.blob(0);
    q.value.reset();
  }
  // Fixes the length, so that the offset of the resistance used below lies inside the reply.
  ASSERT_EQ(raw.size(), layout::record::kSize);
  auto bytes = bytesOf(logFile());
  // Finds the reply in the file by its content, which needs it to be stored in one piece. The cast
  // matters where char is signed: a byte 0x9B would be -101 there and never equal 155.
  const auto at = std::search(bytes.begin(), bytes.end(), raw.begin(), raw.end(),
                              [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
  // Must hold before the byte is changed, as writing through end() is undefined. XOR flips a
  // single bit, so the value surely differs afterwards: 0x10 would become 0x14.
  ASSERT_NE(at, bytes.end());
  *(at + static_cast<std::ptrdiff_t>(layout::record::kResistance)) ^= 0x04;
  {
    // Writes the bytes back at the same length, so page positions in the database stay as they
    // were.
    std::ofstream(logFile(), std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  ASSERT_EQ(run({"log", "downloads"}).status, 0) << "the file itself is sound";

  const Result r = run({"log", "export", id, "-o", file("c-again.xlsx").string()});
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.out, "");
  // The message gives the record's number, so the user learns which reading is bad, and no
  // workbook is left.
  EXPECT_TRUE(contains(r.err, "records 7 do not match their raw reply")) << r.err;
  EXPECT_FALSE(fs::exists(file("c-again.xlsx")));
}

// On Linux /dev/full can be opened, but each write to it fails for lack of space. With buffered
// output the failure may not show until the buffer is flushed, so a program that does not check at
// its end would return 0.
TEST_F(CliFaultsTest, AFullStandardOutputIsExit4WithALine) {
  startSim();
  // Run with a normal output first, so that the log holds a session and the listings below have a
  // row to print.
  ASSERT_EQ(run({"counts"}).status, 0) << "a log with a session in it";
  // Covers listings from the log, a device query, the port list and continuous output, which reach
  // standard output in different situations.
  const std::vector<std::string> commands[] = {
      {"log", "sessions"}, {"log", "downloads"}, {"counts"}, {"ports"}, {"live", "--count", "2", "--interval", "200"},
  };
  for (const auto& args : commands) {
    SCOPED_TRACE(args[0] + " " + (args.size() > 1 ? args[1] : ""));
    const Result r = runInto("/dev/full", args);
    EXPECT_EQ(r.status, 4) << r.err;
    EXPECT_TRUE(contains(r.err, "cannot write standard output: No space left on device")) << r.err;
    EXPECT_EQ(lineCount(r.err), 1u) << r.err;
  }
}

// A disk that fills up under the workbook (its own small file system, mounted in a mount
// namespace of the run's own): libxlsxwriter's own messages stay out of standard error.
TEST_F(CliFaultsTest, AFullDiskUnderAWorkbookIsOurOneLineAlone) {
  const fs::path full = file("full");
  fs::create_directories(full);
  const auto probe = file("unshare.err");
  // Tries the mount before the real run. -r makes the user root within a new user namespace and -m
  // gives it its own mounts, so no privileges are needed and the mount vanishes with the process.
  SimProcess check("/usr/bin/unshare",
                   {"-rm", "/bin/sh", "-c", "mount -t tmpfs -o size=64k none \"$0\"", full.string()}, probe);
  // waitExit gives an empty optional on a timeout; that also differs from 0, so a hanging probe
  // skips the test instead of failing it.
  if (!check.started() || check.waitExit(kWaitMs) != 0)
    GTEST_SKIP() << "no mount namespace for a small file system here: " << slurp(probe);

  // A session of a few thousand readings: a workbook far larger than the file system.
  {
    // The block closes the log before the program reads it. The log is new, so its first session
    // has the ID 1 that the command below names.
    auto opened = log::openSqliteLog(logFile().string(), 0);
    ASSERT_TRUE(opened.log) << opened.detail;
    const auto s = opened.log->beginSession({1'700'000'000'000, "COM1", ""}).value;
    // One encoded reply is taken in once and stored 6000 times with times 1 ms apart. The 64 KiB
    // disk leaves fewer than 11 bytes for each of them.
    const auto raw = encodeLiveReply(1, LiveFields{});
    RxBuffer buf{};
    ASSERT_TRUE(takeIn(buf, raw.data(), raw.size()));
    for (int i = 0; i < 6000; ++i)
      ASSERT_TRUE(opened.log->appendReading(s, log::liveReadingOf(buf, raw.size(), 1'700'000'000'000 + i)).ok());
  }
  const fs::path out = full / "big.xlsx";
  // Here "$0" is the program, "$1" the folder and "$2" the workbook. The mount must come before
  // exec, in the same namespace. The test itself stays outside it, so it judges by status and
  // messages and cannot look at the file.
  const std::string script = "mount -t tmpfs -o size=64k none \"$1\" && exec \"$0\" log export 1 --session -o \"$2\"";
  const auto errFile = file("full.err");
  SimProcess shell("/usr/bin/unshare",
                   {"-rm", "/bin/sh", "-c", script, VARNODEK_CLI_BINARY, full.string(), out.string()}, errFile);
  ASSERT_TRUE(shell.started());
  while (shell.readLine(kWaitMs)) {
  }
  EXPECT_EQ(shell.waitExit(kWaitMs), 4);
  const std::string err = slurp(errFile);
  // A second line, whoever printed it, would fail here; the check for "[ERROR]" then names the
  // library's own kind of message.
  EXPECT_EQ(lineCount(err), 1u) << err;
  EXPECT_TRUE(err.starts_with("varnodek-cli: cannot write " + out.string() + ": No space left on device")) << err;
  EXPECT_FALSE(contains(err, "[ERROR]")) << err;
}

TEST_F(CliFaultsTest, ALineGivenByItsDeviceIsLoggedWithThatDevice) {
  sim =
      std::make_unique<SimProcess>(std::vector<std::string>{"--wire", "--records", kRecords}, home.path() / "sim.log");
  ASSERT_TRUE(sim->started());
  // A simulator without a slot: its pseudo-terminal is known only by its path.
  const std::optional<std::string> line = sim->readLine(kWaitMs);
  ASSERT_TRUE(line) << sim->log();
  // Takes the last word of the simulator's line as the device path. If the format changed, the
  // check for "/dev/" below would stop the test before a wrong name is used.
  const std::string device = line->substr(line->rfind(' ') + 1);
  ASSERT_TRUE(device.starts_with("/dev/")) << *line;
  const Result counts = run({"counts", "--device", device});
  ASSERT_EQ(counts.status, 0) << counts.err;
  const auto listed = linesOf(run({"log", "sessions"}).out);
  // The header and the one session made by counts; the listing itself adds none.
  ASSERT_EQ(listed.size(), 2u);
  // Without a port name the device path stands in both columns, the port's and the device's,
  // rather than an invented COM number.
  EXPECT_TRUE(contains(listed[1], "\t" + device + "\t" + device + "\t")) << listed[1];
  EXPECT_FALSE(contains(listed[1], "COM1")) << listed[1];
}

TEST_F(CliFaultsTest, ListingsShowStoredControlCharactersEscaped) {
  {
    auto opened = log::openSqliteLog(logFile().string(), 0);
    ASSERT_TRUE(opened.log) << opened.detail;
    // Written straight into the log, since a port name typed on the command line need not get this
    // far. "\a" is the byte 0x07 and "\x1b[31m" would turn a terminal's text red.
    ASSERT_TRUE(opened.log->beginSession({1, "COM\a1", "/dev/tty\x1b[31mUSB0\\"}).ok());
    // The literal is split after \x9B, because a hex escape takes every hex digit that follows and
    // would swallow the "2". The bytes C2 9B are U+009B, a control character that some terminals
    // treat like ESC [.
    ASSERT_TRUE(opened.log
                    ->beginSortSession({"crate\t7\r\n\xC2\x9B"
                                        "2J",
                                        "{}", 2})
                    .ok());
  }
  const Result sessions = run({"log", "sessions"});
  ASSERT_EQ(sessions.status, 0) << sessions.err;
  // The stored backslash is doubled, so a name that really contains the text \x07 cannot be
  // confused with an escaped bell.
  EXPECT_TRUE(contains(sessions.out, "\tCOM\\x071\t/dev/tty\\x1B[31mUSB0\\\\\t")) << sessions.out;
  const Result sorting = run({"log", "sorting"});
  ASSERT_EQ(sorting.status, 0) << sorting.err;
  EXPECT_TRUE(contains(sorting.out, "\tcrate\\x097\\x0D\\x0A\\u009B2J\t")) << sorting.out;
  // Tab and newline are allowed because the listing uses them itself. The cast keeps the bytes of
  // UTF-8 characters from counting as negative where char is signed.
  for (const std::string& out : {sessions.out, sorting.out})
    for (const char c : out) EXPECT_TRUE(c == '\t' || c == '\n' || static_cast<unsigned char>(c) >= 0x20) << int(c);
}

// Another program holds the log's write lock longer than the busy timeout while readings
// come in: every reading is printed with its own time and every one reaches the log.
TEST_F(CliFaultsTest, Live_ALockHeldPastTheBusyTimeout_NoReadingLostNoTimeFrozen) {
  startSim();
  // Makes the log before the live run. It also leaves a session of its own, which is why the query
  // below picks the newest one.
  ASSERT_EQ(run({"counts"}).status, 0) << "the log exists";
  // 45 readings at 200 ms take about 9 s. The lock comes after the first five and lasts 7 s, so
  // readings arrive before, during and after it.
  constexpr int kReadings = 45;
  const auto errFile = file("live.err");
  SimProcess cli(VARNODEK_CLI_BINARY, {"live", "--count", std::to_string(kReadings), "--interval", "200"}, errFile);
  ASSERT_TRUE(cli.started());
  std::vector<std::string> lines;
  // The header and five readings: the run is under way before the lock is taken.
  for (int i = 0; i < 6; ++i) {
    const auto line = cli.readLine(kWaitMs);
    ASSERT_TRUE(line) << slurp(errFile);
    lines.push_back(*line);
  }
  // 7 s: past the 5 s the first write waits, and a few retries after it.
  const std::string holder =
      "import sqlite3, sys, time\n"
      "c = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
      "c.execute('BEGIN IMMEDIATE')\n"
      "print('held', flush=True)\n"
      "time.sleep(7)\n"
      "c.execute('ROLLBACK')\n"
      "print('free', flush=True)\n";
  // A process of its own, as SQLite's locks are meant to be held between programs. BEGIN IMMEDIATE
  // takes the write lock at once without writing anything.
  SimProcess lock(VARNODEK_SYSTEM_PYTHON, {"-c", holder, logFile().string()}, file("holder.err"));
  ASSERT_TRUE(lock.started());
  // Waits until the lock is really held; without this the rest of the readings might be stored
  // before it.
  ASSERT_EQ(lock.readLine(kWaitMs), std::optional<std::string>("held")) << slurp(file("holder.err"));
  while (const auto line = cli.readLine(kWaitMs)) lines.push_back(*line);
  EXPECT_EQ(cli.waitExit(kWaitMs), 0) << slurp(errFile);
  EXPECT_EQ(slurp(errFile), "") << "a busy log is not a failure";
  // Shows that the holder came to its regular end; had it died early, the lock would have been
  // gone too soon and the test would prove little.
  EXPECT_EQ(lock.readLine(kWaitMs), std::optional<std::string>("free"));
  EXPECT_EQ(lock.waitExit(kWaitMs), 0);

  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kReadings + 1));
  std::vector<long long> printed;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    // Takes the second field, time_ms, from between the first two commas: in "10:00:00,1700,21" a
    // is 8, and four characters from position 9 give 1700.
    const std::size_t a = lines[i].find(',');
    printed.push_back(std::stoll(lines[i].substr(a + 1, lines[i].find(',', a + 1) - a - 1)));
  }
  // Strictly rising: readings stamped only once the lock was gone, or with one held time, would
  // show equal neighbours.
  for (std::size_t i = 1; i < printed.size(); ++i) EXPECT_GT(printed[i], printed[i - 1]) << "line " << i + 1;

  // Every reading in the log, with the time it was printed with.
  auto db = log::sqlite::Database::open(logFile().string());
  // The order of the IDs is the order of storing, so the comparison below also finds readings that
  // were kept back and then written in the wrong order.
  auto q = log::sqlite::Statement::prepare(
      db.value, "SELECT host_ms FROM reading WHERE session_id = (SELECT max(id) FROM session) ORDER BY id",
      "the readings");
  ASSERT_TRUE(q.ok());
  std::vector<long long> logged;
  // The loop also ends at a read error. The list is then too short and the comparison fails, so no
  // separate check is needed.
  for (auto row = q.value.step(); row.ok() && row.value; row = q.value.step()) logged.push_back(q.value.int64(0));
  q.value.reset();
  EXPECT_EQ(logged, printed);
}

// The log file deleted while live readings come in: said in one line, and the rest of the
// readings go into a new log at the same path.
TEST_F(CliFaultsTest, Live_TheLogDeletedMidRun_ANewLogAtItsPathTakesTheRest) {
  startSim();
  constexpr int kReadings = 20;
  const auto errFile = file("live-gone.err");
  SimProcess cli(VARNODEK_CLI_BINARY, {"live", "--count", std::to_string(kReadings), "--interval", "200"}, errFile);
  ASSERT_TRUE(cli.started());
  std::vector<std::string> lines;
  // The header and four readings, so the log is in use when it is deleted.
  for (int i = 0; i < 5; ++i) {
    const auto line = cli.readLine(kWaitMs);
    ASSERT_TRUE(line) << slurp(errFile);
    lines.push_back(*line);
  }
  // On POSIX systems an open file that is removed stays usable through its handle. Writes would go
  // on without an error into a file nobody can reach, so the program has to look at the path to
  // notice.
  ASSERT_TRUE(fs::remove(logFile()));
  while (const auto line = cli.readLine(kWaitMs)) lines.push_back(*line);
  EXPECT_EQ(cli.waitExit(kWaitMs), 0) << slurp(errFile);
  const std::string err = slurp(errFile);
  // Compared as a whole, so neither a second message nor a repetition for each later reading is
  // allowed.
  EXPECT_EQ(err, "varnodek-cli: measurement log: " + logFile().string() +
                     " was deleted or replaced while in use; a new log is started there\n");
  // Printing does not depend on the log: the header and 20 readings come out although the file was
  // lost on the way.
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kReadings + 1));

  std::vector<long long> printed;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::size_t a = lines[i].find(',');
    printed.push_back(std::stoll(lines[i].substr(a + 1, lines[i].find(',', a + 1) - a - 1)));
  }
  auto db = log::sqlite::Database::open(logFile().string());
  // No session is picked here, as the new log holds nothing but this run.
  auto q = log::sqlite::Statement::prepare(db.value, "SELECT host_ms FROM reading ORDER BY id", "the readings");
  ASSERT_TRUE(q.ok());
  std::vector<long long> logged;
  for (auto row = q.value.step(); row.ok() && row.value; row = q.value.step()) logged.push_back(q.value.int64(0));
  q.value.reset();
  // The readings from the one that found the file gone to the last, each once.
  ASSERT_GE(logged.size(), static_cast<std::size_t>(kReadings - 5 - 1)) << "only those before the deletion are gone";
  // The log must equal the end of the printed list: 16 stored readings have to be the last 16 of
  // the 20, without a gap, a repeat or a change in order.
  EXPECT_EQ(logged, std::vector<long long>(printed.end() - static_cast<std::ptrdiff_t>(logged.size()), printed.end()));
}

}  // namespace
}  // namespace varnodek::cli_test
