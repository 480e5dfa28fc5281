#include "core/Clock.h"
#include "platform/x11/ClientPing.h"
#include "platform/x11/X11Desktop.h"
#include "platform/x11/XConnection.h"
#include "settings/ActiveSettings.h"
#include "store/Data.h"
#include "store/datetext/DateText.h"
#include "store/datetext/RegionalSettings.h"
#include "tests/store/ColumnOf.h"
#include "tests/support/LibraryRows.h"
#include "tests/support/TestFiles.h"
#include "tests/x11/PrivateInputMethod.h"
#include "tests/x11/ShownPopup.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace wk {
namespace {

const QString kBin = QStringLiteral(WK_BIN_DIR);

QApplication& App()
{
    static int argc = 1;
    static char name[] = "wakuran_e2e_tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: tearing Qt down among the other static objects at exit crashes.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout = 10s)
{
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        QThread::msleep(50);
    }
    return true;
}

QString RunTool(const QString& program, const QStringList& args, const QByteArray& input = {})
{
    QProcess p;
    p.start(program, args);
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// The file as it stands, empty while it does not exist yet.
QByteArray Contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Clicks at a point of a window's client area, as the pointer would.
void ClickAt(WindowId window, QPoint offset, int repeat = 1)
{
    RunTool(u"xdotool"_s, {u"mousemove"_s, u"--window"_s, QString::number(window), QString::number(offset.x()),
                       QString::number(offset.y()), u"click"_s, u"--repeat"_s, QString::number(repeat),
                       u"--delay"_s, u"80"_s, u"1"_s});
}

// What an area of a window's client area shows now, read back from the X server.
QImage Shot(WindowId window, const QRect& area)
{
    return QGuiApplication::primaryScreen()
        ->grabWindow(window, area.x(), area.y(), area.width(), area.height())
        .toImage();
}

// Whether two pictures of an area differ by more than a blinking text cursor, which is
// one column of pixels.
bool Differs(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return true;
    int left = a.width();
    int right = -1;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return right - left >= 2;
}

// The size of a window's client area.
QSize ClientSize(WindowId window)
{
    const QString geometry = RunTool(u"xdotool"_s, {u"getwindowgeometry"_s, QString::number(window)});
    const qsizetype at = geometry.indexOf(u"Geometry: "_s);
    const QStringList size = geometry.mid(at + 10).split(u'x');
    return at < 0 || size.size() < 2 ? QSize() : QSize(size[0].toInt(), size[1].trimmed().toInt());
}

// A window's bounds with the window manager's frame, as the screen shows them.
QRect OuterBounds(WindowId window)
{
    const QString info = RunTool(u"xwininfo"_s, {u"-id"_s, QString::number(window)});
    auto number = [&](const QString& label) {
        const qsizetype at = info.indexOf(label);
        return at < 0 ? 0 : info.mid(at + label.size()).section(u'\n', 0, 0).trimmed().toInt();
    };
    const QString extents = RunTool(u"xprop"_s, {u"-id"_s, QString::number(window), u"_NET_FRAME_EXTENTS"_s});
    QList<int> frame;  // left, right, top, bottom
    for (const QString& part : extents.section(u'=', 1).split(u',', Qt::SkipEmptyParts))
        frame.append(part.trimmed().toInt());
    if (frame.size() != 4)
        frame = {0, 0, 0, 0};
    return QRect(number(u"Absolute upper-left X:"_s) - frame[0], number(u"Absolute upper-left Y:"_s) - frame[2],
                 number(u"Width:"_s) + frame[0] + frame[1], number(u"Height:"_s) + frame[2] + frame[3]);
}

// Where the controls stand in the main window's client area.
const QPoint kFirstPhrase(40, 62);
const QPoint kSendThroughClipboard(18, 35);
const QPoint kHide(199, 35);
const int kCategoryListTop = 80;  // the list's left edge follows the window's width

// A user's data folder, and Wakuran started on it as its own process.
class WakuranE2E : public testing::Test {
protected:
    WakuranE2E()
    {
        App();
        QDir().mkpath(dataFolder());
        QDir().mkpath(dir.path(u"run"_s));
        // The database is there already, so no first-start message waits for a click.
        QFile::copy(kBin + u"/WKDB.dat", dataFolder() + u"Wakuran.wkd");
    }
    ~WakuranE2E() override
    {
        for (QProcess* p : processes) {
            p->kill();
            p->waitForFinished(3000);
            delete p;
        }
        // The X server destroys a killed program's windows a moment later: the next test
        // must not take this one's main window for its own.
        WaitFor([&] { return mainWindow() == 0; });
    }

    QString dataFolder() const { return dir.path(u"data/Wakuran/"_s); }
    QString ini() const { return TextCodec::Locale().Decode(test::ReadBytes(dataFolder() + u"Wakuran.ini")); }
    QString log() const { return TextCodec::Locale().Decode(test::ReadBytes(dataFolder() + u"Wakuran.Log")); }

    QProcess* startProcess(const QString& program, const QStringList& args = {},
                           const QProcessEnvironment& extra = {})
    {
        auto* p = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString& key : extra.keys())
            env.insert(key, extra.value(key));
        env.insert(u"XDG_DATA_HOME"_s, dir.path(u"data"_s));
        env.insert(u"XDG_RUNTIME_DIR"_s, dir.path(u"run"_s));
        env.insert(u"HOME"_s, dir.path());
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(program, args);
        EXPECT_TRUE(p->waitForStarted(5000)) << program.toStdString();
        processes.append(p);
        return p;
    }

    // Starts Wakuran and waits for its main window. The lists and the clipboard watch
    // follow in the next turn of its event loop; copy() waits for them.
    QProcess* startWakuran(const QProcessEnvironment& extra = {})
    {
        QProcess* p = startProcess(kBin + u"/wakuran", {}, extra);
        EXPECT_TRUE(WaitFor([&] { return mainWindow() != 0; })) << "no main window";
        return p;
    }

    // A terminal that writes what it is typed into `file`; 0 when its window never shows.
    WindowId startTerminal(const QString& file)
    {
        startProcess(u"xterm"_s, {u"-u8"_s, u"-title"_s, u"target"_s, u"-e"_s, u"sh"_s, u"-c"_s, u"cat > '" + file + u"'"});
        WindowId xterm = 0;
        WaitFor([&] { return (xterm = desktop.FindTopLevelWindow(QString(), u"target"_s)) != 0; });
        return xterm;
    }

    WindowId mainWindow() { return desktop.FindTopLevelWindow(u"TF1_Main"_s, u"Wakuran4"_s); }

    // Whether the main window has handled everything that reached it within a few seconds:
    // a frozen window cannot. (How long it takes is measured by bench_desktop.)
    bool answers()
    {
        x11::ClientPing ping(x, mainWindow());
        return ping.Supported() && ping.WaitForAnswer(3s);
    }

    // Whether a window's program has handled everything sent to it so far (a click's press
    // and release, typed keys): its answer to a ping comes after them.
    bool settled(WindowId window)
    {
        x11::ClientPing ping(x, window);
        return ping.Supported() && ping.WaitForAnswer(10s);
    }

    // An area of a window once it has stopped changing (a repaint still under way).
    QImage steadyShot(WindowId window, const QRect& area)
    {
        QImage shot = Shot(window, area);
        WaitFor([&] {
            const QImage again = Shot(window, area);
            return !Differs(std::exchange(shot, again), again);
        });
        return shot;
    }

    // Clicks at `point` until `area` of the window shows the click's effect, and waits until
    // the window has handled the click. Only for clicks that may be repeated.
    bool clickUntilChanged(WindowId window, QPoint point, const QRect& area)
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (!settled(window))
                continue;
            const QImage before = steadyShot(window, area);
            ClickAt(window, point);
            if (WaitFor([&] { return Differs(Shot(window, area), before); }))
                return settled(window);
        }
        return false;
    }

    // Clicks at `point` until a list or menu drops down, presses `keys` in it, and waits
    // until it is gone and the window has handled the choice.
    bool chooseFromPopup(WindowId window, QPoint point, const QStringList& keys)
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (!desktop.BringToFront(window, 5s) || !settled(window))
                continue;
            ClickAt(window, point);
            if (!WaitFor([] { return test::ShownPopup() != 0; }))
                continue;  // (no Escape for a list that might show later: a dialog takes it for closing)
            RunTool(u"xdotool"_s, QStringList{u"key"_s, u"--delay"_s, u"100"_s} + keys);
            return WaitFor([] { return test::ShownPopup() == 0; }) && settled(window);
        }
        return false;
    }

    // The options dialog opened from the menu (オプション → 環境設定...), in front and
    // drawn; 0 when it did not show.
    WindowId openOptionsDialog()
    {
        WindowId dialog = 0;
        EXPECT_TRUE(chooseFromPopup(mainWindow(), QPoint(73, 8), {u"Down"_s, u"Return"_s}));
        EXPECT_TRUE(WaitFor([&] {
            dialog = desktop.FindTopLevelWindow(QString(), u"Wakuran動作環境設定"_s);
            return dialog != 0 && desktop.IsWindowVisible(dialog);
        }));
        return desktop.BringToFront(dialog, 5s) && settled(dialog) ? dialog : WindowId(0);
    }

    // Presses `key` (Return: the default button) on the message box that a start shows (or
    // one of that caption); true once it is gone, so that the next box of the same caption
    // is a new one.
    bool answerMessage(const QString& caption = u"確認"_s, const QString& key = u"Return"_s)
    {
        WindowId box = 0;
        if (!WaitFor([&] {
                box = desktop.FindTopLevelWindow(QString(), caption);
                return box != 0 && desktop.IsWindowVisible(box);
            }))
            return false;
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (desktop.BringToFront(box, 1s))
                RunTool(u"xdotool"_s, {u"key"_s, key});
            if (WaitFor([&] { return !desktop.IsWindowVisible(box); }, 2s)) {
                WaitFor([&] { return desktop.FindTopLevelWindow(QString(), caption) != box; });
                return true;
            }
        }
        return false;
    }

    // Copies as another program does; returns once Wakuran has taken the text in (it
    // becomes the last clipboard text), copying again while its watch is not up yet.
    void copy(const QString& text)
    {
        for (int attempt = 0; attempt < 4; ++attempt) {
            xclipCopy(text.toUtf8());
            if (WaitFor([&] { return clipboardMemo() == text; }, 5s))
                return;
        }
        ADD_FAILURE() << "Wakuran never took in " << text.left(40).toStdString();
    }

    static void xclipCopy(const QByteArray& bytes)
    {
        QProcess xclip;
        xclip.start(u"xclip"_s, {u"-selection"_s, u"clipboard"_s});
        xclip.write(bytes);
        xclip.closeWriteChannel();
        xclip.waitForFinished(5000);
    }

    QString clipboardMemo()
    {
        try {
            TDataModule1 dm([this] { return BuildConnectionString(dataFolder() + u"Wakuran.wkd", kDefaultDbPassword); });
            return LoadClipbdMemo(dm);
        } catch (...) {
            return QString();  // busy for a moment
        }
    }

    // Makes `target` the window Wakuran sends to, then double-clicks a phrase (or presses a
    // button) until something arrives in `file`. Wakuran notes the target at its next tick,
    // which nothing outside shows; a click before it sends nothing at all (so a second
    // click cannot double the text), and the next attempt gives the tick longer.
    bool sendTo(WindowId target, QPoint control, int clicks, const QString& file, qsizetype sizeBefore = 0)
    {
        for (int attempt = 1; attempt <= 5; ++attempt) {
            if (!desktop.BringToFront(target, 1s))
                continue;
            QThread::msleep(static_cast<unsigned long>(600 * attempt));  // a tick is 500 ms
            ClickAt(mainWindow(), control, clicks);
            if (WaitFor([&] { return Contents(file).size() > sizeBefore; }, 5s))
                return true;
        }
        return false;
    }

    // The phrases of the clipboard's category of today, in entry order.
    QStringList todaysPhrases() { return test::TodaysClipboardPhrases(dataFolder() + u"Wakuran.wkd"); }

    // The categories of the clipboard's dictionary, newest first.
    QStringList clipboardDays()
    {
        TDataModule1 dm([this] { return BuildConnectionString(dataFolder() + u"Wakuran.wkd", kDefaultDbPassword); });
        test::Rows rows;
        LoadCateList(dm, CateListQuery(kClipboardDicName), rows);
        return rows.items;
    }

    test::TempFolder dir;
    X11Desktop desktop;
    x11::XConnection x;
    QList<QProcess*> processes;
};

