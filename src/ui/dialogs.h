// The window's message boxes and the "show this file" step behind small seams, so tests
// record them instead of blocking on a modal box or starting a viewer.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace varnodek {

// Captions the boxes use.
inline const QString kAppTitle = QStringLiteral("Project");

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // A plain box: the caption, the text, one OK button, no icon. A carriage return in the
  // text separates lines.
  virtual void message(QWidget* parent, const QString& caption, const QString& text) = 0;
  // The error box for an exception that escaped a handler.
  virtual void critical(QWidget* parent, const QString& caption, const QString& text) = 0;
};

// Real modal QMessageBoxes.
class MessageBoxDialogs : public Dialogs {
 public:
  void message(QWidget* parent, const QString& caption, const QString& text) override;
  void critical(QWidget* parent, const QString& caption, const QString& text) override;

  // Qt breaks lines only at line feeds; the texts keep their carriage returns.
  static QString displayText(const QString& text);
};

// One process-wide instance for when nothing is injected.
Dialogs& defaultDialogs();

// Shows a saved file with the desktop's default application; false when none could.
using FileOpener = std::function<bool(const QString& path)>;
bool openWithDesktop(const QString& path);

}  // namespace varnodek
