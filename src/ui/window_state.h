// A tool window's size, place and splitter positions kept in the program's settings, so it
// opens as the operator left it; a stored state that does not fit is ignored.
#pragma once

#include <QString>

class QSettings;
class QWidget;

namespace varnodek {

// Under "window/<name>/geometry" and "window/<name>/<splitter's object name>" for each
// named splitter of the window itself (not of its dialogs). Nothing without settings.
void restoreWindowState(QSettings* settings, const QString& name, QWidget* window);
void saveWindowState(QSettings* settings, const QString& name, const QWidget* window);

}  // namespace varnodek
