/*
 * Turns changes of two root-window properties into calls of one callback. The constructor creates
 * the notifier only once the connection is open and _NET_SUPPORTED lists _NET_ACTIVE_WINDOW; the
 * event loop then runs Read when data arrives.
 */
#include "platform/x11/ForegroundWatch.h"

#include <QSocketNotifier>

#include <algorithm>

#include <X11/Xlib.h>

namespace wk::x11 {

ForegroundWatch::ForegroundWatch(const QByteArray& displayName, std::function<void()> changed)
    : x_(displayName), changed_(std::move(changed))
{
    if (!x_.IsOpen())
        return;
    activeWindow_ = x_.Atom("_NET_ACTIVE_WINDOW");
    clientList_ = x_.Atom("_NET_CLIENT_LIST");
    const auto supported = x_.GetProperty(x_.Root(), x_.Atom("_NET_SUPPORTED"));
    if (!supported || supported->format != 32)
        return;
    const std::vector<XId> atoms = supported->Ids();
    if (std::find(atoms.begin(), atoms.end(), activeWindow_) == atoms.end())
        return;
    XSelectInput(x_.Display(), x_.Root(), PropertyChangeMask);
    // Without the flush the selection could stay in Xlib's output buffer, and no event would come
    // to wake the notifier.
    XFlush(x_.Display());
    notifier_ = new QSocketNotifier(ConnectionNumber(x_.Display()), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { Read(); });
}

ForegroundWatch::~ForegroundWatch() = default;

void ForegroundWatch::Read()
{
    bool changed = false;
    // Emptied fully, since events already in Xlib's queue no longer make the socket readable.
    while (XPending(x_.Display()) > 0) {
        XEvent event;
        XNextEvent(x_.Display(), &event);
        if (event.type == PropertyNotify
            && (event.xproperty.atom == activeWindow_ || event.xproperty.atom == clientList_))
            changed = true;
    }
    if (changed && changed_)
        changed_();
}

} // namespace wk::x11
