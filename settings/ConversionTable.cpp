#include "settings/ConversionTable.h"

#include "core/Error.h"
#include "core/TextFile.h"
#include "store/TextSplit.h"

namespace wk {
namespace {

QString Quoted(const QString& text)
{
    QString doubled = text;
    doubled.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + doubled + u'"';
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
    const std::optional<QByteArray> bytes = ReadWholeFile(path);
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
    for (auto pair = table.crbegin(); pair != table.crend(); ++pair) {
        if (!pair->before.isEmpty())
            text.replace(pair->before, pair->after, Qt::CaseSensitive);
    }
    return text;
}

QString ApplyConversionTable(const QString& text, const QString& conversionFile)
{
    return ApplyConversionPairs(text, ReadConversionFile(conversionFile));
}

} // namespace wk
