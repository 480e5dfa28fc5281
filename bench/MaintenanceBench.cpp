// The maintenance dialog:
// - opened on its dictionary page over 500 dictionaries: made, shown, the page entered (its
//   grid read through a fresh connection and the first row put into the editors), painted,
//   then closed; and on its category page, a dictionary of 509 categories picked from the
//   500 (5 000 categories in all);
// - opened on its phrase page with a category of 5 000 phrases of a 100 000-phrase library
//   picked: grid filled, first row in the editors, painted;
// - moving down that grid one row per key press, editors refilled and painted each time.
#include "maintenance/U3_DicMente.h"
#include "platform/fake/FakeFiles.h"
#include "settings/ActiveSettings.h"
#include "bench/support/SampleLibrary.h"
#include "bench/support/DialogBench.h"
#include "bench/support/ShowExposed.h"
#include "store/Data.h"
#include "store/db/Db.h"
#include "core/Error.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWindow>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QFile>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {


// 500 dictionaries ("辞書 11 の名前" …) with 5 000 categories: 509 in the first, 9 in
// each of the others.
class DictionaryLibrary {
public:
    DictionaryLibrary()
    {
        dbPath = dir.filePath(u"Wakuran.wkd"_s);
        ok = QFile::copy(QStringLiteral(WK_DB_TEMPLATE), dbPath);
        QFile::setPermissions(dbPath, QFile::ReadOwner | QFile::WriteOwner);
        connectionString = wk::BuildConnectionString(dbPath, wk::kDefaultDbPassword);
        if (!ok) {
            failure = "cannot copy the database template";
            return;
        }
        try {
            Fill();
        } catch (const wk::Error& e) {
            failure = e.Message().toStdString();
            ok = false;
        }
    }

    QTemporaryDir dir;
    QString dbPath;
    QString connectionString;
    bool ok = false;
    std::string failure;

private:
    void Fill()
    {
        wk::DbConnection connection;
        connection.ConnectionString = connectionString;
        wk::DbQuery q;
        q.Connection = &connection;
        auto exec = [&](const QString& sql) {
            q.SQL = {sql};
            q.ExecSQL();
        };
        exec(u"BEGIN"_s);
        for (int code = 11; code < 511; ++code) {
            exec(u"INSERT INTO Tm_Cate1 VALUES (%1, '辞書 %1 の名前', 'じしょ %1', %2)"_s.arg(code).arg(code % 7 == 0 ? 1 : 0));
            for (int cate = 1; cate <= (code == 11 ? 509 : 9); ++cate)
                exec(u"INSERT INTO Tm_Cate2 VALUES (%1, %2, '分類 %2', 'ぶんるい', 0)"_s.arg(code).arg(cate));
        }
        exec(u"COMMIT"_s);
    }
};

// Opens the dialog on page `page` as a user would, `enter` doing what the page needs
// before it shows its grid; `grid` names the grid that must show `expectedRows` rows.
void OpenAPage(benchmark::State& state, int page, const char* grid, int expectedRows,
               const std::function<void(wk::TF3_DicMente&)>& enter)
{
    static DictionaryLibrary library;
    if (!library.ok) {
        state.SkipWithError(library.failure.c_str());
        return;
    }
    wk::TDataModule1 dm([&] { return library.connectionString; });
    wk::FakeFiles files;
    int rows = 0;
    for (auto _ : state) {
        wk::TF3_DicMente dialog(files, dm, [&] { return library.connectionString; }, [] { return wk::SplitMode{}; });
        wk::bench::ShowExposed(dialog);
        dialog.findChild<QTabWidget*>(u"PC_Dic"_s)->setCurrentIndex(page);
        enter(dialog);
        dialog.repaint();
        rows = dialog.findChild<QTableView*>(QString::fromLatin1(grid))->model()->rowCount();
    }
    if (!wk::bench::SkipIfAnErrorWasShown(state) && rows != expectedRows)
        state.SkipWithError("the grid does not list every row");
}

void OpenTheDictionaryPage(benchmark::State& state)
{
    OpenAPage(state, 2, "P2_DBG_Dic", 501, [](wk::TF3_DicMente&) {});
}
BENCHMARK(OpenTheDictionaryPage)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

