#include "core/Clock.h"
#include "platform/x11/X11Desktop.h"
#include "settings/ActiveSettings.h"
#include "store/Data.h"
#include "store/datetext/DateText.h"
#include "store/datetext/RegionalSettings.h"
#include "tests/support/TestFiles.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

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

// Where the controls stand in the main window's client area.
const QPoint kFirstPhrase(40, 62);
const QPoint kSendThroughClipboard(18, 35);
const QPoint kHide(199, 35);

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
    }

    QString dataFolder() const { return dir.path(u"data/Wakuran/"_s); }
    QString ini() const { return TextCodec::Locale().decode(test::ReadBytes(dataFolder() + u"Wakuran.ini")); }
    QString log() const { return TextCodec::Locale().decode(test::ReadBytes(dataFolder() + u"Wakuran.Log")); }

    QProcess* startProcess(const QString& program, const QStringList& args = {})
    {
        auto* p = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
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

    // Starts Wakuran and waits for its main window.
    QProcess* startWakuran()
    {
        QProcess* p = startProcess(kBin + u"/wakuran");
        EXPECT_TRUE(WaitFor([&] { return mainWindow() != 0; })) << "no main window";
        QThread::msleep(300);  // the first showing fills the lists
        return p;
    }

    WindowId mainWindow() { return desktop.FindTopLevelWindow(u"TF1_Main"_s, u"Wakuran4"_s); }

    void copy(const QString& text)
    {
        QProcess xclip;
        xclip.start(u"xclip"_s, {u"-selection"_s, u"clipboard"_s});
        xclip.write(text.toUtf8());
        xclip.closeWriteChannel();
        xclip.waitForFinished(5000);
        QThread::msleep(400);
    }

    // The phrases of the clipboard's category of today, in entry order.
    QStringList todaysPhrases()
    {
        TDataModule1 dm([this] { return BuildConnectionString(dataFolder() + u"Wakuran.wkd", kDefaultDbPassword); });
        const RegionalSettings& regional = CurrentRegionalSettings();
        const QString today = FormatDateTime(regional.shortDateFormat, Now(), regional);
        struct Rows : ListTarget {
            QStringList items;
            void clear() override { items.clear(); }
            void add(const QString& item) override { items.append(item); }
            void setItem(int, const QString&) override {}
            int count() const override { return static_cast<int>(items.size()); }
            void select(int) override {}
        } rows;
        std::vector<int> autoNos;
        LoadStrList(dm, StrListQuery(kClipboardDicName, today, 9), rows, autoNos);
        return rows.items;
    }

    test::TempFolder dir;
    X11Desktop desktop;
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
    ProfileFile(dataFolder() + u"Wakuran.ini").writeBool(u"Config", u"CrLf", true);
    startWakuran();
    copy(u"ab 日本語\r\ncd"_s);
    ASSERT_TRUE(WaitFor([&] { return todaysPhrases().size() == 1; }, 3s));

    // Typing into a terminal: the line break goes as Enter, and CrLf ends the last line.
    const QString typedFile = dir.path(u"typed.txt"_s);
    startProcess(u"xterm"_s, {u"-u8"_s, u"-title"_s, u"target"_s, u"-e"_s, u"sh"_s, u"-c"_s, u"cat > '" + typedFile + u"'"});
    WindowId xterm = 0;
    ASSERT_TRUE(WaitFor([&] { return (xterm = desktop.FindTopLevelWindow(QString(), u"target"_s)) != 0; }));
    ASSERT_TRUE(desktop.BringToFront(xterm, 1s));
    QThread::msleep(700);  // a tick notes the terminal as the target
    ClickAt(mainWindow(), kFirstPhrase, 2);
    EXPECT_TRUE(WaitFor([&] { return Contents(typedFile) == "ab 日本語\ncd\n"; }, 5s))
        << Contents(typedFile).toStdString();

    // Pasting into a Qt text window.
    const QString pastedFile = dir.path(u"pasted.txt"_s);
    startProcess(kBin + u"/wk_text_peer", {u"--out"_s, pastedFile, u"--window-title"_s, u"paste target"_s});
    WindowId peer = 0;
    ASSERT_TRUE(WaitFor([&] { return (peer = desktop.FindTopLevelWindow(QString(), u"paste target"_s)) != 0; }));
    ASSERT_TRUE(desktop.BringToFront(peer, 1s));
    QThread::msleep(700);
    ClickAt(mainWindow(), kSendThroughClipboard);
    EXPECT_TRUE(WaitFor([&] { return Contents(pastedFile).startsWith("ab 日本語\ncd"); }, 5s))
        << Contents(pastedFile).toStdString();
    QThread::msleep(300);
    EXPECT_EQ(todaysPhrases().size(), 1) << "our own paste is not registered";
}