TEST_F(WakuranE2E, StartsCapturesTheClipboardAndSavesItsStateOnQuit)
{
    QProcess* wakuran = startWakuran();
    EXPECT_TRUE(QFile::exists(dataFolder() + u"Wakuran.ini"_s));
    EXPECT_TRUE(QFile::exists(dataFolder() + u"Wakuran.cnv"_s));
    EXPECT_TRUE(log().contains(u"：起動\r\n"_s));

    copy(u"最初の文"_s);
    copy(u"second"_s);
    copy(u"second"_s);
    copy(u"third 😀"_s);
    EXPECT_TRUE(WaitFor([&] { return todaysPhrases().size() >= 3; }, 3s));
    EXPECT_EQ(todaysPhrases(), QStringList({u"最初の文"_s, u"second"_s, u"third 😀"_s}));

    EXPECT_TRUE(desktop.CloseWindow(mainWindow(), 1s));
    EXPECT_TRUE(wakuran->waitForFinished(5000));
    EXPECT_TRUE(log().endsWith(u"：終了\r\n"_s));
    EXPECT_TRUE(ini().contains(u"DicPath=クリップボード"_s)) << ini().toStdString();
    EXPECT_TRUE(ini().contains(u"WindowPosition=0"_s));
}

TEST_F(WakuranE2E, SendsByTypingAndThroughTheClipboard)
{
    ProfileFile(dataFolder() + u"Wakuran.ini").WriteBool(u"Config", u"CrLf", true);
    startWakuran();
    copy(u"ab 日本語\r\ncd"_s);
    ASSERT_TRUE(WaitFor([&] { return todaysPhrases().size() == 1; }, 3s));

    // Typing into a terminal: the line break goes as Enter, and CrLf ends the last line.
    const QString typedFile = dir.path(u"typed.txt"_s);
    const WindowId xterm = startTerminal(typedFile);
    ASSERT_NE(xterm, 0u) << "no terminal";
    ASSERT_TRUE(sendTo(xterm, kFirstPhrase, 2, typedFile));
    EXPECT_TRUE(WaitFor([&] { return Contents(typedFile) == "ab 日本語\ncd\n"; }, 5s))
        << Contents(typedFile).toStdString();

    // Pasting into a Qt text window.
    const QString pastedFile = dir.path(u"pasted.txt"_s);
    startProcess(kBin + u"/wk_text_peer", {u"--out"_s, pastedFile, u"--window-title"_s, u"paste target"_s});
    WindowId peer = 0;
    ASSERT_TRUE(WaitFor([&] { return (peer = desktop.FindTopLevelWindow(QString(), u"paste target"_s)) != 0; }));
    ASSERT_TRUE(sendTo(peer, kSendThroughClipboard, 1, pastedFile));
    EXPECT_TRUE(WaitFor([&] { return Contents(pastedFile).startsWith("ab 日本語\ncd"); }, 5s))
        << Contents(pastedFile).toStdString();
    // Once a later copy is in, the paste's own notice has long been handled.
    copy(u"after the paste"_s);
    EXPECT_EQ(todaysPhrases(), QStringList({u"ab 日本語\r\ncd"_s, u"after the paste"_s})) << "our own paste is not registered";
}

