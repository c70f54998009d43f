// Each entry remembers its control weakly: a window may delete a child before itself.
#include "ui/static_texts.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTableWidget>

namespace varnodek {

// Keeps a list of setters, each paired with the control it serves and its untranslated source
// text. The overloads for labels, menus, tool tips and the like only wrap the fitting Qt setter
// and go through add, which applies the text at once and records the entry; retranslate then
// replays the list in the order of registration.
QString StaticTexts::tr(const char* source) const { return QCoreApplication::translate(context_, source); }

// Only the pointer to the source is kept, so it must outlive this object, as a string literal
// does.
void StaticTexts::add(QObject* owner, const char* source, std::function<void(const QString&)> set) {
  set(tr(source));
  entries_.push_back({owner, source, std::move(set)});
}

void StaticTexts::text(QLabel* label, const char* source) {
  add(label, source, [label](const QString& t) { label->setText(t); });
}

void StaticTexts::text(QAbstractButton* button, const char* source) {
  add(button, source, [button](const QString& t) { button->setText(t); });
}

void StaticTexts::text(QAction* action, const char* source) {
  add(action, source, [action](const QString& t) { action->setText(t); });
}

void StaticTexts::title(QGroupBox* box, const char* source) {
  add(box, source, [box](const QString& t) { box->setTitle(t); });
}

void StaticTexts::title(QMenu* menu, const char* source) {
  add(menu, source, [menu](const QString& t) { menu->setTitle(t); });
}

void StaticTexts::toolTip(QWidget* control, const char* source) {
  add(control, source, [control](const QString& t) { control->setToolTip(t); });
}

void StaticTexts::toolTip(QAction* action, const char* source) {
  add(action, source, [action](const QString& t) { action->setToolTip(t); });
}

void StaticTexts::placeholder(QLineEdit* edit, const char* source) {
  add(edit, source, [edit](const QString& t) { edit->setPlaceholderText(t); });
}

void StaticTexts::headers(QTableWidget* table, std::vector<const char*> sources) {
  // One entry a column, so each header item keeps whatever else it carries.
  for (int c = 0; c < static_cast<int>(sources.size()); ++c) {
    // The table is the owner because a header item is no QObject and cannot be watched; the item
    // is therefore looked up by column at each call.
    add(table, sources[static_cast<std::size_t>(c)], [table, c](const QString& t) {
      QTableWidgetItem* item = table->horizontalHeaderItem(c);
      if (item == nullptr) {
        table->setHorizontalHeaderItem(c, new QTableWidgetItem(t));
      } else {
        item->setText(t);
      }
    });
  }
}

void StaticTexts::retranslate() const {
  // The setters hold raw pointers, so the owner is tested before each call.
  for (const Entry& e : entries_)
    if (e.owner) e.set(tr(e.source));
}

}  // namespace varnodek
