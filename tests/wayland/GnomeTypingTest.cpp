// Typing into native Wayland programs on a headless GNOME desktop (its compositor alone,
// with Xwayland). Run inside scripts/gnome-session.sh: with --ibus the windows use IBus
// (with anthy) and the text goes through our IBus engine, without it through the
// compositor's remote input and the clipboard. Each case starts its own window and, since
// the desktop names the focused window to no one, waits until a probe key reaches it.
#include "platform/BusThreads.h"
#include "platform/wayland/GnomeFocus.h"
#include "platform/wayland/IBusCommitKeys.h"
#include "platform/wayland/MutterRemoteKeys.h"
#include "platform/wayland/WaylandFamilies.h"
#include "tests/wayland/GnomeSupport.h"
#include "tests/wayland/WaylandSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFile>
#include <QRegularExpression>

#include <cstdio>
#include <memory>
#include <ostream>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace wk {

namespace wayland {
namespace {

using test::Chars;
using test::GnomeWindow;
using test::Visible;
using test::WaitUntil;
using test::Name;
using Kind = GnomeWindow::Kind;

constexpr auto kTextCap = 30s;
// evdev codes of the keys the probe and the composing use.
constexpr quint32 kKeyA = 30;
constexpr quint32 kKeyK = 37;
constexpr quint32 kEnter = 28;

bool WithIBus()
{
    return qgetenv("GTK_IM_MODULE") == "ibus";
}

// The text a window makes of typed text: Return is a new line.
QByteArray Typed(const QString& text)
{
    return text.toUtf8().replace('\r', '\n');
}

// The user's side of IBus: choosing the engine, as a settings panel would.
class IBusUser {
public:
    IBusUser()
    {
        QFile file(qEnvironmentVariable("IBUS_ADDRESS_FILE"));
        QString address;
        const QByteArray contents = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        for (const QByteArray& line : contents.split('\n')) {
            if (line.startsWith("IBUS_ADDRESS="))
                address = QString::fromUtf8(line.mid(13));
            else if (line.startsWith("IBUS_DAEMON_PID="))
                daemonPid_ = line.mid(16).toLongLong();
        }
        bus_.emplace(QDBusConnection::connectToPeer(address, u"ibus-user"_s));
        Call(u"org.freedesktop.DBus"_s, u"/org/freedesktop/DBus"_s, u"org.freedesktop.DBus"_s, u"Hello"_s, {});
    }
    ~IBusUser()
    {
        bus_.reset();
        QDBusConnection::disconnectFromPeer(u"ibus-user"_s);
    }

    bool SetEngine(const QString& name)
    {
        return Call(u"org.freedesktop.IBus"_s, u"/org/freedesktop/IBus"_s, u"org.freedesktop.IBus"_s,
                    u"SetGlobalEngine"_s, {name})
                   .type()
               == QDBusMessage::ReplyMessage;
    }

    QString Engine()
    {
        const QDBusMessage reply = Call(u"org.freedesktop.IBus"_s, u"/org/freedesktop/IBus"_s,
                                        u"org.freedesktop.DBus.Properties"_s, u"Get"_s,
                                        {u"org.freedesktop.IBus"_s, u"GlobalEngine"_s});
        if (reply.arguments().isEmpty())
            return {};
        QVariant value = reply.arguments().constFirst();
        while (value.metaType() == QMetaType::fromType<QDBusVariant>())
            value = value.value<QDBusVariant>().variant();
        const auto arg = value.value<QDBusArgument>();
        QString type, name;
        QVariantMap attachments;
        arg.beginStructure();
        arg >> type >> attachments >> name;
        return name;
    }

private:
    QDBusMessage Call(const QString& service, const QString& path, const QString& interface, const QString& method,
                      const QVariantList& arguments)
    {
        QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
        message.setArguments(arguments);
        return bus_->call(message, QDBus::Block, 5000);
    }

