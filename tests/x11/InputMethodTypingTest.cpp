// Typing while the user's input method is on, with a Japanese engine in hiragana mode:
// every target receives the text byte for byte, and the input method is afterwards in the
// state and mode it was in (it composes "ka" into か again).
#include "platform/InputMethod.h"
#include "tests/x11/PrivateInputMethod.h"
#include "tests/x11/X11Support.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sched.h>
#include <csignal>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace wk::test {
namespace {

enum class Target { Xterm, XimXterm, Qt5, Qt6, Gtk3 };

struct TargetCase {
    const char* name;
    Target target;
    bool composes;  // the input method reaches it (xterm would need XIM)
};

const TargetCase kTargets[] = {
    {"xterm", Target::Xterm, false},
    {"Qt5", Target::Qt5, true},
    {"Qt6", Target::Qt6, true},
    {"GTK3", Target::Gtk3, true},
};

const QString kTexts[] = {u"Same text テスト abc"_s, u"hello world abc xyz"_s};

class InputMethodOn : public testing::Test {
protected:
    // Starts the framework with its Japanese engine on; returns once it composes.
    virtual void StartFramework() = 0;

    // This process and the programs it starts use the private framework from now on.
    void AdoptEnvironment() { env_ = im_.AdoptInThisProcess(); }

    std::unique_ptr<Client> Start(Target target)
    {
        const QString title = u"im target"_s;
        switch (target) {
        case Target::Xterm: {
            // Through XIM, xterm cannot be asked whether it has caught up (see the README).
            const ScopedEnv noXim("XMODIFIERS", QByteArray());
            return StartXterm(desktop_, dir_, u"WkImXterm"_s, title);
        }
        // With XMODIFIERS: it hands every key to the input-method server and looks the key up
        // only when the server hands it back.
        case Target::XimXterm: return StartXterm(desktop_, dir_, u"WkImXimXterm"_s, title);
        case Target::Qt5: return StartQt5Peer(desktop_, dir_, title);
        case Target::Qt6: return StartPeer(desktop_, dir_, u"WkImQt"_s, title);
        case Target::Gtk3: return StartGtkPeer(desktop_, dir_, u"WkImGtk"_s, title);
        }
        return nullptr;
    }

    // Types "ka" and Return as a user would; composed, it arrives as か.
    static void TypeKaAsTheUser()
    {
        RunProgram(u"xdotool"_s, {u"type"_s, u"--delay"_s, u"40"_s, u"ka"_s});
        RunProgram(u"xdotool"_s, {u"key"_s, u"Return"_s});
    }

    // The input method is on: the user's "ka" becomes か (a toolkit may take its first keys
    // before it has reached the input method, so it is typed again until it does).
    static bool ComposesKa(const Client& client)
    {
        for (int attempt = 0; attempt < 5 && !client.Output().endsWith("か"); ++attempt) {
            TypeKaAsTheUser();
            WaitUntil([&] { return client.Output().endsWith("か"); }, 5s);
        }
        return client.Output().endsWith("か");
    }

    void ExpectExactTypingIntoEveryTarget()
    {
        for (const TargetCase& t : kTargets) {
            SCOPED_TRACE(t.name);
            auto client = Start(t.target);
            ASSERT_NE(client->window, 0u);
            const WindowId focus = Focus(desktop_, client->window);
            ASSERT_NE(focus, 0u);
            QByteArray expected;
            if (t.composes) {
                ASSERT_TRUE(ComposesKa(*client))
                    << "the input method does not compose in this target: " << client->Output().toStdString();
                expected = client->Output();
            }
            for (const QString& text : kTexts) {
                SCOPED_TRACE(text.toStdString());
                const TypingResult result = desktop_.Type(focus, Chars(text, 10ms), false);
                EXPECT_EQ(result.stop, TypingResult::Stop::Completed);
                expected += text.toUtf8();
                EXPECT_TRUE(WaitUntil([&] { return client->Output() == expected; }, 10s))
                    << "received: " << client->Output().toStdString();
                if (t.composes) {
                    // Back in the user's mode, with nothing left composing.
                    TypeKaAsTheUser();
                    expected += "か";
                    EXPECT_TRUE(WaitUntil([&] { return client->Output() == expected; }, 10s))
                        << "received: " << client->Output().toStdString();
                }
                expected = client->Output();
            }
            client->Kill();
        }
    }

