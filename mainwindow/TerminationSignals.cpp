/*
 * Turns termination signals into a call on the event loop, and separately keeps one handler for
 * process exit. The signal handler only writes a byte to a socket pair; the notifier at the other
 * end wakes the loop, which empties the socket and calls onSignal_. The exit handler is shared by
 * the whole process, guarded by a mutex and started through atexit.
 */
#include "mainwindow/TerminationSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <sys/socket.h>
#include <unistd.h>

namespace wk {
namespace {

int signalPipe[2] = {-1, -1};

extern "C" void OnTerminationSignal(int number)
{
    // write may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const char byte = static_cast<char>(number);
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

std::mutex& ExitMutex()
{
    static std::mutex* mutex = new std::mutex;  // never destroyed: used from atexit
    return *mutex;
}

std::function<void()>& ExitHandler()
{
    static auto* handler = new std::function<void()>;
    return *handler;
}

extern "C" void RunAbruptExitHandler()
{
    std::function<void()> write;
    {
        const std::lock_guard lock(ExitMutex());
        // Swapped out under the lock and called after its release, so it runs once and may itself
        // set or clear the handler without a deadlock.
        write.swap(ExitHandler());
    }
    if (write)
        write();
}

} // namespace

TerminationSignals::TerminationSignals(std::function<void()> onSignal, QObject* parent)
    : QObject(parent), onSignal_(std::move(onSignal))
{
    // The pair stays open after this object is gone, and a later one uses it again.
    if (signalPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe) != 0)
        return;  // without the pipe the signals keep their default effect
    notifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        // The socket does not block, so the loop ends once it is empty; signals that arrived
        // together make one call.
        while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
        }
        if (onSignal_)
            onSignal_();
    });
    // The handlers are installed last, when the socket pair and its notifier are ready to receive.
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : kSignals)
        ::sigaction(number, &action, nullptr);
}

TerminationSignals::~TerminationSignals()
{
    for (int number : kSignals)
        std::signal(number, SIG_DFL);
}

void SetAbruptExitHandler(std::function<void()> write)
{
    // A static, so atexit is called once however often the handler is replaced.
    static const bool registered = std::atexit(RunAbruptExitHandler) == 0;
    (void)registered;
    const std::lock_guard lock(ExitMutex());
    ExitHandler() = std::move(write);
}

void ClearAbruptExitHandler()
{
    const std::lock_guard lock(ExitMutex());
    ExitHandler() = nullptr;
}

} // namespace wk
