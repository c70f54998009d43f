// varnodek-cli report session: a sorting session's report as a PDF, read back by pdftotext
// (the title block, the statistics, the grade table and every current cell on its pages),
// pdfinfo (the paper) and pdftoppm (page 1 renders); refusals that write nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "cli/cli_options.h"
#include "cli_fixture.h"
#include "log/sqlite_log.h"
#include "support/pdf_tools.h"
#include "workbench/profile_json.h"

namespace varnodek::cli_test {

using cli::kExitFile;
using cli::kExitUsage;

class ReportCli : public CliTest {
 protected:
  // 120 cells R 20.000 + 0.1 i mΩ, V 3.600; grade A up to 25 mΩ, B up to 30, the rest Reject;
  // one more taken back, and R0001 retested (the first capture replaced).
  void captureSession() {
    auto opened = log::openSqliteLog(logPath(), 1);
    ASSERT_TRUE(opened.log) << opened.detail;
    log::MeasurementLog& l = *opened.log;
    sorting::GradeProfile p;
    p.name = "两档";
    p.bins = {sorting::GradeBin{"A", "#2E7D32", 25.0, std::nullopt, 3.0, 4.3},
              sorting::GradeBin{"B", "#F9A825", 30.0, std::nullopt, 3.0, 4.3}};
    session_ = l.beginSortSession({"晨班", profileToJson(p), 1'700'000'000'000}).value;
    const auto capture = [&](const std::string& id, double r, log::TimeMs at) {
      log::Capture c;
      c.cellId = id;
      c.capturedMs = at;
      c.resistanceMilliohm = r;
      c.voltageVolt = 3.6;
      c.temperatureCelsius = 24.5;
      c.grade = r <= 25 ? "A" : r <= 30 ? "B" : "Reject";
      return l.appendCapture(session_, c).value;
    };
    capture("R0001", 77.0, 1'700'000'000'500);
    for (int i = 0; i < 120; ++i) {
      char id[16];
      std::snprintf(id, sizeof id, "R%04d", i + 1);
      capture(id, 20.0 + 0.1 * i, 1'700'000'001'000 + i * 1000);
    }
    ASSERT_TRUE(l.removeCapture(capture("GONE", 55.5, 1'700'000'200'000)).ok());
    ASSERT_TRUE(l.finishSortSession(session_, 1'700'000'300'000).ok());
  }

  log::RowId session_ = 0;
};

TEST_F(ReportCli, ASessionsReportHoldsItsTitleFiguresGradesAndEveryCell) {
  captureSession();
  const std::string out = file("session.pdf").string();
  const Result r = run({"report", "session", std::to_string(session_), "--operator", "王工", "-o", out});
  ASSERT_EQ(r.status, 0) << r.err;
  const testing::PdfInfo info = testing::pdfInfo(out);
  ASSERT_GE(info.pages, 3) << "120 rows do not fit one page";
  EXPECT_NEAR(info.sizes.at(0).widthPt, 210 * testing::kPointsPerMm, 1) << "A4";
  const std::string first = testing::pdfPageText(out, 1);
  for (const char* s : {"分选记录", "晨班", "王工", "两档"}) EXPECT_TRUE(contains(first, s)) << s << "\n" << first;
  const std::string text = testing::pdfText(out);
  // 120 cells: mean 25.950, min 20.000, max 31.900; A 51 (20.0..25.0), B 50, Reject 19.
  for (const char* s : {"120", "25.950", "20.000", "31.900", "11.900", "3.600", "42.5%", "41.7%", "15.8%"})
    EXPECT_TRUE(contains(text, s)) << s;
  for (int i = 1; i <= 120; ++i) {
    char id[16];
    std::snprintf(id, sizeof id, "R%04d", i);
    EXPECT_TRUE(contains(text, id)) << id;
  }
  EXPECT_FALSE(contains(text, "GONE")) << "taken back";
  EXPECT_FALSE(contains(text, "77.000")) << "the replaced capture";
  EXPECT_TRUE(contains(testing::pdfPageText(out, info.pages), "第 " + std::to_string(info.pages) + " 页"));
  ASSERT_TRUE(testing::renderPdfPage(out, 1, 50, file("page1").string()));
  EXPECT_TRUE(std::filesystem::exists(file("page1.png")));

  const std::string letter = file("letter.pdf").string();
  ASSERT_EQ(run({"report", "session", std::to_string(session_), "--paper", "letter", "-o", letter}).status, 0);
  EXPECT_NEAR(testing::pdfInfo(letter).sizes.at(0).widthPt, 612, 1);
}

TEST_F(ReportCli, RefusalsSayWhyAndWriteNothing) {
  captureSession();
  const auto out = file("no.pdf");
  expectRefusals(
      {
      {{"report", "session", "99", "-o", out.string()}, kExitFile, "no sorting session 99"},
      {{"report", "session", "1"}, kExitUsage, "give -o FILE.pdf"},
      {{"report", "session", "x", "-o", out.string()}, kExitUsage, "not an ID"},
      {{"report", "session", "1", "--template", "t", "-o", out.string()}, kExitUsage, "--template does not apply"},
      {{"report", "week", "-o", out.string()}, kExitUsage, "unknown 'week'"},
      },
      out, {"report", "session", std::to_string(session_), "-o", out.string()});
}

}  // namespace varnodek::cli_test
