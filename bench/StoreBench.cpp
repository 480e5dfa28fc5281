// The store on a library of 100 000 phrases in 10 dictionaries of 10 categories each:
// the lists the main window loads, one clipboard capture, a long capture split per line,
// opening a connection, and a backup, a restore and a move of the whole library.
#include "bench/support/ProcessStatus.h"
#include "bench/support/SampleLibrary.h"
#include "core/Clock.h"
#include "settings/ActiveSettings.h"
#include "store/ActivityLog.h"
#include "store/Data.h"
#include "store/DatabaseFiles.h"
#include "store/DatabaseMove.h"
#include "store/datetext/RegionalSettings.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <fstream>

using namespace Qt::StringLiterals;

namespace {

struct NullList : wk::ListTarget {
    int items = 0;
    void Clear() override { items = 0; }
    void Add(const QString&) override { ++items; }
    void SetItem(int, const QString&) override {}
    int Count() const override { return items; }
    void Select(int) override {}
};

class Library {
public:
    Library()
    {
        path = dir.filePath(u"Wakuran.wkd"_s);
        wk::bench::MakeSampleLibrary(path);
        connectionString = wk::BuildConnectionString(path, wk::kDefaultDbPassword);
    }

    QTemporaryDir dir;
    QString path;
    QString connectionString;
};

Library& TheLibrary()
{
    static Library library;
    return library;
}

// Loads a list as the main window does; `expected` is how many items it must show.
void LoadList(benchmark::State& state, const wk::ListQuery& query, int expected)
{
    wk::ScopedRegionalSettings japanese(wk::RegionalSettings::Japanese());
    Library& library = TheLibrary();
    wk::TDataModule1 dm([&] { return library.connectionString; });
    NullList list;
    std::vector<int> autoNos;
    for (auto _ : state)
        wk::LoadStrList(dm, query, list, autoNos);
    if (list.items < expected)
        state.SkipWithError("too few phrases");
}

void PhraseListOfOneCategory(benchmark::State& state)
{
    LoadList(state, wk::StrListQuery(u"辞書13"_s, u"分類4"_s, static_cast<int>(state.range(0))), 1000);
}
BENCHMARK(PhraseListOfOneCategory)->DenseRange(1, 10)->Unit(benchmark::kMillisecond);

// Today's clipboard category after a 50 MB copy and ten small ones, in text order (the
// list the window reloads after every capture).
void PhraseListWithAHugeCopy(benchmark::State& state)
{
    Library& library = TheLibrary();
    {
        wk::TDataModule1 dm([&] { return library.connectionString; });
        const QString day = u"2099/12/31"_s;
        if (wk::CateNameIsNew(dm, u"1"_s, day)) {
            wk::InsertCate(dm, {u"1"_s, wk::NextCateCD(dm, u"1"_s), day, day, false});
            const QString cate = wk::FindCateCD(dm, u"1"_s, day);
            wk::InsertStrTxt(dm, {0, u"1"_s, cate, 1, u"巨大なコピーの一行 0123456789\n"_s.repeated(2'000'000), QString(), false, false}, {});
            for (int i = 2; i <= 11; ++i)
                wk::InsertStrTxt(dm, {0, u"1"_s, cate, i, u"コピー %1"_s.arg(i), QString(), false, false}, {});
        }
    }
    LoadList(state, wk::StrListQuery(wk::kClipboardDicName, u"2099/12/31"_s, static_cast<int>(state.range(0))), 11);
}
BENCHMARK(PhraseListWithAHugeCopy)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);

void PopularList(benchmark::State& state)
{
    LoadList(state, wk::PopularQuery(100), 100);
}
BENCHMARK(PopularList)->Unit(benchmark::kMillisecond);

// The store's part of one clipboard capture into today's clipboard category.
void ClipboardCaptureStoreWork(benchmark::State& state)
{
    Library& library = TheLibrary();
    wk::TDataModule1 dm([&] { return library.connectionString; });
    int n = 0;
    for (auto _ : state) {
        const QString text = u"コピーした文章 %1"_s.arg(++n);
        if (wk::LoadClipbdMemo(dm) == text)
            continue;
        const QString day = u"2024/05/20"_s;
        if (wk::CateNameIsNew(dm, u"1"_s, day))
            wk::InsertCate(dm, {u"1"_s, wk::NextCateCD(dm, u"1"_s), day, day, false});
        const QString cate = wk::FindCateCD(dm, u"1"_s, day);
        const int seqNo = wk::NextSeqNo(dm, u"1"_s, cate).toInt();
        wk::InsertStrTxt(dm, {0, u"1"_s, cate, seqNo, text, QString(), false, false}, {});
        wk::SaveClipbdMemo(dm, text);
    }
}
BENCHMARK(ClipboardCaptureStoreWork)->Unit(benchmark::kMillisecond);

