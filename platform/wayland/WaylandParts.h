#pragma once

#include "platform/DesktopKeyboard.h"
#include "platform/DesktopWindows.h"

#include <QString>

#include <chrono>
#include <functional>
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

// The windows of a Wayland desktop as its task bar sees them; each desktop family has its
// own protocol for it.
class WaylandWindowList {
public:
    virtual ~WaylandWindowList() = default;
    virtual bool IsReady() const = 0;
    // Why windows cannot be followed, for the user; empty while ready.
    virtual QString Problem() const = 0;
    // Takes in whatever the desktop has said so far, without waiting.
    virtual void Update() = 0;
    // The connection whose news may change the list, to watch instead of asking now and
    // then; -1 when there is none.
    virtual int NewsFd() const { return -1; }
    virtual std::optional<Toplevel> Activated() const = 0;
    virtual std::optional<Toplevel> Find(WindowId id) const = 0;
    // Asks the desktop to activate the window (un-minimizing it); true once it is activated
    // within `wait`, false when it is gone or stays inactive.
    virtual bool Activate(WindowId id, std::chrono::milliseconds wait) = 0;
};

// Keys sent to whichever window the desktop gives them to.
class WaylandKeys {
public:
    virtual ~WaylandKeys() = default;
    virtual bool IsReady() const = 0;
    // Why no key can be sent, for the user; empty while ready.
    virtual QString Problem() const = 0;
    // `check` runs before each character: a stop it gives ends the typing there, counting
    // the characters before it once the desktop has handled them.
    using Check = std::function<std::optional<TypingResult::Stop>()>;
    virtual TypingResult Type(const QList<TypedChar>& chars, const Check& check = {}) = 0;
    // False when nothing was sent.
    virtual bool PressKey(SpecialKey key) = 0;
    // Told right before Wakuran puts a text on the clipboard to be pasted with the paste key.
    virtual void BeforeOwnCopy() {}
};

} // namespace wk::wayland
