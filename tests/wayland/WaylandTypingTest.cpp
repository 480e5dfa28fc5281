// Typing into native Wayland programs on a headless sway desktop. Run inside
// scripts/wayland-session.sh, which starts the desktop as an unprivileged user and runs
// this program in it; each case starts its own target window and waits until sway has
// given it the focus before typing.
#include "platform/wayland/WaylandTyping.h"
#include "tests/wayland/WaylandSupport.h"

#include <gtest/gtest.h>

#include <QScopeGuard>

#include <memory>
#include <ostream>

#include <signal.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace wk {

namespace wayland {
namespace {

using test::Chars;
using test::Target;

QByteArray WithReturnAs(QByteArray text, const char* ret)
{
    return text.replace('\r', ret);
}

struct Phrase {
    const char* name;
    QString text;             // CR is the Return key
    int keysPerKeymap;        // small ones make many keymap changes
    std::chrono::milliseconds pause;
};

const QString kMixed = u"Hello, world!\tあいう　漢字カナ😀👍é\rline 2 ~\\{}\r"_s;

QString ManyDistinct()
{
    // More distinct characters than one keymap holds, with repeats, at full speed.
    QString text;
    for (int i = 0; i < 300; ++i) {
        text += QChar(char16_t(u'一' + i * 7));
        if (i % 3 == 0)
            text += QChar(char16_t(u'あ' + i % 80));
        if (i % 40 == 39)
            text += u'\r';
    }
    return text + u"end\r"_s;
}

const std::vector<Phrase> kPhrases = {
    {"mixed, one keymap, paused as the main window types", kMixed, kKeysPerKeymap, 10ms},
    {"mixed, three keys per keymap, no pause", kMixed, 3, 0ms},
    {"one key per keymap", u"abcあ😀\r"_s, 1, 0ms},
    {"the same character many times", QString(200, u'ア') + u'\r', kKeysPerKeymap, 0ms},
    {"more distinct characters than a keymap holds", ManyDistinct(), kKeysPerKeymap, 0ms},
};

void ExpectPhrasesArrive(Target::Kind kind)
{
    for (const Phrase& phrase : kPhrases) {
        SCOPED_TRACE(phrase.name);
        Target target(kind);
        ASSERT_TRUE(target.Start());
        // A new keyboard for each: its first character must arrive as well.
        WaylandTyping typing(nullptr, phrase.keysPerKeymap);
        ASSERT_TRUE(typing.IsReady()) << typing.Problem().toStdString();
        const QList<TypedChar> chars = Chars(phrase.text, phrase.pause);
        EXPECT_EQ(typing.Type(chars), (TypingResult{int(chars.size()), 0, TypingResult::Stop::Completed}));
        EXPECT_TRUE(target.Holds(WithReturnAs(phrase.text.toUtf8(), target.Return())));
    }
}

class WaylandTypingTest : public ::testing::Test {
protected:
    // The headless desktop has no keyboard of its own, and a seat without one offers none
    // to the windows: they would ask for one only when the first virtual keyboard appears,
    // and lose the keys sent before their request arrives. A keyboard kept for the whole
    // run stands in for the user's, which every real desktop has.
    static void SetUpTestSuite()
    {
        if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            seatKeyboard_ = std::make_unique<WaylandTyping>();
    }
    static void TearDownTestSuite() { seatKeyboard_.reset(); }