TEST_F(WakuranE2E, HostileClipboardsNeitherCrashNorFreezeNorLeakSecrets)
{
    QProcess* wakuran = startWakuran();
    const WindowId window = mainWindow();
    auto responsive = [&] {
        const auto started = std::chrono::steady_clock::now();
        RunTool(u"xdotool"_s, {u"getwindowname"_s, QString::number(window)});
        return wakuran->state() == QProcess::Running && desktop.IsWindowVisible(window)
            && std::chrono::steady_clock::now() - started < 1s;
    };

    // A password manager's copy is neither stored nor remembered.
    QProcess* secret = startProcess(kBin + u"/wk_secret_copier", {u"hunter2-secret"_s});
    secret->waitForReadyRead(5000);
    QThread::msleep(500);
    secret->kill();
    secret->waitForFinished(3000);
    EXPECT_TRUE(todaysPhrases().isEmpty());

    // Control characters only, a 5 MB text, a burst of twenty copies.
    copy(u""_s);
    copy(QString(5 * 1024 * 1024, u'x'));
    for (int i = 0; i < 20; ++i) {
        QProcess xclip;
        xclip.start(u"xclip"_s, {u"-selection"_s, u"clipboard"_s});
        xclip.write(QByteArray("burst ") + QByteArray::number(i));
        xclip.closeWriteChannel();
        xclip.waitForFinished(5000);
        QThread::msleep(45);
    }
    QThread::msleep(800);
    EXPECT_TRUE(responsive());
    const QStringList stored = todaysPhrases();
    EXPECT_TRUE(stored.contains(u"burst 19"_s)) << stored.join(u"|"_s).left(300).toStdString();
    EXPECT_FALSE(stored.join(u' ').contains(u"hunter2"_s));

    // A clipboard owner that never answers costs at most a second per read.
    QProcess* mute = startProcess(kBin + u"/wk_mute_owner");
    mute->waitForReadyRead(5000);
    QThread::msleep(1500);
    EXPECT_TRUE(responsive());
    mute->kill();
}

TEST_F(WakuranE2E, SecondStartDefersToAVisibleInstanceAndReplacesAHiddenOne)
{
    QProcess* first = startWakuran();
    QProcess* second = startProcess(kBin + u"/wakuran");
    // The second start tells the user and ends.
    QThread::msleep(1500);
    RunTool(u"xdotool"_s, {u"key"_s, u"Return"_s});
    EXPECT_TRUE(second->waitForFinished(5000));
    EXPECT_EQ(first->state(), QProcess::Running);

    ClickAt(mainWindow(), kHide);
    ASSERT_TRUE(WaitFor([&] { return !desktop.IsWindowVisible(mainWindow()); }, 3s));
    QProcess* third = startProcess(kBin + u"/wakuran");
    EXPECT_TRUE(first->waitForFinished(5000)) << "the hidden instance closes";
    EXPECT_TRUE(log().contains(u"：終了\r\n"_s));
    QThread::msleep(500);
    RunTool(u"xdotool"_s, {u"key"_s, u"Return"_s});
    EXPECT_TRUE(WaitFor([&] { return mainWindow() != 0 && desktop.IsWindowVisible(mainWindow()); }));
    EXPECT_EQ(third->state(), QProcess::Running);
}

} // namespace
} // namespace wk
