/*
 * Holds the process-wide language in one function-local static, together with at most one loaded
 * English QTranslator that is installed on or removed from the application object. Chinese needs
 * no translator. The translator is loaded once and kept, so later switches only install or remove
 * it again.
 */
#include "Language.h"

#include <memory>

#include <QCoreApplication>
#include <QTranslator>

namespace brisvale::cli {

namespace {

// language stays empty until a call succeeds; english keeps ownership of the translator while it
// is uninstalled, so switching back does not load it again.
struct Choice {
    std::optional<Language> language;
    std::unique_ptr<QTranslator> english;
};

Choice& choice()
{
    static Choice instance;
    return instance;
}

}  // namespace

std::optional<Language> languageNamed(QStringView name)
{
    if (name == u"zh")
        return Language::Chinese;
    if (name == u"en")
        return Language::English;
    return std::nullopt;
}

QString nameOf(Language language)
{
    return language == Language::English ? QStringLiteral("en") : QStringLiteral("zh");
}

bool useLanguage(Language language)
{
    Choice& state = choice();
    // Chinese always succeeds, even without an application object.
    if (language == Language::Chinese) {
        if (state.english)
            QCoreApplication::removeTranslator(state.english.get());
        state.language = Language::Chinese;
        return true;
    }
    if (QCoreApplication::instance() == nullptr)
        return false;
    if (!state.english) {
        auto translator = std::make_unique<QTranslator>();
        // When loading fails, nothing changes and the earlier choice stays in force.
        if (!translator->load(QStringLiteral(":/i18n/brisvale_en.qm")))
            return false;
        state.english = std::move(translator);
    }
    // Installed again after an application object of an earlier phase of the process has gone,
    // the translator is new to this one.
    QCoreApplication::removeTranslator(state.english.get());
    // When installation fails, language still holds the earlier choice.
    if (!QCoreApplication::installTranslator(state.english.get()))
        return false;
    state.language = Language::English;
    return true;
}

Language currentLanguage()
{
    return choice().language.value_or(Language::Chinese);
}

}  // namespace brisvale::cli
