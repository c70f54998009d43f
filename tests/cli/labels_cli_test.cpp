// varnodek-cli labels: a sorting session's, a kept pack's and named cells' labels as one PDF,
// read back by pdftotext and pdfinfo and the symbols scanned by zbarimg and dmtxread; the
// templates file's examples and a hand-written template; refusals that write nothing.
#include <gtest/gtest.h>

#include <fstream>

#include "cli/cli_options.h"
#include "cli_fixture.h"
#include "labels/label_fixture.h"
#include "log/battery_records.h"
#include "log/sqlite_log.h"
#include "support/pdf_tools.h"
#include "workbench/profile_json.h"

namespace varnodek::cli_test {

using cli::kExitFile;
using cli::kExitUsage;

// Drives the labels command end to end over a log that captureAndPack fills through the log
// library's own calls. Each test calls that helper first, then runs the command on the same log
// path and reads the resulting PDF back as text, page sizes and scanned symbols. The helper leaves
// its row IDs in session_ and pack_, while tests that name the pack do so as P-0001. The fixture
// values are picked to be told apart in the PDF text, so changing one means changing the expected
// strings too.
class LabelsCli : public CliTest {
 protected:
  // Session 1: B1 (a retest taken back), B2, "Q 7/x" (an ID with a space and a slash);
  // B1 and B2 kept as pack P-0001, B1 at S1 P1 and B2 at S2 P1; B2 has a capacity.
  void captureAndPack() {
    auto opened = log::openSqliteLog(logPath(), 1);
    ASSERT_TRUE(opened.log) << opened.detail;
    log::MeasurementLog& l = *opened.log;
    const std::string profile = profileToJson(sorting::exampleProfiles().front());
    // The captures differ just in cell ID and resistance. The returned row ID is what
    // removeCapture needs to take one back.
    const auto capture = [&](log::RowId s, const std::string& id, double r) {
      log::Capture c;
      c.cellId = id;
      c.capturedMs = 1'700'000'100'000;
      c.resistanceMilliohm = r;
      c.voltageVolt = 3.6;
      c.grade = "A";
      return l.appendCapture(s, c).value;
    };
    session_ = l.beginSortSession({"first", profile, 1'700'000'000'000}).value;
    capture(session_, "B1", 21.25);
    // 99.5 belongs to no other capture, so a "99.500" in the PDF can come just from this removed
    // one; B1 keeps 21.25.
    ASSERT_TRUE(l.removeCapture(capture(session_, "B1", 99.5)).ok());
    capture(session_, "B2", 22.5);
    capture(session_, "Q 7/x", 23.75);
    log::BatteryRecords& records = *l.batteryRecords();
    log::CapacityImport file;
    file.fileHash = "h";
    file.rows.push_back({"B2", 2, 3012.0, {}, {}, {}, {}});
    ASSERT_TRUE(records.importCapacities(file).ok());
    log::BatteryPackRequest pack;
    pack.madeMs = 1'700'000'300'000;
    pack.series = 2;
    pack.parallel = 1;
    // Each entry is series group, place in the group, cell ID, so 2S1P needs exactly these two. "Q
    // 7/x" stays out to let the pack test prove that its labels leave it off.
    pack.cells = {{1, 1, "B1"}, {2, 1, "B2"}};
    const auto kept = records.saveBatteryPack(pack);
    ASSERT_TRUE(kept.ok()) << kept.error->message;
    pack_ = kept.value;
  }

