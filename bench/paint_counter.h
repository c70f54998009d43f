// Counts the paint events a widget receives, for the window benchmarks that time a change
// until it is on the screen.
#pragma once

#include <QEvent>
#include <QObject>

namespace varnodek::bench {

class PaintCounter : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace varnodek::bench
