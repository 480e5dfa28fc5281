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

} // namespace

int main(int argc, char* argv[])
{
    return wk::bench::RunTypingBenchmarks(argc, argv, [] {
        // Japanese is one paste for the whole text; xterm (target 3) does not paste on Ctrl+V.
        wk::bench::RegisterTypingCases(TypeInto, {1, 3}, {1, 2});
        wk::bench::RegisterTypingCase("MixedWithoutPause", TypeInto, Repeated(kMixed, 200), 0ms, {1, 2}, 3);
    });
}
