// Typing into windows on a headless KWin through fake input: characters the keymap makes go
// as keys, one round trip each, the others (Japanese) pasted run by run. ms per character
// beyond the pause, from the call until the text has arrived in the window's file, and
// characters per second, for ASCII and Japanese.
// Targets: a GTK3 window (target:1), a Qt 6 window (2) and xterm on Xwayland (3, ASCII
// only: a terminal does not paste on Ctrl+V).
// Run inside the desktop:  scripts/kde-session.sh build/bin/bench_kde_typing
#include "platform/wayland/FakeInputKeys.h"
#include "tests/wayland/WaylandSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using wk::wayland::FakeInputKeys;
using wk::wayland::test::Target;

namespace {

const QString kAscii = u"The quick brown fox jumps over the lazy dog; 0123456789 ABCDEFGHIJ {}[]()<>!?#$%&*+-=/\\|~"_s;
const QString kJapanese = u"本日はお問い合わせいただき、誠にありがとうございます。ご注文の商品は明日発送いたします。カタログ番号と数量をご確認ください。"_s;
// Japanese as it is written in business mail: runs of it between ASCII digits and letters,
// each run a paste of its own.
const QString kMixed = u"ご注文番号 A-1024 の商品 3 点を 12 月 20 日に発送します。"_s;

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
        const wk::TypingResult result = keys.Type(chars);
        returned += double(timer.nsecsElapsed()) / 1e6;
        expected += text.toUtf8();
        if (result.sent != chars.size() || !target.Holds(expected)) {
            state.SkipWithError("characters were lost");
            break;
        }
        const double took = double(timer.nsecsElapsed()) / 1e6;
        state.SetIterationTime(took / 1000);
        arrival += took;
        QCoreApplication::processEvents();  // the user's clipboard given back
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
