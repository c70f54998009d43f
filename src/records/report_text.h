// The texts the records' printed reports share: stored UTF-8 as Qt text, a number with its
// decimals, a time as a report prints it (local time, to the second).
#pragma once

#include <QDateTime>
#include <QString>
#include <string_view>

#include "log/measurement_log.h"

namespace varnodek::records::report_text {

inline QString fromUtf8(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
inline QString fixed(double v, int decimals) { return QString::number(v, 'f', decimals); }
inline QString timeText(log::TimeMs ms) {
  return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

}  // namespace varnodek::records::report_text
