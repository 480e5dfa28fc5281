/*
 * Writes a date and time by a pattern in two passes. Tokenize cuts the pattern into fields and
 * literals, and Formatter then turns each token into text with the names, separators and formats
 * of RegionalSettings. The passes are separate because an am/pm mark anywhere in the pattern
 * switches its hours to twelve-hour form, even those before the mark. Literal tokens hold only
 * positions, so they must be read against the pattern they came from. Fields that stand for a
 * regional format send that format through both passes again, one level deeper.
 */
#include "store/datetext/DatePattern.h"

#include "store/datetext/CalendarEra.h"
#include "store/datetext/DateText.h"

#include <algorithm>

namespace wk {
namespace datepattern {
namespace {

// Returns 0 for anything but an ASCII letter, which Tokenize takes as the sign of a separator or
// plain character.
char16_t AsciiUpper(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'a' && u <= u'z')
        return char16_t(u - u'a' + u'A');
    if (u >= u'A' && u <= u'Z')
        return u;
    return 0;
}

bool StartsWithNoCase(QStringView text, qsizetype pos, QStringView what)
{
    return text.size() - pos >= what.size()
        && text.mid(pos, what.size()).compare(what, Qt::CaseInsensitive) == 0;
}

// Letter case is ignored, so "Yy" is a run of two; `upper` must already be a capital.
qsizetype RunLength(QStringView text, qsizetype pos, char16_t upper)
{
    qsizetype end = pos;
    while (end < text.size() && AsciiUpper(text[end]) == upper)
        ++end;
    return end - pos;
}

// The cap is applied before narrowing: a run of 300 would otherwise wrap to 44 in eight bits.
std::uint8_t Capped(qsizetype run, int cap)
{
    return static_cast<std::uint8_t>(std::min<qsizetype>(run, cap));
}

// Only text that directly follows the last literal is merged. After a quoted literal the closing
// mark lies between, so the next plain character starts a new token.
void AppendLiteral(TokenList& list, qsizetype pos, qsizetype len)
{
    auto& t = list.tokens;
    // Neighbouring plain characters form one literal, which keeps the token list short.
    if (!t.isEmpty() && t.back().field == Field::Literal && t.back().pos + t.back().len == pos)
        t.back().len += len;
    else
        t.append(Token{Field::Literal, 0, pos, len});
}

} // namespace

TokenList Tokenize(QStringView p)
{
    TokenList list;
    auto& out = list.tokens;
    const qsizetype n = p.size();
    // Decides whether an m is a month or a minute. Separators, quoted text and other plain
    // characters leave it alone, so in "h:mm" the hour is still remembered behind the colon.
    char16_t lastLetter = u' ';
    qsizetype i = 0;
    while (i < n) {
        const QChar c = p[i];
        if (c == u'\'' || c == u'"') {
            // Only the same kind of mark closes the text, so the other kind may stand inside it;
            // without a closing mark it runs to the end. For 'at' at position 0, end is 3, the
            // token covers 2 characters from position 1, and reading goes on at 4.
            qsizetype end = i + 1;
            while (end < n && p[end] != c)
                ++end;
            out.append(Token{Field::Literal, 0, i + 1, end - i - 1});
            i = end < n ? end + 1 : n;
            continue;
        }
        const char16_t letter = AsciiUpper(c);
        if (letter == 0) {
            if (c == u'/')
                out.append(Token{Field::DateSeparator});
            else if (c == u':')
                out.append(Token{Field::TimeSeparator});
            else
                AppendLiteral(list, i, 1);
            ++i;
            continue;
        }

        if (letter == u'A') {
            lastLetter = u'A';
            // The am/pm and a/p tokens keep their position, because the output is cut from the
            // pattern in the letter case written there. "aaaa" must be tried before "aaa", which
            // would match its first three letters.
            if (StartsWithNoCase(p, i, u"am/pm")) {
                out.append(Token{Field::AmPm, 0, i});
                list.twelveHour = true;
                i += 5;
            } else if (StartsWithNoCase(p, i, u"a/p")) {
                out.append(Token{Field::AP, 0, i});
                list.twelveHour = true;
                i += 3;
            } else if (StartsWithNoCase(p, i, u"ampm")) {
                out.append(Token{Field::Designator});
                list.twelveHour = true;
                i += 4;
            } else if (StartsWithNoCase(p, i, u"aaaa")) {
                out.append(Token{Field::DayLongName});
                i += 4;
            } else if (StartsWithNoCase(p, i, u"aaa")) {
                out.append(Token{Field::DayShortName});
                i += 3;
            } else {
                // Advancing by a single letter lets a mark begin at the next one: "aam/pm" gives a
                // literal "a" and then the am/pm field.
                AppendLiteral(list, i, 1);
                ++i;
            }
            continue;
        }

        const qsizetype run = RunLength(p, i, letter);
        // Stays a literal unless a case below replaces it, so a run of a letter without a meaning
        // is printed as written.
        Token t{Field::Literal, 0, i, run};
        switch (letter) {
        case u'Y': t = {Field::Year, std::uint8_t(run <= 2 ? 2 : 4)}; break;
        case u'M':
            // Only one or two letters can be minutes: "h:mm" reads as hour and minute, but "h:mmm"
            // as hour and short month name. Any other letter run in between, as in "h d m", makes
            // the m a month again.
            if (lastLetter == u'H' && run <= 2)
                t = {Field::Minute, Capped(run, 2)};
            else if (run <= 2)
                t = {Field::Month, Capped(run, 2)};
            else
                t = {run == 3 ? Field::MonthShortName : Field::MonthLongName};
            break;
        case u'D':
            switch (run) {
            case 1: case 2: t = {Field::Day, Capped(run, 2)}; break;
            case 3: t = {Field::DayShortName}; break;
            case 4: t = {Field::DayLongName}; break;
            case 5: t = {Field::ShortDate}; break;
            default: t = {Field::LongDate}; break;
            }
            break;
        case u'E': t = {Field::EraYear, Capped(run, 3)}; break;
        case u'G': t = {Field::EraName, Capped(run, 2)}; break;
        case u'H': t = {Field::Hour, Capped(run, 2)}; break;
        case u'N': t = {Field::Minute, Capped(run, 2)}; break;
        case u'S': t = {Field::Second, Capped(run, 2)}; break;
        case u'Z': t = {Field::Millisecond, Capped(run, 3)}; break;
        case u'T': t = {run == 1 ? Field::ShortTime : Field::LongTime}; break;
        case u'C': t = {Field::DateTime}; break;
        default: break;
        }
        // A minute taken for an m counts as a minute, so "h:m:m" reads hour, minute, month.
        lastLetter = (letter == u'M' && t.field == Field::Minute) ? u'N' : letter;
        if (t.field == Field::Literal)
            AppendLiteral(list, i, run);
        else
            out.append(t);
        // Skips the whole run, including letters beyond the cap, so "hhhh" gives one hour and not
        // two.
        i += run;
    }
    return list;
}

} // namespace datepattern

