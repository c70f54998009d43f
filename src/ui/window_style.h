// The window's fonts and colours: the classic desktop colour names as RGB, and fonts
// asked for by their Windows names with CJK fallbacks so Chinese always renders.
#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>
#include <QStringList>

class QWidget;

namespace varnodek {

inline constexpr QRgb kColourFace = qRgb(240, 240, 240);
inline constexpr QRgb kColourMoneyGreen = qRgb(192, 220, 192);
inline constexpr QRgb kColourCream = qRgb(255, 251, 240);
inline constexpr QRgb kColourSilver = qRgb(192, 192, 192);
inline constexpr QRgb kColourFuchsia = qRgb(255, 0, 255);
inline constexpr QRgb kColourLime = qRgb(0, 255, 0);
inline constexpr QRgb kColourYellow = qRgb(255, 255, 0);
inline constexpr QRgb kColourRed = qRgb(255, 0, 0);
inline constexpr QRgb kColourBlue = qRgb(0, 0, 255);
inline constexpr QRgb kColourWindowText = qRgb(0, 0, 0);
inline constexpr QRgb kColourDesktop = qRgb(0, 0, 0);
inline constexpr QRgb kColourWhite = qRgb(255, 255, 255);
// Live readings that stopped coming: still legible, plainly not current.
inline constexpr QRgb kColourStaleText = qRgb(128, 128, 128);
inline constexpr QRgb kColourStaleBackground = qRgb(220, 220, 220);

inline const QString kFontSongTi = QStringLiteral("宋体");
inline const QString kFontSongTiExtended = QStringLiteral("宋体-方正超大字符集");
inline const QString kFontMsSansSerif = QStringLiteral("MS Sans Serif");

// The family asked for, then the installed CJK faces; the style hint covers a system
// without either.
QStringList familiesWithFallbacks(const QStringList& wanted);

struct FontChoice {
  QStringList families;
  int pixelSize = 0;  // character height in pixels; 0 when pointSize is used
  int pointSize = 0;
  bool bold = false;
  bool underline = false;
};

// Every attribute is set explicitly, so a child's font never inherits bold or underline
// from a parent such as a captioned group box.
QFont makeFont(const FontChoice& choice);

QFont songTi(int pixelSize, bool bold = false);
QFont msSansSerif(int pixelSize);

// Text colours go to the active and inactive groups only, so disabled controls keep the
// style's greyed look.
void setTextColour(QWidget* widget, QPalette::ColorRole role, QRgb colour);
// Backgrounds, and texts of controls that are never disabled: every state.
void setColour(QWidget* widget, QPalette::ColorRole role, QRgb colour);

}  // namespace varnodek
