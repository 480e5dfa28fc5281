/*
 * Flushes and reads a Wayland connection within a time limit, words its loss for the user, and
 * holds SIGPIPE back in a scope. Waits run against a fixed deadline, so repeated polls do not add
 * up to more than was asked.
 */
#include "platform/wayland/WaylandConnection.h"

#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <poll.h>
#include <pthread.h>

using namespace Qt::StringLiterals;

namespace wk::wayland {
namespace {

using Clock = std::chrono::steady_clock;

// Rounds up, so 0.4 ms left polls for 1 and not 0. A passed deadline gives 0, as poll would take a
// negative time for endless.
int RemainingMs(Clock::time_point deadline)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return int(std::clamp<qint64>(left, 0, 1 << 30));
}

sigset_t PipeOnly()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    return set;
}

} // namespace

QString SystemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// `refused` needs two place markers, filled with the interface and the error code. A null display
// or one without an error is reported as EPIPE.
QString ConnectionLostProblem(wl_display* display, const QString& refused)
{
    const int error = display ? wl_display_get_error(display) : 0;
    if (error == EPROTO) {
        const wl_interface* where = nullptr;
        const uint32_t code = wl_display_get_protocol_error(display, &where, nullptr);
        return refused.arg(QString::fromLatin1(where ? where->name : "?")).arg(code);
    }
    return u"デスクトップとの接続が切れました: %1"_s.arg(SystemError(error ? error : EPIPE));
}

Flushed FlushWithin(wl_display* display, std::chrono::milliseconds wait)
{
    const Clock::time_point deadline = Clock::now() + wait;
    while (wl_display_flush(display) < 0) {
        if (errno != EAGAIN)
            return Flushed::Lost;
        // EAGAIN means the socket is full: wait for room, then flush the rest.
        pollfd out{wl_display_get_fd(display), POLLOUT, 0};
        const int left = RemainingMs(deadline);
        if (left <= 0 || poll(&out, 1, left) <= 0)
            return Flushed::Stalled;
    }
    return Flushed::All;
}

Pumped PumpEvents(wl_display* display, std::chrono::milliseconds wait)
{
    // Events already read are handled first; then nothing more is waited for.
    bool handled = false;
    // Fails while events are still queued, so they are dispatched until it succeeds. From then on
    // each path must read or cancel, or other reading threads would hang.
    while (wl_display_prepare_read(display) != 0) {
        const int n = wl_display_dispatch_pending(display);
        if (n < 0)
            return Pumped::Lost;
        handled = handled || n > 0;
    }
    // What the wait is for must have gone out.
    if (wl_display_flush(display) < 0 && errno != EAGAIN) {
        wl_display_cancel_read(display);
        return Pumped::Lost;
    }
    pollfd in{wl_display_get_fd(display), POLLIN, 0};
    const Clock::time_point deadline = Clock::now() + (handled ? std::chrono::milliseconds(0) : wait);
    int ready;
    while ((ready = poll(&in, 1, RemainingMs(deadline))) < 0 && errno == EINTR) {
    }
    if (ready <= 0) {
        wl_display_cancel_read(display);
        return handled ? Pumped::Something : Pumped::Nothing;
    }
    // Ends the prepared read even when it fails, so no cancel follows.
    if (wl_display_read_events(display) < 0)
        return Pumped::Lost;
    const int n = wl_display_dispatch_pending(display);
    if (n < 0)
        return Pumped::Lost;
    return handled || n > 0 ? Pumped::Something : Pumped::Nothing;
}

SigpipeHeldBack::SigpipeHeldBack()
{
    sigset_t pending;
    sigpending(&pending);
    // Noted before blocking, so that the destructor removes only a SIGPIPE that came later.
    alreadyPending_ = sigismember(&pending, SIGPIPE) == 1;
    const sigset_t pipeOnly = PipeOnly();
    pthread_sigmask(SIG_BLOCK, &pipeOnly, &old_);
}

SigpipeHeldBack::~SigpipeHeldBack()
{
    const int error = errno;
    const sigset_t pipeOnly = PipeOnly();
    if (!alreadyPending_) {
        sigset_t pending;
        sigpending(&pending);
        if (sigismember(&pending, SIGPIPE) == 1) {
            const timespec none{};
            // Takes the signal without waiting. Left pending, it would be delivered as soon as the
            // old mask returns.
            while (sigtimedwait(&pipeOnly, nullptr, &none) < 0 && errno == EINTR) {
            }
        }
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    // Lets the caller still see the errno of the write made in this scope.
    errno = error;
}

} // namespace wk::wayland
