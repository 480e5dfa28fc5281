#include "settings/ConversionTable.h"

#include "core/Error.h"
#include "core/TextFile.h"
#include "store/TextSplit.h"

#include <vector>

namespace wk {
namespace {

QString Quoted(const QString& text)
{
    QString doubled = text;
    doubled.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + doubled + u'"';
}

// How often each UTF-16 unit occurs in a text: it tells which character of a
// before-text is the rarest and so the cheapest to look for. A table of a hundred rows
// scans every captured text a hundred times, and the vectorised search for one
// character is fast while that character is rare.
using UnitCounts = std::vector<quint32>;

UnitCounts CountUnits(QStringView text)
{
    UnitCounts counts(0x10000, 0);
    for (QChar c : text)
        ++counts[c.unicode()];
    return counts;
}

qsizetype RarestPosition(QStringView needle, const UnitCounts& counts)
{
    qsizetype best = 0;
    for (qsizetype i = 1; i < needle.size(); ++i) {
        if (counts[needle[i].unicode()] < counts[needle[best].unicode()])
            best = i;
    }
    return best;
}

// Finds `needle` from `from` on, by its character at `probe`.
qsizetype FindFrom(QStringView text, QStringView needle, qsizetype probe, qsizetype from)
{
    const QChar probeChar = needle[probe];
    const qsizetype last = text.size() - needle.size();
    while (from <= last) {
        const qsizetype hit = text.indexOf(probeChar, from + probe);
        if (hit < 0 || hit - probe > last)
            return -1;
        const qsizetype at = hit - probe;
        if (text.sliced(at, needle.size()) == needle)
            return at;
        from = at + 1;
    }
    return -1;
}

// Every occurrence, left to right, without overlap; what was put in is not searched again.
QString ReplaceAll(const QString& text, QStringView before, QStringView after, const UnitCounts& counts)
{
    const qsizetype probe = RarestPosition(before, counts);
    qsizetype at = FindFrom(text, before, probe, 0);
    if (at < 0)
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype done = 0;
    while (at >= 0) {
        out.append(QStringView(text).sliced(done, at - done)).append(after);
        done = at + before.size();
        at = FindFrom(text, before, probe, done);
    }
    out.append(QStringView(text).sliced(done));
    return out;
}

} // namespace

QString FormatConversionLine(const ConversionPair& pair)
{
    return Quoted(pair.before) + u',' + Quoted(pair.after);
}

ConversionPair ParseConversionLine(QStringView line)
{
    const QStringList fields = SplitCommaList(line);
    return {fields.value(0), fields.value(1)};
}

ConversionTable ReadConversionFile(const QString& path)
{
    // A FIFO, device or link planted in its place is refused rather than read.
    const std::optional<QByteArray> bytes = ReadOwnDataFile(path);
    if (!bytes)
        throw Error(QStringLiteral("変換表 %1 を読み込めません").arg(path));
    ConversionTable table;
    for (const QString& line : SplitLines(DecodeFileText(*bytes, TextCodec::Locale())))
        table.append(ParseConversionLine(line));
    return table;
}

void WriteConversionFile(const QString& path, const ConversionTable& table, const TextCodec& codec)
{
    QString text;
    for (const ConversionPair& pair : table)
        text += FormatConversionLine(pair) + u"\r\n";
    if (table.isEmpty())
        text = FormatConversionLine({}) + u"\r\n";
    WriteWholeFile(path, codec.encode(text));
}

QString ApplyConversionPairs(QString text, const ConversionTable& table)
{
    // Counts of the original text stay good enough as a guide after replacements.
    const UnitCounts counts = CountUnits(text);
    for (auto pair = table.crbegin(); pair != table.crend(); ++pair) {
        if (!pair->before.isEmpty())
            text = ReplaceAll(text, pair->before, pair->after, counts);
    }
    return text;
}

QString ApplyConversionTable(const QString& text, const QString& conversionFile)
{
    return ApplyConversionPairs(text, ReadConversionFile(conversionFile));
}

} // namespace wk
