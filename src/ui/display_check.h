// Whether the window can be shown at all: a platform named explicitly (offscreen, minimal, xcb
// ...), or an X display that answers, or a Wayland display. Asked before the application object
// exists, which Qt would abort in without one.
#pragma once

#include <QStringList>

namespace varnodek {

// Said on standard error, as one line, when there is none.
inline constexpr const char* kNoDisplayLine =
    "varnodek: no display found (DISPLAY and WAYLAND_DISPLAY are not set, or the display does not answer); run it "
    "on a virtual display with xvfb-run ./run.sh, or use varnodek-cli for work without a window\n";

// QT_QPA_PLATFORM set (not empty) or Qt's -platform among the arguments: taken as it is.
// Otherwise the X display of -display or DISPLAY must accept a connection (one is made and
// closed again), or WAYLAND_DISPLAY be set.
bool displayGiven(int argc, char** argv);

// True when -h or --help is among the arguments: the help is given without a display.
bool helpAsked(int argc, char** argv);

// The arguments without Qt's display options (-platform NAME, -display NAME, with one dash or
// two), which only a window application takes out itself.
QStringList withoutDisplayOptions(const QStringList& arguments);

}  // namespace varnodek
