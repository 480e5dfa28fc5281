// The maintenance dialog opened on its dictionary page over 500 dictionaries: made, shown,
// the page entered (its grid read through a fresh connection and the first row put into
// the editors), painted, then closed.
#include "core/Pause.h"
#include "maintenance/U3_DicMente.h"
#include "mainwindow/Messages.h"
#include "platform/fake/FakeFiles.h"
#include "settings/ActiveSettings.h"
#include "store/Data.h"

#include <QApplication>
#include <QFile>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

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
        wk::TF3_DicMente dialog(files, dm, [&] { return connectionString; });
        dialog.show();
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
