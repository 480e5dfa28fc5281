/*
 * Supplies the date text tests with short ways to name a moment and a set of regional settings,
 * and with printers that make failing parameters readable.
 */
#pragma once

#include "store/datetext/DateText.h"
#include "tests/support/QtPrinters.h"

#include <QLocale>
#include <ostream>

namespace wk::testing_datetext {

inline QDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
}

enum class Set { Japanese, English };

inline const RegionalSettings& Settings(Set set)
{
    // Built once on first use and kept until the program ends, so the returned reference stays
    // valid.
    static const RegionalSettings japanese = RegionalSettings::Japanese();
    static const RegionalSettings english =
        RegionalSettings::FromLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    return set == Set::Japanese ? japanese : english;
}

inline void PrintTo(Set set, std::ostream* os) { *os << (set == Set::Japanese ? "ja" : "en_US"); }

} // namespace wk::testing_datetext

namespace wk {
// Stands in the record's own namespace because GoogleTest looks PrintTo up there.
inline void PrintTo(const TDateRec& r, std::ostream* os)
{
    *os << '{' << r.DateYMD.toStdString() << ", " << r.DateAB.toStdString() << ", "
        << r.DateDCnt.toStdString() << ", \"" << r.DateStr.toStdString() << "\", "
        << (r.ChkFlg ? "true" : "false") << '}';
}
} // namespace wk
