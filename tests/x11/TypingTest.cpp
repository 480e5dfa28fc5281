#include "tests/x11/X11Support.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace wk::test {
namespace {

// The typing pace of the sending window.
constexpr auto kPace = 10ms;

// The programs typed into: a terminal, a Qt window, and a GTK3 window, which moves the focus
// from its top-level window to a child window of its own once it is active.
enum class Kind { Xterm, Qt, Gtk };

struct Target {
    const char* name;
    Kind kind;
};

void PrintTo(const Target& t, std::ostream* os) { *os << t.name; }

const auto kTargets = testing::Values(Target{"xterm", Kind::Xterm}, Target{"QtWindow", Kind::Qt},
                                      Target{"GtkWindow", Kind::Gtk});

std::unique_ptr<Client> StartTarget(Kind kind, Desktop& desktop, const TempFolder& dir, const QString& className,
                                    const QString& title)
{
    switch (kind) {
    case Kind::Xterm: return StartXterm(desktop, dir, className, title);
    case Kind::Qt: return StartPeer(desktop, dir, className, title);
    case Kind::Gtk: return StartGtkPeer(desktop, dir, className, title);
    }
    return nullptr;
}

class TypingInto : public testing::TestWithParam<Target> {
protected:
    std::unique_ptr<Client> Start(const QString& title)
    {
        return StartTarget(GetParam().kind, desktop, dir, u"WkTypingTarget"_s, title);
    }
    // What the client saves for a typed text: raw xterm keeps CR, a text edit makes it a line break.
    QByteArray Expected(QString text) const
    {
        if (GetParam().kind != Kind::Xterm)
            text.replace(u'\r', u'\n');
        return text.toUtf8();
    }

    X11Desktop desktop;
    TempFolder dir;
};

TEST_P(TypingInto, DeliversEveryCharacterOnceInOrderAndRestoresTheKeymap)
{
    auto client = Start(u"typing"_s);
    ASSERT_NE(client->window, 0u);
    const auto keymap = KeymapSnapshot();
    const WindowId focus = Focus(desktop, client->window);
    ASSERT_NE(focus, 0u);

    const QString text = u"Hello, World! ~`|\\{}<>\"' 日本語の定型文\tです😀\rÄé€ ｶﾅ ﾃｽﾄ 終わり"_s;
    QList<TypedChar> chars = Chars(text, kPace);
    chars.insert(5, TypedChar{0xd800, kPace});  // a lone surrogate
    chars.insert(9, TypedChar{0x01, kPace});    // a control without a key
    const TypingResult result = desktop.Type(focus, chars, true);

    EXPECT_EQ(result, (TypingResult{int(text.toUcs4().size()), 2, TypingResult::Stop::Completed}));
    EXPECT_TRUE(WaitUntil([&] { return client->Output() == Expected(text); }, 3s))
        << client->Output().toStdString();
    EXPECT_TRUE(WaitUntil([&] { return KeymapSnapshot() == keymap; }, 3s));
}

TEST_P(TypingInto, ManyDistinctCharactersWithoutPause)
{
    auto client = Start(u"fast"_s);
    ASSERT_NE(client->window, 0u);
    const WindowId focus = Focus(desktop, client->window);
    ASSERT_NE(focus, 0u);
    // More distinct characters than spare keycodes, repeated, so keycodes get reused.
    QString text;
    for (int round = 0; round < 3; ++round)
        for (char16_t ch = u'あ'; ch < u'あ' + 40; ++ch)
            text += QChar(ch);
    const TypingResult result = desktop.Type(focus, Chars(text, 0ms), false);
    EXPECT_EQ(result.sent, text.size());
    EXPECT_TRUE(WaitUntil([&] { return client->Output() == Expected(text); }, 5s))
        << client->Output().toStdString();
}

// The spare keys are cleared shortly after a typing: one that comes sooner takes them over
// as they are, and its new characters wait for the keycodes the first one pressed last.
TEST_P(TypingInto, ATypingRightAfterAnotherTakesOverItsSpareKeys)
{
    auto client = Start(u"again"_s);
    ASSERT_NE(client->window, 0u);
    const auto keymap = KeymapSnapshot();
    const WindowId focus = Focus(desktop, client->window);
    ASSERT_NE(focus, 0u);
    QString first;
    QString second = u"日本語"_s;
    for (int i = 0; i < 30; ++i) {
        first += QChar(char16_t(u'ぁ' + i));
        second += QChar(char16_t(u'ァ' + i));
    }
    second += first.left(5);
    EXPECT_EQ(desktop.Type(focus, Chars(first, kPace), true).sent, first.size());
    EXPECT_EQ(desktop.Type(focus, Chars(second, kPace), true).sent, second.size());
    EXPECT_TRUE(WaitUntil([&] { return client->Output() == Expected(first + second); }, 3s))
        << client->Output().toStdString();
    EXPECT_TRUE(WaitUntil([&] { return KeymapSnapshot() == keymap; }, 3s));
}

// Whatever is still mapped goes with the desktop, at once.
TEST_P(TypingInto, TheKeymapIsBackWhenTheDesktopGoesRightAfterATyping)
{
    auto client = Start(u"gone"_s);
    ASSERT_NE(client->window, 0u);
    const auto keymap = KeymapSnapshot();
    const QString text = u"定型文を送ります😀"_s;
    {
        X11Desktop own;
        const WindowId focus = Focus(own, client->window);
        ASSERT_NE(focus, 0u);
        EXPECT_EQ(own.Type(focus, Chars(text, kPace), true).sent, text.toUcs4().size());
    }
    EXPECT_EQ(KeymapSnapshot(), keymap);
    EXPECT_TRUE(WaitUntil([&] { return client->Output() == Expected(text); }, 3s)) << client->Output().toStdString();
}

// As the program sends a phrase: another window is active (the program's own), the target
// is brought forward, its focused window taken, and the phrase typed into it at once.
TEST_P(TypingInto, PhraseAfterPhraseEachRightAfterActivationArrivesWhole)
{
    auto client = Start(u"phrases"_s);
    auto sender = StartPeer(desktop, dir, u"WkSender"_s, u"sender"_s);
    ASSERT_NE(client->window, 0u);
    ASSERT_NE(sender->window, 0u);
    QString expected;
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(desktop.BringToFront(sender->window, 1000ms)) << "phrase " << i;
        ASSERT_TRUE(desktop.BringToFront(client->window, 500ms)) << "phrase " << i;
        const WindowId focus = desktop.FocusedWindow();
        if (GetParam().kind == Kind::Gtk) {
            EXPECT_NE(focus, client->window) << "the focus has settled on GTK's own child window, phrase " << i;
        }
        const QString phrase = u"定型文%1 phrase;"_s.arg(i);
        const TypingResult result = desktop.Type(focus, Chars(phrase, kPace), true);
        EXPECT_EQ(result, (TypingResult{int(phrase.size()), 0, TypingResult::Stop::Completed})) << "phrase " << i;
        expected += phrase;
    }
    EXPECT_TRUE(WaitUntil([&] { return client->Output() == Expected(expected); }, 5s))
        << client->Output().toStdString();
}

