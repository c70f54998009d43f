// The capacity import as the window and the command line run it: files written by the system
// python (GB18030, semicolons, decimal commas), a bad row that imports nothing and is named, the
// same file twice, unknown IDs made or skipped with their counts known before, the preview.
#include "records/capacity_import.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "records_fixture.h"
#include "support/python_run.h"

namespace varnodek::records::testing {

namespace {

using cells::CapacityMapping;

// Finds both columns by header text and sets nothing else, so a test that needs resistance or test
// time adds those headers itself.
CapacityMapping byHeader(const std::string& id, const std::string& capacity) {
  CapacityMapping m;
  m.name = "test";
  m.id.header = id;
  m.capacity.header = capacity;
  return m;
}

// Binary mode keeps each byte as the script wrote it, which matters because the plan decodes and
// hashes these bytes. A file that cannot be opened gives an empty string here and shows only in
// the checks that follow.
std::string bytesOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

// The generated files are shared by the whole suite, and the tests only read them. Anything a test
// changes goes into the log of its own fixture object.
class CapacityImport : public RecordsTest {
 protected:
  static void SetUpTestSuite() {
    files_ = new TempFolder;
    const auto out = varnodek::testing::runPythonScript(
        VARNODEK_SYSTEM_PYTHON, std::string(VARNODEK_CELLS_TESTS_DIR) + "/make_capacity_files.py",
        {files_->path().string()});
    ASSERT_EQ(out.status, 0) << out.output;
  }
  static void TearDownTestSuite() {
    delete files_;
    files_ = nullptr;
  }
  static std::string file(const std::string& name) { return bytesOf(files_->file(name)); }

  // Passes a fixed offset of 480 minutes, so local times in a file are read as UTC+8 whatever the
  // zone of the machine. A file with bad rows still gives an ok plan; whether it may be imported
  // is asked with importable().
  ImportPlan plan(const std::string& bytes, const CapacityMapping& m, const std::string& name = "f.csv") {
    auto p = planCapacityImport(records(), bytes, name, m, {cells::fixedUtcOffset(8 * 60)});
    EXPECT_TRUE(p.ok()) << p.error->message;
    return std::move(p.value);
  }
  // A refused import is a status inside an ok result, so this check passes for kUnreadable and
  // kAlreadyImported too. The 5000 is the time of the import in milliseconds.
  ImportRun run(const ImportPlan& p, bool create) {
    auto r = runCapacityImport(records(), p, create, 5000);
    EXPECT_TRUE(r.ok()) << r.error->message;
    return r.value;
  }
  std::int64_t batteryCount() { return records().batteryCount({}).value; }