    std::optional<QDBusConnection> bus_;
    qint64 daemonPid_ = -1;

public:
    // Once IBus, its engines and `window` have handled every key sent so far.
    bool KeysHandled(qint64 window) const
    {
        return WaitUntilProcessesIdle(ProcessTree(daemonPid_), {window}, 10s);
    }
};

const QString kMixed = u"Hello, world!\tあいう　漢字カナ😀👍é\rline 2 ~\\{}\r"_s;

QString Long()
{
    // A thousand characters: kanji, kana, emoji and ASCII, with lines.
    QString text;
    for (int i = 0; i < 1000; ++i) {
        if (i % 50 == 49)
            text += u'\r';
        else if (i % 7 == 0)
            text += u"😀"_s;
        else if (i % 3 == 0)
            text += QChar(char16_t(u'あ' + i % 80));
        else if (i % 5 == 0)
            text += QChar(char16_t(u'a' + i % 26));
        else
            text += QChar(char16_t(u'一' + i));
    }
    return text;
}

struct Phrase {
    const char* name;
    QString text;
    std::chrono::milliseconds pause;
};

const std::vector<Phrase> kPhrases = {
    {"ASCII, Tab, kana, kanji, emoji and Return", kMixed, 0ms},
    {"the same, paused as the main window types", kMixed, 10ms},
    {"a thousand characters", Long(), 0ms},
};

class GnomeTypingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            << "no Wayland desktop: run this program through scripts/gnome-session.sh";
        remote_ = std::make_unique<MutterRemoteKeys>();
        ASSERT_TRUE(remote_->IsReady()) << remote_->Problem().toStdString();
    }
    std::unique_ptr<MutterRemoteKeys> remote_;
};

// The session is recognised, and the keys chosen by the input method.
TEST_F(GnomeTypingTest, TheDesktopIsRecognisedAsGnome)
{
    EXPECT_TRUE(GnomeFocus::SessionIsGnome());
    WaylandParts parts = OpenWaylandParts();
    ASSERT_TRUE(parts.Ready()) << parts.Problem().toStdString();
    const std::optional<Toplevel> active = parts.windows->Activated();
    ASSERT_TRUE(active);
    EXPECT_EQ(active->id, kFirstToplevelId);
    EXPECT_EQ(active->title, u"入力中のウィンドウ"_s);
    EXPECT_TRUE(parts.windows->Activate(kFirstToplevelId, 0ms));
    EXPECT_FALSE(parts.windows->Activate(kFirstToplevelId + 1, 0ms));
    // With IBus the text goes through it and the paste key through the remote input.
    auto* split = dynamic_cast<TextAndPasteKeys*>(parts.keys.get());
    EXPECT_EQ(split != nullptr, WithIBus());
    if (split) {
        EXPECT_NE(dynamic_cast<IBusCommitKeys*>(&split->Text()), nullptr);
        EXPECT_NE(dynamic_cast<MutterRemoteKeys*>(&split->Paste()), nullptr);
    }
    EXPECT_EQ(dynamic_cast<MutterRemoteKeys*>(parts.keys.get()) != nullptr, !WithIBus());
}

// Without IBus or the remote input, the keys say why in Japanese and send nothing.
TEST(GnomeKeysWithoutDesktopTest, TheKeysSayWhyAndSendNothing)
{
    // The session bus's address is read once per process.
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        GTEST_SKIP() << "runs outside a desktop";
    const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    const QByteArray ibus = qgetenv("IBUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/wakuran-test-bus");
    qputenv("IBUS_ADDRESS", "unix:path=/nonexistent/wakuran-test-ibus");
    std::vector<std::unique_ptr<WaylandKeys>> all;
    all.push_back(std::make_unique<IBusCommitKeys>());
    all.push_back(std::make_unique<MutterRemoteKeys>());
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
    qputenv("IBUS_ADDRESS", ibus);
    if (ibus.isEmpty())
        qunsetenv("IBUS_ADDRESS");
    for (const auto& keys : all) {
        EXPECT_FALSE(keys->IsReady());
        const QString why = keys->Problem();
        EXPECT_TRUE(why.contains(QRegularExpression(u"[\\x{3040}-\\x{30ff}\\x{4e00}-\\x{9fff}]"_s))) << why.toStdString();
        EXPECT_EQ(keys->Type(Chars(u"abc"_s)), (TypingResult{0, 0, TypingResult::Stop::NoKeyboard}));
        EXPECT_FALSE(keys->PressKey(SpecialKey::Return));
    }
}