// Typing stops once the focus leaves the target's top-level window, and not before: every
// character typed reached one of the two windows, in order.
TEST_P(TypingInto, FocusTakenByAnotherWindowStopsTheTyping)
{
    auto client = Start(u"taken"_s);
    auto thief = StartPeer(desktop, dir, u"WkThief"_s, u"thief"_s);
    ASSERT_NE(client->window, 0u);
    ASSERT_NE(thief->window, 0u);
    const WindowId focus = Focus(desktop, client->window);
    ASSERT_NE(focus, 0u);
    QString text;
    for (int i = 0; i < 60; ++i)
        text += u"あいう abc "_s;
    // The other window takes the focus once the target has its first characters
    // (a bounded look, so that a failed test leaves nothing behind).
    QProcess taker;
    taker.start(u"sh"_s, {u"-c"_s, u"for i in $(seq 1 3000); do "
                                   "[ \"$(cat '%1' 2>/dev/null | wc -c)\" -ge 12 ] && exec xdotool windowactivate %2; "
                                   "sleep 0.01; done"_s.arg(client->outFile, QString::number(thief->window))});
    const TypingResult result = desktop.Type(focus, Chars(text, kPace), true);
    taker.waitForFinished(5000);

    EXPECT_EQ(result.stop, TypingResult::Stop::FocusLost);
    EXPECT_GE(result.sent, 4);
    EXPECT_LT(result.sent, text.size());
    const QByteArray typed = Expected(text.left(result.sent));
    EXPECT_TRUE(WaitUntil([&] { return client->Output() + thief->Output() == typed; }, 3s))
        << client->Output().toStdString() << " | " << thief->Output().toStdString() << " of " << result.sent;
}

INSTANTIATE_TEST_SUITE_P(Clients, TypingInto, kTargets, [](const auto& param) { return std::string(param.param.name); });

