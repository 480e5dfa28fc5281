// The maintenance dialog:
// - opened on its dictionary page over 500 dictionaries: made, shown, the page entered (its
//   grid read through a fresh connection and the first row put into the editors), painted,
//   then closed;
// - opened on its phrase page with a category of 5 000 phrases of a 100 000-phrase library
//   picked: grid filled, first row in the editors, painted;
// - moving down that grid one row per key press, editors refilled and painted each time.
#include "core/Pause.h"
#include "maintenance/U3_DicMente.h"
#include "mainwindow/Messages.h"
#include "platform/fake/FakeFiles.h"
#include "settings/ActiveSettings.h"
#include "bench/support/SampleLibrary.h"
#include "bench/support/ShowExposed.h"
#include "store/Data.h"
#include "store/db/Db.h"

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
#include <memory>

using namespace Qt::StringLiterals;

namespace {


void OpenTheDictionaryPage(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString dbPath = dir.filePath(u"Wakuran.wkd"_s);
    if (!QFile::copy(QStringLiteral(WK_DB_TEMPLATE), dbPath)) {
        state.SkipWithError("cannot copy the database template");
        return;
    }
    QFile::setPermissions(dbPath, QFile::ReadOwner | QFile::WriteOwner);
    const QString connectionString = wk::BuildConnectionString(dbPath, wk::kDefaultDbPassword);
    wk::TDataModule1 dm([&] { return connectionString; });
    for (int code = 11; code < 511; ++code)
        wk::InsertDic(dm, {QString::number(code), u"辞書 %1 の名前"_s.arg(code), u"じしょ %1"_s.arg(code), code % 7 == 0});

    wk::FakeFiles files;
    QString failure;
    wk::Messages().error = [&](QWidget*, const QString& text) { failure = text; };
    int rows = 0;
    for (auto _ : state) {
        wk::TF3_DicMente dialog(files, dm, [&] { return connectionString; }, [] { return wk::SplitMode{}; });
        wk::bench::ShowExposed(dialog);
        dialog.findChild<QTabWidget*>(u"PC_Dic"_s)->setCurrentIndex(2);
        dialog.repaint();
        rows = dialog.findChild<QTableView*>(u"P2_DBG_Dic"_s)->model()->rowCount();
    }
    static std::string reported;
    if (!failure.isEmpty()) {
        reported = failure.toStdString();
        state.SkipWithError(reported.c_str());
    }
    else if (rows != 501)
        state.SkipWithError("the grid does not list every dictionary");
}
BENCHMARK(OpenTheDictionaryPage)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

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
    if (rows != 5000 || seqNo != u"1"_s)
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
    if (lastRow == 0 || lastSeqNo != rows->Field(lastRow, u"SeqNo"_s).toString())
        state.SkipWithError("the editors were not refilled");
}
BENCHMARK(MoveDownThePhraseGrid)->Unit(benchmark::kMillisecond)->Iterations(1000)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
