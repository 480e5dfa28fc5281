#pragma once

#include "platform/x11/XConnection.h"

#include <QByteArray>
#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;

namespace wk::x11 {

// Tells when the active window may have changed, from the window manager's
// _NET_ACTIVE_WINDOW and _NET_CLIENT_LIST on the root window as they change: nothing is
// asked while nothing changes. On a connection of its own, read by the event loop.
class ForegroundWatch final : public QObject {
public:
    ForegroundWatch(const QByteArray& displayName, std::function<void()> changed);
    ~ForegroundWatch() override;

    // False without a display, or with a window manager that names no active window.
    bool IsWatching() const { return notifier_ != nullptr; }

private:
    void Read();

    XConnection x_;
    std::function<void()> changed_;
    XId activeWindow_ = 0;
    XId clientList_ = 0;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace wk::x11
