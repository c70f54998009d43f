// varnodek-cli report session|pack|cell: a sorting session's, a pack's and a battery's report
// as a PDF, read back by pdftotext (the title block, the figures and every cell on its pages),
// pdfinfo (the paper) and pdftoppm (page 1 renders); refusals that write nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "cli/cli_options.h"
#include "cli_fixture.h"
#include "log/battery_records.h"
#include "log/sqlite_log.h"
#include "support/pdf_tools.h"
#include "workbench/profile_json.h"

namespace varnodek::cli_test {

using cli::kExitFile;
using cli::kExitUsage;

class ReportCli : public CliTest {
 protected:
  static log::Capture captured(const std::string& id, double r, log::TimeMs at, double v, const char* grade) {
    log::Capture c;
    c.cellId = id;
    c.capturedMs = at;
    c.resistanceMilliohm = r;
    c.voltageVolt = v;
    c.temperatureCelsius = 24.5;
    c.grade = grade;
    return c;
  }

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
      return l.appendCapture(session_, captured(id, r, at, 3.6, r <= 25 ? "A" : r <= 30 ? "B" : "Reject")).value;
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

  // Twelve cells P01..P12 captured, R 20.0 + 0.5 i mΩ and 3000 + 10 i mAh,
  // kept as 4S3P pack P-0001 dealt serpentine (S1: P01 P08 P09 ... S4: P04 P05 P12): the
  // groups' capacity sums 9150, 9160, 9170, 9180 mAh. P01 then has a second capture, one more
  // taken back, and spare S1 takes P12's place.
  void capturePack() {
    auto opened = log::openSqliteLog(logPath(), 1);
    ASSERT_TRUE(opened.log) << opened.detail;
    log::MeasurementLog& l = *opened.log;
    const std::string profile = profileToJson(sorting::exampleProfiles().front());
    const log::RowId s = l.beginSortSession({"组包电池", profile, 1'700'000'000'000}).value;
    const auto capture = [&](const std::string& id, double r, log::TimeMs at) {
      return l.appendCapture(s, captured(id, r, at, 3.65, "A")).value;
    };
    log::CapacityImport file;
    file.fileName = "caps.csv";
    file.fileHash = "h";
    file.importedMs = 1'700'000'050'000;
    for (int i = 0; i < 12; ++i) {
      capture(cell(i), 20.0 + 0.5 * i, 1'700'000'001'000 + i * 1000);
      file.rows.push_back({cell(i), i + 2, 3000.0 + 10 * i, {}, {}, {}, {}});
    }
    capture("S1", 21.0, 1'700'000'020'000);
    file.rows.push_back({"S1", 20, 3055.0, {}, {}, {}, {}});
    log::BatteryRecords& records = *l.batteryRecords();
    ASSERT_TRUE(records.importCapacities(file).ok());
    log::BatteryPackRequest pack;
    pack.madeMs = 1'700'000'100'000;
    pack.series = 4;
    pack.parallel = 3;
    const int groups[4][3] = {{0, 7, 8}, {1, 6, 9}, {2, 5, 10}, {3, 4, 11}};
    for (int g = 0; g < 4; ++g)
      for (int k = 0; k < 3; ++k) pack.cells.push_back({g + 1, k + 1, cell(groups[g][k])});
    const auto kept = records.saveBatteryPack(pack);
    ASSERT_TRUE(kept.ok()) << kept.error->message;
    pack_ = kept.value;
    capture("P01", 20.25, 1'700'000'200'000);
    ASSERT_TRUE(l.removeCapture(capture("P01", 88.5, 1'700'000'210'000)).ok());
    ASSERT_TRUE(records.changePackCell(pack_, "P12", "S1", 1'700'000'300'000).ok());
  }

  static std::string cell(int i) {
    char id[16];
    std::snprintf(id, sizeof id, "P%02d", i + 1);
    return id;
  }

