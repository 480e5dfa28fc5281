// Typing into native windows on a headless GNOME desktop: through our IBus engine (run with
// --ibus) or through the compositor's remote input and the clipboard (without). ms per
// character beyond the pause, from the call until the text has arrived in the window's
// file, for ASCII and Japanese. Targets: a GTK3 window (target:0) and a Qt 6 window (1).
// Run inside the desktop:  scripts/gnome-session.sh [--ibus] build/bin/bench_gnome_typing
#include "platform/wayland/IBusCommitKeys.h"
#include "platform/wayland/MutterRemoteKeys.h"
#include "bench/platform/WaylandTypingRun.h"
#include "tests/wayland/GnomeSupport.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using wk::wayland::IBusCommitKeys;
using wk::wayland::MutterRemoteKeys;
using wk::wayland::WaylandKeys;
using wk::wayland::test::GnomeWindow;

namespace {

void TypeInto(benchmark::State& state, const QString& text, std::chrono::milliseconds pause)
{
    MutterRemoteKeys remote;
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || !remote.IsReady()) {
        state.SkipWithError("no GNOME desktop: run through scripts/gnome-session.sh");
        return;
    }
    GnomeWindow window(GnomeWindow::Kind(state.range(0)));
    if (!window.Start(remote)) {
        state.SkipWithError("the target window did not start");
        return;
    }
    std::unique_ptr<WaylandKeys> keys;
    if (qgetenv("GTK_IM_MODULE") == "ibus")
        keys = std::make_unique<IBusCommitKeys>();
    else
        keys = std::make_unique<MutterRemoteKeys>();
    wk::bench::TypeAndMeasure(
        state, text, pause, [&](const QList<wk::TypedChar>& chars) { return keys->Type(chars); },
        [&](const QByteArray& expected) { return window.Holds(expected); }, false);
}

} // namespace

int main(int argc, char* argv[])
{
    return wk::bench::RunTypingBenchmarks(argc, argv, [] { wk::bench::RegisterTypingCases(TypeInto, {0, 1}, {0, 1}); });
}
