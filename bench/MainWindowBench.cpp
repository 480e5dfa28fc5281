// The main window on a library of 100 000 phrases with today's clipboard category shown:
// its start (made, shown and its lists filled, then closed), and one clipboard capture
// from the change notice to the phrase list refreshed. The capture's figure includes the
// program's deliberate 50 ms wait before it reads the clipboard.
#include "bench/support/SampleLibrary.h"
#include "core/Clock.h"
#include "core/Pause.h"
#include "widgets/Messages.h"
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

// The main window on a fake desktop, shown, its database the one its settings name.
struct ShownWindow {
    explicit ShownWindow(const wk::Folders& folders) : main(desktop, dm, folders)
    {
        constructed = true;
        main.show();
        QApplication::processEvents();
    }
    int PhraseRows() const { return main.findChild<QListWidget*>(u"LB_StrList"_s)->count(); }

    wk::FakeDesktop desktop;
    bool constructed = false;
    wk::TDataModule1 dm{[this] { return constructed ? main.ActiveSettings().ConnectionString : QString(); }};
    wk::TF1_Main main;
};

void StartTheWindow(benchmark::State& state)
{
    wk::ScopedRegionalSettings japanese(wk::RegionalSettings::Japanese());
    wk::ScopedClock clock(QDateTime(QDate(2024, 5, 20), QTime(9, 0)));
    QTemporaryDir dir;
    const wk::Folders folders = FoldersWithTheSampleLibrary(dir);
    int shown = 0;
    for (auto _ : state) {
        ShownWindow shownWindow(folders);
        shown = shownWindow.PhraseRows();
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

    ShownWindow shown(folders);
    wk::FakeDesktop& desktop = shown.desktop;
    int n = 0;
    for (auto _ : state) {
        desktop.CopyFromOtherProgram(u"コピーした文章 %1"_s.arg(++n));
        QSignalSpy done(&shown.main, &wk::TF1_Main::CaptureDone);
        desktop.DeliverClipboardChanges();
        if (!done.wait(10000)) {
            state.SkipWithError("no capture");
            break;
        }
    }
    if (shown.PhraseRows() < 1000)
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