  static TempFolder* files_;
};

TempFolder* CapacityImport::files_ = nullptr;

TEST_F(CapacityImport, Gb18030FileImportsOnceAndTheSecondTimeAddsNothing) {
  const std::string bytes = file("gb18030_semicolon.csv");
  CapacityMapping m = byHeader("电池编号", "容量(mAh)");
  m.dcResistance.header = "内阻(mΩ)";
  // The expected 1798693620000 ms below is 2026-12-31 05:07 UTC, which is 13:07 on the UTC+8 clock
  // that plan() passes.
  m.testDate.header = "测试时间";
  const ImportPlan first = plan(bytes, m);
  ASSERT_TRUE(first.importable());
  EXPECT_EQ(first.unknownIdCount, 3);
  EXPECT_EQ(first.knownIds, 0);
  EXPECT_EQ(first.unknownIds, (std::vector<std::string>{"B01-0001", "B01-0002", "电芯-甲"}));
  EXPECT_FALSE(first.earlierImport);
  // SHA-256 gives 32 bytes, written as two hex digits each: 64 characters.
  EXPECT_EQ(first.hash.size(), 64U);

  const ImportRun done = run(first, true);
  EXPECT_EQ(done.status, ImportStatus::kImported);
  EXPECT_EQ(done.outcome.added, 3);
  EXPECT_EQ(done.outcome.created, 3);
  EXPECT_EQ(done.outcome.skipped, 0);
  const auto b = battery("电芯-甲");
  ASSERT_TRUE(b);
  EXPECT_EQ(b->state, log::BatteryState::kIncoming);
  // With value_or(0) a missing value fails the comparison as 0, where reading an empty optional
  // would be undefined.
  EXPECT_DOUBLE_EQ(b->capacityMilliampHour.value_or(0), 3001);
  EXPECT_DOUBLE_EQ(b->dcResistanceMilliohm.value_or(0), 24.9);
  // The file's test time (Beijing) is the result's time.
  EXPECT_EQ(b->capacityMs, std::optional<log::TimeMs>(1798693620000));

  // The same bytes under another name: known by their hash, nothing added.
  const ImportPlan again = plan(bytes, m, "copy.csv");
  // Must be an ASSERT, since the next line dereferences earlierImport.
  ASSERT_TRUE(again.earlierImport);
  EXPECT_EQ(again.earlierImport->id, done.outcome.importId);
  EXPECT_EQ(again.knownIds, 3);
  const ImportRun second = run(again, true);
  EXPECT_EQ(second.status, ImportStatus::kAlreadyImported);
  EXPECT_EQ(second.outcome.added, 0);
  // The one event is the result of the first run; a second would mean that the repeated file had
  // been stored again.
  EXPECT_EQ(records().batteryHistory("B01-0001").value.size(), 1U);
}

TEST_F(CapacityImport, ABadRowImportsNothingAndIsNamed) {
  const ImportPlan p = plan(file("bad_row.csv"), byHeader("ID", "Capacity(mAh)"));
  EXPECT_FALSE(p.importable());
  ASSERT_TRUE(p.verdict.firstProblem);
  EXPECT_EQ(p.verdict.firstProblem->line, 4);
  EXPECT_EQ(p.verdict.firstProblem->column, std::optional<std::size_t>(1));
  // Runs the refused plan with creation allowed, to show that neither a good row nor its battery
  // gets into the log. The hash must stay out as well, or the same bytes would later count as
  // already imported.
  EXPECT_EQ(run(p, true).status, ImportStatus::kUnreadable);
  EXPECT_EQ(batteryCount(), 0);
  EXPECT_FALSE(records().capacityImportByHash(p.hash).value);
}

TEST_F(CapacityImport, UnknownIdsAreCountedBeforeAndMadeOrSkipped) {
  const log::RowId s = sortSession();
  capture(s, "G2", 100);
  const std::string bytes = "ID,Capacity(mAh)\nG1,3012\nG2,2999\nG1,3010\nG3,3100\n";
  const ImportPlan p = plan(bytes, byHeader("ID", "Capacity(mAh)"));
  ASSERT_TRUE(p.importable());
  EXPECT_EQ(p.knownIds, 1);
  EXPECT_EQ(p.unknownIdCount, 2);
  EXPECT_EQ(p.unknownRows, 3);  // G1 twice, G3
  ASSERT_EQ(p.file.repeats.size(), 1U);
  EXPECT_EQ(p.file.repeats[0].lines, (std::vector<int>{2, 4}));

  const ImportRun skipped = run(p, false);
  EXPECT_EQ(skipped.outcome.added, 1);
  EXPECT_EQ(skipped.outcome.created, 0);
  // Skipped counts rows and not IDs: both G1 rows and the G3 row, the same 3 that unknownRows gave
  // before the run.
  EXPECT_EQ(skipped.outcome.skipped, 3);
  EXPECT_FALSE(battery("G1"));
  const auto g2 = battery("G2");
  ASSERT_TRUE(g2);
  EXPECT_EQ(g2->state, log::BatteryState::kTested);  // captured: an import does not move it back
  EXPECT_DOUBLE_EQ(g2->capacityMilliampHour.value_or(0), 2999);
  // Graded on R and capacity by the session's profile: 25 mΩ but under 3000 mAh is B.
  EXPECT_EQ(g2->grade, std::optional<std::string>("B"));

  // Another file with them made: G1 once a record, its latest value the later row.
  const ImportPlan made = plan(bytes + "\n", byHeader("ID", "Capacity(mAh)"));
  const ImportRun created = run(made, true);
  EXPECT_EQ(created.outcome.created, 2);
  // All four rows are added, G2's among them although the skipping run had already stored the same
  // value for it. Only G1 and G3 need a new record.
  EXPECT_EQ(created.outcome.added, 4);
  EXPECT_DOUBLE_EQ(battery("G1")->capacityMilliampHour.value_or(0), 3010);
  EXPECT_EQ(records().batteryHistory("G1").value.size(), 2U);
}

TEST_F(CapacityImport, PreviewShowsTheFirstRowsWithTheirProblemsAndAllAreCounted) {
  std::string bytes = "ID;Capacity(mAh)\n";
  for (int i = 1; i <= 30; ++i) {
    const bool bad = i == 5 || i == 25;
    bytes += "P" + std::to_string(i) + ";" + (bad ? std::string("abc") : std::to_string(3000 + i) + ",5") + "\n";
  }
  const ImportPlan p = plan(bytes, byHeader("ID", "Capacity(mAh)"));
  EXPECT_FALSE(p.importable());
  ASSERT_EQ(p.preview.size(), kPreviewRows);
  EXPECT_EQ(p.preview.front().line, 2);
  EXPECT_DOUBLE_EQ(p.preview.front().capacityMilliampHour.value_or(0), 3001.5);
  // An unreadable row keeps its place in the preview, so index 4 is still row 5.
  EXPECT_FALSE(p.preview[4].readable);
  // Holds only while kPreviewRows is at least 5 and below 25: row 5 must be inside the preview and
  // row 25 outside it. The problem count covers the whole file and so finds both.
  ASSERT_EQ(p.previewProblems.size(), 1U);
  EXPECT_EQ(p.previewProblems[0].line, 6);
  EXPECT_EQ(p.file.problemCount, 2U);
  EXPECT_EQ(p.verdict.firstProblem->line, 6);
}

TEST(ImportFile, ReadsAtMostOneByteOverTheLimitAndSaysWhyItCannotRead) {
  TempFolder folder;
  const std::string path = folder.file("big.csv");
  log::testing::writeFile(path, std::string(100, 'x'));
  const FileBytes cut = readImportFile(path, 10);
  // Being too large is not an error: ok() stays true and the bytes are cut, so a caller has to
  // look at tooLarge as well. The limit of 10 yields 11 bytes, the extra one proving that there
  // was more.
  EXPECT_TRUE(cut.ok());
  EXPECT_TRUE(cut.tooLarge);
  EXPECT_EQ(cut.bytes.size(), 11U);
  // A file of exactly the limit is whole; only a byte beyond it sets tooLarge.
  const FileBytes whole = readImportFile(path, 100);
  EXPECT_FALSE(whole.tooLarge);
  EXPECT_EQ(whole.bytes.size(), 100U);
  const FileBytes missing = readImportFile(folder.file("none.csv"));
  EXPECT_FALSE(missing.ok());
  EXPECT_NE(missing.error.find("No such file"), std::string::npos);
  // A folder opens but cannot be read as a file.
  EXPECT_FALSE(readImportFile(folder.path()).ok());
}

TEST(ImportFile, HashIsSha256) {
  // A fixed digest pins the algorithm and the lowercase hex form. If either changed, hashes
  // already stored in a log would no longer match the same file.
  EXPECT_EQ(fileHash("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace varnodek::records::testing
