/*
 * Wraps one Xlib connection with cached atoms, property reading, client messages and simple event
 * handling. Without a display the object still exists and its methods return empty results or do
 * nothing. X errors arrive asynchronously and are merely counted, process-wide; ErrorTrap brackets
 * a group of requests with two round trips and compares the count before and after.
 */
#include "platform/x11/XConnection.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>

namespace wk::x11 {

namespace {

// Shared by all connections, and atomic because the handler runs on whichever thread is using its
// connection.
std::atomic<int> g_errorCount = 0;

// Installed once for the whole process. Qt's own handler ignores every error as well;
// Xlib's default would end the process over a window that closed a moment ago.
int CountError(::Display*, XErrorEvent*)
{
    ++g_errorCount;
    return 0;
}

} // namespace

XConnection::XConnection(const QByteArray& displayName)
{
    static const bool installed = [] {
        XSetErrorHandler(CountError);
        return true;
    }();
    Q_UNUSED(installed);
    display_ = XOpenDisplay(displayName.isEmpty() ? nullptr : displayName.constData());
    if (!display_)
        return;
    root_ = DefaultRootWindow(display_);
    // The server's process id can be had only over a local Unix socket, where the kernel knows the
    // peer; over TCP serverPid_ is not set here.
    sockaddr_storage local{};
    socklen_t size = sizeof local;
    ucred server{};
    socklen_t credentialsSize = sizeof server;
    const int fd = ConnectionNumber(display_);
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size) == 0 && local.ss_family == AF_UNIX
        && getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &server, &credentialsSize) == 0 && server.pid > 0)
        serverPid_ = server.pid;
}

XConnection::~XConnection()
{
    if (display_)
        XCloseDisplay(display_);
}

XId XConnection::Atom(const char* name)
{
    const QByteArray key(name);
    if (const auto it = atoms_.constFind(key); it != atoms_.constEnd())
        return *it;
    // False creates the atom if the server lacks it. Without a display 0 is stored, which
    // GetProperty answers with no value.
    const XId atom = display_ ? XInternAtom(display_, name, False) : 0;
    atoms_.insert(key, atom);
    return atom;
}

XId XConnection::UtilityWindow()
{
    // Created at first use and not mapped here. The event mask makes changes of its properties
    // arrive as events on this connection.
    if (!utility_ && display_) {
        utility_ = XCreateSimpleWindow(display_, root_, -10, -10, 1, 1, 0, 0, 0);
        XSelectInput(display_, utility_, PropertyChangeMask);
    }
    return utility_;
}

std::vector<XId> XConnection::Property::Ids() const
{
    std::vector<XId> ids;
    if (format != 32)
        return ids;
    const auto* items = reinterpret_cast<const unsigned long*>(bytes.constData());
    const size_t n = static_cast<size_t>(bytes.size()) / sizeof(unsigned long);
    // Xlib may sign-extend 32-bit items into 64-bit longs; the mask turns 0xffffffff80000000 back
    // into 0x80000000.
    for (size_t i = 0; i < n; ++i)
        ids.push_back(items[i] & 0xffffffffUL);
    return ids;
}

std::optional<XConnection::Property> XConnection::GetProperty(XId window, XId property, bool remove)
{
    if (!display_ || !window || !property)
        return std::nullopt;
    ::Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // The length is counted in 32-bit units and large enough to fetch the whole property in one
    // call.
    const int status = XGetWindowProperty(display_, window, property, 0, 0x7fffffff, remove ? True : False,
                                          AnyPropertyType, &type, &format, &count, &after, &data);
    // A closed window gives a failing status, whereas a missing property succeeds with type None.
    if (status != Success || type == None) {
        if (data)
            XFree(data);
        return std::nullopt;
    }
    Property p;
    p.type = type;
    p.format = format;
    // Three items of format 32 fill 24 bytes where long has 8, not 12; of format 8 they fill 3.
    const qsizetype unit = format == 32 ? qsizetype(sizeof(long)) : format / 8;
    p.bytes = QByteArray(reinterpret_cast<const char*>(data), qsizetype(count) * unit);
    XFree(data);
    return p;
}

void XConnection::SendClientMessage(XId window, const char* type, const MessageData& data, MessageTo to)
{
    if (display_)
        SendClientMessage(display_, window, Atom(type), data, to);
}

void XConnection::SendClientMessage(::Display* display, XId window, XId type, const MessageData& data, MessageTo to)
{
    if (!display)
        return;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    std::copy(data.begin(), data.end(), event.xclient.data.l);
    // With an empty mask the event goes to the client that created the window. A window manager
    // instead listens on the root with the substructure masks, and the event's window field still
    // names the target.
    if (to == MessageTo::Client)
        XSendEvent(display, window, False, NoEventMask, &event);
    else
        XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &event);
    XFlush(display);
}

void XConnection::SendWmProtocol(XId window, const char* protocol, long data1, long data2)
{
    SendClientMessage(window, "WM_PROTOCOLS", {long(Atom(protocol)), data1, data2}, MessageTo::Client);
}

void XConnection::DiscardEvents()
{
    if (!display_)
        return;
    XEvent event;
    // XPending also flushes requests and reads what has arrived. Events of every kind are dropped,
    // including those of the utility window.
    while (XPending(display_) > 0)
        XNextEvent(display_, &event);
}

bool XConnection::WaitReadable(int milliseconds)
{
    if (!display_)
        return false;
    // Events Xlib has already queued no longer make the socket readable, so poll alone could wait
    // in vain.
    if (XPending(display_) > 0)
        return true;
    pollfd fd{ConnectionNumber(display_), POLLIN, 0};
    // A negative timeout would make poll wait forever.
    return poll(&fd, 1, milliseconds < 0 ? 0 : milliseconds) > 0;
}

ErrorTrap::ErrorTrap(XConnection& x) : x_(x)
{
    // Errors of earlier requests still under way must not count as ours.
    if (x_.Display())
        XSync(x_.Display(), False);
    before_ = g_errorCount;
}

ErrorTrap::~ErrorTrap() = default;

bool ErrorTrap::Failed()
{
    // Waits until the server has handled the requests made since construction, so that their
    // errors have been counted.
    if (x_.Display())
        XSync(x_.Display(), False);
    return g_errorCount != before_;
}

} // namespace wk::x11
