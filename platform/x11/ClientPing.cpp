#include "platform/x11/ClientPing.h"

#include <X11/Xlib.h>

namespace wk::x11 {

namespace {

// One count for the whole process: a late answer to an earlier question never passes for
// the answer to a later one.
long NextStamp()
{
    static long stamp = 0x5750;
    return ++stamp;
}

} // namespace

ClientPing::ClientPing(XConnection& x, XId topLevel) : x_(x)
{
    const auto protocols = topLevel ? x.GetProperty(topLevel, x.Atom("WM_PROTOCOLS")) : std::nullopt;
    if (!protocols)
        return;
    for (XId atom : protocols->Ids())
        if (atom == x.Atom("_NET_WM_PING"))
            window_ = topLevel;
    if (window_)  // the answer goes to the root window
        XSelectInput(x.Display(), x.Root(), StructureNotifyMask | SubstructureNotifyMask);
}

ClientPing::~ClientPing()
{
    if (window_)
        XSelectInput(x_.Display(), x_.Root(), NoEventMask);
}

bool ClientPing::WaitForAnswer(std::chrono::milliseconds cap)
{
    using Clock = std::chrono::steady_clock;
    if (!window_)
        return false;
    ::Display* d = x_.Display();
    const long stamp = NextStamp();
    x_.SendWmProtocol(window_, "_NET_WM_PING", stamp, long(window_));
    XEvent event{};
    const auto deadline = Clock::now() + cap;
    for (;;) {
        while (XCheckTypedWindowEvent(d, x_.Root(), ClientMessage, &event))
            if (event.xclient.message_type == x_.Atom("WM_PROTOCOLS") && event.xclient.data.l[1] == stamp)
                return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0 || !x_.WaitReadable(int(left.count())))
            return false;
        XEventsQueued(d, QueuedAfterReading);
    }
}

} // namespace wk::x11
