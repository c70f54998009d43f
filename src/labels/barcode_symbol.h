// The cell ID as a barcode symbol: encoded by libzint into a grid of modules, then fitted
// into the template's symbol area in whole printer dots, quiet zone kept, or refused when
// its modules would be too small to scan. No Qt; the painter draws the fitted grid.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "labels/label_template.h"
#include "util/operator_text.h"

namespace varnodek::labels {

// Dark modules of an encoded symbol, row by row, without any quiet zone. A Code 128
// symbol has one row: its bars.
struct SymbolMatrix {
  SymbolKind kind = SymbolKind::kQrCode;
  int rows = 0;
  int columns = 0;
  std::vector<std::uint8_t> dark;  // rows * columns, 1 for a dark module
  bool isDark(int row, int column) const { return dark[static_cast<std::size_t>(row) * columns + column] != 0; }
};

// Data Matrix comes square (the smallest that holds the data) or as one of the six
// rectangles of its standard; the fit tries them all and keeps the largest modules.
enum class MatrixShape { kSquare, kRect8x18, kRect8x32, kRect12x26, kRect12x36, kRect16x36, kRect16x48 };
inline constexpr MatrixShape kAllMatrixShapes[] = {
    MatrixShape::kSquare,    MatrixShape::kRect8x18,  MatrixShape::kRect8x32, MatrixShape::kRect12x26,
    MatrixShape::kRect12x36, MatrixShape::kRect16x36, MatrixShape::kRect16x48};

enum class SymbolProblem {
  kNone,
  kEmpty,
  kUnsupportedCharacter,  // outside printable ASCII: a scanner could not type it back
  kTooLong,               // more than the symbol can hold at any size
  kDoesNotFit,            // the modules would be smaller than kMinModuleMm / kMinModuleDots
  kEncoderFailed,         // libzint refused for another reason; its text is in detail
};

// Longest ID handed to the encoder; longer ones are refused before it.
inline constexpr std::size_t kMaxSymbolDataBytes = 1000;
// A module is at least this many printer dots and this wide: two dots keep a module
// whole on a thermal head, 0.15 mm is well above what an imaging scanner resolves.
inline constexpr int kMinModuleDots = 2;
inline constexpr double kMinModuleMm = 0.15;
inline constexpr int kMinPrintDpi = 72;
inline constexpr int kMaxPrintDpi = 2400;

// Quiet zone around the symbol in modules: QR 4 (its standard), Data Matrix 2 (twice the
// standard's one), Code 128 10 on the left and right.
int quietZoneModules(SymbolKind kind);

struct SymbolEncoding {
  SymbolMatrix matrix;
  SymbolProblem problem = SymbolProblem::kNone;
  std::string detail;  // libzint's own text, for kEncoderFailed
  bool ok() const { return problem == SymbolProblem::kNone; }
};

// The ID in the symbol as bytes (printable ASCII, 0x20..0x7E), QR at error correction
// level M, the smallest symbol that holds it (a Data Matrix of the shape asked for).
SymbolEncoding encodeSymbol(SymbolKind kind, std::string_view data, MatrixShape shape = MatrixShape::kSquare);

// Where the modules go inside the symbol's area, in printer dots from the area's
// top-left: every module the same whole number of dots, the symbol centred, the quiet
// zone inside the area. A Code 128 symbol's bars take the area's full height.
struct SymbolPlacement {
  int moduleDots = 0;
  int xDots = 0;
  int yDots = 0;
  int widthDots = 0;   // columns * moduleDots
  int heightDots = 0;  // rows * moduleDots, or the bars' height
};

// Dots of a length at a resolution, rounded down (a box never grows past its edge).
int dotsIn(double mm, int dotsPerInch);

// The smallest module at a resolution: kMinModuleDots, more where that is under kMinModuleMm.
int minModuleDots(int printDpi);

// The placement with the largest modules, or nothing when they would be smaller than the
// minimum at this resolution.
std::optional<SymbolPlacement> fitSymbol(const SymbolMatrix& matrix, const BoxMm& area, int printDpi);

struct FittedSymbol {
  SymbolMatrix matrix;
  SymbolPlacement placement;
};

struct SymbolResult {
  std::optional<FittedSymbol> symbol;
  SymbolProblem problem = SymbolProblem::kNone;
  std::string detail;
  int printDpi = 0;
  bool ok() const { return symbol.has_value(); }
};

// Encodes the ID in the template's symbol and fits it into the template's area at the
// printer's resolution (for Data Matrix the shape with the largest modules).
SymbolResult makeSymbol(const LabelSymbol& symbol, std::string_view id, int printDpi);

// Why an ID cannot be printed in this symbol, for the operator, as data.
OperatorText symbolProblemText(const SymbolResult& result, const LabelSymbol& symbol, std::string_view id);

}  // namespace varnodek::labels
