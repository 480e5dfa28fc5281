/*
 * Runs the desktop code where its usual help is absent: on an Xvfb server without a window
 * manager, and on a display that cannot be opened. The fixture starts the server, learns its
 * display name from its output and connects a desktop to it; the same name is then handed to the
 * xterm and to the keymap snapshots, so that all of them meet on this server.
 */
#include "tests/x11/X11Support.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace wk::test {
namespace {

// An X server of its own with no window manager: no _NET_ACTIVE_WINDOW, nobody to ask.
class BareServer : public testing::Test {
protected:
    void SetUp() override
    {
        // With -displayfd 1 the server picks a free display number itself and writes it to its
        // standard output once it is ready.
        server.start(u"Xvfb"_s, {u"-displayfd"_s, u"1"_s, u"-screen"_s, u"0"_s, u"800x600x24"_s, u"-nolisten"_s, u"tcp"_s});
        ASSERT_TRUE(WaitUntil([&] { return server.canReadLine(); }, 10s)) << "Xvfb did not start";
        // An output line of "99" becomes the display name ":99".
        display = u":"_s + QString::fromLatin1(server.readLine().trimmed());
        desktop = std::make_unique<X11Desktop>(display.toLatin1());
    }
    void TearDown() override
    {
        // The xterm and the desktop connection go while their server still runs.
        client.reset();
        desktop.reset();
        server.terminate();
        server.waitForFinished(3000);
    }

    QProcess server;
    QString display;
    std::unique_ptr<X11Desktop> desktop;
    std::unique_ptr<Client> client;
    TempFolder dir;
};

TEST_F(BareServer, FocusTakesThePlaceOfTheActiveWindowAndTypingWorks)
{
    EXPECT_EQ(desktop->ForegroundWindow(), std::nullopt) << "nothing focused yet";
    EXPECT_FALSE(desktop->WatchForeground([] {})) << "no window manager to tell of changes: asked instead";
    client = StartXterm(*desktop, dir, u"WkBare"_s, u"bare"_s, display);
    ASSERT_NE(client->window, 0u);
    // Taken before any typing: whatever the typing does to the key map for characters such as 日,
    // the map must be back to this state at the end.
    const auto keymap = KeymapSnapshot(display.toLatin1());

    EXPECT_TRUE(desktop->BringToFront(client->window, 1000ms));
    EXPECT_EQ(desktop->ForegroundWindow(), (WindowInfo{client->window, u"WkBare"_s, u"bare"_s}));
    const WindowId focus = desktop->FocusedWindow();
    ASSERT_NE(focus, 0u);
    // Nine characters: abc, a space, 日本語, a tab and the emoji, which counts once although it is
    // two UTF-16 units.
    EXPECT_EQ(desktop->Type(focus, Chars(u"abc 日本語\t😀"_s, 10ms), true).sent, 9);
    EXPECT_TRUE(WaitUntil([&] { return client->Output() == "abc 日本語\t😀"; }, 3s)) << client->Output().toStdString();
    EXPECT_TRUE(WaitUntil([&] { return KeymapSnapshot(display.toLatin1()) == keymap; }, 3s));
}

TEST_F(BareServer, NoDisplayAtAllGivesEmptyResults)
{
    // Construction itself reports nothing; the failure shows in the results of the calls.
    X11Desktop none(":9999");
    EXPECT_EQ(none.ForegroundWindow(), std::nullopt);
    EXPECT_FALSE(none.WatchForeground([] {}));
    EXPECT_EQ(none.FindTopLevelWindow(u"TF1_Main"_s, u"Wakuran4"_s), 0u);
    EXPECT_FALSE(none.BringToFront(1, 100ms));
    EXPECT_EQ(none.Type(1, Chars(u"a"_s, 0ms), true).sent, 0);
    EXPECT_FALSE(none.PressKey(SpecialKey::Return));
    EXPECT_FALSE(none.IsEscapeDown());
    EXPECT_EQ(none.FocusedWindow(), 0u);
}

} // namespace
} // namespace wk::test
