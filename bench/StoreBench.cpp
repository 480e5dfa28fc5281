// The store on a library of 100 000 phrases in 10 dictionaries of 10 categories each:
// the lists the main window loads, one clipboard capture, and opening a connection.
#include "core/Clock.h"
#include "settings/ActiveSettings.h"
#include "store/Data.h"
#include "store/datetext/RegionalSettings.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

struct NullList : wk::ListTarget {
    int items = 0;
    void clear() override { items = 0; }
    void add(const QString&) override { ++items; }
    void setItem(int, const QString&) override {}
    int count() const override { return items; }
    void select(int) override {}
};

class Library {
public:
    Library()
    {
        path = dir.filePath(u"Wakuran.wkd"_s);
        QFile::copy(QStringLiteral(WK_DB_TEMPLATE), path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        connectionString = wk::BuildConnectionString(path, wk::kDefaultDbPassword);

        wk::DbConnection connection;
        connection.ConnectionString = connectionString;
        wk::DbQuery q;
        q.Connection = &connection;
        auto exec = [&](const QString& sql) { q.SQL = {sql}; q.ExecSQL(); };
        exec(u"BEGIN"_s);
        for (int d = 0; d < 10; ++d) {
            exec(u"INSERT INTO Tm_Cate1 (Cate1CD, Cate1Name, Yomi) VALUES (%1, '辞書%1', 'じしょ%1')"_s.arg(11 + d));
            for (int c = 1; c <= 10; ++c)
                exec(u"INSERT INTO Tm_Cate2 VALUES (%1, %2, '分類%2', 'ぶんるい%2', 0)"_s.arg(11 + d).arg(c));
        }
        QRandomGenerator random(42);
        q.SQL = {u"INSERT INTO T_Str (Cate1CD, Cate2CD, SeqNo, StrTxt, Yomi, TimeFlg, DELFlg, UpdDate, FovCount) "
                 u"VALUES (:d, :c, :s, :t, :y, :f, 0, :u, :n)"_s};
        for (int i = 0; i < 100000; ++i) {
            const bool dateFormat = i % 50 == 0;
            q.SetParam(u"d"_s, 11 + i / 10000);
            q.SetParam(u"c"_s, 1 + (i / 1000) % 10);
            q.SetParam(u"s"_s, i % 1000 + 1);
            q.SetParam(u"t"_s, dateFormat ? u"日,+,%1,yyyy年m月d日"_s.arg(i % 7)
                                          : u"定型文 %1 お世話になっております。\r\n二行目の本文 %2"_s.arg(random.bounded(100000)).arg(i));
            q.SetParam(u"y"_s, u"よみ%1"_s.arg(random.bounded(1000)));
            q.SetParam(u"f"_s, dateFormat ? 1 : 0);
            q.SetParam(u"u"_s, QDateTime(QDate(2024, 1, 1), QTime(0, 0)).addSecs(random.bounded(30000000)));
            q.SetParam(u"n"_s, random.bounded(4) == 0 ? random.bounded(50) : 0);
            q.ExecSQL();
        }
        exec(u"COMMIT"_s);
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

void OpenConnection(benchmark::State& state)
{
    Library& library = TheLibrary();
    wk::TDataModule1 dm([&] { return library.connectionString; });
    for (auto _ : state)
        benchmark::DoNotOptimize(wk::NextDicCD(dm));
}
BENCHMARK(OpenConnection)->Unit(benchmark::kMicrosecond);

} // namespace
