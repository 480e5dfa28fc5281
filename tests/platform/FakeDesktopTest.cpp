/*
 * Checks that the fake desktop used by other tests behaves as one session. The first test drives a
 * FakeDesktop through the interfaces of its parts and then reads the shared state: the text typed
 * and the record of calls. The second uses the keyboard and clipboard fakes alone, each with only
 * its own state set up.
 */
#include "platform/fake/FakeDesktop.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace wk {
namespace {

// Goes through UCS-4 so that a character outside the 16-bit range becomes one TypedChar and not
// two surrogate halves. The time beside each character is zero.
QList<TypedChar> Chars(const QString& text)
{
    QList<TypedChar> chars;
    for (const char32_t ch : text.toUcs4())
        chars.append({ch, 0ms});
    return chars;
}

// What a user of one part sees does not depend on whether it got that part's fake alone or
// the whole fake desktop.
TEST(FakeDesktop, ThePartsShareOneSessionAsTheRealPartsShareOneServer)
{
    FakeDesktop desktop;
    desktop.windows.append({7, u"XTerm"_s, u"shell"_s});
    desktop.focused = 7;
    // Four views of one object: what is done through one must show through the others.
    DesktopWindows& windows = desktop;
    DesktopKeyboard& keyboard = desktop;
    DesktopClipboard& clipboard = desktop;
    DesktopFiles& files = desktop;

    EXPECT_TRUE(windows.BringToFront(7, 1s));
    EXPECT_EQ(keyboard.Type(windows.FocusedWindow(), Chars(u"ab"_s), true), (TypingResult{2, 0, TypingResult::Stop::Completed}));
    clipboard.SetClipboardText(u"cd"_s);
    EXPECT_TRUE(keyboard.PressKey(SpecialKey::Paste));
    files.PlaySound(u"OK.wav"_s);

    EXPECT_EQ(desktop.typed, u"abcd"_s) << "Ctrl+V types what the clipboard part holds";
    EXPECT_EQ(desktop.calls, QStringList({u"BringToFront 7"_s, u"Type 7 ab"_s, u"SetClipboardText cd"_s,
                                          u"PressKey Paste"_s, u"PlaySound OK.wav"_s}))
        << "one record, in the order of the calls, whichever part they went to";
}

TEST(FakeDesktop, APartsFakeServesAloneWhatNeedsOnlyThatPart)
{
    FakeKeyboard keyboard;
    keyboard.focused = 3;
    DesktopKeyboard& keys = keyboard;
    // Window 3 has the focus, so typing into window 4 stops before the first character.
    EXPECT_EQ(keys.Type(4, Chars(u"x"_s), false), (TypingResult{0, 0, TypingResult::Stop::FocusLost}));
    EXPECT_EQ(keys.Type(3, Chars(u"x"_s), false), (TypingResult{1, 0, TypingResult::Stop::Completed}));
    EXPECT_EQ(keyboard.typed, u"x"_s);

    FakeClipboard clipboard;
    bool ownWrite = false;
    clipboard.WatchClipboard([&](ClipboardChange change) { ownWrite = change.ownWrite; });
    clipboard.SetClipboardText(u"memo"_s);
    // The change reaches the watcher by this call, and ownWrite can have become true only in the
    // callback.
    clipboard.DeliverClipboardChanges();
    EXPECT_TRUE(ownWrite);
    EXPECT_EQ(clipboard.OpenClipboardReader()->Read().text, u"memo"_s);
}

} // namespace
} // namespace wk