TEST(GnomeFocusTest, ElsewhereNothingIsFollowed)
{
    GnomeFocus focus(false);
    EXPECT_FALSE(focus.IsReady());
    EXPECT_FALSE(focus.Problem().isEmpty());
    EXPECT_FALSE(focus.Activated());
    EXPECT_FALSE(focus.Activate(kFirstToplevelId, 0ms));
}

void ExpectPhrasesArrive(WaylandKeys& keys, MutterRemoteKeys& remote, Kind kind)
{
    for (const Phrase& phrase : kPhrases) {
        SCOPED_TRACE(phrase.name);
        GnomeWindow window(kind);
        ASSERT_TRUE(window.Start(remote));
        const QList<TypedChar> chars = Chars(phrase.text, phrase.pause);
        EXPECT_EQ(keys.Type(chars), (TypingResult{int(chars.size()), 0, TypingResult::Stop::Completed}));
        EXPECT_TRUE(window.Holds(Typed(phrase.text)));
    }
}

TEST_F(GnomeTypingTest, TextArrivesExactlyInGtkAndQt)
{
    std::unique_ptr<WaylandKeys> keys;
    if (WithIBus())
        keys = std::make_unique<IBusCommitKeys>();
    else
        keys = std::move(remote_), remote_ = std::make_unique<MutterRemoteKeys>();
    ASSERT_TRUE(keys->IsReady()) << keys->Problem().toStdString();
    for (Kind kind : {Kind::Gtk, Kind::Qt}) {
        SCOPED_TRACE(Name(kind));
        ExpectPhrasesArrive(*keys, *remote_, kind);
    }
}

TEST_F(GnomeTypingTest, TheSpecialKeysAndWhatNothingCarries)
{
    std::unique_ptr<WaylandKeys> keys;
    if (WithIBus())
        keys = std::make_unique<IBusCommitKeys>();
    else
        keys = std::make_unique<MutterRemoteKeys>();
    GnomeWindow window(Kind::Gtk);
    ASSERT_TRUE(window.Start(*remote_));
    const QList<TypedChar> chars = {{U'a', {}}, {0x01, {}}, {U'\n', {}}, {0xd800, {}}, {U'b', {}}};
    EXPECT_EQ(keys->Type(chars), (TypingResult{3, 2, TypingResult::Stop::Completed}));
    EXPECT_TRUE(keys->PressKey(SpecialKey::Tab));
    EXPECT_TRUE(keys->PressKey(SpecialKey::Return));
    EXPECT_TRUE(window.Holds("a\nb\t\n"));
    // A check that stops at once sends nothing.
    EXPECT_EQ(keys->Type(Chars(u"xyz"_s), [] { return TypingResult::Stop::Escape; }),
              (TypingResult{0, 0, TypingResult::Stop::Escape}));
    EXPECT_TRUE(window.Holds("a\nb\t\n"));
}

// Anthy composing when the text comes: the text arrives as it is, and anthy is the engine
// again afterwards, still making kana.
TEST_F(GnomeTypingTest, IBusGivesTheUsersEngineBackInItsMode)
{
    if (!WithIBus())
        GTEST_SKIP() << "IBus is not the input method here";
    IBusCommitKeys keys;
    ASSERT_TRUE(keys.IsReady()) << keys.Problem().toStdString();
    for (Kind kind : {Kind::Gtk, Kind::Qt}) {
        SCOPED_TRACE(Name(kind));
        IBusUser user;
        ASSERT_TRUE(user.SetEngine(u"xkb:us::eng"_s));
        GnomeWindow window(kind);
        ASSERT_TRUE(window.Start(*remote_));
        ASSERT_TRUE(user.SetEngine(u"anthy"_s));
        ASSERT_TRUE(WaitUntil([&] { return user.Engine() == u"anthy"_s; }, 10s));
        // "ka": composed, not yet committed.
        ASSERT_TRUE(remote_->Tap(kKeyK) && remote_->Tap(kKeyA));
        ASSERT_TRUE(user.KeysHandled(window.Pid()));
        const QList<TypedChar> chars = Chars(kMixed);
        EXPECT_EQ(keys.Type(chars), (TypingResult{int(chars.size()), 0, TypingResult::Stop::Completed}));
        // What anthy held is dropped (anthy drops it when it is switched off) or committed
        // ahead; ours is whole either way.
        // The window rewrites its file in place: what was read whole is kept.
        QByteArray before;
        ASSERT_TRUE(WaitUntil([&] { return (before = window.Output()).endsWith(Typed(kMixed)); }, kTextCap))
            << Visible(window.Output());
        EXPECT_TRUE(before == Typed(kMixed) || before == u"か"_s.toUtf8() + Typed(kMixed)) << Visible(before);
        std::printf("anthy's composition before the text: \"%s\"\n", Visible(before.chopped(Typed(kMixed).size())).c_str());
        EXPECT_EQ(user.Engine(), u"anthy"_s);
        ASSERT_TRUE(remote_->Tap(kKeyK) && remote_->Tap(kKeyA) && remote_->Tap(kEnter));
        EXPECT_TRUE(window.Holds(before + u"か"_s.toUtf8()));
    }
}