struct TextCase {
    const char* name;
    const char16_t* text;
    bool capsLock;
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class TextsInto : public testing::TestWithParam<std::tuple<Target, TextCase>> {
protected:
    void TearDown() override
    {
        if (CapsLockOn())
            RunProgram(u"xdotool"_s, {u"key"_s, u"Caps_Lock"_s});
    }

    X11Desktop desktop;
    TempFolder dir;
};

TEST_P(TextsInto, ArriveByteForByteAtThePaceAndLeaveKeymapAndCapsLockAsFound)
{
    const auto& [target, text] = GetParam();
    auto client = StartTarget(target.kind, desktop, dir, u"WkTextsTarget"_s, u"texts"_s);
    ASSERT_NE(client->window, 0u);
    if (text.capsLock)
        RunProgram(u"xdotool"_s, {u"key"_s, u"Caps_Lock"_s});
    ASSERT_EQ(CapsLockOn(), text.capsLock);
    const auto keymap = KeymapSnapshot();
    const WindowId focus = Focus(desktop, client->window);
    ASSERT_NE(focus, 0u);

    const QString typed = QString::fromUtf16(text.text);
    const TypingResult result = desktop.Type(focus, Chars(typed, kPace), true);

    EXPECT_EQ(result, (TypingResult{int(typed.toUcs4().size()), 0, TypingResult::Stop::Completed}));
    EXPECT_TRUE(WaitUntil([&] { return client->Output() == typed.toUtf8(); }, 3s))
        << client->Output().toStdString();
    EXPECT_TRUE(WaitUntil([&] { return KeymapSnapshot() == keymap; }, 3s));
    EXPECT_TRUE(WaitUntil([&] { return CapsLockOn() == text.capsLock; }, 3s));
}

// More distinct characters than the 19 spare keycodes of Xvfb put some on the Shift level.
INSTANTIATE_TEST_SUITE_P(Cases, TextsInto,
    testing::Combine(
        kTargets,
        testing::Values(
            TextCase{"ShiftLevelFor38Distinct", u"日本語の定型文を送信する前に対象の窓を前面へ出し入力欄を探して一文字ずつ打ち込みます改行も", false},
            TextCase{"BothLevelsMixedWithKeymapKeys", u"aあ!いBうcえ~お😀€Äéかきくけこさしすせそたちつてとなにぬねのはひふへほ Z", false},
            TextCase{"CapsLockLettersFromTheKeymap", u"Hello, World! abc XYZ 123", true},
            TextCase{"CapsLockCasedLettersOnSpareKeys", u"Ωω Σσ Жж ÄäÉé Hi", true},
            TextCase{"CapsLockWithTheShiftLevel", u"aBcΩωあいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよ", true})),
    [](const auto& param) {
        return std::string(std::get<0>(param.param).name) + "_" + std::get<1>(param.param).name;
    });

class Keys : public testing::Test {
protected:
    void TearDown() override
    {
        RunProgram(u"xdotool"_s, {u"keyup"_s, u"Escape"_s, u"ctrl"_s, u"shift"_s, u"alt"_s});
    }