TEST_F(WakuranE2E, HostileClipboardsNeitherCrashNorFreezeNorLeakSecrets)
{
    QProcess* wakuran = startWakuran();
    const WindowId window = mainWindow();
    auto responsive = [&] {
        return wakuran->state() == QProcess::Running && desktop.IsWindowVisible(window) && answers();
    };

    // A password manager's copy is neither stored nor remembered.
    copy(u"before the secret"_s);
    QProcess* secret = startProcess(kBin + u"/wk_secret_copier", {u"hunter2-secret"_s});
    secret->waitForReadyRead(5000);
    // The secret's notice comes before the next copy's, so once that one is in the secret
    // has been seen.
    copy(u"after the secret"_s);
    secret->kill();
    secret->waitForFinished(3000);
    EXPECT_EQ(todaysPhrases(), QStringList({u"before the secret"_s, u"after the secret"_s}));

    // Control characters only, a 5 MB text, a burst of twenty copies.
    copy(u"\x01\x02\x07"_s);
    copy(QString(5 * 1024 * 1024, u'x'));
    for (int i = 0; i < 20; ++i) {
        xclipCopy(QByteArray("burst ") + QByteArray::number(i));
        QThread::msleep(45);  // the pace of the burst, not a wait for anything
    }
    EXPECT_TRUE(WaitFor([&] { return clipboardMemo() == u"burst 19"_s; }));
    EXPECT_TRUE(responsive());
    const QStringList stored = todaysPhrases();
    EXPECT_TRUE(stored.contains(u"burst 19"_s)) << stored.join(u"|"_s).left(300).toStdString();
    EXPECT_FALSE(stored.join(u' ').contains(u"hunter2"_s));

    // A clipboard owner that never answers costs at most a second per read: the window
    // answers all the while.
    QProcess* mute = startProcess(kBin + u"/wk_mute_owner");
    mute->waitForReadyRead(5000);
    for (int probe = 0; probe < 4; ++probe)
        EXPECT_TRUE(responsive()) << "probe " << probe;
    mute->kill();
}

TEST_F(WakuranE2E, TheWindowKeepsAnsweringWhateverTheClipboardHolds)
{
    QProcess* wakuran = startWakuran();
    copy(u"watch is up"_s);
    auto memoSize = [&] { return clipboardMemo().size(); };

    // A 50 MB text.
    QByteArray huge;
    huge.reserve(50'000'000);
    while (huge.size() < 50'000'000 - 40)
        huge += "定型文の一行 line of a huge copy 0123\n";
    xclipCopy(huge);
    const qsizetype hugeChars = QString::fromUtf8(huge).size();
    // Asks the window again and again until `done`, counting the times it did not answer.
    auto unansweredUntil = [&](const std::function<bool()>& done, std::chrono::seconds cap) {
        int unanswered = 0;
        for (const auto until = std::chrono::steady_clock::now() + cap;
             !done() && std::chrono::steady_clock::now() < until; QThread::msleep(20))
            unanswered += answers() ? 0 : 1;
        return unanswered;
    };
    int unanswered = unansweredUntil([&] { return memoSize() == hugeChars; }, 60s);
    EXPECT_EQ(memoSize(), hugeChars) << "the huge copy was not stored";
    EXPECT_EQ(unanswered, 0) << "the window froze while the huge copy was stored";

    // A thousand owner changes a second for five seconds.
    QProcess* storm = startProcess(kBin + u"/wk_busy_owner"_s, {u"--storm"_s, u"5"_s});
    ASSERT_TRUE(storm->waitForReadyRead(5000));
    storm->readAll();
    int stormProbes = 0;
    unanswered = 0;
    while (!storm->canReadLine() && storm->state() == QProcess::Running && stormProbes < 200) {
        ++stormProbes;
        unanswered += answers() ? 0 : 1;
        storm->waitForReadyRead(50);
    }
    // The storm floods the X server as well, which now and then holds one probe up for
    // itself; a window that froze in the storm would answer none.
    EXPECT_GE(stormProbes - unanswered, 3) << "of " << stormProbes << " probes during the storm";
    EXPECT_LE(unanswered, 1) << "of " << stormProbes << " probes during the storm";
    EXPECT_TRUE(WaitFor([&] { return clipboardMemo() == u"storm end"_s; }, 30s)) << "the last copy is stored";
    storm->kill();

    // An owner that takes 600 ms over every answer: slow, but within the second each answer
    // is given, with room for a busy machine (an answer past it, to the secret mark, has
    // the text treated as secret and not stored).
    QProcess* slow = startProcess(kBin + u"/wk_busy_owner"_s, {u"--slow"_s, u"600"_s, u"slow text"_s});
    ASSERT_TRUE(slow->waitForReadyRead(5000));
    unanswered = unansweredUntil([&] { return clipboardMemo() == u"slow text"_s; }, 30s);
    EXPECT_EQ(clipboardMemo(), u"slow text"_s);
    EXPECT_EQ(unanswered, 0);
    slow->kill();
    EXPECT_EQ(wakuran->state(), QProcess::Running);
}

