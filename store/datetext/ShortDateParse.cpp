/*
 * Turns a typed short date back into a QDate by running the regional format over it. The format is
 * first flattened into a list of pieces, with nested formats opened and separators replaced by
 * their regional text. A Reader then moves one cursor over the text as the pieces are taken in
 * order, and the first mismatch ends the parse without backtracking. The year is completed and the
 * date checked only after the last piece, because a weekday can be judged only once day, month and
 * year are known.
 */
#include "store/datetext/DatePattern.h"
#include "store/datetext/DateText.h"

#include "core/Clock.h"

#include <QList>

namespace wk {
namespace {

using datepattern::Field;

struct Piece {
    Field field;
    int width = 0;
    QString text;      // literal text, or the morning form of a designator
    QString afternoon; // the afternoon form of a designator
};

bool IsNumeric(Field f)
{
    switch (f) {
    case Field::Year: case Field::Month: case Field::Day: case Field::Hour: case Field::Minute:
    case Field::Second: case Field::Millisecond:
        return true;
    default:
        return false;
    }
}

// Flattens a pattern with its standard formats into pieces to match, nesting as deep as
// formatting does. A date name carries no time, so c reads as its short date alone.
void Collect(QStringView pattern, int depth, const RegionalSettings& rs, QList<Piece>& out)
{
    // The short date format itself is depth 1 and a standard format inside it depth 2; anything
    // nested deeper adds no pieces, which also stops a format that names itself.
    if (depth > datepattern::kMaxDepth)
        return;
    const datepattern::TokenList list = datepattern::Tokenize(pattern);
    for (const datepattern::Token& t : list.tokens) {
        switch (t.field) {
        case Field::Literal: out.append({Field::Literal, 0, pattern.mid(t.pos, t.len).toString(), {}}); break;
        case Field::DateSeparator: out.append({Field::Literal, 0, rs.dateSeparator, {}}); break;
        case Field::TimeSeparator: out.append({Field::Literal, 0, rs.timeSeparator, {}}); break;
        case Field::ShortDate: case Field::DateTime: Collect(rs.shortDateFormat, depth + 1, rs, out); break;
        case Field::LongDate: Collect(rs.longDateFormat, depth + 1, rs, out); break;
        case Field::ShortTime: Collect(rs.shortTimeFormat, depth + 1, rs, out); break;
        case Field::LongTime: Collect(rs.longTimeFormat, depth + 1, rs, out); break;
        // pos is the start of the five characters "am/pm": two are taken from pos and two from pos
        // + 3, behind the slash. "a/p" works the same way with single letters.
        case Field::AmPm:
            out.append({Field::AmPm, 0, pattern.mid(t.pos, 2).toString(), pattern.mid(t.pos + 3, 2).toString()});
            break;
        case Field::AP:
            out.append({Field::AmPm, 0, pattern.mid(t.pos, 1).toString(), pattern.mid(t.pos + 2, 1).toString()});
            break;
        case Field::Designator: out.append({Field::AmPm, 0, rs.amDesignator, rs.pmDesignator}); break;
        default: out.append({t.field, t.width, {}, {}}); break;
        }
    }
}

// A cursor over the text. A read that fails leaves the position where it was. The text is only
// viewed, so it must outlive the reader.
class Reader {
public:
    explicit Reader(QStringView text) : text_(text) {}

    bool AtEnd() const { return pos_ == text_.size(); }

    bool Literal(QStringView s)
    {
        if (!text_.mid(pos_).startsWith(s))
            return false;
        pos_ += s.size();
        return true;
    }

    // Up to maxDigits ASCII digits, at least one.
    std::optional<int> Number(int maxDigits, int* digitsRead = nullptr)
    {
        int value = 0;
        int digits = 0;
        // Greedy up to the limit, so digits without separators still split: limits of 4, 2 and 2
        // read "20240305" as 2024, 3 and 5.
        while (digits < maxDigits && pos_ < text_.size() && text_[pos_] >= u'0' && text_[pos_] <= u'9') {
            value = value * 10 + (text_[pos_].unicode() - u'0');
            ++pos_;
            ++digits;
        }
        if (digitsRead)
            *digitsRead = digits;
        return digits > 0 ? std::optional<int>(value) : std::nullopt;
    }

