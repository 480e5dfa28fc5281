#pragma once

#include "platform/DesktopWindows.h"

#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace wk::wayland {

// Window numbers given to Wayland windows start here, above any X11 window number, so
// that the two can never be taken for each other.
inline constexpr WindowId kFirstToplevelId = WindowId(1) << 40;

struct Toplevel {
    WindowId id = 0;
    QString appId;  // an X11 window's class on Xwayland
    QString title;
    bool activated = false;
    bool minimized = false;
};

// The windows of a desktop that lists them to task bars (wlroots' foreign-toplevel
// management): which one is activated, and activating one. Kept on a connection of its
// own, read only when asked, so it never wakes the program by itself.
class ForeignToplevels {
public:
    // Connects to `display` (nullptr: $WAYLAND_DISPLAY).
    explicit ForeignToplevels(const char* display = nullptr);
    ~ForeignToplevels();
    ForeignToplevels(const ForeignToplevels&) = delete;
    ForeignToplevels& operator=(const ForeignToplevels&) = delete;

    bool IsReady() const;
    // Why windows cannot be followed, for the user; empty while ready.
    QString Problem() const;

    // Takes in whatever the desktop has said so far, without waiting.
    void Update();
    std::optional<Toplevel> Activated() const;
    std::optional<Toplevel> Find(WindowId id) const;
    // Asks the desktop to activate the window (un-minimizing it); true once it is activated
    // within `wait`, false when it is gone or stays inactive.
    bool Activate(WindowId id, std::chrono::milliseconds wait);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace wk::wayland
