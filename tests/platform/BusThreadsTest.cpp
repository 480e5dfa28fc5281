// Whether a program's bus threads have passed on what they were given, read from /proc
// of this very process with threads of the names the toolkits use.
#include "platform/BusThreads.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/prctl.h>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace wk {
namespace {

// A thread under a given name that either spins (always runnable) or sleeps until stopped.
class NamedThread {
public:
    NamedThread(const char* name, bool spin)
    {
        thread_ = std::thread([this, name, spin] {
            pthread_setname_np(pthread_self(), name);
            named_ = true;
            if (spin) {
                while (!stop_)
                    ;
                return;
            }
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stop_.load(); });
        });
        while (!named_)
            std::this_thread::yield();
    }
    ~NamedThread() { Stop(); }
    void Stop()
    {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable())
            thread_.join();
    }

private:
    std::atomic<bool> named_{false};
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
    std::thread thread_;
};

struct ThreadCase {
    const char* name;
    bool spin;
    bool idle;
};

TEST(BusThreads, OnlyABusThreadWaitingToRunCountsAsBusy)
{
    const ThreadCase cases[] = {
        {"QDBusConnection", true, false},
        {"gdbus", true, false},
        {"QDBusConnection", false, true},
        {"gdbus", false, true},
        {"render worker", true, true},  // busy, but not the one that carries the keys
    };
    for (const ThreadCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.spin ? " spinning" : " sleeping"));
        NamedThread thread(c.name, c.spin);
        if (c.idle)
            EXPECT_TRUE(BusThreadsIdle(getpid()));
        else
            EXPECT_FALSE(WaitUntilBusThreadsIdle(getpid(), std::chrono::milliseconds(50)));
    }
}

TEST(BusThreads, TheWaitEndsWhenTheBusThreadHasDone)
{
    NamedThread thread("gdbus", true);
    EXPECT_FALSE(BusThreadsIdle(getpid()));
    thread.Stop();
    EXPECT_TRUE(WaitUntilBusThreadsIdle(getpid(), std::chrono::seconds(30)));
}

TEST(BusThreads, NoProgramOrOneThatIsGoneIsIdle)
{
    EXPECT_TRUE(BusThreadsIdle(-1));
    EXPECT_TRUE(BusThreadsIdle(0));
    EXPECT_TRUE(BusThreadsIdle(std::numeric_limits<int>::max()));
}

