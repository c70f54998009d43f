// Whether the window can be shown at all: a display to connect to, or a platform named
// explicitly (offscreen, minimal, xcb ...). Asked before the application object exists.
#pragma once

namespace varnodek {

// Said on standard error, as one line, when there is none.
inline constexpr const char* kNoDisplayLine =
    "varnodek: no display found (DISPLAY and WAYLAND_DISPLAY are not set); run it on a virtual display "
    "with xvfb-run ./run.sh, or use varnodek-cli for work without a window\n";

// DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM set (and not empty), or Qt's -platform or
// -display among the arguments.
bool displayGiven(int argc, char** argv);

}  // namespace varnodek
