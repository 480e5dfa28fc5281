// Whether a program's bus threads have passed on what they were given, read from /proc
// of this very process with threads of the names the toolkits use.
#include "platform/BusThreads.h"

#include <gtest/gtest.h>

#include <pthread.h>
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

} // namespace
} // namespace wk
