// The options dialog opened on an environment whose conversion table has 1 000 rows: made
// (the environment read, the table loaded and checked), shown once exposed, painted.
#include "bench/support/DialogBench.h"
#include "bench/support/ShowExposed.h"
#include "options/U2_Option.h"
#include "settings/ConversionTable.h"

#include <QApplication>
#include <QDir>
#include <QTableWidget>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

// Stands in for the program around the dialog: the accessors hand out references to these fields,
// so the host has to outlive every dialog built on it, and the notifications do nothing.
struct Host : wk::OptionHost {
    wk::TActiveSettings settings;
    wk::Folders folders;
    QString pending;
    wk::TActiveSettings& ActiveSettings() override { return settings; }
    const wk::Folders& FolderPaths() const override { return folders; }
    QString& PendingDbPath() override { return pending; }
    void PreviewOpacity(int) override {}
    void EnvironmentSaved(int) override {}
    void CloseWorkConnection() override {}
};

void OpenWithALargeConversionTable(benchmark::State& state)
{
    QTemporaryDir dir;
    Host host;
    host.folders = wk::Folders::Under(dir.filePath(u"program"_s), dir.filePath(u"data"_s), dir.filePath(u"documents"_s));
    QDir().mkpath(host.folders.DataFolder);
    wk::ConversionTable table;
    // Every pair is distinct, and each replacement holds a comma and double quotes, which the file
    // format has to carry through writing and loading; row 7 ends in 7, "引用".
    for (int i = 0; i < 1000; ++i)
        table.append({u"変換前の語句%1"_s.arg(i), u"変換後の語句 %1, \"引用\""_s.arg(i)});
    wk::WriteConversionFile(wk::ConversionFile(host.folders, 0), table);
    int rows = 0;
    for (auto _ : state) {
        // Built inside the loop, so each round times construction and destruction too; rows
        // therefore lives outside, to be checked once the dialog is gone.
        wk::TF2_Option dialog(host);
        wk::bench::ShowExposed(dialog);
        dialog.repaint();
        rows = dialog.findChild<QTableWidget*>(u"VLE_Cnv"_s)->rowCount();
    }
    // An error already shown is reported first and short-circuits the row check, so its message is
    // not replaced by this one.
    if (!wk::bench::SkipIfAnErrorWasShown(state) && rows != 1000)
        state.SkipWithError("the table is not shown whole");
}
BENCHMARK(OpenWithALargeConversionTable)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

} // namespace
