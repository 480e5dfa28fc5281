// The main window on a library of 100 000 phrases with today's clipboard category shown:
// its start (made, shown and its lists filled, then closed), and one clipboard capture
// from the change notice to the phrase list refreshed. The capture's figure includes the
// program's deliberate 50 ms wait before it reads the clipboard.
#include "bench/support/SampleLibrary.h"
#include "core/Clock.h"
#include "core/Pause.h"
#include "mainwindow/Messages.h"
#include "mainwindow/U1_Main.h"
#include "platform/fake/FakeDesktop.h"
#include "store/datetext/DateText.h"
#include "store/datetext/RegionalSettings.h"

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

// The program's folders under `dir`, with the sample library as today's database.
wk::Folders FoldersWithTheSampleLibrary(const QTemporaryDir& dir)
{
    const wk::Folders folders = wk::Folders::Under(QStringLiteral(WK_PROGRAM_FOLDER), dir.filePath(u"data"_s),
                                                   dir.filePath(u"docs"_s));
    QDir().mkpath(folders.DataFolder);
    wk::bench::MakeSampleLibrary(folders.DefaultDbPath, u"2024/05/20"_s);
    return folders;
}

void StartTheWindow(benchmark::State& state)
{
    wk::ScopedRegionalSettings japanese(wk::RegionalSettings::Japanese());
    wk::ScopedClock clock(QDateTime(QDate(2024, 5, 20), QTime(9, 0)));
    QTemporaryDir dir;
    const wk::Folders folders = FoldersWithTheSampleLibrary(dir);
    int shown = 0;
    for (auto _ : state) {
        wk::FakeDesktop desktop;
        wk::TF1_Main* window = nullptr;
        wk::TDataModule1 dm([&] { return window ? window->ActiveSettings().ConnectionString : QString(); });
        wk::TF1_Main main(desktop, dm, folders);
        window = &main;
        main.show();
        QApplication::processEvents();
        shown = main.findChild<QListWidget*>(u"LB_StrList"_s)->count();
    }
    if (shown < 1000)
        state.SkipWithError("today's category is not shown");
}
BENCHMARK(StartTheWindow)->Unit(benchmark::kMillisecond);

void CaptureThroughTheWindow(benchmark::State& state)
{
    wk::ScopedRegionalSettings japanese(wk::RegionalSettings::Japanese());
    wk::ScopedClock clock(QDateTime(QDate(2024, 5, 20), QTime(9, 0)));
    QTemporaryDir dir;
    const wk::Folders folders = FoldersWithTheSampleLibrary(dir);

    wk::FakeDesktop desktop;
    wk::TF1_Main* window = nullptr;
    wk::TDataModule1 dm([&] { return window ? window->ActiveSettings().ConnectionString : QString(); });
    wk::TF1_Main main(desktop, dm, folders);
    window = &main;
    main.show();
    QApplication::processEvents();
    int n = 0;
    for (auto _ : state) {
        desktop.CopyFromOtherProgram(u"コピーした文章 %1"_s.arg(++n));
        QSignalSpy done(&main, &wk::TF1_Main::CaptureDone);
        desktop.DeliverClipboardChanges();
        if (!done.wait(10000)) {
            state.SkipWithError("no capture");
            break;
        }
    }
    if (main.findChild<QListWidget*>(u"LB_StrList"_s)->count() < 1000)
        state.SkipWithError("today's category is not shown");
}
BENCHMARK(CaptureThroughTheWindow)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    wk::Messages().inform = [](QWidget*, const QString&, const QString&) {};
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
