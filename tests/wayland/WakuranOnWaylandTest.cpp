// Wakuran itself on a wlroots desktop (headless sway with Xwayland), or on KWin (all but
// the foot cases: foot cannot run there): its windows run on Xwayland, the programs it
// types into run natively.
#include "platform/x11/X11Desktop.h"
#include "settings/ActiveSettings.h"
#include "settings/ProfileFile.h"
#include "store/Data.h"
#include "store/DataModule.h"
#include "platform/wayland/WaylandTyping.h"
#include "tests/support/LibraryRows.h"
#include "tests/wayland/VirtualPointer.h"
#include "tests/wayland/WaylandSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <X11/Xlib.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace wk::wayland::test {
namespace {

const QString kBin = QStringLiteral(WK_BIN_DIR);
const QString kCategory = u"見本"_s;
// The first row of the phrase list, from the main window's corner (it has no frame here).
const QPoint kFirstPhrase(40, 62);
const QPoint kMaintenanceButton(141, 35);  // 辞
const QPoint kSendThroughClipboard(18, 35);  // 貼

QCoreApplication& App()
{
    static int argc = 1;
    static char name[] = "wakuran_wayland_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// Where an X window lies on the X screen, which Xwayland lays over the desktop as it is.
QPoint ScreenPosition(WindowId window)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return {};
    int x = 0;
    int y = 0;
    ::Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    XCloseDisplay(display);
    return {x, y};
}

// Clicks a control of Wakuran's window until something arrives in the target (Wakuran
// notices the target on its timer; until then a click sends nothing).
::testing::AssertionResult SendWith(VirtualPointer& pointer, WindowId main, QPoint control, int clicks,
                                    const Target& target)
{
    const qsizetype before = target.Output().size();
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (!pointer.Click(ScreenPosition(main) + control, clicks))
            return ::testing::AssertionFailure() << "the pointer could not click";
        if (WaitUntil([&] { return target.Output().size() > before; }, 3s))
            return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "nothing arrived";
}

// Double-clicks the first phrase until something arrives.
::testing::AssertionResult SendFirstPhrase(VirtualPointer& pointer, WindowId main, const Target& target)
{
    return SendWith(pointer, main, kFirstPhrase, 2, target);
}

class WakuranSession : public testing::Test {
protected:
    WakuranSession()
    {
        App();
        QDir().mkpath(dataFolder());
        QFile::copy(kBin + u"/WKDB.dat", dataFolder() + u"Wakuran.wkd");
        QFile(dataFolder() + u"Wakuran.wkd").setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    ~WakuranSession() override
    {
        if (wakuran_.state() == QProcess::Running) {
            wakuran_.terminate();
            if (!wakuran_.waitForFinished(10000))
                wakuran_.kill();
        }
    }

    QString dataFolder() const { return dir_.path() + u"/data/Wakuran/"_s; }

    // The phrases of the clipboard's category of today, in entry order.
    QStringList todaysPhrases() { return wk::test::TodaysClipboardPhrases(dataFolder() + u"Wakuran.wkd"); }

    // A phrase in a category of its own, shown in the list when Wakuran starts.
    void addPhrase(const QString& text)
    {
        TDataModule1 dm([this] { return BuildConnectionString(dataFolder() + u"Wakuran.wkd", kDefaultDbPassword); });
        TStrTxtRec rec;
        rec.DicCD = FindDicCD(dm, kClipboardDicName);
        rec.CateCD = NextCateCD(dm, rec.DicCD);
        InsertCate(dm, {rec.DicCD, rec.CateCD, kCategory, kCategory, false});
        rec.SeqNo = NextSeqNoNumber(dm, rec.DicCD, rec.CateCD);
        rec.StrTxt = text;
        InsertStrTxt(dm, rec, {});
        dm.CloseAll();
        const ProfileFile ini(dataFolder() + u"Wakuran.ini");
        ini.WriteString(u"Config", u"DicPath", kClipboardDicName);
        ini.WriteString(u"Config", u"CatePath", kCategory);
    }

    // Started, its main window shown; 0 when it never showed.
    WindowId startWakuran()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"XDG_DATA_HOME"_s, dir_.path() + u"/data"_s);
        env.insert(u"HOME"_s, dir_.path());
        wakuran_.setProcessEnvironment(env);
        wakuran_.setProcessChannelMode(QProcess::ForwardedChannels);
        wakuran_.start(kBin + u"/wakuran"_s, {});
        if (!wakuran_.waitForStarted(10000))
            return 0;
        WindowId window = 0;
        WaitUntil(
            [&] {
                window = x11_.FindTopLevelWindow(u"TF1_Main"_s, u"Wakuran4"_s);
                return window != 0 && x11_.IsWindowVisible(window);
            },
            30s);
        return window;
    }

