// A window's fixed texts: each control's Chinese source and how it is set, so the window
// sets them all again, in the language shown, whenever that changes.
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QAbstractButton;
class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QObject;
class QTableWidget;
class QWidget;

namespace varnodek {

class StaticTexts {
 public:
  // Sources are looked up in this translation context: the tr() context of the class
  // whose code marks them with QT_TR_NOOP.
  explicit StaticTexts(const char* context) : context_(context) {}

  // Each sets its text now and again at every retranslate(); a control that is gone
  // meanwhile is skipped.
  void text(QLabel* label, const char* source);
  void text(QAbstractButton* button, const char* source);
  void text(QAction* action, const char* source);
  void title(QGroupBox* box, const char* source);
  void title(QMenu* menu, const char* source);
  void toolTip(QWidget* control, const char* source);
  void toolTip(QAction* action, const char* source);
  void placeholder(QLineEdit* edit, const char* source);
  void headers(QTableWidget* table, std::vector<const char*> sources);
  // Anything else: set is called with the translated source.
  void add(QObject* owner, const char* source, std::function<void(const QString&)> set);

  void retranslate() const;
  QString tr(const char* source) const;

 private:
  struct Entry {
    QPointer<QObject> owner;
    const char* source;
    std::function<void(const QString&)> set;
  };
  const char* context_;
  std::vector<Entry> entries_;
};

}  // namespace varnodek
