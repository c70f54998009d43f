// Label templates: the label's size and media, the barcode symbol's kind and area, and
// which of a cell's figures are printed where. Pure; the templates file is read elsewhere.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/operator_text.h"

namespace varnodek::labels {

enum class SymbolKind { kQrCode, kDataMatrix, kCode128 };
inline constexpr SymbolKind kAllSymbolKinds[] = {SymbolKind::kQrCode, SymbolKind::kDataMatrix, SymbolKind::kCode128};

// A continuous roll is cut to the template's height; a die-cut label comes in that size.
enum class LabelMedia { kContinuousRoll, kDieCut };

enum class FieldKind { kId, kGrade, kResistance, kVoltage, kCapacity, kDate, kPack, kPosition };
inline constexpr FieldKind kAllFieldKinds[] = {FieldKind::kId,      FieldKind::kGrade,    FieldKind::kResistance,
                                               FieldKind::kVoltage, FieldKind::kCapacity, FieldKind::kDate,
                                               FieldKind::kPack,    FieldKind::kPosition};

enum class FieldAlign { kLeft, kCentre, kRight };

// A rectangle on the label, millimetres from its top-left corner.
struct BoxMm {
  double xMm = 0;
  double yMm = 0;
  double widthMm = 0;
  double heightMm = 0;
  bool operator==(const BoxMm&) const = default;
};

// One figure in one line of text: the caption (the template's own words, for example
// "R ") and the value, shrunk to the box's width when too long.
struct LabelField {
  FieldKind kind = FieldKind::kId;
  BoxMm box;
  double fontSizePt = 8;
  bool bold = false;
  FieldAlign align = FieldAlign::kLeft;
  std::string caption;
  bool operator==(const LabelField&) const = default;
};

// The symbol carries the cell ID. Its area includes the quiet zone: nothing else may be
// printed there.
struct LabelSymbol {
  SymbolKind kind = SymbolKind::kQrCode;
  BoxMm box;
  bool operator==(const LabelSymbol&) const = default;
};

struct LabelTemplate {
  std::string name;
  LabelMedia media = LabelMedia::kDieCut;
  double widthMm = 0;
  double heightMm = 0;
  LabelSymbol symbol;
  std::vector<LabelField> fields;
  bool operator==(const LabelTemplate&) const = default;
};

// Limits a template must keep; the templates file is checked against the same numbers.
inline constexpr double kMinLabelSideMm = 5;
inline constexpr double kMaxLabelSideMm = 500;
inline constexpr double kMinFontSizePt = 3;
inline constexpr double kMaxFontSizePt = 72;
// Smallest symbol areas: a 2D symbol below this cannot hold a scannable module grid, bars
// lower than this are hard to hit with a scanner's line.
inline constexpr double kMinMatrixSymbolSideMm = 4;
inline constexpr double kMinLinearSymbolWidthMm = 10;
inline constexpr double kMinLinearSymbolHeightMm = 3;
inline constexpr std::size_t kMaxTemplateNameBytes = 64;
inline constexpr std::size_t kMaxCaptionBytes = 32;
inline constexpr std::size_t kMaxFieldsPerTemplate = 16;

// The field's name in the templates file ("id", "grade", ...) and back.
std::string_view fieldKindKey(FieldKind kind);
std::optional<FieldKind> fieldKindFromKey(std::string_view key);
// "qr", "datamatrix", "code128".
std::string_view symbolKindKey(SymbolKind kind);
std::optional<SymbolKind> symbolKindFromKey(std::string_view key);
// "continuous", "label".
std::string_view mediaKey(LabelMedia media);
std::optional<LabelMedia> mediaFromKey(std::string_view key);
// "left", "centre", "right".
std::string_view alignKey(FieldAlign align);
std::optional<FieldAlign> alignFromKey(std::string_view key);

// The symbol's own name, the same in every language: "QR Code", "Data Matrix", "Code 128".
std::string_view symbolKindName(SymbolKind kind);
// The field's name as the operator reads it in a window ("编号", "等级", ...), as data.
// Messages about the templates file name a field by its key there instead.
OperatorText fieldKindText(FieldKind kind);

// What is wrong with a template, empty when it can be printed: a plain name, sizes within
// the limits, the symbol's area and every field inside the label, no field over the
// symbol's area or over another field, font sizes within the limits and no taller than
// their field.
OperatorText templateProblemText(const LabelTemplate& t);

// The examples written into a new templates file: a 62 mm continuous roll, a 29 x 90 mm
// die-cut label and a 25 x 10 mm wrap for a single cell.
std::vector<LabelTemplate> exampleTemplates();

}  // namespace varnodek::labels
