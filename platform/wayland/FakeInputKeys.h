#pragma once

#include "platform/wayland/WaylandParts.h"

#include <QString>

#include <memory>

namespace wk::wayland {

// Types into the focused window of a KDE Plasma desktop through KWin's fake input, which
// takes key codes only: a character the user's keymap makes (with Shift at most) goes out as
// its key, one key at a time, each waiting for KWin to have handled the one before (KWin
// passes keys on without limit, and a window sent a thousand at once was dropped). Other
// characters are pasted: the clipboard holds each run of them while Ctrl+V is pressed, and
// the text it held before is given back afterwards. KWin grants fake input only to programs
// its menu entry names.
class FakeInputKeys final : public WaylandKeys {
public:
    // Connects to `display` (nullptr: $WAYLAND_DISPLAY).
    explicit FakeInputKeys(const char* display = nullptr);
    ~FakeInputKeys() override;
    FakeInputKeys(const FakeInputKeys&) = delete;
    FakeInputKeys& operator=(const FakeInputKeys&) = delete;

    bool IsReady() const override;
    QString Problem() const override;

    // Tab and CR (and LF) go out as the Tab and Return keys. A pasted run counts as sent once
    // the window has asked for it; a window that does not paste on Ctrl+V ends the typing
    // there with NoKeyboard. The clipboard is given back from the event loop of the thread
    // that made this object.
    TypingResult Type(const QList<TypedChar>& chars, const Check& check = {}) override;
    bool PressKey(SpecialKey key) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace wk::wayland
