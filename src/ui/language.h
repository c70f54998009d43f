// The language the windows show: Chinese (the source texts) or English (the translation
// built into the program), switched for every open window at once.
#pragma once

#include <QString>
#include <optional>

namespace varnodek {

enum class Language { kChinese, kEnglish };

// "zh" and "en", as --lang and the setting spell them; nothing for any other text.
std::optional<Language> languageFromCode(const QString& code);
QString languageCode(Language language);

// Installs the English translation or removes it. Every open window has received the
// language change (and retranslated its texts) when this returns. False, and the language
// left as it was, when the translation cannot be loaded.
bool applyLanguage(Language language);
Language currentLanguage();

// A language's name in itself, as the switching item shows the other one: "English", "中文".
QString languageName(Language language);
Language otherLanguage(Language language);

}  // namespace varnodek
