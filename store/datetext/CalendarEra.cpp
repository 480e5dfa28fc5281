#include "store/datetext/CalendarEra.h"

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <cstring>
#include <memory>

namespace wk {
namespace {

QString ToQString(const icu::UnicodeString& s)
{
    return QString(reinterpret_cast<const QChar*>(s.getBuffer()), s.length());
}

// Building ICU calendars and formatters costs far more than using them, and a phrase list
// renders many dates with the same locale, so each thread keeps the last set it built.
struct EraFormatters {
    QString localeId;
    bool ok = false;
    std::unique_ptr<icu::Calendar> calendar;
    std::unique_ptr<icu::SimpleDateFormat> eraName;
    std::unique_ptr<icu::SimpleDateFormat> longYear;
    qint64 lastJulianDay = 0;
    CalendarEra last;
    bool hasLast = false;

    void Build(const QString& id)
    {
        localeId = id;
        hasLast = false;
        ok = false;
        const icu::Locale locale(id.toUtf8().constData());
        UErrorCode status = U_ZERO_ERROR;
        // Calendar fields depend only on the date: working in GMT keeps the local zone out.
        calendar.reset(icu::Calendar::createInstance(icu::TimeZone::getGMT()->clone(), locale, status));
        if (U_FAILURE(status) || !calendar)
            return;
        eraName = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString(u"G"), locale, status);
        // Japanese writes the first year of an era as 元.
        const bool japanese = std::strcmp(calendar->getType(), "japanese") == 0;
        longYear = std::make_unique<icu::SimpleDateFormat>(
            icu::UnicodeString(u"y"), icu::UnicodeString(japanese ? u"y=jpanyear" : u""), locale, status);
        if (U_FAILURE(status))
            return;
        eraName->adoptCalendar(calendar->clone());
        longYear->adoptCalendar(calendar->clone());
        ok = true;
    }
};

} // namespace

CalendarEra CalendarEraOf(QDate date, const QString& eraLocale)
{
    thread_local EraFormatters f;
    if (!f.calendar || f.localeId != eraLocale)
        f.Build(eraLocale);
    const qint64 jd = date.toJulianDay();
    if (f.hasLast && f.lastJulianDay == jd)
        return f.last;

    CalendarEra result;
    result.yearInEra = date.year();
    result.longYear = QString::number(date.year());
    if (f.ok && date.isValid()) {
        constexpr qint64 kUnixEpochJulianDay = 2440588;
        const UDate when = static_cast<UDate>(jd - kUnixEpochJulianDay) * U_MILLIS_PER_DAY;
        UErrorCode status = U_ZERO_ERROR;
        f.calendar->setTime(when, status);
        const int32_t year = f.calendar->get(UCAL_YEAR, status);
        if (U_SUCCESS(status)) {
            result.yearInEra = year;
            icu::UnicodeString name;
            icu::UnicodeString longYear;
            f.eraName->format(when, name);
            f.longYear->format(when, longYear);
            result.eraName = ToQString(name);
            result.longYear = ToQString(longYear);
        }
    }
    f.lastJulianDay = jd;
    f.last = result;
    f.hasLast = true;
    return result;
}

} // namespace wk
