// The real message boxes and the desktop opener.
#include "ui/dialogs.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>

namespace varnodek {

namespace {

// Shows messages in modal boxes and hands files to the desktop. Both box methods pass through this
// helper, which normalises line ends and returns once the box is closed.
void showBox(QWidget* parent, QMessageBox::Icon icon, const QString& caption, const QString& text) {
  QMessageBox box(icon, caption, MessageBoxDialogs::displayText(text), QMessageBox::Ok, parent);
  // Without this, Qt guesses the format and could render text containing tags as markup.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

}  // namespace

QString MessageBoxDialogs::displayText(const QString& text) {
  QString shown = text;
  // Pairs go first: "a\r\nb" becomes "a\nb", where replacing lone returns first would leave a
  // blank line.
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return shown;
}

void MessageBoxDialogs::message(QWidget* parent, const QString& caption, const QString& text) {
  showBox(parent, QMessageBox::NoIcon, caption, text);
}

void MessageBoxDialogs::critical(QWidget* parent, const QString& caption, const QString& text) {
  showBox(parent, QMessageBox::Critical, caption, text);
}

Dialogs& defaultDialogs() {
  static MessageBoxDialogs dialogs;
  return dialogs;
}

bool openWithDesktop(const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }

}  // namespace varnodek
