// An OperatorText in the language the program shows, for the Qt layers: the source looked
// up in the installed translation, then its arguments put in.
#pragma once

#include <QCoreApplication>
#include <QString>

#include "util/operator_text.h"

namespace varnodek {

inline QString translated(const OperatorText& t) {
  if (t.empty()) return {};
  const QString pattern = QCoreApplication::translate(t.context, t.source);
  return QString::fromStdString(substituteArgs(pattern.toStdString(), t.args));
}

}  // namespace varnodek