    X11Desktop desktop;
    TempFolder dir;
};

TEST_F(Keys, EscapeStopsTypingAfterTheCharacterInHandAndTheKeymapIsRestored)
{
    auto client = StartPeer(desktop, dir, u"WkEscape"_s, u"escape"_s);
    const WindowId focus = Focus(desktop, client->window);
    ASSERT_NE(focus, 0u);
    const auto keymap = KeymapSnapshot();
    EXPECT_FALSE(desktop.IsEscapeDown());
    RunProgram(u"xdotool"_s, {u"keydown"_s, u"Escape"_s});
    EXPECT_TRUE(desktop.IsEscapeDown());

    const TypingResult result = desktop.Type(focus, Chars(u"日本語abc"_s, kPace), true);
    RunProgram(u"xdotool"_s, {u"keyup"_s, u"Escape"_s});
    EXPECT_FALSE(desktop.IsEscapeDown());

    EXPECT_EQ(result, (TypingResult{1, 0, TypingResult::Stop::Escape}));
    EXPECT_TRUE(WaitUntil([&] { return client->Output() == "日"; }, 2s)) << client->Output().toStdString();
    EXPECT_TRUE(WaitUntil([&] { return KeymapSnapshot() == keymap; }, 3s));
}

TEST_F(Keys, ReturnTabAndPasteReachTheFocusedWindow)
{
    auto client = StartPeer(desktop, dir, u"WkKeys"_s, u"keys"_s);
    const WindowId focus = Focus(desktop, client->window);
    ASSERT_NE(focus, 0u);
    desktop.SetClipboardText(u"貼り付け😀"_s);
    EXPECT_TRUE(desktop.PressKey(SpecialKey::Tab));
    EXPECT_TRUE(desktop.PressKey(SpecialKey::Paste));  // the peer asks our event loop for the text
    WaitUntil([&] { return client->Output().endsWith("😀"); }, 2s);
    EXPECT_TRUE(desktop.PressKey(SpecialKey::Return));
    EXPECT_EQ(desktop.Type(focus, Chars(u"x"_s, kPace), false).sent, 1);
    EXPECT_TRUE(WaitUntil([&] { return client->Output() == "\t貼り付け😀\nx"; }, 2s))
        << client->Output().toStdString();
}

TEST_F(Keys, AVanishedTargetGetsNothing)
{
    auto client = StartXterm(desktop, dir, u"WkGone"_s, u"gone"_s);
    const WindowId focus = Focus(desktop, client->window);
    ASSERT_NE(focus, 0u);
    const auto keymap = KeymapSnapshot();
    client->Kill();
    ASSERT_TRUE(WaitUntil([&] { return desktop.FindTopLevelWindow(u"WkGone"_s, QString()) == 0; }));

    EXPECT_FALSE(desktop.BringToFront(client->window, 500ms));
    EXPECT_EQ(desktop.Type(focus, Chars(u"日本"_s, kPace), true), (TypingResult{0, 0, TypingResult::Stop::FocusLost}));
    EXPECT_EQ(desktop.Type(0, Chars(u"a"_s, kPace), true), (TypingResult{0, 0, TypingResult::Stop::FocusLost}));
    EXPECT_EQ(KeymapSnapshot(), keymap);
}

// A held Ctrl or Alt would make shortcuts of the characters, a held Shift would pick the
// other level of a key (or the other case).
class HeldModifier : public Keys, public testing::WithParamInterface<const char16_t*> {};

TEST_P(HeldModifier, SendsNothingAndGivesUpWithinASecondOrSo)
{
    const QString modifier = QString::fromUtf16(GetParam());
    auto client = StartPeer(desktop, dir, u"WkHeld"_s, u"held"_s);
    const WindowId focus = Focus(desktop, client->window);
    ASSERT_NE(focus, 0u);
    RunProgram(u"xdotool"_s, {u"keydown"_s, modifier});
    QElapsedTimer timer;
    timer.start();
    const TypingResult result = desktop.Type(focus, Chars(u"ab"_s, kPace), true);
    const qint64 took = timer.elapsed();
    EXPECT_FALSE(desktop.PressKey(SpecialKey::Return));
    RunProgram(u"xdotool"_s, {u"keyup"_s, modifier});

    EXPECT_EQ(result, (TypingResult{0, 0, TypingResult::Stop::ModifiersHeld}));
    EXPECT_LT(took, 1500);
    WaitUntil([] { return false; }, 200ms);
    EXPECT_EQ(client->Output(), QByteArray());
}

TEST_P(HeldModifier, LetGoWithinASecondTypingGoesOnUnchanged)
{
    const QString modifier = QString::fromUtf16(GetParam());
    auto client = StartPeer(desktop, dir, u"WkHeld"_s, u"held"_s);
    const WindowId focus = Focus(desktop, client->window);
    ASSERT_NE(focus, 0u);
    const auto keymap = KeymapSnapshot();
    RunProgram(u"xdotool"_s, {u"keydown"_s, modifier});
    ASSERT_TRUE(QProcess::startDetached(u"sh"_s, {u"-c"_s, u"sleep 0.3; xdotool keyup "_s + modifier}));
    // Plain and Shift levels of the spare keys, and keys of the keymap with and without Shift.
    const QString text = u"aあBいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめも!"_s;
    const TypingResult result = desktop.Type(focus, Chars(text, kPace), true);

    EXPECT_EQ(result, (TypingResult{int(text.size()), 0, TypingResult::Stop::Completed}));
    EXPECT_TRUE(WaitUntil([&] { return client->Output() == text.toUtf8(); }, 3s)) << client->Output().toStdString();
    EXPECT_TRUE(WaitUntil([&] { return KeymapSnapshot() == keymap; }, 3s));
}

INSTANTIATE_TEST_SUITE_P(Modifiers, HeldModifier, testing::Values(u"ctrl", u"shift", u"alt"),
                         [](const auto& param) { return QString::fromUtf16(param.param).toStdString(); });

} // namespace
} // namespace wk::test
