#pragma once

#include "platform/wayland/WaylandParts.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace wk::wayland {

// Types through IBus where it is the input method (GNOME's own): an engine of ours,
// registered on IBus's bus, is made the global engine for the moment of typing and commits
// the text to the focused input field as it is, whatever the keymap (Tab and Return in the
// text included, as a tab and a new line; PressKey sends them as key events, so that a
// field reacts to them as to the user's). The user's engine is given
// back at once, in the mode it had, unless the user chose another meanwhile.
// Reaches programs that talk to IBus (GTK; Qt with its ibus module), not those that take
// keys only.
class IBusCommitKeys final : public WaylandKeys {
public:
    // The engine's name on IBus's bus.
    static constexpr const char* kEngineName = "wakuran-typing";

    // `display`: the X display whose IBus is meant (empty: $DISPLAY); $IBUS_ADDRESS and
    // $IBUS_ADDRESS_FILE win, as for IBus itself.
    explicit IBusCommitKeys(const QByteArray& display = {});
    ~IBusCommitKeys() override;
    IBusCommitKeys(const IBusCommitKeys&) = delete;
    IBusCommitKeys& operator=(const IBusCommitKeys&) = delete;

    // Whether an IBus (not an imitation of it) runs for `display`.
    static bool IBusRuns(const QByteArray& display = {});

    bool IsReady() const override;
    QString Problem() const override;
    // A character with a pause ends a commit; `sent` counts what IBus has passed on to the
    // input field. Without a focused input field nothing is sent (FocusLost).
    TypingResult Type(const QList<TypedChar>& chars, const Check& check = {}) override;
    bool PressKey(SpecialKey key) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace wk::wayland
