// The font of printed documents (labels and reports), chosen so that the PDF's text can be
// searched and copied exactly as it was drawn.
//
// Qt's PDF writer maps each glyph back to text through the font's character map, taking the
// lowest code point that shows that glyph, and it writes the glyphs its shaper chose. Noto
// Sans CJK draws 页, 长, 门 ... with the same glyphs as the CJK radicals U+2E80..U+2FDF,
// so its text reads back as ⻚ instead of 页, and its shaper's Latin substitutions read back
// as nothing. WenQuanYi Micro Hei has no radical code points, and shaping is skipped where
// the script allows (no ligatures either), so every character reads back as itself.
#pragma once

#include <QFont>
#include <QStringList>

namespace varnodek::report {

inline QFont documentFont(double pointSize, bool bold = false) {
  QFont f;
  f.setFamilies(
      {QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"), QStringLiteral("DejaVu Sans")});
  f.setStyleStrategy(QFont::PreferNoShaping);
  f.setPointSizeF(pointSize);
  f.setBold(bold);
  return f;
}

}  // namespace varnodek::report
