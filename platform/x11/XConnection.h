#pragma once

#include <QByteArray>
#include <QHash>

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

    // Sends a WM_PROTOCOLS client message (WM_DELETE_WINDOW, _NET_WM_PING) to a window.
    void SendWmProtocol(XId window, const char* protocol, long data1, long data2);

    // Drops queued events nobody waits for (keymap notices and the like).
    void DiscardEvents();
    // Waits until an event is readable or the time is up; false on time-out.
    bool WaitReadable(int milliseconds);

private:
    _XDisplay* display_ = nullptr;
    XId root_ = 0;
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
