// Dialogs that record each box instead of showing it, so no test blocks on a modal box.
#pragma once

#include <QCoreApplication>
#include <QString>
#include <QThread>
#include <vector>

#include "ui/dialogs.h"

namespace varnodek::testing {

class RecordingDialogs : public Dialogs {
 public:
  struct Box {
    enum class Kind { Message, Critical };
    Kind kind;
    QString caption;
    QString text;
    // Widgets, boxes included, belong to the application's own thread.
    bool onWindowThread = true;
  };
  std::vector<Box> boxes;

  void message(QWidget*, const QString& caption, const QString& text) override {
    boxes.push_back({Box::Kind::Message, caption, text, onWindowThread()});
  }
  void critical(QWidget*, const QString& caption, const QString& text) override {
    boxes.push_back({Box::Kind::Critical, caption, text, onWindowThread()});
  }

 private:
  static bool onWindowThread() { return QThread::currentThread() == QCoreApplication::instance()->thread(); }
};

}  // namespace varnodek::testing
