// Clipboard capture of the program as a whole on a real X server, the copies made by this
// process as any program makes them:
//   - 20 copies 50 ms apart, and a stream of copies 20 ms apart: how many are kept, and
//     whether in the order they were made; the window's answer time during the stream;
//   - a 5 s owner storm (a copy every millisecond): the window's answer time;
//   - a long day: resident memory after 10 000 and 20 000 copies.
// Run by scripts/bench-capture.sh, which provides the display.
//   bench_capture [STREAM_COPIES [LONG_DAY_COPIES]]      (1 000 and 20 000 by default)
#include "bench/support/ProcessStatus.h"
#include "bench/support/SampleLibrary.h"
#include "bench/support/WakuranProcess.h"
#include "platform/x11/ClientPing.h"
#include "platform/x11/XConnection.h"
#include "tests/support/LibraryRows.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Keeps the event loop running (so this process answers the reads of its copies) for `ms`.
void Serve(qint64 ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, int(std::max<qint64>(1, ms - timer.elapsed())));
}

// Serves until `done` or `capMs`; whether `done` came.
bool ServeUntil(const std::function<bool()>& done, qint64 capMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > capMs)
            return false;
        Serve(20);
    }
    return true;
}

QString Memo(const QString& library)
{
    try {
        wk::TDataModule1 dm([&] { return wk::BuildConnectionString(library, wk::kDefaultDbPassword); });
        return wk::LoadClipbdMemo(dm);
    } catch (...) {
        return QString();  // busy for a moment
    }
}

// Pings the window from a thread of its own while the main thread makes copies.
class AnswerTimes {
public:
    explicit AnswerTimes(wk::WindowId window)
        : thread_([this, window] {
              wk::x11::XConnection x;
              while (!stop_) {
                  QElapsedTimer one;
                  one.start();
                  wk::x11::ClientPing ping(x, window);
                  const bool answered = ping.WaitForAnswer(10s);
                  const std::lock_guard lock(mutex_);
                  times_.push_back(answered ? double(one.nsecsElapsed()) / 1e6 : 10000.0);
                  std::this_thread::sleep_for(20ms);
              }
          })
    {
    }
    ~AnswerTimes() { Stop(); }
    void Stop()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    void Report(const char* what)
    {
        Stop();
        std::sort(times_.begin(), times_.end());
        if (times_.empty())
            return;
        std::printf("answer time during %s: median %.1f ms, max %.1f ms (%zu pings)\n", what,
                    times_[times_.size() / 2], times_.back(), times_.size());
    }

private:
    std::atomic<bool> stop_ = false;
    std::mutex mutex_;
    std::vector<double> times_;
    std::thread thread_;
};

// Makes `count` copies `pace` apart, waits until the last is stored, and says how many of
// them today's clipboard category holds and whether in the order they were made.
void CopiesKept(const char* what, const QString& library, wk::WindowId window, int count,
                std::chrono::milliseconds pace)
{
    const QString tag = QString::number(QDateTime::currentMSecsSinceEpoch());
    QStringList made;
    AnswerTimes answers(window);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i) {
        made << u"%1 copy %2 %3"_s.arg(QString::fromLatin1(what).section(u' ', 0, 0), tag).arg(i);
        QGuiApplication::clipboard()->setText(made.last());
        Serve(pace.count() * (i + 1) - timer.elapsed());
    }
    const bool last = ServeUntil([&] { return Memo(library) == made.last(); }, 120000);
    answers.Report(what);
    const QStringList stored = wk::test::TodaysClipboardPhrases(library);
    int kept = 0;
    bool inOrder = true;
    qsizetype at = -1;
    for (const QString& text : made) {
        const qsizetype found = stored.indexOf(text);
        if (found < 0)
            continue;
        ++kept;
        inOrder = inOrder && found > at;
        at = found;
    }
    std::printf("%s: %d of %d kept (%.1f%%), %s%s\n", what, kept, count, 100.0 * kept / count,
                inOrder ? "in order" : "NOT in order", last ? "" : ", the last not stored within 2 minutes");
}

