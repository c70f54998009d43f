// varnodek-cli as a script runs it, against varnodek-sim --wire on COM1 in a home of its
// own: each command's main path, and the failure paths with their exit codes and messages.
#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "export/workbook_export.h"
#include "serial/serial_comm.h"
#include "sim/instrument.h"
#include "cli_fixture.h"
#include "support/csv_readback.h"
#include "support/pty.h"
#include "support/sim_process.h"
#include "support/workbook_readback.h"
#include "log/sqlite_db.h"
#include "log/sqlite_log.h"
#include "protocol/frames.h"
#include "table/history_cells.h"
#include "workbench/workbench_fixture.h"

namespace varnodek::cli_test {
namespace {

// --- main paths ---

TEST_F(CliTest, Counts_OneLineAMemory) {
  // The simulator holds 3 records in A and 40 in C (kRecords), so every other memory must still be
  // listed, with a zero. The exact match also fixes the order A to J.
  startSim();
  const Result r = run({"counts"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "A 3\nB 0\nC 40\nD 0\nE 0\nF 0\nG 0\nH 0\nI 0\nJ 0\n");
  EXPECT_EQ(r.err, "");
}

// The simulator and windowsWorkbookOfC() take memory C's records from the same generator, so the
// downloaded workbook can be compared with one built in this process without any serial line.
TEST_F(CliTest, FastDownloadToAWorkbook_HasTheCellsOfTheWindowsExport) {
  startSim();
  const Result r = run({"download", "C", "-o", file("c.xlsx").string(), "--fast"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, file("c.xlsx").string() + "\n");
  // No progress bar: standard error is a file here.
  EXPECT_EQ(r.err, "");
  // Both workbooks are read back and their cell dumps compared, rather than the bytes of the two
  // files.
  const auto cli = testing::readBack(file("c.xlsx").string());
  const auto window = testing::readBack(windowsWorkbookOfC().string());
  ASSERT_EQ(cli.status, 0) << cli.raw;
  EXPECT_EQ(cli.raw, window.raw);
  // One heading row and 40 records of ten columns each: 41 * 10 = 410 cells.
  EXPECT_EQ(cli.cells.size(), static_cast<std::size_t>((kRecordsC + 1) * 10));
}

// Three downloads share one simulator: a lower-case memory letter to a named CSV, the same memory
// to standard output, and one with no -o at all.
TEST_F(CliTest, DownloadAsCsv_ToAFileOrStandardOutput_AndNumberedWorkbookByDefault) {
  startSim();
  // At the classic pace, the default.
  const Result toFile = run({"download", "c", "-o", file("c.csv").string()});
  ASSERT_EQ(toFile.status, 0) << toFile.err;
  const auto csv = testing::readCsvBack(file("c.csv").string());
  ASSERT_EQ(csv.rows.size(), static_cast<std::size_t>(kRecordsC + 1)) << csv.raw;
  EXPECT_TRUE(csv.bom);
  EXPECT_EQ(csv.rows[0].front(), "编号");
  // Records are numbered from 1 and the heading takes row 0, so record 40 is the last of the 41
  // rows.
  const RecordTexts last = sim::recordTextsFor(sim::kDefaultSeed, kMemoryC, kRecordsC);
  EXPECT_EQ(csv.rows.back(), std::vector<std::string>(last.begin(), last.end()));

  const Result toStdout = run({"download", "C", "-o", "-", "--no-log", "--fast"});
  ASSERT_EQ(toStdout.status, 0) << toStdout.err;
  std::string fileText = slurp(file("c.csv"));
  // The records do not change between downloads, so pace and --no-log must make no difference to
  // the text. run() puts back the newline after each line it reads, which lets the whole output be
  // compared with the file.
  EXPECT_EQ(toStdout.out, fileText);

  const Result numbered = run({"download", "A"});
  ASSERT_EQ(numbered.status, 0) << numbered.err;
  // The home is new for this test and the earlier downloads went elsewhere, so the export folder
  // has no numbered workbook yet and the first number is 1.
  EXPECT_EQ(numbered.out, (exportFolder() / "Data1.xlsx").string() + "\n");
  EXPECT_TRUE(std::filesystem::exists(exportFolder() / "Data1.xlsx"));
}

TEST_F(CliTest, Live_CountReadingsAsCsvAndJsonLines_LoggedAsInTheWindow) {
  startSim();
  const Result csv = run({"live", "--count", "3", "--interval", "300"});
  ASSERT_EQ(csv.status, 0) << csv.err;
  std::vector<std::string> lines;
  // Cuts the output at each newline and drops a tail without one. For "a\nb\n" it finds 1 and
  // pushes "a", goes on from 2, finds 3 and pushes "b", then finds nothing from 4 and ends.
  for (std::size_t at = 0, nl; (nl = csv.out.find('\n', at)) != std::string::npos; at = nl + 1)
    lines.push_back(csv.out.substr(at, nl - at));
  // The heading and three readings make four lines.
  ASSERT_EQ(lines.size(), 4u) << csv.out;
  // The CSV ends its lines with \r\n and the split above removes only \n, so the \r is still
  // there.
  EXPECT_EQ(lines[0], "time,time_ms,resistance_mohm,voltage_v,temperature_c,verdict\r");
  // Five commas separate the six columns named in the heading.
  for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_EQ(std::count(lines[i].begin(), lines[i].end(), ','), 5);

  const Result json = run({"live", "--count", "2", "--format", "jsonl", "--interval", "300"});
  ASSERT_EQ(json.status, 0) << json.err;
  // JSON lines carry no heading, so two readings give exactly two lines.
  EXPECT_EQ(std::count(json.out.begin(), json.out.end(), '\n'), 2);
  EXPECT_TRUE(contains(json.out, "\"time_ms\":")) << json.out;
  EXPECT_TRUE(contains(json.out, "\"resistance_mohm\":")) << json.out;

  // The readings went to the log: five of them over two sessions.
  const Result sessions = run({"log", "sessions"});
  ASSERT_EQ(sessions.status, 0) << sessions.err;
  // A session's line ends with its reading count and a zero. The sessions are told apart by their
  // counts, 3 and 2, so their order in the list does not matter.
  EXPECT_TRUE(contains(sessions.out, "\t3\t0\n")) << sessions.out;
  EXPECT_TRUE(contains(sessions.out, "\t2\t0\n")) << sessions.out;
}

TEST_F(CliTest, Live_CtrlC_StopsCleanlyWithExitZero) {
  startSim();
  const auto errFile = file("live.err");
  // Started directly and not through run(), which reads until the output ends: without --count the
  // command goes on until it is interrupted.
  SimProcess cli(VARNODEK_CLI_BINARY, {"live", "--interval", "200"}, errFile);
  ASSERT_TRUE(cli.started());
  ASSERT_TRUE(cli.readLine(kWaitMs).has_value());  // the header
  ASSERT_TRUE(cli.readLine(kWaitMs).has_value());  // a reading
  ASSERT_TRUE(cli.interrupt());
  // waitExit() gives an optional, and an empty one does not equal 0, so a program that fails to
  // exit in time fails here too.
  EXPECT_EQ(cli.waitExit(kWaitMs), 0) << slurp(errFile);
  EXPECT_EQ(slurp(errFile), "");
}

TEST_F(CliTest, Live_CtrlCBeforeAnInstrumentAnswers_StopsAtOnceWithExitZero) {
  startSim({"--silent"});
  const auto errFile = file("live-silent.err");
  // Long enough that only the interrupt can end it within the wait below.
  SimProcess cli(VARNODEK_CLI_BINARY, {"live", "--port", "COM1", "--timeout", "600"}, errFile);
  ASSERT_TRUE(cli.started());
  // Let it open the port and send its first link request.
  ASSERT_TRUE(QTest::qWaitFor([&] { return contains(sim->log(), "in  "); }, kWaitMs)) << sim->log();
  ASSERT_TRUE(cli.interrupt());
  // A shorter wait than the shared 120 s, because the stop has to come from the interrupt and not
  // from the command's own timeout.
  EXPECT_EQ(cli.waitExit(30000), 0) << slurp(errFile);
  EXPECT_EQ(slurp(errFile), "");
}

TEST_F(CliTest, SetClock_SucceedsOrNamesTheRefusedStep) {
  startSim();
  const Result ok = run({"set-clock"});
  EXPECT_EQ(ok.status, 0) << ok.err;
  // Only the start is compared, since the rest depends on when the test runs.
  EXPECT_TRUE(ok.out.starts_with("clock set to 20")) << ok.out;

  // The first simulator must be gone before the second starts. startSim() creates the new process
  // before its assignment releases the old one, and both use slot 1 and the same log file.
  sim->stop(kWaitMs);
  startSim({"--refuse-clock-step", "1"});
  const Result refused = run({"set-clock", "--port", "COM1"});
  EXPECT_EQ(refused.status, 3);
  EXPECT_TRUE(contains(refused.err, "refused step 1 (day and hour)")) << refused.err;
}

// varnodek-cli log sorting lists what the workbench kept, and log export --sorting writes
// the workbench's own table: the same sheets, headers, verdict texts and cells as the
// window's export of that session.
TEST_F(CliTest, LogSortingAndExportSortingWriteTheWorkbenchsTable) {
  // No simulator is needed: the test fills the log itself, at the path where the program will look
  // because the fixture points XDG_DATA_HOME into this home. The opened log is declared before the
  // controller, which is given only a raw pointer to it, and so outlives it.
  auto opened = log::openSqliteLog((home.path() / "data" / "varnodek" / "log.sqlite").string(), 0);
  ASSERT_NE(opened.log, nullptr) << opened.detail;
  testing::RecordingWorkbenchView view;
  WorkbenchController bench(view);
  bench.setLog(opened.log.get());
  bench.newSession(sorting::exampleProfiles()[0]);
  const auto reading = [&](std::uint16_t resistance, std::uint16_t voltage, std::uint8_t verdict) {
    bench.liveReading(testing::liveSample(resistance, voltage, verdict));
  };
  // One entry for each cell, in capture order. Only the second has verdict 2, which the check of
  // G3 below relies on.
  const struct {
    std::uint16_t microOhm, millivolt;
    std::uint8_t verdict;
  } crate[] = {{21000, 4180, 1}, {22000, 4170, 2}, {23000, 4175, 3}, {24000, 4190, 1}, {31000, 3950, 1}};
  // Each cell is one overload reading followed by three equal readings. The 20 samples must give
  // five captures, one a round, and not one for each reading.
  for (const auto& c : crate) {
    reading(kRawOverload, kRawVoltageOverload, 0);
    for (int i = 0; i < 3; ++i) reading(c.microOhm, c.millivolt, c.verdict);
  }
  ASSERT_EQ(bench.cells().size(), 5u);
  ASSERT_TRUE(bench.buildPack({"A"}, {2, 2}).result.ok());
  // The controller's own exports are written first and serve as the expected result for the
  // program's exports of the same session.
  const ExportResult book = bench.exportWorkbook(home.path() / "bench");
  const ExportResult csv = bench.exportCsv(home.path() / "bench");
  ASSERT_TRUE(book.ok && csv.ok);
  const std::string id = std::to_string(*bench.sessionId());

  const Result listed = run({"log", "sorting"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  EXPECT_TRUE(listed.out.starts_with("id\tname\tstarted\tfinished\tcaptures\tprofile\tpacks\n")) << listed.out;
  EXPECT_TRUE(contains(listed.out, id + "\t" + bench.sessionName().toStdString() + "\t")) << listed.out;
  // The two tabs together are the empty finished column, as this session is never ended. Then come
  // 5 captures, the profile's name and the one pack built above.
  EXPECT_TRUE(contains(listed.out, "\t\t5\t" + sorting::exampleProfiles()[0].name + "\t1\n")) << listed.out;

  const Result exported = run({"log", "export", "--sorting", id, "-o", file("s.xlsx").string()});
  ASSERT_EQ(exported.status, 0) << exported.err;
  const testing::Readback mine = testing::readBack(file("s.xlsx").string());
  const testing::Readback window = testing::readBack(book.path.string());
  ASSERT_EQ(window.status, 0) << window.raw;
  EXPECT_EQ(mine.sheets, (std::vector<std::string>{"电池", "统计", "分组"}));
  EXPECT_EQ(mine.raw, window.raw) << "the window's workbook, cell for cell";
  EXPECT_EQ(mine.cellsBySheet.at("电池").at("A1").value, "电池编号");
  // Row 1 holds the headings and row 2 the first cell, so row 3 is the second cell, whose verdict
  // was 2.
  EXPECT_EQ(mine.cellsBySheet.at("电池").at("G3").value, "WARNING");

  const Result asCsv = run({"log", "export", "--sorting", id, "-o", file("s.csv").string()});
  ASSERT_EQ(asCsv.status, 0) << asCsv.err;
  // CSV is plain text, so here the two files must agree byte for byte.
  EXPECT_EQ(slurp(file("s.csv")), slurp(csv.path));
  const Result toOut = run({"log", "export", "--sorting", id, "-o", "-"});
  ASSERT_EQ(toOut.status, 0) << toOut.err;
  EXPECT_TRUE(contains(toOut.out, "B01-0002,")) << toOut.out;

  const Result none = run({"log", "export", "--sorting", "999"});
  EXPECT_EQ(none.status, 4);
  EXPECT_TRUE(contains(none.err, "no sorting session 999")) << none.err;
  {
    // Opened in a block of its own so that this connection ends before the next command reads the
    // log.
    auto db = log::sqlite::Database::open((home.path() / "data" / "varnodek" / "log.sqlite").string());
    ASSERT_TRUE(db.ok());
    // A lone x is not valid JSON, so the stored profile can no longer be parsed. The update has no
    // WHERE clause, but this log holds just the one session.
    ASSERT_TRUE(db.value.exec("UPDATE sort_session SET profile_json = 'x'", "test").ok());
  }
  const Result unreadable = run({"log", "export", "--sorting", id, "-o", file("t.xlsx").string()});
  EXPECT_EQ(unreadable.status, 4);
  EXPECT_TRUE(contains(unreadable.err, "grade profile cannot be read")) << unreadable.err;
  // The refusal must not leave an empty or partial workbook behind.
  EXPECT_FALSE(std::filesystem::exists(file("t.xlsx")));
}

TEST_F(CliTest, Log_ListsAndExportsADownloadAsTheWindowDoes) {
  startSim();
  ASSERT_EQ(run({"download", "C", "--fast", "-o", file("first.xlsx").string()}).status, 0);
  const Result downloads = run({"log", "downloads", "--text", "C"});
  ASSERT_EQ(downloads.status, 0) << downloads.err;
  EXPECT_TRUE(downloads.out.starts_with("id\tsession\tstarted\tended\tmemory\tasked\tstored\tend\tport\n"));
  EXPECT_TRUE(contains(downloads.out, "\tC\t40\t40\tcomplete\tCOM1\n")) << downloads.out;
  // Takes the first field of the first row under the heading: the text between the first newline
  // and the next tab. With the newline at 60 and the tab at 62, that is one character from 61.
  const std::string id = downloads.out.substr(downloads.out.find('\n') + 1, downloads.out.find('\t', downloads.out.find('\n')) - downloads.out.find('\n') - 1);

  const Result exported = run({"log", "export", id, "-o", file("again.xlsx").string()});
  ASSERT_EQ(exported.status, 0) << exported.err;
  // An export from the log must have the same cells as the workbook written during the download
  // itself.
  EXPECT_EQ(testing::readBack(file("again.xlsx").string()).raw, testing::readBack(file("first.xlsx").string()).raw);

  const Result none = run({"log", "export", "999"});
  EXPECT_EQ(none.status, 4);
  EXPECT_TRUE(contains(none.err, "no download 999")) << none.err;
  // A filter text is only text.
  const Result odd = run({"log", "downloads", "--text", "C' OR 1=1 --"});
  EXPECT_EQ(odd.status, 0);
  // The heading is the only line. Had the quote ended the text inside the query, OR 1=1 would have
  // matched the logged download and added a second line.
  EXPECT_EQ(std::count(odd.out.begin(), odd.out.end(), '\n'), 1) << odd.out;
}

TEST_F(CliTest, Ports_NameTheInstrumentTheMissingAndTheBusy) {
  startSim();
  // A second port on COM2 that another program holds open.
  test::Pty busy;
  // Replaces the dangling link that the fixture made for slot 2.
  home.link(2, busy.slavePath());
  SerialComm holder;
  holder.setCommName("COM2");
  // The port is held by this process, and holder must live until the program has run, or COM2
  // would no longer be busy.
  holder.StartComm();
  ASSERT_TRUE(holder.isOpen()) << holder.lastError();

  const Result r = run({"ports"});
  EXPECT_EQ(r.status, 0) << r.err;
  // Returns the text from the port's name to the end of its line, or an empty string when the port
  // is not listed, which then fails the check. The space after the name keeps COM1 from matching
  // COM10 to COM16.
  const auto lineOf = [&](const std::string& port) {
    const std::size_t at = r.out.find(port + " ");
    return at == std::string::npos ? std::string() : r.out.substr(at, r.out.find('\n', at) - at);
  };
  EXPECT_TRUE(contains(lineOf("COM1"), "instrument found")) << r.out;
  EXPECT_TRUE(contains(lineOf("COM2"), "cannot open: busy")) << r.out;
  EXPECT_TRUE(contains(lineOf("COM3"), "missing:")) << r.out;
  EXPECT_TRUE(contains(lineOf("COM16"), "missing:")) << r.out;
  // One line for each of the 16 ports, whatever its state. The status is 0 because one instrument
  // was found; with none, the same command exits with 2, as NoInstrument_Exit2 checks.
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 16);
}

// --- failure paths ---

TEST_F(CliTest, NoInstrument_Exit2) {
  // The simulator opens its port but never answers, so COM1 can be opened in vain while the other
  // slots are dangling links that cannot be opened. The short timeouts keep each attempt brief.
  startSim({"--silent"});
  const Result silent = run({"counts", "--port", "COM1", "--timeout", "1"});
  EXPECT_EQ(silent.status, 2);
  EXPECT_TRUE(contains(silent.err, "COM1")) << silent.err;
  EXPECT_TRUE(contains(silent.err, "no instrument answered")) << silent.err;

  const Result missing = run({"counts", "--port", "COM2", "--timeout", "1"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_TRUE(contains(missing.err, "cannot open COM2")) << missing.err;

  // Without --port the program tries every port, so the message names the whole range and not a
  // single port.
  const Result scan = run({"download", "C", "--timeout", "1"});
  EXPECT_EQ(scan.status, 2);
  EXPECT_TRUE(contains(scan.err, "no instrument found on COM1..COM16")) << scan.err;

  const Result ports = run({"ports"});
  EXPECT_EQ(ports.status, 2);
  // The findings still go to standard output when the exit status reports failure.
  EXPECT_TRUE(contains(ports.out, "opens, but no instrument answers")) << ports.out;
}

TEST_F(CliTest, LineVanishesMidDownload_Exit3_NothingWritten_LoggedAsLineLost) {
  startSim({"--vanish-after", "15"});
  const Result r = run({"download", "C", "--fast", "--timeout", "2", "-o", file("c.xlsx").string()});
  EXPECT_EQ(r.status, 3);
  EXPECT_TRUE(contains(r.err, "download of memory C from COM1")) << r.err;
  EXPECT_TRUE(contains(r.err, "stopped at record")) << r.err;
  // The whole failure is told in one line.
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_FALSE(std::filesystem::exists(file("c.xlsx")));
  const Result downloads = run({"log", "downloads"});
  // The broken download is kept in the log with its reason, although no output file was made.
  EXPECT_TRUE(contains(downloads.out, "\tline-lost\t")) << downloads.out;
}

TEST_F(CliTest, UnwritableOutput_Exit4_BeforeTheLineIsTouched_ExistingFileLeftAlone) {
  startSim();
  { std::ofstream(file("taken.xlsx")) << "someone's work"; }
  const Result taken = run({"download", "C", "-o", file("taken.xlsx").string()});
  EXPECT_EQ(taken.status, 4);
  EXPECT_TRUE(contains(taken.err, "taken.xlsx: File exists")) << taken.err;
  EXPECT_EQ(slurp(file("taken.xlsx")), "someone's work");

  // Here the folder itself is missing; the program must report that and not create it.
  const Result noFolder = run({"download", "C", "-o", (home.path() / "nowhere" / "c.csv").string()});
  EXPECT_EQ(noFolder.status, 4);
  EXPECT_TRUE(contains(noFolder.err, "No such file or directory")) << noFolder.err;
  // Neither touched the line: no download in the log.
  const Result downloads = run({"log", "downloads"});
  // Only the heading is listed, so neither refused command got as far as recording a download.
  EXPECT_EQ(std::count(downloads.out.begin(), downloads.out.end(), '\n'), 1) << downloads.out;
}

// One wrong command line: name becomes the test's suffix, args is what the program is given, and
// says is a piece of text its message must contain.
struct UsageCase {
  const char* name;
  std::vector<std::string> args;
  const char* says;
};

// CliTest already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class CliUsageTest : public CliTest, public ::testing::WithParamInterface<UsageCase> {};

// No simulator is started. Status 1, and not the 2 of a missing instrument, shows that the mistake
// is found before any instrument is looked for.
TEST_P(CliUsageTest, Exit1_OneLineNamingTheMistake) {
  const Result r = run(GetParam().args);
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contains(r.err, GetParam().says)) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_EQ(r.out, "");
}

// Several cases sit just past a limit: K follows the last memory J, and COM17 the last port COM16.
// The lambda makes each name part of a test name, so names must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Mistakes, CliUsageTest,
    ::testing::Values(UsageCase{"NoCommand", {}, "no command given"},
                      UsageCase{"UnknownCommand", {"fetch"}, "unknown command 'fetch'"},
                      UsageCase{"BadMemoryLetter", {"download", "K"}, "memory 'K' is not one of A..J"},
                      UsageCase{"NoMemory", {"download"}, "give one memory"},
                      UsageCase{"BadOption", {"counts", "--bogus"}, "bogus"},
                      UsageCase{"OptionOfAnotherCommand", {"counts", "--fast"}, "--fast does not apply"},
                      UsageCase{"BadPort", {"counts", "--port", "COM17"}, "not one of COM1..COM16"},
                      UsageCase{"PortAndDevice", {"counts", "--port", "COM1", "--device", "/dev/null"}, "cannot be used together"},
                      UsageCase{"BadOutputName", {"download", "C", "-o", "c.txt"}, "must end in .xlsx or .csv"},
                      UsageCase{"IntervalTooShort", {"live", "--interval", "50"}, "--interval"},
                      UsageCase{"BadFormat", {"live", "--format", "xml"}, "not csv or jsonl"},
                      UsageCase{"BadTimeout", {"counts", "--timeout", "0"}, "--timeout"},
                      UsageCase{"BadLogId", {"log", "export", "x1"}, "is not an ID"},
                      UsageCase{"BadDate", {"log", "sessions", "--from", "2026-13-01"}, "not a date"}),
    [](const auto& info) { return std::string(info.param.name); });

// Help that was asked for is a success and goes to standard output, unlike the usage mistakes
// above, which leave it empty. Only key phrases are checked, so the wording around them can change
// freely.
TEST_F(CliTest, Help_ListsCommandsAndExitCodes) {
  const Result r = run({"--help"});
  EXPECT_EQ(r.status, 0);
  for (const char* part : {"ports", "counts", "download MEMORY", "live", "set-clock", "log export ID", "--fast",
                           "Exit codes:", "4  file or log error", "never overwritten"})
    EXPECT_TRUE(contains(r.out, part)) << part;
}

}  // namespace
}  // namespace varnodek::cli_test
