#pragma once

#include "platform/DesktopWindows.h"

#include <QList>

#include <chrono>

namespace wk {

// One character to type and the pause after it. Tab and CR go out as the Tab and
// Return keys; a character outside the BMP is one entry, not two.
struct TypedChar {
    char32_t ch = 0;
    std::chrono::milliseconds pause{0};
    friend bool operator==(const TypedChar&, const TypedChar&) = default;
};

struct TypingResult {
    enum class Stop {
        Completed,
        Escape,        // the Escape key was down after a character
        FocusLost,     // the focus left the window's top-level window, or it vanished; nothing more was sent
        ModifiersHeld, // a modifier stayed down longer than a second; nothing more was sent
        NoKeyboard,    // no display, or no key could carry the characters
    };
    int sent = 0;     // characters delivered
    int skipped = 0;  // characters that no key can produce (lone surrogates, most controls)
    Stop stop = Stop::Completed;
    friend bool operator==(const TypingResult&, const TypingResult&) = default;
};

enum class SpecialKey { Return, Tab, Paste /* Ctrl+V */ };

// Keys sent to whichever window holds the focus, and the input method they pass through.
class DesktopKeyboard {
public:
    virtual ~DesktopKeyboard() = default;

    // Types into `focus` while the keyboard focus stays inside its top-level window (it may
    // move between that window's children); 0 sends nothing.
    // With `stopOnEscape` the typing ends after the character during which Escape was down.
    // An active input method is closed for the typing and reopened afterwards.
    virtual TypingResult Type(WindowId focus, const QList<TypedChar>& chars, bool stopOnEscape) = 0;
    // False when nothing was sent (a modifier held down, no such key).
    virtual bool PressKey(SpecialKey key) = 0;
    virtual bool IsEscapeDown() = 0;
    // Closes and reopens an active input method, dropping what it was composing.
    virtual void ResetInputMethod() = 0;
};

} // namespace wk