// The category page with the dictionary of 509 categories picked from the list of 500.
void OpenTheCategoryPage(benchmark::State& state)
{
    OpenAPage(state, 3, "P3_DBG_Cate", 509, [](wk::TF3_DicMente& dialog) {
        auto* list = dialog.findChild<QComboBox*>(u"P3_CB_DicName"_s);
        const int index = list->findText(u"辞書 11 の名前"_s);
        list->setCurrentIndex(index);
        Q_EMIT list->activated(index);
    });
}
BENCHMARK(OpenTheCategoryPage)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

// The sample library with four categories of dictionary 11 folded into its first: 5 000
// phrases in 辞書11/分類1, 100 000 in all.
class LargeCategory {
public:
    LargeCategory()
    {
        wk::bench::MakeSampleLibrary(dbPath);
        wk::DbConnection connection;
        connection.ConnectionString = connectionString;
        wk::DbQuery q;
        q.Connection = &connection;
        q.SQL = {u"UPDATE T_Str SET SeqNo = SeqNo + 1000 * (Cate2CD - 1), Cate2CD = 1 "
                 u"WHERE Cate1CD = 11 AND Cate2CD BETWEEN 2 AND 5"_s};
        q.ExecSQL();
    }

    // The dialog shown with the large category picked on its phrase page.
    std::unique_ptr<wk::TF3_DicMente> Open()
    {
        auto dialog = std::make_unique<wk::TF3_DicMente>(files, dm, [this] { return connectionString; },
                                                         [] { return wk::SplitMode{}; });
        wk::bench::ShowExposed(*dialog);
        Pick(*dialog, "P0_CB_DicName", u"辞書11"_s);
        Pick(*dialog, "P0_CB_CateName", u"分類1"_s);
        dialog->repaint();
        return dialog;
    }

    static void Pick(wk::TF3_DicMente& dialog, const char* list, const QString& item)
    {
        auto* box = dialog.findChild<QComboBox*>(QString::fromLatin1(list));
        const int index = box->findText(item);
        box->setCurrentIndex(index);
        Q_EMIT box->activated(index);
    }

    QTemporaryDir dir;
    QString dbPath = dir.filePath(u"Wakuran.wkd"_s);
    QString connectionString = wk::BuildConnectionString(dbPath, wk::kDefaultDbPassword);
    wk::TDataModule1 dm{[this] { return connectionString; }};
    wk::FakeFiles files;
};

void OpenThePhrasePageOnALargeCategory(benchmark::State& state)
{
    static LargeCategory library;
    int rows = 0;
    QString seqNo;
    for (auto _ : state) {
        auto dialog = library.Open();
        rows = dialog->findChild<QTableView*>(u"P0_DBG_Txt"_s)->model()->rowCount();
        seqNo = dialog->findChild<QLineEdit*>(u"P0_Ed_SeqNo"_s)->text();
        state.PauseTiming();
        dialog.reset();
        state.ResumeTiming();
    }
    if (!wk::bench::SkipIfAnErrorWasShown(state) && (rows != 5000 || seqNo != u"1"_s))
        state.SkipWithError("the category is not shown with its first phrase in the editors");
}
BENCHMARK(OpenThePhrasePageOnALargeCategory)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

// One iteration is one row: the down key, the editors refilled, what changed painted.
void MoveDownThePhraseGrid(benchmark::State& state)
{
    static LargeCategory library;
    auto dialog = library.Open();
    auto* grid = dialog->findChild<QTableView*>(u"P0_DBG_Txt"_s);
    auto* seqNo = dialog->findChild<QLineEdit*>(u"P0_Ed_SeqNo"_s);
    grid->setFocus();
    int moves = 0;
    QString lastSeqNo;
    int lastRow = 0;
    for (auto _ : state) {
        if (++moves % 1000 == 0) {
            state.PauseTiming();
            grid->setCurrentIndex(grid->model()->index(0, 0));
            state.ResumeTiming();
        }
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QCoreApplication::sendEvent(grid, &down);
        QCoreApplication::processEvents();  // paints what the move changed
        lastSeqNo = seqNo->text();
        lastRow = grid->currentIndex().row();
    }
    const auto* rows = qobject_cast<const wk::GridModel*>(grid->model());
    const bool refilled = lastRow > 0 && lastSeqNo == rows->Field(lastRow, u"SeqNo"_s).toString();
    if (!wk::bench::SkipIfAnErrorWasShown(state) && !refilled)
        state.SkipWithError("the editors were not refilled");
}
BENCHMARK(MoveDownThePhraseGrid)->Unit(benchmark::kMillisecond)->Iterations(1000)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
