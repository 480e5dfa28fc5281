#pragma once

#include <QStringView>
#include <QVarLengthArray>

#include <cstdint>

namespace wk::datepattern {

enum class Field : std::uint8_t {
    Literal,        // pattern text [pos, pos + len), copied as it is
    Year,           // width 2 (last two digits) or 4
    Month,          // width 1 or 2
    MonthShortName,
    MonthLongName,
    Day,            // width 1 or 2
    DayShortName,
    DayLongName,
    ShortDate,
    LongDate,
    ShortTime,
    LongTime,
    DateTime,       // short date, and the long time unless midnight
    EraYear,        // width 1 (plain), 2 (two digits) or 3 (the calendar's long form)
    EraName,        // width 1 (first character) or 2
    Hour,           // width 1 or 2
    Minute,         // width 1 or 2
    Second,         // width 1 or 2
    Millisecond,    // width 1 to 3
    AmPm,           // "am/pm" at pos, either half copied in the pattern's letter case
    AP,             // "a/p" at pos
    Designator,     // "ampm": the regional morning or afternoon designator
    DateSeparator,
    TimeSeparator,
};

struct Token {
    Field field;
    std::uint8_t width = 0;
    qsizetype pos = 0;
    qsizetype len = 0;
};

struct TokenList {
    QVarLengthArray<Token, 48> tokens;
    bool twelveHour = false; // an am/pm, a/p or ampm stands somewhere outside quotes
};

// Splits one pattern into specifiers and literals; standard formats stay unexpanded.
TokenList Tokenize(QStringView pattern);

// Standard formats nest to this depth; deeper ones produce nothing.
constexpr int kMaxDepth = 2;

} // namespace wk::datepattern
