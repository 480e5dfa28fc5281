// The program as a whole on a real X server, with a library of 100 000 phrases:
// cold start to the main window shown, idle CPU and context switches over a minute (shown
// and faded with the pointer away, and hidden in the tray), resident memory, and how long
// the window takes to answer while a 50 MB copy is being stored.
// Run by scripts/bench-desktop.sh, which provides the display.
//   bench_desktop [IDLE_SECONDS]
#include "bench/support/ProcessStatus.h"
#include "bench/support/SampleLibrary.h"
#include "bench/support/WakuranProcess.h"
#include "platform/x11/ClientPing.h"
#include "platform/x11/X11Desktop.h"
#include "platform/x11/XConnection.h"
#include "settings/ActiveSettings.h"
#include "store/Data.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <unistd.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// User plus system CPU seconds of a process so far.
double CpuSeconds(qint64 pid)
{
    QFile stat(u"/proc/%1/stat"_s.arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = stat.readAll().split(')').last().trimmed().split(' ');
    // After the command: state is field 0, utime field 11, stime field 12.
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
}

// The longest and the median time the window took to answer a _NET_WM_PING while a copy
// of 50 MB was read and stored, and how long the storing took.
void AnswerTimesDuringAHugeCopy(wk::WindowId window, const QString& dbPath)
{
    QByteArray huge;
    huge.reserve(50'000'000);
    while (huge.size() < 50'000'000 - 40)
        huge += "定型文の一行 line of a huge copy 0123\n";
    const qsizetype chars = QString::fromUtf8(huge).size();
    auto stored = [&] {
        try {
            wk::TDataModule1 dm([&] { return wk::BuildConnectionString(dbPath, wk::kDefaultDbPassword); });
            return wk::LoadClipbdMemo(dm).size() == chars;
        } catch (...) {
            return false;
        }
    };
    wk::x11::XConnection x;
    QProcess xclip;
    xclip.start(u"xclip"_s, {u"-selection"_s, u"clipboard"_s});
    xclip.write(huge);
    xclip.closeWriteChannel();
    xclip.waitForFinished(10000);
    QElapsedTimer total;
    total.start();
    std::vector<double> answers;
    while (total.elapsed() < 120000) {
        QElapsedTimer one;
        one.start();
        wk::x11::ClientPing ping(x, window);
        if (!ping.WaitForAnswer(10s))
            std::printf("the window did not answer within 10 s\n");
        answers.push_back(double(one.nsecsElapsed()) / 1e6);
        if (stored())
            break;
        QThread::msleep(5);
    }
    const double storedMs = double(total.elapsed());
    std::sort(answers.begin(), answers.end());
    std::printf("answer time during a 50 MB copy: median %.1f ms, max %.1f ms (%zu pings; stored after %.0f ms)\n",
                answers[answers.size() / 2], answers.back(), answers.size(), storedMs);
}

// The pointer away from every window but the root, as a user's at rest elsewhere.
void PointerAway()
{
    wk::x11::XConnection x;
    if (!x.IsOpen())
        return;
    XWarpPointer(x.Display(), 0, x.Root(), 0, 0, 0, 0, DisplayWidth(x.Display(), DefaultScreen(x.Display())) - 2,
                 DisplayHeight(x.Display(), DefaultScreen(x.Display())) - 2);
    XSync(x.Display(), False);
}

// Idle is measured once the start's one-time work is over: the window faded, and the
// clipboard watchdog's first round (which opens its own connection to the display) done.
void SettleAfterStart(const QElapsedTimer& sinceStart)
{
    const qint64 settled = 65000;
    if (sinceStart.elapsed() < settled)
        QThread::msleep(settled - sinceStart.elapsed());
}

// CPU and context switches of an idle process over `seconds`, scaled to a minute.
void ReportIdle(const char* what, qint64 pid, int seconds)
{
    const double cpuBefore = CpuSeconds(pid);
    const QHash<QString, qint64> switchesBefore = wk::bench::ContextSwitches(pid);
    QThread::sleep(seconds);
    const double cpu = CpuSeconds(pid) - cpuBefore;
    const QHash<QString, qint64> switchesAfter = wk::bench::ContextSwitches(pid);
    const qint64 switches = wk::bench::SwitchesBetween(switchesBefore, switchesAfter);
    std::printf("idle, %s: %.0f ms CPU and %.0f context switches per minute (%.2f%% of one core over %d s)\n",
                what, 1000.0 * cpu * 60 / seconds, double(switches) * 60 / seconds, 100.0 * cpu / seconds, seconds);
    // Which threads woke: the place to look when the figure grows.
    QStringList byThread;
    for (auto it = switchesAfter.begin(); it != switchesAfter.end(); ++it)
        if (const qint64 n = it.value() - switchesBefore.value(it.key(), 0))
            byThread << u"%1 %2"_s.arg(it.key() == QString::number(pid) ? u"main"_s : wk::bench::ThreadName(pid, it.key())).arg(n);
    std::printf("  by thread: %s\n", qPrintable(byThread.join(u", "_s)));
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const int idleSeconds = argc > 1 ? std::atoi(argv[1]) : 60;
    wk::bench::WakuranHome home;
    wk::bench::MakeSampleLibrary(home.LibraryPath());
    // The hidden run's own copy: the huge copy stored meanwhile would be in the other.
    wk::bench::WakuranHome hiddenHome;
    QFile::copy(home.LibraryPath(), hiddenHome.LibraryPath());
    // The last dictionary shown: a category of 1 000 phrases fills the list at start.
    home.WriteConfig({u"DicPath=辞書13"_s, u"CatePath=分類4"_s, u"Hidden=0"_s});

    wk::X11Desktop desktop;
    std::vector<double> starts;
    for (int run = 0; run < 7; ++run) {
        QProcess wakuran;
        QElapsedTimer timer;
        timer.start();
        const wk::WindowId window = wk::bench::StartWakuran(wakuran, home, desktop);
        starts.push_back(double(timer.nsecsElapsed()) / 1e6);
        const bool last = run == 6;
        if (!last) {
            desktop.CloseWindow(window, 2s);
            wakuran.waitForFinished(5000);
            continue;
        }
        PointerAway();
        SettleAfterStart(timer);
        const qint64 pid = wakuran.processId();
        ReportIdle("shown and faded", pid, idleSeconds);
        std::printf("resident memory: %s (peak %s)\n", wk::bench::StatusLine(pid, "VmRSS:").constData(),
                    wk::bench::StatusLine(pid, "VmHWM:").constData());
        AnswerTimesDuringAHugeCopy(window, home.LibraryPath());
        desktop.CloseWindow(window, 2s);
        wakuran.waitForFinished(5000);
    }
    // Hidden in the tray: the window hides as soon as the pointer is away. The huge copy
    // is replaced first: each start reads the clipboard once.
    {
        QProcess xclip;
        xclip.start(u"xclip"_s, {u"-selection"_s, u"clipboard"_s});
        xclip.write("small");
        xclip.closeWriteChannel();
        xclip.waitForFinished(10000);
    }
    hiddenHome.WriteConfig({u"DicPath=辞書13"_s, u"CatePath=分類4"_s, u"Hidden=1"_s, u"HiddenTime=0"_s});
    {
        QProcess wakuran;
        QElapsedTimer timer;
        timer.start();
        // Shown at start, hidden once the pointer is away.
        const wk::WindowId window = wk::bench::StartWakuran(wakuran, hiddenHome, desktop);
        PointerAway();
        while (timer.elapsed() < 20000 && desktop.IsWindowVisible(window))
            QThread::msleep(10);
        if (desktop.IsWindowVisible(window))
            std::printf("the window did not hide\n");
        SettleAfterStart(timer);
        ReportIdle("hidden in the tray", wakuran.processId(), idleSeconds);
        wakuran.terminate();
        wakuran.waitForFinished(5000);
    }
    std::sort(starts.begin(), starts.end());
    std::printf("cold start to the main window shown: median %.0f ms (min %.0f, max %.0f, %zu runs)\n",
                starts[starts.size() / 2], starts.front(), starts.back(), starts.size());
    return 0;
}
