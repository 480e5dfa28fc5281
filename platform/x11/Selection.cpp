#include "platform/x11/Selection.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <algorithm>

namespace wk::x11 {

namespace {

using Clock = std::chrono::steady_clock;

int RemainingMs(Clock::time_point deadline)
{
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
}

// Waits for an event of `type` on `window` that `match` accepts.
template <typename Match>
bool WaitFor(XConnection& x, int type, XId window, Clock::time_point deadline, XEvent* event, Match match)
{
    for (;;) {
        while (XCheckTypedWindowEvent(x.Display(), window, type, event))
            if (match(*event))
                return true;
        const int left = RemainingMs(deadline);
        if (left <= 0 || !x.WaitReadable(left))
            return false;
        XEventsQueued(x.Display(), QueuedAfterReading);
    }
}

// Nothing when the owner refused the target, gave nothing for it, or did not answer in
// time (`answered` tells the last apart).
// The stamp and the mark use properties of their own, so that a late answer to one of them
// cannot pass for the text.
constexpr std::chrono::milliseconds kChunkWait{1000};
constexpr std::chrono::seconds kLongestTransfer{30};

std::optional<QByteArray> Transfer(XConnection& x, XId target, Clock::time_point deadline, bool* answered = nullptr,
                                   const char* propertyName = "WK_SELECTION")
{
    ::Display* d = x.Display();
    const XId window = x.UtilityWindow();
    const XId clipboard = x.Atom("CLIPBOARD");
    const XId property = x.Atom(propertyName);
    XDeleteProperty(d, window, property);
    XConvertSelection(d, clipboard, target, property, window, CurrentTime);
    XFlush(d);
    XEvent event;
    const bool notified = WaitFor(x, SelectionNotify, window, deadline, &event, [&](const XEvent& e) {
        return e.xselection.selection == clipboard && e.xselection.target == target;
    });
    if (answered)
        *answered = notified;
    if (!notified || event.xselection.property == None)
        return std::nullopt;
    auto first = x.GetProperty(window, property, true);
    if (!first)
        return std::nullopt;
    if (first->type != x.Atom("INCR"))
        return first->bytes;

    // Large texts come in chunks: each deletion of the property asks for the next one,
    // and an empty chunk ends the transfer. An owner that keeps sending gets a second for
    // each chunk, so a huge text arrives also on a busy machine, but no transfer goes on
    // for ever.
    const Clock::time_point last = Clock::now() + kLongestTransfer;
    QByteArray all;
    for (;;) {
        deadline = std::min(std::max(deadline, Clock::now() + kChunkWait), last);
        const bool more = WaitFor(x, PropertyNotify, window, deadline, &event, [&](const XEvent& e) {
            return e.xproperty.atom == property && e.xproperty.state == PropertyNewValue;
        });
        if (!more)
            return std::nullopt;
        auto chunk = x.GetProperty(window, property, true);
        if (!chunk)
            continue;  // a notice from before the last deletion
        if (chunk->bytes.isEmpty())
            return all;
        all += chunk->bytes;
    }
}

} // namespace

namespace {

QString ReadText(XConnection& x, Clock::time_point deadline)
{
    if (const auto utf8 = Transfer(x, x.Atom("UTF8_STRING"), deadline))
        return QString::fromUtf8(*utf8);
    if (RemainingMs(deadline) > 0)
        if (const auto latin1 = Transfer(x, XA_STRING, deadline))
            return QString::fromLatin1(*latin1);
    return QString();
}

} // namespace

bool IsSecretHint(const QByteArray& hint)
{
    return hint.trimmed() == "secret";
}

namespace {

// Short: the stamp only saves a transfer, and an owner that keeps it to itself costs one.
constexpr std::chrono::milliseconds kStampTimeout{250};

} // namespace

namespace {

QByteArray OwnersTime(XConnection& x, Clock::time_point deadline)
{
    return Transfer(x, x.Atom("TIMESTAMP"), deadline, nullptr, "WK_SELECTION_TIME").value_or(QByteArray());
}

} // namespace

bool ClipboardNotices::Watch(XConnection& x)
{
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    if (!x.IsOpen() || !XFixesQueryExtension(x.Display(), &eventBase_, &errorBase) ||
        !XFixesQueryVersion(x.Display(), &major, &minor) || major < 1) {
        eventBase_ = -1;
        return false;
    }
    XFixesSelectSelectionInput(x.Display(), x.UtilityWindow(), x.Atom("CLIPBOARD"),
                               XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask |
                                   XFixesSelectionClientCloseNotifyMask);
    XSync(x.Display(), False);
    return true;
}

void ClipboardNotices::Take(XConnection& x)
{
    if (eventBase_ < 0)
        return;
    XEvent event;
    while (XCheckTypedEvent(x.Display(), eventBase_ + XFixesSelectionNotify, &event))
        ++changes_;
}

QByteArray ClipboardNotices::Generation() const
{
    return eventBase_ < 0 ? QByteArray() : "changes " + QByteArray::number(changes_);
}

namespace {

// Who holds the clipboard, with the changes counted up to that moment.
XId OwnerNow(XConnection& x, ClipboardNotices* notices, QByteArray* generation)
{
    const XId owner = XGetSelectionOwner(x.Display(), x.Atom("CLIPBOARD"));
    if (notices) {
        notices->Take(x);
        *generation = notices->Generation();
    }
    return owner;
}

} // namespace

ClipboardRead ReadClipboardStamp(XConnection& x, std::chrono::milliseconds timeout, ClipboardNotices* notices)
{
    if (!x.IsOpen())
        return {};
    ClipboardRead read;
    read.owner = OwnerNow(x, notices, &read.time);
    if (read.owner == None)
        return {};
    x.DiscardEvents();
    if (read.time.isEmpty())
        read.time = OwnersTime(x, Clock::now() + timeout);
    return read;
}

ClipboardRead ReadClipboardWithMark(XConnection& x, std::chrono::milliseconds timeout, ClipboardNotices* notices)
{
    if (!x.IsOpen())
        return {};
    const XId clipboard = x.Atom("CLIPBOARD");
    ClipboardRead read;
    read.owner = OwnerNow(x, notices, &read.time);
    if (read.owner == None)
        return {};
    x.DiscardEvents();
    read.text = ReadText(x, Clock::now() + timeout);
    if (read.text.isEmpty())
        return read;
    // The mark gets its own time: an owner too slow to say whether its text is secret
    // has it treated as secret, rather than stored.
    // Qt programs answer for a target they do not have with a property they never write.
    bool answered = false;
    const auto hint = Transfer(x, x.Atom("x-kde-passwordManagerHint"), Clock::now() + timeout, &answered,
                               "WK_SELECTION_MARK");
    // Asked last and briefly: an owner slow to give it has its text read all the same.
    if (read.time.isEmpty())
        read.time = OwnersTime(x, Clock::now() + kStampTimeout);
    const bool sameOwner = XGetSelectionOwner(x.Display(), clipboard) == read.owner;
    read.secret = !sameOwner || (hint ? IsSecretHint(*hint) : !answered);
    return read;
}

} // namespace wk::x11