TEST_F(WakuranE2E, SecondStartDefersToAVisibleInstanceAndReplacesAHiddenOne)
{
    QProcess* first = startWakuran();
    QProcess* second = startProcess(kBin + u"/wakuran");
    // The second start tells the user and ends.
    ASSERT_TRUE(answerMessage());
    EXPECT_TRUE(second->waitForFinished(5000));
    EXPECT_EQ(first->state(), QProcess::Running);

    ASSERT_TRUE(settled(mainWindow()));
    ClickAt(mainWindow(), kHide);
    ASSERT_TRUE(WaitFor([&] { return !desktop.IsWindowVisible(mainWindow()); }));
    QProcess* third = startProcess(kBin + u"/wakuran");
    EXPECT_TRUE(first->waitForFinished(5000)) << "the hidden instance closes";
    EXPECT_TRUE(log().contains(u"：終了\r\n"_s));
    ASSERT_TRUE(answerMessage());
    EXPECT_TRUE(WaitFor([&] { return mainWindow() != 0 && desktop.IsWindowVisible(mainWindow()); }));
    EXPECT_EQ(third->state(), QProcess::Running);
}

TEST_F(WakuranE2E, TenStartsAtOnceLeaveOneInstanceThatStoresEachCopyOnce)
{
    QList<QProcess*> starts;
    for (int i = 0; i < 10; ++i)
        starts.append(startProcess(kBin + u"/wakuran"_s));
    auto running = [&] {
        QCoreApplication::processEvents();  // QProcess learns of an end from the event loop
        return std::count_if(starts.begin(), starts.end(), [](QProcess* p) { return p->state() == QProcess::Running; });
    };
    // Every start but one tells the user that Wakuran is running, and ends once told.
    for (const auto until = std::chrono::steady_clock::now() + 120s;
         running() > 1 && std::chrono::steady_clock::now() < until;)
        answerMessage();
    EXPECT_TRUE(WaitFor([&] { return running() == 1; }, 10s)) << running() << " instances";
    ASSERT_TRUE(WaitFor([&] { return mainWindow() != 0 && desktop.IsWindowVisible(mainWindow()); }));

    copy(u"after the race"_s);
    copy(u"and once more"_s);
    EXPECT_EQ(todaysPhrases(), QStringList({u"after the race"_s, u"and once more"_s}));
    EXPECT_EQ(clipboardDays().size(), 1) << clipboardDays().join(u' ').toStdString();
}

TEST_F(WakuranE2E, DoubleClickTypesExactlyWhileFcitx5ComposesJapanese)
{
    // The usual desktop: fcitx5 on with a Japanese engine in hiragana mode, and every Qt
    // program, Wakuran included, talking to it.
    test::PrivateInputMethod im;
    ASSERT_TRUE(im.BusRunning());
    ASSERT_TRUE(test::StartFcitx5WithAnthy(im));
    QProcessEnvironment imEnv;
    for (const QString& name : {u"DBUS_SESSION_BUS_ADDRESS"_s, u"QT_IM_MODULE"_s, u"GTK_IM_MODULE"_s, u"XMODIFIERS"_s})
        imEnv.insert(name, im.Environment().value(name));
    startWakuran(imEnv);
    const QString phrase = u"Same text テスト abc"_s;
    copy(phrase);

    const QString file = dir.path(u"typed.txt"_s);
    startProcess(kBin + u"/wk_text_peer", {u"--out"_s, file, u"--window-title"_s, u"im target"_s}, imEnv);
    WindowId target = 0;
    ASSERT_TRUE(WaitFor([&] { return (target = desktop.FindTopLevelWindow(QString(), u"im target"_s)) != 0; }));
    // The user's "ka" becomes か: the input method is on in the target.
    auto typeKa = [&] {
        desktop.BringToFront(target, 1s);
        RunTool(u"xdotool"_s, {u"type"_s, u"--delay"_s, u"40"_s, u"ka"_s});
        RunTool(u"xdotool"_s, {u"key"_s, u"Return"_s});
    };
    for (int attempt = 0; attempt < 5 && !Contents(file).endsWith("か"); ++attempt) {
        typeKa();
        WaitFor([&] { return Contents(file).endsWith("か"); }, 5s);
    }
    ASSERT_TRUE(Contents(file).endsWith("か")) << Contents(file).toStdString();
    const QByteArray before = Contents(file);

    ASSERT_TRUE(sendTo(target, kFirstPhrase, 2, file, before.size()));
    EXPECT_TRUE(WaitFor([&] { return Contents(file) == before + phrase.toUtf8(); }, 10s))
        << Contents(file).toStdString();
    EXPECT_TRUE(WaitFor([&] { return test::Fcitx5CurrentGroup(im) == u"Default"_s; }))
        << "the user's group again: " << test::Fcitx5CurrentGroup(im).toStdString();
    // Once back, the user's "ka" is composed again: the mode was kept.
    typeKa();
    EXPECT_TRUE(WaitFor([&] { return Contents(file) == before + phrase.toUtf8() + "か"; }, 10s))
        << "the input method composes again: " << Contents(file).toStdString();
}

TEST_F(WakuranE2E, ClickingAnotherDayShowsItsPhrases)
{
    {
        TDataModule1 dm([this] { return BuildConnectionString(dataFolder() + u"Wakuran.wkd", kDefaultDbPassword); });
        InsertCate(dm, {u"1"_s, u"2"_s, u"日付B"_s, u"b"_s, false});  // newest first: B, then A
        InsertCate(dm, {u"1"_s, u"3"_s, u"日付A"_s, u"a"_s, false});
        InsertStrTxt(dm, {0, u"1"_s, u"2"_s, 1, u"from day B"_s, QString(), false, false}, {});
        InsertStrTxt(dm, {0, u"1"_s, u"3"_s, 1, u"from day A"_s, QString(), false, false}, {});
    }
    // The terminal's line reaches the file with its Enter.
    ProfileFile(dataFolder() + u"Wakuran.ini").WriteBool(u"Config", u"CrLf", true);
    startWakuran();
    const QString typedFile = dir.path(u"typed.txt"_s);
    const WindowId xterm = startTerminal(typedFile);
    ASSERT_NE(xterm, 0u) << "no terminal";

    // The second row of the category list, which stands at the window's right edge: the
    // first phrase changes once its phrases are shown.
    const QSize client = ClientSize(mainWindow());
    ASSERT_TRUE(clickUntilChanged(mainWindow(), QPoint(client.width() - 66, kCategoryListTop + 22),
                                  QRect(kFirstPhrase - QPoint(36, 8), QSize(100, 16))));
    ASSERT_TRUE(sendTo(xterm, kFirstPhrase, 2, typedFile));
    EXPECT_TRUE(WaitFor([&] { return Contents(typedFile) == "from day A\n"; }, 5s)) << Contents(typedFile).toStdString();
}

