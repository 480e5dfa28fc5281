#pragma once

#include "platform/DesktopKeyboard.h"
#include "platform/wayland/Keymap.h"
#include "platform/wayland/WaylandParts.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace wk::wayland {

// Types into the focused surface of a Wayland desktop that offers virtual keyboards
// (wlroots: sway and its kin). Its keyboard carries a keymap of its own, made per batch of
// up to `keysPerKeymap` distinct characters, so any character arrives as itself whatever
// the user's layout, input method or held modifiers.
// The focus is not followed: the characters go wherever the compositor sends keys, and
// Escape is not watched; both need protocols of their own.
class WaylandTyping final : public WaylandKeys {
public:
    // Connects to `display` (nullptr: $WAYLAND_DISPLAY) and makes the keyboard.
    explicit WaylandTyping(const char* display = nullptr, int keysPerKeymap = kKeysPerKeymap);
    ~WaylandTyping() override;
    WaylandTyping(const WaylandTyping&) = delete;
    WaylandTyping& operator=(const WaylandTyping&) = delete;

    bool IsReady() const override;
    QString Problem() const override;

    // Tab and CR (and LF) go out as the Tab and Return keys; each character is followed by
    // its pause. Returns once the compositor has handled every key; `sent` counts the
    // characters it took before any failure. A long text waits for the window to take
    // its keys; a window that takes none for ten seconds ends it with FocusLost, as a
    // vanished one would (the keys sent reach it once it reads again).
    TypingResult Type(const QList<TypedChar>& chars, const Check& check = {}) override;
    bool PressKey(SpecialKey key) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace wk::wayland
