// Labels to PDF: read back by poppler (the texts, the pages and their sizes), a page
// rendered and its symbols scanned again, files never replaced, and a job with a label
// that cannot be printed writing nothing at all.
#include <gtest/gtest.h>

#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "labels/label_document.h"
#include "labels/label_fixture.h"
#include "support/pdf_tools.h"

namespace varnodek::labels {
namespace {

namespace fs = std::filesystem;
using testing::decodeAllQr;
using testing::decodeSymbol;
using testing::exampleTemplate;
using testing::kPointsPerMm;
using testing::pdfInfo;
using testing::pdfText;
using testing::renderPdfPage;
using testing::sampleLabel;
using testing::withSymbol;

// Numbers count sample labels from 1 and moves the position on every three labels: label 1 is {1,
// 1}, label 4 is {2, 1} and label 5 is {2, 2}, the "S2 P2" read back below. A count of 0 gives a
// job with no labels.
LabelJob job(const LabelTemplate& t, int count, std::optional<LabelSheet> sheet = std::nullopt) {
  LabelJob j;
  j.labelTemplate = t;
  j.sheet = sheet;
  for (int i = 1; i <= count; ++i) {
    char id[16];
    // Zero padding keeps text order equal to number order, which the sheet test needs when it
    // compares sorted IDs.
    std::snprintf(id, sizeof id, "B01-%04d", i);
    LabelData d = sampleLabel(id);
    d.position = PackPosition{(i - 1) / 3 + 1, (i - 1) % 3 + 1};
    j.labels.push_back(d);
  }
  return j;
}

class LabelPdf : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  fs::path path(const std::string& name) const { return fs::path(dir_.path().toStdString()) / name; }
  // Counts the folder's direct entries of any kind, so a scratch file left by a failed write is
  // noticed as well as a PDF.
  std::size_t entries() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(path("")), fs::directory_iterator()));
  }
  QTemporaryDir dir_;
};

