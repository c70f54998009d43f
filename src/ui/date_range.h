// The date pair of a list's filter (from .. to, the last 30 days at first, calendar pop-ups,
// off until the operator turns the range on) and the times it stands for.
#pragma once

#include <QDate>
#include <utility>

#include "log/measurement_log.h"

class QDateEdit;
class QWidget;

namespace varnodek {

struct DateRangeEdits {
  QDateEdit* from = nullptr;  // object name FromDate
  QDateEdit* to = nullptr;    // ToDate
};
DateRangeEdits makeDateRange(QWidget* parent);

// From the start of the first day to the start of the day after the last: the "to" day is
// included whole.
std::pair<log::TimeMs, log::TimeMs> dayRangeMs(const QDate& from, const QDate& to);

}  // namespace varnodek
