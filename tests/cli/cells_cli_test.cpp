// varnodek-cli cells: a capacity file imported (GB18030, all rows or none), the list and one
// battery's history as the log holds them, an edit over several IDs refused whole for an unknown
// one, exports numbered and never overwritten, readers that change nothing, usage mistakes.
#include <gtest/gtest.h>

#include "cli/cli_options.h"
#include "cli_fixture.h"
#include "log/battery_records.h"
#include "log/sqlite_log.h"
#include "support/python_run.h"
#include "workbench/profile_json.h"

namespace varnodek::cli_test {

using cli::kExitFile;
using cli::kExitUsage;

namespace {

// Splits at '\n' and keeps blank lines, so the sizes checked below include them: "a\n\nb" gives
// three entries. An unended last line is kept too, while a final '\n' adds no empty entry.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::string line;
  for (const char c : text) {
    if (c == '\n') {
      out.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) out.push_back(line);
  return out;
}

}  // namespace

// Gives the tests a log and a capacity file with overlapping IDs: B1 is in both, B2 only in the
// log and B3 only in the file.
class CellsCli : public CliTest {
 protected:
  // B1 captured in two sessions (a retest taken back in the second), B2 once.
  void captureCells() {
    // The log belongs to this local object and is closed when the method returns, before a test
    // starts the program on the same file.
    auto opened = log::openSqliteLog(logPath(), 1);
    ASSERT_TRUE(opened.log) << opened.detail;
    log::MeasurementLog& l = *opened.log;
    const std::string profile = profileToJson(sorting::exampleProfiles().front());
    // Returns the row's ID, which the removal of the retest below needs. Grade and voltage are the
    // same for each capture, so rows differ in battery, time and resistance.
    const auto capture = [&](log::RowId s, const std::string& id, log::TimeMs at, double r) {
      log::Capture c;
      c.cellId = id;
      c.capturedMs = at;
      c.resistanceMilliohm = r;
      c.voltageVolt = 3.6;
      c.grade = "A";
      return l.appendCapture(s, c).value;
    };
    const log::RowId first = l.beginSortSession({"first", profile, 1'700'000'000'000}).value;
    capture(first, "B1", 1'700'000'100'000, 21);
    capture(first, "B2", 1'700'000'200'000, 22);
    const log::RowId second = l.beginSortSession({"second", profile, 1'700'100'000'000}).value;
    capture(second, "B1", 1'700'100'100'000, 23);
    // The latest capture of B1 has 24 mΩ but is removed at once, so B1's current value must be the
    // earlier 23 while its history still holds both.
    const log::RowId retest = capture(second, "B1", 1'700'100'200'000, 24);
    ASSERT_TRUE(l.removeCapture(retest).ok());
  }

