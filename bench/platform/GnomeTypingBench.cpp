// Typing into native windows on a headless GNOME desktop: through our IBus engine (run with
// --ibus) or through the compositor's remote input and the clipboard (without). ms per
// character beyond the pause, from the call until the text has arrived in the window's
// file, for ASCII and Japanese. Targets: a GTK3 window (target:0) and a Qt 6 window (1).
// Run inside the desktop:  scripts/gnome-session.sh [--ibus] build/bin/bench_gnome_typing
#include "platform/wayland/IBusCommitKeys.h"
#include "platform/wayland/MutterRemoteKeys.h"
#include "tests/wayland/GnomeSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using wk::wayland::IBusCommitKeys;
using wk::wayland::MutterRemoteKeys;
using wk::wayland::WaylandKeys;
using wk::wayland::test::GnomeWindow;

namespace {

const QString kAscii = u"The quick brown fox jumps over the lazy dog; 0123456789 ABCDEFGHIJ {}[]()<>!?#$%&*+-=/\\|~"_s;
const QString kJapanese = u"本日はお問い合わせいただき、誠にありがとうございます。ご注文の商品は明日発送いたします。カタログ番号と数量をご確認ください。"_s;

QString Repeated(const QString& piece, int chars)
{
    QList<uint> all;
    while (all.size() < chars)
        all += piece.toUcs4();
    all.resize(chars);
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(all.constData()), all.size());
}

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
    QList<wk::TypedChar> chars;
    for (char32_t ch : text.toUcs4())
        chars.append({ch, pause});
    const double n = double(chars.size());
    QByteArray expected;
    double arrival = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const wk::TypingResult result = keys->Type(chars);
        expected += text.toUtf8();
        if (result.sent != chars.size() || !window.Holds(expected)) {
            state.SkipWithError("characters were lost");
            break;
        }
        const double took = double(timer.nsecsElapsed()) / 1e6;
        state.SetIterationTime(took / 1000);
        arrival += took;
    }
    const double iterations = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["ms_per_char_beyond_pause"] = (arrival / iterations - n * double(pause.count())) / n;
}

void AsciiWithoutPause(benchmark::State& state)
{
    TypeInto(state, Repeated(kAscii, 500), 0ms);
}
BENCHMARK(AsciiWithoutPause)->DenseRange(0, 1)->ArgName("target")->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void JapaneseWithoutPause(benchmark::State& state)
{
    TypeInto(state, Repeated(kJapanese, 500), 0ms);
}
BENCHMARK(JapaneseWithoutPause)->DenseRange(0, 1)->ArgName("target")->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// The main window's pace: 10 ms after each character, so each goes on its own.
void AsciiAtTheSendingPace(benchmark::State& state)
{
    TypeInto(state, Repeated(kAscii, 50), 10ms);
}
BENCHMARK(AsciiAtTheSendingPace)->DenseRange(0, 1)->ArgName("target")->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void JapaneseAtTheSendingPace(benchmark::State& state)
{
    TypeInto(state, Repeated(kJapanese, 50), 10ms);
}
BENCHMARK(JapaneseAtTheSendingPace)->DenseRange(0, 1)->ArgName("target")->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char* argv[])
{
    // The D-Bus connections want an application object.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
