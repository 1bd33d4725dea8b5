/*
 * Formats moments and status texts for the detail view. DateTimeText splits a local time point
 * into a calendar day and a time of day with chrono, then formats both through QLocale.
 * ShownStatus looks the status up in a fixed table of the four English texts and returns the
 * translation of its Chinese form. Any text not in the table falls back to SystemText, which
 * decodes UTF-8.
 */
#include "DisplayText.h"

#include <chrono>

#include <QCoreApplication>
#include <QDate>
#include <QTime>

namespace {

// The locale's long time format without its time-zone field: regional time formats name no zone,
// and the moment shown is local time already.
QString longTimeFormat(const QLocale& locale)
{
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString result;
    // quoted flips at each apostrophe, so a 't' inside a quoted literal is kept. The apostrophes
    // themselves are kept too.
    bool quoted = false;
    for (const QChar c : format) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (!quoted && c == QLatin1Char('t'))
            continue;
        result += c;
    }
    // Dropping the zone field can leave stray blanks: "h:mm:ss AP t" becomes "h:mm:ss AP " and
    // then "h:mm:ss AP".
    return result.simplified();
}

}  // namespace

QString DateTimeText(TDateTime moment, const QLocale& locale)
{
    using namespace std::chrono;
    // floor rather than truncation keeps moments before the epoch on their own day, so moment -
    // day is always in [0, 24h).
    const local_days day = floor<days>(moment);
    const year_month_day ymd{day};
    const hh_mm_ss<milliseconds> clock{moment - day};
    const QDate date(static_cast<int>(ymd.year()),
                     static_cast<int>(static_cast<unsigned>(ymd.month())),
                     static_cast<int>(static_cast<unsigned>(ymd.day())));
    QString text = locale.toString(date, QLocale::ShortFormat);
    const int hours = static_cast<int>(clock.hours().count());
    const int minutes = static_cast<int>(clock.minutes().count());
    const int seconds = static_cast<int>(clock.seconds().count());
    // An exact midnight shows the date alone. Milliseconds are not checked, so 00:00:00.500 also
    // shows no time.
    if (hours != 0 || minutes != 0 || seconds != 0) {
        const QTime time(hours, minutes, seconds, static_cast<int>(clock.subseconds().count()));
        text += QLatin1Char(' ') + locale.toString(time, longTimeFormat(locale));
    }
    return text;
}

QString ShownStatus(const std::string& status)
{
    struct Row {
        const char* english;
        const char* shown;
    };
    // QT_TRANSLATE_NOOP only marks the texts for extraction. The lookup happens in translate
    // below, which gives the loaded translation or else the Chinese text.
    static constexpr Row Rows[] = {
        {"Connected, Running", QT_TRANSLATE_NOOP("TrafficStatus", "连接, 运行")},
        {"Connected, NOT running", QT_TRANSLATE_NOOP("TrafficStatus", "连接, 不运行")},
        {"NOT connected, Running", QT_TRANSLATE_NOOP("TrafficStatus", "不连接, 运行")},
        {"NOT connected, NOT running", QT_TRANSLATE_NOOP("TrafficStatus", "不连接, 不运行")},
    };
    for (const Row& row : Rows)
        if (status == row.english)
            return QCoreApplication::translate("TrafficStatus", row.shown);
    return SystemText(status);
}

QString SystemText(const std::string& text)
{
    // The length is passed explicitly, so an embedded zero does not cut the text short.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
