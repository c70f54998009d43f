// Report PDFs read back by poppler: the title block, every page's "page N of M" in Chinese
// and in English, every row of a table that runs over pages under its repeated header, a
// paragraph longer than a page, A4 and Letter sizes, a pack's placement map kept on one page
// whatever its size, and no file ever replaced.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTranslator>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "report/report_document.h"
#include "support/pdf_tools.h"
#include "util/version.h"

namespace varnodek::report {
namespace {

namespace fs = std::filesystem;
using testing::kPointsPerMm;
using testing::pdfInfo;
using testing::pdfPageText;
using testing::pdfText;

// Enough rows to carry the table over a page break, which the tests on repeated headers and row
// order depend on.
constexpr int kRows = 150;

// Pads to four digits, so 7 gives B01-0007. With a fixed width no ID is part of another, and a
// plain text search cannot take row 1 for row 10.
QString cellId(int i) { return QStringLiteral("B01-%1").arg(i, 4, 10, QLatin1Char('0')); }
// Runs from 20.000 to 29.990: row 1 gives 20.370, and row 30 gives 1110 % 1000 = 110, so 21.100.
// As 37 and 1000 share no factor, the 150 rows all differ, and a value printed beside the wrong ID
// is noticed.
QString resistance(int i) { return QString::number(20 + (i * 37 % 1000) / 100.0, 'f', 3); }

// The version in the title is left empty on purpose: the first test expects the program's own
// version to be printed in its place.
ReportDocument sessionReport(PaperSize paper) {
  ReportDocument doc(ReportTitle{QStringLiteral("分选记录 S-0012"), QDateTime(QDate(2025, 3, 14), QTime(9, 30, 5)),
                                 QStringLiteral("工作台 3"), QStringLiteral("张工"), QString()},
                     paper);
  doc.addKeyValues(
      {{QStringLiteral("电池数"), QString::number(kRows)}, {QStringLiteral("分选方案"), QStringLiteral("18650 标准")}});
  doc.addHeading(QStringLiteral("内阻分布"));
  BarChart histogram;
  histogram.title = QStringLiteral("内阻 (mΩ)");
  histogram.xTitle = QStringLiteral("mΩ");
  histogram.yTitle = QStringLiteral("电池数");
  // Six edges for five bars, so each series below needs five values.
  histogram.binEdges = {20, 22, 24, 26, 28, 30};
  histogram.series = {{QStringLiteral("A"), QColor(60, 150, 80), {10, 30, 40, 12, 3}},
                      {QStringLiteral("B"), QColor(230, 160, 40), {0, 5, 20, 18, 12}}};
  doc.addBarChart(histogram);
  doc.addHeading(QStringLiteral("电池列表"));
  ReportTable table;
  table.columns = {{QStringLiteral("电池编号"), 2},
                   {QStringLiteral("内阻(mΩ)"), 1.5, Qt::AlignRight},
                   {QStringLiteral("电压(V)"), 1.5, Qt::AlignRight},
                   {QStringLiteral("等级"), 1}};
  for (int i = 1; i <= kRows; ++i)
    table.rows.push_back(
        {cellId(i), resistance(i), QStringLiteral("3.652"), i % 3 == 0 ? QStringLiteral("B") : QStringLiteral("A")});
  doc.addTable(table);
  LineChart trend;
  trend.title = QStringLiteral("内阻随时间");
  trend.yTitle = QStringLiteral("mΩ");
  LineSeries s{QStringLiteral("B01-0001"), QColor(40, 90, 160), {}};
  // One point a day for 30 days, rising from 21.0 to 22.45.
  for (int d = 0; d < 30; ++d)
    s.points.push_back({QDateTime(QDate(2025, 3, 1).addDays(d), QTime(10, 0)), 21.0 + d * 0.05});
  trend.series = {s};
  doc.addLineChart(trend);
  return doc;
}

// Each test gets its own temporary directory, which is deleted with the fixture. The writer
// refuses names already taken, so tests sharing a directory would get in each other's way.
class ReportPdf : public ::testing::Test {
 protected:
  // A fatal failure here makes GoogleTest skip the test body, so nothing is written to a path that
  // does not exist.
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  fs::path path(const std::string& name) const { return fs::path(dir_.path().toStdString()) / name; }
  QTemporaryDir dir_;
};

// Every page says which it is, of how many, in the words given.
void expectPageNumbers(const std::string& pdf, int pages, const char* pattern) {
  // pattern is a printf format with exactly two %d, the page first and the total second. Pages
  // count from 1.
  for (int n = 1; n <= pages; ++n) {
    // Counted in bytes, not characters: a Chinese character takes three in UTF-8, so the Chinese
    // text with two-digit numbers needs 23.
    char expected[64];
    std::snprintf(expected, sizeof expected, pattern, n, pages);
    EXPECT_NE(pdfPageText(pdf, n).find(expected), std::string::npos) << expected << " not on page " << n;
  }
}

TEST_F(ReportPdf, TitleBlockPageNumbersAndEveryTableRow) {
  const PdfResult r = writeReportPdf(sessionReport(PaperSize::kA4), path("report.pdf"));
  ASSERT_TRUE(r.ok) << r.problem.toStdString();
  const testing::PdfInfo info = pdfInfo(r.path);
  // The three pages asked for here make sure the report has a page that is neither first nor last.
  ASSERT_GE(info.pages, 3);
  EXPECT_EQ(info.title, "分选记录 S-0012");

  const std::string first = pdfPageText(r.path, 1);
  // Labels and values are searched for as one string, so a value printed beside the wrong label
  // fails. The version line must show kVersion, as the report was given none.
  for (const std::string& expected :
       {std::string("分选记录 S-0012"), std::string("时间：2025-03-14 09:30:05"), std::string("工作台：工作台 3"),
        std::string("操作员：张工"), "程序版本：" + std::string(kVersion), std::string("分选方案"),
        std::string("18650 标准")})
    EXPECT_NE(first.find(expected), std::string::npos) << expected << " not on page 1:\n" << first;
  EXPECT_NE(first.find("第 1 页，共 " + std::to_string(info.pages) + " 页"), std::string::npos) << first;
  expectPageNumbers(r.path, info.pages, "第 %d 页，共 %d 页");

  // Every row whole on one line of the laid-out text, in order.
  std::istringstream layout(pdfText(r.path, true));
  std::string line;
  int next = 1;
  // next moves on only when its own ID turns up, and other lines are passed over. A missing or
  // misplaced row leaves it standing, so the check after the loop names the first row that was not
  // found in order.
  while (std::getline(layout, line) && next <= kRows) {
    if (line.find(cellId(next).toStdString()) == std::string::npos) continue;
    // Finding the ID and the value on one line of text shows that the row was neither wrapped nor
    // split between pages.
    EXPECT_NE(line.find(resistance(next).toStdString()), std::string::npos) << line;
    EXPECT_NE(line.find("3.652"), std::string::npos) << line;
    ++next;
  }
  EXPECT_EQ(next, kRows + 1) << "row " << next << " not found in order";

  // The header on top of the table on every page it runs over.
  int pagesWithRows = 0;
  for (int n = 1; n <= info.pages; ++n) {
    const std::string text = pdfPageText(r.path, n);
    if (text.find("B01-0") == std::string::npos) continue;
    ++pagesWithRows;
    EXPECT_NE(text.find("电池编号"), std::string::npos) << "no header on page " << n;
    EXPECT_NE(text.find("内阻(mΩ)"), std::string::npos) << "no header on page " << n;
  }
  // With rows on a single page the loop above would say nothing about a repeated header.
  EXPECT_GE(pagesWithRows, 2);
}

TEST_F(ReportPdf, A4AndLetterPagesAreTheirSizesAndBothHoldEverything) {
  for (const PaperSize paper : {PaperSize::kA4, PaperSize::kLetter}) {
    const bool letter = paper == PaperSize::kLetter;
    const PdfResult r = writeReportPdf(sessionReport(paper), path(letter ? "letter.pdf" : "a4.pdf"));
    ASSERT_TRUE(r.ok) << r.problem.toStdString();
    const testing::PdfInfo info = pdfInfo(r.path);
    // One size for each page, so the loop below checks them all and not just the first.
    ASSERT_EQ(info.sizes.size(), static_cast<std::size_t>(info.pages));
    for (const testing::PdfPageSize& s : info.sizes) {
      // Letter is 8.5 by 11 inches, 612 by 792 points at 72 to the inch; A4 comes to about 595.3
      // by 841.9. Half a point allows for rounding but cannot confuse the two.
      EXPECT_NEAR(s.widthPt, letter ? 612 : 210 * kPointsPerMm, 0.5);
      EXPECT_NEAR(s.heightPt, letter ? 792 : 297 * kPointsPerMm, 0.5);
    }
    const std::string text = pdfText(r.path);
    for (int i = 1; i <= kRows; ++i) EXPECT_NE(text.find(cellId(i).toStdString()), std::string::npos) << i;
    expectPageNumbers(r.path, info.pages, "第 %d 页，共 %d 页");
  }
}

TEST_F(ReportPdf, EnglishThroughTheTranslation) {
  QTranslator english;
  ASSERT_TRUE(english.load(QStringLiteral(":/i18n/varnodek_en.qm")));
  // A translator applies to the whole application, so it is installed just for building and
  // writing the report and removed before the next assertion can leave the test. Otherwise later
  // tests could look for Chinese text in an English report.
  QCoreApplication::installTranslator(&english);
  const PdfResult r = writeReportPdf(sessionReport(PaperSize::kLetter), path("english.pdf"));
  QCoreApplication::removeTranslator(&english);
  ASSERT_TRUE(r.ok) << r.problem.toStdString();
  const testing::PdfInfo info = pdfInfo(r.path);
  expectPageNumbers(r.path, info.pages, "Page %d of %d");
  const std::string first = pdfPageText(r.path, 1);
  // Only the labels are translated; the bench and operator are data and must appear as they were
  // entered.
  for (const char* expected : {"Time: 2025-03-14 09:30:05", "Bench: 工作台 3", "Operator: 张工", "Program version: "})
    EXPECT_NE(first.find(expected), std::string::npos) << expected << " not in:\n" << first;
  EXPECT_EQ(pageNumberText(1, 3), QStringLiteral("第 1 页，共 3 页"));  // the translator is gone again
}

TEST_F(ReportPdf, AParagraphLongerThanAPageContinuesOnTheNext) {
  ReportDocument doc(ReportTitle{QStringLiteral("维护记录"), QDateTime(QDate(2025, 3, 14), QTime(8, 0)),
                                 QStringLiteral("工作台 1"), QStringLiteral("李工"), QStringLiteral("9.9.9")});
  QStringList lines;
  // QString::arg replaces every place that has the lowest marker number, so one call fills both: 7
  // gives "第7行 note 7".
  for (int i = 1; i <= 200; ++i) lines << QStringLiteral("第%1行 note %1").arg(i);
  doc.addParagraph(lines.join(QLatin1Char('\n')));
  const PdfResult r = writeReportPdf(doc, path("long.pdf"));
  ASSERT_TRUE(r.ok) << r.problem.toStdString();
  const testing::PdfInfo info = pdfInfo(r.path);
  EXPECT_GE(info.pages, 3);
  const std::string text = pdfText(r.path);
  for (int i = 1; i <= 200; ++i) {
    const std::string expected = "第" + std::to_string(i) + "行 note " + std::to_string(i);
    // The newline in the search shows that the text line ends there, so the breaks in the
    // paragraph survive and no line runs into the next.
    EXPECT_NE(text.find(expected + "\n"), std::string::npos) << expected;
  }
  EXPECT_NE(pdfPageText(r.path, 1).find("程序版本：9.9.9"), std::string::npos);
}

TEST_F(ReportPdf, AnEmptyReportIsItsTitleOnOnePage) {
  // A default title has no bench, and the page must then show a dash after the label instead of
  // nothing.
  const PdfResult r = writeReportPdf(ReportDocument(ReportTitle{}), path("empty.pdf"));
  ASSERT_TRUE(r.ok) << r.problem.toStdString();
  EXPECT_EQ(pdfInfo(r.path).pages, 1);
  const std::string text = pdfText(r.path);
  EXPECT_NE(text.find("第 1 页，共 1 页"), std::string::npos) << text;
  EXPECT_NE(text.find("工作台：—"), std::string::npos) << text;
}

TEST_F(ReportPdf, ChartsWithoutDataOrWithBadNumbersStillPrint) {
  ReportDocument doc(ReportTitle{QStringLiteral("图表"), QDateTime(), {}, {}, {}});
  doc.addBarChart(BarChart{});
  BarChart bad;
  bad.categories = {QStringLiteral("A"), QStringLiteral("B")};
  // Three values for two categories, and a colour that was never set. The values are a NaN, a
  // negative number and one close to the largest double, where further scaling could overflow.
  bad.series = {{QStringLiteral("x"), QColor(), {std::nan(""), -5, 1e308}}};
  doc.addBarChart(bad);
  doc.addLineChart(LineChart{});
  LineChart gaps;
  // Only the last point has both a valid time and a number: the first has no date and the second
  // is NaN. A valid date with an empty QTime means midnight.
  gaps.series = {{QStringLiteral("y"),
                  QColor(),
                  {{QDateTime(), 1},
                   {QDateTime(QDate(2025, 1, 1), QTime()), std::nan("")},
                   {QDateTime(QDate(2025, 1, 2), QTime()), 3}}}};
  // The negative second argument must not stop the report from being written either.
  doc.addLineChart(gaps, -10);
  const PdfResult r = writeReportPdf(doc, path("charts.pdf"));
  ASSERT_TRUE(r.ok) << r.problem.toStdString();
  // Charts with nothing to draw say so in words instead of leaving an empty frame.
  EXPECT_NE(pdfText(r.path).find("没有数据"), std::string::npos);
}

// IDs count from 1, so the first cell is M1-1. The group's figures are fixed numbers, not worked
// out from its cells, so a search for "4.250 mΩ" shows that the map prints what it was given.
PlacementMap mapOf(int series, int parallel) {
  PlacementMap map;
  for (int g = 0; g < series; ++g) {
    PlacementGroup group;
    for (int k = 0; k < parallel; ++k)
      group.cells.push_back({QStringLiteral("M%1-%2").arg(g + 1).arg(k + 1), 20.5 + k, 3000.0 + g});
    group.parallelMilliohm = 4.25;
    group.capacityMah = 15000 + g;
    map.groups.push_back(std::move(group));
  }
  return map;
}

TEST_F(ReportPdf, APlacementMapHoldsEveryCellOnOnePageAfterWhatComesBefore) {
  struct Case {
    int series, parallel;
    PaperSize paper;
  };
  // From 12 cells through 70 to 600, on both paper sizes, so the largest map has fifty times as
  // many cells to fit on its page as the smallest.
  for (const Case c : {Case{4, 3, PaperSize::kA4}, Case{14, 5, PaperSize::kLetter}, Case{30, 20, PaperSize::kA4}}) {
    SCOPED_TRACE(std::to_string(c.series) + "S" + std::to_string(c.parallel) + "P");
    ReportDocument doc(ReportTitle{QStringLiteral("组包 P-0001"), {}, {}, {}, {}}, c.paper);
    doc.addParagraph(QStringLiteral("在排布图之前"));
    doc.addPlacementMap(mapOf(c.series, c.parallel));
    doc.addParagraph(QStringLiteral("在排布图之后"));
    // The size is part of the file name because all three cases share one directory and an
    // existing file is refused.
    const PdfResult r = writeReportPdf(doc, path(std::to_string(c.series) + "x" + std::to_string(c.parallel) + ".pdf"));
    ASSERT_TRUE(r.ok) << r.problem.toStdString();
    const int pages = pdfInfo(r.path).pages;
    // Three pages leave room for the paragraph before, the map and the paragraph after, each on
    // its own page at worst.
    EXPECT_LE(pages, 3) << "the map is scaled to a page, never cut over several";
    // The map on one page: every cell's ID there, each group's name and sums.
    std::string mapPage;
    // Takes the first page that shows the first cell. The checks below search that page alone, so
    // a map spread over two pages would fail them.
    for (int n = 1; n <= pages && mapPage.empty(); ++n)
      if (const std::string t = pdfPageText(r.path, n); t.find("M1-1") != std::string::npos) mapPage = t;
    ASSERT_FALSE(mapPage.empty());
    // Wide groups are sampled: with 20 in parallel the stride is 20 / 7 = 2, giving cells 1, 3, 5
    // up to 19. Groups of 3 or 5 have a stride of 1, so each cell is looked for.
    for (int g = 1; g <= c.series; ++g)
      for (int k = 1; k <= c.parallel; k += std::max(1, c.parallel / 7))
        EXPECT_NE(mapPage.find("M" + std::to_string(g) + "-" + std::to_string(k)), std::string::npos) << g << "-" << k;
    EXPECT_NE(mapPage.find("S" + std::to_string(c.series)), std::string::npos);
    EXPECT_NE(mapPage.find("4.250 mΩ"), std::string::npos);
    const std::string text = pdfText(r.path);
    // If the first paragraph were missing, find would return npos, the largest value, and the
    // comparison would fail as it should.
    EXPECT_LT(text.find("在排布图之前"), text.find("M1-1"));
    EXPECT_NE(text.find("在排布图之后"), std::string::npos);
  }
}

TEST_F(ReportPdf, AnExistingFileIsNeverReplacedAndNumberedOnesCountOn) {
  {
    // The inner scope closes the stream, so the four bytes are on disk before the writer looks at
    // the path.
    std::ofstream keep(path("report.pdf"));
    keep << "mine";
  }
  const ReportDocument doc(ReportTitle{QStringLiteral("x"), {}, {}, {}, {}});
  const PdfResult r = writeReportPdf(doc, path("report.pdf"));
  EXPECT_FALSE(r.ok);
  // Still the four bytes of "mine": the refused write neither emptied nor replaced the file.
  EXPECT_EQ(fs::file_size(path("report.pdf")), 4u);
  // Nothing in the test creates "out", so success also means that the writer made the directory.
  // The second call finds Report1.pdf there and goes on to number 2.
  const PdfResult a = writeNumberedReportPdf(doc, path("out"), "Report");
  const PdfResult b = writeNumberedReportPdf(doc, path("out"), "Report");
  ASSERT_TRUE(a.ok && b.ok);
  EXPECT_EQ(a.path.filename(), "Report1.pdf");
  EXPECT_EQ(b.path.filename(), "Report2.pdf");
}

TEST_F(ReportPdf, PageOneRenders) {
  const PdfResult r = writeReportPdf(sessionReport(PaperSize::kA4), path("look.pdf"));
  ASSERT_TRUE(r.ok);
  // The output path is given without an extension; the renderer adds ".png", as the next line
  // expects.
  ASSERT_TRUE(testing::renderPdfPage(r.path, 1, 100, path("page1").string()));
  // A rough lower limit that shows an image of some substance was written; what it looks like is
  // not checked.
  EXPECT_GT(fs::file_size(path("page1.png")), 10000u);
}

}  // namespace
}  // namespace varnodek::report
