#pragma once

#include <QDate>
#include <QString>

namespace wk {

// A date in the era calendar of an ICU locale (its "calendar" keyword, else the locale's own).
struct CalendarEra {
    QString eraName;  // abbreviated, e.g. 令和 or AD
    int yearInEra = 0;
    QString longYear; // the calendar's own year form, e.g. 元 for the first year of a Japanese era
};

// Falls back to the Gregorian year and no era name when ICU cannot serve the locale.
CalendarEra CalendarEraOf(QDate date, const QString& eraLocale);

} // namespace wk
