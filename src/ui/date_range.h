// The date pair of a list's filter (from .. to, the last 30 days at first, calendar pop-ups,
// off until the operator turns the range on) and the times it stands for.
#pragma once

#include <QDate>
#include <functional>
#include <utility>

#include "log/measurement_log.h"

class QCheckBox;
class QDateEdit;
class QObject;
class QWidget;

namespace varnodek {

struct DateRangeEdits {
  QDateEdit* from = nullptr;  // object name FromDate
  QDateEdit* to = nullptr;    // ToDate
};
DateRangeEdits makeDateRange(QWidget* parent);

// The check box turns the dates on and off; each of the three changes calls changed.
void connectDateRange(QCheckBox* on, const DateRangeEdits& dates, QObject* context, std::function<void()> changed);

// From the start of the first day to the start of the day after the last: the "to" day is
// included whole.
std::pair<log::TimeMs, log::TimeMs> dayRangeMs(const QDate& from, const QDate& to);

}  // namespace varnodek
