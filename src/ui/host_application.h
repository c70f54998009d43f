// The application object: titled "Project", and an exception escaping any event handler
// is shown in an error box instead of ending the program.
#pragma once

#include <QApplication>
#include <QIcon>

#include "ui/dialogs.h"

namespace varnodek {

// The program's icon, in the sizes rendered at build time from data/icons/varnodek.svg.
QIcon programIcon();

class HostApplication : public QApplication {
 public:
  HostApplication(int& argc, char** argv);

  // Where the error box goes; null restores the real message box. Not owned.
  void setDialogs(Dialogs* dialogs);

  bool notify(QObject* receiver, QEvent* event) override;

 private:
  void showError(const QString& text);

  Dialogs* dialogs_ = nullptr;
  bool showingError_ = false;
};

}  // namespace varnodek