TEST_F(WakuranE2E, TheStoredPlaceIsTheWindowsOuterBounds)
{
    const QString ini = dataFolder() + u"Wakuran.ini";
    test::WriteBytes(ini, "[Window]\r\nWindowLeft=100\r\nWindowTop=120\r\nWidth=300\r\nHeight=400\r\n");
    QProcess* wakuran = startWakuran();
    EXPECT_TRUE(WaitFor([&] { return OuterBounds(mainWindow()) == QRect(100, 120, 300, 400); }))
        << "outer bounds " << OuterBounds(mainWindow()).x() << ',' << OuterBounds(mainWindow()).y() << ' '
        << OuterBounds(mainWindow()).width() << 'x' << OuterBounds(mainWindow()).height();
    EXPECT_TRUE(desktop.CloseWindow(mainWindow(), 1s));
    EXPECT_TRUE(wakuran->waitForFinished(5000));
    const QString written = this->ini();
    for (const QString& line : {u"WindowLeft=100"_s, u"WindowTop=120"_s, u"Width=300"_s, u"Height=400"_s})
        EXPECT_TRUE(written.contains(line + u"\r\n"_s)) << written.toStdString();
}

TEST_F(WakuranE2E, EndingSignalsCloseAsTheCloseButtonDoes)
{
    for (const char* signal : {"TERM", "HUP", "INT"}) {
        SCOPED_TRACE(signal);
        QFile::remove(dataFolder() + u"Wakuran.ini"_s);
        QProcess* wakuran = startWakuran();
        copy(u"noted before the end"_s);
        RunTool(u"kill"_s, {u"-"_s + QString::fromLatin1(signal), QString::number(wakuran->processId())});
        ASSERT_TRUE(wakuran->waitForFinished(5000));
        EXPECT_EQ(wakuran->exitStatus(), QProcess::NormalExit);
        EXPECT_TRUE(log().endsWith(u"：終了\r\n"_s)) << log().toStdString();
        EXPECT_TRUE(ini().contains(u"DicPath=クリップボード"_s)) << ini().toStdString();
        EXPECT_TRUE(ini().contains(u"Width="_s));
        // The log is folded back, so the database file alone holds the last copy.
        EXPECT_FALSE(QFile::exists(dataFolder() + u"Wakuran.wkd-wal"_s));
    }
}

TEST_F(WakuranE2E, ALostDisplayStillLeavesTheStateSaved)
{
    // A display of its own, to be killed under the program.
    QProcess xvfb;
    QString display;
    for (int n = 150; n < 200 && display.isEmpty(); ++n) {
        if (!QFile::exists(u"/tmp/.X11-unix/X%1"_s.arg(n)) && !QFile::exists(u"/tmp/.X%1-lock"_s.arg(n)))
            display = u":%1"_s.arg(n);
    }
    ASSERT_FALSE(display.isEmpty());
    xvfb.start(u"Xvfb"_s, {display, u"-screen"_s, u"0"_s, u"800x600x24"_s, u"-nolisten"_s, u"tcp"_s});
    ASSERT_TRUE(xvfb.waitForStarted(5000));
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(u"/tmp/.X11-unix/X"_s + display.mid(1)); }));
    ASSERT_TRUE(WaitFor([&] {
        QProcess probe;
        probe.start(u"xdpyinfo"_s, {u"-display"_s, display});
        return probe.waitForFinished(5000) && probe.exitCode() == 0;
    }));

    QProcessEnvironment env;
    env.insert(u"DISPLAY"_s, display);
    QProcess* wakuran = startProcess(kBin + u"/wakuran", {}, env);
    {
        // Closed again before the display goes: Xlib ends a program whose display dies.
        X11Desktop other(display.toLatin1());
        ASSERT_TRUE(WaitFor([&] { return other.FindTopLevelWindow(u"TF1_Main"_s, u"Wakuran4"_s) != 0; }));
    }
    // Once a copy is taken in, the lists are filled and their state noted.
    ASSERT_TRUE(WaitFor([&] {
        QProcess xclip;
        xclip.start(u"xclip"_s, {u"-display"_s, display, u"-selection"_s, u"clipboard"_s});
        xclip.write("on the lost display");
        xclip.closeWriteChannel();
        xclip.waitForFinished(5000);
        return WaitFor([&] { return clipboardMemo() == u"on the lost display"_s; }, 3s);
    }));
    xvfb.kill();
    xvfb.waitForFinished(5000);
    ASSERT_TRUE(wakuran->waitForFinished(10000));
    EXPECT_TRUE(log().endsWith(u"：終了\r\n"_s)) << log().toStdString();
    EXPECT_TRUE(ini().contains(u"DicPath=クリップボード"_s)) << ini().toStdString();
    EXPECT_TRUE(ini().contains(u"WindowPosition=0"_s));
}

TEST_F(WakuranE2E, ADataFolderOfAnotherUserIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to hand the folder to another user";
    const QByteArray folder = QFile::encodeName(dataFolder());
    ASSERT_EQ(::chown(folder.constData(), 65534, 65534), 0);
    QProcess* wakuran = startProcess(kBin + u"/wakuran"_s);
    WindowId box = 0;
    ASSERT_TRUE(WaitFor([&] { return (box = desktop.FindTopLevelWindow(QString(), u"Wakuran4"_s)) != 0; }));
    EXPECT_EQ(mainWindow(), 0u) << "no main window on a folder that is not ours";
    for (int attempt = 0; attempt < 5 && wakuran->state() == QProcess::Running; ++attempt) {
        if (desktop.BringToFront(box, 1s))
            RunTool(u"xdotool"_s, {u"key"_s, u"Return"_s});
        wakuran->waitForFinished(2000);
    }
    EXPECT_EQ(wakuran->state(), QProcess::NotRunning);
    EXPECT_EQ(wakuran->exitCode(), 1);
    EXPECT_FALSE(QFile::exists(dataFolder() + u"Wakuran.Log"_s));
    ASSERT_EQ(::chown(folder.constData(), ::geteuid(), ::getegid()), 0);
}

// The maintenance dialog's controls, as points of its client area: a page's own
// coordinates are shifted by the tab bar.
QPoint OnPage(int x, int y)
{
    return QPoint(x + 3, y + 26);
}
QRect OnPage(int x, int y, int width, int height)
{
    return QRect(OnPage(x, y), QSize(width, height));
}
const QPoint kWordTab(48, 13);
const QPoint kDicTab(319, 13);
const QPoint kCateTab(419, 13);
const QRect kPageBody = OnPage(0, 0, 786, 470);  // what shows that another page is shown
const QPoint kDicList = OnPage(90, 37);       // pages 1 and 4
const QPoint kCateList = OnPage(263, 37);     // page 1
const QPoint kNewEntry = OnPage(716, 38);     // 新規登録, 新辞書作成, 新カテゴリ作成
const QRect kModeLabel = OnPage(552, 400, 224, 20);  // 新規登録 or 編集, on every page
const QRect kNameEditor = OnPage(552, 96, 224, 22);  // pages 3 and 4
const QRect kPhraseEditor = OnPage(396, 78, 377, 145);
const QPoint kSave = OnPage(605, 443);
const QPoint kCloseDialog(732, 547);