namespace {

using datepattern::Field;

// The padding counts digits without the sign, so -44 with four digits becomes "-0044". The digits
// are collected from the last to the first and written backwards; the loop runs at least once so
// that zero gives "0".
void AppendNumber(QString& out, qint64 value, int minDigits)
{
    if (value < 0) {
        out.append(u'-');
        value = -value;
    }
    char16_t buf[24];
    int len = 0;
    do {
        buf[len++] = char16_t(u'0' + value % 10);
        value /= 10;
    } while (value > 0);
    for (int k = len; k < minDigits; ++k)
        out.append(u'0');
    while (len > 0)
        out.append(QChar(buf[--len]));
}

// Takes two units when the text starts with a surrogate pair, so that the character is not cut in
// half.
QString FirstCharacter(const QString& s)
{
    if (s.isEmpty())
        return s;
    return s.left(s.at(0).isHighSurrogate() && s.size() > 1 && s.at(1).isLowSurrogate() ? 2 : 1);
}

// Keeps a reference to the regional settings, which must outlive the object. The date, the time
// and the era once looked up are shared by all nested patterns.
class Formatter {
public:
    Formatter(const QDateTime& moment, const RegionalSettings& rs)
        : date_(moment.date()), time_(moment.time()), rs_(rs) {}

    // The depth limit ends formats that refer to themselves, such as a short date format
    // containing "ddddd". Each nested pattern is tokenized on its own, so an am/pm mark outside
    // does not change the hours of a long time format inside.
    void Append(QStringView pattern, int depth, QString& out)
    {
        if (depth > datepattern::kMaxDepth || pattern.isEmpty())
            return;
        const datepattern::TokenList list = datepattern::Tokenize(pattern);
        for (const datepattern::Token& t : list.tokens)
            AppendToken(pattern, t, list.twelveHour, depth, out);
    }

private:
    // An invalid time counts as midnight, as the minute, second and millisecond fields also treat
    // it.
    int Hour() const { return time_.isValid() ? time_.hour() : 0; }

    int DayOfWeekIndex() const { return date_.dayOfWeek() % 7; } // Sunday 0 ... Saturday 6

    const CalendarEra& Era()
    {
        // Looked up on first use, so patterns without an era field never pay for the calendar, and
        // those with several ask once.
        if (!era_)
            era_ = CalendarEraOf(date_, rs_.eraLocale);
        return *era_;
    }

