// For the drivers: prints "server TEXT" each time the status bar's server panel changes (and
// "server-tip TEXT" for its tooltip, the reason when the server is away), so a test reads the
// operator's one line from the process's output.
#pragma once

#include <QLabel>
#include <QTimer>
#include <cstdio>

#include "ui/main_window.h"

namespace varnodek::e2e {

// Looks at the panel as often as a person would notice a change; the panel's own timer
// decides when its text changes.
inline void printServerPanel(TForm1& window, QTimer& watch) {
  QObject::connect(&watch, &QTimer::timeout, [&window, shown = QString(), tip = QString()]() mutable {
    const QLabel* panel = window.serverPanel();
    if (panel == nullptr || panel->isHidden()) return;
    if (panel->text() != shown) {
      shown = panel->text();
      std::printf("server %s\n", shown.toUtf8().constData());
    }
    if (panel->toolTip() != tip) {
      tip = panel->toolTip();
      std::printf("server-tip %s\n", tip.toUtf8().constData());
    }
    std::fflush(stdout);
  });
  watch.start(50);
}

}  // namespace varnodek::e2e
