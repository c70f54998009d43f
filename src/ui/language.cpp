// One translator for the process, loaded from the program's resources on first use.
#include "ui/language.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTranslator>

namespace varnodek {

namespace {

const QString kEnglishTranslation = QStringLiteral(":/i18n/varnodek_en.qm");

Language shown = Language::kChinese;

QTranslator& englishTranslator() {
  static QTranslator translator;
  return translator;
}

}  // namespace

std::optional<Language> languageFromCode(const QString& code) {
  if (code == QLatin1String("zh")) return Language::kChinese;
  if (code == QLatin1String("en")) return Language::kEnglish;
  return std::nullopt;
}

QString languageCode(Language language) {
  return language == Language::kEnglish ? QStringLiteral("en") : QStringLiteral("zh");
}

bool applyLanguage(Language language) {
  if (language == shown) return true;
  QTranslator& english = englishTranslator();
  if (language == Language::kEnglish) {
    if (english.isEmpty() && !english.load(kEnglishTranslation)) return false;
    QCoreApplication::installTranslator(&english);
  } else {
    QCoreApplication::removeTranslator(&english);
  }
  shown = language;
  // Qt posts the change to each top-level window; delivered now, so every text has
  // followed before the caller goes on.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
  return true;
}

Language currentLanguage() { return shown; }

QString languageName(Language language) {
  // Not translated: each language is named in its own words.
  return language == Language::kEnglish ? QStringLiteral("English") : QStringLiteral("中文");
}

Language otherLanguage(Language language) {
  return language == Language::kEnglish ? Language::kChinese : Language::kEnglish;
}

}  // namespace varnodek
