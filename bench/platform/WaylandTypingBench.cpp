// Typing into native Wayland windows on a headless sway desktop through a virtual keyboard
// with keymaps of our own: ms per character beyond the pause, from the call until the text
// has arrived in the window's file, and characters per second, for ASCII and Japanese.
// Targets: foot running cat in raw mode (target:0), a GTK3 window (1) and a Qt 6 window (2).
// Run inside the desktop:  scripts/wayland-session.sh build/bin/bench_wayland_typing
#include "platform/wayland/WaylandTyping.h"
#include "bench/platform/WaylandTypingRun.h"
#include "tests/wayland/WaylandSupport.h"


#include <benchmark/benchmark.h>

#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using wk::wayland::WaylandTyping;
using wk::wayland::test::Target;

namespace {

// As a real desktop always has one: without it the windows ask for a keyboard only when the
// first virtual one appears.
WaylandTyping& SeatKeyboard()
{
    static WaylandTyping keyboard;
    return keyboard;
}

// Distinct kanji, more than one keymap holds: every batch a keymap change.
QString ManyDistinct(int chars)
{
    QString text;
    for (int i = 0; i < chars; ++i)
        text += QChar(char16_t(u'一' + i));
    return text;
}

void TypeInto(benchmark::State& state, const QString& text, std::chrono::milliseconds pause)
{
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || !SeatKeyboard().IsReady()) {
        state.SkipWithError("no Wayland desktop with virtual keyboards: run through scripts/wayland-session.sh");
        return;
    }
    Target target(Target::Kind(state.range(0)));
    if (!target.Start()) {
        state.SkipWithError("the target window did not start");
        return;
    }
    // One keyboard for the run, as the program keeps one.
    WaylandTyping typing;
    wk::bench::TypeAndMeasure(
        state, text, pause, [&](const QList<wk::TypedChar>& chars) { return typing.Type(chars); },
        [&](const QByteArray& expected) { return target.Holds(expected); });
}

} // namespace

int main(int argc, char* argv[])
{
    return wk::bench::RunTypingBenchmarks(argc, argv, [] {
        wk::bench::RegisterTypingCases(TypeInto, {0, 2}, {0, 2});
        // 2 000 distinct characters: nine keymaps.
        wk::bench::RegisterTypingCase("DistinctKanjiWithoutPause", TypeInto, ManyDistinct(2000), 0ms, {0, 2}, 3);
    });
}
