#pragma once

#include "platform/DesktopClipboard.h"

#include <QString>

#include <functional>
#include <memory>

namespace wk::wayland {

// The clipboard of a Wayland desktop that offers data-control (wlroots: sway and its kin):
// seen and set without the keyboard focus, so copies made in native Wayland programs reach
// the history, which the X11 watch through Xwayland does not see.
class DataControlClipboard final {
public:
    // Connects to `display` (nullptr: $WAYLAND_DISPLAY). Blocks for at most a round trip.
    explicit DataControlClipboard(const char* display = nullptr);
    ~DataControlClipboard();
    DataControlClipboard(const DataControlClipboard&) = delete;
    DataControlClipboard& operator=(const DataControlClipboard&) = delete;

    bool IsReady() const;
    // Why the clipboard cannot be watched or set, for the user; empty while ready.
    QString Problem() const;

    // Events are handled in the Qt event loop of the thread that made the object. Calls
    // `onChange` (from the loop, never from inside SetText) once per new copy on the regular
    // clipboard; ownWrite is set for the copies SetText made.
    void Watch(std::function<void(ClipboardChange)> onChange);
    void Unwatch();

    // Takes the clipboard with `text` and serves it to every reader from the event loop,
    // without ever waiting on one, until another program takes the clipboard.
    void SetText(const QString& text);

    // A reader with a connection of its own, for one other thread (see ClipboardReader).
    std::unique_ptr<ClipboardReader> OpenReader();

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace wk::wayland
