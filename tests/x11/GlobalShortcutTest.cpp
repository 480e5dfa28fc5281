// A key combination taken on the whole display: what reaches Wakuran, what another program
// holding it means.
#include "platform/x11/GlobalShortcut.h"
#include "tests/x11/X11Support.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace wk::test {
namespace {

using x11::GlobalShortcut;

constexpr unsigned kCtrlAlt = GlobalShortcut::kControl | GlobalShortcut::kAlt;
// Keysyms. (Ctrl+Alt with a function key is the server's own: it switches consoles.)
constexpr quint32 kJ = 0x6a;
constexpr quint32 kK = 0x6b;

TEST(GlobalShortcut, ItsPressReachesUsWhereverTheFocusIsAndWhateverTheLocks)
{
    X11Desktop desktop;
    TempFolder dir;
    auto xterm = StartXterm(desktop, dir, u"WkShortcutTarget"_s, u"shortcut target"_s);
    ASSERT_NE(Focus(desktop, xterm->window), 0u);
    int pressed = 0;
    GlobalShortcut shortcut(QByteArray(), [&] { ++pressed; });
    ASSERT_EQ(shortcut.Take(kK, kCtrlAlt), GlobalShortcut::Taken::Yes);

    const struct {
        const char* locks;
        QStringList keys;
    } cases[] = {
        {"no lock", {}},
        {"Caps Lock", {u"Caps_Lock"_s}},
        {"Num Lock", {u"Num_Lock"_s}},
        {"both", {u"Caps_Lock"_s, u"Num_Lock"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locks);
        for (const QString& lock : c.keys)
            RunProgram(u"xdotool"_s, {u"key"_s, lock});
        const int before = pressed;
        RunProgram(u"xdotool"_s, {u"key"_s, u"ctrl+alt+k"_s});
        EXPECT_TRUE(WaitUntil([&] { return pressed == before + 1; }, 10s)) << "pressed " << pressed - before << " times";
        for (const QString& lock : c.keys)
            RunProgram(u"xdotool"_s, {u"key"_s, lock});
    }
    // A press and its release count once.
    const int before = pressed;
    RunProgram(u"xdotool"_s, {u"keydown"_s, u"ctrl+alt+k"_s});
    EXPECT_TRUE(WaitUntil([&] { return pressed == before + 1; }, 10s));
    RunProgram(u"xdotool"_s, {u"keyup"_s, u"ctrl+alt+k"_s});
    // Only the combination: the same key without it still reaches the window.
    RunProgram(u"xdotool"_s, {u"type"_s, u"k"_s});
    EXPECT_TRUE(WaitUntil([&] { return xterm->Output() == "k"; }, 10s)) << xterm->Output().toStdString();
    EXPECT_EQ(pressed, before + 1);
}

TEST(GlobalShortcut, ACombinationAnotherProgramHoldsIsRefusedUntilItLetsGo)
{
    // Each shortcut is a client of its own to the server, as another program would be.
    GlobalShortcut other(QByteArray(), [] {});
    ASSERT_EQ(other.Take(kJ, kCtrlAlt), GlobalShortcut::Taken::Yes);
    GlobalShortcut ours(QByteArray(), [] {});
    EXPECT_EQ(ours.Take(kJ, kCtrlAlt), GlobalShortcut::Taken::HeldByAnother);
    EXPECT_EQ(ours.Take(kJ, kCtrlAlt | GlobalShortcut::kShift), GlobalShortcut::Taken::Yes) << "another combination is free";
    other.Release();
    EXPECT_EQ(ours.Take(kJ, kCtrlAlt), GlobalShortcut::Taken::Yes);
    EXPECT_EQ(other.Take(kJ, kCtrlAlt), GlobalShortcut::Taken::HeldByAnother);
    EXPECT_EQ(ours.Take(0x10fffff, kCtrlAlt), GlobalShortcut::Taken::NoSuchKey);
    EXPECT_EQ(other.Take(kJ, kCtrlAlt), GlobalShortcut::Taken::Yes) << "a refused take let go of the one before";
}

} // namespace
} // namespace wk::test
