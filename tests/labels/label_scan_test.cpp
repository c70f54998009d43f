// Labels scanned back: each example template with each symbol rendered at 300 dpi, saved
// as PNG and decoded by an independent reader; the text must be exactly the ID, for IDs
// holding every printable ASCII character and spaces. The quiet zone must stay blank.
#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <ostream>

#include "labels/label_fixture.h"
#include "labels/label_painter.h"

namespace varnodek::labels {
namespace {

using testing::decodeSymbol;
using testing::exampleTemplate;
using testing::printableIds;
using testing::sampleLabel;
using testing::withSymbol;

constexpr int kDpi = 300;

struct ScanCase {
  const char* templateName;
  SymbolKind kind;
  std::size_t idLength;  // long enough to be a real ID, short enough for the template's area
};

void PrintTo(const ScanCase& c, std::ostream* os) {
  *os << c.templateName << " " << symbolKindKey(c.kind) << " length " << c.idLength;
}

class LabelScan : public ::testing::TestWithParam<ScanCase> {
 protected:
  QTemporaryDir dir_;

  std::string savePng(const QImage& image, const std::string& name) {
    const QString path = dir_.filePath(QString::fromStdString(name + ".png"));
    EXPECT_TRUE(image.save(path, "PNG")) << path.toStdString();
    return path.toStdString();
  }
};

TEST_P(LabelScan, EveryPrintableCharacterScansBackExactly) {
  const ScanCase& c = GetParam();
  ASSERT_TRUE(dir_.isValid());
  const LabelTemplate t = withSymbol(exampleTemplate(c.templateName), c.kind);
  std::vector<std::string> ids = printableIds(c.idLength);
  ids.push_back("B01-0001");
  int n = 0;
  for (const std::string& id : ids) {
    const LabelImage rendered = renderLabelImage(t, sampleLabel(id), kDpi);
    ASSERT_FALSE(rendered.image.isNull()) << id << ": " << rendered.problem.text();
    EXPECT_EQ(rendered.image.width(), static_cast<int>(std::lround(t.widthMm * kDpi / 25.4)));
    EXPECT_EQ(rendered.image.height(), static_cast<int>(std::lround(t.heightMm * kDpi / 25.4)));
    const std::string png = savePng(rendered.image, "label" + std::to_string(n++));
    EXPECT_EQ(decodeSymbol(c.kind, png), id) << "template " << c.templateName << ", " << png;
  }
}

// Nothing but the symbol's own modules between the area's edge and the symbol: the quiet
// zone is at least its width on every side (left and right for Code 128) and white.
TEST_P(LabelScan, QuietZoneIsBlankAndModulesAreWholeDots) {
  const ScanCase& c = GetParam();
  const LabelTemplate t = withSymbol(exampleTemplate(c.templateName), c.kind);
  const LabelData data = sampleLabel(printableIds(c.idLength).front());
  const LabelPreparation prepared = prepareLabel(t, data, kDpi);
  ASSERT_TRUE(prepared.symbol) << prepared.problem.text();
  const SymbolPlacement& p = prepared.symbol->placement;
  EXPECT_GE(p.moduleDots, minModuleDots(kDpi));
  const QImage image = renderLabelImage(t, data, kDpi).image.convertToFormat(QImage::Format_Grayscale8);
  ASSERT_FALSE(image.isNull());

  const int areaX = static_cast<int>(std::lround(t.symbol.box.xMm * kDpi / 25.4));
  const int areaY = static_cast<int>(std::lround(t.symbol.box.yMm * kDpi / 25.4));
  const int quiet = quietZoneModules(c.kind) * p.moduleDots;
  const QRect symbol(areaX + p.xDots, areaY + p.yDots, p.widthDots, p.heightDots);
  const bool linear = c.kind == SymbolKind::kCode128;
  const QRect zone = symbol.adjusted(-quiet, linear ? 0 : -quiet, quiet, linear ? 0 : quiet);
  ASSERT_TRUE(QRect(0, 0, image.width(), image.height()).contains(zone));
  int dark = 0;
  int darkInside = 0;
  for (int y = zone.top(); y <= zone.bottom(); ++y)
    for (int x = zone.left(); x <= zone.right(); ++x) {
      const bool isDark = image.pixelColor(x, y).lightness() < 128;
      if (symbol.contains(x, y))
        darkInside += isDark;
      else
        dark += isDark;
    }
  EXPECT_EQ(dark, 0) << "dark pixels in the quiet zone";
  EXPECT_GT(darkInside, 0);
  // The first module of every symbol here is dark (a finder corner, a start bar).
  EXPECT_LT(image.pixelColor(symbol.left(), symbol.top()).lightness(), 128);
}

INSTANTIATE_TEST_SUITE_P(EveryTemplateAndSymbol, LabelScan,
                         ::testing::Values(ScanCase{"roll-62mm", SymbolKind::kQrCode, 16},
                                           ScanCase{"roll-62mm", SymbolKind::kDataMatrix, 16},
                                           ScanCase{"roll-62mm", SymbolKind::kCode128, 8},
                                           ScanCase{"label-29x90mm", SymbolKind::kQrCode, 16},
                                           ScanCase{"label-29x90mm", SymbolKind::kDataMatrix, 16},
                                           ScanCase{"label-29x90mm", SymbolKind::kCode128, 16},
                                           ScanCase{"wrap-25x10mm", SymbolKind::kQrCode, 7},
                                           ScanCase{"wrap-25x10mm", SymbolKind::kDataMatrix, 7},
                                           ScanCase{"wrap-25x10mm", SymbolKind::kCode128, 7}));

}  // namespace
}  // namespace varnodek::labels
