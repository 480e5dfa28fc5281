#pragma once

#include <QByteArray>
#include <QHash>

#include <array>
#include <optional>
#include <vector>

struct _XDisplay;

namespace wk::x11 {

using XId = unsigned long;  // Window and Atom, as Xlib types them

// Our own Xlib connection, apart from Qt's, so that waits and errors stay ours.
class XConnection {
public:
    // Empty name: $DISPLAY. Check IsOpen(): without a display every operation gives its empty result.
    explicit XConnection(const QByteArray& displayName = QByteArray());
    ~XConnection();
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;

    bool IsOpen() const { return display_ != nullptr; }
    _XDisplay* Display() const { return display_; }
    XId Root() const { return root_; }
    // The X server's process when it runs on this machine (a unix socket), else -1.
    qint64 ServerPid() const { return serverPid_; }
    XId Atom(const char* name);
    // An unmapped window of our own, for selection transfers.
    XId UtilityWindow();

    struct Property {
        XId type = 0;
        int format = 0;
        QByteArray bytes;  // format 32 items are longs here, as Xlib hands them out
        std::vector<XId> Ids() const;  // format 32 items, masked to 32 bits
    };
    std::optional<Property> GetProperty(XId window, XId property, bool remove = false);

    // Who hears a client message about a window: the window's own client (WM_PROTOCOLS),
    // or the window manager, which takes requests about clients on the root window (EWMH).
    enum class MessageTo { Client, WindowManager };
    using MessageData = std::array<long, 5>;  // format 32
    // Every client message goes out here, flushed at once.
    void SendClientMessage(XId window, const char* type, const MessageData& data, MessageTo to);
    // The same on another connection: Qt's, for a message that must follow Qt's own requests.
    static void SendClientMessage(_XDisplay* display, XId window, XId type, const MessageData& data, MessageTo to);
    // A WM_PROTOCOLS message (WM_DELETE_WINDOW, _NET_WM_PING) to the window's client.
    void SendWmProtocol(XId window, const char* protocol, long data1, long data2);

    // Drops queued events nobody waits for (keymap notices and the like).
    void DiscardEvents();
    // Waits until an event is readable or the time is up; false on time-out.
    bool WaitReadable(int milliseconds);

private:
    _XDisplay* display_ = nullptr;
    XId root_ = 0;
    qint64 serverPid_ = -1;
    XId utility_ = 0;
    QHash<QByteArray, XId> atoms_;
};

// Tells whether the requests made while it lives failed. (X errors never end the process:
// one handler for the whole process counts them.)
class ErrorTrap {
public:
    explicit ErrorTrap(XConnection& x);
    ~ErrorTrap();
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;
    // Syncs with the server so every error of the requests so far has arrived.
    bool Failed();

private:
    XConnection& x_;
    int before_ = 0;
};

} // namespace wk::x11
