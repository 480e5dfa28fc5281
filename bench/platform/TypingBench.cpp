// Typing and tracking on the running X display (the test command's Xvfb with openbox):
// characters lost, keymap reload load on the window manager, activation delay after typing,
// characters per second, what a character costs beyond its sending pause, phrases sent right
// after activation, and the cost of one tracking step. Targets: xterm (target:0), a Qt window
// (1) and a GTK3 window (2), which moves the focus to a child window of its own once active.
// Needs wk_text_peer and wk_gtk_peer (built with the X11 tests) beside it, xterm and openbox.
// With an input method on (fcitx5 or IBus, each with anthy in hiragana): the characters lost,
// the time the text takes to arrive, and what switching the input method around a send costs.
#include "platform/x11/X11Desktop.h"
#include "tests/x11/PrivateInputMethod.h"
#include "tests/x11/X11Support.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

QApplication& App()
{
    static int argc = 1;
    static char name[] = "bench_platform";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

bool WaitUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}

struct Target {
    QProcess process;
    wk::WindowId window = 0;
    QString out;
    QByteArray Output() const
    {
        QFile f(out);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    ~Target()
    {
        process.kill();
        process.waitForFinished(2000);
    }
};

enum Kind { kXterm, kQt, kGtk };

std::unique_ptr<Target> Start(wk::Desktop& desktop, const QTemporaryDir& dir, int kind, const QString& cls)
{
    auto t = std::make_unique<Target>();
    t->out = dir.filePath(cls + u".out"_s);
    const bool xterm = kind == kXterm;
    const QStringList peerArguments{u"--out"_s, t->out, u"--wm-class"_s, cls, u"--window-title"_s, cls};
    if (xterm) {
        t->process.start(u"xterm"_s, {u"-u8"_s, u"-class"_s, cls, u"-T"_s, cls, u"-e"_s, u"sh"_s, u"-c"_s,
                                      u"stty raw -echo; exec cat > '"_s + t->out + u"'"_s});
    } else if (kind == kGtk) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"GDK_BACKEND"_s, u"x11"_s);
        env.insert(u"NO_AT_BRIDGE"_s, u"1"_s);
        t->process.setProcessEnvironment(env);
        t->process.start(QCoreApplication::applicationDirPath() + u"/wk_gtk_peer"_s, peerArguments);
    } else {
        t->process.start(QCoreApplication::applicationDirPath() + u"/wk_text_peer"_s, peerArguments);
    }
    WaitUntil([&] {
        t->window = desktop.FindTopLevelWindow(cls, cls);
        return t->window && desktop.IsWindowVisible(t->window) && (!xterm || QFile::exists(t->out));
    }, 10000);
    return t;
}

// As the program does before it types; retried while the window manager, still moving the
// focus away from a window closed a moment ago, refuses.
wk::WindowId Focus(wk::Desktop& desktop, wk::WindowId window)
{
    for (int attempt = 0; attempt < 3; ++attempt)
        if (desktop.BringToFront(window, 1000ms))
            if (const wk::WindowId focus = desktop.FocusedWindow())
                return focus;
    return 0;
}