    void AppendToken(QStringView p, const datepattern::Token& t, bool twelveHour, int depth, QString& out)
    {
        switch (t.field) {
        case Field::Literal: out.append(p.mid(t.pos, t.len)); break;
        case Field::Year:
            // Adding 100 keeps the remainder from being negative: 2005 gives "05", and -44 gives
            // 56.
            if (t.width == 2)
                AppendNumber(out, ((date_.year() % 100) + 100) % 100, 2);
            else
                AppendNumber(out, date_.year(), 4);
            break;
        case Field::Month: AppendNumber(out, date_.month(), t.width); break;
        case Field::MonthShortName: out.append(MonthName(rs_.shortMonthNames)); break;
        case Field::MonthLongName: out.append(MonthName(rs_.longMonthNames)); break;
        case Field::Day: AppendNumber(out, date_.day(), t.width); break;
        case Field::DayShortName: out.append(DayName(rs_.shortDayNames)); break;
        case Field::DayLongName: out.append(DayName(rs_.longDayNames)); break;
        case Field::ShortDate: Append(rs_.shortDateFormat, depth + 1, out); break;
        case Field::LongDate: Append(rs_.longDateFormat, depth + 1, out); break;
        case Field::ShortTime: Append(rs_.shortTimeFormat, depth + 1, out); break;
        case Field::LongTime: Append(rs_.longTimeFormat, depth + 1, out); break;
        case Field::DateTime:
            Append(rs_.shortDateFormat, depth + 1, out);
            // At midnight only the date is written. Milliseconds are not looked at, so half a
            // second past midnight also shows no time.
            if (time_.isValid() && (time_.hour() != 0 || time_.minute() != 0 || time_.second() != 0)) {
                out.append(u' ');
                Append(rs_.longTimeFormat, depth + 1, out);
            }
            break;
        case Field::EraYear:
            // Three letters take the calendar's own year text, which need not be digits; one or
            // two give the number.
            if (t.width == 1)
                AppendNumber(out, Era().yearInEra, 1);
            else if (t.width == 2)
                AppendNumber(out, ((Era().yearInEra % 100) + 100) % 100, 2);
            else
                out.append(Era().longYear);
            break;
        case Field::EraName:
            out.append(t.width == 1 ? FirstCharacter(Era().eraName) : Era().eraName);
            break;
        case Field::Hour: {
            int h = Hour();
            // Hour 0 becomes 12 and 13 becomes 1, while 12 stays as it is.
            if (twelveHour) {
                if (h == 0)
                    h = 12;
                else if (h > 12)
                    h -= 12;
            }
            AppendNumber(out, h, t.width);
            break;
        }
        case Field::Minute: AppendNumber(out, time_.isValid() ? time_.minute() : 0, t.width); break;
        case Field::Second: AppendNumber(out, time_.isValid() ? time_.second() : 0, t.width); break;
        case Field::Millisecond: AppendNumber(out, time_.isValid() ? time_.msec() : 0, t.width); break;
        // In "am/pm" the second half starts 3 characters in and is 2 long; in "a/p" it starts 2 in
        // and is 1 long. Noon already counts as the second half.
        case Field::AmPm: out.append(p.mid(t.pos + (Hour() >= 12 ? 3 : 0), 2)); break;
        case Field::AP: out.append(p.mid(t.pos + (Hour() >= 12 ? 2 : 0), 1)); break;
        case Field::Designator: out.append(Hour() >= 12 ? rs_.pmDesignator : rs_.amDesignator); break;
        case Field::DateSeparator: out.append(rs_.dateSeparator); break;
        case Field::TimeSeparator: out.append(rs_.timeSeparator); break;
        }
    }

    QStringView MonthName(const std::array<QString, 12>& names) const
    {
        // An invalid date has month 0, which gives no name instead of an index before the array.
        const int m = date_.month();
        return m >= 1 && m <= 12 ? QStringView(names[size_t(m - 1)]) : QStringView();
    }

    QStringView DayName(const std::array<QString, 7>& names) const
    {
        // The check is needed because an invalid date has weekday 0, which would otherwise pass
        // for Sunday.
        return date_.isValid() ? QStringView(names[size_t(DayOfWeekIndex())]) : QStringView();
    }

    QDate date_;
    QTime time_;
    const RegionalSettings& rs_;
    std::optional<CalendarEra> era_;
};

} // namespace

QString FormatDateTime(QStringView pattern, const QDateTime& moment, const RegionalSettings& rs)
{
    QString out;
    out.reserve(pattern.size() + 16);
    // Depth starts at 1 for the caller's pattern, so the formats it refers to run at 2.
    Formatter(moment, rs).Append(pattern, 1, out);
    return out;
}

} // namespace wk
