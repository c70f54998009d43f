// libzint behind one function: the module grid is read from its vector output (the public
// description of the symbol) rather than from encoded_data, whose bit packing is internal.
#include "labels/barcode_symbol.h"

#include <zint.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <memory>

namespace varnodek::labels {

namespace {

constexpr const char* kTextContext = "Labels";
// libzint numbers the QR levels L, M, Q, H from 1, so 2 selects M.
constexpr int kQrEccLevelM = 2;
// libzint's Data Matrix sizes 25..30 are the standard's rectangles, 8x18 to 16x48.
constexpr int kZintFirstRectangle = 25;
constexpr double kMmPerInch = 25.4;
// Floating slack so that 25.4 mm at 300 dpi is 300 dots, not 299.
constexpr double kDotSlack = 1e-6;

struct ZintDelete {
  void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};
using ZintSymbol = std::unique_ptr<zint_symbol, ZintDelete>;

int zintSymbology(SymbolKind kind) {
  switch (kind) {
    case SymbolKind::kQrCode: return BARCODE_QRCODE;
    case SymbolKind::kDataMatrix: return BARCODE_DATAMATRIX;
    case SymbolKind::kCode128: return BARCODE_CODE128;
  }
  // The switch has no default, so a compiler can warn about an unhandled kind. This return only
  // serves a value outside the enumerators.
  return BARCODE_QRCODE;
}

// Bytes from 0x80 up fail on either kind of char: negative where it is signed, above 0x7E where it
// is not.
bool printableAscii(char c) { return c >= 0x20 && c <= 0x7E; }

SymbolEncoding failed(SymbolProblem problem, std::string detail = {}) {
  SymbolEncoding e;
  e.problem = problem;
  e.detail = std::move(detail);
  return e;
}

// The grid from the vector output: with no quiet zones, whitespace or text every
// rectangle covers whole modules, so dividing by the module's size gives them back.
bool readModules(const zint_symbol& s, SymbolMatrix& m) {
  const zint_vector* v = s.vector;
  if (v == nullptr || s.rows <= 0 || s.width <= 0 || v->width <= 0 || v->height <= 0) return false;
  m.rows = s.rows;
  m.columns = s.width;
  m.dark.assign(static_cast<std::size_t>(m.rows) * m.columns, 0);
  // For example, 21 columns in a vector 42 wide give a unit of 2, and a rectangle at x 4 with
  // width 6 darkens columns 2 to 4.
  const double unitX = v->width / m.columns;
  const double unitY = v->height / m.rows;
  for (const zint_vector_rect* r = v->rectangles; r != nullptr; r = r->next) {
    if (r->colour != -1) continue;  // only the foreground
    // Rounding absorbs float error that truncation would turn into a lost module. Both edges are
    // rounded as positions, so touching rectangles share a boundary.
    const int c0 = static_cast<int>(std::lround(r->x / unitX));
    const int c1 = static_cast<int>(std::lround((r->x + r->width) / unitX));
    const int r0 = static_cast<int>(std::lround(r->y / unitY));
    const int r1 = static_cast<int>(std::lround((r->y + r->height) / unitY));
    // The ranges are half-open, so an end equal to the grid size is allowed. This check keeps the
    // fill below inside the grid and rejects a rectangle that rounds to no module.
    if (c0 < 0 || r0 < 0 || c1 > m.columns || r1 > m.rows || c0 >= c1 || r0 >= r1) return false;
    for (int row = r0; row < r1; ++row)
      std::fill_n(m.dark.begin() + static_cast<std::ptrdiff_t>(row) * m.columns + c0, c1 - c0, 1);
  }
  return true;
}

// Negative decimals mean the shortest form, 25 or 12.5; otherwise the count is fixed, so 0.3 with
// 2 decimals gives 0.30.
std::string mm(double v, int decimals = -1) {
  char buf[32];
  if (decimals < 0)
    std::snprintf(buf, sizeof buf, "%g", v);
  else
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

// An ID as a message shows it: control characters as '?', a very long one cut, so that
// the message stays one readable line.
constexpr std::size_t kShownIdBytes = 40;
std::string shownId(std::string_view id) {
  std::string out;
  std::size_t cut = id.size();
  if (cut > kShownIdBytes) {
    // The loop steps back while the first dropped byte continues a UTF-8 character: one occupying
    // bytes 39 to 41 moves the cut from 40 to 39 and is dropped whole.
    cut = kShownIdBytes;
    while (cut > 0 && (static_cast<unsigned char>(id[cut]) & 0xC0) == 0x80) --cut;
  }
  for (const char c : id.substr(0, cut)) out += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
  if (cut < id.size()) out += "…";
  return out;
}

}  // namespace

// Light modules to keep free on each side. The encoded grid leaves them out, so fitSymbol reserves
// them twice per axis.
int quietZoneModules(SymbolKind kind) {
  switch (kind) {
    case SymbolKind::kQrCode: return 4;
    case SymbolKind::kDataMatrix: return 2;
    case SymbolKind::kCode128: return 10;
  }
  return 4;
}

SymbolEncoding encodeSymbol(SymbolKind kind, std::string_view data, MatrixShape shape) {
  // Must come first: the character test passes on empty data, and libzint takes a length of 0 to
  // mean a NUL-terminated string, which a string_view need not be.
  if (data.empty()) return failed(SymbolProblem::kEmpty);
  if (!std::all_of(data.begin(), data.end(), printableAscii)) return failed(SymbolProblem::kUnsupportedCharacter);
  if (data.size() > kMaxSymbolDataBytes) return failed(SymbolProblem::kTooLong);

  ZintSymbol s(ZBarcode_Create());
  if (!s) return failed(SymbolProblem::kEncoderFailed, "out of memory");
  s->symbology = zintSymbology(kind);
  // No GS1 or escape processing, so brackets and backslashes in an ID are encoded as they stand.
  s->input_mode = DATA_MODE;
  s->show_hrt = 0;
  s->whitespace_width = 0;
  s->whitespace_height = 0;
  s->border_width = 0;
  s->output_options = BARCODE_NO_QUIET_ZONES;
  s->scale = 1;
  if (kind == SymbolKind::kQrCode) s->option_1 = kQrEccLevelM;
  if (kind == SymbolKind::kDataMatrix) {
    // Squares let libzint pick the size; a rectangle is requested by number, kRect8x18 being 25.
    // The rectangular enumerators must therefore keep libzint's order.
    if (shape == MatrixShape::kSquare)
      s->option_3 = DM_SQUARE;
    else
      s->option_2 = kZintFirstRectangle + static_cast<int>(shape) - static_cast<int>(MatrixShape::kRect8x18);
  }

  const int rc = ZBarcode_Encode_and_Buffer_Vector(s.get(), reinterpret_cast<const unsigned char*>(data.data()),
                                                   static_cast<int>(data.size()), 0);
  // Codes below ZINT_ERROR are warnings and still come with a symbol. The error text is copied
  // into the result before the symbol is freed.
  if (rc >= ZINT_ERROR) {
    if (rc == ZINT_ERROR_TOO_LONG) return failed(SymbolProblem::kTooLong, s->errtxt);
    return failed(SymbolProblem::kEncoderFailed, s->errtxt);
  }
  SymbolEncoding out;
  out.matrix.kind = kind;
  if (!readModules(*s, out.matrix)) return failed(SymbolProblem::kEncoderFailed, "unexpected vector output");
  return out;
}

int dotsIn(double lengthMm, int dotsPerInch) {
  // Written negated so that NaN also gives 0.
  if (!(lengthMm > 0)) return 0;
  return static_cast<int>(std::floor(lengthMm * dotsPerInch / kMmPerInch + kDotSlack));
}

int minModuleDots(int printDpi) {
  // Rounded up, so a module never prints below the minimum; the slack stops an exact whole number
  // from gaining a dot.
  return std::max(kMinModuleDots, static_cast<int>(std::ceil(kMinModuleMm * printDpi / kMmPerInch - kDotSlack)));
}

// Works in whole printer dots: a 21-module QR code in a 20 mm square at 300 dpi has 236 dots for
// 29 modules, so 8 dots each, 168 in all, starting at dot 34.
std::optional<SymbolPlacement> fitSymbol(const SymbolMatrix& m, const BoxMm& area, int printDpi) {
  if (m.rows <= 0 || m.columns <= 0 || printDpi < kMinPrintDpi || printDpi > kMaxPrintDpi) return std::nullopt;
  const int boxW = dotsIn(area.widthMm, printDpi);
  const int boxH = dotsIn(area.heightMm, printDpi);
  const int quiet = quietZoneModules(m.kind);
  const bool linear = m.kind == SymbolKind::kCode128;
  int module = boxW / (m.columns + 2 * quiet);
  // Only a matrix symbol is bound by height; Code 128 bars simply stretch to fill the box.
  if (!linear) module = std::min(module, boxH / (m.rows + 2 * quiet));
  if (module < minModuleDots(printDpi)) return std::nullopt;
  SymbolPlacement p;
  p.moduleDots = module;
  p.widthDots = m.columns * module;
  p.heightDots = linear ? boxH : m.rows * module;
  p.xDots = (boxW - p.widthDots) / 2;
  p.yDots = (boxH - p.heightDots) / 2;
  return p;
}

SymbolResult makeSymbol(const LabelSymbol& symbol, std::string_view id, int printDpi) {
  SymbolResult out;
  out.printDpi = printDpi;
  std::vector<MatrixShape> shapes = {MatrixShape::kSquare};
  if (symbol.kind == SymbolKind::kDataMatrix) shapes.assign(std::begin(kAllMatrixShapes), std::end(kAllMatrixShapes));
  for (const MatrixShape shape : shapes) {
    SymbolEncoding e = encodeSymbol(symbol.kind, id, shape);
    if (!e.ok()) {
      // A shape too small for the ID says nothing when another one holds it.
      if (out.problem == SymbolProblem::kNone) {
        out.problem = e.problem;
        out.detail = e.detail;
      }
      // Only a lack of capacity depends on the shape; any other problem would recur, so the search
      // ends.
      if (e.problem != SymbolProblem::kTooLong) break;
      continue;
    }
    const std::optional<SymbolPlacement> p = fitSymbol(e.matrix, symbol.box, printDpi);
    if (!p) {
      // Replaces an earlier too-long result, since the ID can be encoded and only the box is too
      // small.
      out.problem = SymbolProblem::kDoesNotFit;
      continue;
    }
    // The largest module wins; on a tie the earlier shape stays.
    if (!out.symbol || p->moduleDots > out.symbol->placement.moduleDots)
      out.symbol = FittedSymbol{std::move(e.matrix), *p};
  }
  // One fitting shape outweighs the failures recorded for the others.
  if (out.symbol) {
    out.problem = SymbolProblem::kNone;
    out.detail.clear();
  }
  return out;
}

OperatorText symbolProblemText(const SymbolResult& r, const LabelSymbol& symbol, std::string_view id) {
  const std::string shown = shownId(id);
  const std::string kind(symbolKindName(symbol.kind));
  switch (r.problem) {
    case SymbolProblem::kNone: return {};
    case SymbolProblem::kEmpty: return {kTextContext, VARNODEK_TEXT("Labels", "编号为空，无法生成条码"), {}};
    case SymbolProblem::kUnsupportedCharacter:
      return {kTextContext,
              VARNODEK_TEXT("Labels", "编号“%1”含有条码扫描器无法输入的字符：只能用空格和可打印的ASCII字符"),
              {shown}};
    case SymbolProblem::kTooLong:
      return {kTextContext, VARNODEK_TEXT("Labels", "编号“%1”太长，%2 容纳不下"), {shown, kind}};
    case SymbolProblem::kDoesNotFit:
      // The limit shown is the whole-dot minimum converted back to millimetres, so 4 dots at 300
      // dpi read 0.34. Without a resolution it is the nominal minimum.
      return {kTextContext,
              VARNODEK_TEXT("Labels",
                            "编号“%1”的 %2 在 %3×%4 毫米的条码区里模块会小于 %5 毫米，无法可靠扫描：请用更短的编号、"
                            "更大的条码区或别的条码"),
              {shown, kind, mm(symbol.box.widthMm), mm(symbol.box.heightMm),
               mm(r.printDpi > 0 ? minModuleDots(r.printDpi) * kMmPerInch / r.printDpi : kMinModuleMm, 2)}};
    case SymbolProblem::kEncoderFailed:
      return {kTextContext, VARNODEK_TEXT("Labels", "无法生成编号“%1”的条码：%2"), {shown, r.detail}};
  }
  return {};
}

}  // namespace varnodek::labels
