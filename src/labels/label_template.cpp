// The template checks and the example templates; names as the templates file spells them.
#include "labels/label_template.h"

#include <cmath>
#include <cstdio>
#include <iterator>

namespace varnodek::labels {

namespace {

// Translates template enums to and from their file keys, checks a whole template, and builds three
// sample ones. templateProblemText stops at the first fault it meets and goes from the name to the
// label size, the symbol area and then each field, so later checks can rely on earlier ones. The
// geometry tests share one small slack, which lets boxes meet an edge or each other exactly.
constexpr const char* kTextContext = "Labels";
// Points to millimetres: 1 pt = 1/72 inch.
constexpr double kMmPerPoint = 25.4 / 72.0;
// Rounding slack for boxes given to a hundredth of a millimetre.
constexpr double kSlackMm = 1e-6;

// Enum values are held as int so that one pair of lookups serves four enums. An enumerator without
// a row in its table gets an empty key and cannot be read back.
struct Key {
  std::string_view key;
  int value;
};

constexpr Key kFieldKeys[] = {{"id", static_cast<int>(FieldKind::kId)},
                              {"grade", static_cast<int>(FieldKind::kGrade)},
                              {"resistance", static_cast<int>(FieldKind::kResistance)},
                              {"voltage", static_cast<int>(FieldKind::kVoltage)},
                              {"capacity", static_cast<int>(FieldKind::kCapacity)},
                              {"date", static_cast<int>(FieldKind::kDate)},
                              {"pack", static_cast<int>(FieldKind::kPack)},
                              {"position", static_cast<int>(FieldKind::kPosition)}};
constexpr Key kSymbolKeys[] = {{"qr", static_cast<int>(SymbolKind::kQrCode)},
                               {"datamatrix", static_cast<int>(SymbolKind::kDataMatrix)},
                               {"code128", static_cast<int>(SymbolKind::kCode128)}};
constexpr Key kMediaKeys[] = {{"continuous", static_cast<int>(LabelMedia::kContinuousRoll)},
                              {"label", static_cast<int>(LabelMedia::kDieCut)}};
constexpr Key kAlignKeys[] = {{"left", static_cast<int>(FieldAlign::kLeft)},
                              {"centre", static_cast<int>(FieldAlign::kCentre)},
                              {"right", static_cast<int>(FieldAlign::kRight)}};

template <std::size_t N>
std::string_view keyOf(const Key (&keys)[N], int value) {
  for (const Key& k : keys)
    if (k.value == value) return k.key;
  return {};
}

template <typename Enum, std::size_t N>
std::optional<Enum> valueOf(const Key (&keys)[N], std::string_view key) {
  // The match is exact, including case: \"qr\" is found, \"QR\" gives nothing.
  for (const Key& k : keys)
    if (k.key == key) return static_cast<Enum>(k.value);
  return std::nullopt;
}

std::string number(double v) {
  char buf[32];
  // %g drops trailing zeros, so limits read naturally in messages: 10.0 becomes 10, and 0.5 stays
  // 0.5.
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

bool finite(const BoxMm& b) {
  return std::isfinite(b.xMm) && std::isfinite(b.yMm) && std::isfinite(b.widthMm) && std::isfinite(b.heightMm);
}

bool inside(const BoxMm& b, double widthMm, double heightMm) {
  // The slack applies to the edges only; width and height must be truly positive.
  return b.xMm >= -kSlackMm && b.yMm >= -kSlackMm && b.widthMm > 0 && b.heightMm > 0 &&
         b.xMm + b.widthMm <= widthMm + kSlackMm && b.yMm + b.heightMm <= heightMm + kSlackMm;
}

// Boxes that only touch along an edge do not overlap.
bool overlap(const BoxMm& a, const BoxMm& b) {
  // Boxes overlap only when their spans cross on both axes. In the wrap template the ID box ends
  // at 13.5 mm where the grade box starts; 13.5 plus the slack is not below 13.5, so they count as
  // touching.
  return a.xMm + kSlackMm < b.xMm + b.widthMm && b.xMm + kSlackMm < a.xMm + a.widthMm &&
         a.yMm + kSlackMm < b.yMm + b.heightMm && b.yMm + kSlackMm < a.yMm + a.heightMm;
}

bool plainText(std::string_view text) {
  for (const char c : text) {
    // Where char is signed, bytes from 0x80 up are negative and would fall below 0x20. The cast
    // keeps them out of that test, so UTF-8 text such as Chinese passes while tabs, line breaks
    // and DEL are refused.
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) return false;
  }
  return true;
}

}  // namespace

std::string_view fieldKindKey(FieldKind kind) { return keyOf(kFieldKeys, static_cast<int>(kind)); }
std::optional<FieldKind> fieldKindFromKey(std::string_view key) { return valueOf<FieldKind>(kFieldKeys, key); }
std::string_view symbolKindKey(SymbolKind kind) { return keyOf(kSymbolKeys, static_cast<int>(kind)); }
std::optional<SymbolKind> symbolKindFromKey(std::string_view key) { return valueOf<SymbolKind>(kSymbolKeys, key); }
std::string_view mediaKey(LabelMedia media) { return keyOf(kMediaKeys, static_cast<int>(media)); }
std::optional<LabelMedia> mediaFromKey(std::string_view key) { return valueOf<LabelMedia>(kMediaKeys, key); }
std::string_view alignKey(FieldAlign align) { return keyOf(kAlignKeys, static_cast<int>(align)); }
std::optional<FieldAlign> alignFromKey(std::string_view key) { return valueOf<FieldAlign>(kAlignKeys, key); }

std::string_view symbolKindName(SymbolKind kind) {
  switch (kind) {
    case SymbolKind::kQrCode: return "QR Code";
    case SymbolKind::kDataMatrix: return "Data Matrix";
    case SymbolKind::kCode128: return "Code 128";
  }
  return {};
}

OperatorText fieldKindText(FieldKind kind) {
  switch (kind) {
    case FieldKind::kId: return {kTextContext, VARNODEK_TEXT("Labels", "编号"), {}};
    case FieldKind::kGrade: return {kTextContext, VARNODEK_TEXT("Labels", "等级"), {}};
    case FieldKind::kResistance: return {kTextContext, VARNODEK_TEXT("Labels", "内阻"), {}};
    case FieldKind::kVoltage: return {kTextContext, VARNODEK_TEXT("Labels", "电压"), {}};
    case FieldKind::kCapacity: return {kTextContext, VARNODEK_TEXT("Labels", "容量"), {}};
    case FieldKind::kDate: return {kTextContext, VARNODEK_TEXT("Labels", "日期"), {}};
    case FieldKind::kPack: return {kTextContext, VARNODEK_TEXT("Labels", "电池包"), {}};
    case FieldKind::kPosition: return {kTextContext, VARNODEK_TEXT("Labels", "位置"), {}};
  }
  return {};
}

OperatorText templateProblemText(const LabelTemplate& t) {
  // Puts the template's name first, so it fills %1 and the caller's arguments start at %2.
  const auto said = [&](const char* source, std::vector<std::string> args = {}) {
    args.insert(args.begin(), t.name);
    return OperatorText{kTextContext, source, std::move(args)};
  };
  // The name comes first because later messages quote it; the two messages about the name itself
  // do not.
  if (t.name.empty()) return {kTextContext, VARNODEK_TEXT("Labels", "标签模板没有名称"), {}};
  if (t.name.size() > kMaxTemplateNameBytes || !plainText(t.name))
    return {kTextContext,
            VARNODEK_TEXT("Labels", "标签模板名称须为不超过 %1 字节的普通文字"),
            {std::to_string(kMaxTemplateNameBytes)}};
  // The finite tests are needed beside the ranges: NaN compares false with both limits and would
  // pass them.
  if (!std::isfinite(t.widthMm) || !std::isfinite(t.heightMm) || t.widthMm < kMinLabelSideMm ||
      t.heightMm < kMinLabelSideMm || t.widthMm > kMaxLabelSideMm || t.heightMm > kMaxLabelSideMm)
    return said(VARNODEK_TEXT("Labels", "模板“%1”：标签的宽和高须在 %2 到 %3 毫米之间"),
                {number(kMinLabelSideMm), number(kMaxLabelSideMm)});

  const BoxMm& s = t.symbol.box;
  if (!finite(s) || !inside(s, t.widthMm, t.heightMm))
    return said(VARNODEK_TEXT("Labels", "模板“%1”：条码区须在标签之内"));
  const bool linear = t.symbol.kind == SymbolKind::kCode128;
  // A linear symbol has separate minimums for width and height, a matrix symbol one minimum for
  // both sides.
  if (linear ? s.widthMm < kMinLinearSymbolWidthMm || s.heightMm < kMinLinearSymbolHeightMm
             : s.widthMm < kMinMatrixSymbolSideMm || s.heightMm < kMinMatrixSymbolSideMm)
    return said(
        VARNODEK_TEXT("Labels", "模板“%1”：条码区太小，%2 须至少 %3×%4 毫米"),
        {std::string(symbolKindName(t.symbol.kind)), number(linear ? kMinLinearSymbolWidthMm : kMinMatrixSymbolSideMm),
         number(linear ? kMinLinearSymbolHeightMm : kMinMatrixSymbolSideMm)});

  if (t.fields.size() > kMaxFieldsPerTemplate)
    return said(VARNODEK_TEXT("Labels", "模板“%1”：字段太多（最多 %2 个）"), {std::to_string(kMaxFieldsPerTemplate)});
  for (std::size_t i = 0; i < t.fields.size(); ++i) {
    const LabelField& f = t.fields[i];
    const std::string which(fieldKindKey(f.kind));
    // Adds the field's key, then said adds the name in front of it: {\"5\"} becomes
    // {\"resistance\", \"5\"} and then {\"roll-62mm\", \"resistance\", \"5\"}, matching %1, %2 and
    // %3.
    const auto field = [&](const char* source, std::vector<std::string> args = {}) {
      args.insert(args.begin(), which);
      return said(source, std::move(args));
    };
    if (!finite(f.box) || !inside(f.box, t.widthMm, t.heightMm))
      return field(VARNODEK_TEXT("Labels", "模板“%1”：字段“%2”须在标签之内"));
    if (overlap(f.box, s)) return field(VARNODEK_TEXT("Labels", "模板“%1”：字段“%2”压在条码区上"));
    // Comparing with earlier fields only tests each pair once, and those boxes have already passed
    // their own checks. Eight fields make 28 comparisons.
    for (std::size_t j = 0; j < i; ++j)
      if (overlap(f.box, t.fields[j].box))
        return field(VARNODEK_TEXT("Labels", "模板“%1”：字段“%2”与字段“%3”重叠"),
                     {std::string(fieldKindKey(t.fields[j].kind))});
    if (!std::isfinite(f.fontSizePt) || f.fontSizePt < kMinFontSizePt || f.fontSizePt > kMaxFontSizePt)
      return field(VARNODEK_TEXT("Labels", "模板“%1”：字段“%2”的字号须在 %3 到 %4 磅之间"),
                   {number(kMinFontSizePt), number(kMaxFontSizePt)});
    // Compares the nominal font size with the box height: 12 pt is 12 * 25.4 / 72 = 4.23 mm, which
    // fits the 5.5 mm ID box of the roll template.
    if (f.fontSizePt * kMmPerPoint > f.box.heightMm + kSlackMm)
      return field(VARNODEK_TEXT("Labels", "模板“%1”：字段“%2”的字号大于字段的高度"));
    if (f.caption.size() > kMaxCaptionBytes || !plainText(f.caption))
      return field(VARNODEK_TEXT("Labels", "模板“%1”：字段“%2”的说明文字须为不超过 %3 字节的普通文字"),
                   {std::to_string(kMaxCaptionBytes)});
  }
  // An empty text means the template is accepted; callers test it with empty().
  return {};
}

std::vector<LabelTemplate> exampleTemplates() {
  using F = FieldKind;
  const auto field = [](F kind, BoxMm box, double pt, bool bold = false, FieldAlign align = FieldAlign::kLeft) {
    return LabelField{kind, box, pt, bold, align, {}};
  };
  // The symbol covers 2 to 27 mm across and the fields start at 29 mm, leaving 2 mm between them.
  // Moving either must keep them apart, or the template fails its own check.
  LabelTemplate roll{"roll-62mm", LabelMedia::kContinuousRoll, 62, 29, {SymbolKind::kQrCode, {2, 2, 25, 25}}, {}};
  roll.fields = {
      field(F::kId, {29, 2, 31, 5.5}, 12, true),   field(F::kGrade, {29, 8, 8, 5}, 11, true),
      field(F::kPack, {38, 8, 13, 5}, 8),          field(F::kPosition, {51, 8, 9, 5}, 8, false, FieldAlign::kRight),
      field(F::kResistance, {29, 13.5, 31, 4}, 9), field(F::kVoltage, {29, 18, 31, 4}, 9),
      field(F::kCapacity, {29, 22.5, 14, 4}, 8),   field(F::kDate, {43, 22.5, 17, 4}, 8, false, FieldAlign::kRight)};

  // Laid out lying on its long side, 90 mm wide and 29 mm high, so the bars get 86 mm of width.
  // They end at 13 mm down and the texts start at 14 mm.
  LabelTemplate die{"label-29x90mm", LabelMedia::kDieCut, 90, 29, {SymbolKind::kCode128, {2, 2, 86, 11}}, {}};
  die.fields = {field(F::kId, {2, 14, 40, 5}, 11, true),
                field(F::kGrade, {44, 14, 10, 5}, 11, true),
                field(F::kPack, {56, 14, 18, 5}, 9),
                field(F::kPosition, {74, 14, 14, 5}, 9, false, FieldAlign::kRight),
                field(F::kResistance, {2, 20, 28, 4}, 9),
                field(F::kVoltage, {31, 20, 24, 4}, 9),
                field(F::kCapacity, {56, 20, 32, 4}, 9, false, FieldAlign::kRight),
                field(F::kDate, {2, 24.5, 40, 3.5}, 7)};

  // The tightest of the three: the symbol area ends at 6.5 mm, and the single text row runs from
  // 6.8 to 9.7 mm on a 10 mm high label. Its 6 pt texts need 2.12 mm of the 2.9 mm row.
  LabelTemplate wrap{"wrap-25x10mm", LabelMedia::kDieCut, 25, 10, {SymbolKind::kDataMatrix, {0.5, 0.5, 24, 6}}, {}};
  wrap.fields = {field(F::kId, {0.5, 6.8, 13, 2.9}, 6, true), field(F::kGrade, {13.5, 6.8, 3.5, 2.9}, 6, true),
                 field(F::kResistance, {17, 6.8, 7.5, 2.9}, 5, false, FieldAlign::kRight)};
  return {roll, die, wrap};
}

}  // namespace varnodek::labels