    // The index of the longest name the text continues with.
    template <size_t N>
    std::optional<int> Name(const std::array<QString, N>& names)
    {
        int best = -1;
        for (size_t k = 0; k < N; ++k) {
            const QString& name = names[k];
            if (!name.isEmpty() && text_.mid(pos_).startsWith(name)
                && (best < 0 || name.size() > names[size_t(best)].size()))
                best = int(k);
        }
        if (best < 0)
            return std::nullopt;
        pos_ += names[size_t(best)].size();
        return best;
    }

    // Unlike Literal and Name, this ignores case. An empty designator is skipped, since it would
    // match anywhere.
    bool EitherOf(QStringView a, QStringView b)
    {
        const QStringView rest = text_.mid(pos_);
        // The longer first, so that a designator that begins with the other is not cut short.
        const bool aFirst = a.size() >= b.size();
        for (QStringView s : {aFirst ? a : b, aFirst ? b : a}) {
            if (!s.isEmpty() && rest.startsWith(s, Qt::CaseInsensitive)) {
                pos_ += s.size();
                return true;
            }
        }
        return false;
    }

private:
    QStringView text_;
    qsizetype pos_ = 0;
};

// Picks the one year from present - 50 to present + 49 that has these last digits. In 2024, 73
// stays 2073, while 74 gives 2074, which is beyond 2073 and becomes 1974. In 2060, 5 gives 2005,
// which is below 2010 and becomes 2105.
int ResolveTwoDigitYear(int twoDigits)
{
    const int present = Now().date().year();
    int year = present - present % 100 + twoDigits;
    if (year > present + 49)
        year -= 100;
    else if (year < present - 50)
        year += 100;
    return year;
}

} // namespace

std::optional<QDate> ParseShortDate(QStringView text, const RegionalSettings& rs)
{
    QList<Piece> pieces;
    Collect(rs.shortDateFormat, 1, rs, pieces);

    Reader in(text);
    int year = 0;
    int yearDigits = 0;
    // Month and day start at 1, so a format that lacks one of them still gives a date.
    int month = 1;
    int day = 1;
    int weekday = -1;
    bool hasYear = false;
    for (qsizetype k = 0; k < pieces.size(); ++k) {
        const Piece& p = pieces[k];
        switch (p.field) {
        case Field::Literal:
            if (!in.Literal(p.text))
                return std::nullopt;
            break;
        case Field::Year: {
            const auto v = in.Number(p.width == 2 ? 2 : 4, &yearDigits);
            if (!v)
                return std::nullopt;
            year = *v;
            hasYear = true;
            break;
        }
        case Field::Month:
        case Field::Day: {
            const auto v = in.Number(2);
            if (!v)
                return std::nullopt;
            (p.field == Field::Month ? month : day) = *v;
            break;
        }
        case Field::MonthShortName:
        case Field::MonthLongName: {
            const auto v = in.Name(p.field == Field::MonthShortName ? rs.shortMonthNames : rs.longMonthNames);
            if (!v)
                return std::nullopt;
            month = *v + 1;
            break;
        }
        case Field::DayShortName:
        case Field::DayLongName: {
            const auto v = in.Name(p.field == Field::DayShortName ? rs.shortDayNames : rs.longDayNames);
            if (!v)
                return std::nullopt;
            weekday = *v;
            break;
        }
        case Field::AmPm:
            if (!in.EitherOf(p.text, p.afternoon))
                return std::nullopt;
            break;
        case Field::EraYear:
        case Field::EraName:
            return std::nullopt;
        default:
            // Time fields must be present in the text but their values are dropped, as the result
            // is a date alone.
            if (!IsNumeric(p.field) || !in.Number(p.field == Field::Millisecond ? 3 : 2))
                return std::nullopt;
            break;
        }
    }
    if (!in.AtEnd())
        return std::nullopt;

    // The digits typed decide, not the width in the format: "24" is moved to a near year even
    // where four digits are allowed, while "0024" stays the year 24.
    if (!hasYear)
        year = Now().date().year();
    else if (yearDigits <= 2)
        year = ResolveTwoDigitYear(year);
    // QDate rejects days such as 30 February. dayOfWeek() counts Sunday as 7, and % 7 turns that
    // into index 0 of the name arrays.
    const QDate date(year, month, day);
    if (!date.isValid() || (weekday >= 0 && date.dayOfWeek() % 7 != weekday))
        return std::nullopt;
    return date;
}

} // namespace wk
