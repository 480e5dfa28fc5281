/*
 * Turns decimal or hex text into a bounded integer. ReadIntText scans once from left to right:
 * blanks, one sign, one base prefix, then digits to the very end of the text. IsIntText runs the
 * same scan at 64 bits, so a text it accepts can still be refused by a 32-bit read.
 */
#include "store/datetext/DateText.h"

#include <limits>

namespace wk {
namespace {

int DigitValue(QChar c, int base)
{
    const char16_t u = c.unicode();
    int v = -1;
    if (u >= u'0' && u <= u'9')
        v = u - u'0';
    else if (u >= u'a' && u <= u'f')
        v = u - u'a' + 10;
    else if (u >= u'A' && u <= u'F')
        v = u - u'A' + 10;
    return v < base ? v : -1;
}

} // namespace

std::optional<qint64> ReadIntText(QStringView text, int bits)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    int base = 10;
    if (i < n && (text[i] == u'$' || text[i] == u'x' || text[i] == u'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    if (i == n)
        return std::nullopt;

    // Hex reads as a magnitude like decimal, so "$FFFFFFFF" is out of the 32-bit range
    // rather than silently -1.
    const quint64 limit = (quint64(1) << (bits - 1)) - (negative ? 0 : 1);
    quint64 magnitude = 0;
    for (; i < n; ++i) {
        const int d = DigitValue(text[i], base);
        // Tests before multiplying, so magnitude cannot overflow. With 32 bits the limit is
        // 2147483647: after 214748364 a 7 still fits, while an 8 lowers the quotient to 214748363
        // and is refused.
        if (d < 0 || magnitude > (limit - quint64(d)) / quint64(base))
            return std::nullopt;
        magnitude = magnitude * quint64(base) + quint64(d);
    }
    if (negative)
        return magnitude == (quint64(1) << 63) ? std::numeric_limits<qint64>::min() : -qint64(magnitude);
    return qint64(magnitude);
}

bool IsIntText(QStringView text)
{
    return ReadIntText(text, 64).has_value();
}

} // namespace wk
