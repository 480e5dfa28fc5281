#include "platform/IBusEngine.h"
#include "platform/x11/KeymapNames.h"
#include "tests/x11/PrivateInputMethod.h"
#include "tests/x11/X11Support.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <csignal>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace wk::test {
namespace {

// A private IBus on the test display with anthy as its global engine, in hiragana mode.
// anthy starts in Latin mode unless told otherwise (its input-mode setting defaults to 3);
// 0 is hiragana.
class PrivateIBus : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(im_.BusRunning());
        im_.WriteConfig(u"glib-2.0/settings/keyfile"_s, "[org/freedesktop/ibus/engine/anthy/common]\ninput-mode=0\n");
        // No panel: it would load each engine's keymap into the X server.
        daemon_ = &im_.Start(u"ibus-daemon"_s, {u"--replace"_s, u"--panel=disable"_s, u"--emoji-extension=disable"_s});
        // This process finds the daemon as any program would: by the display's bus file.
        configHome_ = std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", QFile::encodeName(im_.ConfigHome()));
        ASSERT_TRUE(WaitUntil([&] { return ibus_.Available(); }, 30s)) << "ibus-daemon did not come up";
        im_.Set(u"IBUS_ADDRESS"_s, IBusAddress(IBusBusPlace::FromEnvironment(QByteArray())));
        // The engine list of anthy comes from a script; the first request may come before it.
        // anthy's engine list comes from a script; the first choice may come before it.
        ASSERT_TRUE(WaitUntil(
            [&] {
                if (ibus_.Current() == u"anthy"_s)
                    return true;
                Choose(u"anthy"_s);
                return false;
            },
            60s))
            << "anthy did not become the global engine";
    }

    // The user's choice of engine, as a panel makes it. (Not with `ibus engine`: that also
    // loads the engine's keymap into the X server, and leaves it there.)
    void Choose(const QString& engine)
    {
        const QString address = im_.Environment().value(u"IBUS_ADDRESS"_s);
        {
            auto bus = QDBusConnection::connectToPeer(address, u"test-ibus-user"_s);
            bus.call(QDBusMessage::createMethodCall(u"org.freedesktop.DBus"_s, u"/org/freedesktop/DBus"_s,
                                                    u"org.freedesktop.DBus"_s, u"Hello"_s),
                     QDBus::Block, 5000);
            auto set = QDBusMessage::createMethodCall(u"org.freedesktop.IBus"_s, u"/org/freedesktop/IBus"_s,
                                                      u"org.freedesktop.IBus"_s, u"SetGlobalEngine"_s);
            set.setArguments({engine});
            // The first start of a Python engine takes a while.
            bus.call(set, QDBus::Block, 20000);
        }
        QDBusConnection::disconnectFromPeer(u"test-ibus-user"_s);
    }

    PrivateInputMethod im_;
    std::unique_ptr<ScopedEnv> noAddress_ = std::make_unique<ScopedEnv>("IBUS_ADDRESS", QByteArray());
    std::unique_ptr<ScopedEnv> configHome_;
    QProcess* daemon_ = nullptr;
    IBusGlobalEngine ibus_{QByteArray(), KeymapLayout(), QString()};

    // Xvfb's keymap, as the program will read it.
    static QString KeymapLayout()
    {
        x11::XConnection x;
        const auto names = x11::ReadKeymapNames(x);
        return names ? names->layout : QString();
    }
};

TEST_F(PrivateIBus, SwitchesToTheKeymapsKeyboardEngineAndBack)
{
    ASSERT_EQ(KeymapLayout(), u"us"_s) << "Xvfb's keymap";
    ASSERT_TRUE(ibus_.SwitchToKeyboard());
    EXPECT_EQ(ibus_.Current(), u"xkb:us::eng"_s);
    EXPECT_FALSE(ibus_.SwitchToKeyboard()) << "a keyboard engine is left alone";
    EXPECT_EQ(ibus_.Current(), u"xkb:us::eng"_s);
    ibus_.Restore();
    EXPECT_EQ(ibus_.Current(), u"anthy"_s);
    ibus_.Restore();  // a second time: nothing left to restore
    EXPECT_EQ(ibus_.Current(), u"anthy"_s);

    {
        const bool switched = ibus_.SwitchToKeyboard();
        const auto restore = qScopeGuard([&] {
            if (switched)
                ibus_.Restore();
        });
        EXPECT_EQ(ibus_.Current(), u"xkb:us::eng"_s);
    }
    EXPECT_EQ(ibus_.Current(), u"anthy"_s);
}