// An ending signal while a dialog is open closes the dialog as its Cancel would, so nothing
// changed in it is saved and no question is asked, and then the program as its close
// button does: the options dialog with a box unticked, and the maintenance dialog with a
// new dictionary typed and its save question on top.
TEST_F(WakuranE2E, AnEndingSignalClosesOpenDialogsAsCancelAndThenTheProgram)
{
    const auto openMaintenance = [&] {
        WindowId dialog = 0;
        for (int attempt = 0; attempt < 5 && !dialog; ++attempt) {
            if (!desktop.BringToFront(mainWindow(), 5s))
                continue;
            ClickAt(mainWindow(), QPoint(141, 35));  // 辞
            WaitFor([&] { return (dialog = desktop.FindTopLevelWindow(QString(), u"Wakuran登録語メンテナンス"_s)) != 0; });
        }
        return dialog != 0 && WaitFor([&] { return desktop.IsWindowVisible(dialog); })
                && desktop.BringToFront(dialog, 5s) && settled(dialog)
            ? dialog
            : WindowId(0);
    };
    const auto visibleWindowsTitled = [&](const QString& title) {
        int count = 0;
        const QStringList ids = RunTool(u"xdotool"_s, {u"search"_s, u"--name"_s, u"^"_s + title + u"$"_s})
                                    .split(u'\n', Qt::SkipEmptyParts);
        for (const QString& id : ids)
            count += desktop.IsWindowVisible(id.toULong()) ? 1 : 0;
        return count;
    };
    for (const QByteArray which : {"options", "file dialog", "maintenance"}) {
        SCOPED_TRACE(which.constData());
        QFile::remove(dataFolder() + u"Wakuran.ini"_s);
        QProcess* wakuran = startWakuran();
        copy(u"noted before the end"_s);
        if (which == "options" || which == "file dialog") {
            const WindowId dialog = openOptionsDialog();
            ASSERT_NE(dialog, 0u);
            ASSERT_TRUE(clickUntilChanged(dialog, QPoint(26, 94), QRect(16, 84, 20, 20)));  // 常に最前面に表示する, unticked
            if (which == "file dialog") {
                ClickAt(dialog, QPoint(453, 412));  // データをバックアップ...
                ASSERT_TRUE(WaitFor([&] { return visibleWindowsTitled(u"名前を付けて保存"_s) == 1; }));
            }
        } else {
            const WindowId dialog = openMaintenance();
            ASSERT_NE(dialog, 0u) << "the dialog did not open";
            ASSERT_TRUE(clickUntilChanged(dialog, kDicTab, kPageBody));
            ASSERT_TRUE(clickUntilChanged(dialog, kNewEntry, kModeLabel));
            const QImage empty = steadyShot(dialog, kNameEditor);
            RunTool(u"xdotool"_s, {u"type"_s, u"--delay"_s, u"30"_s, u"never saved"_s});
            ASSERT_TRUE(WaitFor([&] { return Differs(Shot(dialog, kNameEditor), empty); }) && settled(dialog));
            RunTool(u"xdotool"_s, {u"key"_s, u"Escape"_s});
            ASSERT_TRUE(WaitFor([&] { return visibleWindowsTitled(u"Wakuran登録語メンテナンス"_s) == 2; }))
                << "no save question";
        }
        RunTool(u"kill"_s, {u"-TERM"_s, QString::number(wakuran->processId())});
        ASSERT_TRUE(wakuran->waitForFinished(10000)) << "still running with its dialog";
        EXPECT_EQ(wakuran->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(wakuran->exitCode(), 0);
        EXPECT_TRUE(log().endsWith(u"：終了\r\n"_s)) << log().toStdString();
        EXPECT_TRUE(ini().contains(u"DicPath=クリップボード"_s)) << ini().toStdString();
        EXPECT_FALSE(ini().contains(u"StayOnTop=0"_s)) << ini().toStdString();
        EXPECT_EQ(test::ColumnOf(BuildConnectionString(dataFolder() + u"Wakuran.wkd", kDefaultDbPassword),
                                 u"SELECT Cate1Name FROM Tm_Cate1"_s),
                  QStringList{u"クリップボード"_s});
        EXPECT_FALSE(QFile::exists(dataFolder() + u"Wakuran.wkd-wal"_s));
    }
}

// Each click and key waits for the visible effect of the one before: on a busy machine the
// dialog may still be busy with the last one.
TEST_F(WakuranE2E, APhraseWrittenInTheMaintenanceDialogCanBeSentAtOnce)
{
    ProfileFile(dataFolder() + u"Wakuran.ini").WriteBool(u"Config", u"CrLf", true);
    startWakuran();
    const QString typedFile = dir.path(u"typed.txt"_s);
    const WindowId xterm = startTerminal(typedFile);
    ASSERT_NE(xterm, 0u) << "no terminal";

    // The new terminal takes the focus when the window manager gets to it; until then a
    // window brought to the front may lose it again.
    WaitFor([&] { return desktop.ForegroundWindow().value_or(WindowInfo{}).id == xterm; });

    // The tool button 辞 opens the dialog.
    WindowId dialog = 0;
    for (int attempt = 0; attempt < 5 && !dialog; ++attempt) {
        if (!desktop.BringToFront(mainWindow(), 5s))
            continue;
        ClickAt(mainWindow(), QPoint(141, 35));
        WaitFor([&] { return (dialog = desktop.FindTopLevelWindow(QString(), u"Wakuran登録語メンテナンス"_s)) != 0; });
    }
    ASSERT_NE(dialog, 0u) << "the dialog did not open";
    ASSERT_TRUE(WaitFor([&] { return desktop.IsWindowVisible(dialog); }));
    ASSERT_TRUE(desktop.BringToFront(dialog, 5s));
    const auto stored = [this](const QString& statement) {
        try {
            return test::ColumnOf(BuildConnectionString(dataFolder() + u"Wakuran.wkd", kDefaultDbPassword), statement);
        } catch (...) {
            return QStringList();  // busy for a moment
        }
    };
    const auto showPage = [&](QPoint tab) { return clickUntilChanged(dialog, tab, kPageBody); };
    const auto pickLast = [&](QPoint list) { return chooseFromPopup(dialog, list, {u"End"_s, u"Return"_s}); };
    // 新規… switches the page to a new entry (the mode label shows it) with the editor
    // focused; the typed text must then show in the editor before anything else happens.
    const auto writeNew = [&](const QRect& editor, const QString& text) {
        if (!clickUntilChanged(dialog, kNewEntry, kModeLabel))
            return false;
        const QImage empty = steadyShot(dialog, editor);
        RunTool(u"xdotool"_s, {u"type"_s, u"--delay"_s, u"30"_s, text});
        return WaitFor([&] { return Differs(Shot(dialog, editor), empty); }) && settled(dialog);
    };

    // A dictionary …
    ASSERT_TRUE(showPage(kDicTab));
    ASSERT_TRUE(writeNew(kNameEditor, u"e2e dictionary"_s));
    ClickAt(dialog, kSave);
    ASSERT_TRUE(WaitFor([&] { return stored(u"SELECT Cate1Name FROM Tm_Cate1 WHERE Cate1CD = 2"_s) == QStringList{u"e2e dictionary"_s}; }))
        << stored(u"SELECT Cate1Name FROM Tm_Cate1"_s).join(u',').toStdString();
    // … a category in it …
    ASSERT_TRUE(showPage(kCateTab));
    ASSERT_TRUE(pickLast(kDicList));
    ASSERT_TRUE(writeNew(kNameEditor, u"e2e category"_s));
    ClickAt(dialog, kSave);
    ASSERT_TRUE(WaitFor([&] { return stored(u"SELECT Cate2Name FROM Tm_Cate2 WHERE Cate1CD = 2"_s) == QStringList{u"e2e category"_s}; }))
        << stored(u"SELECT Cate2Name FROM Tm_Cate2"_s).join(u',').toStdString();
    // … and a phrase in that.
    ASSERT_TRUE(showPage(kWordTab));
    ASSERT_TRUE(pickLast(kDicList));
    ASSERT_TRUE(pickLast(kCateList));
    ASSERT_TRUE(writeNew(kPhraseEditor, u"written in the dialog"_s));
    ClickAt(dialog, kSave);
    ASSERT_TRUE(WaitFor([&] { return stored(u"SELECT StrTxt FROM T_Str WHERE Cate1CD = 2"_s) == QStringList{u"written in the dialog"_s}; }))
        << stored(u"SELECT StrTxt FROM T_Str"_s).join(u',').toStdString();
    ASSERT_TRUE(settled(dialog));
    ClickAt(dialog, kCloseDialog);
    ASSERT_TRUE(WaitFor([&] { return !desktop.IsWindowVisible(dialog); }));

    // The main window lists the new dictionary: pick it, and send its phrase.
    const QSize client = ClientSize(mainWindow());
    ASSERT_TRUE(chooseFromPopup(mainWindow(), QPoint(client.width() - 66, kCategoryListTop - 14), {u"End"_s, u"Return"_s}));
    ASSERT_TRUE(sendTo(xterm, kFirstPhrase, 2, typedFile));
    EXPECT_TRUE(WaitFor([&] { return Contents(typedFile) == "written in the dialog\n"; }, 5s))
        << Contents(typedFile).toStdString();
}

TEST_F(WakuranE2E, TheMoveRenumberingAndVersionDialogsOpenFromTheMenu)
{
    QByteArray longLog;
    for (int i = 0; i < 250; ++i)
        longLog += "2026/12/01 9:00:00：起動\r\n";
    test::WriteBytes(dataFolder() + u"Wakuran.Log"_s, longLog);
    startWakuran();
    struct Item {
        QPoint menu;            // the menu's title in the window's client area
        QStringList keys;       // down to the item
        QString title;
    };
    const Item items[] = {
        {QPoint(73, 8), {u"Down"_s, u"Down"_s, u"Down"_s}, u"Wakuran辞書間移動"_s},
        {QPoint(73, 8), {u"Down"_s, u"Down"_s, u"Down"_s, u"Down"_s}, u"Wakuran番号順並べ替え"_s},
        {QPoint(169, 8), {u"Down"_s, u"Down"_s}, u"Wakuranバージョン情報"_s},
    };
    for (const Item& item : items) {
        SCOPED_TRACE(item.title.toStdString());
        WindowId dialog = 0;
        ASSERT_TRUE(chooseFromPopup(mainWindow(), item.menu, item.keys + QStringList{u"Return"_s}));
        WaitFor([&] { return (dialog = desktop.FindTopLevelWindow(QString(), item.title)) != 0; });
        ASSERT_NE(dialog, 0u);
        ASSERT_TRUE(WaitFor([&] { return desktop.IsWindowVisible(dialog); }));
        if (item.title == u"Wakuranバージョン情報"_s) {
            // The picture shows the log's end and trims the log to its last 100 lines.
            ClickAt(dialog, QPoint(49, 49));
            EXPECT_TRUE(WaitFor([&] { return Contents(dataFolder() + u"Wakuran.Log"_s).count('\n') == 100; }));
        }
        ASSERT_TRUE(desktop.BringToFront(dialog, 5s));
        RunTool(u"xdotool"_s, {u"key"_s, u"Escape"_s});
        ASSERT_TRUE(WaitFor([&] { return !desktop.IsWindowVisible(dialog); })) << "closed with Esc";
        EXPECT_TRUE(answers()) << "the main window is back";
    }
}

// The options dialog in the running program, driven with the pointer and keys: a change
// of environment 0 that the window follows at once and that outlives a restart; then a
// backup, a new phrase, and a restore that takes the phrase away again.
TEST_F(WakuranE2E, TheOptionsDialogChangesTheWindowAndBacksUpAndRestoresTheData)
{
    const QString title = u"Wakuran動作環境設定"_s;
    const auto openOptions = [&] { return openOptionsDialog(); };
    // A shown window of this title other than `except` (message boxes share the dialog's).
    const auto shownWindow = [&](const QString& caption, WindowId except) {
        WindowId found = 0;
        WaitFor([&] {
            const QStringList ids = RunTool(u"xdotool"_s, {u"search"_s, u"--name"_s, u"^"_s + caption + u"$"_s})
                                        .split(u'\n', Qt::SkipEmptyParts);
            for (const QString& id : ids)
                if (id.toULong() != except && desktop.IsWindowVisible(id.toULong()))
                    return (found = id.toULong()) != 0;
            return false;
        });
        return found;
    };
    const auto pressOn = [&](WindowId window, const QStringList& keys) {
        EXPECT_TRUE(desktop.BringToFront(window, 5s));
        RunTool(u"xdotool"_s, QStringList{u"key"_s, u"--delay"_s, u"100"_s} + keys);
        return WaitFor([&] { return !desktop.IsWindowVisible(window); });
    };
    // Answers a file dialog with `path` typed into its name field.
    const auto chooseFile = [&](const QString& dialogTitle, const QString& path) {
        const WindowId files = shownWindow(dialogTitle, 0);
        ASSERT_NE(files, 0u) << dialogTitle.toStdString();
        ASSERT_TRUE(desktop.BringToFront(files, 5s));
        RunTool(u"xdotool"_s, {u"key"_s, u"ctrl+a"_s});
        RunTool(u"xdotool"_s, {u"type"_s, u"--delay"_s, u"20"_s, path});
        EXPECT_TRUE(pressOn(files, {u"Return"_s}));
    };
    const auto stayOnTop = [&] {
        return RunTool(u"xprop"_s, {u"-id"_s, QString::number(mainWindow()), u"_NET_WM_STATE"_s})
            .contains(u"_NET_WM_STATE_ABOVE"_s);
    };

    // Wakuran puts itself on top when the user turns to another window.
    QProcess* wakuran = startWakuran();
    const WindowId xterm = startTerminal(dir.path(u"typed.txt"_s));
    ASSERT_NE(xterm, 0u);
    ASSERT_TRUE(desktop.BringToFront(xterm, 5s));
    ASSERT_TRUE(WaitFor(stayOnTop)) << "on top by default";
    WindowId dialog = openOptions();
    ASSERT_NE(dialog, 0u);
    ASSERT_TRUE(clickUntilChanged(dialog, QPoint(26, 94), QRect(16, 84, 20, 20)));  // 常に最前面に表示する, unticked
    ClickAt(dialog, QPoint(425, 455));    // OK
    ASSERT_TRUE(WaitFor([&] { return !desktop.IsWindowVisible(dialog); }));
    EXPECT_TRUE(WaitFor([&] { return !stayOnTop(); })) << "the window follows at once";
    EXPECT_TRUE(ini().contains(u"StayOnTop=0"_s)) << ini().toStdString();
    ASSERT_TRUE(desktop.CloseWindow(mainWindow(), 1s));
    ASSERT_TRUE(wakuran->waitForFinished(10000));
    startWakuran();
    ASSERT_TRUE(WaitFor([&] { return desktop.IsWindowVisible(mainWindow()); }));
    ASSERT_TRUE(desktop.BringToFront(mainWindow(), 5s));
    ASSERT_TRUE(desktop.BringToFront(xterm, 5s));
    EXPECT_FALSE(WaitFor(stayOnTop, 2s)) << "after a restart too";
    EXPECT_TRUE(ini().contains(u"StayOnTop=0"_s)) << ini().toStdString();

    // Back up, add a phrase, restore: the phrase is gone and the data is whole.
    const QString backup = dir.path(u"Documents/backup.wkd"_s);
    QDir().mkpath(dir.path(u"Documents"_s));
    copy(u"before the backup"_s);
    dialog = openOptions();
    ASSERT_NE(dialog, 0u);
    ClickAt(dialog, QPoint(453, 412));    // データをバックアップ...
    chooseFile(u"名前を付けて保存"_s, backup);  // Qt's own dialog, in Japanese
    ASSERT_TRUE(pressOn(shownWindow(title, dialog), {u"Return"_s})) << "バックアップが完了しました";
    EXPECT_TRUE(QFile::exists(backup));
    ASSERT_TRUE(pressOn(dialog, {u"Escape"_s}));

    copy(u"after the backup"_s);
    ASSERT_EQ(todaysPhrases(), QStringList({u"before the backup"_s, u"after the backup"_s}));
    dialog = openOptions();
    ASSERT_NE(dialog, 0u);
    ClickAt(dialog, QPoint(623, 412));    // バックアップから復元...
    chooseFile(u"開く"_s, backup);
    // The question's default is キャンセル: Tab moves to OK, Space presses it.
    ASSERT_TRUE(pressOn(shownWindow(u"上書き確認"_s, 0), {u"Tab"_s, u"space"_s}));
    ASSERT_TRUE(pressOn(shownWindow(title, dialog), {u"Return"_s})) << "復元が完了しました";
    ASSERT_TRUE(pressOn(dialog, {u"Escape"_s}));
    EXPECT_EQ(todaysPhrases(), QStringList{u"before the backup"_s});
    EXPECT_EQ(RunTool(u"sqlite3"_s, {dataFolder() + u"Wakuran.wkd"_s, u"PRAGMA integrity_check;"_s}).trimmed(), u"ok"_s);
    EXPECT_TRUE(answers()) << "the window works on the restored data";
    copy(u"after the restore"_s);
    EXPECT_EQ(todaysPhrases(), QStringList({u"before the backup"_s, u"after the restore"_s}));
}

// WakuranClean beside a running Wakuran, shown and hidden in the tray, then after it ended:
// both programs as built, the button pressed with the pointer and the question answered
// with keys, いいえ first.
TEST_F(WakuranE2E, WakuranCleanWaitsForWakuranToEndAsksThenRemovesItsData)
{
    const QString moved = dir.path(u"elsewhere/Moved.wkd"_s);
    QDir().mkpath(dir.path(u"elsewhere"_s));
    QDir().mkpath(dir.path(u"Documents"_s));
    ASSERT_TRUE(QFile::rename(dataFolder() + u"Wakuran.wkd"_s, moved));
    test::WriteBytes(dataFolder() + u"Wakuran.ini"_s, "[System]\r\nDBName=" + QFile::encodeName(moved) + "\r\n");
    test::WriteBytes(dir.path(u"Documents/Wakuran.wkd"_s), "a backup");
    QProcess* wakuran = startWakuran();
    QProcess* clean = startProcess(kBin + u"/wakuran-clean"_s);
    WindowId form = 0;
    ASSERT_TRUE(WaitFor([&] { return (form = desktop.FindTopLevelWindow(QString(), u"Wakuran4データファイル削除"_s)) != 0; }));
    ASSERT_TRUE(WaitFor([&] { return desktop.IsWindowVisible(form); }));
    const QPoint startButton(186, 210);
    const auto pressStart = [&] {
        if (!desktop.BringToFront(form, 5s) || !settled(form))
            return false;
        ClickAt(form, startButton);
        return true;
    };

    for (const bool hidden : {false, true}) {
        SCOPED_TRACE(hidden ? "Wakuran hidden in the tray" : "Wakuran shown");
        if (hidden) {
            ASSERT_TRUE(desktop.BringToFront(mainWindow(), 5s));
            ASSERT_TRUE(settled(mainWindow()));
            ClickAt(mainWindow(), kHide);
            ASSERT_TRUE(WaitFor([&] { return !desktop.IsWindowVisible(mainWindow()); }));
        }
        ASSERT_TRUE(pressStart());
        ASSERT_TRUE(answerMessage(u"WakuranClean"_s)) << "Wakuran4が動作中です。";
        EXPECT_TRUE(QFile::exists(moved));
        EXPECT_TRUE(QFile::exists(dataFolder() + u"Wakuran.ini"_s));
    }

    ASSERT_TRUE(desktop.CloseWindow(mainWindow(), 1s));
    ASSERT_TRUE(wakuran->waitForFinished(10000));
    // いいえ (Esc) touches nothing, and the window stays for another try.
    ASSERT_TRUE(pressStart());
    ASSERT_TRUE(answerMessage(u"WakuranClean"_s, u"Escape"_s)) << "よろしいですか？ いいえ";
    ASSERT_TRUE(settled(form));
    EXPECT_EQ(clean->state(), QProcess::Running);
    EXPECT_TRUE(desktop.IsWindowVisible(form));
    EXPECT_TRUE(QFile::exists(moved));
    EXPECT_TRUE(QFile::exists(dataFolder() + u"Wakuran.ini"_s));
    // はい (Return, the box's default) removes, and the tool says so and ends.
    ASSERT_TRUE(pressStart());
    ASSERT_TRUE(answerMessage(u"WakuranClean"_s)) << "よろしいですか？ はい";
    ASSERT_TRUE(answerMessage(u"WakuranClean"_s)) << "削除しました。";
    ASSERT_TRUE(clean->waitForFinished(5000)) << "the tool ends with its window";
    EXPECT_EQ(clean->exitCode(), 0);
    EXPECT_FALSE(QFile::exists(moved));
    EXPECT_FALSE(QFileInfo::exists(dataFolder()));
    EXPECT_TRUE(QFile::exists(dir.path(u"data/Trash/files/Wakuran/Wakuran.ini"_s)));
    EXPECT_TRUE(QFile::exists(dir.path(u"data/Trash/info/Wakuran.trashinfo"_s)));
    EXPECT_EQ(test::ReadBytes(dir.path(u"Documents/Wakuran.wkd"_s)), "a backup");
}

} // namespace
} // namespace wk
