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

} // namespace

QStringList SplitCommaList(QStringView text)
{
    QStringList items;
    const qsizetype n = text.size();
    qsizetype pos = 0;
    auto skipBlanks = [&] {
        while (pos < n && IsSeparatorBlank(text[pos]))
            ++pos;
    };

    skipBlanks();
    while (pos < n) {
        if (text[pos] == kQuote) {
            items.append(ReadQuotedItem(text, pos));
        } else {
            const qsizetype start = pos;
            while (pos < n && !IsSeparatorBlank(text[pos]) && text[pos] != kComma)
                ++pos;
            items.append(text.mid(start, pos - start).toString());
        }
        skipBlanks();
        if (pos < n && text[pos] == kComma) {
            if (pos + 1 == n)
                items.append(QString());
            ++pos;
            skipBlanks();
        }
    }
    return items;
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

} // namespace wk
