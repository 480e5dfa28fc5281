// Following windows and typing into native Wayland programs on a headless KWin desktop. Run
// inside scripts/kde-session.sh, which starts KWin with Xwayland as an unprivileged user and
// grants this program KWin's window list and fake input (KdeRefusalTest runs without the
// grant). Each case starts its own windows and waits until KWin has activated them.
#include "platform/wayland/DataControl.h"
#include "platform/wayland/FakeInputKeys.h"
#include "platform/wayland/PlasmaWindows.h"
#include "platform/wayland/WaylandFamilies.h"
#include "tests/wayland/WaylandSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <atomic>
#include <memory>
#include <ostream>
#include <thread>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace wk {

namespace wayland {
namespace {

using test::Chars;
using test::Target;
using test::Visible;

constexpr auto kCap = 30s;

QByteArray WithReturnAs(QByteArray text, const char* ret)
{
    return text.replace('\r', ret);
}

// Runs the event loop until `done`, at most `cap`: our own copies are served from it.
bool LoopUntil(const std::function<bool()>& done, std::chrono::milliseconds cap)
{
    QElapsedTimer timer;
    timer.start();
    QTimer wake;
    wake.start(10);
    while (!done()) {
        if (timer.elapsed() > cap.count())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// The clipboard's text as another program reads it, while the event loop serves ours.
QString ClipboardText();

// Waits (running the event loop, which gives the clipboard back) until it holds `text`.
::testing::AssertionResult ClipboardHolds(const QString& text)
{
    QString last;
    if (LoopUntil([&] { return (last = ClipboardText()) == text; }, kCap))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the clipboard holds \"" << Visible(last.toUtf8()) << "\"";
}

QString ClipboardText()
{
    DataControlClipboard clipboard;
    const auto reader = clipboard.OpenReader();
    std::atomic<bool> done{false};
    ClipboardContent content;
    std::thread thread([&] {
        content = reader->Read();
        done = true;
    });
    LoopUntil([&] { return done.load(); }, kCap);
    thread.join();
    return content.text;
}

class KdeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            return;
        windows_ = std::make_unique<PlasmaWindows>();
    }
    static void TearDownTestSuite() { windows_.reset(); }

    void SetUp() override
    {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            << "no Wayland desktop: run this program through scripts/kde-session.sh";
        ASSERT_TRUE(windows_->IsReady()) << windows_->Problem().toStdString();
    }

    // The window of a process, once KWin lists it.
    static std::optional<Toplevel> WindowOf(const Target& target)
    {
        std::optional<Toplevel> found;
        test::WaitUntil([&] {
            windows_->Update();
            for (WindowId id = kFirstToplevelId; id < kFirstToplevelId + 10000 && !found; ++id)
                if (windows_->Pid(id) == target.Pid())
                    found = windows_->Find(id);
            return found.has_value();
        }, kCap);
        return found;
    }

    static inline std::unique_ptr<PlasmaWindows> windows_;
};

class KdeTypingTest : public KdeTest {};

const QString kUsersCopy = u"利用者のコピー 1"_s;

struct Phrase {
    const char* name;
    QString text;  // CR is the Return key
    std::chrono::milliseconds pause;
};

QString PrintableAscii()
{
    QString text;
    for (char16_t c = 0x20; c < 0x7f; ++c)
        text += QChar(c);
    return text;
}

const Phrase kPhrases[] = {
    {"every printable ASCII character, twice, without pause", PrintableAscii().repeated(2) + u'\r', 0ms},
    {"ASCII, Tab and Return, with the main window's pause", u"Hello, world!\tA~\\{}|\"'<>?\r2nd line\r"_s, 10ms},
    {"kana, kanji and emoji among ASCII, without pause", u"Hello\tあいう　漢字カナ😀👍é\rline 2 ~\\{}\r"_s, 0ms},
    {"pasted characters only", u"日本語の文😀"_s, 0ms},
};

// Every character arrives, through keys or pasted; the user's copy is in the clipboard again
// afterwards (a window of its own owns it, as a user's copy would be).
void ExpectPhrasesArrive(Target::Kind kind)
{
    for (const Phrase& phrase : kPhrases) {
        SCOPED_TRACE(phrase.name);
        Target copier(Target::Kind::Gtk, Target::Copy{kUsersCopy.toUtf8()});
        ASSERT_TRUE(copier.Start());  // it copies once it has the focus
        ASSERT_EQ(ClipboardText(), kUsersCopy);
        Target target(kind);
        ASSERT_TRUE(target.Start());
        FakeInputKeys keys;
        ASSERT_TRUE(keys.IsReady()) << keys.Problem().toStdString();
        const QList<TypedChar> chars = Chars(phrase.text, phrase.pause);
        EXPECT_EQ(keys.Type(chars), (TypingResult{int(chars.size()), 0, TypingResult::Stop::Completed}));
        EXPECT_TRUE(target.Holds(WithReturnAs(phrase.text.toUtf8(), target.Return())));
        EXPECT_TRUE(ClipboardHolds(kUsersCopy));
    }
}

TEST_F(KdeTypingTest, GtkWindowGetsEveryCharacterAndTheClipboardBack)
{
    ExpectPhrasesArrive(Target::Kind::Gtk);
}

TEST_F(KdeTypingTest, QtWindowGetsEveryCharacterAndTheClipboardBack)
{
    ExpectPhrasesArrive(Target::Kind::Qt);
}

// A copy the user makes between two typings, before the first one's paste was given back,
// is what the second one gives back.
TEST_F(KdeTypingTest, GtkWindowCopyMadeBetweenTwoTypingsIsKept)
{
    Target copier(Target::Kind::Gtk, Target::Copy{kUsersCopy.toUtf8()});
    ASSERT_TRUE(copier.Start());
    ASSERT_EQ(ClipboardText(), kUsersCopy);
    Target target(Target::Kind::Gtk);
    ASSERT_TRUE(target.Start());
    FakeInputKeys keys;
    ASSERT_TRUE(keys.IsReady()) << keys.Problem().toStdString();
    EXPECT_EQ(keys.Type(Chars(u"一つ目"_s, 0ms)).sent, 3);
    ASSERT_TRUE(target.Holds("一つ目"));
    // The event loop has not run: the paste still holds the clipboard when this copies.
    const QString later = u"後のコピー 2"_s;
    Target laterCopier(Target::Kind::Gtk, Target::Copy{later.toUtf8()});
    ASSERT_TRUE(laterCopier.Start());
    // Its copy, read without the event loop (the paste, served only while typing, is not).
    DataControlClipboard clipboard;
    const auto reader = clipboard.OpenReader();
    ASSERT_TRUE(test::WaitUntil([&] { return reader->Read().text == later; }, kCap)) << "the window never copied";
    EXPECT_EQ(keys.Type(Chars(u"二つ目"_s, 0ms)).sent, 3);
    EXPECT_TRUE(laterCopier.Holds("二つ目"));
    EXPECT_TRUE(ClipboardHolds(later));
}

// A terminal (on Xwayland: foot cannot run on KWin's virtual output) takes keys exactly, and
// Ctrl+V as a control character, not as a paste: a character only a paste brings ends the
// typing there, and counts nothing it did not bring.
TEST_F(KdeTypingTest, XtermGetsTheKeysAndCountsNoPasteItRefused)
{
    Target copier(Target::Kind::Gtk, Target::Copy{kUsersCopy.toUtf8()});
    ASSERT_TRUE(copier.Start());
    Target target(Target::Kind::Xterm);
    ASSERT_TRUE(target.Start());
    FakeInputKeys keys;
    ASSERT_TRUE(keys.IsReady()) << keys.Problem().toStdString();
    // Controls other than Tab, CR, LF, Backspace and Escape, and lone surrogates, have no key.
    const QList<TypedChar> plain = {{U'a', {}}, {0x01, {}}, {U'\n', {}}, {0xd800, {}}, {U'B', {}}, {U'\t', {}}};
    EXPECT_EQ(keys.Type(plain), (TypingResult{4, 2, TypingResult::Stop::Completed}));
    ASSERT_TRUE(target.Holds("a\rB\t"));
    EXPECT_TRUE(keys.PressKey(SpecialKey::Tab));
    EXPECT_TRUE(keys.PressKey(SpecialKey::Return));
    EXPECT_TRUE(keys.PressKey(SpecialKey::Paste));
    ASSERT_TRUE(target.Holds("a\rB\t\t\r\x16"));

    EXPECT_EQ(keys.Type(Chars(u"xyあいz"_s, 0ms)), (TypingResult{2, 0, TypingResult::Stop::NoKeyboard}));
    ASSERT_TRUE(target.Holds("a\rB\t\t\r\x16xy\x16"));
    // An X11 program sees no key above X11's keycodes (KWin's keymap has $ on one as well).
    const QString ascii = PrintableAscii().repeated(2);
    EXPECT_EQ(keys.Type(Chars(ascii, 0ms)), (TypingResult{int(ascii.size()), 0, TypingResult::Stop::Completed}));
    EXPECT_TRUE(target.Holds("a\rB\t\t\r\x16xy\x16" + ascii.toUtf8()));
    EXPECT_TRUE(ClipboardHolds(kUsersCopy));
}

// The check before each character ends the typing, the characters before it counted; a run
// pasted at once is checked before it.
TEST_F(KdeTypingTest, TheCheckStopsTheTypingBeforeACharacter)
{
    const QString text = u"abあい🙂c"_s;
    const struct {
        int checksAllowed;
        QString arrived;
    } cases[] = {{0, {}}, {2, u"ab"_s}, {3, u"abあい🙂"_s}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.checksAllowed);
        Target target(Target::Kind::Qt);
        ASSERT_TRUE(target.Start());
        FakeInputKeys keys;
        ASSERT_TRUE(keys.IsReady()) << keys.Problem().toStdString();
        int checks = 0;
        const auto check = [&]() -> std::optional<TypingResult::Stop> {
            if (checks++ == c.checksAllowed)
                return TypingResult::Stop::FocusLost;
            return std::nullopt;
        };
        EXPECT_EQ(keys.Type(Chars(text, 0ms), check),
                  (TypingResult{int(c.arrived.toUcs4().size()), 0, TypingResult::Stop::FocusLost}));
        // Return marks the end: nothing more came before it.
        ASSERT_TRUE(keys.PressKey(SpecialKey::Return));
        EXPECT_TRUE(target.Holds(c.arrived.toUtf8() + "\n"));
    }
}

class KdeWindowsTest : public KdeTest {};

// The window the user works in is followed by its title and class; activating another brings
// it back, and the keys then reach it.
TEST_F(KdeWindowsTest, TheActivatedWindowIsFollowedAndActivated)
{
    auto first = std::make_unique<Target>(Target::Kind::Gtk);
    ASSERT_TRUE(first->Start());
    Target second(Target::Kind::Qt);
    ASSERT_TRUE(second.Start());
    const std::optional<Toplevel> firstWindow = WindowOf(*first);
    const std::optional<Toplevel> secondWindow = WindowOf(second);
    ASSERT_TRUE(firstWindow && secondWindow);
    EXPECT_GE(firstWindow->id, kFirstToplevelId);
    EXPECT_NE(firstWindow->id, secondWindow->id);
    EXPECT_FALSE(firstWindow->title.isEmpty());
    EXPECT_FALSE(firstWindow->appId.isEmpty());

    windows_->Update();
    ASSERT_TRUE(windows_->Activated());
    EXPECT_EQ(windows_->Activated()->id, secondWindow->id);
    EXPECT_FALSE(windows_->Find(firstWindow->id)->activated);

    ASSERT_TRUE(windows_->Activate(firstWindow->id, kCap));
    EXPECT_EQ(windows_->Activated()->id, firstWindow->id);
    EXPECT_TRUE(windows_->Find(firstWindow->id)->activated);
    EXPECT_TRUE(windows_->Activate(firstWindow->id, kCap));  // already active

    FakeInputKeys keys;
    ASSERT_TRUE(keys.IsReady()) << keys.Problem().toStdString();
    EXPECT_EQ(keys.Type(Chars(u"to first 一"_s, 0ms)), (TypingResult{10, 0, TypingResult::Stop::Completed}));
    EXPECT_TRUE(first->Holds(u"to first 一"_s.toUtf8()));
    EXPECT_TRUE(second.Holds(""));

    ASSERT_TRUE(windows_->Activate(secondWindow->id, kCap));
    EXPECT_EQ(keys.Type(Chars(u"2nd"_s, 0ms)).sent, 3);
    EXPECT_TRUE(second.Holds("2nd"));

    // A closed window is gone from the list and cannot be activated.
    const WindowId gone = firstWindow->id;
    first.reset();
    EXPECT_TRUE(test::WaitUntil([&] {
        windows_->Update();
        return !windows_->Find(gone);
    }, kCap));
    EXPECT_FALSE(windows_->Activate(gone, 1s));
}

// The desktop family is found, and its parts are ready.
TEST_F(KdeWindowsTest, TheSessionOpensKwinsParts)
{
    const WaylandParts parts = OpenWaylandParts();
    EXPECT_TRUE(parts.Ready()) << parts.Problem().toStdString();
    EXPECT_NE(dynamic_cast<PlasmaWindows*>(parts.windows.get()), nullptr);
    EXPECT_NE(dynamic_cast<FakeInputKeys*>(parts.keys.get()), nullptr);
}

// Without the menu entry's grant, KWin hides both interfaces: the user is told which entry
// grants them, and nothing is sent.
TEST(KdeRefusalTest, WithoutTheGrantTheUserIsToldWhichEntryGrantsIt)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"));
    PlasmaWindows windows;
    EXPECT_TRUE(windows.IsKwin());
    EXPECT_FALSE(windows.IsReady());
    FakeInputKeys keys;
    EXPECT_FALSE(keys.IsReady());
    EXPECT_EQ(keys.Type(Chars(u"a"_s, 0ms)), (TypingResult{0, 0, TypingResult::Stop::NoKeyboard}));
    EXPECT_FALSE(keys.PressKey(SpecialKey::Return));
    for (const auto& [problem, interface] : {std::pair{windows.Problem(), "org_kde_plasma_window_management"},
                                            std::pair{keys.Problem(), "org_kde_kwin_fake_input"}}) {
        EXPECT_TRUE(problem.contains(u"許可されていません"_s)) << problem.toStdString();
        EXPECT_TRUE(problem.contains(u"org.wakuran.Wakuran.desktop"_s)) << problem.toStdString();
        EXPECT_TRUE(problem.contains(QLatin1StringView(interface))) << problem.toStdString();
    }
    const WaylandParts parts = OpenWaylandParts();
    EXPECT_FALSE(parts.Ready());
    EXPECT_EQ(parts.Problem(), windows.Problem());
}

} // namespace
} // namespace wayland
} // namespace wk

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