// A child process doing what a server or a client might while keys pass through it.
class Child {
public:
    enum class Does { Sleeps, Spins, SleepsWhileAThreadSpins, Forks };
    // `threadName`: the name of the thread that spins.
    explicit Child(Does what, const char* threadName = nullptr)
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            if (what == Does::Forks) {
                for (int i = 0; i < 2; ++i)
                    if (::fork() == 0) {
                        ::pause();
                        ::_exit(0);
                    }
            }
            if (what == Does::SleepsWhileAThreadSpins) {
                // Ready only once the thread has its name.
                static std::atomic<bool> named{false};
                std::thread([threadName] {
                    if (threadName)
                        pthread_setname_np(pthread_self(), threadName);
                    named = true;
                    for (;;)
                        ;
                }).detach();
                while (!named)
                    std::this_thread::yield();
            }
            (void)!::write(ready[1], "x", 1);
            if (what == Does::Spins)
                for (;;)
                    ;
            ::pause();
            ::_exit(0);
        }
        ::close(ready[1]);
        char byte = 0;
        (void)!::read(ready[0], &byte, 1);
        ::close(ready[0]);
    }
    ~Child()
    {
        if (pid_ <= 0)
            return;
        for (const qint64 pid : ProcessTree(pid_))
            if (pid != pid_)
                ::kill(pid_t(pid), SIGKILL);
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    qint64 Pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

TEST(ProcessesIdle, AServerWithWorkOrStoppedIsBusyOfAClientOnlyItsMainThreadCounts)
{
    struct Case {
        const char* what;
        Child::Does does;
        bool stopped;
        bool idleAsServer;
        bool idleAsClient;
    } cases[] = {
        {"sleeping", Child::Does::Sleeps, false, true, true},
        {"spinning", Child::Does::Spins, false, false, false},
        {"stopped", Child::Does::Sleeps, true, false, false},
        {"another thread spinning", Child::Does::SleepsWhileAThreadSpins, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Child child(c.does);
        ASSERT_GT(child.Pid(), 0);
        if (c.stopped)
            ::kill(pid_t(child.Pid()), SIGSTOP);
        // Its state settles once it has reached its loop or its pause.
        const auto cap = std::chrono::seconds(30);
        EXPECT_EQ(WaitUntilProcessesIdle({child.Pid()}, {}, c.idleAsServer ? cap : std::chrono::milliseconds(200)),
                  c.idleAsServer);
        EXPECT_EQ(WaitUntilProcessesIdle({}, {child.Pid()}, c.idleAsClient ? cap : std::chrono::milliseconds(200)),
                  c.idleAsClient);
    }
}

// A toolkit window is handed its next key once the threads that carry keys have done:
// Qt's X event reader, the bus threads.
TEST(ProcessesIdle, OfAToolkitClientItsKeyThreadsCountToo)
{
    const struct {
        const char* thread;
        bool bus;
        bool idle;
    } cases[] = {
        {"QXcbEventQueue", false, false},
        {"QDBusConnection", true, false},
        {"gdbus", true, false},
        {"render worker", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.thread);
        Child child(Child::Does::SleepsWhileAThreadSpins, c.thread);
        ASSERT_GT(child.Pid(), 0);
        // Its main thread's state settles once it has reached its pause.
        const auto cap = std::chrono::seconds(30);
        EXPECT_EQ(WaitUntilIdleLooks({}, {child.Pid()}, 3, c.idle ? cap : std::chrono::milliseconds(200)), c.idle);
        EXPECT_EQ(HasBusThread(child.Pid()), c.bus);
    }
    EXPECT_TRUE(WaitUntilIdleLooks({-1}, {-1, std::numeric_limits<int>::max()}, 3, std::chrono::seconds(30)));
}

TEST(ProcessesIdle, NoneKnownOrGoneIsIdle)
{
    EXPECT_TRUE(WaitUntilProcessesIdle({}, {}, std::chrono::milliseconds(0)));
    EXPECT_TRUE(WaitUntilProcessesIdle({-1, 0}, {-1}, std::chrono::milliseconds(0)));
    EXPECT_TRUE(ProcessesIdle({std::numeric_limits<int>::max()}, {std::numeric_limits<int>::max()}));
}

TEST(ProcessTree, TheProcessAndItsDescendants)
{
    Child parent(Child::Does::Forks);
    ASSERT_GT(parent.Pid(), 0);
    std::vector<qint64> tree;
    // The grandchildren exist once the child reported ready.
    tree = ProcessTree(parent.Pid());
    ASSERT_EQ(tree.size(), 3u);
    EXPECT_EQ(tree.front(), parent.Pid());
    EXPECT_TRUE(ProcessTree(std::numeric_limits<int>::max()).empty());
    EXPECT_TRUE(ProcessTree(-1).empty());
}

// A helper started twice over has init (or a subreaper) for its parent: it is found by its
// name in the session of the one that started it.
TEST(ProcessTree, KinThatLostItsParentByNameInTheSession)
{
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t starter = ::fork();
    if (starter == 0) {
        ::close(report[0]);
        if (const pid_t middle = ::fork(); middle == 0) {
            const pid_t middleSelf = ::getpid();
            if (const pid_t helper = ::fork(); helper == 0) {
                ::prctl(PR_SET_NAME, "wkkin-helper");
                // Report only once orphaned, so the plain tree cannot reach it through the middle.
                while (::getppid() == middleSelf)
                    ::usleep(1000);
                const qint64 self = ::getpid();
                (void)!::write(report[1], &self, sizeof self);
                ::pause();
                ::_exit(0);
            }
            ::_exit(0);  // the helper loses its parent
        } else {
            ::waitpid(middle, nullptr, 0);
        }
        ::pause();
        ::_exit(0);
    }
    ::close(report[1]);
    qint64 helper = -1;
    (void)!::read(report[0], &helper, sizeof helper);
    ::close(report[0]);
    ASSERT_GT(helper, 0);
    // Its name is set before it reports.
    const std::vector<qint64> plain = ProcessTree(starter);
    const std::vector<qint64> withKin = ProcessTree(starter, "wkkin-");
    ::kill(pid_t(helper), SIGKILL);
    ::kill(starter, SIGKILL);
    ::waitpid(starter, nullptr, 0);
    EXPECT_EQ(std::find(plain.begin(), plain.end(), helper), plain.end());
    EXPECT_NE(std::find(withKin.begin(), withKin.end(), helper), withKin.end());
    EXPECT_EQ(withKin.front(), qint64(starter));
}

} // namespace
} // namespace wk