TEST_F(LabelPdf, ARollJobIsOneLabelAPageOfTheLabelsSizeWithEveryText) {
  const LabelJob j = job(exampleTemplate("roll-62mm"), 5);
  const report::PdfResult r = writeLabelsPdf(path("labels.pdf"), j);
  ASSERT_TRUE(r.ok) << r.problem.toStdString();
  EXPECT_EQ(r.path, path("labels.pdf"));

  const testing::PdfInfo info = pdfInfo(r.path);
  EXPECT_EQ(info.pages, 5);
  ASSERT_EQ(info.sizes.size(), 5u);
  // QPdfWriter writes page sizes in whole points: 62 x 29 mm is 176 x 82 pt.
  for (const testing::PdfPageSize& s : info.sizes) {
    EXPECT_NEAR(s.widthPt, 62 * kPointsPerMm, 0.5);
    EXPECT_NEAR(s.heightPt, 29 * kPointsPerMm, 0.5);
  }
  EXPECT_EQ(info.title, "标签：roll-62mm");
  EXPECT_NE(info.creator.find("Varnodek"), std::string::npos);

  const std::string text = pdfText(r.path);
  // S2 P2 belongs to the fifth label only, so finding it shows that the later pages do not just
  // repeat the first label.
  for (const char* expected :
       {"B01-0001", "B01-0005", "23.456 mΩ", "3.652 V", "3012 mAh", "2025-03-14", "P-0001", "S1 P1", "S2 P2"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << " not in:\n" << text;

  // The PDF's own symbol, rasterised by poppler, scans back.
  const std::string png = path("page3").string();
  // renderPdfPage adds .png to the name it is given, so the decoder gets the name with the
  // extension. Page 3 must hold the third label.
  ASSERT_TRUE(renderPdfPage(r.path, 3, 300, png));
  EXPECT_EQ(decodeSymbol(SymbolKind::kQrCode, png + ".png"), "B01-0003");
}

TEST_F(LabelPdf, EverySymbolScansBackFromTheRenderedPdf) {
  for (const SymbolKind kind : kAllSymbolKinds) {
    const LabelJob j = job(withSymbol(exampleTemplate("label-29x90mm"), kind), 2);
    // A name for each kind, because writeLabelsPdf refuses to write over a file that exists.
    const std::string name = std::string(symbolKindKey(kind));
    const report::PdfResult r = writeLabelsPdf(path(name + ".pdf"), j);
    ASSERT_TRUE(r.ok) << r.problem.toStdString();
    // Printed at 300 dpi, rasterised at 600 dpi: two pixels a printer dot.
    ASSERT_TRUE(renderPdfPage(r.path, 2, 600, path(name).string()));
    EXPECT_EQ(decodeSymbol(kind, path(name).string() + ".png"), "B01-0002") << name;
  }
}

TEST_F(LabelPdf, ASheetFillsA4PagesAndEveryLabelOnAPageScans) {
  const LabelTemplate wrap = withSymbol(exampleTemplate("wrap-25x10mm"), SymbolKind::kQrCode);
  // With 10 mm margins and 2 mm gaps, A4 has 190 x 277 mm to fill: (190 + 2) / (25 + 2) gives 7
  // columns and (277 + 2) / (10 + 2) gives 23 rows, so 161 labels a page. The 200 labels leave 39
  // for the second page.
  const LabelJob j = job(wrap, 200, LabelSheet{Paper::kA4, 10, 2});
  const report::PdfResult r = writeLabelsPdf(path("sheet.pdf"), j);
  ASSERT_TRUE(r.ok) << r.problem.toStdString();
  const testing::PdfInfo info = pdfInfo(r.path);
  EXPECT_EQ(info.pages, 2);  // 161 a page
  ASSERT_FALSE(info.sizes.empty());
  EXPECT_NEAR(info.sizes[0].widthPt, 210 * kPointsPerMm, 0.5);
  EXPECT_NEAR(info.sizes[0].heightPt, 297 * kPointsPerMm, 0.5);
  const std::string text = pdfText(r.path);
  for (const LabelData& d : j.labels) EXPECT_NE(text.find(d.id), std::string::npos) << d.id;

  ASSERT_TRUE(renderPdfPage(r.path, 2, 600, path("sheet2").string()));
  std::vector<std::string> found = decodeAllQr(path("sheet2").string() + ".png");
  // The scanner need not report symbols in label order, so they are sorted first.
  std::sort(found.begin(), found.end());
  std::vector<std::string> onPage2;
  // Index 161 is the 162nd label, so this lists B01-0162 to B01-0200, already sorted. Comparing
  // whole lists fails on a missed symbol as well as on a wrong text.
  for (std::size_t i = 161; i < j.labels.size(); ++i) onPage2.push_back(j.labels[i].id);
  EXPECT_EQ(found, onPage2);
}

TEST_F(LabelPdf, ALetterSheetIsLetterSized) {
  // The same margins and gaps on 215.9 x 279.4 mm leave room for 3 columns of 62 mm and 8 rows of
  // 29 mm, so 6 of the 30 labels go on the second page.
  const LabelJob j = job(exampleTemplate("roll-62mm"), 30, LabelSheet{Paper::kLetter, 10, 2});
  const report::PdfResult r = writeLabelsPdf(path("letter.pdf"), j);
  ASSERT_TRUE(r.ok) << r.problem.toStdString();
  const testing::PdfInfo info = pdfInfo(r.path);
  EXPECT_EQ(info.pages, 2);  // 24 a page
  ASSERT_EQ(info.sizes.size(), 2u);
  EXPECT_NEAR(info.sizes[1].widthPt, 612, 0.5);
  EXPECT_NEAR(info.sizes[1].heightPt, 792, 0.5);
}

TEST_F(LabelPdf, AnExistingFileIsNeverReplaced) {
  {
    // The inner scope closes the stream, so the text is in the file before the PDF job meets it.
    std::ofstream keep(path("labels.pdf"));
    keep << "mine";
  }
  const report::PdfResult r = writeLabelsPdf(path("labels.pdf"), job(exampleTemplate("roll-62mm"), 1));
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.problem.contains(QStringLiteral("File exists"))) << r.problem.toStdString();
  std::ifstream in(path("labels.pdf"));
  std::string content;
  std::getline(in, content);
  EXPECT_EQ(content, "mine");
  EXPECT_EQ(entries(), 1u);
}

TEST_F(LabelPdf, NumberedFilesTakeTheNextFreeNumber) {
  const LabelJob j = job(exampleTemplate("wrap-25x10mm"), 1);
  // The out folder does not exist yet, so the numbered writer has to create it; writeLabelsPdf, in
  // contrast, fails on a missing folder.
  const report::PdfResult first = writeNumberedLabelsPdf(path("out"), "Labels", j);
  const report::PdfResult second = writeNumberedLabelsPdf(path("out"), "Labels", j);
  ASSERT_TRUE(first.ok && second.ok) << first.problem.toStdString() << second.problem.toStdString();
  EXPECT_EQ(first.path, path("out") / "Labels1.pdf");
  EXPECT_EQ(second.path, path("out") / "Labels2.pdf");
}

TEST_F(LabelPdf, ALabelThatCannotBePrintedStopsTheJobBeforeAnythingIsWritten) {
  LabelJob j = job(exampleTemplate("wrap-25x10mm"), 5);
  // Too long for every Data Matrix shape that fits the wrap's 24 x 6 mm.
  const std::string tooLong = "b01-0004: a long lot number, 2025/03/14 (batch #7 of the crate from the supplier)";
  // Index 3 is the fourth label, as the reason counts from 1. Three good labels come before it, so
  // the empty folder afterwards shows that a late one leaves no partial PDF.
  j.labels[3].id = tooLong;
  const report::PdfResult r = writeLabelsPdf(path("labels.pdf"), j);
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.problem.startsWith(QStringLiteral("第 4 张标签："))) << r.problem.toStdString();
  EXPECT_TRUE(r.problem.contains(QString::fromStdString(tooLong.substr(0, 40)))) << r.problem.toStdString();
  EXPECT_EQ(entries(), 0u);
}

