#pragma once

#include "platform/DesktopWindows.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

namespace wk {

// Why the clipboard changed: our own write arrives too, but never while SetClipboardText runs.
struct ClipboardChange {
    bool ownWrite = false;
};

// Which copy the clipboard holds: its owner and the time the owner took the clipboard.
// Two equal known stamps are taken for the same copy, so its text is not fetched again;
// an owner that gives a new copy the time of its last is not told apart (its change
// notice still is).
struct ClipboardStamp {
    WindowId owner = 0;
    QByteArray time;  // as the owner gives it; empty when it did not say
    bool Known() const { return owner != 0 && !time.isEmpty(); }
    friend bool operator==(const ClipboardStamp&, const ClipboardStamp&) = default;
};

struct ClipboardContent {
    QString text;
    bool secret = false;  // marked secret by a password manager: never stored
    ClipboardStamp stamp;
};

// Reads the clipboard away from the windows' thread, so that a huge text or a slow owner
// never stalls them. Made on the windows' thread, then used on one other thread only.
class ClipboardReader {
public:
    virtual ~ClipboardReader() = default;
    // The text with the password manager's secret mark, both from one owner; a text whose
    // owner changed while it was read counts as secret. Empty when there is no text or the
    // owner does not answer within a second.
    virtual ClipboardContent Read() = 0;
    // Asks only who holds the clipboard since when: cheap whatever the size of the text.
    virtual ClipboardStamp Stamp() = 0;
};

// The clipboard: watching it change, reading it (with its secret mark) and writing text.
class DesktopClipboard {
public:
    virtual ~DesktopClipboard() = default;

    virtual std::unique_ptr<ClipboardReader> OpenClipboardReader() = 0;
    virtual void SetClipboardText(const QString& text) = 0;
    virtual void WatchClipboard(std::function<void(ClipboardChange)> onChange) = 0;
    virtual void UnwatchClipboard() = 0;
};

} // namespace wk
