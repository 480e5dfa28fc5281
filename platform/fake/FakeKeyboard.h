#pragma once

#include "platform/DesktopKeyboard.h"
#include "platform/fake/FakeSession.h"

namespace wk {

// A keyboard whose keys reach the session's `focused` window, recorded in `typed`.
class FakeKeyboard : public virtual DesktopKeyboard, public virtual FakeSession {
public:
    // Answers
    int escapeAfter = -1;          // Escape is down after this many typed characters; -1 never
    bool escapeDown = false;
    bool modifiersHeld = false;    // the user holds Ctrl: nothing is typed or pressed

    // Records
    QString typed;                 // every typed character, Return as "\r" and Tab as "\t"
    QList<QList<TypedChar>> typings;

    TypingResult Type(WindowId focus, const QList<TypedChar>& chars, bool stopOnEscape) override;
    bool PressKey(SpecialKey key) override;
    bool IsEscapeDown() override;
    void ResetInputMethod() override;
};

} // namespace wk