TEST_F(LabelPdf, JobsThatCannotBeLaidOutSayWhy) {
  LabelJob none = job(exampleTemplate("roll-62mm"), 0);
  EXPECT_EQ(writeLabelsPdf(path("a.pdf"), none).problem, QStringLiteral("没有要打印的标签"));

  LabelJob tooBig = job(exampleTemplate("roll-62mm"), 1, LabelSheet{Paper::kA4, 50, 2});
  // 150 mm is wider than the 110 mm that 50 mm margins leave of A4's 210 mm, so not one label
  // fits.
  tooBig.labelTemplate.widthMm = 150;
  EXPECT_TRUE(writeLabelsPdf(path("b.pdf"), tooBig).problem.contains(QStringLiteral("一张也排不下")));

  LabelJob badTemplate = job(exampleTemplate("roll-62mm"), 1);
  badTemplate.labelTemplate.fields[0].box.xMm = 5;
  EXPECT_TRUE(writeLabelsPdf(path("c.pdf"), badTemplate).problem.contains(QStringLiteral("压在条码区上")));

  LabelJob badDpi = job(exampleTemplate("roll-62mm"), 1);
  badDpi.printDpi = 10;
  EXPECT_TRUE(writeLabelsPdf(path("d.pdf"), badDpi).problem.contains(QStringLiteral("打印分辨率")));
  // Holds for the four refusals above: each one gives its reason without creating its file.
  EXPECT_EQ(entries(), 0u);

  EXPECT_FALSE(writeLabelsPdf(path("no/such/folder/e.pdf"), job(exampleTemplate("roll-62mm"), 1)).ok);
}

TEST_F(LabelPdf, ADiskFullWhileWritingPublishesNothing) {
  ExportFileHooks full;
  // The hook lets the PDF be written in full and only then reports a full disk, so the failure
  // comes when there are already bytes to clear away.
  full.writeWorkbook = [](const fs::path&, const ExportFileHooks::Write& write) {
    EXPECT_EQ(write(), 0);
    return ENOSPC;
  };
  const LabelJob j = job(exampleTemplate("roll-62mm"), 3);
  const PreparedLabels prepared = prepareLabels(j);
  ASSERT_TRUE(prepared.ok());
  report::PdfSetup setup;
  setup.layout = labelPageLayout(prepared.geometry);
  // The hooks go in through publishPdfAt, so the test prepares and paints the job itself. The
  // lambda holds j and prepared by reference; both must live until the call returns.
  const report::PdfResult r = report::publishPdfAt(
      path("full.pdf"), setup,
      [&](QPdfWriter& writer, QPainter& painter) { return paintLabelPages(writer, painter, j, prepared); }, full);
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.problem.contains(QStringLiteral("No space left on device"))) << r.problem.toStdString();
  EXPECT_EQ(entries(), 0u);
}

}  // namespace
}  // namespace varnodek::labels
