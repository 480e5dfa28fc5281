// The move and renumbering dialogs on the sample library of 100 000 phrases:
// - the move dialog made and shown once exposed, its grid of every phrase read and painted;
// - moving 5 000 phrases into another category (one change);
// - renumbering a category of 2 000 phrases (one change), and listing it in the dialog.
#include "bench/support/SampleLibrary.h"
#include "bench/support/DialogBench.h"
#include "bench/support/ShowExposed.h"
#include "movenumber/U4_DicMove.h"
#include "movenumber/U5_SeqNo.h"
#include "settings/ActiveSettings.h"
#include "store/Data.h"

#include <QApplication>
#include <QComboBox>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The members at the end are initialized before the constructor body runs, so the body can already
// use dbPath and connectionString. Their order matters: the path is built from dir, and the
// connection string from the path.
struct Library {
    Library()
    {
        wk::bench::MakeSampleLibrary(dbPath);
        // 辞書11/分類1 and 分類2 as one category of 2 000 phrases.
        wk::DbConnection connection;
        connection.ConnectionString = connectionString;
        wk::DbQuery q;
        q.Connection = &connection;
        // Adding 1000 puts the second category's phrases after the first's: number 1 becomes 1001,
        // so the two runs don't interleave as long as the first ends at 1000.
        q.SQL = {u"UPDATE T_Str SET SeqNo = SeqNo + 1000, Cate2CD = 1 WHERE Cate1CD = 11 AND Cate2CD = 2"_s};
        q.ExecSQL();
    }
    // Takes a bare SQL condition and returns the matching keys in SeqNo order, which the
    // renumbering benchmark uses as its starting order. With no match the list is empty.
    QList<int> AutoNos(const QString& where)
    {
        wk::DbConnection connection;
        connection.ConnectionString = connectionString;
        wk::DbQuery q;
        q.Connection = &connection;
        q.SQL = {u"SELECT AutoNo FROM T_Str WHERE "_s + where + u" ORDER BY SeqNo"_s};
        q.Open();
        QList<int> found;
        for (q.First(); !q.Eof(); q.Next())
            found << q.Fields(0).AsInteger();
        return found;
    }

    QTemporaryDir dir;
    QString dbPath = dir.filePath(u"Wakuran.wkd"_s);
    QString connectionString = wk::BuildConnectionString(dbPath, wk::kDefaultDbPassword);
    // The lambda holds this, so a Library must stay where it was built; a copy's dm would still
    // read the original's string.
    wk::TDataModule1 dm{[this] { return connectionString; }};
};

Library& Shared()
{
    // Built on the first call, which each benchmark makes before its timed loop. Later benchmarks
    // and repetitions work on the same database, with the changes earlier ones left in it.
    static Library library;
    return library;
}

void OpenTheMoveDialog(benchmark::State& state)
{
    Library& library = Shared();
    int rows = 0;
    for (auto _ : state) {
        auto dialog = std::make_unique<wk::TF4_DicMove>(library.dm, [&] { return library.connectionString; });
        wk::bench::ShowExposed(*dialog);
        dialog->repaint();
        rows = dialog->findChild<QTableView*>(u"DBG_Txt"_s)->model()->rowCount();
        // The dialog is on the heap so that it can be destroyed here with the clock stopped; only
        // making, showing and painting it count.
        state.PauseTiming();
        dialog.reset();
        state.ResumeTiming();
    }
    if (!wk::bench::SkipIfAnErrorWasShown(state) && rows != 100000)
        state.SkipWithError("the grid does not list every phrase");
}
BENCHMARK(OpenTheMoveDialog)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void MoveFiveThousandPhrases(benchmark::State& state)
{
    Library& library = Shared();
    // Chosen once: every run moves the same phrases, which have left dictionary 12 since.
    static const QList<int> phrases = library.AutoNos(u"Cate1CD = 12"_s).mid(0, 5000);
    // Picks the target category: 1 + round % 2 gives 1, 2, 1, 2 and so on.
    int round = 0;
    for (auto _ : state) {
        // Back and forth between two categories, so every round moves them all.
        wk::MovePhrases(library.dm, phrases, u"13"_s, QString::number(1 + round++ % 2));
    }
    if (!wk::bench::SkipIfAnErrorWasShown(state) && phrases.size() != 5000)
        state.SkipWithError("not 5 000 phrases to move");
}
BENCHMARK(MoveFiveThousandPhrases)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void RenumberTwoThousandPhrases(benchmark::State& state)
{
    Library& library = Shared();
    // Read once per run, outside the timing. Each iteration then reverses the list, so with 2 000
    // entries, an even count, every phrase changes place: the first goes to position 2000, and
    // back the next time.
    QList<int> order = library.AutoNos(u"Cate1CD = 11 AND Cate2CD = 1"_s);
    for (auto _ : state) {
        std::reverse(order.begin(), order.end());
        wk::RenumberPhrases(library.dm, order);
    }
    if (!wk::bench::SkipIfAnErrorWasShown(state) && order.size() != 2000)
        state.SkipWithError("not 2 000 phrases in the category");
}
BENCHMARK(RenumberTwoThousandPhrases)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void ListACategoryOfTwoThousandForRenumbering(benchmark::State& state)
{
    Library& library = Shared();
    int rows = 0;
    for (auto _ : state) {
        wk::TF5_SeqNo dialog(library.dm, [&] { return library.connectionString; });
        wk::bench::ShowExposed(dialog);
        // The dictionary comes first, since the category is looked up in the dialog as that choice
        // leaves it.
        for (const auto& [list, item] : {std::pair{"CB_DicName", u"辞書11"_s}, std::pair{"CB_CateName", u"分類1"_s}}) {
            auto* box = dialog.findChild<QComboBox*>(QString::fromLatin1(list));
            const int index = box->findText(item);
            box->setCurrentIndex(index);
            // Setting the index from code doesn't make a QComboBox send activated, which Qt keeps
            // for the user's own choice, so it is emitted by hand.
            Q_EMIT box->activated(index);
        }
        dialog.repaint();
        rows = dialog.findChild<QTableWidget*>(u"LV_StrList"_s)->rowCount();
    }
    // 2000 is the two categories of 1 000 merged by Library's constructor.
    if (!wk::bench::SkipIfAnErrorWasShown(state) && rows != 2000)
        state.SkipWithError("the category is not listed whole");
}
BENCHMARK(ListACategoryOfTwoThousandForRenumbering)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
