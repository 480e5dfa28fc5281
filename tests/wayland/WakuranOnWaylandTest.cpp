// Wakuran itself on a wlroots desktop (headless sway with Xwayland), or on KWin (all but
// the foot cases: foot cannot run there): its windows run on Xwayland, the programs it
// types into run natively.
#include "platform/wayland/WaylandTyping.h"
#include "tests/wayland/VirtualPointer.h"
#include "tests/wayland/WakuranSession.h"
#include "tests/wayland/WaylandSupport.h"
#include "tests/x11/PrivateInputMethod.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace wk::wayland::test {
namespace {

// Clicks a control of Wakuran's window until something arrives in the target.
::testing::AssertionResult SendWith(VirtualPointer& pointer, WindowId main, QPoint control, int clicks,
                                    const Target& target)
{
    const qsizetype before = target.Output().size();
    return ClickUntil(pointer, main, control, clicks, [&] { return target.Output().size() > before; });
}

// Double-clicks the first phrase until something arrives.
::testing::AssertionResult SendFirstPhrase(VirtualPointer& pointer, WindowId main, const Target& target)
{
    return SendWith(pointer, main, kFirstPhrase, 2, target);
}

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
    ASSERT_TRUE(ClickOn(pointer, main, kFirstPhrase, 2));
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
        ASSERT_TRUE(ClickOn(pointer, main, kMaintenanceButton));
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

// The desktop tells of each newly activated window: the target follows while Wakuran's
// window rests under the pointer, with nothing of its own to do.
TEST_F(WakuranOnADesktop, EachWindowActivatedAfterTheStartBecomesTheTarget)
{
    addPhrase(u"to the newest"_s);
    const WindowId main = startWakuran();
    ASSERT_NE(main, 0u) << "Wakuran's window never showed";
    VirtualPointer pointer;
    ASSERT_TRUE(pointer.IsReady());
    Target first(Target::Kind::Gtk);
    ASSERT_TRUE(first.Start());
    ASSERT_TRUE(SendFirstPhrase(pointer, main, first));
    EXPECT_TRUE(first.Holds("to the newest"));

    Target second(Target::Kind::Qt);
    ASSERT_TRUE(second.Start());
    ASSERT_TRUE(SendFirstPhrase(pointer, main, second));
    EXPECT_TRUE(second.Holds("to the newest"));
    EXPECT_TRUE(first.Holds("to the newest")) << "the first window got the second send too";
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

// The usual Japanese desktop: fcitx5 on with anthy in hiragana, the target talking to it
// through its toolkit's module.
class WakuranWithFcitx5OnSway : public WakuranSession, public testing::WithParamInterface<Target::Kind> {};

TEST_P(WakuranWithFcitx5OnSway, ADoubleClickedPhraseArrivesExactlyAndTheInputMethodComposesAgainAfter)
{
    wk::test::PrivateInputMethod im;
    ASSERT_TRUE(im.BusRunning());
    ASSERT_TRUE(wk::test::StartFcitx5WithAnthy(im));
    const auto adopted = im.AdoptInThisProcess();  // for the target and Wakuran alike
    const QString phrase = u"Same text テスト abc\t漢字"_s;
    addPhrase(phrase);
    // The user's keyboard exists before the window does: a window asks for the keyboard
    // only once the seat has one, and would miss the first keys.
    WaylandTyping user;
    ASSERT_TRUE(user.IsReady()) << user.Problem().toStdString();
    Target target(GetParam());
    ASSERT_TRUE(target.Start());
    // The user's "ka" becomes か: the input method is on in the target (the toolkit makes
    // its input context at the first key, which may pass uncomposed).
    const auto typeKa = [&] { user.Type({{U'k', {}}, {U'a', {}}, {U'\r', {}}}); };
    for (int attempt = 0; attempt < 5 && !target.Output().endsWith("か"); ++attempt) {
        typeKa();
        WaitUntil([&] { return target.Output().endsWith("か"); }, 5s);
    }
    ASSERT_TRUE(target.Output().endsWith("か")) << Visible(target.Output());
    const QByteArray before = target.Output();

    const WindowId main = startWakuran();
    ASSERT_NE(main, 0u) << "Wakuran's window never showed";
    VirtualPointer pointer;
    ASSERT_TRUE(pointer.IsReady());
    ASSERT_TRUE(SendFirstPhrase(pointer, main, target));
    EXPECT_TRUE(target.Holds(before + phrase.toUtf8()));
    EXPECT_TRUE(WaitUntil([&] { return wk::test::Fcitx5CurrentGroup(im) == u"Default"_s; }, 10s))
        << "the user's group again: " << wk::test::Fcitx5CurrentGroup(im).toStdString();
    // Once back, the user's "ka" is composed again: the mode was kept.
    typeKa();
    EXPECT_TRUE(target.Holds(before + phrase.toUtf8() + "か"));
}

INSTANTIATE_TEST_SUITE_P(Targets, WakuranWithFcitx5OnSway, testing::Values(Target::Kind::Gtk, Target::Kind::Qt),
                         [](const testing::TestParamInfo<Target::Kind>& param) {
                             return param.param == Target::Kind::Gtk ? "Gtk" : "Qt";
                         });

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