    // Sends into an xterm that reaches the input method through XIM while the server is
    // stopped most of the time: what arrives is the text, byte for byte, and the input method
    // composes the user's next keys again. `server` is the process group of the framework.
    void ExpectExactTypingThroughAThrottledServer(qint64 server);

    PrivateInputMethod im_;
    std::vector<std::unique_ptr<ScopedEnv>> env_;
    TempFolder dir_;
    X11Desktop desktop_;
};

// Slows the input-method server down as a very busy machine would: its processes are stopped
// 150 ms of every 200 ms, until this goes (and they are continued).
class ServerThrottle {
public:
    explicit ServerThrottle(qint64 group) : group_(static_cast<pid_t>(group))
    {
        thread_ = std::thread([this] {
            std::unique_lock lock(mutex_);
            while (!stop_) {
                ::kill(-group_, SIGSTOP);
                wake_.wait_for(lock, 150ms, [this] { return stop_; });
                ::kill(-group_, SIGCONT);
                wake_.wait_for(lock, 50ms, [this] { return stop_; });
            }
        });
    }
    ~ServerThrottle()
    {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
        ::kill(-group_, SIGCONT);
    }
    ServerThrottle(const ServerThrottle&) = delete;
    ServerThrottle& operator=(const ServerThrottle&) = delete;

private:
    pid_t group_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::thread thread_;
};

void InputMethodOn::ExpectExactTypingThroughAThrottledServer(qint64 server)
{
    ASSERT_GT(server, 0);
    auto client = Start(Target::XimXterm);
    ASSERT_NE(client->window, 0u);
    const WindowId focus = Focus(desktop_, client->window);
    ASSERT_NE(focus, 0u);
    ASSERT_TRUE(ComposesKa(*client)) << "xterm does not reach the input method through XIM: "
                                     << client->Output().toStdString();
    // More characters off the keymap than the spare keys hold, so keycodes are reused
    // mid-send; the Latin end would be composed if the input method came back too early.
    const QString text = u"あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわをん漢字 end of the phrase"_s;
    QByteArray expected = client->Output();
    for (int send = 0; send < 4; ++send) {
        SCOPED_TRACE(send);
        {
            const ServerThrottle throttle(server);
            EXPECT_EQ(desktop_.Type(focus, Chars(text, 10ms), false).stop, TypingResult::Stop::Completed);
        }
        expected += text.toUtf8();
        EXPECT_TRUE(WaitUntil([&] { return client->Output() == expected; }, 20s))
            << "received: " << client->Output().toStdString();
        TypeKaAsTheUser();
        expected += "か";
        EXPECT_TRUE(WaitUntil([&] { return client->Output() == expected; }, 20s))
            << "received: " << client->Output().toStdString();
        expected = client->Output();
    }
}

// fcitx5 with anthy: every new input context starts active, and anthy starts in hiragana.
class WithFcitx5 : public InputMethodOn {
protected:
    void StartFramework() override
    {
        ASSERT_TRUE(StartFcitx5WithAnthy(im_)) << "fcitx5 did not come up";
        AdoptEnvironment();
    }
};

TEST_F(WithFcitx5, TypingIsExactAndTheInputMethodIsBackAsItWas)
{
    ASSERT_TRUE(im_.BusRunning());
    StartFramework();
    ExpectExactTypingIntoEveryTarget();
    EXPECT_EQ(Fcitx5CurrentGroup(im_), u"Default"_s) << "the user's group again";
}

TEST_F(WithFcitx5, AnXimTargetGetsEveryKeyWhileTheServerLags)
{
    ASSERT_TRUE(im_.BusRunning());
    StartFramework();
    ExpectExactTypingThroughAThrottledServer(im_.GroupOf(u"fcitx5"_s));
    EXPECT_EQ(Fcitx5CurrentGroup(im_), u"Default"_s) << "the user's group again";
}

// fcitx5 also answers on IBus's bus, as an imitation of it without what the switch of IBus
// needs: a send under fcitx5 asks it nothing.
TEST_F(WithFcitx5, ItsImitationOfIBusIsNotAsked)
{
    ASSERT_TRUE(im_.BusRunning());
    StartFramework();
    ASSERT_FALSE(QDir(im_.ConfigHome() + u"/ibus/bus"_s).entryList(QDir::Files).isEmpty())
        << "fcitx5 announces itself as IBus";
    QProcess& monitor = im_.Start(u"dbus-monitor"_s, {u"--session"_s});
    QByteArray seen;
    auto sees = [&](const QByteArray& what) {
        return WaitUntil([&] {
            seen += monitor.readAllStandardOutput();
            return seen.contains(what);
        }, 20s);
    };
    ASSERT_TRUE(sees("NameAcquired")) << "the monitor is listening";
    auto client = Start(Target::Xterm);
    ASSERT_NE(client->window, 0u);
    const WindowId focus = Focus(desktop_, client->window);
    ASSERT_NE(focus, 0u);
    EXPECT_EQ(desktop_.Type(focus, Chars(u"abc"_s, 10ms), false).stop, TypingResult::Stop::Completed);
    EXPECT_TRUE(WaitUntil([&] { return client->Output() == "abc"; }, 10s)) << client->Output().toStdString();
    // Everything sent before this mark has been seen once the mark is.
    im_.Run(u"dbus-send"_s, {u"--session"_s, u"--type=method_call"_s, u"--dest=org.freedesktop.DBus"_s,
                             u"/org/freedesktop/DBus"_s, u"org.freedesktop.DBus.NameHasOwner"_s,
                             u"string:wakuran.test.mark"_s});
    ASSERT_TRUE(sees("wakuran.test.mark"));
    EXPECT_TRUE(seen.contains("member=SwitchInputMethodGroup")) << "fcitx5 itself was switched";
    EXPECT_FALSE(seen.contains("destination=org.freedesktop.IBus ")) << seen.toStdString();
    EXPECT_FALSE(seen.contains("interface=org.freedesktop.IBus;")) << seen.toStdString();
}

// fcitx5 killed while our group is in place saves it in its profile, and has it again when
// it comes back (current, even). The next Wakuran takes it out once it is the only one.
TEST_F(WithFcitx5, AGroupLeftByAKilledFcitx5IsRemovedAtTheNextStart)
{
    ASSERT_TRUE(im_.BusRunning());
    StartFramework();
    const QString profile = im_.ConfigHome() + u"/fcitx5/profile"_s;
    {
        InputMethod cutShort;  // a send that never comes to its end
        ASSERT_TRUE(cutShort.CloseIfOpen());
        ASSERT_TRUE(WaitUntil([&] { return ReadBytes(profile).contains("Name=Wakuran"); }, 20s))
            << "fcitx5 saves the group: " << ReadBytes(profile).toStdString();
        ::kill(-static_cast<pid_t>(im_.GroupOf(u"fcitx5"_s)), SIGKILL);
    }
    ASSERT_TRUE(StartFcitx5(im_));
    ASSERT_TRUE(Fcitx5Groups(im_).contains(u"Wakuran"_s)) << "kept over the kill";

    EXPECT_EQ(desktop_.LockSingleInstance(u"WakuranImLeftovers"_s, 0ms), InstanceLock::Acquired);
    EXPECT_EQ(Fcitx5Groups(im_), QStringList{u"Default"_s});
    EXPECT_EQ(Fcitx5CurrentGroup(im_), u"Default"_s);
}

// Holds a program's bus thread back, as a busy machine would: the thread may run only on
// the first processor, which a real-time thread of ours takes in long bursts. Needs the
// right to real-time scheduling (root has it).
class BusThreadHeldBack {
public:
    explicit BusThreadHeldBack(qint64 pid)
    {
        cpu_set_t first;
        CPU_ZERO(&first);
        CPU_SET(0, &first);
        const QString tasks = u"/proc/%1/task"_s.arg(pid);
        for (const QString& tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile comm(tasks + u'/' + tid + u"/comm"_s);
            if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "QDBusConnection")
                held_ = sched_setaffinity(tid.toInt(), sizeof first, &first) == 0;
        }
        std::atomic<int> started{0};
        spinner_ = std::thread([this, first, &started] {
            const sched_param realTime{1};
            const bool ok = sched_setaffinity(0, sizeof first, &first) == 0
                && sched_setscheduler(0, SCHED_FIFO, &realTime) == 0;
            started = ok ? 1 : -1;
            while (ok && !stop_) {
                const auto burst = std::chrono::steady_clock::now() + 150ms;
                while (!stop_ && std::chrono::steady_clock::now() < burst)
                    ;
                std::this_thread::sleep_for(5ms);
            }
        });
        while (started == 0)
            std::this_thread::yield();
        held_ = held_ && started == 1;
    }
    ~BusThreadHeldBack()
    {
        stop_ = true;
        spinner_.join();
    }
    bool Held() const { return held_; }

private:
    bool held_ = false;
    std::atomic<bool> stop_{false};
    std::thread spinner_;
};