// CPU seconds used so far by the openbox serving our display.
double WindowManagerCpu()
{
    const QByteArray display = qgetenv("DISPLAY");
    double total = 0;
    for (const QString& pid : QDir(u"/proc"_s).entryList(QDir::Dirs)) {
        QFile comm(u"/proc/"_s + pid + u"/comm"_s);
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != "openbox")
            continue;
        QFile environ(u"/proc/"_s + pid + u"/environ"_s);
        if (!environ.open(QIODevice::ReadOnly) || !environ.readAll().split('\0').contains("DISPLAY=" + display))
            continue;
        QFile stat(u"/proc/"_s + pid + u"/stat"_s);
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        total += (fields.value(11).toDouble() + fields.value(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
    }
    return total;
}

// How many characters of `sent` did not arrive as sent (lost, doubled, replaced or moved).
int Lost(const QString& sent, const QString& got)
{
    const auto a = sent.toUcs4();
    const auto b = got.toUcs4();
    int same = 0;
    while (same < a.size() && same < b.size() && a[same] == b[same])
        ++same;
    return int(std::max(a.size(), b.size())) - same;
}

// The Qt application, and whether there is a display to measure on.
bool ReadyForX(benchmark::State& state)
{
    App();
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        return true;
    state.SkipWithError("needs an X display");
    return false;
}

const QString kJapanese50 = u"日本語の定型文を送信する前に対象の窓を前面へ出し入力欄を探して一文字ずつ打ち込みます改行も"_s;

// Types `text` into a fresh xterm, Qt or GTK3 window (range 0) once per iteration, then
// activates another window at once: the window manager has to catch up with the keymap
// reloads before it can. The window manager's CPU time counts until the text has arrived.
void TypeAndActivate(benchmark::State& state, const QString& name, const QString& text,
                     std::chrono::milliseconds pause)
{
    if (!ReadyForX(state))
        return;
    wk::X11Desktop desktop;
    QTemporaryDir dir;
    const QString suffix = QString::number(state.range(0));
    auto target = Start(desktop, dir, int(state.range(0)), name + u"Target"_s + suffix);
    auto other = Start(desktop, dir, kXterm, name + u"Other"_s + suffix);
    QList<wk::TypedChar> chars;
    for (char32_t ch : text.toUcs4())
        chars.append({ch, pause});
    QString expected;
    int lost = 0;
    double cpu = 0;
    double activation = 0;
    double slowestActivation = 0;
    for (auto _ : state) {
        const wk::WindowId focus = Focus(desktop, target->window);
        const double cpuBefore = WindowManagerCpu();
        QElapsedTimer timer;
        timer.start();
        const wk::TypingResult result = desktop.Type(focus, chars, false);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        if (result.stop != wk::TypingResult::Stop::Completed) {
            state.SkipWithError(focus ? "typing stopped early" : "the target did not take the focus");
            break;
        }
        timer.restart();
        desktop.BringToFront(other->window, 1000ms);
        const double took = double(timer.elapsed());
        activation += took;
        slowestActivation = std::max(slowestActivation, took);
        expected += text;
        WaitUntil([&] { return QString::fromUtf8(target->Output()) == expected; }, 5000);
        cpu += WindowManagerCpu() - cpuBefore;
        lost = Lost(expected, QString::fromUtf8(target->Output()));
    }
    const double n = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["lost"] = lost;
    state.counters["wm_cpu_ms"] = cpu / n * 1000;
    state.counters["activation_ms"] = activation / n;
    state.counters["activation_max_ms"] = slowestActivation;
    state.counters["chars_per_s"] =
        benchmark::Counter(double(text.toUcs4().size()) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void TypeJapaneseAtTheSendingPace(benchmark::State& state)
{
    TypeAndActivate(state, u"WkBenchPaced"_s, kJapanese50, 10ms);
}
BENCHMARK(TypeJapaneseAtTheSendingPace)->DenseRange(kXterm, kGtk)->ArgName("target")->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void TypeMixedWithoutPause(benchmark::State& state)
{
    QString text;
    const QString pieces[] = {u"Hello, World 123 "_s, u"ひらがなカタカナ"_s, kJapanese50, u"😀€ "_s};
    for (int i = 0; text.toUcs4().size() < 500; ++i)
        text += pieces[i % 4];
    const QList<uint> first500 = text.toUcs4().first(500);
    text = QString::fromUcs4(reinterpret_cast<const char32_t*>(first500.constData()), first500.size());
    TypeAndActivate(state, u"WkBenchMixed"_s, text, 0ms);
}
BENCHMARK(TypeMixedWithoutPause)->DenseRange(kXterm, kGtk)->ArgName("target")->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

// What a character costs beyond its sending pause, by kind of character (range 1) and
// target (range 0): a text of some 50 characters typed at 10 ms a character into a window already
// active, timed from the call until the typing returns. lost: characters that did not
// arrive as sent, over all iterations; keymap_left: iterations after which the keymap did
// not come back as it was.
struct PacedText {
    const char* name;
    QString text;
};

const PacedText kPacedTexts[] = {
    {"ascii", u"Hello, World! The quick brown fox jumps over 12345"_s},
    // kana and kanji, 45 with 38 distinct: they fit the spare keys' two levels in one batch
    {"japanese", kJapanese50},
    // 50 distinct: more than the spare keys carry at once
    {"emoji", u"😀😁😂😃😄😅😆😇😈😉😊😋😌😍😎😏😐😑😒😓😔😕😖😗😘😙😚😛😜😝😞😟😠😡😢😣😤😥😦😧😨😩😪😫😬😭😮😯😰😱"_s},
};

void TypeAtTheSendingPace(benchmark::State& state)
{
    if (!ReadyForX(state))
        return;
    const PacedText& paced = kPacedTexts[state.range(1)];
    constexpr auto kPause = 10ms;
    wk::X11Desktop desktop;
    QTemporaryDir dir;
    auto target = Start(desktop, dir, int(state.range(0)),
                        u"WkBenchPace"_s + QString::number(state.range(0)) + QString::number(state.range(1)));
    QList<wk::TypedChar> chars;
    for (char32_t ch : paced.text.toUcs4())
        chars.append({ch, kPause});
    const wk::WindowId focus = Focus(desktop, target->window);
    const auto keymap = wk::test::KeymapSnapshot();
    QString expected;
    double beyond = 0;
    int keymapLeft = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const wk::TypingResult result = desktop.Type(focus, chars, false);
        const double took = double(timer.nsecsElapsed()) / 1e6;
        state.SetIterationTime(took / 1000);
        if (result.stop != wk::TypingResult::Stop::Completed) {
            state.SkipWithError(focus ? "typing stopped early" : "the target did not take the focus");
            break;
        }
        beyond += took / double(chars.size()) - double(kPause.count());
        expected += paced.text;
        // The next text goes out only once this one has arrived and the keymap is back as
        // it was, as for a user's sends seconds apart.
        WaitUntil([&] { return QString::fromUtf8(target->Output()) == expected; }, 5000);
        keymapLeft += !WaitUntil([&] { return wk::test::KeymapSnapshot() == keymap; }, 5000);
    }
    const double n = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["beyond_pause_ms"] = beyond / n;
    state.counters["keymap_left"] = keymapLeft;
    state.counters["lost"] = Lost(expected, QString::fromUtf8(target->Output()));
    state.SetLabel(paced.name);
}
BENCHMARK(TypeAtTheSendingPace)
    ->ArgsProduct({benchmark::CreateDenseRange(kXterm, kGtk, 1), benchmark::CreateDenseRange(0, int(std::size(kPacedTexts)) - 1, 1)})
    ->ArgNames({"target", "text"})->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// As the program sends a phrase: its own (Qt) window is active, the target is brought
// forward (the time reported: activation until the focus has settled), its focused window
// taken, and the phrase typed at once at the sending pace. GTK3 moves the focus to a child
// window right after activation; no phrase may lose a character for it.
void SendPhrasesRightAfterActivation(benchmark::State& state)
{
    if (!ReadyForX(state))
        return;
    wk::X11Desktop desktop;
    QTemporaryDir dir;
    const QString suffix = QString::number(state.range(0));
    auto target = Start(desktop, dir, int(state.range(0)), u"WkBenchSendTarget"_s + suffix);
    auto sender = Start(desktop, dir, kQt, u"WkBenchSender"_s + suffix);
    QString expected;
    int phrases = 0;
    int stopped = 0;
    double activation = 0;
    double slowestActivation = 0;
    for (auto _ : state) {
        desktop.BringToFront(sender->window, 1000ms);
        QElapsedTimer timer;
        timer.start();
        const bool active = desktop.BringToFront(target->window, 500ms);
        const double took = double(timer.nsecsElapsed()) / 1e6;
        state.SetIterationTime(took / 1000);
        activation += took;
        slowestActivation = std::max(slowestActivation, took);
        const QString phrase = u"定型文 phrase %1;"_s.arg(++phrases);
        QList<wk::TypedChar> chars;
        for (char32_t ch : phrase.toUcs4())
            chars.append({ch, 10ms});
        const wk::TypingResult result = desktop.Type(active ? desktop.FocusedWindow() : 0, chars, true);
        stopped += result.stop != wk::TypingResult::Stop::Completed;
        expected += phrase;
    }
    WaitUntil([&] { return QString::fromUtf8(target->Output()) == expected; }, 5000);
    state.counters["lost"] = Lost(expected, QString::fromUtf8(target->Output()));
    state.counters["stopped"] = stopped;
    state.counters["activation_ms"] = activation / std::max(phrases, 1);
    state.counters["activation_max_ms"] = slowestActivation;
}
BENCHMARK(SendPhrasesRightAfterActivation)->DenseRange(kXterm, kGtk)->ArgName("target")->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

// The 50-character Japanese text at the sending pace into a Qt window, with fcitx5
// (im:0) or IBus (im:1) on and composing. switch_ms: a send of nothing, which is only the
// switch away from the input method and back (and the wait for the target to catch up).
void TypeJapaneseWithInputMethodOn(benchmark::State& state)
{
    if (!ReadyForX(state))
        return;
    wk::test::PrivateInputMethod im;
    const bool fcitx5 = state.range(0) == 0;
    if (!(fcitx5 ? wk::test::StartFcitx5WithAnthy(im) : wk::test::StartIBusWithAnthy(im))) {
        state.SkipWithError("the input method did not start with anthy");
        return;
    }
    const auto adopted = im.AdoptInThisProcess();
    wk::X11Desktop desktop;
    QTemporaryDir dir;
    auto target = Start(desktop, dir, kQt, u"WkBenchIm"_s + QString::number(state.range(0)));
    QList<wk::TypedChar> chars;
    for (char32_t ch : kJapanese50.toUcs4())
        chars.append({ch, 10ms});
    QString expected;
    double arrival = 0;
    double switching = 0;
    for (auto _ : state) {
        const wk::WindowId focus = Focus(desktop, target->window);
        QElapsedTimer timer;
        timer.start();
        desktop.Type(focus, {}, false);
        switching += double(timer.nsecsElapsed()) / 1e6;
        timer.restart();
        desktop.Type(focus, chars, false);
        expected += kJapanese50;
        WaitUntil([&] { return QString::fromUtf8(target->Output()) == expected; }, 10000);
        const double took = double(timer.nsecsElapsed()) / 1e6;
        state.SetIterationTime(took / 1000);
        arrival += took;
    }
    const double n = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["lost"] = Lost(expected, QString::fromUtf8(target->Output()));
    state.counters["arrival_ms"] = arrival / n;
    state.counters["switch_ms"] = switching / n;
}
BENCHMARK(TypeJapaneseWithInputMethodOn)->DenseRange(0, 1)->ArgName("im")->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// The timer's tracking step: the foreground window with its class and title.
void TrackingStep(benchmark::State& state)
{
    if (!ReadyForX(state))
        return;
    wk::X11Desktop desktop;
    QTemporaryDir dir;
    auto target = Start(desktop, dir, kXterm, u"WkBenchTrack"_s);
    desktop.BringToFront(target->window, 1000ms);
    for (auto _ : state)
        benchmark::DoNotOptimize(desktop.ForegroundWindow());
}
BENCHMARK(TrackingStep)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