  log::RowId session_ = 0;
  log::RowId pack_ = 0;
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

TEST_F(ReportCli, APacksReportHoldsItsSpreadsAgainstTheBoundsTheMapAndEveryCell) {
  capturePack();
  const std::string out = file("pack.pdf").string();
  const Result r = run({"report", "pack", "P-0001", "--operator", "李工", "-o", out});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(contains(r.out, "report of pack P-0001 written to")) << r.out;
  const testing::PdfInfo info = testing::pdfInfo(out);
  EXPECT_NEAR(info.sizes.at(0).widthPt, 210 * testing::kPointsPerMm, 1) << "A4";
  const std::string first = testing::pdfPageText(out, 1);
  for (const char* s : {"组包 P-0001", "工作台：", "李工", "4S3P", "12 / 12"})
    EXPECT_TRUE(contains(first, s)) << s << "\n" << first;
  const std::string text = testing::pdfText(out);
  // S1 now P01 P08 P09, ... S4 P04 P05 and the spare S1 (3055 mAh): sums 9150, 9160, 9170, 9125.
  // Spread 45 mAh of a mean 9151.25 (0.492%); the ideal group 9151 mAh; the bound one step of
  // 5 mAh (the total 36605 is no multiple of 4 × 5), 0.055%.
  // The parallel R spread and its bound with their unit: S1 7.4849 mΩ ... S4 7.1641 mΩ.
  for (const char* s : {"45 mAh（0.492%）", "5 mAh（0.055%）", "9151 mAh", "9150", "9125", "排布图", "S4",
                        "0.4080 mΩ（5.489%）", "7.4849", "7.1641"})
    EXPECT_TRUE(contains(text, s)) << s << "\n" << text;
  for (int i = 0; i < 11; ++i) EXPECT_TRUE(contains(text, cell(i))) << cell(i);
  EXPECT_TRUE(contains(text, "20.250")) << "P01's latest current capture";
  EXPECT_FALSE(contains(text, "88.500")) << "taken back";
  // The moves: twelve in, P12 out and S1 in at S4-3.
  EXPECT_TRUE(contains(text, "取出")) << text;
  EXPECT_TRUE(contains(text, "S4-3")) << text;
  EXPECT_TRUE(contains(testing::pdfPageText(out, info.pages),
                       "第 " + std::to_string(info.pages) + " 页，共 " + std::to_string(info.pages) + " 页"));
  ASSERT_TRUE(testing::renderPdfPage(out, 1, 50, file("pack-page1").string()));
  EXPECT_TRUE(std::filesystem::exists(file("pack-page1.png")));

  const std::string letter = file("pack-letter.pdf").string();
  ASSERT_EQ(run({"report", "pack", "1", "--paper", "letter", "-o", letter}).status, 0);
  EXPECT_NEAR(testing::pdfInfo(letter).sizes.at(0).widthPt, 612, 1);
}

TEST_F(ReportCli, ABatterysReportHoldsItsRecordChartsAndWholeHistory) {
  capturePack();
  const std::string out = file("cell.pdf").string();
  const Result r = run({"report", "cell", "P01", "-o", out});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(contains(r.out, "report of battery P01 written to")) << r.out;
  const std::string first = testing::pdfPageText(out, 1);
  for (const char* s : {"电池档案 P01", "程序版本：", "已组包", "P-0001", "20.250 mΩ", "3000 mAh"})
    EXPECT_TRUE(contains(first, s)) << s << "\n" << first;
  const std::string text = testing::pdfText(out);
  for (const char* s :
       {"内阻随时间", "容量随时间", "分选采集", "容量导入", "组入电池组", "已撤销", "88.500", "20.000", "caps.csv"})
    EXPECT_TRUE(contains(text, s)) << s << "\n" << text;
  const int pages = testing::pdfInfo(out).pages;
  EXPECT_TRUE(contains(testing::pdfPageText(out, pages), "第 " + std::to_string(pages) + " 页"));

  // The battery that left the pack says so, and is in no pack now.
  const std::string left = file("left.pdf").string();
  ASSERT_EQ(run({"report", "cell", "P12", "--paper", "letter", "-o", left}).status, 0);
  EXPECT_NEAR(testing::pdfInfo(left).sizes.at(0).widthPt, 612, 1);
  EXPECT_TRUE(contains(testing::pdfText(left), "离开电池组"));
}

TEST_F(ReportCli, PackAndCellRefusalsSayWhyAndWriteNothing) {
  capturePack();
  const auto out = file("no.pdf");
  expectRefusals(
      {
          {{"report", "pack", "P-0099", "-o", out.string()}, kExitFile, "no pack P-0099"},
          {{"report", "pack", "seven", "-o", out.string()}, kExitUsage, "not a pack ID"},
          {{"report", "pack", "-o", out.string()}, kExitUsage, "give one pack ID"},
          {{"report", "cell", "NOPE", "-o", out.string()}, kExitFile, "no battery NOPE"},
          {{"report", "cell", "P01", "P02", "-o", out.string()}, kExitUsage, "give one battery ID"},
          {{"report", "cell", "P01", "-o", file("x.xlsx").string()}, kExitUsage, "give -o FILE.pdf"},
      },
      out, {"report", "cell", "P01", "-o", out.string()});
}

}  // namespace varnodek::cli_test