// Keys the target has handled but its bus thread has not yet passed on are not overtaken by
// the switch back.
TEST_F(WithFcitx5, KeysStillInTheTargetsBusThreadAreNotOvertaken)
{
    ASSERT_TRUE(im_.BusRunning());
    StartFramework();
    auto client = Start(Target::Qt6);
    ASSERT_NE(client->window, 0u);
    const WindowId focus = Focus(desktop_, client->window);
    ASSERT_NE(focus, 0u);
    ASSERT_TRUE(ComposesKa(*client));
    QByteArray expected = client->Output();
    const BusThreadHeldBack heldBack(client->Process().processId());
    if (!heldBack.Held())
        GTEST_SKIP() << "no right to real-time scheduling here";
    for (int send = 0; send < 5; ++send) {
        const QString text = u"hello world abc xyz"_s;
        EXPECT_EQ(desktop_.Type(focus, Chars(text, 0ms), false).stop, TypingResult::Stop::Completed);
        expected += text.toUtf8();
        EXPECT_TRUE(WaitUntil([&] { return client->Output() == expected; }, 10s))
            << "received: " << client->Output().toStdString();
        expected = client->Output();
    }
}

class WithIBus : public InputMethodOn {
protected:
    void StartFramework() override
    {
        ASSERT_TRUE(StartIBusWithAnthy(im_, xim_)) << "anthy did not become IBus's global engine";
        AdoptEnvironment();
    }
    bool xim_ = false;  // IBus serves XIM programs too
};

TEST_F(WithIBus, TypingIsExactAndTheInputMethodIsBackAsItWas)
{
    ASSERT_TRUE(im_.BusRunning());
    StartFramework();
    ExpectExactTypingIntoEveryTarget();
    QByteArray engine;
    im_.Run(u"ibus"_s, {u"engine"_s}, &engine);
    EXPECT_EQ(engine.trimmed(), "anthy");
}

TEST_F(WithIBus, AnXimTargetGetsEveryKeyWhileTheServerLags)
{
    ASSERT_TRUE(im_.BusRunning());
    xim_ = true;
    StartFramework();
    ExpectExactTypingThroughAThrottledServer(im_.GroupOf(u"ibus-daemon"_s));
    QByteArray engine;
    im_.Run(u"ibus"_s, {u"engine"_s}, &engine);
    EXPECT_EQ(engine.trimmed(), "anthy");
}

} // namespace
} // namespace wk::test
