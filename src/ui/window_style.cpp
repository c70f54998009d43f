// Fonts with fallbacks and palette helpers shared by the window's controls.
#include "ui/window_style.h"

#include <QWidget>

namespace varnodek {

// Builds the window's fonts and recolours widget palettes. makeFont runs the wanted families
// through this function, which appends each CJK fallback not already listed, so the caller's own
// choice keeps priority.
QStringList familiesWithFallbacks(const QStringList& wanted) {
  QStringList families = wanted;
  for (const QString& fallback : {QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC")}) {
    if (!families.contains(fallback)) families << fallback;
  }
  return families;
}

QFont makeFont(const FontChoice& choice) {
  QFont font;
  font.setFamilies(familiesWithFallbacks(choice.families));
  font.setStyleHint(QFont::SansSerif);
  // A size of 0 is skipped and leaves the size to the other field. If both are positive, the point
  // size set last wins, since QFont keeps only one of the two.
  if (choice.pixelSize > 0) font.setPixelSize(choice.pixelSize);
  if (choice.pointSize > 0) font.setPointSize(choice.pointSize);
  font.setBold(choice.bold);
  font.setUnderline(choice.underline);
  font.setItalic(false);
  font.setStrikeOut(false);
  return font;
}

QFont songTi(int pixelSize, bool bold) { return makeFont({{kFontSongTi}, pixelSize, 0, bold, false}); }

QFont msSansSerif(int pixelSize) { return makeFont({{kFontMsSansSerif}, pixelSize, 0, false, false}); }

void setTextColour(QWidget* widget, QPalette::ColorRole role, QRgb colour) {
  QPalette palette = widget->palette();
  // setColor without a group would also overwrite the Disabled one, so the two groups are named
  // one by one.
  palette.setColor(QPalette::Active, role, QColor(colour));
  palette.setColor(QPalette::Inactive, role, QColor(colour));
  widget->setPalette(palette);
}

void setColour(QWidget* widget, QPalette::ColorRole role, QRgb colour) {
  QPalette palette = widget->palette();
  palette.setColor(role, QColor(colour));
  widget->setPalette(palette);
}

}  // namespace varnodek
