// Typing into native Wayland programs on a headless sway desktop. Run inside
// scripts/wayland-session.sh, which starts the desktop as an unprivileged user and runs
// this program in it; each case starts its own target window and waits until sway has
// given it the focus before typing.
#include "platform/wayland/WaylandTyping.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace wk::wayland {
namespace {

constexpr auto kStartCap = 30s;  // a window's start on a loaded machine
constexpr auto kTextCap = 30s;   // the typed text reaching the window's file

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds cap)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > cap.count())
            return false;
        QThread::msleep(10);
    }
    return true;
}

// The process id of the window sway gives the keyboard to, 0 for none.
qint64 FocusedPid()
{
    QProcess swaymsg;
    swaymsg.start(u"swaymsg"_s, {u"-r"_s, u"-t"_s, u"get_tree"_s});
    if (!swaymsg.waitForFinished(10000))
        return 0;
    std::function<qint64(const QJsonObject&)> find = [&](const QJsonObject& node) -> qint64 {
        if (node.value(u"focused"_s).toBool())
            return node.value(u"pid"_s).toInteger();
        for (const auto* key : {"nodes", "floating_nodes"})
            for (const QJsonValue& child : node.value(QLatin1StringView(key)).toArray())
                if (const qint64 pid = find(child.toObject()))
                    return pid;
        return 0;
    };
    return find(QJsonDocument::fromJson(swaymsg.readAllStandardOutput()).object());
}

// Controls shown as escapes, so that a failure message shows every byte.
std::string Visible(const QByteArray& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02x", unsigned(c));
                out += hex;
            } else {
                out += c;
            }
        }
    }
    return out;
}

// A window that writes what it is given to a file.
class Target {
public:
    enum class Kind { Foot, Gtk, Qt };

    explicit Target(Kind kind) : kind_(kind)
    {
        out_ = dir_.filePath(u"typed"_s);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        switch (kind) {
        case Kind::Foot:
            // Raw mode: the file holds exactly the bytes the terminal makes of the keys.
            process_.setProgram(u"foot"_s);
            process_.setArguments({u"--log-level=warning"_s, u"sh"_s, u"-c"_s, u"stty raw -echo && exec cat > \"$0\""_s, out_});
            break;
        case Kind::Gtk:
            env.insert(u"GDK_BACKEND"_s, u"wayland"_s);
            process_.setProgram(QStringLiteral(WK_GTK_PEER));
            process_.setArguments({u"--out"_s, out_});
            break;
        case Kind::Qt:
            env.insert(u"QT_QPA_PLATFORM"_s, u"wayland"_s);
            process_.setProgram(QStringLiteral(WK_QT_PEER));
            process_.setArguments({u"--out"_s, out_});
            break;
        }
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::ForwardedChannels);
    }
    ~Target()
    {
        process_.kill();
        process_.waitForFinished(5000);
    }

    // Started, shown and holding the keyboard focus; ready for keys once its file exists
    // (the terminal's shell has made it) or its window is up.
    ::testing::AssertionResult Start()
    {
        process_.start();
        if (!process_.waitForStarted(int(kStartCap.count() * 1000)))
            return ::testing::AssertionFailure() << process_.program().toStdString() << " did not start";
        const qint64 pid = process_.processId();
        if (!WaitUntil([&] { return FocusedPid() == pid; }, kStartCap))
            return ::testing::AssertionFailure() << "the window of " << process_.program().toStdString()
                                                 << " never got the focus (focused pid " << FocusedPid() << ")";
        if (kind_ == Kind::Foot && !WaitUntil([&] { return QFile::exists(out_); }, kStartCap))
            return ::testing::AssertionFailure() << "the terminal's shell never started";
        return ::testing::AssertionSuccess();
    }

    QByteArray Output() const
    {
        QFile file(out_);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Waits until the file holds `expected`.
    ::testing::AssertionResult Holds(const QByteArray& expected) const
    {
        if (!WaitUntil([&] { return Output() == expected; }, kTextCap))
            return ::testing::AssertionFailure() << "the window holds \"" << Visible(Output()) << "\"\n  instead of \""
                                                 << Visible(expected) << "\"";
        return ::testing::AssertionSuccess();
    }

private:
    Kind kind_;
    QTemporaryDir dir_;
    QString out_;
    QProcess process_;
};

QList<TypedChar> Chars(const QString& text, std::chrono::milliseconds pause)
{
    QList<TypedChar> chars;
    for (char32_t ch : text.toUcs4())
        chars.append({ch, pause});
    return chars;
}

// What the window makes of the Return key.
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

void ExpectPhrasesArrive(Target::Kind kind, const char* ret)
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
        EXPECT_TRUE(target.Holds(WithReturnAs(phrase.text.toUtf8(), ret)));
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
    ExpectPhrasesArrive(Target::Kind::Foot, "\r");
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
    EXPECT_TRUE(typing.Type({{U'c', {}}}).sent == 1);
    EXPECT_TRUE(target.Holds("a\rb\t\r\x16" "c"));
}

TEST_F(WaylandTypingTest, GtkWindowGetsEveryCharacterExactly)
{
    ExpectPhrasesArrive(Target::Kind::Gtk, "\n");
}

TEST_F(WaylandTypingTest, QtWindowGetsEveryCharacterExactly)
{
    ExpectPhrasesArrive(Target::Kind::Qt, "\n");
}

} // namespace
} // namespace wk::wayland
