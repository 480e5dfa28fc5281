/*
 * Runs the desktop's window queries and actions against real programs on an X display. Each test
 * starts an xterm, a peer program or both, takes the window id from the returned Client and
 * compares what the desktop reports with it. Windows are activated and minimized from outside with
 * xdotool, so the answers depend on the window manager having acted. Where that takes effect
 * later, WaitUntil polls for it and keeps Qt's event loop running meanwhile.
 */
#include "platform/x11/WindowQueries.h"
#include "platform/x11/XConnection.h"
#include "tests/x11/X11Support.h"

#include <QFile>
#include <QWidget>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace wk::test {
namespace {

// A test's clients are locals of its body, so their programs are killed before the fixture's
// folder and desktop are destroyed.
class OtherWindows : public testing::Test {
protected:
    X11Desktop desktop;
    TempFolder dir;
};

TEST_F(OtherWindows, AShownInstanceIsFoundRaisedEvenWhenMinimizedAndClosed)
{
    auto peer = StartPeer(desktop, dir, u"TF1_Main"_s, u"Wakuran4"_s);
    ASSERT_NE(peer->window, 0u);
    auto other = StartXterm(desktop, dir, u"WkOther"_s, u"other"_s);
    EXPECT_EQ(desktop.FindTopLevelWindow(QString(), u"Wakuran4"_s), peer->window) << "by title alone";
    // Titles are compared whole: "Wakuran" is only the beginning of "Wakuran4", so nothing matches
    // and the result is 0.
    EXPECT_EQ(desktop.FindTopLevelWindow(u"TF1_Main"_s, u"Wakuran"_s), 0u);
    EXPECT_TRUE(desktop.IsWindowVisible(peer->window));

    RunProgram(u"xdotool"_s, {u"windowminimize"_s, QString::number(peer->window)});
    // Minimizing may leave no window active at all, so an empty foreground ends the wait just as
    // another window's id does.
    ASSERT_TRUE(WaitUntil([&] {
        const auto active = desktop.ForegroundWindow();
        return !active || active->id != peer->window;
    }));
    EXPECT_TRUE(desktop.IsWindowVisible(peer->window)) << "minimized still counts as shown";
    EXPECT_TRUE(desktop.BringToFront(peer->window, 1000ms));
    EXPECT_EQ(desktop.ForegroundWindow(), (WindowInfo{peer->window, u"TF1_Main"_s, u"Wakuran4"_s}));

    EXPECT_TRUE(desktop.CloseWindow(peer->window, 1000ms));
    // Neither this nor the next check waits, so the file must exist and the window be gone by the
    // time CloseWindow returns.
    EXPECT_TRUE(QFile::exists(peer->outFile + u".closed"_s));
    EXPECT_EQ(desktop.FindTopLevelWindow(u"TF1_Main"_s, u"Wakuran4"_s), 0u);
}

TEST_F(OtherWindows, AHiddenInstanceIsFoundNotVisibleAndClosed)
{
    // With --hidden, StartPeer waits only until the window can be found; waiting for it to become
    // visible would run into the 30 second cap.
    auto peer = StartPeer(desktop, dir, u"TF1_Main"_s, u"Wakuran4"_s, {u"--hidden"_s});
    ASSERT_NE(peer->window, 0u);
    EXPECT_FALSE(desktop.IsWindowVisible(peer->window));
    EXPECT_TRUE(desktop.CloseWindow(peer->window, 1000ms));
    EXPECT_TRUE(QFile::exists(peer->outFile + u".closed"_s));
    // The process may end a little after its window. WaitUntil runs the event loop, through which
    // QProcess notices the exit.
    EXPECT_TRUE(WaitUntil([&] { return peer->Process().state() == QProcess::NotRunning; }, 2s));
}

TEST_F(OtherWindows, ForegroundFollowsTheWindowManagerAndSkipsDesktopAndOwnWindows)
{
    auto xterm = StartXterm(desktop, dir, u"WkXterm"_s, u"日本語の窓"_s);  // a COMPOUND_TEXT title
    auto peer = StartPeer(desktop, dir, u"WkPeer"_s, u"ピア"_s);
    auto desk = StartPeer(desktop, dir, u"WkDesk"_s, u"desk"_s, {u"--desktop-type"_s});
    ASSERT_TRUE(xterm->window && peer->window && desk->window);
    auto activate = [&](WindowId w) { RunProgram(u"xdotool"_s, {u"windowactivate"_s, QString::number(w)}); };

    activate(xterm->window);
    EXPECT_TRUE(WaitUntil([&] {
        return desktop.ForegroundWindow() == WindowInfo{xterm->window, u"WkXterm"_s, u"日本語の窓"_s};
    }, 10s)) << desktop.ForegroundWindow().value_or(WindowInfo{}).title.toStdString();
    activate(peer->window);
    EXPECT_TRUE(WaitUntil([&] { return desktop.ForegroundWindow() == WindowInfo{peer->window, u"WkPeer"_s, u"ピア"_s}; }, 10s));

    // The window manager hands over the X focus first and announces the active window only
    // once the focus has arrived, which on a busy machine comes noticeably later: wait for
    // its announcement, which is what the foreground follows, not for the focus.
    x11::XConnection x;
    // Asks through a connection of its own, so the wait does not rest on ForegroundWindow, the
    // call being tested.
    const auto announced = [&](WindowId w) { return WaitUntil([&] { return x11::ActiveWindow(x) == w; }, 10s); };
    activate(desk->window);
    ASSERT_TRUE(announced(desk->window));
    EXPECT_EQ(desktop.ForegroundWindow(), std::nullopt) << "the desktop window";

    QWidget own;
    own.setWindowTitle(u"own"_s);
    own.show();
    // RunProgram keeps the event loop turning while xdotool runs, so this process can go on
    // handling events for its own window.
    activate(own.winId());
    ASSERT_TRUE(announced(own.winId()));
    EXPECT_EQ(desktop.ForegroundWindow(), std::nullopt) << "our own window";
    EXPECT_EQ(desktop.WindowTitle(xterm->window), u"日本語の窓"_s);
}

// The window manager's announcements reach the watch as they come, with nothing asked.
TEST_F(OtherWindows, TheForegroundWatchTellsOfEachActivation)
{
    auto first = StartXterm(desktop, dir, u"WkFirst"_s, u"first"_s);
    auto second = StartXterm(desktop, dir, u"WkSecond"_s, u"second"_s);
    ASSERT_TRUE(first->window && second->window);
    int told = 0;
    ASSERT_TRUE(desktop.WatchForeground([&] { ++told; }));
    // The first window comes round again at the end, so a watch that told of each window just once
    // would fail.
    for (const WindowId w : {first->window, second->window, first->window}) {
        // Counting from 0 again demands a new call for this activation. Several calls are
        // accepted, as the wait only asks for more than none.
        told = 0;
        RunProgram(u"xdotool"_s, {u"windowactivate"_s, QString::number(w)});
        EXPECT_TRUE(WaitUntil([&] { return told > 0 && desktop.ForegroundWindow().value_or(WindowInfo{}).id == w; }, 10s))
            << "told " << told << " times";
    }
}

TEST_F(OtherWindows, AVanishedWindowGivesEmptyResults)
{
    auto peer = StartPeer(desktop, dir, u"WkVanish"_s, u"vanish"_s);
    const WindowId window = peer->window;
    ASSERT_NE(window, 0u);
    peer->Kill();
    // Kill waits for the process, not for the X server to remove its window, and the checks below
    // need the window gone.
    ASSERT_TRUE(WaitUntil([&] { return desktop.FindTopLevelWindow(u"WkVanish"_s, QString()) == 0; }));
    EXPECT_FALSE(desktop.IsWindowVisible(window));
    EXPECT_FALSE(desktop.BringToFront(window, 1000ms));
    EXPECT_TRUE(desktop.CloseWindow(window, 1000ms)) << "gone already";
    EXPECT_EQ(desktop.WindowTitle(window), QString());
}

} // namespace
} // namespace wk::test