TEST_F(PrivateIBus, LeavesTheEngineAloneWhenNoKeyboardEngineFitsOrTheUserChoseAnother)
{
    // A keymap IBus has no keyboard engine for: any other would load its own keymap.
    IBusGlobalEngine unknownLayout(QByteArray(), u"zz"_s, QString());
    EXPECT_FALSE(unknownLayout.SwitchToKeyboard());
    EXPECT_EQ(ibus_.Current(), u"anthy"_s);

    // The user picks an engine while we type: theirs stays.
    ASSERT_TRUE(ibus_.SwitchToKeyboard());
    Choose(u"xkb:us:dvorak:eng"_s);
    ASSERT_EQ(ibus_.Current(), u"xkb:us:dvorak:eng"_s);
    ibus_.Restore();
    EXPECT_EQ(ibus_.Current(), u"xkb:us:dvorak:eng"_s);
}

TEST_F(PrivateIBus, WithoutARunningDaemonEveryCallGivesUpAtOnce)
{
    const pid_t pid = static_cast<pid_t>(daemon_->processId());
    // Stopped, not gone: the socket accepts, nobody answers.
    ::kill(pid, SIGSTOP);
    const auto whileStopped = WithinCap([&] {
        return ibus_.Available() || ibus_.SwitchToKeyboard() || ibus_.Current() ? u"answered"_s : u"none"_s;
    });
    ::kill(pid, SIGCONT);
    EXPECT_EQ(whileStopped, u"none"_s) << "a stopped daemon must not hold typing up";

    im_.StopAll();  // the bus file stays behind
    auto everything = [&] {
        return ibus_.Available() || ibus_.SwitchToKeyboard() || ibus_.Current() ? u"answered"_s : u"none"_s;
    };
    EXPECT_EQ(WithinCap(everything), u"none"_s) << "daemon gone";
    {
        ScopedEnv stale("IBUS_ADDRESS", "unix:abstract=/tmp/wakuran-no-ibus-here,guid=0123456789abcdef0123456789abcdef");
        EXPECT_EQ(WithinCap(everything), u"none"_s) << "stale address";
    }
    {
        ScopedEnv nowhere("XDG_CONFIG_HOME", QFile::encodeName(im_.Home() + u"/nowhere"_s));
        EXPECT_EQ(WithinCap(everything), u"none"_s) << "no bus file";
    }
}

// Started with another HOME and XDG_CONFIG_HOME (a wrapper, a sandbox), the program still
// finds the user's daemon of its display, and only of its display.
TEST_F(PrivateIBus, FoundByItsProcessFromAnotherHome)
{
    TempFolder elsewhere;
    const ScopedEnv home("HOME", QFile::encodeName(elsewhere.path()));
    const ScopedEnv config("XDG_CONFIG_HOME", QFile::encodeName(elsewhere.path(u".config"_s)));
    ASSERT_TRUE(IBusAddress(IBusBusPlace::FromEnvironment(QByteArray())).isEmpty()) << "no bus file where we look";

    IBusGlobalEngine ours(QByteArray(), KeymapLayout(), QString());
    EXPECT_TRUE(ours.Available());
    ASSERT_TRUE(ours.SwitchToKeyboard());
    EXPECT_EQ(ours.Current(), u"xkb:us::eng"_s);
    const std::vector<qint64> servers = ours.ServerProcesses();
    EXPECT_NE(std::find(servers.begin(), servers.end(), daemon_->processId()), servers.end())
        << "the keys pass through the daemon";
    ours.Restore();
    EXPECT_EQ(ours.Current(), u"anthy"_s);

    IBusGlobalEngine anotherDisplay(":4242", KeymapLayout(), QString());
    EXPECT_FALSE(anotherDisplay.Available());
    EXPECT_FALSE(anotherDisplay.SwitchToKeyboard());
    EXPECT_EQ(ibus_.Current(), u"anthy"_s);
}

