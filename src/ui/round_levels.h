// How the round's windows show a block's level and its distance from a reference: one colour
// per level (OK green, 注意 orange, 更换 red) and a signed percentage.
#pragma once

#include <QColor>
#include <QString>

#include "rounds/alarm_levels.h"

namespace varnodek {

inline QRgb levelTextColour(rounds::AlarmLevel level) {
  switch (level) {
    case rounds::AlarmLevel::Ok: return qRgb(0, 128, 0);
    case rounds::AlarmLevel::Check: return qRgb(200, 110, 0);
    case rounds::AlarmLevel::Replace: return qRgb(210, 0, 0);
  }
  return qRgb(0, 128, 0);
}

// "+60.0 %", "-3.2 %".
inline QString signedPercentText(double v) {
  return (v >= 0 ? QStringLiteral("+") : QString()) + QString::number(v, 'f', 1) + QStringLiteral(" %");
}

}  // namespace varnodek
