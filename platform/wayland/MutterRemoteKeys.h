#pragma once

#include "platform/wayland/WaylandParts.h"

#include <QString>

#include <memory>

namespace wk::wayland {

// Types into GNOME's focused window where IBus is not the input method, through the
// remote input GNOME's compositor offers on the session bus: the text goes through the
// clipboard and is pasted with Ctrl+V, since keys reach a window only as the user's keymap
// makes them; Tab and Return go as keys. The user's clipboard text is given back afterwards
// (only its text: a picture in it is not kept).
class MutterRemoteKeys final : public WaylandKeys {
public:
    MutterRemoteKeys();
    ~MutterRemoteKeys() override;
    MutterRemoteKeys(const MutterRemoteKeys&) = delete;
    MutterRemoteKeys& operator=(const MutterRemoteKeys&) = delete;

    bool IsReady() const override;
    QString Problem() const override;
    // A piece of text counts as sent once the focused window has fetched it from the
    // clipboard; a window that fetches nothing ends the typing (FocusLost).
    TypingResult Type(const QList<TypedChar>& chars, const Check& check = {}) override;
    bool PressKey(SpecialKey key) override;
    // The paste key then waits for the clipboard to change after this.
    void BeforeOwnCopy() override;
    // The clipboard's text, as the remote input reads it; empty when it holds none.
    QString ClipboardText();
    // Keys by their evdev code, pressed and released.
    bool Tap(quint32 code, quint32 modifierCode = 0);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace wk::wayland