    QTemporaryDir dir_;
    QProcess wakuran_;
    X11Desktop x11_;
};

class WakuranOnWayland : public WakuranSession, public testing::WithParamInterface<Target::Kind> {};
using WakuranOnADesktop = WakuranSession;
// What only sway offers.
using WakuranOnSway = WakuranSession;

TEST_P(WakuranOnWayland, ADoubleClickedPhraseArrivesExactlyAndTheTargetKeepsTheFocus)
{
    addPhrase(u"ab\tかな漢字😀\r\nxy"_s);
    Target target(GetParam());
    ASSERT_TRUE(target.Start());
    const WindowId main = startWakuran();
    ASSERT_NE(main, 0u) << "Wakuran's window never showed";
    VirtualPointer pointer;
    ASSERT_TRUE(pointer.IsReady()) << "the desktop offers no virtual pointer";
    // Showing the window left the keys where they were.
    ASSERT_EQ(FocusedPid(), target.Pid());

    const QByteArray expected = "ab\tかな漢字😀" + QByteArray(target.Return()) + "xy";
    ASSERT_TRUE(SendFirstPhrase(pointer, main, target));
    EXPECT_TRUE(target.Holds(expected));
    EXPECT_EQ(FocusedPid(), target.Pid()) << "clicking Wakuran took the focus from the target";

    // A second send goes to the same window, still without taking the focus.
    ASSERT_TRUE(pointer.Click(ScreenPosition(main) + kFirstPhrase, 2));
    EXPECT_TRUE(target.Holds(expected + expected));
    EXPECT_EQ(FocusedPid(), target.Pid());
}

TEST_F(WakuranOnADesktop, ADialogTakesTheFocusAndGivesItBackToTheTargetWhenItCloses)
{
    addPhrase(u"after the dialog"_s);
    Target target(Target::Kind::Gtk);
    ASSERT_TRUE(target.Start());
    const WindowId main = startWakuran();
    ASSERT_NE(main, 0u) << "Wakuran's window never showed";
    VirtualPointer pointer;
    ASSERT_TRUE(pointer.IsReady());

    // The dialog is an ordinary window: it takes the keys while it is open.
    WindowId dialog = 0;
    const auto dialogShown = [&] {
        dialog = x11_.FindTopLevelWindow(QString(), u"Wakuran登録語メンテナンス"_s);
        return dialog != 0 && x11_.IsWindowVisible(dialog);
    };
    for (int attempt = 0; attempt < 5 && !dialogShown(); ++attempt) {
        ASSERT_TRUE(pointer.Click(ScreenPosition(main) + kMaintenanceButton));
        WaitUntil(dialogShown, 5s);
    }
    ASSERT_TRUE(WaitUntil([&] { return dialogShown() && FocusedPid() == wakuran_.processId(); }, 30s))
        << "the maintenance dialog (" << dialog << ") never took the focus (focused pid " << FocusedPid()
        << ", Wakuran " << wakuran_.processId() << ", target " << target.Pid() << ")";

    // Closed as its close box would (clicks inside a dialog are the X11 tests' part).
    ASSERT_TRUE(x11_.CloseWindow(dialog, 1s) || WaitUntil([&] { return !x11_.IsWindowVisible(dialog); }, 10s))
        << "the dialog did not close";
    EXPECT_TRUE(WaitUntil([&] { return FocusedPid() == target.Pid(); }, 10s))
        << "the focus went to " << FocusedPid() << ", not back to the target";
    // The dialog was never taken for the target.
    ASSERT_TRUE(SendFirstPhrase(pointer, main, target));
    EXPECT_TRUE(target.Holds("after the dialog"));
}

