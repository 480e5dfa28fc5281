// Typing into windows on a headless KWin through fake input: characters the keymap makes go
// as keys, one round trip each, the others (Japanese) pasted run by run. ms per character
// beyond the pause, from the call until the text has arrived in the window's file, and
// characters per second, for ASCII and Japanese.
// Targets: a GTK3 window (target:1), a Qt 6 window (2) and xterm on Xwayland (3, ASCII
// only: a terminal does not paste on Ctrl+V).
// Run inside the desktop:  scripts/kde-session.sh build/bin/bench_kde_typing
#include "platform/wayland/FakeInputKeys.h"
#include "bench/platform/WaylandTypingRun.h"
#include "tests/wayland/WaylandSupport.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using wk::wayland::FakeInputKeys;
using wk::bench::kAscii;
using wk::bench::kJapanese;
using wk::bench::Repeated;
using wk::wayland::test::Target;

namespace {

// Japanese as it is written in business mail: runs of it between ASCII digits and letters,
// each run a paste of its own.
const QString kMixed = u"ご注文番号 A-1024 の商品 3 点を 12 月 20 日に発送します。"_s;

void TypeInto(benchmark::State& state, const QString& text, std::chrono::milliseconds pause)
{
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        state.SkipWithError("no Wayland desktop: run through scripts/kde-session.sh");
        return;
    }
    Target target(Target::Kind(state.range(0)));
    if (!target.Start()) {
        state.SkipWithError("the target window did not start");
        return;
    }
    FakeInputKeys keys;
    if (!keys.IsReady()) {
        state.SkipWithError(keys.Problem().toStdString().c_str());
        return;
    }
    wk::bench::TypeAndMeasure(
        state, text, pause, [&](const QList<wk::TypedChar>& chars) { return keys.Type(chars); },
        [&](const QByteArray& expected) { return target.Holds(expected); }, true,
        [] { QCoreApplication::processEvents(); });  // the user's clipboard given back
}

void AsciiWithoutPause(benchmark::State& state)
{
    TypeInto(state, Repeated(kAscii, 500), 0ms);
}
BENCHMARK(AsciiWithoutPause)->DenseRange(1, 3)->ArgName("target")->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// One paste for the whole text.
void JapaneseWithoutPause(benchmark::State& state)
{
    TypeInto(state, Repeated(kJapanese, 500), 0ms);
}
BENCHMARK(JapaneseWithoutPause)->DenseRange(1, 2)->ArgName("target")->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void MixedWithoutPause(benchmark::State& state)
{
    TypeInto(state, Repeated(kMixed, 200), 0ms);
}
BENCHMARK(MixedWithoutPause)->DenseRange(1, 2)->ArgName("target")->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// The main window's pace: 10 ms after each character.
void AsciiAtTheSendingPace(benchmark::State& state)
{
    TypeInto(state, Repeated(kAscii, 50), 10ms);
}
BENCHMARK(AsciiAtTheSendingPace)->DenseRange(1, 3)->ArgName("target")->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void JapaneseAtTheSendingPace(benchmark::State& state)
{
    TypeInto(state, Repeated(kJapanese, 50), 10ms);
}
BENCHMARK(JapaneseAtTheSendingPace)->DenseRange(1, 2)->ArgName("target")->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
