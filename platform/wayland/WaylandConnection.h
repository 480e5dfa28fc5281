#pragma once

// What every connection of ours to the compositor does alike: sending, reading, and saying
// why it ended.
#include <QString>

#include <chrono>

#include <signal.h>

struct wl_display;

namespace wk::wayland {

QString SystemError(int error);

// Why the compositor ended the connection, for the user: `refused` (%1 the protocol, %2
// its error code) when it reported an error of ours, otherwise the system's reason.
QString ConnectionLostProblem(wl_display* display, const QString& refused);

// Sends what is queued, waiting up to `wait` whenever the compositor reads slower than we
// write.
enum class Flushed { All, Lost, Stalled };
Flushed FlushWithin(wl_display* display, std::chrono::milliseconds wait);

// Reads and handles what has arrived, waiting up to `wait` for something to arrive.
enum class Pumped { Something, Nothing, Lost };
Pumped PumpEvents(wl_display* display, std::chrono::milliseconds wait);

// While it lives, SIGPIPE is held back from this thread: a write to a pipe whose reader
// went away fails with EPIPE instead of ending the process. One raised meanwhile is
// discarded; one pending before is left.
class SigpipeHeldBack {
public:
    SigpipeHeldBack();
    ~SigpipeHeldBack();
    SigpipeHeldBack(const SigpipeHeldBack&) = delete;
    SigpipeHeldBack& operator=(const SigpipeHeldBack&) = delete;

private:
    sigset_t old_;
    bool alreadyPending_ = false;
};

} // namespace wk::wayland
