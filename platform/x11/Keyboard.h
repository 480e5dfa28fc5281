#pragma once

#include "platform/DesktopKeyboard.h"
#include "platform/x11/XConnection.h"

#include <memory>

class QTimer;

namespace wk::x11 {

class SpareKeys;

// Key strokes through XTest. Characters missing from the keymap go onto spare keycodes,
// two to a keycode, the second typed with Shift (see KeySlotPlanner). They are cleared
// once the target has looked up the last of them: from Qt's event loop shortly after Type
// returns (a typing that comes first takes them over as they are), else before Type
// returns; and when the keyboard goes.
class Keyboard {
public:
    explicit Keyboard(XConnection& x);
    ~Keyboard();
    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;

    // `servers`: the processes of the input method the keys pass through on their way (an
    // XIM client hands each key to its server and looks it up only when the server hands it
    // back), so a keycode is not given another character before they have done.
    TypingResult Type(XId focus, const QList<TypedChar>& chars, bool stopOnEscape,
                      const std::vector<qint64>& servers = {});
    bool Press(SpecialKey key);
    bool IsEscapeDown();
    // Returns once the client of `focus`, and the input-method `servers`, have handled the
    // keys sent so far (each wait capped; a client that can neither be asked nor watched
    // gets a short settle time), with the spare keys cleared.
    void WaitUntilHandled(XId focus, const std::vector<qint64>& servers = {});

    // How long a keycode stays untouched after its press before it is remapped or cleared.
    static constexpr std::chrono::milliseconds kSettle{120};
    // What a client that cannot be asked whether it has caught up is given.
    static constexpr std::chrono::milliseconds kUnaskedSettle{150};
    // The longest wait for the client's bus thread to pass its keys on to the input method.
    static constexpr std::chrono::milliseconds kBusThreadWait{500};
    // The longest wait, each time, for the client, the X server and the input-method server
    // to have nothing left to run (a server stopped or spinning for good is not waited for
    // further).
    static constexpr std::chrono::milliseconds kServerWait{5000};
    // The longest wait for the user to let go of Ctrl, Alt, Shift or Super.
    static constexpr std::chrono::milliseconds kModifierWait{1000};

private:
    struct Stroke {
        quint32 keysym = 0;
        bool control = false;
        std::chrono::milliseconds pause{0};
        int source = -1;  // index into the typed characters, -1 for a bare key
    };
    TypingResult Send(XId focus, const std::vector<Stroke>& strokes, bool stopOnEscape,
                      const std::vector<qint64>& servers);
    // Clears the spare keys once settled, later from the event loop where there is one.
    void ClearSpareKeysWhenSettled();
    void ClearSpareKeys();

    XConnection& x_;
    std::unique_ptr<SpareKeys> spare_;  // mapped by a typing and not yet cleared
    std::unique_ptr<QTimer> clearTimer_;
};

} // namespace wk::x11