// Real clients of the private IBus: what they receive for "ka" typed with the engine as
// the user left it, with the keyboard engine, and with the user's engine back.
enum class Toolkit { Qt, Gtk };

void PrintTo(Toolkit t, std::ostream* os) { *os << (t == Toolkit::Qt ? "Qt" : "GTK3"); }

class TypingWithIBus : public PrivateIBus, public testing::WithParamInterface<Toolkit> {
protected:
    std::unique_ptr<Client> StartTarget()
    {
        auto client = std::make_unique<Client>();
        client->outFile = dir_.path(u"typed.out"_s);
        QProcessEnvironment env = im_.Environment();
        QString program;
        if (GetParam() == Toolkit::Qt) {
            env.insert(u"QT_IM_MODULE"_s, u"ibus"_s);
            program = u"/wk_text_peer"_s;
        } else {
            env.insert(u"GTK_IM_MODULE"_s, u"ibus"_s);
            env.insert(u"GDK_BACKEND"_s, u"x11"_s);
            program = u"/wk_gtk_peer"_s;
        }
        client->Process().setProcessEnvironment(env);
        client->Process().start(QCoreApplication::applicationDirPath() + program,
                                {u"--out"_s, client->outFile, u"--wm-class"_s, u"WkIBusTarget"_s, u"--window-title"_s,
                                 u"IBus target"_s});
        WaitUntil([&] {
            client->window = desktop_.FindTopLevelWindow(u"WkIBusTarget"_s, u"IBus target"_s);
            return client->window && desktop_.IsWindowVisible(client->window);
        }, 20s);
        return client;
    }

    bool Type(Client& target, const QStringList& keys, const QByteArray& expected)
    {
        if (!Focus(desktop_, target.window))
            return false;
        RunProgram(u"xdotool"_s, QStringList{u"type"_s, u"--delay"_s, u"30"_s, u"ka"_s});
        if (!keys.isEmpty())
            RunProgram(u"xdotool"_s, QStringList{u"key"_s} + keys);
        return WaitUntil([&] { return target.Output() == expected; }, 15s);
    }

    X11Desktop desktop_;
    TempFolder dir_;
};

TEST_P(TypingWithIBus, AnthyComposesUntilTheKeyboardEngineTakesOverAndKeepsItsModeAfter)
{
    const auto keymap = KeymapSnapshot();
    auto target = StartTarget();
    ASSERT_NE(target->window, 0u);
    // Composed: か stays in the preedit until Return commits it.
    EXPECT_TRUE(Type(*target, {u"Return"_s}, "か")) << target->Output().toStdString();
    {
        const bool switched = ibus_.SwitchToKeyboard();
        const auto restore = qScopeGuard([&] {
            if (switched)
                ibus_.Restore();
        });
        EXPECT_TRUE(Type(*target, {}, "かka")) << target->Output().toStdString();
    }
    EXPECT_EQ(ibus_.Current(), u"anthy"_s);
    EXPECT_TRUE(Type(*target, {u"Return"_s}, "かkaか")) << "hiragana mode kept: " << target->Output().toStdString();
    EXPECT_EQ(KeymapSnapshot(), keymap) << "the keyboard engine of the keymap's own layout leaves it alone";
}

INSTANTIATE_TEST_SUITE_P(Toolkits, TypingWithIBus, testing::Values(Toolkit::Qt, Toolkit::Gtk),
                         [](const testing::TestParamInfo<Toolkit>& param) {
                             return param.param == Toolkit::Qt ? "Qt" : "Gtk";
                         });

} // namespace
} // namespace wk::test
