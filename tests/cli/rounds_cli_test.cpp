// varnodek-cli sites, strings and rounds: a site and its string added (a battery record per
// block), a string walked twice with block 7's resistance 60 % higher the second time shown
// worst first as 更换, exported so to a file and printed in the round's report (read back by
// pdftotext), the lists, refusals as file errors and usage mistakes as such.
#include <gtest/gtest.h>

#include <algorithm>

#include "cli/cli_options.h"
#include "cli_fixture.h"
#include "log/battery_records.h"
#include "log/maintenance_rounds.h"
#include "log/sqlite_log.h"
#include "support/csv_readback.h"
#include "support/pdf_tools.h"

namespace varnodek::cli_test {

using cli::kExitFile;
using cli::kExitUsage;

// Drives the sites, strings, rounds and cells commands over one log file. Sites and strings are
// added through the command, since that also makes the battery records; the walks themselves are
// written straight into the log, mostly by walkTwice. The command then shows, exports or reports
// those rounds, and the tests read back its tab-separated text, CSV or PDF. A string has to be
// added before walkTwice is called, because it is looked up by name. The expected verdicts and
// percentages all follow from the resistances walkTwice writes.
class RoundsCli : public CliTest {
 protected:
  // Two finished rounds of the string, 30 days apart: every block 5.0 mΩ, then block 7 at 8.0.
  std::pair<log::RowId, log::RowId> walkTwice(const std::string& site, const std::string& string, int blocks) {
    // The checks here are EXPECT_ and not ASSERT_, because a fatal assertion can't be used in a
    // function that returns a value.
    auto opened = log::openSqliteLog(logPath(), 1);
    EXPECT_TRUE(opened.log) << opened.detail;
    auto& rounds = *opened.log->maintenanceRounds();
    const auto s = rounds.stringByName(site, string);
    EXPECT_TRUE(s.ok() && s.value);
    std::vector<log::RowId> ids;
    for (int k = 0; k < 2; ++k) {
      // The LL matters: 30 days are 2,592,000,000 ms, more than a 32-bit int holds.
      const log::TimeMs at = 1'767'139'200'000 + k * 30LL * 86'400'000;
      const log::RowId round = rounds.beginRound({s.value->id, at, "Li"}).value;
      for (int p = 1; p <= blocks; ++p) {
        // In the first walk block p reads 5.0 + 0.01 p, so block 7 is 5.07. In the second it alone
        // changes, to 8.0, a rise of 2.93 / 5.07 = 57.8 %. A string of fewer than 7 blocks would
        // show no change at all.
        const double r = (k == 1 && p == 7) ? 8.0 : 5.0 + 0.01 * p;
        // The last argument is the position after this one, held at the end of the string: with 8
        // blocks, p = 7 and p = 8 both give 8.
        EXPECT_TRUE(rounds.addTake(round, {p, at + p * 1000, r, 13.5, 24.0, false}, std::min(p + 1, blocks)).ok());
      }
      // 324 V is 24 blocks at 13.5 V. The same figures are written for the 8-block strings, whose
      // tests do not look at them.
      EXPECT_TRUE(rounds.setFigures(round, {324.0, 1.5, 23.0}).ok());
      // The 100 seconds put the finish after the last take, which for 24 blocks is at 24 seconds.
      EXPECT_TRUE(rounds.setRoundState(round, log::RoundState::kFinished, at + 100'000).ok());
      ids.push_back(round);
    }
    // Older round first; callers rely on this order to tell the baseline round from the one with
    // the risen block.
    return {ids[0], ids[1]};
  }
};

TEST_F(RoundsCli, AStringWalkedTwiceShowsItsFailingBlockFirst) {
  Result r = run({"sites", "add", "DC1", "--address", "1 Road"});
  ASSERT_EQ(r.status, 0) << r.err;
  r = run({"strings", "add", "DC1", "UPS-A", "--blocks", "24", "--model", "12V 100Ah", "--nominal", "12",
           "--chemistry", "VRLA", "--installed", "2024-05-01"});
  ASSERT_EQ(r.status, 0) << r.err;
  // A block's default ID is site, string and a three-digit position; the output names the first
  // and the last.
  EXPECT_TRUE(contains(r.out, "DC1-UPS-A-001\tDC1-UPS-A-024")) << r.out;
  // Each block is a battery record of its own.
  {
    // The reader lives in a scope of its own, so it is gone before walkTwice opens the log for
    // writing.
    auto reader = log::openSqliteLogForReading(logPath());
    ASSERT_TRUE(reader.log);
    EXPECT_EQ(reader.log->batteryRecords()->batteryCount({}).value, 24);
  }
  const auto [first, second] = walkTwice("DC1", "UPS-A", 24);

  r = run({"rounds", "show", std::to_string(second)});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto header = r.out.find("block\tbattery");
  ASSERT_NE(header, std::string::npos) << r.out;
  // Takes the text just after the header line, which is the first block listed.
  const std::string firstRow = r.out.substr(r.out.find('\n', header) + 1, 80);
  // rfind with position 0 tests for a prefix. The columns are position, battery, this round's
  // 8.000 mΩ and 13.500 V, then the 5.070 mΩ of the first round that it is judged against.
  EXPECT_EQ(firstRow.rfind("7\tDC1-UPS-A-007\t8.000\t13.500\t5.070\t", 0), 0u) << r.out;
  EXPECT_TRUE(contains(firstRow, "\t57.8\t")) << firstRow;
  EXPECT_TRUE(contains(firstRow, "更换")) << firstRow;
  // The other 23 blocks read the same in both rounds, so their rise is zero and they stay OK.
  EXPECT_TRUE(contains(r.out, "ok\t23\tcheck\t0\treplace\t1\tskipped\t0")) << r.out;
  EXPECT_TRUE(contains(r.out, "float_v\t324.00")) << r.out;
  // The first round is its own baseline: all OK.
  r = run({"rounds", "show", std::to_string(first)});
  EXPECT_TRUE(contains(r.out, "ok\t24\tcheck\t0\treplace\t0")) << r.out;

  r = run({"rounds", "list", "DC1/UPS-A"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The later round must be listed first. The newline before and the tab after pin the number to a
  // whole first column, so that 1 is not found inside 10.
  EXPECT_LT(r.out.find("\n" + std::to_string(second) + "\t"), r.out.find("\n" + std::to_string(first) + "\t")) << r.out;
  EXPECT_TRUE(contains(r.out, "\tfinished\t24\tLi")) << r.out;
  r = run({"strings", "list", "DC1"});
  EXPECT_TRUE(contains(r.out, "\tDC1\tUPS-A\t24\t12V 100Ah\t12.00\tVRLA\t2024-05-01\t2")) << r.out;
  r = run({"sites", "list"});
  EXPECT_TRUE(contains(r.out, "DC1\t1 Road\t1\t")) << r.out;
}

TEST_F(RoundsCli, ARoundExportedHoldsItsBlocksWorstFirstAndAFileIsNeverReplaced) {
  ASSERT_EQ(run({"sites", "add", "DC1"}).status, 0);
  // Eight blocks still include block 7, the one that walkTwice raises.
  ASSERT_EQ(run({"strings", "add", "DC1", "UPS-A", "--blocks", "8"}).status, 0);
  const auto [first, second] = walkTwice("DC1", "UPS-A", 8);
  (void)first;
  const std::string csvPath = file("round.csv").string();
  Result r = run({"rounds", "export", std::to_string(second), "-o", csvPath});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto csv = testing::readCsvBack(csvPath);
  // The header and one row for each of the 8 blocks.
  ASSERT_EQ(csv.rows.size(), 9u) << csv.raw;
  EXPECT_EQ(csv.rows[0].front(), "block");
  // Guards the column indexes used on this row below.
  ASSERT_GE(csv.rows[1].size(), 10u) << csv.raw;
  EXPECT_EQ(csv.rows[1][0], "7");
  EXPECT_EQ(csv.rows[1][1], "DC1-UPS-A-007");
  EXPECT_EQ(csv.rows[1][2], "8.000");
  // Column 6 is the rise in percent and column 8 the verdict.
  EXPECT_EQ(csv.rows[1][6], "57.8");
  EXPECT_EQ(csv.rows[1][8], "更换");
  EXPECT_EQ(csv.rows[2][8], "OK");
  // The name is taken: refused before anything is read, the file as it was.
  r = run({"rounds", "export", std::to_string(second), "-o", csvPath});
  // The same command worked a moment ago; the one difference is that its file now exists.
  EXPECT_EQ(r.status, kExitFile) << r.err;
  EXPECT_EQ(testing::readCsvBack(csvPath).rows.size(), 9u);
  // A round that is not there writes nothing.
  const std::string none = file("none.xlsx").string();
  r = run({"rounds", "export", "999", "-o", none});
  EXPECT_EQ(r.status, kExitFile) << r.err;
  EXPECT_FALSE(std::filesystem::exists(none));
  // The same export with an .xlsx name; here it is enough that a file with content appears.
  r = run({"rounds", "export", std::to_string(second), "-o", file("round.xlsx").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_GT(std::filesystem::file_size(file("round.xlsx")), 0u);
  // csvPath exists, yet the status is for usage: the bad round ID is reported ahead of the taken
  // name.
  EXPECT_EQ(run({"rounds", "export", "x", "-o", csvPath}).status, kExitUsage);
}

TEST_F(RoundsCli, ARoundsReportHoldsTheStringsFiguresTheBlockToReplaceAndTheComparison) {
  ASSERT_EQ(run({"sites", "add", "DC1"}).status, 0);
  ASSERT_EQ(run({"strings", "add", "DC1", "UPS-A", "--blocks", "24", "--model", "12V 100Ah", "--nominal", "12"}).status,
            0);
  const auto [first, second] = walkTwice("DC1", "UPS-A", 24);
  const std::string out = file("round.pdf").string();
  Result r = run({"rounds", "report", std::to_string(second), "--paper", "letter", "-o", out});
  ASSERT_EQ(r.status, 0) << r.err;
  const testing::PdfInfo info = testing::pdfInfo(out);
  ASSERT_GE(info.pages, 1);
  EXPECT_NEAR(info.sizes.at(0).widthPt, 612, 1) << "Letter";
  const std::string text = testing::pdfText(out);
  // The title block names the round's operator; the string's figures as typed.
  for (const char* s : {"巡检 DC1/UPS-A", "Li", "12V 100Ah", "12.00 V", "324.00 V", "1.50 A", "23.0 °C",
                        "OK 23，注意 0，更换 1，未测 0", "OK 24，注意 0，更换 0，未测 0", "+57.8 %"})
    EXPECT_TRUE(contains(text, s)) << s << "\n" << text;
  // Block 7 is the one to act on, with why; it was OK last time.
  const std::string layout = testing::pdfText(out, true);
  // The full list further down names every block, so a search of the whole text could not show
  // that block 6 needs no action. The headings cut out the section to be searched.
  const auto act = layout.find("需检查或更换的电池");
  const auto compare = layout.find("与上次巡检比较");
  ASSERT_NE(act, std::string::npos) << layout;
  ASSERT_NE(compare, std::string::npos) << layout;
  const std::string toActOn = layout.substr(act, compare - act);
  EXPECT_TRUE(contains(toActOn, "DC1-UPS-A-007")) << toActOn;
  EXPECT_TRUE(contains(toActOn, "更换")) << toActOn;
  // The reason is given with the limit: 57.8 % is past 50.0 %.
  EXPECT_TRUE(contains(toActOn, "达到更换限 50.0 %")) << toActOn;
  EXPECT_FALSE(contains(toActOn, "DC1-UPS-A-006")) << toActOn;
  // The search for the closing heading starts at compare, so an earlier mention of it can't cut
  // the section short.
  const std::string comparison = layout.substr(compare, layout.find("各节电池", compare) - compare);
  EXPECT_TRUE(contains(comparison, "DC1-UPS-A-007")) << comparison;
  // 8.000 - 5.070 mΩ, the change since the last round.
  EXPECT_TRUE(contains(comparison, "+2.930")) << comparison;
  // Every block is listed, by position.
  for (int p = 1; p <= 24; ++p) {
    char id[32];
    std::snprintf(id, sizeof id, "DC1-UPS-A-%03d", p);
    EXPECT_TRUE(contains(text, id)) << id;
  }
  // Both searches start at the heading of the full list, because block IDs can also stand in the
  // sections before it.
  EXPECT_LT(layout.find("DC1-UPS-A-001", layout.find("各节电池")),
            layout.find("DC1-UPS-A-024", layout.find("各节电池")));

  // The first round: nothing to act on, nothing to compare with.
  const std::string firstOut = file("first.pdf").string();
  // --operator puts its own name in the report; the report above had none and showed the round's
  // Li. With no --paper the page is A4.
  ASSERT_EQ(run({"rounds", "report", std::to_string(first), "--operator", "王工", "-o", firstOut}).status, 0);
  const std::string firstText = testing::pdfText(firstOut);
  for (const char* s : {"没有需要检查或更换的电池", "第一次巡检", "王工"})
    EXPECT_TRUE(contains(firstText, s)) << s << "\n" << firstText;
  EXPECT_NEAR(testing::pdfInfo(firstOut).sizes.at(0).widthPt, 210 * testing::kPointsPerMm, 1) << "A4";

  // A file that exists is never replaced; no round, no file; a name that is not a PDF is usage.
  const auto before = std::filesystem::file_size(out);
  EXPECT_EQ(run({"rounds", "report", std::to_string(second), "-o", out}).status, kExitFile);
  EXPECT_EQ(std::filesystem::file_size(out), before);
  const std::string none = file("none.pdf").string();
  EXPECT_EQ(run({"rounds", "report", "999", "-o", none}).status, kExitFile);
  EXPECT_FALSE(std::filesystem::exists(none));
  EXPECT_EQ(run({"rounds", "report", std::to_string(second)}).status, kExitUsage);
  // An .xlsx name suits rounds export but not rounds report, which writes a PDF.
  EXPECT_EQ(run({"rounds", "report", std::to_string(second), "-o", file("r.xlsx").string()}).status, kExitUsage);
}

TEST_F(RoundsCli, AReplacedBlockGetsANewRecordAndStartsItsOwnBaseline) {
  ASSERT_EQ(run({"sites", "add", "DC1"}).status, 0);
  ASSERT_EQ(run({"strings", "add", "DC1", "UPS-A", "--blocks", "8", "--model", "12V 100Ah"}).status, 0);
  const auto [first, second] = walkTwice("DC1", "UPS-A", 8);
  (void)first;
  // Makes sure that block 7 is flagged before it is replaced; without this the OK in the later
  // round would prove little.
  ASSERT_TRUE(contains(run({"rounds", "show", std::to_string(second)}).out, "replace\t1")) << "block 7 to replace";

  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out, err;  // held in standard output, standard error
  };
  // The cases run in order on one log and build on each other. Block 3 becomes NEW-3 and then
  // DC1-UPS-A-003-R2: the number counts the replacements at that place, even though the first had
  // a name of its own. NEW-3 is refused for block 2 although it has left the string by then, so an
  // ID once used stays taken.
  const std::vector<Case> cases = {
      {{"strings", "replace", "DC1/UPS-A", "7"}, 0, "7\tDC1-UPS-A-007\tDC1-UPS-A-007-R1\n", ""},
      {{"strings", "replace", "DC1/UPS-A", "3", "--battery", "NEW-3", "--model", "12V 120Ah", "--date", "2026-01-02"},
       0,
       "3\tDC1-UPS-A-003\tNEW-3\n",
       ""},
      // The second replacement there: -R2.
      {{"strings", "replace", "DC1/UPS-A", "3"}, 0, "3\tNEW-3\tDC1-UPS-A-003-R2\n", ""},
      {{"strings", "replace", "DC1/NOPE", "1"}, kExitFile, "", "no string DC1/NOPE"},
      {{"strings", "replace", "DC1/UPS-A", "9"}, kExitFile, "", "has no block 9 (it has 8)"},
      {{"strings", "replace", "DC1/UPS-A", "2", "--battery", "NEW-3"}, kExitFile, "", "NEW-3"},
      {{"strings", "replace", "DC1/UPS-A", "0"}, kExitUsage, "", "not a block number"},
      {{"strings", "replace", "DC1/UPS-A", "x"}, kExitUsage, "", "not a block number"},
      {{"strings", "replace", "DC1", "2"}, kExitUsage, "", "not SITE/STRING"},
      {{"strings", "replace", "DC1/UPS-A"}, kExitUsage, "", "SITE/STRING and the block"},
      {{"strings", "replace", "DC1/UPS-A", "2", "--date", "2026-02-30"}, kExitUsage, "", "not a date"},
      {{"strings", "replace", "DC1/UPS-A", "2", "--date", "2999-01-01"}, kExitUsage, "", "still to come"},
      {{"strings", "replace", "DC1/UPS-A", "2", "--battery", ""}, kExitUsage, "", "--battery"},
      {{"strings", "replace", "DC1/UPS-A", "2", "--blocks", "3"}, kExitUsage, "", ""},
  };
  for (const Case& c : cases) {
    const Result r = run(c.args);
    EXPECT_EQ(r.status, c.status) << c.args[3] << ": " << r.err;
    // A given out must equal the whole of standard output. With none given, a refusal passes as it
    // is, and a success would still have to print something.
    EXPECT_TRUE(c.out.empty() ? r.status != 0 || !r.out.empty() : r.out == c.out) << r.out;
    EXPECT_TRUE(contains(r.err, c.err)) << r.err;
    if (c.status != 0) {
      // A refusal is one line, even for a usage mistake, and not a page of help.
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "one line: " << r.err;
    }
  }

  // The next round: the new block 7 at the old one's first figure is OK, its own baseline.
  {
    auto opened = log::openSqliteLog(logPath(), 1);
    ASSERT_TRUE(opened.log) << opened.detail;
    auto& rounds = *opened.log->maintenanceRounds();
    const log::RowId s = rounds.stringByName("DC1", "UPS-A").value->id;
    // 60 days after the first walk, so 30 days after the second; LL again keeps the product out of
    // int.
    const log::TimeMs at = 1'767'139'200'000 + 60LL * 86'400'000;
    const log::RowId round = rounds.beginRound({s, at, "Li"}).value;
    for (int p = 1; p <= 8; ++p)
      ASSERT_TRUE(rounds.addTake(round, {p, at + p * 1000, 5.0 + 0.01 * p, 13.5, 24.0, false}, std::min(p + 1, 8)).ok());
    // No setFigures call comes before this: a round can be finished without the string's figures.
    ASSERT_TRUE(rounds.setRoundState(round, log::RoundState::kFinished, at + 100'000).ok());
    const std::string id = std::to_string(round);
    // opened is still in scope, so the command reads the log while this test holds it open too.
    const Result r = run({"rounds", "show", id});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.out, "ok\t8\tcheck\t0\treplace\t0")) << r.out;
    EXPECT_TRUE(contains(r.out, "\n7\tDC1-UPS-A-007-R1\t5.070\t")) << r.out;
  }
  // The old battery keeps its record, scrapped, with its takes; the new ones have theirs.
  Result r = run({"cells", "show", "DC1-UPS-A-007"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Either wording is accepted, English or Chinese.
  EXPECT_TRUE(contains(r.out, "scrapped") || contains(r.out, "报废")) << r.out;
  EXPECT_TRUE(contains(r.out, "8.000") || contains(r.out, "8.00")) << r.out;
  r = run({"cells", "show", "NEW-3"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(contains(r.out, "12V 120Ah")) << r.out;
  // --date names a day without a time, so the record shows it at midnight.
  EXPECT_TRUE(contains(r.out, "2026-01-02 00:00:00")) << "the day it went in: " << r.out;
  // The text filter matches part of an ID, so asking for the old block also lists the one that
  // took its place.
  r = run({"cells", "list", "--text", "DC1-UPS-A-007"});
  EXPECT_TRUE(contains(r.out, "DC1-UPS-A-007-R1")) << r.out;
}

TEST_F(RoundsCli, RefusalsAreFileErrorsAndMistakesAreUsage) {
  // Nothing there yet: the lists are empty and no log is made by reading.
  Result r = run({"rounds", "list"});
  // This has to come before anything is added: the first sites add makes the log, and the check on
  // its absence would then fail.
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(std::filesystem::exists(logPath()));
  ASSERT_EQ(run({"sites", "add", "DC1"}).status, 0);
  r = run({"sites", "add", "DC1"});
  // A second site of the same name is well-formed as a command, so it is a file error and not a
  // usage one; the same goes for the second string A below.
  EXPECT_EQ(r.status, kExitFile);
  EXPECT_TRUE(contains(r.err, "DC1")) << r.err;
  // A string needs its site to exist already; it is not made on the way.
  EXPECT_EQ(run({"strings", "add", "NOPE", "A", "--blocks", "4"}).status, kExitFile);
  ASSERT_EQ(run({"strings", "add", "DC1", "A", "--blocks", "4"}).status, 0);
  EXPECT_EQ(run({"strings", "add", "DC1", "A", "--blocks", "4"}).status, kExitFile);
  EXPECT_EQ(run({"rounds", "show", "99"}).status, kExitFile);
  EXPECT_EQ(run({"rounds", "list", "DC1/NOPE"}).status, kExitFile);
  EXPECT_EQ(run({"strings", "list", "NOPE"}).status, kExitFile);

  // The string named here is B, which no valid command adds, so one that slipped through would
  // show in the list at the end. The values sit at or past the edges: 0 and 2001 blocks, a
  // negative voltage, a month 13, an empty site before the slash.
  const std::vector<std::vector<std::string>> mistakes = {
      {"strings", "add", "DC1", "B"},
      {"strings", "add", "DC1", "B", "--blocks", "0"},
      {"strings", "add", "DC1", "B", "--blocks", "2001"},
      {"strings", "add", "DC1", "B", "--blocks", "4", "--nominal", "-2"},
      {"strings", "add", "DC1", "B", "--blocks", "4", "--installed", "2024-13-01"},
      {"strings", "add", "DC1"},
      {"rounds", "show", "abc"},
      {"rounds", "list", "DC1"},
      {"rounds", "list", "/A"},
      {"rounds"},
      {"sites", "remove"},
      {"sites", "list", "--blocks", "3"},
  };
  for (const auto& args : mistakes) {
    r = run(args);
    EXPECT_EQ(r.status, kExitUsage) << args.back() << ": " << r.err;
  }
  r = run({"strings", "list"});
  // Two lines are the header and string A, so none of the mistaken adds left anything in the log.
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2) << r.out;
}

}  // namespace varnodek::cli_test
