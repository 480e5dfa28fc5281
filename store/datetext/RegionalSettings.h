#pragma once

#include <QLocale>
#include <QString>
#include <array>

namespace wk {

// The user's regional conventions for dates and times. The four formats are written in the
// date-time pattern language of FormatDateTime, never in Qt's own format syntax.
struct RegionalSettings {
    QString shortDateFormat;
    QString longDateFormat;
    QString shortTimeFormat;
    QString longTimeFormat;
    QString dateSeparator;
    QString timeSeparator;
    std::array<QString, 12> shortMonthNames; // January first
    std::array<QString, 12> longMonthNames;
    std::array<QString, 7> shortDayNames;    // Sunday first
    std::array<QString, 7> longDayNames;
    QString amDesignator;
    QString pmDesignator;
    // ICU locale whose calendar supplies the era and the year within it (pattern letters e, g),
    // for example "ja_JP@calendar=japanese".
    QString eraLocale;

    // The system locale's conventions; a Japanese system gets Japanese().
    static RegionalSettings FromSystem();
    // The conventions of one Qt locale, its formats translated into the pattern language.
    static RegionalSettings FromLocale(const QLocale& locale);
    // The fixed Japanese conventions with the imperial era.
    static RegionalSettings Japanese();

    bool operator==(const RegionalSettings&) const = default;
};

// The process-wide settings: FromSystem(), computed once on first use, unless replaced.
const RegionalSettings& CurrentRegionalSettings();

// Replaces the process-wide settings while it lives; restores the previous ones afterwards.
class ScopedRegionalSettings {
public:
    explicit ScopedRegionalSettings(RegionalSettings settings);
    ~ScopedRegionalSettings();
    ScopedRegionalSettings(const ScopedRegionalSettings&) = delete;
    ScopedRegionalSettings& operator=(const ScopedRegionalSettings&) = delete;

private:
    RegionalSettings settings_;
    const RegionalSettings* previous_;
};

// Translates a Qt date or time format (QLocale::dateFormat and friends) into the pattern
// language. Literal runs equal to dateSeparator or timeSeparator become '/' or ':'; the time
// zone, which the pattern language cannot express, is dropped with its brackets and one blank.
QString TranslateQtFormat(QStringView qtFormat, QStringView dateSeparator, QStringView timeSeparator);

} // namespace wk
