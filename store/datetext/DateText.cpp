#include "store/datetext/DateText.h"

#include "core/Clock.h"
#include "core/Error.h"
#include "store/TextSplit.h"

using namespace Qt::StringLiterals;

namespace wk {
namespace {

constexpr char16_t kDays = u'日';
constexpr char16_t kMonths = u'月';
constexpr char16_t kYears = u'年';
constexpr qsizetype kChunkLength = 200;

bool IsUnit(const QString& s)
{
    return s.size() == 1 && (s[0] == kDays || s[0] == kMonths || s[0] == kYears);
}

bool IsSign(const QString& s)
{
    return s == u"+"_s || s == u"-"_s;
}

QDateTime Shift(const QDateTime& now, const QString& unit, qint64 n)
{
    if (unit.size() == 1) {
        // Calendar days, not 86 400-second steps: a day's shift keeps the time of day even
        // across a daylight-saving change. addMonths and addYears clamp to the month's last day.
        switch (unit[0].unicode()) {
        case kDays: return now.addDays(n);
        case kMonths: return now.addMonths(int(n));
        case kYears: return now.addYears(int(n));
        default: break;
        }
    }
    return now;
}

} // namespace

TDateRec ParseDateText(const QString& storedText)
{
    TDateRec rec;
    const QStringList items = SplitCommaList(storedText);
    if (items.size() < 4) {
        rec.DateYMD = QString(kDays);
        rec.DateAB = u"+"_s;
        rec.DateDCnt = u"0"_s;
        rec.DateStr = storedText;
        rec.ChkFlg = false;
        return rec;
    }

    const QString& unit = items[0];
    const QString& sign = items[1];
    const QString& count = items[2];

    // Every piece falls back on its own; a piece that is valid keeps its value even when
    // another piece failed, so a fall-back record still renders.
    rec.DateYMD = IsUnit(unit) ? unit : QString(kDays);
    rec.DateAB = IsSign(sign) ? sign : u"+"_s;
    rec.ChkFlg = IsUnit(unit) && IsSign(sign);

    if (IsIntText(count)) {
        const qsizetype maxLength = rec.DateYMD == QString(kYears) ? 2 : 3;
        if (count.size() > maxLength)
            rec.ChkFlg = false;
        rec.DateDCnt = count.left(maxLength);
    } else {
        rec.DateDCnt = u"0"_s;
        rec.ChkFlg = false;
    }

    // The pattern begins behind the separator that ends the third item, read by the list's
    // own rules; blanks after that comma belong to the pattern.
    rec.DateStr = rec.ChkFlg ? storedText.mid(CommaListItemsEnd(storedText, 3)) : storedText;
    return rec;
}

QString RenderDateText(const TDateRec& rec)
{
    if (rec.DateStr.isEmpty())
        return {};
    const QString offsetText = rec.DateAB + rec.DateDCnt;
    const std::optional<qint64> offset = ReadIntText(offsetText, 32);
    if (!offset)
        throw Error(u"日時表示の加減 '%1' は有効な整数ではありません"_s.arg(offsetText));

    // One moment for the whole text, so that chunks rendered across a second's change agree.
    const QDateTime moment = Shift(Now(), rec.DateYMD, *offset);
    const RegionalSettings& rs = CurrentRegionalSettings();
    const QStringView pattern(rec.DateStr);
    QString out;
    for (qsizetype start = 0; start < pattern.size(); start += kChunkLength)
        out += FormatDateTime(pattern.mid(start, kChunkLength), moment, rs);
    return out;
}

} // namespace wk
