// Window state through Qt's own saveGeometry/saveState; a value that is not one of theirs,
// or a splitter's of the other orientation, leaves the window as made.
#include "ui/window_state.h"

#include <QList>
#include <QSettings>
#include <QSplitter>
#include <QWidget>

namespace varnodek {

namespace {

QString key(const QString& name, const QString& part) { return QStringLiteral("window/%1/%2").arg(name, part); }

QList<QSplitter*> splittersOf(const QWidget* window) {
  QList<QSplitter*> own;
  for (QSplitter* s : window->findChildren<QSplitter*>())
    if (!s->objectName().isEmpty() && s->window() == window) own << s;
  return own;
}

// Tried on a stand-in first: a state carries its orientation, and another splitter's would
// turn this one around; a failed restore may have changed some of it already.
bool fits(const QSplitter& splitter, const QByteArray& state) {
  QSplitter standIn(splitter.orientation());
  for (int i = 0; i < splitter.count(); ++i) standIn.addWidget(new QWidget(&standIn));
  return standIn.restoreState(state) && standIn.orientation() == splitter.orientation();
}

}  // namespace

void restoreWindowState(QSettings* settings, const QString& name, QWidget* window) {
  if (settings == nullptr) return;
  const QVariant geometry = settings->value(key(name, QStringLiteral("geometry")));
  if (geometry.typeId() == QMetaType::QByteArray) window->restoreGeometry(geometry.toByteArray());
  for (QSplitter* s : splittersOf(window)) {
    const QVariant state = settings->value(key(name, s->objectName()));
    if (state.typeId() != QMetaType::QByteArray) continue;
    if (fits(*s, state.toByteArray())) s->restoreState(state.toByteArray());
  }
}

void saveWindowState(QSettings* settings, const QString& name, const QWidget* window) {
  if (settings == nullptr) return;
  settings->setValue(key(name, QStringLiteral("geometry")), window->saveGeometry());
  for (const QSplitter* s : splittersOf(window)) settings->setValue(key(name, s->objectName()), s->saveState());
}

}  // namespace varnodek
