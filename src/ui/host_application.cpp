// Catches what a handler throws, tells the operator, and lets the event loop carry on.
#include "ui/host_application.h"

#include <QIcon>
#include <QThread>
#include <exception>

namespace varnodek {

HostApplication::HostApplication(int& argc, char** argv) : QApplication(argc, argv) {
  // The application name, not the display name: Qt appends the display name to every
  // window title, and the main window's caption must stay exactly "Varnodek".
  setApplicationName(kAppTitle);
  // Every window of the program (the workbench and log windows too) shows the icon.
  setWindowIcon(programIcon());
}

QIcon programIcon() {
  QIcon icon;
  for (int size : {16, 32, 48, 64, 128, 256}) icon.addFile(QStringLiteral(":/icons/varnodek-%1.png").arg(size));
  return icon;
}

void HostApplication::setDialogs(Dialogs* dialogs) { dialogs_ = dialogs; }

bool HostApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    showError(QString::fromLocal8Bit(e.what()));
  } catch (...) {
    showError(tr("未知错误"));
  }
  return false;
}

void HostApplication::showError(const QString& text) {
  // Thrown on the link's thread: the box is the window thread's to show, and that thread
  // carries on meanwhile.
  if (QThread::currentThread() != thread()) {
    QMetaObject::invokeMethod(this, [this, text] { showError(text); }, Qt::QueuedConnection);
    return;
  }
  // A handler that throws on every event (a paint, say) would otherwise stack boxes
  // while the first one is open.
  if (showingError_) return;
  showingError_ = true;
  Dialogs& dialogs = dialogs_ != nullptr ? *dialogs_ : defaultDialogs();
  dialogs.critical(activeWindow(), kAppTitle, text);
  showingError_ = false;
}

}  // namespace varnodek