// The user choosing another engine while we type: the typing ends there, with what went
// before it delivered, and the user's choice stays.
TEST_F(GnomeTypingTest, IBusLeavesAnEngineTheUserChoseMeanwhile)
{
    if (!WithIBus())
        GTEST_SKIP() << "IBus is not the input method here";
    IBusCommitKeys keys;
    IBusUser user;
    GnomeWindow window(Kind::Gtk);
    ASSERT_TRUE(window.Start(*remote_));
    ASSERT_TRUE(user.SetEngine(u"anthy"_s));
    ASSERT_TRUE(WaitUntil([&] { return user.Engine() == u"anthy"_s; }, 10s));
    int checks = 0;
    const auto switchAtThird = [&]() -> std::optional<TypingResult::Stop> {
        if (++checks == 3)
            user.SetEngine(u"xkb:us::eng"_s);
        return std::nullopt;
    };
    // Paused characters go one by one, each after a check.
    EXPECT_EQ(keys.Type(Chars(u"あいうえお"_s, 10ms), switchAtThird), (TypingResult{2, 0, TypingResult::Stop::FocusLost}));
    EXPECT_TRUE(window.Holds("あい"));
    EXPECT_EQ(user.Engine(), u"xkb:us::eng"_s);
}

// Nothing has the focus: nothing is sent, and nothing is counted. (IBus gives its engine a
// stand-in field of its own then, which takes the text as any other: not told apart.)
TEST_F(GnomeTypingTest, WithoutAFocusedFieldNothingIsCounted)
{
    if (WithIBus())
        GTEST_SKIP() << "IBus's stand-in field takes the text";
    auto keys = std::make_unique<MutterRemoteKeys>();
    ASSERT_TRUE(keys->IsReady()) << keys->Problem().toStdString();
    EXPECT_EQ(keys->Type(Chars(u"abc"_s)), (TypingResult{0, 0, TypingResult::Stop::FocusLost}));
}

// A copy the user made is on the clipboard again after a paste-typed text.
TEST_F(GnomeTypingTest, RemoteKeysGiveTheClipboardBack)
{
    if (WithIBus())
        GTEST_SKIP() << "IBus types without the clipboard";
    GnomeWindow copier(Kind::Gtk, "ユーザーのコピー copy");
    ASSERT_TRUE(copier.Start(*remote_));  // it copies once it has the focus
    ASSERT_TRUE(WaitUntil([&] { return remote_->ClipboardText() == u"ユーザーのコピー copy"_s; }, kTextCap))
        << remote_->ClipboardText().toStdString();
    GnomeWindow window(Kind::Qt);
    ASSERT_TRUE(window.Start(*remote_));
    MutterRemoteKeys keys;
    const QList<TypedChar> chars = Chars(kMixed);
    EXPECT_EQ(keys.Type(chars), (TypingResult{int(chars.size()), 0, TypingResult::Stop::Completed}));
    EXPECT_TRUE(window.Holds(Typed(kMixed)));
    EXPECT_EQ(remote_->ClipboardText(), u"ユーザーのコピー copy"_s);
    // A paste after it gives the user's copy.
    EXPECT_TRUE(remote_->Tap(47, 29));
    EXPECT_TRUE(window.Holds(Typed(kMixed) + "ユーザーのコピー copy"));
}

} // namespace
} // namespace wayland
} // namespace wk

int main(int argc, char* argv[])
{
    // The D-Bus connections want an application object.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
