#pragma once

#include "store/datetext/RegionalSettings.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <optional>

namespace wk {

// A date-format phrase taken apart: "unit,sign,count,pattern".
struct TDateRec {
    QString DateYMD;  // "日", "月" or "年"
    QString DateAB;   // "+" or "-"
    QString DateDCnt; // the count as written
    QString DateStr;  // the pattern to render
    bool ChkFlg = true; // false when a fall-back was taken

    bool operator==(const TDateRec&) const = default;
};

// Never fails: a text without a valid prefix becomes a pattern of its own with offset 0 days.
TDateRec ParseDateText(const QString& storedText);

// wk::Now() moved by the offset and formatted with DateStr under CurrentRegionalSettings(),
// in chunks of 200 UTF-16 units. Throws wk::Error when sign and count do not read as an integer.
QString RenderDateText(const TDateRec& rec);

// Optional leading blanks, optional sign, then decimal digits, or hex digits after "$", "x" or
// "0x"; nothing after; within the 64-bit range.
bool IsIntText(QStringView text);

// The same reading, giving the value; nullopt when the text does not read or leaves the range
// of an integer of `bits` bits (32 or 64).
std::optional<qint64> ReadIntText(QStringView text, int bits = 64);

// Formats one moment with one pattern of the date-time pattern language.
QString FormatDateTime(QStringView pattern, const QDateTime& moment, const RegionalSettings& rs);

// Reads back a date written in rs.shortDateFormat. Numbers may lack their leading zeros; names
// must be the regional ones; a two-digit year is taken within 50 years of the present year.
// Anything else, or an impossible date, gives nullopt. Era formats are not read.
std::optional<QDate> ParseShortDate(QStringView text, const RegionalSettings& rs);

} // namespace wk