  // Python does the encoding, so the file does not depend on the code that is to read it. Its
  // newline='' keeps the written \r\n from being translated.
  std::string gbFile() {
    const auto path = file("cap.csv");
    // 电池编号;容量(mAh);内阻(mΩ) in GB18030, decimal commas.
    const auto out = varnodek::testing::runPythonScript(
        VARNODEK_SYSTEM_PYTHON, "-c",
        {"import sys; open(sys.argv[1],'w',encoding='gb18030',newline='').write("
         "'电池编号;容量(mAh);内阻(mΩ)\\r\\nB1;3012,5;25,3\\r\\nB3;2998,0;26,1\\r\\n')",
         path.string()});
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a method
    // that returns a string.
    EXPECT_EQ(out.status, 0) << out.output;
    return path.string();
  }
};

// The steps build on one another through the log: the import puts a capacity on B1, the edits add
// changes, and the last export counts them all. Moving a step changes the numbers expected after
// it.
TEST_F(CellsCli, ImportShowSetAndExport) {
  captureCells();
  const std::string cap = gbFile();
  // Without --create the unknown B3 is skipped and said.
  Result r =
      run({"cells", "import", cap, "--id", "电池编号", "--capacity", "2", "--unit", "mAh", "--encoding", "gb18030"});
  ASSERT_EQ(r.status, 0) << r.err;
  // B1 has a record and takes the capacity; B3 has none and is skipped. One column is named by its
  // header and the other by its number, counted from 1.
  EXPECT_EQ(r.out, "imported\t1\ncreated\t0\nskipped\t1\n");
  EXPECT_TRUE(contains(r.err, "1 IDs with a record, 1 without (1 rows skipped")) << r.err;
  // The same file again adds nothing, and says why.
  r = run({"cells", "import", cap, "--id", "电池编号", "--capacity", "2", "--create"});
  EXPECT_EQ(r.status, 0);
  // The repeat is a success with nothing on standard output; the reason goes to standard error, so
  // a script reading the counts sees none.
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(contains(r.err, "already imported")) << r.err;

  r = run({"cells", "show", "B1"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto shown = lines(r.out);
  ASSERT_EQ(shown.size(), 8U) << r.out;  // the list's header and row, a blank line, the history
  // The list shows 23, not the removed 24, and the decimal comma of "3012,5" as a point.
  EXPECT_TRUE(contains(shown[1], "B1\t\t23.000\t3.600\t\t3012.5\t")) << shown[1];
  EXPECT_EQ(shown[2], "");
  EXPECT_TRUE(contains(shown[4], "分选采集\tfirst\t21.000")) << shown[4];
  EXPECT_TRUE(contains(shown[5], "分选采集\tsecond\t23.000")) << shown[5];
  // A removed capture stays in the history with its mark, so the record shows that it was taken
  // back.
  EXPECT_TRUE(contains(shown[6], "分选采集\tsecond\t24.000\t3.600\t\t\t\tA\t已撤销")) << shown[6];
  EXPECT_TRUE(contains(shown[7], "容量导入\tcap.csv\t\t\t\t3012.5\t\t\t第2行")) << shown[7];

  // An unknown ID refuses the whole edit.
  r = run({"cells", "set", "B1", "B9", "B2", "--state", "in-stock", "--location", "箱3"});
  EXPECT_EQ(r.status, kExitFile);
  EXPECT_TRUE(contains(r.err, "no battery B9; nothing changed")) << r.err;
  // Only the header may come back, which shows that B1 was left alone. The state is accepted both
  // as "in-stock" and as 库存.
  r = run({"cells", "list", "--state", "库存"});
  EXPECT_EQ(lines(r.out).size(), 1U);
  r = run({"cells", "set", "B1", "B2", "--state", "库存", "--location", "箱3"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Changes are counted per battery and field: two batteries with a state and a location each make
  // 4.
  EXPECT_EQ(r.out, "batteries\t2\nchanges\t4\n");
  r = run({"cells", "list", "--state", "in-stock", "--sort", "r", "--descending"});
  const auto listed = lines(r.out);
  ASSERT_EQ(listed.size(), 3U) << r.out;
  // The tab is compared as well, so that an ID such as B10 would not pass for B1.
  EXPECT_EQ(listed[1].substr(0, 3), "B1\t");
  EXPECT_EQ(listed[2].substr(0, 3), "B2\t");
  EXPECT_TRUE(contains(listed[1], "\t库存\t箱3\t"));

  // Numbered, never overwriting; the history as CSV read back.
  r = run({"cells", "export", "--text", "B"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, (exportFolder() / "Cells1.xlsx").string() + "\n");
  r = run({"cells", "export", "--text", "B"});
  EXPECT_EQ(r.out, (exportFolder() / "Cells2.xlsx").string() + "\n");
  r = run({"cells", "export", "B1", "--format", "csv"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Numbers run separately for each file type: Cells1.csv is free although two workbooks exist.
  EXPECT_EQ(r.out, (exportFolder() / "Cells1.csv").string() + "\n");
  const std::string csv = slurp(exportFolder() / "Cells1.csv");
  EXPECT_TRUE(contains(csv, "容量导入,cap.csv")) << csv;
  EXPECT_EQ(lines(csv).size(), 7U);  // header, 3 captures, the import, 2 changes
  // A name given with -o is not moved on to the next number; if the file exists, the export fails.
  r = run({"cells", "export", "B1", "-o", (exportFolder() / "Cells1.csv").string()});
  EXPECT_EQ(r.status, kExitFile);
}

// The good row comes before the bad one, so a reader that stored rows as it went would leave B1's
// 3000 behind.
TEST_F(CellsCli, AFileThatCannotBeReadWholeImportsNothing) {
  captureCells();
  const auto bad = file("bad.csv");
  {
    // The inner block closes the stream, so the text is on disk before the program opens the file.
    std::ofstream out(bad);
    out << "ID,Cap(mAh)\nB1,3000\nB2,30x0\n";
  }
  const Result r = run({"cells", "import", bad.string(), "--id", "ID", "--capacity", "Cap(mAh)", "--create"});
  EXPECT_EQ(r.status, kExitFile);
  EXPECT_TRUE(contains(r.err, "第3行，第2列")) << r.err;
  EXPECT_TRUE(contains(r.err, "nothing imported")) << r.err;
  const Result show = run({"cells", "show", "B1"});
  EXPECT_FALSE(contains(show.out, "容量导入"));
  EXPECT_EQ(run({"cells", "import", file("none.csv").string(), "--id", "1", "--capacity", "2"}).status, kExitFile);
}

TEST_F(CellsCli, ReadersChangeNothing) {
  captureCells();
  // Taken after the captures are closed and before the first reader runs, so any difference comes
  // from the readers.
  const std::string before = slurp(logPath());
  EXPECT_EQ(run({"cells", "list"}).status, 0);
  EXPECT_EQ(run({"cells", "show", "B2"}).status, 0);
  EXPECT_EQ(run({"cells", "show", "nobody"}).status, kExitFile);
  EXPECT_EQ(slurp(logPath()), before);
  // The log's own bytes would not show a write-ahead file left beside it, so that is checked by
  // name.
  EXPECT_FALSE(std::filesystem::exists(logPath() + "-wal"));
  // A log not made yet lists nothing and is not made.
  std::filesystem::remove(logPath());
  const Result empty = run({"cells", "list"});
  EXPECT_EQ(empty.status, 0);
  EXPECT_EQ(lines(empty.out).size(), 1U);
  EXPECT_FALSE(std::filesystem::exists(logPath()));
}

// No log and no f.csv are made here. Getting the usage status and not the file status shows that
// the arguments are judged before any file is opened.
TEST_F(CellsCli, MistakesAreUsageErrors) {
  const std::vector<std::vector<std::string>> cases = {
      {"cells"},
      {"cells", "remove"},
      {"cells", "show"},
      {"cells", "show", "A", "B"},
      {"cells", "import", "f.csv"},
      {"cells", "import", "f.csv", "--id", "1"},
      {"cells", "set", "B1"},
      {"cells", "set", "--state", "tested"},
      {"cells", "list", "--min-r", "abc"},
      {"cells", "list", "--limit", "0"},
      {"cells", "list", "--port", "COM1"},
      {"cells", "export", "--format", "jsonl"},
  };
  for (const auto& args : cases) {
    const Result r = run(args);
    EXPECT_EQ(r.status, kExitUsage) << args.back() << ": " << r.err;
  }
  // Checked by the verb: an unknown state or sort.
  EXPECT_EQ(run({"cells", "list", "--state", "lost"}).status, kExitUsage);
  EXPECT_EQ(run({"cells", "list", "--sort", "colour"}).status, kExitUsage);
  // V is a known unit but does not measure capacity, so it is refused as a wrong argument.
  EXPECT_EQ(run({"cells", "import", "f.csv", "--id", "1", "--capacity", "2", "--unit", "V"}).status, kExitUsage);
}

}  // namespace varnodek::cli_test