void OwnerStorm(wk::WindowId window, const QString& library)
{
    AnswerTimes answers(window);
    QElapsedTimer timer;
    timer.start();
    int i = 0;
    while (timer.elapsed() < 5000) {
        QGuiApplication::clipboard()->setText(u"storm %1"_s.arg(i++));
        Serve(1);
    }
    QGuiApplication::clipboard()->setText(u"storm end"_s);
    answers.Report("a 5 s owner storm (a copy a millisecond)");
    const bool stored = ServeUntil([&] { return Memo(library) == u"storm end"_s; }, 120000);
    std::printf("owner storm: %d copies in 5 s; the last %s\n", i,
                stored ? qPrintable(u"stored %1 ms after the storm"_s.arg(timer.elapsed() - 5000)) : "not stored");
}

// Resident memory as the copies accumulate, the window showing another category.
void LongDay(qint64 pid, const QString& library, int copies)
{
    const QString tag = QString::number(QDateTime::currentMSecsSinceEpoch());
    auto copyRange = [&](int from, int to) {
        QString last;
        for (int i = from; i < to; ++i) {
            last = u"day %1 copy %2"_s.arg(tag).arg(i);
            QGuiApplication::clipboard()->setText(last);
            Serve(5);
        }
        ServeUntil([&] { return Memo(library) == last; }, 300000);
    };
    copyRange(0, 200);  // the capture's first work done: connections open, caches filled
    const double start = wk::bench::StatusKilobytes(pid, "VmRSS:");
    std::printf("long day: resident %.1f MB after 200 copies\n", start / 1024);
    double previous = start;
    for (int done = 200; done < copies;) {
        const int next = std::min(copies, done + (copies / 4 > 0 ? copies / 4 : copies));
        copyRange(done, next);
        done = next;
        const double now = wk::bench::StatusKilobytes(pid, "VmRSS:");
        std::printf("long day: resident %.1f MB after %d copies (%+.2f MB since 200, %+.2f MB since the last line)\n",
                    now / 1024, done, (now - start) / 1024, (now - previous) / 1024);
        previous = now;
    }
    std::printf("long day: peak resident %s\n", wk::bench::StatusLine(pid, "VmHWM:").constData());
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure as soon as it is known
    const int streamCopies = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int longDayCopies = argc > 2 ? std::atoi(argv[2]) : 20000;
    wk::X11Desktop desktop;
    // A window of our own, as every program that copies has: Qt takes the clipboard with
    // the time of the last event it saw, which a program without events does not have.
    QWidget owner;
    owner.resize(10, 10);
    owner.show();
    ServeUntil([&] { return owner.isVisible(); }, 5000);
    Serve(200);

    {
        // Today's clipboard category shown, as a user watching the history sees it.
        wk::bench::WakuranHome home;
        const wk::RegionalSettings& regional = wk::CurrentRegionalSettings();
        const QString today = wk::FormatDateTime(regional.shortDateFormat, wk::Now(), regional);
        wk::bench::MakeSampleLibrary(home.LibraryPath(), today);
        home.WriteConfig({u"DicPath=クリップボード"_s, u"CatePath="_s + today, u"Hidden=0"_s});
        QProcess wakuran;
        const wk::WindowId window = wk::bench::StartWakuran(wakuran, home, desktop);
        if (!window) {
            std::printf("Wakuran did not show its window\n");
            return 1;
        }
        Serve(2000);  // its start's own read of the clipboard is over
        CopiesKept("20 copies 50 ms apart", home.LibraryPath(), window, 20, 50ms);
        CopiesKept(qPrintable(u"stream of %1 copies 20 ms apart"_s.arg(streamCopies)), home.LibraryPath(), window,
                   streamCopies, 20ms);
        OwnerStorm(window, home.LibraryPath());
        desktop.CloseWindow(window, 2s);
        wakuran.waitForFinished(5000);
    }
    if (longDayCopies > 0) {
        wk::bench::WakuranHome home;
        wk::bench::MakeSampleLibrary(home.LibraryPath());
        home.WriteConfig({u"DicPath=辞書13"_s, u"CatePath=分類4"_s, u"Hidden=0"_s});
        QProcess wakuran;
        const wk::WindowId window = wk::bench::StartWakuran(wakuran, home, desktop);
        if (!window) {
            std::printf("Wakuran did not show its window\n");
            return 1;
        }
        Serve(2000);
        LongDay(wakuran.processId(), home.LibraryPath(), longDayCopies);
        desktop.CloseWindow(window, 2s);
        wakuran.waitForFinished(5000);
    }
    return 0;
}
