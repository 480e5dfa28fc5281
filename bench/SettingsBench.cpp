// The settings file is read key by key at the moment of use, and the conversion table
// runs over every captured clipboard text: both must stay cheap on large inputs.
#include "settings/ActiveSettings.h"
#include "settings/ConversionTable.h"
#include "settings/ProfileFile.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        std::abort();
}

// 500 lines in 10 sections; the key asked for stands in the last section.
void ReadOneKeyOf500Lines(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Wakuran.ini"_s);
    QByteArray content;
    for (int section = 0; section < 10; ++section) {
        content += "[Section" + QByteArray::number(section) + "]\r\n";
        for (int key = 0; key < 49; ++key)
            content += "Key" + QByteArray::number(key) + "=値の例 " + QByteArray::number(key * section) + "\r\n";
    }
    WriteFile(path, content);
    const wk::ProfileFile profile(path);
    for (auto _ : state)
        benchmark::DoNotOptimize(profile.ReadInteger(u"section9", u"key48", 0));
}
BENCHMARK(ReadOneKeyOf500Lines)->Unit(benchmark::kMicrosecond);

// What the start reads of the settings: every key of environment 0 and the names of the
// other three, from a file as the template leaves it plus a session's keys.
void ReadStartSettings(benchmark::State& state)
{
    QTemporaryDir dir;
    const wk::Folders folders = wk::Folders::Under(dir.filePath(u"prog"_s), dir.path(), dir.path());
    const QString path = dir.filePath(u"Wakuran.ini"_s);
    QFile iniTemplate(QStringLiteral(WK_INI_TEMPLATE));
    if (!iniTemplate.open(QIODevice::ReadOnly))
        std::abort();
    WriteFile(path, iniTemplate.readAll() + "\r\nDicPath=仕事\r\nCatePath=\r\nReading=0\r\n[Sort]\r\n仕事=3\r\n");
    const wk::ProfileFile profile(path);
    for (auto _ : state) {
        benchmark::DoNotOptimize(wk::ReadStartSettings(profile, folders));
        for (int n = 1; n < wk::kEnvironmentCount; ++n)
            benchmark::DoNotOptimize(wk::EnvironmentName(profile, n));
    }
}
BENCHMARK(ReadStartSettings)->Unit(benchmark::kMicrosecond);

// 100 pairs over 1 MB of mixed text, read from the file as at every capture.
void ApplyTableOf100PairsTo1MB(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Wakuran.cnv"_s);
    wk::ConversionTable table;
    for (int i = 0; i < 100; ++i)
        table.append({u"語句"_s + QString::number(i), u"変換後"_s + QString::number(i)});
    wk::WriteConversionFile(path, table);

    const QString line = u"株式会社ワクラン 語句7 と 語句42 の例文です。 The quick brown fox jumps. "_s;
    QString text;
    while (text.size() < 1024 * 1024 / 2)  // 1 MB of UTF-16
        text += line;
    for (auto _ : state)
        benchmark::DoNotOptimize(wk::ApplyConversionTable(text, path));
}
BENCHMARK(ApplyTableOf100PairsTo1MB)->Unit(benchmark::kMillisecond);

// A table of 500 000 pairs on one short capture, as at every copy after the first.
void ApplyTableOf500000PairsToShortText(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Wakuran.cnv"_s);
    wk::ConversionTable table;
    for (int i = 0; i < 500000; ++i)
        table.append({u"語句"_s + QString::number(i), u"変換"_s + QString::number(i)});
    wk::WriteConversionFile(path, table);
    // Saved a while ago, as a table usually is.
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite)
        || !file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime))
        state.SkipWithError("cannot date the table");
    file.close();
    const QString text = u"株式会社ワクラン 語句7 と 語句420000 の例文です。"_s;
    const QString expected = u"株式会社ワクラン 変換7 と 変換420000 の例文です。"_s;
    if (wk::ApplyConversionTable(text, path) != expected)  // the first use reads the file
        state.SkipWithError("wrong conversion");
    for (auto _ : state)
        benchmark::DoNotOptimize(wk::ApplyConversionTable(text, path));
}
BENCHMARK(ApplyTableOf500000PairsToShortText)->Unit(benchmark::kMillisecond);

} // namespace
