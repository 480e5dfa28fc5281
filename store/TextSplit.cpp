#include "store/TextSplit.h"

namespace wk {
namespace {

// NUL counts as a separator too: stopping at it, as C strings would, loses the rest.
bool IsSeparatorBlank(QChar c)
{
    return c.unicode() <= 32;
}

constexpr QChar kQuote = u'"';
constexpr QChar kComma = u',';

// Reads a quoted item starting at the opening mark; pos ends behind the closing mark,
// or at the end of the text when the mark is never closed.
QString ReadQuotedItem(QStringView text, qsizetype& pos)
{
    QString item;
    ++pos;
    while (pos < text.size()) {
        const QChar c = text[pos++];
        if (c != kQuote) {
            item.append(c);
        } else if (pos < text.size() && text[pos] == kQuote) {
            item.append(kQuote);
            ++pos;
        } else {
            break;
        }
    }
    return item;
}

qsizetype SkipBlanks(QStringView text, qsizetype pos)
{
    while (pos < text.size() && IsSeparatorBlank(text[pos]))
        ++pos;
    return pos;
}

// Reads the item at `pos` and moves `pos` behind the blanks and the comma that end it (not
// the blanks after that comma). `lastComma` tells whether that comma ends the text.
QString ReadItem(QStringView text, qsizetype& pos, bool& lastComma)
{
    QString item;
    if (text[pos] == kQuote) {
        item = ReadQuotedItem(text, pos);
    } else {
        const qsizetype start = pos;
        while (pos < text.size() && !IsSeparatorBlank(text[pos]) && text[pos] != kComma)
            ++pos;
        item = text.mid(start, pos - start).toString();
    }
    pos = SkipBlanks(text, pos);
    lastComma = false;
    if (pos < text.size() && text[pos] == kComma) {
        ++pos;
        lastComma = pos == text.size();
    }
    return item;
}

} // namespace

QStringList SplitCommaList(QStringView text)
{
    QStringList items;
    qsizetype pos = SkipBlanks(text, 0);
    while (pos < text.size()) {
        bool lastComma = false;
        items.append(ReadItem(text, pos, lastComma));
        if (lastComma)
            items.append(QString());
        pos = SkipBlanks(text, pos);
    }
    return items;
}

qsizetype CommaListItemsEnd(QStringView text, int count)
{
    qsizetype pos = SkipBlanks(text, 0);
    for (int i = 0; i < count && pos < text.size(); ++i) {
        bool lastComma = false;
        ReadItem(text, pos, lastComma);
        if (i + 1 < count)
            pos = SkipBlanks(text, pos);
    }
    return pos;
}

QStringList SplitLines(QStringView text)
{
    QStringList lines;
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.mid(start, i - start).toString());
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(text.mid(start).toString());
    return lines;
}

QString OnOneLine(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("↵"));
    for (const char16_t lineBreak : {u'\r', u'\n', char16_t(0x2028), char16_t(0x2029)})
        text.replace(QChar(lineBreak), u'↵');
    text.replace(u'\t', u' ');
    return text;
}

QString CutWithEllipsis(const QString& text, qsizetype characters)
{
    if (text.size() <= characters)
        return text;
    qsizetype kept = characters;
    if (kept > 0 && text[kept - 1].isHighSurrogate())
        --kept;
    return text.first(kept) + u'…';
}

} // namespace wk