  // Filled in by captureAndPack, which must return void because the ASSERT_ macros return from the
  // function they stand in.
  log::RowId session_ = 0;
  log::RowId pack_ = 0;
};

TEST_F(LabelsCli, ASessionsCellsEachGetALabelThatScansBackToItsId) {
  captureAndPack();
  const std::string out = file("session.pdf").string();
  const Result r = run({"labels", "session", std::to_string(session_), "--template", "roll-62mm", "-o", out});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(contains(r.out, "3 labels (roll-62mm) written to")) << r.out;
  // One label a page: the retest taken back is no label.
  ASSERT_EQ(testing::pdfInfo(out).pages, 3);
  const std::string text = testing::pdfText(out);
  // Resistances are looked for with three decimals, 21.25 as 21.250; 3012 is B2's imported
  // capacity.
  for (const char* s : {"B1", "B2", "Q 7/x", "21.250", "22.500", "23.750", "3012"})
    EXPECT_TRUE(contains(text, s)) << s << "\n" << text;
  EXPECT_FALSE(contains(text, "99.500")) << text;
  // In capture order, which is the page order expected: page 1 is ids[0].
  const std::string ids[] = {"B1", "B2", "Q 7/x"};
  for (int page = 1; page <= 3; ++page) {
    // renderPdfPage gets the name without its ending, and the image is read back with .png added.
    const std::string png = file("page" + std::to_string(page)).string();
    ASSERT_TRUE(testing::renderPdfPage(out, page, 300, png));
    EXPECT_EQ(testing::decodeSymbol(labels::SymbolKind::kQrCode, png + ".png"), ids[page - 1]);
  }
  // The examples were written beside the profiles for the operator to edit.
  EXPECT_TRUE(std::filesystem::exists(home.path() / "varnodek" / "labels.json"));
}

TEST_F(LabelsCli, APacksLabelsCarryItsIdAndEachCellsPlaceOnASheet) {
  captureAndPack();
  const std::string out = file("pack.pdf").string();
  const Result r = run({"labels", "pack", "P-0001", "--template", "wrap-25x10mm", "--paper", "letter", "-o", out});
  ASSERT_EQ(r.status, 0) << r.err;
  const testing::PdfInfo info = testing::pdfInfo(out);
  // A sheet template puts both labels on one page, where roll-62mm gives a page to each.
  ASSERT_EQ(info.pages, 1);
  EXPECT_NEAR(info.sizes.at(0).widthPt, 612, 1);  // Letter, in points
  const std::string text = testing::pdfText(out);
  EXPECT_TRUE(contains(text, "B1") && contains(text, "B2")) << text;
  EXPECT_FALSE(contains(text, "Q 7/x")) << "not in the pack";

  // By cell IDs, in the order given; the 29x90 template's Code 128 scanned back.
  const std::string cells = file("cells.pdf").string();
  // B2 comes first here but second in the log, so page 1 scanning as B2 proves the order of the
  // arguments is kept.
  const Result c = run({"labels", "cells", "B2", "B1", "--template", "label-29x90mm", "-o", cells});
  ASSERT_EQ(c.status, 0) << c.err;
  const std::string png = file("cells1").string();
  ASSERT_TRUE(testing::renderPdfPage(cells, 1, 300, png));
  EXPECT_EQ(testing::decodeSymbol(labels::SymbolKind::kCode128, png + ".png"), "B2");
  // The label shows the cell's pack even though the cell was asked for by its own ID.
  const std::string cellText = testing::pdfPageText(cells, 1);
  EXPECT_TRUE(contains(cellText, "P-0001")) << cellText;
}

TEST_F(LabelsCli, AHandWrittenTemplateIsUsedAndABrokenFileFallsBackToTheExamples) {
  captureAndPack();
  // An ofstream makes no directories, and the command has not run yet in this test to make this
  // one.
  std::filesystem::create_directories(home.path() / "varnodek");
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // the command reads it. The 16 mm symbol at 2 mm leaves 2 mm on each side of the 20 mm label.
  std::ofstream(home.path() / "varnodek" / "labels.json")
      << R"({"templates": [{"name": "tiny", "media": "label", "widthMm": 20, "heightMm": 20,
             "symbol": {"type": "datamatrix", "xMm": 2, "yMm": 2, "widthMm": 16, "heightMm": 16},
             "fields": []}]})";
  const std::string out = file("tiny.pdf").string();
  // No --template is given, so the file's one template has to be picked.
  Result r = run({"labels", "cells", "Q 7/x", "-o", out});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(contains(r.out, "(tiny)")) << r.out;
  const std::string png = file("tiny").string();
  ASSERT_TRUE(testing::renderPdfPage(out, 1, 300, png));
  EXPECT_EQ(testing::decodeSymbol(labels::SymbolKind::kDataMatrix, png + ".png"), "Q 7/x");

  // This replaces the valid file that held just "tiny", so finding roll-62mm next shows that the
  // examples were loaded.
  std::ofstream(home.path() / "varnodek" / "labels.json", std::ios::trunc) << "[not json";
  r = run({"labels", "cells", "B1", "--template", "roll-62mm", "-o", file("fallback.pdf").string()});
  // A broken templates file is a warning on standard error and not a failure: the labels are still
  // made.
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(contains(r.err, "the examples are used")) << r.err;
  EXPECT_EQ(slurp(home.path() / "varnodek" / "labels.json"), "[not json") << "the operator's file is kept";
}

// What the log does not hold (B9, P-0009, session 77) is expected as kExitFile, a mistake in the
// command line as kExitUsage. Each row has one thing wrong, so its message can have just one
// cause.
TEST_F(LabelsCli, RefusalsSayWhyAndWriteNothing) {
  captureAndPack();
  const auto out = file("no.pdf");
  expectRefusals(
      {
      {{"labels", "cells", "B1", "B9", "-o", out.string()}, kExitFile, "no battery record of B9"},
      {{"labels", "pack", "P-0009", "-o", out.string()}, kExitFile, "no pack P-0009"},
      {{"labels", "session", "77", "-o", out.string()}, kExitFile, "no sorting session 77"},
      {{"labels", "cells", "B1", "--template", "nope", "-o", out.string()}, kExitUsage, "no template 'nope'"},
      {{"labels", "cells", "B1", "-o", file("x.png").string()}, kExitUsage, "give -o FILE.pdf"},
      {{"labels", "cells", "B1"}, kExitUsage, "give -o FILE.pdf"},
      {{"labels", "pack", "7x", "-o", out.string()}, kExitUsage, "not a pack ID"},
      {{"labels", "cells", "B1", "--paper", "a3", "-o", out.string()}, kExitUsage, "not a4 or letter"},
      {{"labels", "cells", "-o", out.string()}, kExitUsage, "give one or more battery IDs"},
      {{"labels", "print", "B1", "-o", out.string()}, kExitUsage, "session, pack, cells"},
      },
      out, {"labels", "cells", "B1", "-o", out.string()});
}

}  // namespace varnodek::cli_test