TEST_F(WakuranOnADesktop, APhraseIsPastedIntoANativeWindowAndANativeCopyIsKept)
{
    addPhrase(u"貼り付け 📋 text"_s);
    Target pasteTarget(Target::Kind::Gtk);
    ASSERT_TRUE(pasteTarget.Start());
    const WindowId main = startWakuran();
    ASSERT_NE(main, 0u) << "Wakuran's window never showed";

    // 貼: the phrase goes through the clipboard and Ctrl+V.
    VirtualPointer pointer;
    ASSERT_TRUE(pointer.IsReady());
    ASSERT_TRUE(SendWith(pointer, main, kSendThroughClipboard, 1, pasteTarget));
    EXPECT_TRUE(pasteTarget.Holds("貼り付け 📋 text"));
    EXPECT_EQ(FocusedPid(), pasteTarget.Pid());

    // A window that copies once it has the focus: the history gets its copy without
    // Wakuran ever having the focus, and not our own paste.
    Target copier(Target::Kind::Gtk, Target::Copy{"ネイティブのコピー 😀\n2行目"});
    ASSERT_TRUE(copier.Start());
    ASSERT_TRUE(WaitUntil([&] { return !todaysPhrases().isEmpty(); }, 20s)) << "the copy never reached the history";
    EXPECT_EQ(todaysPhrases(), QStringList{u"ネイティブのコピー 😀\n2行目"_s});
}

TEST_F(WakuranOnSway, EscapeInTheTargetStopsTheTypingThere)
{
    QString long_;
    for (int i = 0; i < 60; ++i)
        long_ += u"あいうえおかきくけこ"_s;  // some 6 s at the pause between characters
    addPhrase(long_);
    Target target(Target::Kind::Foot);
    ASSERT_TRUE(target.Start());
    const WindowId main = startWakuran();
    ASSERT_NE(main, 0u) << "Wakuran's window never showed";
    VirtualPointer pointer;
    ASSERT_TRUE(pointer.IsReady());
    WaylandTyping user;  // the user's own keyboard
    ASSERT_TRUE(user.IsReady()) << user.Problem().toStdString();

    ASSERT_TRUE(SendFirstPhrase(pointer, main, target));
    // Escape while the phrase is typed is Wakuran's; once the typing has ended, Escape
    // reaches the terminal again (the raw terminal writes it down).
    bool reachedTarget = false;
    for (int attempt = 0; attempt < 30 && !reachedTarget; ++attempt) {
        ASSERT_EQ(user.Type({{U'\x1b', {}}}).sent, 1);
        reachedTarget = WaitUntil([&] { return target.Output().contains('\x1b'); }, 1s);
    }
    ASSERT_TRUE(reachedTarget) << "Escape never reached the terminal";
    // Nothing of the phrase follows: a mark typed now comes right after the Escapes.
    ASSERT_EQ(user.Type({{U'!', {}}}).sent, 1);
    ASSERT_TRUE(WaitUntil([&] { return target.Output().endsWith('!'); }, 10s));
    const QByteArray output = target.Output();
    const QByteArray typed = output.left(output.indexOf('\x1b'));
    const QByteArray after = output.mid(typed.size());
    EXPECT_EQ(after, QByteArray(after.size() - 1, '\x1b') + '!') << "the typing went on: " << Visible(after);
    const QByteArray full = long_.toUtf8();
    EXPECT_TRUE(full.startsWith(typed)) << Visible(typed);
    EXPECT_LT(typed.size(), full.size() / 2) << "Escape did not stop the typing";
    EXPECT_GT(typed.size(), 0);
}

INSTANTIATE_TEST_SUITE_P(Targets, WakuranOnWayland,
                         testing::Values(Target::Kind::Foot, Target::Kind::Gtk, Target::Kind::Qt),
                         [](const testing::TestParamInfo<Target::Kind>& param) {
                             switch (param.param) {
                             case Target::Kind::Foot: return "Foot";
                             case Target::Kind::Gtk: return "Gtk";
                             case Target::Kind::Qt: return "Qt";
                             case Target::Kind::Xterm: return "Xterm";
                             }
                             return "";
                         });

} // namespace
} // namespace wk::wayland::test