    void SetUp() override
    {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            << "no Wayland desktop: run this program through scripts/wayland-session.sh";
        ASSERT_TRUE(seatKeyboard_ && seatKeyboard_->IsReady()) << seatKeyboard_->Problem().toStdString();
    }

private:
    static inline std::unique_ptr<WaylandTyping> seatKeyboard_;
};

TEST_F(WaylandTypingTest, FootGetsEveryCharacterExactly)
{
    ExpectPhrasesArrive(Target::Kind::Foot);
}

TEST_F(WaylandTypingTest, FootGetsTheSpecialKeysAndNotWhatNoKeyCarries)
{
    Target target(Target::Kind::Foot);
    ASSERT_TRUE(target.Start());
    WaylandTyping typing;
    ASSERT_TRUE(typing.IsReady()) << typing.Problem().toStdString();
    // Controls other than Tab, CR, LF, Backspace and Escape, and lone surrogates, have no key.
    const QList<TypedChar> chars = {{U'a', {}}, {0x01, {}}, {U'\n', {}}, {0xd800, {}}, {U'b', {}}, {0x7f, {}}};
    EXPECT_EQ(typing.Type(chars), (TypingResult{3, 3, TypingResult::Stop::Completed}));
    ASSERT_TRUE(target.Holds("a\rb"));
    EXPECT_TRUE(typing.PressKey(SpecialKey::Tab));
    EXPECT_TRUE(typing.PressKey(SpecialKey::Return));
    EXPECT_TRUE(typing.PressKey(SpecialKey::Paste));  // Ctrl+V: the terminal passes it on as ^V
    // Backspace and Escape have keys of their own; the terminal sends DEL and ESC for them.
    EXPECT_EQ(typing.Type({{U'c', {}}, {U'\b', {}}, {0x1b, {}}}).sent, 3);
    EXPECT_TRUE(target.Holds("a\rb\t\r\x16" "c\x7f\x1b"));
}

TEST_F(WaylandTypingTest, GtkWindowGetsEveryCharacterExactly)
{
    ExpectPhrasesArrive(Target::Kind::Gtk);
}

// Thousands of characters at once: the window takes them slower than they are sent, and the
// compositor would close its connection if the typing did not wait for it.
TEST_F(WaylandTypingTest, GtkWindowKeepsUpWithALongTextAtFullSpeed)
{
    QString text;
    for (int i = 0; i < 3000; ++i)
        text += QChar(char16_t(u'一' + i)) + (i % 60 == 59 ? u"\r"_s : QString());
    Target target(Target::Kind::Gtk);
    ASSERT_TRUE(target.Start());
    WaylandTyping typing;
    const QList<TypedChar> chars = Chars(text, 0ms);
    EXPECT_EQ(typing.Type(chars), (TypingResult{int(chars.size()), 0, TypingResult::Stop::Completed}));
    EXPECT_TRUE(target.Holds(WithReturnAs(text.toUtf8(), target.Return())));
    EXPECT_TRUE(target.Running());
}

// A window that stops reading (hung, or stopped here) ends the typing before the compositor
// would drop it; once it reads again it holds exactly the characters reported sent. Left
// stopped behind another window, it does not hold up a long text typed there.
TEST_F(WaylandTypingTest, GtkWindowThatStopsReadingEndsTheTypingAndHoldsUpNoOther)
{
    Target stopped(Target::Kind::Gtk);
    ASSERT_TRUE(stopped.Start());
    ASSERT_EQ(kill(pid_t(stopped.Pid()), SIGSTOP), 0);
    const auto resume = qScopeGuard([&] { kill(pid_t(stopped.Pid()), SIGCONT); });
    WaylandTyping typing;
    const QString text = QString(5000, u'あ');
    const TypingResult result = typing.Type(Chars(text, 0ms));
    EXPECT_EQ(result.stop, TypingResult::Stop::FocusLost);
    EXPECT_GT(result.sent, 0);
    EXPECT_LT(result.sent, text.size());

    Target next(Target::Kind::Foot);
    ASSERT_TRUE(next.Start());
    QString longText;
    for (int i = 0; i < 3000; ++i)
        longText += QChar(char16_t(u'a' + i % 26));
    EXPECT_EQ(typing.Type(Chars(longText, 0ms)), (TypingResult{3000, 0, TypingResult::Stop::Completed}));
    EXPECT_TRUE(next.Holds(longText.toUtf8()));

    kill(pid_t(stopped.Pid()), SIGCONT);
    EXPECT_TRUE(stopped.Holds(text.left(result.sent).toUtf8()));
    EXPECT_TRUE(stopped.Running());
}

// Ctrl+V pastes in the toolkits' windows: a GTK or Qt window's copy, pasted into another.
TEST_F(WaylandTypingTest, GtkAndQtWindowsPasteOnCtrlV)
{
    for (Target::Kind kind : {Target::Kind::Gtk, Target::Kind::Qt}) {
        SCOPED_TRACE(kind == Target::Kind::Gtk ? "GTK" : "Qt");
        Target copier(Target::Kind::Gtk, Target::Copy{"コピー copied"});
        ASSERT_TRUE(copier.Start());  // it copies once it has the focus
        Target paste(kind);
        ASSERT_TRUE(paste.Start());
        WaylandTyping typing;
        ASSERT_TRUE(typing.PressKey(SpecialKey::Paste));
        EXPECT_TRUE(paste.Holds("コピー copied"));
    }
}

TEST_F(WaylandTypingTest, QtWindowGetsEveryCharacterExactly)
{
    ExpectPhrasesArrive(Target::Kind::Qt);
}

} // namespace
} // namespace wayland
} // namespace wk