// A copied text of short lines stored one phrase per line.
void SplitCaptureOfShortLines(benchmark::State& state)
{
    Library& library = TheLibrary();
    wk::TDataModule1 dm([&] { return library.connectionString; });
    QStringList lines;
    for (int64_t i = 0; i < state.range(0); ++i)
        lines.append(u"行 %1"_s.arg(i));
    const QString text = lines.join(u"\r\n"_s);
    const QString day = u"2024/05/21"_s;
    if (wk::CateNameIsNew(dm, u"1"_s, day))
        wk::InsertCate(dm, {u"1"_s, wk::NextCateCD(dm, u"1"_s), day, day, false});
    const QString cate = wk::FindCateCD(dm, u"1"_s, day);
    for (auto _ : state) {
        const int seqNo = wk::NextSeqNo(dm, u"1"_s, cate).toInt();
        wk::InsertStrTxt(dm, {0, u"1"_s, cate, seqNo, text, QString(), false, false}, {true, false});
    }
    state.SetItemsProcessed(state.iterations() * lines.size());
}
BENCHMARK(SplitCaptureOfShortLines)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void OpenConnection(benchmark::State& state)
{
    Library& library = TheLibrary();
    wk::TDataModule1 dm([&] { return library.connectionString; });
    for (auto _ : state)
        benchmark::DoNotOptimize(wk::NextDicCD(dm));
}
BENCHMARK(OpenConnection)->Unit(benchmark::kMicrosecond);

// The version dialog's log view: a 50 MB activity log read, its last 100 lines shown and
// the file replaced by them (rewritten each round).
void TrimAFiftyMegabyteLog(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString log = dir.filePath(u"Wakuran.Log"_s);
    QByteArray big;
    const QByteArray line = QByteArray(200, 'x') + "\xFF\r\n";  // a byte that does not decode, too
    while (big.size() < 50 * 1024 * 1024)
        big += line;
    qsizetype shown = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QFile file(log);
        if (!file.open(QIODevice::WriteOnly) || file.write(big) != big.size())
            state.SkipWithError("cannot write the log");
        file.close();
        state.ResumeTiming();
        shown = wk::TrimLog(log, 100).size();
    }
    if (shown != 100)
        state.SkipWithError("not 100 lines shown");
}
BENCHMARK(TrimAFiftyMegabyteLog)->Unit(benchmark::kMillisecond)->Iterations(5);

// The options dialog's backup of a 100 000-phrase database; the peak resident size is
// reset first (clear_refs), so peak_MB is what the backups themselves reached.
void BackUpTheLibrary(benchmark::State& state)
{
    Library& library = TheLibrary();
    QTemporaryDir target;
    const QString copy = target.filePath(u"Wakuran.wkd"_s);
    const qint64 self = QCoreApplication::applicationPid();
    const double before = wk::bench::StatusKilobytes(self, "VmRSS:");
    std::ofstream("/proc/self/clear_refs") << "5";
    for (auto _ : state)
        wk::BackUpDatabase(library.path, wk::kDefaultDbPassword, copy);
    const double peak = wk::bench::StatusKilobytes(self, "VmHWM:");
    state.counters["peak_MB"] = peak / 1024;
    state.counters["growth_MB"] = (peak - before) / 1024;
    state.counters["file_MB"] = double(QFile(copy).size()) / (1024 * 1024);
}
BENCHMARK(BackUpTheLibrary)->Unit(benchmark::kMillisecond);

// A restore of the library from its backup over a copy of it: the whole source is read
// and checked before its pages go in.
void RestoreTheLibrary(benchmark::State& state)
{
    Library& library = TheLibrary();
    QTemporaryDir folder;
    const QString backup = folder.filePath(u"Backup.wkd"_s);
    const QString inUse = folder.filePath(u"Wakuran.wkd"_s);
    wk::BackUpDatabase(library.path, wk::kDefaultDbPassword, backup);
    wk::BackUpDatabase(library.path, wk::kDefaultDbPassword, inUse);
    for (auto _ : state)
        wk::RestoreDatabase(backup, inUse, wk::kDefaultDbPassword);
    state.counters["file_MB"] = double(QFile(backup).size()) / (1024 * 1024);
}
BENCHMARK(RestoreTheLibrary)->Unit(benchmark::kMillisecond);

// A move of the library to another folder and back, the settings following each step.
void MoveTheLibrary(benchmark::State& state)
{
    Library& library = TheLibrary();
    QTemporaryDir folder;
    const QString ini = folder.filePath(u"Wakuran.ini"_s);
    const QString places[] = {folder.filePath(u"a.wkd"_s), folder.filePath(u"b.wkd"_s)};
    wk::BackUpDatabase(library.path, wk::kDefaultDbPassword, places[0]);
    int at = 0;
    for (auto _ : state) {
        wk::MoveDatabaseRecorded(ini, places[at], places[1 - at], wk::kDefaultDbPassword);
        at = 1 - at;
    }
}
BENCHMARK(MoveTheLibrary)->Unit(benchmark::kMillisecond);

} // namespace
