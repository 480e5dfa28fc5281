// Typing into native Wayland windows on a headless sway desktop through a virtual keyboard
// with keymaps of our own: ms per character beyond the pause, from the call until the text
// has arrived in the window's file, and characters per second, for ASCII and Japanese.
// Targets: foot running cat in raw mode (target:0), a GTK3 window (1) and a Qt 6 window (2).
// Run inside the desktop:  scripts/wayland-session.sh build/bin/bench_wayland_typing
#include "platform/wayland/WaylandTyping.h"
#include "tests/wayland/WaylandSupport.h"

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using wk::wayland::WaylandTyping;
using wk::wayland::test::Target;

namespace {

const QString kAscii = u"The quick brown fox jumps over the lazy dog; 0123456789 ABCDEFGHIJ {}[]()<>!?#$%&*+-=/\\|~"_s;
const QString kJapanese = u"本日はお問い合わせいただき、誠にありがとうございます。ご注文の商品は明日発送いたします。カタログ番号と数量をご確認ください。"_s;

// As a real desktop always has one: without it the windows ask for a keyboard only when the
// first virtual one appears.
WaylandTyping& SeatKeyboard()
{
    static WaylandTyping keyboard;
    return keyboard;
}

QString Repeated(const QString& piece, int chars)
{
    QList<uint> all;
    while (all.size() < chars)
        all += piece.toUcs4();
    all.resize(chars);
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(all.constData()), all.size());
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
    QList<wk::TypedChar> chars;
    for (char32_t ch : text.toUcs4())
        chars.append({ch, pause});
    const double n = double(chars.size());
    QByteArray expected;
    double arrival = 0;
    double returned = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const wk::TypingResult result = typing.Type(chars);
        returned += double(timer.nsecsElapsed()) / 1e6;
        expected += text.toUtf8();
        if (result.sent != chars.size() || !target.Holds(expected)) {
            state.SkipWithError("characters were lost");
            break;
        }
        const double took = double(timer.nsecsElapsed()) / 1e6;
        state.SetIterationTime(took / 1000);
        arrival += took;
    }
    const double iterations = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["ms_per_char_beyond_pause"] = (arrival / iterations - n * double(pause.count())) / n;
    state.counters["call_ms_per_char_beyond_pause"] = (returned / iterations - n * double(pause.count())) / n;
    state.counters["chars_per_s"] = benchmark::Counter(n * double(state.iterations()), benchmark::Counter::kIsRate);
}

void AsciiWithoutPause(benchmark::State& state)
{
    TypeInto(state, Repeated(kAscii, 500), 0ms);
}
BENCHMARK(AsciiWithoutPause)->DenseRange(0, 2)->ArgName("target")->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void JapaneseWithoutPause(benchmark::State& state)
{
    TypeInto(state, Repeated(kJapanese, 500), 0ms);
}
BENCHMARK(JapaneseWithoutPause)->DenseRange(0, 2)->ArgName("target")->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// The main window's pace: 10 ms after each character.
void AsciiAtTheSendingPace(benchmark::State& state)
{
    TypeInto(state, Repeated(kAscii, 50), 10ms);
}
BENCHMARK(AsciiAtTheSendingPace)->DenseRange(0, 2)->ArgName("target")->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void JapaneseAtTheSendingPace(benchmark::State& state)
{
    TypeInto(state, Repeated(kJapanese, 50), 10ms);
}
BENCHMARK(JapaneseAtTheSendingPace)->DenseRange(0, 2)->ArgName("target")->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// 2 000 distinct characters: nine keymaps.
void DistinctKanjiWithoutPause(benchmark::State& state)
{
    TypeInto(state, ManyDistinct(2000), 0ms);
}
BENCHMARK(DistinctKanjiWithoutPause)->DenseRange(0, 2)->ArgName("target")->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
