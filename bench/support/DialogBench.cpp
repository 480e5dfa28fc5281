/*
 * Runs the dialog benchmarks and turns error boxes into skipped results: main() installs a handler
 * that stores the text in one shared string, which a benchmark's check then reads and empties.
 */
#include "bench/support/DialogBench.h"

#include "core/Pause.h"
#include "widgets/Messages.h"

#include <QApplication>

#include <string>

namespace wk::bench {
namespace {

QString& LastError()
{
    static QString error;
    return error;
}

} // namespace

bool SkipIfAnErrorWasShown(benchmark::State& state)
{
    if (LastError().isEmpty())
        return false;
    // The text must outlive the call: the report is written later.
    static std::string reported;
    reported = LastError().toStdString();
    LastError().clear();
    state.SkipWithError(reported.c_str());
    return true;
}

} // namespace wk::bench

int main(int argc, char** argv)
{
    // Must come before the QApplication, which picks its platform plugin while being constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    wk::ScopedPause noWait([](std::chrono::milliseconds) {});
    wk::Messages().error = [](QWidget*, const QString& text) { wk::bench::LastError() = text; };
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
