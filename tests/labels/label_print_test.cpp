// Labels through QPrinter (the window's way to the system's printers): the printer's page
// becomes the label's or the sheet's, the whole page is used, and a label that cannot be
// printed stops the job before the printer starts. Checked on QPrinter's PDF output.
#include <gtest/gtest.h>

#include <QPrinter>
#include <QTemporaryDir>
#include <filesystem>

#include "labels/label_fixture.h"
#include "labels/label_printing.h"
#include "support/pdf_tools.h"

namespace varnodek::labels {
namespace {

namespace fs = std::filesystem;
using testing::kPointsPerMm;

LabelJob twoLabels(const char* templateName) {
  LabelJob job;
  job.labelTemplate = testing::exampleTemplate(templateName);
  job.labels = {testing::sampleLabel("B01-0001"), testing::sampleLabel("B01-0002")};
  return job;
}

class LabelPrinting : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    printer_.setOutputFormat(QPrinter::PdfFormat);
    printer_.setOutputFileName(QString::fromStdString(file()));
  }
  std::string file() const { return (fs::path(dir_.path().toStdString()) / "printed.pdf").string(); }

  QTemporaryDir dir_;
  QPrinter printer_{QPrinter::HighResolution};
};

TEST_F(LabelPrinting, TheLabelPrinterGetsOnePageALabelOfItsSize) {
  ASSERT_EQ(printLabels(printer_, twoLabels("label-29x90mm")), QString());
  const testing::PdfInfo info = testing::pdfInfo(file());
  EXPECT_EQ(info.pages, 2);
  ASSERT_EQ(info.sizes.size(), 2u);
  EXPECT_NEAR(info.sizes[0].widthPt, 90 * kPointsPerMm, 0.5);
  EXPECT_NEAR(info.sizes[0].heightPt, 29 * kPointsPerMm, 0.5);
  const std::string text = testing::pdfText(file());
  EXPECT_NE(text.find("B01-0001"), std::string::npos) << text;
  EXPECT_NE(text.find("B01-0002"), std::string::npos) << text;
  // The whole page is ours: the symbol starts 2 mm from the edge, not after a margin.
  const std::string png = (fs::path(dir_.path().toStdString()) / "page").string();
  ASSERT_TRUE(testing::renderPdfPage(file(), 1, 600, png));
  EXPECT_EQ(testing::decodeSymbol(SymbolKind::kCode128, png + ".png"), "B01-0001");
}

TEST_F(LabelPrinting, ASheetGoesOnTheSheetsPaper) {
  LabelJob job = twoLabels("wrap-25x10mm");
  job.sheet = LabelSheet{Paper::kLetter, 10, 2};
  ASSERT_EQ(printLabels(printer_, job), QString());
  const testing::PdfInfo info = testing::pdfInfo(file());
  EXPECT_EQ(info.pages, 1);
  ASSERT_EQ(info.sizes.size(), 1u);
  EXPECT_NEAR(info.sizes[0].widthPt, 612, 0.5);
  EXPECT_NEAR(info.sizes[0].heightPt, 792, 0.5);
}

TEST_F(LabelPrinting, NothingIsPrintedWhenALabelCannotBe) {
  LabelJob job = twoLabels("wrap-25x10mm");
  job.labels[1].id = "B01\tTAB";
  const QString problem = printLabels(printer_, job);
  EXPECT_TRUE(problem.startsWith(QStringLiteral("第 2 张标签："))) << problem.toStdString();
  EXPECT_FALSE(fs::exists(file()));
}

}  // namespace
}  // namespace varnodek::labels
