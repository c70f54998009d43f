// Local days, as the operator reads them on the calendar.
#include "ui/date_range.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDateTime>

namespace varnodek {

// Builds a pair of disabled date editors, ties them to a check box, and turns two picked days into
// a span of epoch milliseconds. The check box should start unchecked, since only its change
// enables the editors.
DateRangeEdits makeDateRange(QWidget* parent) {
  DateRangeEdits edits{new QDateEdit(QDate::currentDate().addDays(-30), parent),
                       new QDateEdit(QDate::currentDate(), parent)};
  edits.from->setObjectName(QStringLiteral("FromDate"));
  edits.to->setObjectName(QStringLiteral("ToDate"));
  for (QDateEdit* d : {edits.from, edits.to}) {
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    d->setEnabled(false);
  }
  return edits;
}

void connectDateRange(QCheckBox* on, const DateRangeEdits& dates, QObject* context, std::function<void()> changed) {
  // The lambdas hold copies of the pointers and callback, so they outlast this call; destroying
  // context disconnects them.
  QObject::connect(on, &QCheckBox::toggled, context, [dates, changed](bool checked) {
    dates.from->setEnabled(checked);
    dates.to->setEnabled(checked);
    changed();
  });
  QObject::connect(dates.from, &QDateEdit::dateChanged, context, [changed] { changed(); });
  QObject::connect(dates.to, &QDateEdit::dateChanged, context, [changed] { changed(); });
}

std::pair<log::TimeMs, log::TimeMs> dayRangeMs(const QDate& from, const QDate& to) {
  // Adding a calendar day, not 24 hours, stays right across clock changes: March 5 to March 5 ends
  // at midnight starting March 6.
  return {QDateTime(from, QTime(0, 0)).toMSecsSinceEpoch(), QDateTime(to.addDays(1), QTime(0, 0)).toMSecsSinceEpoch()};
}

}  // namespace varnodek
