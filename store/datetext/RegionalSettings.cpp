/*
 * Builds the regional date and time conventions and hands them out to the process. A Qt locale
 * format is split into field and literal pieces, stripped of its time zone and written again in
 * the pattern language, so "H:mm" comes out as "h:nn". The separators must be found before a
 * format is translated, since the translation compares literals with them. Callers get the
 * settings through CurrentRegionalSettings, which looks first at a shared pointer that
 * ScopedRegionalSettings swaps in and out, and otherwise at a system value built once.
 */
#include "store/datetext/RegionalSettings.h"

#include <QList>

#include <utility>

using namespace Qt::StringLiterals;

namespace wk {
namespace {

// ---- Qt format syntax -------------------------------------------------------------------

struct QtPiece {
    char16_t field = 0; // 0: literal text
    int count = 0;
    QString text;
};

bool IsQtField(char16_t c)
{
    switch (c) {
    case u'd': case u'M': case u'y': case u'h': case u'H': case u'm': case u's': case u'z':
    case u'a': case u'A': case u't':
        return true;
    default:
        return false;
    }
}

// Joins a literal to the one before it, so SplitQtFormat never yields two literals in a row;
// SeparatorOf relies on that when it expects exactly one piece between two fields.
void AddLiteral(QList<QtPiece>& pieces, QStringView text)
{
    if (text.isEmpty())
        return;
    if (!pieces.isEmpty() && pieces.back().field == 0)
        pieces.back().text += text;
    else
        pieces.append(QtPiece{0, 0, text.toString()});
}

QList<QtPiece> SplitQtFormat(QStringView f)
{
    QList<QtPiece> pieces;
    const qsizetype n = f.size();
    qsizetype i = 0;
    while (i < n) {
        const char16_t c = f[i].unicode();
        if (c == u'\'') {
            if (i + 1 < n && f[i + 1] == u'\'') {
                AddLiteral(pieces, u"'");
                i += 2;
                continue;
            }
            // A quoted run ends at the next single quote that is not doubled, or at the end of the
            // format. "h 'o''clock'" gives the field h and one literal " o'clock".
            QString text;
            ++i;
            while (i < n) {
                if (f[i] == u'\'') {
                    if (i + 1 < n && f[i + 1] == u'\'') {
                        text += u'\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                text += f[i++];
            }
            AddLiteral(pieces, text);
            continue;
        }
        if (!IsQtField(c)) {
            AddLiteral(pieces, f.mid(i, 1));
            ++i;
            continue;
        }
        // One or two letters make the same piece, with the letter case dropped, because the
        // translation writes ampm for each form.
        if (c == u'a' || c == u'A') {
            const bool pair = i + 1 < n && (f[i + 1] == u'p' || f[i + 1] == u'P');
            pieces.append(QtPiece{u'a', 1, {}});
            i += pair ? 2 : 1;
            continue;
        }
        qsizetype end = i;
        while (end < n && f[end] == c)
            ++end;
        pieces.append(QtPiece{c, int(end - i), {}});
        i = end;
    }
    return pieces;
}

// Three or more d or M stand for names, and the text beside a name is often a blank or a comma
// rather than the date separator.
bool IsNumericDateField(const QtPiece& p)
{
    return (p.field == u'd' && p.count <= 2) || (p.field == u'M' && p.count <= 2) || p.field == u'y';
}

// The literal standing between the first pair of fields that match isFirst and isSecond.
QString SeparatorOf(QStringView qtFormat, bool (*isFirst)(const QtPiece&), bool (*isSecond)(const QtPiece&),
                    QString fallback)
{
    const QList<QtPiece> pieces = SplitQtFormat(qtFormat);
    // The first matching pair decides: "dd.MM.yyyy" gives "." from dd and MM. A format of fewer
    // than three pieces skips the loop and takes the fallback.
    for (qsizetype k = 0; k + 2 < pieces.size(); ++k) {
        if (isFirst(pieces[k]) && pieces[k + 1].field == 0 && isSecond(pieces[k + 2]))
            return pieces[k + 1].text;
    }
    return fallback;
}

bool IsTimeField(const QtPiece& p)
{
    switch (p.field) {
    case u'h': case u'H': case u'm': case u's': case u'z':
        return true;
    default:
        return false;
    }
}

// These characters would be read as specifiers, separators or quotes in the pattern language;
// others, such as blanks, can stand bare.
bool NeedsQuoting(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || u == u'/' || u == u':' || u == u'\''
        || u == u'"';
}

void AppendQuoted(QString& out, QStringView text)
{
    bool plain = true;
    for (QChar c : text)
        plain = plain && !NeedsQuoting(c);
    if (plain) {
        out += text;
        return;
    }
    // Text with one kind of quote is wrapped in the other. With both kinds it goes character by
    // character; a single character holds at most one kind, so the recursion ends after one level.
    if (!text.contains(u'\'')) {
        out += u'\'' + text + u'\'';
    } else if (!text.contains(u'"')) {
        out += u'"' + text + u'"';
    } else {
        for (QChar c : text)
            AppendQuoted(out, QStringView(&c, 1));
    }
}

// Removes the time zone (the pattern language has none) with a bracket pair around it and
// one blank beside it, so "H:mm:ss (t)" becomes "H:mm:ss".
void DropTimeZone(QList<QtPiece>& pieces)
{
    for (qsizetype k = 0; k < pieces.size();) {
        if (pieces[k].field != u't') {
            ++k;
            continue;
        }
        QString* before = k > 0 && pieces[k - 1].field == 0 ? &pieces[k - 1].text : nullptr;
        QString* after = k + 1 < pieces.size() && pieces[k + 1].field == 0 ? &pieces[k + 1].text : nullptr;
        if (before && after && before->endsWith(u'(') && after->startsWith(u')')) {
            before->chop(1);
            after->remove(0, 1);
        }
        // Only one blank goes, the one in front if there is one, so the fields around the zone in
        // "H:mm t d" keep a blank between them.
        if (before && before->endsWith(u' '))
            before->chop(1);
        else if (after && after->startsWith(u' '))
            after->remove(0, 1);
        // before and after point into the list, so the removal comes last. The next piece then
        // stands at k, which must not advance.
        pieces.removeAt(k);
    }
}

QString Repeat(char16_t c, int count)
{
    return QString(count, QChar(c));
}

} // namespace

QString TranslateQtFormat(QStringView qtFormat, QStringView dateSeparator, QStringView timeSeparator)
{
    QList<QtPiece> pieces = SplitQtFormat(qtFormat);
    DropTimeZone(pieces);
    // Blanks that stood next to a dropped time zone must not linger at either end.
    if (!pieces.isEmpty() && pieces.front().field == 0) {
        QString& t = pieces.front().text;
        while (!t.isEmpty() && t.front().isSpace())
            t.remove(0, 1);
    }
    if (!pieces.isEmpty() && pieces.back().field == 0) {
        QString& t = pieces.back().text;
        while (!t.isEmpty() && t.back().isSpace())
            t.chop(1);
    }
    QString out;
    for (qsizetype k = 0; k < pieces.size(); ++k) {
        const QtPiece& p = pieces[k];
        switch (p.field) {
        case 0: {
            // Next to a time field a literal can only be the time separator: where both
            // separators are the same character (Finnish "."), that keeps them apart.
            const bool nearTime = (k > 0 && IsTimeField(pieces[k - 1]))
                || (k + 1 < pieces.size() && IsTimeField(pieces[k + 1]));
            const QStringView separator = nearTime ? timeSeparator : dateSeparator;
            // The whole literal must equal the separator: with "." as the date separator "d.M."
            // becomes "d/m/", while a literal ". " is copied as text.
            if (!separator.isEmpty() && p.text == separator)
                out += nearTime ? u':' : u'/';
            else
                AppendQuoted(out, p.text);
            break;
        }
        case u'd': out += Repeat(u'd', std::min(p.count, 4)); break;
        case u'M': out += Repeat(u'm', std::min(p.count, 4)); break;
        case u'y': out += p.count <= 2 ? u"yy"_s : u"yyyy"_s; break;
        case u'h': case u'H': out += Repeat(u'h', std::min(p.count, 2)); break;
        case u'm': out += Repeat(u'n', std::min(p.count, 2)); break; // n never reads as a month
        case u's': out += Repeat(u's', std::min(p.count, 2)); break;
        case u'z': out += Repeat(u'z', std::min(p.count, 3)); break;
        case u'a': out += u"ampm"_s; break;
        default: break;
        }
    }
    return out;
}

RegionalSettings RegionalSettings::FromLocale(const QLocale& locale)
{
    RegionalSettings rs;
    const QString qtShortDate = locale.dateFormat(QLocale::ShortFormat);
    const QString qtShortTime = locale.timeFormat(QLocale::ShortFormat);
    rs.dateSeparator = SeparatorOf(qtShortDate, IsNumericDateField, IsNumericDateField, u"/"_s);
    rs.timeSeparator = SeparatorOf(
        qtShortTime, [](const QtPiece& p) { return p.field == u'h' || p.field == u'H'; },
        [](const QtPiece& p) { return p.field == u'm'; }, u":"_s);
    rs.shortDateFormat = TranslateQtFormat(qtShortDate, rs.dateSeparator, rs.timeSeparator);
    rs.longDateFormat = TranslateQtFormat(locale.dateFormat(QLocale::LongFormat), rs.dateSeparator, rs.timeSeparator);
    rs.shortTimeFormat = TranslateQtFormat(qtShortTime, rs.dateSeparator, rs.timeSeparator);
    rs.longTimeFormat = TranslateQtFormat(locale.timeFormat(QLocale::LongFormat), rs.dateSeparator, rs.timeSeparator);
    for (int m = 1; m <= 12; ++m) {
        rs.shortMonthNames[size_t(m - 1)] = locale.monthName(m, QLocale::ShortFormat);
        rs.longMonthNames[size_t(m - 1)] = locale.monthName(m, QLocale::LongFormat);
    }
    for (int d = 0; d < 7; ++d) {
        const int qtDay = d == 0 ? 7 : d; // Qt counts Monday 1 ... Sunday 7
        rs.shortDayNames[size_t(d)] = locale.dayName(qtDay, QLocale::ShortFormat);
        rs.longDayNames[size_t(d)] = locale.dayName(qtDay, QLocale::LongFormat);
    }
    rs.amDesignator = locale.amText();
    rs.pmDesignator = locale.pmText();
    // ICU picks the locale's customary calendar (Buddhist for Thai, Gregorian for most).
    rs.eraLocale = locale.name();
    return rs;
}

RegionalSettings RegionalSettings::Japanese()
{
    RegionalSettings rs;
    rs.shortDateFormat = u"yyyy/mm/dd"_s;
    rs.longDateFormat = u"yyyy'年'm'月'd'日'"_s;
    rs.shortTimeFormat = u"h:mm"_s;
    rs.longTimeFormat = u"h:mm:ss"_s;
    rs.dateSeparator = u"/"_s;
    rs.timeSeparator = u":"_s;
    for (int m = 1; m <= 12; ++m) {
        rs.shortMonthNames[size_t(m - 1)] = QString::number(m) + u"月"_s;
        rs.longMonthNames[size_t(m - 1)] = rs.shortMonthNames[size_t(m - 1)];
    }
    static constexpr char16_t kDayKanji[] = u"日月火水木金土";
    for (size_t d = 0; d < 7; ++d) {
        rs.shortDayNames[d] = QString(QChar(kDayKanji[d]));
        rs.longDayNames[d] = rs.shortDayNames[d] + u"曜日"_s;
    }
    rs.amDesignator = u"午前"_s;
    rs.pmDesignator = u"午後"_s;
    rs.eraLocale = u"ja_JP@calendar=japanese"_s;
    return rs;
}

RegionalSettings RegionalSettings::FromSystem()
{
    const QLocale system = QLocale::system();
    // A Japanese system gets the fixed set, so formats changed in its system settings are not
    // read.
    if (system.language() == QLocale::Japanese)
        return Japanese();
    return FromLocale(system);
}

namespace {
// Returns a reference to the pointer itself, so that the scope class can swap it. Null means no
// replacement, and the pointer does not own its target.
const RegionalSettings*& ReplacedSettings()
{
    static const RegionalSettings* replaced = nullptr;
    return replaced;
}
} // namespace

// The reference can point into a ScopedRegionalSettings and must not be used after that object
// ends. The system settings are read at the first call made with no replacement in place; later
// changes of the system locale are not seen.
const RegionalSettings& CurrentRegionalSettings()
{
    if (const RegionalSettings* replaced = ReplacedSettings())
        return *replaced;
    static const RegionalSettings system = RegionalSettings::FromSystem();
    return system;
}

// settings_ is declared before previous_, so it is filled before its address is published. Nested
// scopes must end in reverse order, or a destructor would put back a pointer to an object already
// gone.
ScopedRegionalSettings::ScopedRegionalSettings(RegionalSettings settings)
    : settings_(std::move(settings)), previous_(std::exchange(ReplacedSettings(), &settings_)) {}

ScopedRegionalSettings::~ScopedRegionalSettings()
{
    ReplacedSettings() = previous_;
}

} // namespace wk
