#pragma once

// What the Wayland typing benchmarks share: the texts, and the timed loop that types one
// into a window until it has arrived there.
#include "platform/DesktopKeyboard.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>
#include <QString>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>

namespace wk::bench {

inline const QString kAscii =
    QStringLiteral("The quick brown fox jumps over the lazy dog; 0123456789 ABCDEFGHIJ {}[]()<>!?#$%&*+-=/\\|~");
inline const QString kJapanese = QStringLiteral(
    "本日はお問い合わせいただき、誠にありがとうございます。ご注文の商品は明日発送いたします。カタログ番号と数量をご確認ください。");

// `piece` repeated to `chars` characters.
inline QString Repeated(const QString& piece, int chars)
{
    QList<uint> all;
    while (all.size() < chars)
        all += piece.toUcs4();
    all.resize(chars);
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(all.constData()), all.size());
}

// Types `text` with `pause` after each character through `type` once per iteration, each
// time until `holds` the whole text so far; counts ms per character beyond the pause until
// it arrived (and, with `callCounter`, until the call returned) and characters per second.
// `afterEach` runs between iterations, untimed.
inline void TypeAndMeasure(benchmark::State& state, const QString& text, std::chrono::milliseconds pause,
                           const std::function<TypingResult(const QList<TypedChar>&)>& type,
                           const std::function<bool(const QByteArray&)>& holds, bool callCounter = true,
                           const std::function<void()>& afterEach = {})
{
    QList<TypedChar> chars;
    for (char32_t ch : text.toUcs4())
        chars.append({ch, pause});
    const double n = double(chars.size());
    QByteArray expected;
    double arrival = 0;
    double returned = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const TypingResult result = type(chars);
        returned += double(timer.nsecsElapsed()) / 1e6;
        expected += text.toUtf8();
        if (result.sent != chars.size() || !holds(expected)) {
            state.SkipWithError("characters were lost");
            break;
        }
        const double took = double(timer.nsecsElapsed()) / 1e6;
        state.SetIterationTime(took / 1000);
        arrival += took;
        if (afterEach)
            afterEach();
    }
    const double iterations = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    const double paused = n * double(pause.count());
    state.counters["ms_per_char_beyond_pause"] = (arrival / iterations - paused) / n;
    if (callCounter)
        state.counters["call_ms_per_char_beyond_pause"] = (returned / iterations - paused) / n;
    state.counters["chars_per_s"] = benchmark::Counter(n * double(state.iterations()), benchmark::Counter::kIsRate);
}

using TypeIntoFunction = void (*)(benchmark::State&, const QString& text, std::chrono::milliseconds pause);
struct TargetRange {
    int first = 0;
    int last = 0;
};

// Registers `name` typing `text` with `pause` through `typeInto`, once per target.
inline void RegisterTypingCase(const char* name, TypeIntoFunction typeInto, const QString& text,
                               std::chrono::milliseconds pause, TargetRange targets, int iterations)
{
    benchmark::RegisterBenchmark(name, [=](benchmark::State& state) { typeInto(state, text, pause); })
        ->DenseRange(targets.first, targets.last)
        ->ArgName("target")
        ->Iterations(iterations)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

// The cases every desktop measures: ASCII and Japanese, all at once and at the main window's
// pace of 10 ms after each character; Japanese only into `japanese` (a terminal may not take
// it there).
inline void RegisterTypingCases(TypeIntoFunction typeInto, TargetRange all, TargetRange japanese)
{
    using namespace std::chrono_literals;
    RegisterTypingCase("AsciiWithoutPause", typeInto, Repeated(kAscii, 500), 0ms, all, 5);
    RegisterTypingCase("JapaneseWithoutPause", typeInto, Repeated(kJapanese, 500), 0ms, japanese, 5);
    RegisterTypingCase("AsciiAtTheSendingPace", typeInto, Repeated(kAscii, 50), 10ms, all, 3);
    RegisterTypingCase("JapaneseAtTheSendingPace", typeInto, Repeated(kJapanese, 50), 10ms, japanese, 3);
}

// A benchmark program's main: `registerCases` once the application object (which the
// D-Bus connections want) exists.
inline int RunTypingBenchmarks(int argc, char* argv[], const std::function<void()>& registerCases)
{
    QCoreApplication app(argc, argv);
    registerCases();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace wk::bench
