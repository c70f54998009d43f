// Barcode symbols: what libzint is asked and refused, the module grids read back from its
// vector output, and the fit of a grid into a symbol area in whole printer dots.
#include "labels/barcode_symbol.h"

#include <gtest/gtest.h>

#include <ostream>

namespace varnodek::labels {
namespace {

struct EncodeCase {
  const char* name;
  SymbolKind kind;
  std::string data;
  SymbolProblem problem;
};

void PrintTo(const EncodeCase& c, std::ostream* os) { *os << c.name; }

class Encode : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(Encode, RefusesWhatCannotBeScannedBack) {
  const EncodeCase& c = GetParam();
  const SymbolEncoding e = encodeSymbol(c.kind, c.data);
  EXPECT_EQ(e.problem, c.problem) << e.detail;
  if (c.problem == SymbolProblem::kNone) {
    EXPECT_GT(e.matrix.rows, 0);
    EXPECT_EQ(e.matrix.dark.size(), static_cast<std::size_t>(e.matrix.rows * e.matrix.columns));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Symbols, Encode,
    ::testing::Values(
        EncodeCase{"QrEmpty", SymbolKind::kQrCode, "", SymbolProblem::kEmpty},
        EncodeCase{"Code128Empty", SymbolKind::kCode128, "", SymbolProblem::kEmpty},
        EncodeCase{"ControlCharacter", SymbolKind::kDataMatrix, "B01\x01", SymbolProblem::kUnsupportedCharacter},
        EncodeCase{"Tab", SymbolKind::kQrCode, "B01\t0001", SymbolProblem::kUnsupportedCharacter},
        EncodeCase{"Delete", SymbolKind::kCode128, "B01\x7f", SymbolProblem::kUnsupportedCharacter},
        EncodeCase{"Utf8Chinese", SymbolKind::kQrCode, "电池1", SymbolProblem::kUnsupportedCharacter},
        EncodeCase{"NulInside", SymbolKind::kCode128, std::string("B0\0 1", 5), SymbolProblem::kUnsupportedCharacter},
        EncodeCase{"LongerThanAnyId", SymbolKind::kQrCode, std::string(kMaxSymbolDataBytes + 1, 'A'),
                   SymbolProblem::kTooLong},
        EncodeCase{"Code128PastItsLength", SymbolKind::kCode128, std::string(300, 'x'), SymbolProblem::kTooLong},
        EncodeCase{"QrLargest", SymbolKind::kQrCode, std::string(kMaxSymbolDataBytes, '~'), SymbolProblem::kNone},
        EncodeCase{"AllPrintable", SymbolKind::kDataMatrix, " !\"#$%&'()*+,-./09:;<=>?@AZ[\\]^_`az{|}~",
                   SymbolProblem::kNone},
        EncodeCase{"SpacesOnly", SymbolKind::kCode128, "   ", SymbolProblem::kNone}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SymbolMatrix, QrFinderPatternSitsInTheCorners) {
  const SymbolEncoding e = encodeSymbol(SymbolKind::kQrCode, "B01-0001");
  ASSERT_TRUE(e.ok());
  ASSERT_EQ(e.matrix.rows, 21);  // version 1
  ASSERT_EQ(e.matrix.columns, 21);
  // Each finder: a dark 7x7 ring, a light ring inside it, a dark 3x3 core.
  for (const auto& [r0, c0] : {std::pair{0, 0}, std::pair{0, 14}, std::pair{14, 0}}) {
    for (int i = 0; i < 7; ++i) {
      EXPECT_TRUE(e.matrix.isDark(r0, c0 + i));
      EXPECT_TRUE(e.matrix.isDark(r0 + 6, c0 + i));
      EXPECT_TRUE(e.matrix.isDark(r0 + i, c0));
      EXPECT_TRUE(e.matrix.isDark(r0 + i, c0 + 6));
    }
    for (int i = 1; i < 6; ++i) {
      EXPECT_FALSE(e.matrix.isDark(r0 + 1, c0 + i));
      EXPECT_FALSE(e.matrix.isDark(r0 + i, c0 + 1));
    }
    for (int r = 2; r < 5; ++r)
      for (int c = 2; c < 5; ++c) EXPECT_TRUE(e.matrix.isDark(r0 + r, c0 + c));
  }
  // The timing pattern between the top finders alternates, dark first.
  for (int c = 8; c <= 12; ++c) EXPECT_EQ(e.matrix.isDark(6, c), c % 2 == 0) << c;
}

TEST(SymbolMatrix, Code128IsOneRowOfBarsWithTheStandardWidth) {
  // Start B, 'a', 'b', check character: 11 modules each; the stop pattern 13.
  const SymbolEncoding e = encodeSymbol(SymbolKind::kCode128, "ab");
  ASSERT_TRUE(e.ok());
  EXPECT_EQ(e.matrix.rows, 1);
  EXPECT_EQ(e.matrix.columns, 4 * 11 + 13);
  EXPECT_TRUE(e.matrix.isDark(0, 0));
  EXPECT_TRUE(e.matrix.isDark(0, e.matrix.columns - 1));
  // Start B is 11010010000.
  const char* startB = "11010010000";
  for (int i = 0; i < 11; ++i) EXPECT_EQ(e.matrix.isDark(0, i), startB[i] == '1') << i;
}

struct ShapeCase {
  MatrixShape shape;
  int rows;
  int columns;
};

class DataMatrixShape : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(DataMatrixShape, EachShapeHasItsSizeAndFinderEdges) {
  const ShapeCase& c = GetParam();
  const SymbolEncoding e = encodeSymbol(SymbolKind::kDataMatrix, "AB", c.shape);
  ASSERT_TRUE(e.ok()) << e.detail;
  EXPECT_EQ(e.matrix.rows, c.rows);
  EXPECT_EQ(e.matrix.columns, c.columns);
  // The L-shaped finder: the left column and the bottom row all dark; the top row and
  // right column alternate, dark first at the left and at the bottom.
  for (int r = 0; r < e.matrix.rows; ++r) EXPECT_TRUE(e.matrix.isDark(r, 0)) << r;
  for (int col = 0; col < e.matrix.columns; ++col) {
    EXPECT_TRUE(e.matrix.isDark(e.matrix.rows - 1, col)) << col;
    EXPECT_EQ(e.matrix.isDark(0, col), col % 2 == 0) << col;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, DataMatrixShape,
    ::testing::Values(ShapeCase{MatrixShape::kSquare, 10, 10}, ShapeCase{MatrixShape::kRect8x18, 8, 18},
                      ShapeCase{MatrixShape::kRect8x32, 8, 32}, ShapeCase{MatrixShape::kRect12x26, 12, 26},
                      ShapeCase{MatrixShape::kRect12x36, 12, 36}, ShapeCase{MatrixShape::kRect16x36, 16, 36},
                      ShapeCase{MatrixShape::kRect16x48, 16, 48}));

TEST(SymbolMatrix, DataMatrixRectangleTooSmallForTheIdIsTooLong) {
  EXPECT_EQ(encodeSymbol(SymbolKind::kDataMatrix, std::string(40, 'x'), MatrixShape::kRect8x18).problem,
            SymbolProblem::kTooLong);
}

SymbolMatrix grid(SymbolKind kind, int rows, int columns) {
  SymbolMatrix m;
  m.kind = kind;
  m.rows = rows;
  m.columns = columns;
  m.dark.assign(static_cast<std::size_t>(rows * columns), 1);
  return m;
}

struct FitCase {
  const char* name;
  SymbolMatrix matrix;
  BoxMm area;
  int dpi;
  int moduleDots;  // 0: refused
  int xDots;
  int yDots;
  int heightDots;
};

void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }

class Fit : public ::testing::TestWithParam<FitCase> {};

TEST_P(Fit, ModulesAreWholeDotsWithTheQuietZoneInsideTheArea) {
  const FitCase& c = GetParam();
  const std::optional<SymbolPlacement> p = fitSymbol(c.matrix, c.area, c.dpi);
  if (c.moduleDots == 0) {
    EXPECT_FALSE(p) << "module " << p->moduleDots;
    return;
  }
  ASSERT_TRUE(p);
  EXPECT_EQ(p->moduleDots, c.moduleDots);
  EXPECT_EQ(p->xDots, c.xDots);
  EXPECT_EQ(p->yDots, c.yDots);
  EXPECT_EQ(p->heightDots, c.heightDots);
  EXPECT_EQ(p->widthDots, c.matrix.columns * c.moduleDots);
  const int quiet = quietZoneModules(c.matrix.kind) * p->moduleDots;
  EXPECT_GE(p->xDots, quiet);
  EXPECT_LE(p->xDots + p->widthDots + quiet, dotsIn(c.area.widthMm, c.dpi));
  if (c.matrix.kind != SymbolKind::kCode128) {
    EXPECT_GE(p->yDots, quiet);
    EXPECT_LE(p->yDots + p->heightDots + quiet, dotsIn(c.area.heightMm, c.dpi));
  }
}

const SymbolMatrix kQr1 = grid(SymbolKind::kQrCode, 21, 21);
const SymbolMatrix kCode = grid(SymbolKind::kCode128, 1, 57);
const SymbolMatrix kDm = grid(SymbolKind::kDataMatrix, 8, 18);

INSTANTIATE_TEST_SUITE_P(Areas, Fit,
                         ::testing::Values(
                             // 25 mm = 295 dots; 21 + 2 x 4 quiet modules = 29: 10 dots a module, centred.
                             FitCase{"QrRoomy", kQr1, {0, 0, 25, 25}, 300, 10, 42, 42, 210},
                             // 5 mm = 59 dots: 2 dots (0.17 mm) is the smallest module allowed at 300 dpi.
                             FitCase{"QrSmallestAt300", kQr1, {0, 0, 5, 5}, 300, 2, 8, 8, 42},
                             FitCase{"QrTooSmallAt300", kQr1, {0, 0, 4.8, 4.8}, 300, 0, 0, 0, 0},
                             // 203 dpi: 5 mm is 39 dots, one dot a module: refused.
                             FitCase{"QrTooSmallAt203", kQr1, {0, 0, 5, 5}, 203, 0, 0, 0, 0},
                             // 600 dpi: two dots are 0.085 mm, under 0.15 mm, so four are the least.
                             FitCase{"QrAt600NeedsFourDots", kQr1, {0, 0, 5, 5}, 600, 4, 17, 17, 84},
                             FitCase{"QrAt600ThreeDotsRefused", kQr1, {0, 0, 4.5, 4.5}, 600, 0, 0, 0, 0},
                             // The narrower side decides for a square symbol in a wide area.
                             FitCase{"QrWideArea", kQr1, {0, 0, 24, 6}, 300, 2, 120, 14, 42},
                             // Code 128: 57 + 2 x 10 = 77 modules across 295 dots: 3 dots; bars the area's height.
                             FitCase{"Code128", kCode, {0, 0, 25, 5}, 300, 3, 62, 0, 59},
                             FitCase{"Code128TooNarrow", kCode, {0, 0, 12, 20}, 300, 0, 0, 0, 0},
                             // Data Matrix 8x18 in 24 x 6 mm (283 x 70 dots): 22 x 12 modules with the quiet zone.
                             FitCase{"DataMatrixRectangle", kDm, {0, 0, 24, 6}, 300, 5, 96, 15, 40},
                             FitCase{"ResolutionTooLow", kQr1, {0, 0, 25, 25}, 50, 0, 0, 0, 0},
                             FitCase{"ResolutionTooHigh", kQr1, {0, 0, 25, 25}, 4800, 0, 0, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MakeSymbol, DataMatrixTakesTheShapeWithTheLargestModules) {
  // The wrap's area is wide and low: a rectangle gives larger modules than the square.
  const LabelSymbol wide{SymbolKind::kDataMatrix, {0.5, 0.5, 24, 6}};
  const SymbolResult r = makeSymbol(wide, "B01-0001", 300);
  ASSERT_TRUE(r.ok());
  EXPECT_LT(r.symbol->matrix.rows, r.symbol->matrix.columns);
  const SymbolEncoding square = encodeSymbol(SymbolKind::kDataMatrix, "B01-0001", MatrixShape::kSquare);
  const std::optional<SymbolPlacement> squareFit = fitSymbol(square.matrix, wide.box, 300);
  ASSERT_TRUE(squareFit);
  EXPECT_GT(r.symbol->placement.moduleDots, squareFit->moduleDots);

  // A square area keeps the square.
  const SymbolResult s = makeSymbol({SymbolKind::kDataMatrix, {0, 0, 10, 10}}, "B01-0001", 300);
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(s.symbol->matrix.rows, s.symbol->matrix.columns);
}

TEST(MakeSymbol, AnIdThatDoesNotFitIsRefusedWithItsReason) {
  // 39 bytes need QR version 3 at level M: 37 modules with the quiet zone, in 70 dots.
  const LabelSymbol wrap{SymbolKind::kQrCode, {0.5, 0.5, 24, 6}};
  const SymbolResult r = makeSymbol(wrap, "lot-b01-0001-abcdefghijklmnopqrstuvwxyz", 300);
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.problem, SymbolProblem::kDoesNotFit);
  const std::string text = symbolProblemText(r, wrap, "lot-b01-0001-abcdefghijklmnopqrstuvwxyz").text();
  EXPECT_NE(text.find("lot-b01-0001-abcdefghijklmnopqrstuvwxyz"), std::string::npos) << text;
  EXPECT_NE(text.find("24×6"), std::string::npos) << text;
  EXPECT_NE(text.find("0.17"), std::string::npos) << text;  // two dots at 300 dpi

  // Every Data Matrix shape too small or too long: still said as not fitting.
  const LabelSymbol tiny{SymbolKind::kDataMatrix, {0, 0, 4, 4}};
  EXPECT_EQ(makeSymbol(tiny, std::string(60, 'x'), 300).problem, SymbolProblem::kDoesNotFit);
  // Not even the largest square holds it: too long.
  EXPECT_EQ(makeSymbol({SymbolKind::kCode128, {0, 0, 200, 20}}, std::string(300, 'x'), 300).problem,
            SymbolProblem::kTooLong);
}

TEST(MakeSymbol, MessagesShowALongIdCutAndNeverItsControlCharacters) {
  const std::string longId(500, 'Q');
  const LabelSymbol qr{SymbolKind::kQrCode, {0, 0, 10, 10}};
  const std::string text = symbolProblemText(makeSymbol(qr, longId, 300), qr, longId).text();
  EXPECT_EQ(text.find(longId), std::string::npos);
  EXPECT_NE(text.find(std::string(40, 'Q') + "…"), std::string::npos) << text;

  const SymbolResult bad = makeSymbol(qr, "B\x01\n7", 300);
  EXPECT_EQ(bad.problem, SymbolProblem::kUnsupportedCharacter);
  const std::string said = symbolProblemText(bad, qr, "B\x01\n7").text();
  EXPECT_NE(said.find("B??7"), std::string::npos) << said;
  EXPECT_EQ(said.find_first_of("\x01\n"), std::string::npos) << said;
}

}  // namespace
}  // namespace varnodek::labels
