#pragma once
// The language of the program's texts. The texts are written in Chinese, the program's own
// language and its default whatever the system's locale; English is a translation through Qt's
// translation system, compiled into the program (translations/).
//
// The choice is process-wide, as Qt's translators are: choosing a language installs or removes
// the program's translator on the application object, which tells every widget
// (QEvent::LanguageChange) so that it sets its texts again.

#include <optional>

#include <QString>
#include <QStringView>

namespace brisvale::cli {

enum class Language { Chinese, English };

// "zh" and "en", the names on the command line and in the settings; none for any other name.
std::optional<Language> languageNamed(QStringView name);
QString nameOf(Language language);

// Makes the language the program's, at once. English needs an application object; without one,
// or when its translation cannot be loaded, the texts stay Chinese and this answers false.
bool useLanguage(Language language);

// The language chosen last, Chinese when none was.
Language currentLanguage();

}  // namespace brisvale::cli
